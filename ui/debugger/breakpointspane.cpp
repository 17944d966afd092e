// The Breakpoints and watches pane: every breakpoint and watchpoint of the
// engine in one table (kind, where with its label, condition, hits and
// target, enabled), added with a line of the command language, edited in
// place and deleted; the main window's 21 addresses below them, marked as
// such and read-only (their list keeps its own rules). A condition that does
// not compile is refused in place, with its column.
#include "debuggerpanes.h"
#include "cells.h"
#include "debuginfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "actions.h"
#include "breakpoints.h"
#include "commandprotocol.h"
#include "engine.h"
#include "expression.h"
#include "i8050.h"
#include "numbers.h"
#include "settings.h"
#include "symbols.h"
#include "toolwindow.h"

namespace {

// Shows the engine's DebugPoints in a table, one row per point in list order, followed by the
// occupied slots of the main window's Breakpoints. Changes travel two ways: a cell edit goes
// through itemChanged to Edited, which writes into the engine's point found by its number, while
// the entry line and the Delete button go through RunDebuggerLine. Refresh copies the engine's
// state back into the cells and holds filling_ true meanwhile, so that its own writes are not
// taken for edits. AddBreakpointsPane builds the widgets and sets the shared Status pointer, which
// is cleared when the table is destroyed.
enum TColumn { ColNumber, ColKind, ColWhere, ColCondition, ColHits, ColEnabled, ColumnCount };

// Null until AddBreakpointsPane runs and again once the table is destroyed, so its users test it
// first.
QLabel* Status = nullptr;

void ShowStatus(const QString& text, bool error)
{
    if (!Status)
        return;
    Status->setText(text);
    // An empty style sheet takes the red of an earlier error off again.
    Status->setStyleSheet(error ? QStringLiteral("color: #c00000") : QString());
}

// The condition's editor says at every key whether the text compiles.
class TConditionEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cells hold strings, for which Qt's default editor factory makes a QLineEdit; the
        // cast relies on that.
        auto* edit = static_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        // textEdited fires for the user's typing but not when the delegate loads the old text, so
        // an editor opens uncoloured. The colour is a hint and does not stop the text from being
        // committed; Edited checks it again.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            std::string error;
            const bool ok = ConditionError(text, error);
            edit->setStyleSheet(ok ? QString() : QStringLiteral("background: #ffd0d0"));
            ShowStatus(ok ? QString() : QString::fromStdString(error), !ok);
        });
        return edit;
    }

    // Returns true when the text can be used and false when it cannot; error is written only in
    // the false case. Static, so that Edited applies the same test as the editor.
    static bool ConditionError(const QString& text, std::string& error)
    {
        // Blank text counts as good because Edited takes it as the removal of the condition.
        if (text.trimmed().isEmpty())
            return true;
        try {
            // The compiled expression is thrown away; what matters here is whether compiling
            // throws.
            ExprCompile(text.toStdString());
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
};

QString Where(const TBreakpoint& p)
{
    switch (p.Kind) {
    case TBreakKind::Break: {
        QString text = QHexText(p.Address, 3);
        const std::string name = SymbolName(p.Address);
        if (!name.empty())
            text += QLatin1Char(' ') + QString::fromStdString(name);
        const std::string line = SourcePlaceText(p.Address);
        if (!line.empty())
            text += QLatin1Char(' ') + QString::fromStdString(line);
        return text;
    }
    case TBreakKind::WatchRam: {
        // A named byte by its name, as the Memory pane marks it.
        auto byte = [&](uint8_t a) {
            const std::string name = DataNameAt(a);
            return name.empty() ? QHexText(a, 2) : QString::fromStdString(name);
        };
        QString text = QStringLiteral("RAM ") + byte(p.First);
        if (p.Last != p.First)
            text += QLatin1Char('-') + byte(p.Last);
        // OnChange is tested first and hides Access. An access that is neither exactly read nor
        // exactly write is shown as read/write.
        text += p.OnChange ? QStringLiteral(" change")
                : p.Access == AccessRead ? QStringLiteral(" read")
                : p.Access == AccessWrite ? QStringLiteral(" write") : QStringLiteral(" read/write");
        return text;
    }
    case TBreakKind::WatchPort:
        // A mask of FF covers all eight bits, so the mask is named only when it differs from that.
        return QString::fromLatin1(PortNames[p.Port]) +
               (p.Mask != 0xFF ? QStringLiteral(" mask ") + QHexText(p.Mask, 2) : QString());
    case TBreakKind::WatchPenDown: return QStringLiteral("pen down");
    case TBreakKind::WatchPenUp: return QStringLiteral("pen up");
    case TBreakKind::WatchPenChange: return QStringLiteral("pen change");
    case TBreakKind::WatchPenStep: return QStringLiteral("pen step");
    case TBreakKind::WatchHost: return QStringLiteral("host byte taken");
    }
    // The switch has no default, so a kind it does not list ends here with an empty text.
    return {};
}

// The row order matters: rows 0 to DebugPoints.size() - 1 match that list by index, and NumberAt
// relies on it to turn a row into an engine number.
class TPointsTable : public QTableWidget {
public:
    TPointsTable()
    {
        setColumnCount(ColumnCount);
        setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Kind"), QStringLiteral("Where"),
                                   QStringLiteral("Condition"), QStringLiteral("Hits / target"),
                                   QStringLiteral("On")});
        verticalHeader()->hide();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        horizontalHeader()->setSectionResizeMode(ColCondition, QHeaderView::Stretch);
        setColumnWidth(ColNumber, 44);
        setColumnWidth(ColKind, 50);
        setColumnWidth(ColWhere, 130);
        setColumnWidth(ColHits, 80);
        setColumnWidth(ColEnabled, 30);
        setSelectionBehavior(SelectRows);
        // The view does not take ownership of a delegate, so the table is made its parent and
        // deletes it.
        setItemDelegateForColumn(ColCondition, new TConditionEditor(this));
        // itemChanged is emitted for changes made by code as well as by the user; filling_ is what
        // tells them apart.
        connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
    }

    void Refresh()
    {
        filling_ = true;
        int mainCount = 0;
        for (uint32_t slot : Breakpoints)
            mainCount += slot != BreakpointEmpty;
        // With 3 points and 2 occupied slots this gives 5 rows. Rows are added or dropped at the
        // end, so the selection keeps its position and not its point.
        setRowCount(int(DebugPoints.size()) + mainCount);
        int r = 0;
        for (const TBreakpoint& p : DebugPoints) {
            Set(r, ColNumber, QString::number(p.Number), false);
            Set(r, ColKind, p.Kind == TBreakKind::Break ? QStringLiteral("break") : QStringLiteral("watch"), false);
            Set(r, ColWhere, Where(p), false);
            Set(r, ColCondition, p.HasCondition ? QString::fromStdString(p.Condition.Text) : QString(), true);
            // Hits 2 with target 5 reads "2 / 5", a form Edited accepts back. A target of 0 or 1
            // is left out and the count stands alone.
            Set(r, ColHits, QString::number(p.Hits) + (p.HitTarget > 1 ? QStringLiteral(" / ") + QString::number(p.HitTarget) : QString()), true);
            QTableWidgetItem* on = Set(r, ColEnabled, QString(), false);
            // Set has just reset the flags to plain ones, so the check box flag is put back on
            // each refresh.
            on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            on->setCheckState(p.Enabled ? Qt::Checked : Qt::Unchecked);
            ++r;
        }
        // The main window's list: its first 21 entries, which stop Run and Eval n.
        for (uint32_t slot : Breakpoints) {
            if (slot == BreakpointEmpty)
                continue;
            Set(r, ColNumber, QStringLiteral("main"), false);
            Set(r, ColKind, QStringLiteral("break"), false);
            QString where = QHexText(slot, 3);
            const std::string name = SymbolName(uint16_t(slot & 0xFFF));
            if (!name.empty())
                where += QLatin1Char(' ') + QString::fromStdString(name);
            Set(r, ColWhere, where, false);
            Set(r, ColCondition, QStringLiteral("(main window's list)"), false);
            Set(r, ColHits, QString(), false);
            Set(r, ColEnabled, QString(), false);
            ++r;
        }
        filling_ = false;
    }

    // The engine's number on row r; 0 for the main list's rows.
    int NumberAt(int r) const { return r >= 0 && r < int(DebugPoints.size()) ? DebugPoints[size_t(r)].Number : 0; }

private:
    // Makes the cell on first use, after which the table owns it, and returns it so that the
    // caller can set more on it.
    QTableWidgetItem* Set(int r, int c, const QString& text, bool editable)
    {
        QTableWidgetItem* cell = item(r, c);
        if (!cell) {
            cell = new QTableWidgetItem;
            setItem(r, c, cell);
        }
        cell->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (cell->text() != text)
            cell->setText(text);
        return cell;
    }

    // Carries one cell edit into the engine. Rows of the main window's list give number 0 and are
    // left alone, as are changes made while Refresh fills the table.
    void Edited(QTableWidgetItem* cell)
    {
        if (filling_)
            return;
        const int number = NumberAt(cell->row());
        if (number == 0)
            return;
        RunCommand([&] {
            // A reference to the engine's own point, so the assignments below take effect in it at
            // once.
            TBreakpoint& p = BreakpointFind(number);
            if (cell->column() == ColEnabled) {
                BreakpointEnable(number, cell->checkState() == Qt::Checked);
            } else if (cell->column() == ColCondition) {
                const std::string text = cell->text().trimmed().toStdString();
                std::string error;
                // Checked before p is touched, so refused text leaves the old condition in force;
                // the next Refresh puts its text back in the cell.
                if (!TConditionEditor::ConditionError(cell->text(), error)) {
                    ShowStatus(QStringLiteral("Condition refused, the old one kept: ") + QString::fromStdString(error), true);
                } else if (text.empty()) {
                    // Refresh goes by HasCondition; the old expression is cleared with it so that
                    // none of its text stays behind.
                    p.HasCondition = false;
                    p.Condition = TExpr{};
                    ShowStatus({}, false);
                } else {
                    // Compiling comes before the flag is set: should it throw, HasCondition is not
                    // turned on for an expression that was not stored.
                    p.Condition = ExprCompile(text);
                    p.HasCondition = true;
                    ShowStatus({}, false);
                }
                BreakpointsChanged();
            } else if (cell->column() == ColHits) {
                // "N" or "hits / N": the target; the count starts again.
                QString t = cell->text();
                // "2 / 5" leaves " 5" and so target 5, while a plain "5" is taken whole. "1/2/3"
                // leaves "2/3", which is no number and is refused.
                if (t.contains(QLatin1Char('/')))
                    t = t.section(QLatin1Char('/'), 1);
                bool ok = false;
                const qulonglong target = t.trimmed().toULongLong(&ok);
                if (ok) {
                    p.HitTarget = target;
                    p.Hits = 0;
                } else
                    ShowStatus(QStringLiteral("Hit target: a count, as 3"), true);
            }
        });
        DebugPointsChanged();
    }

    // Without this flag a refill would act as an edit: writing the count 2 into a hits cell would
    // make 2 the target and set the count to 0.
    bool filling_ = false;
};

TPointsTable* Table = nullptr;

}  // namespace

void AddBreakpointsPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("BreakpointsPane"));
    Table = new TPointsTable;
    Table->setObjectName(QStringLiteral("PointsTable"));
    // The lambdas below capture this copy and not the shared pointer, which is cleared on
    // destruction.
    TPointsTable* table = Table;
    // The table and the label sit in the same pane and go together, so one signal clears both
    // pointers.
    QObject::connect(table, &QObject::destroyed, [] { Table = nullptr; Status = nullptr; });
    auto* entry = new QLineEdit(pane);
    entry->setObjectName(QStringLiteral("PointEntry"));
    entry->setPlaceholderText(QStringLiteral("break SELPEN if A==2 hits 3  |  watch ram 30h-31h w  |  watch pen change"));
    auto* add = new QPushButton(QStringLiteral("Add"), pane);
    auto* remove = new QPushButton(QStringLiteral("Delete"), pane);
    add->setToolTip(QStringLiteral("Adds the line typed beside it: break SELPEN, break demo.asm:1324, watch ram HELD w, or an address"));
    remove->setToolTip(QStringLiteral("Deletes the selected breakpoint or watchpoint (Delete)"));
    Status = new QLabel(pane);
    Status->setObjectName(QStringLiteral("PointStatus"));
    Status->setWordWrap(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(entry, 1);
    bar->addWidget(add);
    bar->addWidget(remove);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(table, 1);
    layout->addLayout(bar);
    layout->addWidget(Status);

    // Turns what was typed into a command line. "SELPEN", if it resolves, becomes "break " and its
    // address; "SELPEN if A==2" contains spaces, so it is only given "break " in front; a line
    // that starts with "break" or "watch" is passed on as typed.
    auto addPoint = [entry] {
        std::string line = entry->text().trimmed().toStdString();
        if (line.empty())
            return;
        // A bare address (hex, as the panes show it), label or source line
        // means a breakpoint there.
        uint16_t address = 0;
        std::string error;
        if (line.find(' ') == std::string::npos && line.rfind("break", 0) != 0 && line.rfind("watch", 0) != 0
            && ParseAddressField(QString::fromStdString(line), address, error))
            line = "break " + HexNumber(address);
        else if (line.rfind("break", 0) != 0 && line.rfind("watch", 0) != 0)
            line = "break " + line;
        // RunDebuggerLine returns nothing, so success is judged by the list having grown. On
        // failure the entry keeps its text for correction.
        const size_t before = DebugPoints.size();
        RunCommand([&] { RunDebuggerLine(line); });
        if (DebugPoints.size() > before) {
            entry->clear();
            ShowStatus({}, false);
        } else
            ShowStatus(QStringLiteral("Not added: see the console"), true);
    };
    QObject::connect(entry, &QLineEdit::returnPressed, pane, addPoint);
    QObject::connect(add, &QPushButton::clicked, pane, addPoint);
    // With no current row, or on a row of the main window's list, NumberAt gives 0 and nothing is
    // deleted.
    QObject::connect(remove, &QPushButton::clicked, pane, [table] {
        const int number = table->NumberAt(table->currentRow());
        if (number > 0)
            RunCommand([number] { RunDebuggerLine("delete " + std::to_string(number)); });
    });
    ToolWindowAddPane(pane, QStringLiteral("Breakpoints and watches"), [table] { table->Refresh(); });
}

// The message of the last refused condition, for the tests and the status line.
QString PointsStatusText()
{
    // Empty without a pane, and also after an accepted condition, which clears the label.
    return Status ? Status->text() : QString();
}
