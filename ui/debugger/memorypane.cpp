// The Memory pane: data memory as 16 bytes a row, edited in hex, decimal or
// as characters, the 16-bit value under the mouse in a tip, a search for a
// byte sequence; program memory beside it, read-only. Bytes with a data name
// (an EQU of the debug information) are marked, the name in their tip.
#include "debuggerpanes.h"
#include "paneedits.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <vector>

#include "actions.h"
#include "commandprotocol.h"
#include "debuginfo.h"
#include "i8050.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

namespace {

// Shows data and program memory side by side, 16 bytes a row, and lets data memory be edited. Both
// tables use one model class that reads bytes from Cpu at each request; Refresh compares them with
// the values it kept last time, to mark changes and repaint just the rows concerned. An accepted
// edit is written to Cpu->Ram and followed by MachineEdited. A search marks its hits in both
// models and scrolls each view to its first. The values of TShowAs must keep the combo box's
// order, because its index is cast to them.
enum class TShowAs { Hex, Decimal, Char };

// "00" to "FF", made once: the pane shows thousands of them at each paint.
const QString& HexByte(uint8_t b)
{
    // Built on the first call and not changed afterwards, so the references handed out stay valid.
    // A uint8_t index cannot leave the 256 entries.
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        for (int v = 0; v < 256; ++v)
            t.push_back(QHexText(v, 2));
        return t;
    }();
    return texts[b];
}

// Bytes as a table of 16 columns; data memory editable, program memory not.
class TMemoryModel : public QAbstractTableModel {
public:
    explicit TMemoryModel(bool program) : program_(program)
    {
        // -1 means not seen yet. It equals no byte value, so the first Refresh paints the rows
        // without marking anything as changed.
        shown_.assign(Size(), -1);
        changed_.assign(Size(), false);
        found_.assign(Size(), false);
    }

    int Size() const { return program_ ? RomSize : RamSize; }
    int rowCount(const QModelIndex& = {}) const override { return Size() / 16; }
    int columnCount(const QModelIndex& = {}) const override { return 16; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return QHexText(section, 1);
        // The address of the row's first byte: row 5 reads 50 for data memory and 050 for program
        // memory.
        return QHexText(section * 16, program_ ? 3 : 2);
    }

    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        // Both views have the same edit triggers; leaving out ItemIsEditable is what keeps an
        // editor from opening on program memory.
        return program_ ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    uint8_t Byte(int a) const
    {
        // Without a machine or its memory the bytes read as 0, so the table can be painted at such
        // times too. The address is not checked and must be below Size().
        if (!Cpu)
            return 0;
        return program_ ? (Cpu->Rom ? Cpu->Rom[a] : 0) : (Cpu->Ram ? Cpu->Ram[a] : 0);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int a = index.row() * 16 + index.column();
        const uint8_t b = Byte(a);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit share one text, so the editor opens with what the cell shows and
            // setData reads it in the same form.
            if (showAs_ == TShowAs::Decimal)
                return QString::number(b);
            // Printable ASCII, 20h to 7Eh, is shown as itself; any other value gets a dot, so an
            // edited dot does not stand for the byte behind it.
            if (showAs_ == TShowAs::Char)
                return b >= 0x20 && b < 0x7F ? QString(QChar(b)) : QStringLiteral("·");
            return HexByte(b);
        case Qt::ForegroundRole:
            if (!program_ && !DataNameAt(uint32_t(a)).empty())
                return QColor(0, 0, 190);
            return {};
        case Qt::FontRole:
            if (!program_ && !DataNameAt(uint32_t(a)).empty()) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            // Tested before the change mark, so a byte that is both found and changed shows the
            // search colour.
            if (found_[size_t(a)])
                return QColor(170, 230, 170);
            if (changed_[size_t(a)])
                return ChangedColour();
            return {};
        case Qt::ToolTipRole: {
            // Little-endian, as the firmware keeps its 16-bit counts.
            const int next = (a + 1) % Size();
            // 34h here and 12h at the next address give 1234h, or 4660.
            const unsigned word = unsigned(Byte(next)) << 8 | b;
            std::string name = program_ ? SymbolName(uint16_t(a)) : DataNameAt(uint32_t(a));
            const std::string place = program_ ? SourcePlaceText(uint16_t(a)) : std::string();
            if (!place.empty()) {
                if (!name.empty())
                    name += ' ';
                name += place;
            }
            const QString named = name.empty() ? QString() : QString::fromStdString(name) + QStringLiteral(": ");
            // The arguments fill the literal alone and the name is put in front of the result, so
            // a percent sign in a name is not taken for a place marker. %2 stands twice and both
            // places get the address.
            return named + QStringLiteral("%1[%2h] = %3h = %4; word %2h-%5h = %6h = %7")
                .arg(program_ ? QStringLiteral("ROM") : QStringLiteral("RAM"))
                .arg(QHexText(a, 1))
                .arg(QHexText(b, 2))
                .arg(b)
                .arg(QHexText(next, 1))
                .arg(QHexText(word, 4))
                .arg(word);
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Repeats the read-only rule of flags() for callers that come here without the view, and
        // refuses when there is no memory to write to.
        if (program_ || role != Qt::EditRole || !Cpu || !Cpu->Ram)
            return false;
        const int a = index.row() * 16 + index.column();
        const QString text = value.toString();
        uint32_t v = 0;
        bool ok = false;
        if (showAs_ == TShowAs::Decimal)
            ok = ParseTypedDecimal(text, 0xFF, v);
        else if (showAs_ == TShowAs::Char) {
            // Exactly one character with a code below 100h, so that it fits the byte.
            ok = text.size() == 1 && text[0].unicode() < 0x100;
            v = ok ? text[0].unicode() : 0;
        } else
            ok = ParseTypedHex(text, 0xFF, v);
        if (!ok) {
            // A refused entry is reported and memory stays untouched; returning false tells the
            // view that nothing was set.
            InfoLine("RAM[" + QHexText(a, 1).toStdString() + "]: '" + text.toStdString() +
                     "' is not a byte");
            return false;
        }
        // No dataChanged is sent from here. The refresh that MachineEdited asks for finds the byte
        // different from shown_, marks it as changed and repaints its row.
        Cpu->Ram[a] = uint8_t(v);
        MachineEdited();
        return true;
    }

    void SetShowAs(TShowAs how)
    {
        showAs_ = how;
        // Only the texts differ, not the rows, so this repaints the table without a reset and
        // keeps selection and scroll position.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 15));
    }

    // What differs from the last refresh is marked as changed; the view
    // hears of the rows where something did (or was, the time before), a
    // run of such rows at a time, so that only they are painted again.
    void Refresh()
    {
        int first = -1;
        // Goes one row past the end on purpose: there the inner loop does nothing and any stays
        // false, which closes a run that reaches the last row.
        for (int row = 0; row <= rowCount(); ++row) {
            bool any = false;
            for (int a = row * 16; row < rowCount() && a < row * 16 + 16; ++a) {
                const int b = Byte(a);
                const bool changed = shown_[size_t(a)] >= 0 && shown_[size_t(a)] != b;
                // A row also counts when a byte was marked last time, since that mark must now go.
                // A byte going from 5 to 6 is painted marked at this refresh, painted plain at the
                // next, and left alone after that.
                any = any || changed || changed_[size_t(a)] || shown_[size_t(a)] != b;
                changed_[size_t(a)] = changed;
                shown_[size_t(a)] = b;
            }
            if (any && first < 0)
                first = row;
            if (!any && first >= 0) {
                // The run ended with the row before this one, the first without a change.
                emit dataChanged(index(first, 0), index(row - 1, 15));
                first = -1;
            }
        }
    }

    // Marks every occurrence of bytes; gives the first address or -1.
    int Find(const std::vector<uint8_t>& bytes)
    {
        // Earlier marks go first, so an empty sequence does nothing but clear them.
        std::fill(found_.begin(), found_.end(), false);
        int first = -1;
        if (!bytes.empty())
            for (int a = 0; a + int(bytes.size()) <= Size(); ++a) {
                bool match = true;
                for (size_t i = 0; i < bytes.size() && match; ++i)
                    match = Byte(a + int(i)) == bytes[i];
                if (match) {
                    if (first < 0)
                        first = a;
                    // The search moves on by one address even after a match, so overlapping hits
                    // count: AA AA marks all three bytes of AA AA AA.
                    for (size_t i = 0; i < bytes.size(); ++i)
                        found_[size_t(a) + i] = true;
                }
            }
        // Old marks may have been anywhere, so the whole table is repainted and not just the new
        // hits.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 15));
        return first;
    }

private:
    bool program_;
    TShowAs showAs_ = TShowAs::Hex;
    std::vector<int> shown_;
    std::vector<bool> changed_;
    // Set by Find and kept until the next one; the marks belong to addresses and stay there even
    // when the bytes change.
    std::vector<bool> found_;
};

// "12 34 ab", "1234AB" or "'text'": the bytes to look for; false when neither.
bool ParseSequence(const QString& typed, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const QString t = typed.trimmed();
    // At least two characters, so that a lone quote does not serve as both the opening and the
    // closing one.
    if (t.size() >= 2 && (t.startsWith(QLatin1Char('\'')) || t.startsWith(QLatin1Char('"'))) && t.back() == t.front()) {
        for (QChar c : t.mid(1, t.size() - 2))
            bytes.push_back(uint8_t(c.unicode()));
        return !bytes.empty();
    }
    QString hex = t;
    // Separators go before the digits are paired, so "1 2 3 4" reads as 12h 34h, just like "1234".
    hex.remove(QLatin1Char(' ')).remove(QLatin1Char(','));
    // An odd number of digits would leave half a byte.
    if (hex.isEmpty() || hex.size() % 2)
        return false;
    for (int i = 0; i < hex.size(); i += 2) {
        bool ok = false;
        const uint v = hex.mid(i, 2).toUInt(&ok, 16);
        // Pairs read before the bad one are still in bytes, so a caller must not use them after
        // false.
        if (!ok)
            return false;
        bytes.push_back(uint8_t(v));
    }
    return true;
}

QTableView* MakeByteView(TMemoryModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    // Painted as the main window paints its cells: the style is ten times slower.
    view->setItemDelegate(NewCellPainter(view, true));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    view->setFont(mono);
    // Three digits wide, enough for 255 when bytes are shown in decimal.
    view->horizontalHeader()->setDefaultSectionSize(view->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 2);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setMouseTracking(true);
    return view;
}

// Set by AddMemoryPane and null while there is no view, which MemoryShow relies on.
QTableView* RamView = nullptr;

}  // namespace

void MemoryShow(uint8_t address)
{
    if (!RamView)
        return;
    ToolWindowShowPane(QStringLiteral("Memory"));
    // Address 2Ah is row 2, column 10.
    const QModelIndex at = RamView->model()->index(address / 16, address % 16);
    RamView->setCurrentIndex(at);
    RamView->scrollTo(at);
}

void AddMemoryPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("MemoryPane"));
    auto* ram = new TMemoryModel(false);
    auto* rom = new TMemoryModel(true);
    // A view does not take ownership of its model, so the pane is made the parent and deletes
    // both.
    ram->setParent(pane);
    rom->setParent(pane);

    auto* showAs = new QComboBox(pane);
    showAs->setObjectName(QStringLiteral("MemoryShowAs"));
    showAs->addItems({QStringLiteral("Hex"), QStringLiteral("Decimal"), QStringLiteral("Characters")});
    auto* search = new QLineEdit(pane);
    search->setObjectName(QStringLiteral("MemorySearch"));
    search->setPlaceholderText(QStringLiteral("Find bytes: 12 34 or 'text'  (Enter)"));
    showAs->setToolTip(QStringLiteral("How data memory is shown and edited"));
    search->setToolTip(QStringLiteral("Finds a byte sequence in data and program memory: 12 34, 1234 or 'text'"));
    auto* result = new QLabel(pane);
    result->setObjectName(QStringLiteral("MemoryFound"));

    auto* split = new QSplitter(pane);
    QTableView* ramView = MakeByteView(ram, split);
    ramView->setObjectName(QStringLiteral("RamView"));
    RamView = ramView;
    // Clears the pointer with the view, so a later MemoryShow returns early instead of reaching a
    // deleted widget.
    QObject::connect(ramView, &QObject::destroyed, [] { RamView = nullptr; });
    QTableView* romView = MakeByteView(rom, split);
    romView->setObjectName(QStringLiteral("RomView"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Data memory as"), pane));
    bar->addWidget(showAs);
    bar->addWidget(search, 1);
    bar->addWidget(result);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    // Wired to the data memory model alone; program memory stays in hex.
    QObject::connect(showAs, &QComboBox::currentIndexChanged, pane,
                     [ram](int i) { ram->SetShowAs(TShowAs(i)); });
    QObject::connect(search, &QLineEdit::returnPressed, pane, [=] {
        std::vector<uint8_t> bytes;
        // On unreadable input the marks of the last search stay as they are.
        if (!ParseSequence(search->text(), bytes)) {
            result->setText(QStringLiteral("not a byte sequence"));
            return;
        }
        const int inRam = ram->Find(bytes);
        const int inRom = rom->Find(bytes);
        result->setText(QStringLiteral("RAM: %1  ROM: %2")
                            .arg(inRam < 0 ? QStringLiteral("none") : QHexText(inRam, 1) + 'h')
                            .arg(inRom < 0 ? QStringLiteral("none") : QHexText(inRom, 1) + 'h'));
        if (inRam >= 0)
            ramView->scrollTo(ram->index(inRam / 16, inRam % 16));
        if (inRom >= 0)
            romView->scrollTo(rom->index(inRom / 16, inRom % 16));
    });
    ramView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(ramView, &QWidget::customContextMenuRequested, pane, [ramView](const QPoint& at) {
        const QModelIndex cell = ramView->indexAt(at);
        // The click was beside the cells, so there is no address to ask about.
        if (!cell.isValid())
            return;
        char target[16];
        // Row 2, column 1 gives "RAM[21h]". The mask keeps the address to two digits, so the text
        // fits the buffer.
        std::snprintf(target, sizeof target, "RAM[%02Xh]", (cell.row() * 16 + cell.column()) & 0xFF);
        QMenu menu;
        AddLastWriteEntry(&menu, target);
        // The position is relative to the viewport, not to the whole table with its headers, so it
        // is the viewport that maps it.
        menu.exec(ramView->viewport()->mapToGlobal(at));
    });
    ToolWindowAddPane(pane, QStringLiteral("Memory"), [ram, rom] {
        ram->Refresh();
        rom->Refresh();
    });
}
