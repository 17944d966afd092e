// The Profile pane: the profile's routines in a table sorted by any column,
// the switches of the profile and of coverage, and the files the standard
// tools read. A double click shows the routine in the Code pane.
#include "debuggerpanes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "actions.h"
#include "commandprotocol.h"
#include "profile.h"
#include "toolwindow.h"

#include <functional>

// Lists what the routines cost and switches profiling and coverage by sending command lines to
// RunDebuggerLine. The refresh function given to ToolWindowAddPane fills the check boxes, summary
// and table from the profile's state; the click handlers leave those widgets' contents to it.
// Saving asks for a file name, through ProfileSaveDialogHook when that is set, and builds a
// command from it if OneWord accepts it. A double click hands the routine's name to CodeGoTo.
std::function<QString(const QString& title, const QString& filter)> ProfileSaveDialogHook;

namespace {

// A cell that sorts by its number, not its text.
QTableWidgetItem* Number(uint64_t value)
{
    auto* item = new QTableWidgetItem;
    // The value is stored as a number, so 9 sorts below 1000; as text it would come after it.
    item->setData(Qt::DisplayRole, QVariant::fromValue<qulonglong>(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString AskFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (ProfileSaveDialogHook)
        return ProfileSaveDialogHook(title, filter);
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

// File names reach the command language as one word: refuse the others
// rather than cut them.
bool OneWord(const QString& path)
{
    // An empty path fails too, so callers test for it separately: a cancelled dialog stays silent
    // and a name with a blank or ';' gets a message.
    return !path.isEmpty() && !path.contains(QLatin1Char(' ')) && !path.contains(QLatin1Char(';'));
}

} // namespace

void AddProfilePane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("ProfilePane"));
    auto* profile = new QCheckBox(QStringLiteral("Profile"), pane);
    profile->setObjectName(QStringLiteral("ProfileOn"));
    profile->setToolTip(QStringLiteral("Count instructions, cycles and calls per routine while the machine runs"));
    auto* coverage = new QCheckBox(QStringLiteral("Coverage"), pane);
    coverage->setObjectName(QStringLiteral("CoverageOn"));
    coverage->setToolTip(QStringLiteral("Mark the instructions that run and the ways conditional jumps go"));
    auto* reset = new QPushButton(QStringLiteral("Reset"), pane);
    reset->setToolTip(QStringLiteral("Forget the counts of the profile and of coverage"));
    auto* saveProfile = new QPushButton(QStringLiteral("Save callgrind…"), pane);
    saveProfile->setToolTip(QStringLiteral("Write the profile for callgrind_annotate, KCachegrind or QCachegrind"));
    auto* saveCoverage = new QPushButton(QStringLiteral("Save lcov…"), pane);
    saveCoverage->setToolTip(QStringLiteral("Write the coverage by source line for genhtml"));
    auto* summary = new QLabel(pane);
    summary->setObjectName(QStringLiteral("ProfileSummary"));
    auto* table = new QTableWidget(0, 7, pane);
    table->setObjectName(QStringLiteral("ProfileTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Routine"), QStringLiteral("Calls"), QStringLiteral("Self"),
                                      QStringLiteral("Self %"), QStringLiteral("Inclusive"),
                                      QStringLiteral("Self cycles"), QStringLiteral("Longest call")});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSortingEnabled(true);
    // Column 2 is Self, so the busiest routines come first until the user picks another column.
    table->sortByColumn(2, Qt::DescendingOrder);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(profile);
    buttons->addWidget(coverage);
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(saveProfile);
    buttons->addWidget(saveCoverage);
    auto* layout = new QVBoxLayout(pane);
    layout->addLayout(buttons);
    layout->addWidget(summary);
    layout->addWidget(table);

    // Captured by value, because the function outlives this call. It copies pointers to children
    // of the pane and so must not run after the pane is deleted.
    auto refresh = [=] {
        // setChecked does not emit clicked, the signal the handlers below listen to, so bringing
        // the boxes up to date sends no command back to the debugger.
        profile->setChecked(ProfileOn);
        coverage->setChecked(CoverageOn);
        const uint64_t total = ProfileTotalInstructions();
        int ran = 0;
        // Tests one flag at each ROM address; the comparison with 0 makes it count as 1 whatever
        // bit the flag is.
        for (int a = 0; a < RomSize; ++a)
            ran += (CoverageAt(uint16_t(a)) & CoverRan) != 0;
        summary->setText(QStringLiteral("%1 instructions profiled; %2 addresses have run since coverage was reset")
                             .arg(total).arg(ran));
        // Refilled whole: sorting stays as the user left it.
        table->setSortingEnabled(false);
        const std::vector<TRoutineCost> routines = ProfileRoutines();
        // Surplus rows from the last time are removed here, and setItem deletes the item it
        // replaces, so no old cells are left over.
        table->setRowCount(int(routines.size()));
        for (int row = 0; row < int(routines.size()); ++row) {
            const TRoutineCost& r = routines[size_t(row)];
            auto* name = new QTableWidgetItem(QString::fromStdString(r.Name));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            table->setItem(row, 0, name);
            table->setItem(row, 1, Number(r.Calls));
            table->setItem(row, 2, Number(r.SelfInstructions));
            auto* percent = new QTableWidgetItem;
            // The share in percent, rounded to one decimal: 123 of 4567 gives 26.93, rounded to
            // 27, shown as 2.7. A total of 0 gives 0.0 instead of a division by zero. It is stored
            // as a number so that the column sorts by value.
            percent->setData(Qt::DisplayRole, total ? std::round(1000.0 * double(r.SelfInstructions) / double(total)) / 10.0 : 0.0);
            percent->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, 3, percent);
            table->setItem(row, 4, Number(r.InclusiveInstructions));
            table->setItem(row, 5, Number(r.SelfCycles));
            table->setItem(row, 6, Number(r.LongestCall));
        }
        // Sorting has to be off while the rows are filled: otherwise setting a cell in the sorted
        // column could move the row at once, and the cells after it would land in another
        // routine's row. Turning it on again sorts once, by the column and direction the header
        // still holds.
        table->setSortingEnabled(true);
    };
    QObject::connect(profile, &QCheckBox::clicked, pane, [](bool on) {
        RunDebuggerLine(on ? "profile on" : "profile off");
    });
    QObject::connect(coverage, &QCheckBox::clicked, pane, [](bool on) {
        RunDebuggerLine(on ? "coverage on" : "coverage off");
    });
    QObject::connect(reset, &QPushButton::clicked, pane, [] {
        // The profile and coverage keep separate counts with a command each, so the one button
        // sends both.
        RunDebuggerLine("profile reset");
        RunDebuggerLine("coverage reset");
    });
    QObject::connect(saveProfile, &QPushButton::clicked, pane, [pane] {
        const QString path = AskFile(pane, QStringLiteral("Save the profile"), QStringLiteral("callgrind (callgrind.out.*);;All files (*)"));
        // The path goes into the command line unquoted, so it is checked first; a blank would
        // split it and a ';' is refused as well.
        if (OneWord(path))
            RunDebuggerLine("profile save " + path.toStdString());
        else if (!path.isEmpty())
            InfoLine("A file name for the profile must not hold blanks or ';'.");
    });
    QObject::connect(saveCoverage, &QPushButton::clicked, pane, [pane] {
        const QString path = AskFile(pane, QStringLiteral("Save the coverage"), QStringLiteral("lcov (*.info);;All files (*)"));
        if (OneWord(path))
            RunDebuggerLine("coverage save " + path.toStdString());
        else if (!path.isEmpty())
            InfoLine("A file name for the coverage must not hold blanks or ';'.");
    });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, pane, [table](int row, int) {
        // The name is read from the row as it stands on screen, since sorting breaks any link
        // between row numbers and the order of ProfileRoutines. Column 0 is used whichever cell
        // was clicked.
        if (QTableWidgetItem* name = table->item(row, 0))
            CodeGoTo(name->text());
    });
    ToolWindowAddPane(pane, QStringLiteral("Profile"), refresh);
}
