// The Registers pane: A, PSW decoded, both register banks with the current
// one marked, the stack with its return addresses, ports, timer and flags,
// and the pen. Every value but the stack's is edited in place, in hex or in
// decimal; what changed at the last stop is highlighted.
#include "debuggerpanes.h"
#include "paneedits.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "actions.h"
#include "commandprotocol.h"
#include "i8050.h"
#include "machinefields.h"
#include "plotter.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

namespace {

// A row: a field of the machine's table under its caption there.
struct TRegisterRow {
    // Also the key that WriteTarget and Note compare or take apart, so a row's menu and note
    // depend on the exact text.
    const char* Name;
    // 0 makes the Hex column show and accept decimal, and leaves Bin empty.
    int Digits;     // hex digits shown
    // It also picks the parser in Edited, and a maximum of 1 cuts Bin to a single digit.
    uint32_t Max;   // largest value typed into it
    int64_t (*Get)();
    void (*Set)(int64_t value);  // null: read-only
};

// The rows in the pane's order, by their captions in the table.
const char* const RowLabels[] = {
    "PC", "A", "PSW", "C", "AC", "F0", "BS", "SP", "F1", "MB",
    "R0 b0", "R1 b0", "R2 b0", "R3 b0", "R4 b0", "R5 b0", "R6 b0", "R7 b0",
    "R0 b1", "R1 b1", "R2 b1", "R3 b1", "R4 b1", "R5 b1", "R6 b1", "R7 b1",
    "BUS", "P1", "P2", "P4", "P5", "P6", "P7", "T0", "T1", "INT", "Timer", "TF", "Timer run",
    "Pen X", "Pen Y", "Pen down", "Pen",
};

// Built at the first call and kept. The order is RowLabels', so an index here is also the table's
// row, and the stack rows start at Rows().size().
const std::vector<TRegisterRow>& Rows()
{
    static const std::vector<TRegisterRow> rows = [] {
        std::vector<TRegisterRow> made;
        for (const char* label : RowLabels) {
            // Every caption in RowLabels must exist in the machine's table, since the result is
            // dereferenced at once.
            const TMachineField& f = *FindMachineField(label, true);
            // A signed field is typed as its 32 bits; the digits shown bound the rest.
            const int64_t digitsMax = f.Digits ? (int64_t(1) << (4 * f.Digits)) - 1 : f.Max;
            // Two digits give (1 << 8) - 1 = 255; a field whose own maximum is lower keeps the
            // lower one.
            const uint32_t max = f.Min < 0 ? 0xFFFFFFFFu : uint32_t(std::min(f.Max, digitsMax));
            made.push_back({label, f.Digits, max, f.ReadLive, f.Edit == TFieldEdit::ReadOnly ? nullptr : f.SetLive});
        }
        return made;
    }();
    return rows;
}

// Two bytes a level, so the eight levels take RAM 08h to 17h, between the two register banks.
constexpr int StackRows = 8;

// The stack entry at level i: return address and PSW's upper nibble.
uint16_t StackWord(int i)
{
    // The low byte comes first in RAM. With 34h at 08h and A1h at 09h, level 0 is A134h: return
    // address 134h, PSW nibble Ah.
    return uint16_t(Cpu->Ram[9 + 2 * i] << 8 | Cpu->Ram[8 + 2 * i]);
}

// Values go out through Refresh and Show, and come back from the user through itemChanged and
// Edited. Setting a cell's text raises that same signal, so filling_ must be true while Refresh
// writes; otherwise each repaint would be taken for typing and written back to the machine.
class TRegistersPane : public QTableWidget {
public:
    TRegistersPane()
    {
        const int count = int(Rows().size()) + StackRows;
        setRowCount(count);
        setColumnCount(4);
        setItemDelegate(NewCellPainter(this));
        setHorizontalHeaderLabels({QStringLiteral("Hex"), QStringLiteral("Dec"), QStringLiteral("Bin"),
                                   QStringLiteral("Note")});
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        horizontalHeader()->setStretchLastSection(true);
        setColumnWidth(0, 60);
        setColumnWidth(1, 60);
        setColumnWidth(2, 70);
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
        QStringList names;
        for (const TRegisterRow& row : Rows())
            names << QString::fromLatin1(row.Name);
        for (int i = 0; i < StackRows; ++i)
            names << QStringLiteral("Stack %1").arg(i);
        setVerticalHeaderLabels(names);
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem;
                // The range test has to come first, because stack rows have no entry in Rows().
                // Note and Bin are derived and stay read-only.
                const bool editable = r < int(Rows().size()) && c < 2 && Rows()[size_t(r)].Set;
                item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                setItem(r, c, item);
            }
        // INT64_MIN stands for "nothing shown yet", which keeps the first refresh from
        // highlighting every row.
        shown_.assign(size_t(count), INT64_MIN);
        marked_.assign(size_t(count), false);
        connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // rowAt gives -1 below the last row; WriteTarget answers that with an empty string,
            // and no menu opens.
            const std::string target = WriteTarget(rowAt(at.y()));
            if (target.empty())
                return;
            QMenu menu;
            AddLastWriteEntry(&menu, target);
            menu.exec(viewport()->mapToGlobal(at));
        });
    }

    // What lastwrite calls the row's register: A, PSW, a bank's register as
    // its cell, a port, a stack level's low byte; "" for the rest.
    static std::string WriteTarget(int r)
    {
        const int rows = int(Rows().size());
        if (r < 0)
            return {};
        if (r >= rows) {
            char cell[16];
            // Level 3 gives 8 + 6 = 14, hence RAM[0Eh], the low byte that StackWord reads.
            std::snprintf(cell, sizeof cell, "RAM[%02Xh]", 8 + 2 * (r - rows));
            return cell;
        }
        const std::string name = Rows()[size_t(r)].Name;
        if (name.size() == 5 && name[0] == 'R' && name[3] == 'b') {
            char cell[16];
            // Bank 1 starts at 24, just past the stack: "R3 b1" gives 24 + 3 = 27, hence RAM[1Bh].
            std::snprintf(cell, sizeof cell, "RAM[%02Xh]", (name[4] - '0') * 24 + (name[1] - '0'));
            return cell;
        }
        for (const char* known : {"A", "PSW", "BUS", "P1", "P2", "P4", "P5", "P6", "P7"})
            if (name == known)
                return name;
        return {};
    }

    void Refresh()
    {
        filling_ = true;
        const auto& rows = Rows();
        for (size_t r = 0; r < rows.size(); ++r)
            Show(int(r), rows[r].Get(), rows[r].Digits, Note(int(r)));
        // The stack pointer counts the levels in use. At 3, levels 0 to 2 are in use and level 2
        // is the top; at 0 no level is marked.
        const int sp = Cpu->PSW & 7;
        for (int i = 0; i < StackRows; ++i) {
            const uint16_t word = StackWord(i);
            const uint16_t address = word & 0x0FFF;
            // Upper-cased before the symbol is appended, so that the name keeps its own case.
            QString note = QStringLiteral("ret %1").arg(address, 3, 16, QLatin1Char('0')).toUpper();
            const std::string name = SymbolName(address);
            if (!name.empty())
                note += QLatin1Char(' ') + QString::fromStdString(name);
            note += QStringLiteral("  PSW %1x").arg(word >> 12, 1, 16).toUpper();
            if (i < sp)
                note += i == sp - 1 ? QStringLiteral("  \u25C0 top") : QStringLiteral("  in use");
            Show(int(rows.size()) + i, word, 4, note);
        }
        filling_ = false;
    }

private:
    QString Note(int r) const
    {
        const char* name = Rows()[size_t(r)].Name;
        // Of the captions only the bank registers start with R, so name[3] is never read past the
        // end of a short one such as "A".
        if (name[0] == 'R' && name[3] == 'b')
            return (name[4] - '0') == Cpu->RB ? QStringLiteral("\u25C0 current bank") : QString();
        if (QLatin1String(name) == QLatin1String("PSW"))
            return QStringLiteral("C=%1 AC=%2 F0=%3 BS=%4 SP=%5")
                .arg(Cpu->PSW >> 7 & 1).arg(Cpu->PSW >> 6 & 1).arg(Cpu->PSW >> 5 & 1).arg(Cpu->PSW >> 4 & 1)
                .arg(Cpu->PSW & 7);
        if (QLatin1String(name) == QLatin1String("PC")) {
            const std::string label = SymbolName(uint16_t(Cpu->PC & 0xFFF));
            return QString::fromStdString(label);
        }
        if (QLatin1String(name) == QLatin1String("P1"))
            return QStringLiteral("pen %1, handshake %2").arg(Cpu->P1 >> 1 & 1).arg(Cpu->P1 >> 4 & 1);
        return {};
    }

    // Only what differs is written: each write repaints.
    void Show(int r, int64_t value, int digits, const QString& note)
    {
        const bool changed = shown_[size_t(r)] != INT64_MIN && shown_[size_t(r)] != value;
        // The mark counts as well as the value. If a row goes from 5 to 7 and then stays at 7, the
        // second 7 is no change but the row is still marked, so it is written once more to clear
        // the highlight.
        const bool same = shown_[size_t(r)] == value && marked_[size_t(r)] == changed;
        shown_[size_t(r)] = value;
        if (item(r, 3)->text() != note)
            item(r, 3)->setText(note);
        if (same && !item(r, 0)->text().isEmpty())
            return;
        marked_[size_t(r)] = changed;
        // The low 32 bits: -1 becomes FFFFFFFFh for the hex text, while Dec below prints the
        // signed value.
        const uint32_t bits = uint32_t(value);
        item(r, 0)->setText(digits ? QHexText(bits, digits)
                                   : QString::number(value));
        item(r, 1)->setText(QString::number(value));
        // Four binary digits per hex digit, so 5 in a two-digit row reads 00000101. Rows with more
        // than two digits, the stack's among them, leave the column empty.
        const int binary = r < int(Rows().size()) && Rows()[size_t(r)].Max == 1 ? 1 : digits * 4;
        item(r, 2)->setText(digits && digits <= 2 ? QString::number(bits, 2).rightJustified(binary, QLatin1Char('0'))
                                                  : QString());
        const QBrush background = changed ? QBrush(ChangedColour()) : QBrush();
        for (int c = 0; c < 3; ++c)
            item(r, c)->setBackground(background);
    }

    void Edited(QTableWidgetItem* cell)
    {
        if (filling_ || !Cpu)
            return;
        const int r = cell->row();
        // Only rows with a setter have editable cells, so the index lies within Rows() and row.Set
        // is not null.
        const TRegisterRow& row = Rows()[size_t(r)];
        uint32_t value = 0;
        bool ok = false;
        if (cell->column() == 0 && row.Digits)
            ok = ParseTypedHex(cell->text(), row.Max, value);
        else if (row.Max == 0xFFFFFFFF || row.Max == 0x7FFFFFFF) {
            // The pen's coordinates are signed.
            bool isInt = false;
            // toInt refuses what does not fit an int. A row with the full 32-bit maximum takes
            // negative numbers, and -5 reaches the setter as FFFFFFFBh; the 7FFFFFFFh row refuses
            // them.
            const int v = cell->text().trimmed().toInt(&isInt);
            ok = isInt && (row.Max == 0xFFFFFFFF || v >= 0);
            value = uint32_t(v);
        } else
            ok = ParseTypedDecimal(cell->text(), row.Max, value);
        if (ok)
            RunCommand([&] { row.Set(value); });
        else
            InfoLine(std::string(row.Name) + ": '" + cell->text().toStdString() + "' is not a value it can hold");
        // Reached after a refused text as well as after a write.
        MachineEdited();
    }

    // The value each row showed last, which the next refresh compares with.
    std::vector<int64_t> shown_;
    // Whether the row is painted as changed at present.
    std::vector<bool> marked_;
    bool filling_ = false;
};

}  // namespace

// The constructor writes no values; the cells fill when the tool window first calls the callback
// given here.
void AddRegistersPane()
{
    auto* pane = new TRegistersPane;
    pane->setObjectName(QStringLiteral("RegistersTable"));
    ToolWindowAddPane(pane, QStringLiteral("Registers"), [pane] { pane->Refresh(); });
}
