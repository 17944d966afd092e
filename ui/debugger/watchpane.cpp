// The Watch pane: expressions of the engine's language, each shown in hex,
// decimal, binary and as a character; a value that changed at the last stop
// is highlighted. The last row takes a new expression; an emptied one goes.
#include "debuggerpanes.h"
#include "paneedits.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <regex>

#include "commandprotocol.h"
#include "debuginfo.h"
#include "expression.h"
#include "i8050.h"
#include "toolwindow.h"
#include "cells.h"

// Holds a list of expressions and shows it as an editable table, evaluated afresh against the
// machine at each refresh. Typing in a cell or pressing Delete changes WatchExpressions, and
// Rebuild then makes the rows anew. Refresh only rewrites cells that Rebuild has made, so code
// that changes the list from outside must call WatchExpressionsChanged before the next refresh.
// The tool window gets Refresh as the pane's callback and owns the table through its dock.
std::vector<std::string> WatchExpressions;

namespace {

// The expression with each RAM[n] whose byte has a data name written by the
// name ("RAM[21h]" reads "RAM[HELD]"); "" when none has one.
std::string NamedForm(const std::string& text)
{
    // The lazy group leaves blanks before the bracket out of the captured text: "RAM[ 21h ]" gives
    // "21h". Brackets are barred inside, so of a nested RAM[RAM[30h]] just the inner part matches.
    static const std::regex cell(R"(RAM\[\s*([^\[\]]+?)\s*\])", std::regex::icase);
    std::string out;
    bool named = false;
    // Marks the end of what has been dealt with; the text between two matches is copied from here,
    // and the tail after the last one.
    auto at = text.cbegin();
    for (std::sregex_iterator m(text.begin(), text.end(), cell), end; m != end; ++m) {
        out.append(at, (*m)[0].first);
        at = (*m)[0].second;
        int64_t address = 0;
        std::string error;
        // The index may itself be an expression, so it is evaluated now. A result outside 0 to
        // FFh, or a failure, gets no name and the cell stays as typed.
        const std::string name = ExprEvaluateText((*m)[1].str(), address, error) && address >= 0 && address <= 0xFF
                                     ? DataNameAt(uint32_t(address)) : std::string();
        if (!name.empty() && name != (*m)[1].str()) {
            out += "RAM[" + name + "]";
            named = true;
        } else {
            out.append((*m)[0].first, (*m)[0].second);
        }
    }
    out.append(at, text.cend());
    return named ? out : std::string();
}

class TWatchTable : public QTableWidget {
public:
    TWatchTable()
    {
        setColumnCount(5);
        for (int c = 1; c < 5; ++c)
            setItemDelegateForColumn(c, NewCellPainter(this));
        setHorizontalHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Hex"), QStringLiteral("Dec"),
                                   QStringLiteral("Bin"), QStringLiteral("Char")});
        verticalHeader()->hide();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
    }

    void Rebuild()
    {
        // Setting a cell's text emits itemChanged; the flag keeps Edited from taking the program's
        // own writes for typing.
        filling_ = true;
        setRowCount(int(WatchExpressions.size()) + 1);
        // INT64_MIN stands for "no earlier value", so nothing is highlighted right after a
        // rebuild.
        shown_.assign(WatchExpressions.size(), INT64_MIN);
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < 5; ++c) {
                auto* cell = new QTableWidgetItem;
                cell->setFlags(c == 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                      : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                setItem(r, c, cell);
            }
        for (size_t i = 0; i < WatchExpressions.size(); ++i)
            item(int(i), 0)->setText(QString::fromStdString(WatchExpressions[i]));
        item(rowCount() - 1, 0)->setToolTip(QStringLiteral("Type an expression: RAM[HELD], RAM[30h], A & 0Fh, PENX, R4 == 2, …"));
        filling_ = false;
        if (Cpu)
            Refresh();
    }

    void Refresh()
    {
        filling_ = true;
        for (size_t i = 0; i < WatchExpressions.size(); ++i) {
            const int r = int(i);
            int64_t value = 0;
            std::string error;
            // The error text takes the Hex column. Forgetting the old value means that the next
            // good one is not marked as changed.
            if (!ExprEvaluateText(WatchExpressions[i], value, error)) {
                item(r, 1)->setText(QString::fromStdString(error));
                for (int c = 2; c < 5; ++c)
                    item(r, c)->setText(QString());
                shown_[i] = INT64_MIN;
                continue;
            }
            const bool changed = shown_[i] != INT64_MIN && shown_[i] != value;
            shown_[i] = value;
            const uint64_t bits = uint64_t(value);
            // Two, four or eight digits by size: 1FFh shows as 01FF, and -1, with its high bits
            // set, is cut to FFFFFFFF.
            const int digits = bits > 0xFFFF ? 8 : bits > 0xFF ? 4 : 2;
            item(r, 1)->setText(QString::number(bits & (digits == 8 ? 0xFFFFFFFFull : (1ull << (digits * 4)) - 1), 16)
                                    .toUpper().rightJustified(digits, QLatin1Char('0')));
            item(r, 2)->setText(QString::number(value));
            item(r, 3)->setText(value >= 0 && value <= 0xFFFF
                                    ? QString::number(bits, 2).rightJustified(value > 0xFF ? 16 : 8, QLatin1Char('0'))
                                    : QString());
            item(r, 4)->setText(value >= 0x20 && value < 0x7F ? QString(QChar(char16_t(value))) : QString());
            for (int c = 1; c < 5; ++c)
                item(r, c)->setBackground(changed ? QBrush(ChangedColour()) : QBrush());
            // Worked out again at each refresh, because an index that uses a register can point to
            // another byte by now.
            item(r, 0)->setToolTip(QString::fromStdString(NamedForm(WatchExpressions[i])));
        }
        filling_ = false;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The blank last row has no expression to erase, so Delete there goes on to the base
        // class.
        if (event->key() == Qt::Key_Delete && currentRow() >= 0 && currentRow() < int(WatchExpressions.size())) {
            WatchExpressions.erase(WatchExpressions.begin() + currentRow());
            Rebuild();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    void Edited(QTableWidgetItem* cell)
    {
        if (filling_ || cell->column() != 0)
            return;
        const std::string text = cell->text().trimmed().toStdString();
        const size_t r = size_t(cell->row());
        // A row beyond the list is the blank one: its text is appended, while an empty entry there
        // adds nothing.
        if (r < WatchExpressions.size()) {
            if (text.empty())
                WatchExpressions.erase(WatchExpressions.begin() + long(r));
            else
                WatchExpressions[r] = text;
        } else if (!text.empty())
            WatchExpressions.push_back(text);
        // Rebuilding from inside the item's own signal would delete it under Qt's feet.
        QMetaObject::invokeMethod(this, [this] { Rebuild(); }, Qt::QueuedConnection);
    }

    std::vector<int64_t> shown_;
    bool filling_ = false;
};

TWatchTable* Table = nullptr;

}  // namespace

void WatchExpressionsChanged()
{
    if (Table)
        Table->Rebuild();
}

void AddWatchPane()
{
    Table = new TWatchTable;
    Table->setObjectName(QStringLiteral("WatchTable"));
    TWatchTable* table = Table;
    // The table dies with the tool window; clearing the pointer makes a later
    // WatchExpressionsChanged do nothing.
    QObject::connect(table, &QObject::destroyed, [] { Table = nullptr; });
    table->Rebuild();
    ToolWindowAddPane(table, QStringLiteral("Watch"), [table] { table->Refresh(); });
}
