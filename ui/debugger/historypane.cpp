// The History pane: the recorded instructions around the machine's instant,
// with their disassembly and labels; step back and forward, and a slider over
// the whole recorded range that takes the machine to the step it is let go at.
#include "debuggerpanes.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>

#include "actions.h"
#include "commandprotocol.h"
#include "dasm48.h"
#include "debugerror.h"
#include "history.h"
#include "profile.h"
#include "reverse.h"
#include "i8050.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

// Shows recorded instructions in a list and moves the machine among them by sending command lines
// to RunDebuggerLine. Refresh, registered with ToolWindowAddPane, reads the history's bounds and
// MachineSteps, then gives the model a window around the present step. Search replaces that window
// with a list of matching steps until it is run with empty text. The model holds step numbers and
// disassembles a row when the view asks for it. When TraceDialogHook is set, it answers in place
// of the trace dialogs.
std::function<bool(std::string& path, std::string& condition, uint64_t& limit)> TraceDialogHook;

namespace {

// The trace log's file, condition and size limit, asked one after another;
// false when the user gives up.
bool AskTrace(QWidget* parent, std::string& path, std::string& condition, uint64_t& limit)
{
    // The hook's answer is passed on as it is, so a hook that returns true must have filled path,
    // condition and limit itself.
    if (TraceDialogHook)
        return TraceDialogHook(path, condition, limit);
    const QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Trace to file"), QString(),
                                                      QStringLiteral("Trace (*.txt *.log);;All files (*)"));
    // Cancel in the file dialog arrives as an empty name.
    if (file.isEmpty())
        return false;
    bool ok = false;
    // An empty answer is valid here and means every instruction, so ok, not the text, tells Cancel
    // from an empty condition.
    const QString when = QInputDialog::getText(parent, QStringLiteral("Trace to file"),
                                               QStringLiteral("Only instructions after which this holds (empty: all):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return false;
    const int megabytes = QInputDialog::getInt(parent, QStringLiteral("Trace to file"),
                                               QStringLiteral("Stop the log at this size (MB):"), 1024, 1, 1000000, 1, &ok);
    if (!ok)
        return false;
    // The results are written after the last question, so giving up halfway leaves the caller's
    // variables as they were.
    path = file.toStdString();
    condition = when.trimmed().toStdString();
    // Megabytes to bytes, widened before the shift: 1024 becomes 1073741824, and the largest
    // entry, 1000000, would not fit 32 bits.
    limit = uint64_t(megabytes) << 20;
    return true;
}

// Shown around the current instant: enough to read, cheap to refresh.
constexpr uint64_t LinesBefore = 200, LinesAfter = 50;

// The recorded steps From to To as lines, each made when it is painted; or,
// while a search is shown, its matches.
class THistoryModel : public QAbstractListModel {
public:
    // To is exclusive: the rows are From to To - 1. Now counts the steps already run, so step Now
    // - 1 ran last and step Now is the next one.
    uint64_t From = 0, To = 0, Now = 0;
    bool Filtered = false;
    // Must be in ascending order, because Refresh looks steps up in it with a binary search.
    std::vector<uint64_t> Matches;

    int rowCount(const QModelIndex& = {}) const override
    {
        // Qt counts rows in int, so a longer list of matches is cut at INT32_MAX. The plain window
        // stays at 250 rows or fewer.
        return Filtered ? int(std::min<size_t>(Matches.size(), INT32_MAX)) : int(To - From);
    }
    // With From at 1000, row 3 is step 1003; while filtered it is Matches[3]. The row is not
    // checked, so it must be below rowCount().
    uint64_t StepAt(int row) const { return Filtered ? Matches[size_t(row)] : From + uint64_t(row); }

    void ShowMatches(std::vector<uint64_t> matches)
    {
        // The fields that decide the rows may change only between the begin and end calls, or the
        // view would keep indexes into rows that no longer exist.
        beginResetModel();
        Filtered = true;
        Matches = std::move(matches);
        endResetModel();
    }
    void ShowAll()
    {
        beginResetModel();
        Filtered = false;
        Matches.clear();
        // An empty range leaves no rows until the next Show fills the window again, which is why
        // Search calls Refresh right after this.
        From = To = 0;
        endResetModel();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const uint64_t s = StepAt(index.row());
        if (role == Qt::ForegroundRole && s >= Now)
            return QColor(128, 128, 128);  // recorded future, after a step back
        // The bare step number, which the double click handler reads back from the row.
        if (role == Qt::UserRole)
            return QVariant::fromValue<qulonglong>(s);
        if (role != Qt::DisplayRole || !Cpu)
            return {};
        const uint16_t pc = HistoryPcAt(s);
        // Two bytes are enough for the longest instruction of this processor. The second address
        // wraps within 4 KB, so an instruction at FFFh takes its second byte from 000h.
        uint8_t bytes[2] = {Cpu->Rom[pc], Cpu->Rom[(pc + 1) & 0xFFF]};
        char line[DasmMaxLine + 1];
        DisassembleOne(bytes, pc, line, DasmMaxLine);
        // The step is right-aligned in 10 columns and the negative width left-aligns the
        // instruction in 28, so that labels line up in the monospace font.
        QString text = QStringLiteral("%1  %2").arg(s, 10).arg(QString::fromLatin1(line), -28);
        const std::string name = SymbolName(pc);
        if (!name.empty())
            text += QStringLiteral("  ") + QString::fromStdString(name);
        return text;
    }

    void Show(uint64_t from, uint64_t to, uint64_t now)
    {
        // Matches do not depend on the window, so the values are just remembered. A reset here
        // would cost the view its selection at every refresh.
        if (Filtered) {
            Now = now;
            From = from;
            To = to;
            return;
        }
        // An unchanged window needs no reset, which would make the view drop its current row and
        // lay itself out again.
        if (from == From && to == To && now == Now)
            return;
        beginResetModel();
        From = from;
        To = to;
        Now = now;
        endResetModel();
    }
};

class THistoryPane : public QWidget {
public:
    // Held by value: it goes with the pane and has no Qt parent that would delete it.
    THistoryModel Model;
    QListView* List;
    QSlider* Slider;
    QLabel* Range;
    // The step at the slider's zero, kept from the last Refresh so that GoToSlider can turn a
    // slider value back into a step.
    uint64_t Oldest = 0;

    THistoryPane()
    {
        List = new QListView(this);
        List->setModel(&Model);
        List->setItemDelegate(NewCellPainter(List));
        List->setObjectName(QStringLiteral("HistoryList"));
        QFont mono(QStringLiteral("Monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        List->setFont(mono);
        // The view then measures one row instead of each; measuring a row means disassembling it,
        // and a search can give very many.
        List->setUniformItemSizes(true);
        Slider = new QSlider(Qt::Horizontal, this);
        Slider->setObjectName(QStringLiteral("HistorySlider"));
        Range = new QLabel(this);
        auto* back = new QPushButton(QStringLiteral("◀ Back (F5)"), this);
        auto* forward = new QPushButton(QStringLiteral("Forward (Shift+F5) ▶"), this);
        back->setToolTip(QStringLiteral("One instruction back in the recorded history"));
        forward->setToolTip(QStringLiteral("One instruction forward again, as far as the history goes"));
        auto* bar = new QHBoxLayout;
        bar->addWidget(back);
        bar->addWidget(Slider, 1);
        bar->addWidget(forward);
        // Running backwards, beside stepping.
        auto* reverse = new QHBoxLayout;
        struct {
            const char* Text;
            const char* Name;
            const char* Line;
            const char* Tip;
        } const buttons[] = {
            {"◀◀ Back to a point (Ctrl+F5)", "ReverseContinue", "rcontinue",
             "Run backwards to where a breakpoint or watchpoint last stopped the machine, or to the history's start"},
            {"Back over (Ctrl+F6)", "ReverseOver", "rover", "Back one instruction, over a whole call"},
            {"Back out (Ctrl+Shift+F6)", "ReverseOut", "rout", "Back to the CALL that entered this routine"},
        };
        for (const auto& b : buttons) {
            auto* button = new QPushButton(QString::fromUtf8(b.Text), this);
            button->setObjectName(QString::fromLatin1(b.Name));
            button->setToolTip(QString::fromUtf8(b.Tip));
            // The click handler keeps its own copy of the command, since the table of buttons is
            // gone once the constructor returns.
            const std::string line = b.Line;
            connect(button, &QPushButton::clicked, this, [line] { RunCommand([line] { RunDebuggerLine(line); }); });
            reverse->addWidget(button);
        }
        reverse->addStretch(1);
        // The trace log, started and ended here; the command language's
        // trace does the same.
        Trace = new QPushButton(this);
        Trace->setObjectName(QStringLiteral("HistoryTrace"));
        Trace->setToolTip(QStringLiteral("Write a line per instruction that meets a condition to a file, up to a size you set"));
        reverse->addWidget(Trace);
        connect(Trace, &QPushButton::clicked, this, [this] {
            // One button for both directions: while a log is running it ends it and asks nothing.
            if (TraceLogOn) {
                RunDebuggerLine("trace off");
                return;
            }
            std::string path, condition;
            uint64_t limit = 0;
            if (!AskTrace(this, path, condition, limit))
                return;
            // The command takes the file name as one word.
            if (path.find_first_of(" \t;") != std::string::npos) {
                InfoLine("A trace file's name must not hold blanks or ';': " + path);
                return;
            }
            // For t.log, RAM[21h] == 2 and 1 MB this sends "trace t.log if RAM[21h] == 2 limit
            // 1048576"; without a condition the "if" part is left out.
            RunDebuggerLine("trace " + path + (condition.empty() ? "" : " if " + condition) + " limit "
                            + std::to_string(limit));
        });
        // The search: an address range or label and a condition; the list then
        // shows the matches, and the buttons go to them.
        Filter = new QLineEdit(this);
        Filter->setObjectName(QStringLiteral("HistoryFilter"));
        Filter->setPlaceholderText(QStringLiteral("Search: SELPEN, 100h-1FFh, if RAM[21h] == 2 (Enter; empty: all)"));
        Found = new QLabel(this);
        Found->setObjectName(QStringLiteral("HistoryFound"));
        auto* search = new QHBoxLayout;
        search->addWidget(Filter, 1);
        for (const char* where : {"first", "prev", "next"}) {
            // The std::string makes this a comparison of the text; two plain char pointers would
            // be compared by address.
            auto* button = new QPushButton(QString::fromUtf8(where == std::string("first") ? "First"
                                                               : where == std::string("prev") ? "◀ Previous" : "Next ▶"),
                                           this);
            button->setObjectName(QStringLiteral("HistorySearch_%1").arg(QString::fromLatin1(where)));
            button->setToolTip(QStringLiteral("Go to the %1 instruction that matches the search")
                                   .arg(QString::fromLatin1(where == std::string("first") ? "first"
                                                            : where == std::string("prev") ? "previous" : "next")));
            const std::string line = std::string("search ") + where;
            connect(button, &QPushButton::clicked, this, [this, line] {
                // With no matches shown yet, the typed text is searched first. Empty or faulty
                // text leaves Filtered false, and then no command is sent.
                if (!Model.Filtered)
                    Search();
                if (Model.Filtered)
                    RunCommand([line] { RunDebuggerLine(line); });
            });
            search->addWidget(button);
        }
        search->addWidget(Found);
        connect(Filter, &QLineEdit::returnPressed, this, [this] { Search(); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(List, 1);
        layout->addLayout(bar);
        layout->addLayout(reverse);
        layout->addLayout(search);
        layout->addWidget(Range);
        connect(back, &QPushButton::clicked, this, [] { RunCommand([] { RunDebuggerLine("back"); }); });
        connect(forward, &QPushButton::clicked, this, [] { RunCommand([] { RunDebuggerLine("forward"); }); });
        // The release, not each change of value, moves the machine, so a drag costs one move
        // however far it goes.
        connect(Slider, &QSlider::sliderReleased, this, [this] { GoToSlider(); });
        // A double click on a line takes the machine there.
        connect(List, &QListView::doubleClicked, this, [](const QModelIndex& item) {
            // The step is read out before the command runs, because the refresh that follows can
            // reset the model and make the index invalid.
            const uint64_t step = item.data(Qt::UserRole).toULongLong();
            RunCommand([step] { GoToStep(step); });
        });
    }

    QLineEdit* Filter;
    QLabel* Found;

    // Sets the engine's search (so that the buttons and the console's search
    // next agree) and lists its matches.
    void Search()
    {
        const std::string text = Filter->text().trimmed().toStdString();
        if (text.empty()) {
            // Must come before Refresh, which chooses between window and matches by the Filtered
            // flag this clears.
            Model.ShowAll();
            Found->clear();
            Refresh();
            return;
        }
        if (!Cpu || !CanExecute("Search"))
            return;
        // If parsing or searching throws, the message goes to the label and the list keeps what it
        // showed before.
        try {
            const THistorySearch search = HistorySearchParse(text);
            std::vector<uint64_t> matches = HistorySearchRun(search);
            // The count is read before the matches are moved into the model, which leaves this
            // vector without them.
            Found->setText(QStringLiteral("%1 matches").arg(matches.size()));
            Model.ShowMatches(std::move(matches));
            RunCommand([text] { RunDebuggerLine("search " + text); });
        } catch (const EDebugError& e) {
            Found->setText(QString::fromStdString(e.what()));
        }
        Refresh();
    }

    static void GoToStep(uint64_t step)
    {
        if (!CanExecute("History"))
            return;
        // The commands take a distance, not a step: at step 1000 a target of 940 becomes "back 60"
        // and one of 1010 "forward 10". Testing the direction first keeps the unsigned difference
        // from wrapping; the present step itself sends nothing.
        if (step < MachineSteps)
            RunDebuggerLine("back " + std::to_string(MachineSteps - step));
        else if (step > MachineSteps)
            RunDebuggerLine("forward " + std::to_string(step - MachineSteps));
    }

    void GoToSlider()
    {
        // The slider counts in steps from the oldest, at most 2^31 of them.
        const uint64_t step = Oldest + uint64_t(Slider->value());
        RunCommand([step] { GoToStep(step); });
    }

    QPushButton* Trace;

    void Refresh()
    {
        // Set at every refresh, as the console can start or end the log as well.
        Trace->setText(TraceLogOn ? QStringLiteral("Stop the trace") : QStringLiteral("Trace to file…"));
        // A log that ended at its limit says so once.
        if (!TraceLogEnded.empty()) {
            InfoLine(TraceLogEnded);
            TraceLogEnded.clear();
        }
        Oldest = HistoryOldest();
        const uint64_t newest = HistoryNewest();
        const uint64_t now = MachineSteps;
        Range->setText(QStringLiteral("Recorded steps %1 to %2, now at %3").arg(Oldest).arg(newest).arg(now));
        // While the user holds the handle, neither range nor value is touched, or the handle would
        // be pulled away in mid-drag.
        if (!Slider->isSliderDown()) {
            Slider->blockSignals(true);
            // The slider works in int, so a longer history is cut to what it can count.
            Slider->setRange(0, int(std::min<uint64_t>(newest - Oldest, INT32_MAX)));
            Slider->setValue(int(std::min<uint64_t>(now - Oldest, INT32_MAX)));
            Slider->blockSignals(false);
        }
        // Taking the smaller distance stops the window at the oldest step without wrapping below
        // zero: with Oldest 900, now 1000 gives 900 and now 5000 gives 4800.
        const uint64_t from = now - std::min(now - Oldest, LinesBefore);
        const uint64_t to = std::min(newest, now + LinesAfter);
        Model.Show(from, to, now);
        if (Model.Filtered) {
            // The match just run, when the machine stands right after one.
            const auto it = std::lower_bound(Model.Matches.begin(), Model.Matches.end(), now == 0 ? 0 : now - 1);
            // lower_bound gives the first match at or after now - 1, so equality must still be
            // tested. With matches 300, 500 and 900, now 501 selects 500, while now 600 lands on
            // 900 and clears the selection.
            if (now > 0 && it != Model.Matches.end() && *it == now - 1) {
                const QModelIndex current = Model.index(int(it - Model.Matches.begin()));
                List->setCurrentIndex(current);
                List->scrollTo(current, QAbstractItemView::PositionAtCenter);
            } else
                List->clearSelection();
        } else if (now > from) {
            // The row of the step that ran last: now 5000 and from 4800 give row 199. When now
            // equals from there is no earlier recorded step to select.
            const QModelIndex current = Model.index(int(now - 1 - from));
            List->setCurrentIndex(current);
            List->scrollTo(current, QAbstractItemView::PositionAtCenter);
        }
    }
};

}  // namespace

void AddHistoryPane()
{
    // The refresh function registered below holds this plain pointer, so the pane must live as
    // long as that function can be called.
    auto* pane = new THistoryPane;
    pane->setObjectName(QStringLiteral("HistoryPane"));
    ToolWindowAddPane(pane, QStringLiteral("History"), [pane] { pane->Refresh(); });
}
