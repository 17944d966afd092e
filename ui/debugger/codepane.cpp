// The Code pane: the whole program memory disassembled, labels as lines of
// their own and beside jump and call targets, breakpoint markers in a gutter
// that a click toggles, the current PC marked; go to an address, label or
// source line (Ctrl+G), follow a jump or call (Enter) and go back
// (Backspace). With debug information it also shows the source: the lines
// alone, the lines over the instructions they made, or the disassembly.
#include "debuggerpanes.h"
#include "paneedits.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <vector>

#include "actions.h"
#include "commandprotocol.h"
#include "dasm48.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "engine.h"
#include "expression.h"
#include "i8050.h"
#include "machinestate.h"
#include "profile.h"
#include "settings.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

namespace {

// Turns program memory and, when a debug file is loaded, its source files into a flat list of
// rows, which TCodeModel hands to the table view. Rebuild makes Rows together with RowOf, the row
// to show for each address; Refresh and GoTo go through Build before they use RowOf, because row
// numbers change with the image, the labels and the view. Breakpoint marks, PC and profile colours
// are read from the engine while painting, so a repaint is enough when only those change.
// AddCodePane sets the shared Pane and ViewChoice, which the hooks test because they can outlive
// the pane.
struct TCodeRow {
    int Label;         // index into Symbols for a label line, -1 for an instruction, -2 a source line
    uint16_t Address;  // a source line: its statement's, or NoAddress
    uint8_t Length;
    uint16_t File = 0; // a source line's
    uint32_t Line = 0;
};

// Lies outside 000-FFF, so it cannot be mistaken for a program address. It must be ruled out
// before an address is used as an index.
constexpr uint16_t NoAddress = 0xFFFF;
// Negative like the -1 of an instruction, so Label >= 0 picks out label lines and Label < 0 takes
// in both instructions and source lines.
constexpr int SourceRow = -2;

// The lines of the source only, the lines over the instructions each made,
// or the disassembly alone (the pane without debug information).
enum class TCodeView : int { Source, Mixed, Disassembly };

// A source line for the pane: tabs to the next multiple of eight.
QString ExpandTabs(const std::string& text)
{
    QString out;
    for (const QChar ch : QString::fromStdString(text)) {
        // The fill depends on the width so far: after "ab" a tab adds 8 - 2 = 6 blanks, and at
        // column 8 it adds a full 8.
        if (ch == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else
            out += ch;
    }
    return out;
}

// Where a jump or call at address goes; false for other instructions.
bool TargetOf(uint16_t address, uint16_t& target)
{
    // Both indexes wrap at 12 bits, so an instruction at FFF takes its second byte from 000 and
    // nothing is read beyond the ROM.
    const uint8_t bytes[2] = {Cpu->Rom[address & 0xFFF], Cpu->Rom[(address + 1) & 0xFFF]};
    return JumpTarget(bytes, address, target);
}

class TCodeModel : public QAbstractTableModel {
public:
    std::vector<TCodeRow> Rows;
    // The second byte of an instruction maps to the instruction's row. In the Source view an
    // address without a source line maps to row 0.
    std::vector<int> RowOf = std::vector<int>(RomSize, 0);  // instruction row of each address
    // This and the Built fields below record what Rows was made from, for Rebuild to compare with.
    uint64_t BuiltFor = 0;
    // SIZE_MAX is a count Symbols cannot have, so the first Rebuild does its work whatever the
    // hash is.
    size_t BuiltLabels = SIZE_MAX;
    std::string BuiltDebug;
    // What the rows hold now, which painting goes by; View may already differ until the next
    // Rebuild.
    TCodeView BuiltView = TCodeView::Disassembly;
    bool BuiltSourceFound = false;
    // The row Refresh last saw PC on. SetView puts it back to -1 so that the next Refresh looks at
    // the scroll position again.
    int PcRow = -1;
    TCodeView View = TCodeView::Mixed;

    // The view in effect: the disassembly without debug information.
    TCodeView Effective() const { return DebugInfo.Path.empty() ? TCodeView::Disassembly : View; }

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
        const TCodeView view = Effective();
        // The first source file stands for them all. When it becomes readable, as after a source
        // folder is chosen, found flips and forces a rebuild.
        const bool found = view != TCodeView::Disassembly && SourceFileLines(1) != nullptr;
        if (hash == BuiltFor && Symbols.size() == BuiltLabels && DebugInfo.Path == BuiltDebug && view == BuiltView
            && found == BuiltSourceFound)
            return;
        // Rows must change only between beginResetModel and endResetModel. The reset makes the
        // view drop its current index, so callers that need the cursor read it beforehand.
        beginResetModel();
        BuiltFor = hash;
        BuiltLabels = Symbols.size();
        BuiltDebug = DebugInfo.Path;
        BuiltView = view;
        BuiltSourceFound = found;
        Rows.clear();
        // The Source view without readable source falls through to the listing with mixed false,
        // which is the plain disassembly.
        if (view == TCodeView::Source && found)
            BuildSource();
        else
            BuildListing(view == TCodeView::Mixed);
        endResetModel();
    }

    // Every line of every source file, in file order; an address's row is
    // the line of the statement that made it.
    void BuildSource()
    {
        // Indexed by file number less 1, as file 0 means no source, and then by line number: the
        // lowest address whose statement begins on that line.
        std::vector<std::vector<uint16_t>> first(DebugInfo.Files.size());
        for (uint32_t a = 0; a < RomSize; ++a) {
            const TSourcePlace& place = DebugInfo.Place[a];
            // Bytes inside a statement are passed over; only the address that starts one can stand
            // for its line.
            if (place.File == 0 || DebugInfo.Start[a] != a)
                continue;
            std::vector<uint16_t>& lines = first[place.File - 1u];
            if (lines.size() <= place.Line)
                lines.resize(place.Line + 1, NoAddress);
            // Addresses rise, so the first one stored for a line is its lowest and later ones do
            // not replace it.
            if (lines[place.Line] == NoAddress)
                lines[place.Line] = uint16_t(a);
        }
        std::fill(RowOf.begin(), RowOf.end(), 0);
        for (uint16_t f = 1; f <= DebugInfo.Files.size(); ++f) {
            const std::vector<std::string>* lines = SourceFileLines(f);
            if (!lines)
                continue;
            const size_t base = Rows.size();
            for (uint32_t n = 1; n <= lines->size(); ++n) {
                const std::vector<uint16_t>& at = first[f - 1u];
                // Lines past the last one that made code have no entry in at and get NoAddress, as
                // do the gaps between.
                Rows.push_back({SourceRow, n < at.size() ? at[n] : NoAddress, 0, f, n});
            }
            // The line bound keeps an address whose line lies past the end of the text from
            // pointing into the next file's rows.
            for (uint32_t a = 0; a < RomSize; ++a)
                if (DebugInfo.Place[a].File == f && DebugInfo.Place[a].Line <= lines->size())
                    RowOf[a] = int(base + DebugInfo.Place[a].Line - 1);
        }
    }

    // The source lines a statement's instruction comes after in the mixed
    // view: its own, and the comments and blank lines just above it.
    void AddSourceAbove(uint32_t a, uint16_t& lastFile, uint32_t& lastLine)
    {
        const TSourcePlace& place = DebugInfo.Place[a];
        // Only the first byte of a statement brings source lines, so a statement of several
        // instructions shows its line once, above the first.
        if (place.File == 0 || DebugInfo.Start[a] != a)
            return;
        const std::vector<std::string>* lines = SourceFileLines(place.File);
        // When the text is missing or too short nothing is added, and lastLine still tells what
        // was really shown.
        if (!lines || place.Line > lines->size())
            return;
        uint32_t from = place.Line;
        // Up to a screenful of what lies between it and the last line shown.
        if (place.File == lastFile && place.Line > lastLine)
            from = std::max(lastLine + 1, place.Line > 24 ? place.Line - 24 : 1u);
        // Only the statement's own line gets the address, so a click in the gutter beside the
        // comments above it sets nothing.
        for (uint32_t n = from; n <= place.Line; ++n)
            Rows.push_back({SourceRow, n == place.Line ? uint16_t(a) : NoAddress, 0, place.File, n});
        lastFile = place.File;
        lastLine = place.Line;
    }

    void BuildListing(bool mixed)
    {
        uint16_t lastFile = 0;
        uint32_t lastLine = 0;
        // s walks through Symbols alongside a and never goes back, which needs the list to be in
        // address order.
        size_t s = 0;
        uint32_t a = 0;
        while (a < RomSize) {
            if (mixed)
                AddSourceAbove(a, lastFile, lastLine);
            while (s < Symbols.size() && Symbols[s].Address < a)
                ++s;
            // Several labels on one address each get a line, and all of them come before the
            // instruction.
            while (s < Symbols.size() && Symbols[s].Address == a) {
                Rows.push_back({int(s), uint16_t(a), 0});
                ++s;
            }
            uint8_t bytes[2] = {Cpu->Rom[a], Cpu->Rom[(a + 1) & 0xFFF]};
            char line[DasmMaxLine + 1];
            // Only the length is used here; data disassembles the text again when a cell is
            // painted. With a label at 101, a two-byte instruction at 100 is given length 1, so
            // the next pass starts at 101 and the label gets its line.
            uint8_t length = uint8_t(DisassembleOne(bytes, uint16_t(a), line, DasmMaxLine));
            // A label inside the operand: the instruction ends there.
            if (length == 2 && s < Symbols.size() && Symbols[s].Address == a + 1)
                length = 1;
            // Both bytes of the instruction map to its row, so a PC or target on the second byte
            // still finds a line to show.
            RowOf[a] = int(Rows.size());
            if (length == 2 && a + 1 < RomSize)
                RowOf[a + 1] = int(Rows.size());
            Rows.push_back({-1, uint16_t(a), length});
            a += length;
        }
    }

    QVariant SourceData(const TCodeRow& row, int column, int role) const
    {
        const uint16_t pc = uint16_t(Cpu->PC & 0xFFF);
        const TSourcePlace& here = DebugInfo.Place[pc];
        // Source rows have file numbers from 1 up, so a PC without source, whose file is 0, marks
        // none of them.
        const bool current = here.File == row.File && here.Line == row.Line;
        if (role == Qt::DisplayRole) {
            if (column == 0) {
                QString mark;
                if (row.Address != NoAddress && HasBreak(row.Address))
                    mark += QChar(0x25CF);  // ●
                // In the Mixed view the instruction row below carries the arrow, so the source
                // line goes without it.
                if (current && BuiltView == TCodeView::Source)
                    mark += QChar(0x25B6);  // ▶
                return mark;
            }
            if (column != 1)
                return {};
            const std::vector<std::string>* lines = SourceFileLines(row.File);
            // The line number is checked against the text as it is now; a file that cannot be
            // read, or is too short, gives a blank line.
            const QString text = lines && row.Line <= lines->size() ? ExpandTabs((*lines)[row.Line - 1]) : QString();
            // Four blanks stand in for the address so that line numbers stay in one column.
            const QString address = row.Address == NoAddress || BuiltView != TCodeView::Source
                                        ? QStringLiteral("    ") : QHexText(row.Address, 4);
            // The number is padded to five places, which puts 4 + 1 + 5 + 2 = 12 characters before
            // the text; Build allows for them in the column width. The arg call applies to the
            // number's part alone, so a percent sign in the source is left as it is.
            return address + QStringLiteral(" %1  ").arg(row.Line, 5) + text;
        }
        if (role == Qt::ForegroundRole)
            return column == 0 ? QColor(200, 0, 0) : QColor(0, 100, 0);
        // Tested before the heat, so the current line's colour wins in the gutter too. It is paler
        // in the Mixed view, where the instruction at PC has the stronger one.
        if (role == Qt::BackgroundRole && current && column < 2)
            return BuiltView == TCodeView::Source ? QColor(190, 220, 255) : QColor(222, 236, 255);
        // Returns even when there is no heat, so the shade for code that never ran stays out of
        // the gutter.
        if (role == Qt::BackgroundRole && column == 0)
            return Heat(row.Address);
        if (role == Qt::BackgroundRole && NeverRan(row.Address))
            return NeverRanColour();
        // Without a profile the gutter falls through to the file and line tip below.
        if (role == Qt::ToolTipRole && column == 0 && row.Address != NoAddress && ProfileTotalInstructions() != 0)
            return HeatTip(row.Address);
        if (role == Qt::ToolTipRole && row.File > 0 && row.File <= DebugInfo.Files.size())
            return QString::fromStdString(DebugInfo.Files[row.File - 1u] + ":" + std::to_string(row.Line));
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TCodeRow& row = Rows[size_t(index.row())];
        // Past this point a row is a label line or an instruction, and an instruction's address is
        // a valid index into the ROM.
        if (row.Label == SourceRow)
            return SourceData(row, index.column(), role);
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
            // Left unset until TargetOf returns true, so it is read only inside the branch.
            uint16_t target;
            if (TargetOf(row.Address, target)) {
                // A target without a label is named by its address.
                const std::string name = SymbolName(target);
                return QStringLiteral("\u2192 ") + (name.empty() ? QHexText(target, 3) : QString::fromStdString(name));
            }
            return {};
        }
        if (role == Qt::ForegroundRole && index.column() == 0)
            return QColor(200, 0, 0);
        // Comes before the heat and the shading, so the row at PC keeps one colour across all its
        // columns.
        if (role == Qt::BackgroundRole && row.Label < 0 && row.Address == (Cpu->PC & 0xFFF))
            return QColor(190, 220, 255);
        if (role == Qt::BackgroundRole && row.Label < 0 && index.column() == 0)
            return Heat(row.Address);
        if (role == Qt::BackgroundRole && row.Label < 0 && NeverRan(row.Address))
            return NeverRanColour();
        if (role == Qt::ToolTipRole && row.Label < 0 && index.column() == 0)
            return HeatTip(row.Address);
        if (role == Qt::FontRole && row.Label >= 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }

    // The gutter's heat: the instruction's share of the profile, on a
    // logarithmic scale from pale yellow to red; nothing without a profile.
    static QVariant Heat(uint16_t address)
    {
        const uint64_t total = ProfileTotalInstructions();
        // The NoAddress test must come before the index, since source lines without code reach
        // this too.
        if (total == 0 || address == NoAddress || ProfileInstructions[address] == 0)
            return {};
        const double share = double(ProfileInstructions[address]) / double(total);
        // A share of 0.009 gives log10(10) / 3, a level of one third, and so the colour 255, 176,
        // 116. A share of 1 would come out just above 1, hence the limit, and gives 255, 50, 30.
        const double level = std::min(1.0, std::log10(1.0 + 1000.0 * share) / 3.0);
        return QColor(255, int(240 - 190 * level), int(160 - 130 * level));
    }
    static QVariant HeatTip(uint16_t address)
    {
        const uint64_t total = ProfileTotalInstructions();
        if (total == 0 || address == NoAddress)
            return {};
        // Unlike Heat, a count of 0 is reported here. A count of 25 out of 1000 reads 2.50%.
        const uint64_t n = ProfileInstructions[address];
        return QStringLiteral("Profile: run %1 times, %2% of %3 instructions")
            .arg(n).arg(100.0 * double(n) / double(total), 0, 'f', 2).arg(total);
    }
    // Shaded while coverage has been on: an instruction that never ran.
    static bool NeverRan(uint16_t address)
    {
        // While no coverage has been recorded nothing is shaded; otherwise the whole listing would
        // look as if it had never run.
        return CoverageRecorded && address != NoAddress && !(CoverageAt(address) & CoverRan);
    }
    static QColor NeverRanColour() { return QColor(225, 225, 225); }

    static bool HasBreak(uint16_t address)
    {
        // Enabled is not looked at, so a disabled breakpoint keeps its mark, and watchpoints have
        // none here.
        for (const TBreakpoint& p : DebugPoints)
            if (p.Kind == TBreakKind::Break && p.Address == address)
                return true;
        return false;
    }
};

class TCodePane : public QTableView {
public:
    TCodeModel Model;
    // Holds addresses and not rows, so the entries stay good when a rebuild renumbers the rows.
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
        // Label lines carry an address as well but are left out by Label < 0; source lines count
        // only when they made code.
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
            const TCodeRow& row = Model.Rows[size_t(i.row())];
            if (i.column() == 0 && row.Label < 0 && row.Address != NoAddress)
                RunCommand([&] { ToggleBreakpointAt(row.Address); });
        });
        // The context limits Ctrl+G to the time the focus is in this table or a child of it.
        auto* go = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { AskGoTo(); });
        go->setContext(Qt::WidgetWithChildrenShortcut);
    }

    void Refresh()
    {
        if (!Cpu || !Cpu->Rom)
            return;
        // Must come before RowOf is read, as the rows may belong to an earlier image or view.
        Build();
        const int pcRow = Model.RowOf[Cpu->PC & 0xFFF];
        if (pcRow != Model.PcRow) {
            Model.PcRow = pcRow;
            // The listing moves only when PC leaves it (or nears its foot):
            // a step then reads in place, and the scroll bar, which costs
            // more to paint than the rows, stays as it was.
            const int y = rowViewportPosition(pcRow);
            const int h = rowHeight(pcRow);
            // Asks for three row heights from the top of PC's row to the foot. With rows of 20 in
            // a viewport of 400, a row at 340 stays put and one at 341 is centred.
            if (y < 0 || y + 3 * h > viewport()->height())
                scrollTo(Model.index(pcRow, 0), PositionAtCenter);
        }
        // The marks and colours come from engine state that the model sends no change signals for,
        // so the whole viewport is painted again.
        viewport()->update();
    }

    // The address under the cursor, -1 when none.
    int Cursor() const
    {
        // A label line gives the address of the instruction below it, while a source line that
        // made no code gives -1.
        const QModelIndex i = currentIndex();
        if (!i.isValid())
            return -1;
        const uint16_t a = Model.Rows[size_t(i.row())].Address;
        return a == NoAddress ? -1 : a;
    }

    void SetView(TCodeView view)
    {
        Model.View = view;
        // Row numbers mean something else in the new view, so an equal number must not pass for an
        // unmoved PC.
        Model.PcRow = -1;
        Refresh();
    }

    void GoTo(uint16_t address)
    {
        Build();
        const int row = Model.RowOf[address & 0xFFF];
        // A label line above the instruction is shown with it.
        setCurrentIndex(Model.index(row, 0));
        scrollTo(Model.index(row, 0), PositionAtCenter);
    }

    void AskGoTo()
    {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Go to"),
                                                   QStringLiteral("Address (hex), label or source line (demo.asm:1324):"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok || text.trimmed().isEmpty())
            return;
        GoToText(text);
    }

    // An address (bare hex, as the pane shows it), a label, a source line or
    // an expression of the engine's language; false with the message in the
    // InfoBox when it is none.
    bool GoToText(const QString& text)
    {
        uint16_t address = 0;
        std::string error;
        // Parsed before Back is touched, so refused text leaves both the place and the way back as
        // they were.
        if (!ParseAddressField(text, address, error)) {
            InfoLine("Go to " + text.toStdString() + ": " + error);
            return false;
        }
        // The cursor is read before GoTo, whose rebuild may clear it. Without a cursor there is no
        // place to come back to.
        if (Cursor() >= 0)
            Back.push_back(uint16_t(Cursor()));
        GoTo(address);
        return true;
    }

    void Follow()
    {
        uint16_t target;
        // The sign is tested first, so -1 is never cast to an address. From a label line this
        // follows the instruction below it.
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
        // Taken before Rebuild overwrites them, to tell afterwards whether the column widths are
        // out of date.
        const std::string before = Model.BuiltDebug;
        const TCodeView view = Model.BuiltView;
        Model.Rebuild();
        if (first) {
            setColumnWidth(0, 28);
            setColumnWidth(1, 260);
        }
        // With source lines the Code column is as wide as the longest of
        // them, so that a comment is never cut off by the next column.
        if (first || before != Model.BuiltDebug || view != Model.BuiltView) {
            // Widths are worked out again only for a first build, another debug file or another
            // view, so a width the user dragged lasts through other refreshes.
            size_t longest = 0;
            for (uint16_t f = 1; Model.BuiltView != TCodeView::Disassembly && f <= DebugInfo.Files.size(); ++f)
                if (const std::vector<std::string>* lines = SourceFileLines(f))
                    for (const std::string& line : *lines)
                        longest = std::max(longest, size_t(ExpandTabs(line).size()));
            const int advance = fontMetrics().horizontalAdvance(QLatin1Char('M'));
            // A longest line of 80 characters at 8 pixels each gives 94 * 8 + 8 = 760. The 14
            // covers the 12 characters before the text and two to spare; short sources keep 260.
            setColumnWidth(1, std::max(260, int(longest + 14) * advance + 8));
        }
    }

    void Menu(const QPoint& at)
    {
        const QModelIndex i = indexAt(at);
        if (!i.isValid())
            return;
        // Makes the clicked row current, because Follow works from the cursor and not from the
        // mouse position.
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
        // exec returns once the menu has closed, so the menu can live on the stack.
        menu.exec(viewport()->mapToGlobal(at));
    }
};

TCodePane* Pane = nullptr;
QWidget* ViewChoice = nullptr;   // the Source / Mixed / Disassembly buttons, shown with debug information

}  // namespace

bool CodeGoTo(const QString& text)
{
    // False both without a pane and for refused text; only the second leaves a line in the
    // InfoBox.
    return Pane && Pane->GoToText(text);
}

bool ParseAddressField(const QString& typed, uint16_t& address, std::string& error)
{
    const std::string text = typed.trimmed().toStdString();
    if (text.empty()) {
        error = "nothing typed";
        return false;
    }
    // Labels come first, so a label spelt like a hex number, such as ADD, wins over the address
    // ADD. Next comes bare hex, so 100 means 0x100, then a source line and last an expression.
    if (SymbolAddress(text, address))
        return true;
    uint32_t hex = 0;
    if (ParseTypedHex(typed, 0xFFF, hex)) {
        address = uint16_t(hex);
        return true;
    }
    std::string file;
    uint32_t line = 0;
    // Text in the form of a source line is settled here: if the line has no address the search
    // ends with an error and is not tried as an expression.
    if (ParseSourcePlace(text, file, line)) {
        const std::vector<uint16_t> found = LineAddresses(file, line);
        if (found.empty()) {
            error = DebugInfo.Path.empty() ? "no debug file (.dbg) is loaded" : "that line made no code";
            return false;
        }
        // A line that made code in several places gives the first of them.
        address = found.front();
        return true;
    }
    try {
        const int64_t v = ExprEval(ExprCompile(text));
        // Throwing sends a value out of range through the same handler as text that does not
        // compile.
        if (v < 0 || v > 0xFFF)
            throw EDebugError("outside 000-FFF");
        address = uint16_t(v);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void CodeSetView(int view)
{
    if (view < 0 || view > 2)
        view = int(TCodeView::Mixed);
    // Kept even without a pane, so that AddCodePane starts with this view when it runs later.
    CodeViewKept = view;
    if (Pane)
        Pane->SetView(TCodeView(view));
    // setChecked does not emit idClicked, so a restored view is not saved again from here.
    if (ViewChoice)
        if (auto* button = ViewChoice->findChild<QAbstractButton*>(QStringLiteral("CodeView%1").arg(view)))
            button->setChecked(true);
}

void AddCodePane()
{
    CodeViewRestoreHook = CodeSetView;
    Pane = new TCodePane;
    Pane->setObjectName(QStringLiteral("CodeView"));
    Pane->Model.View = TCodeView(CodeViewKept);
    TCodePane* pane = Pane;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ViewChoice = new QWidget;
    auto* row = new QHBoxLayout(ViewChoice);
    row->setContentsMargins(4, 2, 4, 0);
    auto* group = new QButtonGroup(ViewChoice);
    static const char* const names[] = {"&Source", "&Mixed", "&Disassembly"};
    static const char* const tips[] = {"The source lines alone, with the address each one made",
                                       "The source lines over the instructions each one made",
                                       "The disassembly alone, as without debug information"};
    // v is at once the TCodeView value, the button's id and the end of its object name, so names
    // and tips must stay in the order of that enum.
    for (int v = 0; v < 3; ++v) {
        auto* button = new QRadioButton(QString::fromLatin1(names[v]));
        button->setObjectName(QStringLiteral("CodeView%1").arg(v));
        button->setToolTip(QString::fromLatin1(tips[v]));
        button->setChecked(v == CodeViewKept);
        group->addButton(button, v);
        row->addWidget(button);
    }
    row->addStretch(1);
    QObject::connect(group, &QButtonGroup::idClicked, pane, [pane](int v) {
        // Stored before the settings are saved, so that the save can take in the new choice.
        CodeViewKept = v;
        pane->SetView(TCodeView(v));
        SaveFirmwareSettings();
    });
    column->addWidget(ViewChoice);
    column->addWidget(pane);
    // Stays hidden until a refresh finds debug information, since there is no source to choose
    // without it.
    ViewChoice->setVisible(false);
    QObject::connect(pane, &QObject::destroyed, [] {
        Pane = nullptr;
        ViewChoice = nullptr;
    });
    CodeCursorHook = [] { return Pane ? Pane->Cursor() : -1; };
    CodeShowHook = [](uint16_t a) {
        if (Pane) {
            // Refresh may scroll to PC, so it runs before GoTo; in the other order the requested
            // address could be scrolled away.
            Pane->Refresh();
            Pane->GoTo(a);
            Pane->setFocus();
        }
    };
    ToolWindowAddPane(box, QStringLiteral("Code"), [pane] {
        if (ViewChoice)
            ViewChoice->setVisible(!DebugInfo.Path.empty());
        pane->Refresh();
    });
}
