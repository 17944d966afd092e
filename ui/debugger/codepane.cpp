// The Code pane: the whole program memory disassembled, labels as lines of
// their own and beside jump and call targets, breakpoint markers in a gutter
// that a click toggles, the current PC marked; go to an address or label
// (Ctrl+G), follow a jump or call (Enter) and go back (Backspace).
#include "debuggerpanes.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <vector>

#include "actions.h"
#include "commandprotocol.h"
#include "dasm48.h"
#include "debugerror.h"
#include "engine.h"
#include "expression.h"
#include "i8050.h"
#include "machinestate.h"
#include "symbols.h"
#include "toolwindow.h"
#include "views.h"

namespace {

struct TCodeRow {
    int Label;         // index into Symbols for a label line, -1 for an instruction
    uint16_t Address;
    uint8_t Length;
};

// Where a jump or call at address goes; false for other instructions.
bool TargetOf(uint16_t address, uint16_t& target)
{
    const uint8_t op = Cpu->Rom[address & 0xFFF];
    const uint8_t operand = Cpu->Rom[(address + 1) & 0xFFF];
    if ((op & 0x0F) == 0x04) {  // JMP / CALL: 11 bits, bit 11 from the bank the code sits in
        target = uint16_t((address & 0x800) | (op >> 5) << 8 | operand);
        return true;
    }
    static const uint8_t conditional[] = {0xF6, 0xE6, 0xC6, 0x96, 0x36, 0x26, 0x56, 0x46, 0xB6,
                                          0x76, 0x16, 0x86, 0x12, 0x32, 0x52, 0x72, 0x92, 0xB2,
                                          0xD2, 0xF2, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF};
    for (uint8_t c : conditional)
        if (op == c) {  // the page of the operand byte
            target = uint16_t(((address + 1) & 0xF00) | operand);
            return true;
        }
    return false;
}

class TCodeModel : public QAbstractTableModel {
public:
    std::vector<TCodeRow> Rows;
    std::vector<int> RowOf = std::vector<int>(RomSize, 0);  // instruction row of each address
    uint64_t BuiltFor = 0;
    size_t BuiltLabels = SIZE_MAX;
    int PcRow = -1;

    int rowCount(const QModelIndex& = {}) const override { return int(Rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char* const names[] = {"", "Code", "Target"};
        return QString::fromLatin1(names[section]);
    }

    // Rebuilt when the image or its labels changed: a sweep from 000 that
    // starts an instruction at every label, so code after data lines up.
    void Rebuild()
    {
        const uint64_t hash = FirmwareHash();
        if (hash == BuiltFor && Symbols.size() == BuiltLabels)
            return;
        beginResetModel();
        BuiltFor = hash;
        BuiltLabels = Symbols.size();
        Rows.clear();
        size_t s = 0;
        uint32_t a = 0;
        while (a < RomSize) {
            while (s < Symbols.size() && Symbols[s].Address < a)
                ++s;
            bool labelled = false;
            while (s < Symbols.size() && Symbols[s].Address == a) {
                Rows.push_back({int(s), uint16_t(a), 0});
                ++s;
                labelled = true;
            }
            (void)labelled;
            uint8_t bytes[2] = {Cpu->Rom[a], Cpu->Rom[(a + 1) & 0xFFF]};
            char line[DasmMaxLine + 1];
            uint8_t length = uint8_t(DisassembleOne(bytes, uint16_t(a), line, DasmMaxLine));
            // A label inside the operand: the instruction ends there.
            if (length == 2 && s < Symbols.size() && Symbols[s].Address == a + 1)
                length = 1;
            RowOf[a] = int(Rows.size());
            if (length == 2 && a + 1 < RomSize)
                RowOf[a + 1] = int(Rows.size());
            Rows.push_back({-1, uint16_t(a), length});
            a += length;
        }
        endResetModel();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TCodeRow& row = Rows[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            if (row.Label >= 0)
                return index.column() == 1 ? QString::fromStdString(Symbols[size_t(row.Label)].Name) + ':' : QString();
            if (index.column() == 0) {
                QString mark;
                if (HasBreak(row.Address))
                    mark += QChar(0x25CF);  // ●
                if (row.Address == (Cpu->PC & 0xFFF))
                    mark += QChar(0x25B6);  // ▶
                return mark;
            }
            if (index.column() == 1) {
                uint8_t bytes[2] = {Cpu->Rom[row.Address], Cpu->Rom[(row.Address + 1) & 0xFFF]};
                char line[DasmMaxLine + 1];
                DisassembleOne(bytes, row.Address, line, DasmMaxLine);
                return QString::fromLatin1(line);
            }
            uint16_t target;
            if (TargetOf(row.Address, target)) {
                // A target without a label is named by its address.
                const std::string name = SymbolName(target);
                return QStringLiteral("\u2192 ") + (name.empty() ? HexText(target, 3) : QString::fromStdString(name));
            }
            return {};
        }
        if (role == Qt::ForegroundRole && index.column() == 0)
            return QColor(200, 0, 0);
        if (role == Qt::BackgroundRole && row.Label < 0 && row.Address == (Cpu->PC & 0xFFF))
            return QColor(190, 220, 255);
        if (role == Qt::FontRole && row.Label >= 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }

    static bool HasBreak(uint16_t address)
    {
        for (const TBreakpoint& p : DebugPoints)
            if (p.Kind == TBreakKind::Break && p.Address == address)
                return true;
        return false;
    }
};

class TCodePane : public QTableView {
public:
    TCodeModel Model;
    std::vector<uint16_t> Back;  // where Follow came from

    TCodePane()
    {
        setModel(&Model);
        setItemDelegate(NewCellPainter(this));
        QFont mono(QStringLiteral("Monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        setFont(mono);
        verticalHeader()->hide();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setStretchLastSection(true);
        setSelectionBehavior(SelectRows);
        setSelectionMode(SingleSelection);
        setShowGrid(false);
        setEditTriggers(NoEditTriggers);
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { Menu(p); });
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
            if (i.column() == 0 && Model.Rows[size_t(i.row())].Label < 0)
                RunCommand([&] { ToggleBreakpointAt(Model.Rows[size_t(i.row())].Address); });
        });
        auto* go = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { AskGoTo(); });
        go->setContext(Qt::WidgetWithChildrenShortcut);
    }

    void Refresh()
    {
        if (!Cpu || !Cpu->Rom)
            return;
        Build();
        const int pcRow = Model.RowOf[Cpu->PC & 0xFFF];
        if (pcRow != Model.PcRow) {
            Model.PcRow = pcRow;
            // The listing moves only when PC leaves it (or nears its foot):
            // a step then reads in place, and the scroll bar, which costs
            // more to paint than the rows, stays as it was.
            const int y = rowViewportPosition(pcRow);
            const int h = rowHeight(pcRow);
            if (y < 0 || y + 3 * h > viewport()->height())
                scrollTo(Model.index(pcRow, 1), PositionAtCenter);
        }
        viewport()->update();
    }

    // The address under the cursor, -1 when none.
    int Cursor() const
    {
        const QModelIndex i = currentIndex();
        return i.isValid() ? Model.Rows[size_t(i.row())].Address : -1;
    }

    void GoTo(uint16_t address)
    {
        Build();
        const int row = Model.RowOf[address & 0xFFF];
        // A label line above the instruction is shown with it.
        setCurrentIndex(Model.index(row, 1));
        scrollTo(Model.index(row, 1), PositionAtCenter);
    }

    void AskGoTo()
    {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Go to"), QStringLiteral("Address or label:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok || text.trimmed().isEmpty())
            return;
        GoToText(text);
    }

    // An address or label, an expression of the engine's language; false
    // with the message in the InfoBox when it is none.
    bool GoToText(const QString& text)
    {
        try {
            const int64_t v = ExprEval(ExprCompile(text.toStdString()));
            if (v < 0 || v > 0xFFF)
                throw EDebugError("outside 000-FFF");
            if (Cursor() >= 0)
                Back.push_back(uint16_t(Cursor()));
            GoTo(uint16_t(v));
            return true;
        } catch (const std::exception& e) {
            InfoLine("Go to " + text.toStdString() + ": " + e.what());
            return false;
        }
    }

    void Follow()
    {
        uint16_t target;
        if (Cursor() < 0 || !TargetOf(uint16_t(Cursor()), target))
            return;
        Back.push_back(uint16_t(Cursor()));
        GoTo(target);
    }

    void GoBack()
    {
        if (Back.empty())
            return;
        const uint16_t a = Back.back();
        Back.pop_back();
        GoTo(a);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            Follow();
        else if (event->key() == Qt::Key_Backspace || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier))
            GoBack();
        else if (event->key() == Qt::Key_F2 && Cursor() >= 0)
            RunCommand([&] { ToggleBreakpointAt(uint16_t(Cursor())); });
        else
            QTableView::keyPressEvent(event);
    }

private:
    void Build()
    {
        const bool first = Model.Rows.empty();
        Model.Rebuild();
        if (first) {
            setColumnWidth(0, 28);
            setColumnWidth(1, 260);
        }
    }

    void Menu(const QPoint& at)
    {
        const QModelIndex i = indexAt(at);
        if (!i.isValid())
            return;
        setCurrentIndex(i);
        const uint16_t a = Model.Rows[size_t(i.row())].Address;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Toggle breakpoint\tF2"), [a] { RunCommand([a] { ToggleBreakpointAt(a); }); });
        menu.addAction(QStringLiteral("Run to here\tF4"), [a] { RunCommand([a] { RunToAddress(a); }); });
        menu.addAction(QStringLiteral("Set PC here"), [a] { RunCommand([a] { SetPcTo(a); }); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Follow jump or call\tEnter"), [this] { Follow(); });
        menu.addAction(QStringLiteral("Go back\tBackspace"), [this] { GoBack(); });
        menu.addAction(QStringLiteral("Go to…\tCtrl+G"), [this] { AskGoTo(); });
        menu.exec(viewport()->mapToGlobal(at));
    }
};

TCodePane* Pane = nullptr;

}  // namespace

bool CodeGoTo(const QString& text)
{
    return Pane && Pane->GoToText(text);
}

void AddCodePane()
{
    Pane = new TCodePane;
    Pane->setObjectName(QStringLiteral("CodeView"));
    TCodePane* pane = Pane;
    QObject::connect(pane, &QObject::destroyed, [] { Pane = nullptr; });
    CodeCursorHook = [] { return Pane ? Pane->Cursor() : -1; };
    CodeShowHook = [](uint16_t a) {
        if (Pane) {
            Pane->Refresh();
            Pane->GoTo(a);
            Pane->setFocus();
        }
    };
    ToolWindowAddPane(pane, QStringLiteral("Code"), [pane] { pane->Refresh(); });
}
