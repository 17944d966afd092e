// Building the main window: its fonts and pictures, the controls at their
// places, the handlers joined to them, the start of the machine (FormCreate),
// the keys, and the port panel's handlers handed on to ui/paper.
#include "pmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemDelegate>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "i8050.h"
#include "record.h"
#include "machine.h"
#include "paper.h"
#include "platform.h"
#include "hostwindow.h"
#include "jobcommands.h"
#include "profile.h"
#include "profilecommands.h"
#include "printjob.h"
#include "views.h"
#include "actions.h"
#include "engine.h"
#include "firmware.h"
#include "help.h"
#include "history.h"
#include "numbers.h"
#include "settings.h"
#include "symbols.h"
#include "panes.h"
#include "toolwindow.h"

TForm1* Form1 = nullptr;

namespace {

// The first installed of a list of faces. fontconfig answers every family
// name with some face, usually a wide one, so ask the database instead.
QString FirstInstalled(std::initializer_list<const char*> families, const char* fallback)
{
    for (const char* family : families)
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    return QString::fromLatin1(fallback);
}

QFont FormFont()
{
    // Narrow sans faces first: they come closest to MS Sans Serif's widths.
    QFont f(FirstInstalled({"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Liberation Sans",
                            "Nimbus Sans"},
                           "DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

QFont CourierFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"),
                   QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(11);
    return f;
}

// SpeedButton1: a blank sheet with its top right corner folded.
QIcon SheetIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QPolygon sheet({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    return QIcon(pm);
}

// SpeedButton2: a waste bin with a lid.
QIcon BinIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(6, 1, 3, 1);
    p.drawRect(2, 3, 11, 1);
    p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(12, 5), QPoint(11, 14), QPoint(4, 14)}));
    p.setPen(QColor(96, 96, 96));
    for (int x = 5; x <= 10; x += 2)
        p.drawLine(x, 7, x, 12);
    return QIcon(pm);
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setGeometry(left, top, width, height);
    return b;
}

QGroupBox* MakeGroup(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* g = new QGroupBox(QString::fromLatin1(caption), parent);
    g->setGeometry(left, top, width, height);
    return g;
}

// A tip on every control: what it does and its key; nothing else is added.
void AddMainWindowTips(TForm1* f)
{
    const struct {
        QWidget* Control;
        const char* Tip;
    } tips[] = {
        {f->ListBox1, "The listing from PC; right click: toggle breakpoint, run to here, open in Code (F12: the Debugger window)"},
        {f->StringGrid2, "The registers"},
        {f->StringGrid1, "Data memory 00h-FFh"},
        {f->CheckBox1, "Checked: T0 reads 0 (the pen-change input)"},
        {f->CheckBox2, "Checked: T1 reads 0 (the paper-feed input)"},
        {f->Button8, "Opens the paper window, which stays on top"},
        {f->Button9, "Runs without refreshing the views until Stop (F8)"},
        {f->SpinEdit1, "The value SET/RESet INT puts on P2"},
        {f->Button10, "Puts the value on P2 and toggles INT"},
        {f->Memo1, "Messages; the Debugger window's Console shows them too, with room to read"},
        {f->Button11, "Feeds a print file to the firmware; right click: Print and debug (Ctrl+P), Host link (Ctrl+H)"},
        {f->ListBox2, "The main window's breakpoints (addresses)"},
        {f->SpeedButton1, "Adds the address typed beside it (hex) as a breakpoint"},
        {f->SpeedButton2, "Removes the selected breakpoint"},
        {f->Edit1, "A breakpoint address in hex (5CF); Enter adds it"},
        {f->Edit2, "How many instructions Go! runs (decimal)"},
        {f->Button6, "Runs that many instructions"},
        {f->Label3, "Instructions counted since the last CLR"},
        {f->Button7, "Clears the instruction counter"},
        {f->Button2, "One instruction (F7)"},
        {f->Button4, "Runs until a breakpoint or Stop (F9)"},
        {f->Button3, "Resets the CPU; the paper and an attached print job stay (F10)"},
        {f->Button1, "Brings every view up to date"},
        {f->Button5, "Stops Run and Fast Run (F8)"},
    };
    for (const auto& t : tips)
        if (t.Control)
            t.Control->setToolTip(QString::fromUtf8(t.Tip));
}

// The main window's side of the command protocol.
void InfoBoxLine(const std::string& text)
{
    if (Form1) {
        Form1->Memo1->appendPlainText(QString::fromStdString(text));
        // The start of the lines shows, however long the newest one is.
        Form1->Memo1->horizontalScrollBar()->setValue(0);
    }
    // The Console has room to read it: a comment there, so that typing it
    // back does nothing.
    if (ConsoleSink)
        ConsoleSink("# " + text);
}

std::string InfoBoxText()
{
    return Form1 ? Form1->Memo1->toPlainText().toStdString() : std::string();
}

void RefreshViews()
{
    if (!Form1)
        return;
    Form1->ShowState();
    ToolWindowRefresh();
}

void ConnectCommandProtocol(TForm1* form)
{
    CommandWindow = form;
    CommandWindowInfo = form ? InfoBoxLine : nullptr;
    CommandWindowInfoText = form ? InfoBoxText : nullptr;
    CommandWindowRefresh = form ? RefreshViews : nullptr;
    CommandWindowRelease = form ? ReleaseState : nullptr;
    ToolWindowFillHook = FillDebuggerWindow;
    FlushPaperHook = FlushPaper;
    HostLinkRefreshHook = HostLinkRefresh;
    auto set = [form](TMainCommand which, void (*command)()) { MainCommands[int(which)] = form ? command : nullptr; };
    set(TMainCommand::Step, [] { Form1->Button2Click(); });
    set(TMainCommand::Run, [] { Form1->Button4Click(); });
    set(TMainCommand::Stop, [] { Form1->Button5Click(); });
    set(TMainCommand::ResetCpu, [] { Form1->Button3Click(); });
}

}  // namespace

TForm1::TForm1()
{
    Form1 = this;
    ConnectCommandProtocol(this);
    // A new main window starts a new program (the tests make several).
    ClosePending = false;
    StateReleased = false;
    BuildControls();
    qApp->installEventFilter(this);
    RunCommand([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    ToolWindowDestroy();
    HostLinkDestroy();
    if (!StateReleased)
        ReleaseState();
    if (Form1 == this) {
        Form1 = nullptr;
        ConnectCommandProtocol(nullptr);
    }
}

void TForm1::BuildControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("plotter8050"));
    setFixedSize(686, 495);
    setFont(FormFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setAcceptDrops(true);  // a firmware image dropped here is loaded

    BuildViews();
    BuildPortPanel();
    BuildInfoBox();
    BuildBreakpointList();
    BuildCounters();
    BuildControlButtons();

    QWidget* tabOrder[] = {ListBox1, StringGrid1, StringGrid2, Button2,   Button4,  Button5,
                           Button3,  Button1,     Edit1,       ListBox2,  CheckBox1, CheckBox2,
                           Button8,  Button9,     SpinEdit1,   Button10,  Memo1,    Button7,
                           Edit2,    Button6,     Button11};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    ConnectHandlers();
    BuildJobAccess();

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

// The listing, the register grid and the RAM grid.
void TForm1::BuildViews()
{
    const QFont courier = CourierFont();
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(0, 0, 193, 360);
    ListBox1->setFont(courier);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(NewCellPainter(ListBox1));
    // Toggle breakpoint, run to here, open in Code: at the clicked line.
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* line = ListBox1->itemAt(at);
        if (!line || line->text().size() < 4)
            return;
        bool ok = false;
        const uint16_t address = uint16_t(line->text().left(4).toUInt(&ok, 16) & 0xFFF);
        if (!ok)
            return;
        QMenu menu(this);
        AddListingEntries(&menu, address);
        menu.exec(ListBox1->viewport()->mapToGlobal(at));
    });
    for (int i = 0; i < ListingLinesShown; ++i) {
        ListingItem[i] = new QListWidgetItem(ListBox1);
        ListingItem[i]->setSizeHint(QSize(180, 14));
    }

    StringGrid2 = MakeGrid(this, 2, 25, 40, font());
    StringGrid2->setGeometry(686 - 94, 0, 94, 360);
    for (int r = 0; r < 25; ++r)
        PaintFixed(StringGrid2, r, 0);
    for (int r = 0; r < RegisterRows; ++r)
        RegisterCell[r] = StringGrid2->item(r, 1);

    StringGrid1 = MakeGrid(this, 33, 9, 20, courier);
    StringGrid1->setGeometry(0, 360, 686, 135);
    for (int c = 0; c < 33; ++c)
        PaintFixed(StringGrid1, 0, c);
    for (int r = 1; r < 9; ++r)
        PaintFixed(StringGrid1, r, 0);
    for (int a = 0; a < RamSize; ++a)
        RamCell[a] = StringGrid1->item(a / 32 + 1, a % 32 + 1);
}

void TForm1::BuildPortPanel()
{
    GroupBox3 = MakeGroup(this, "I/O Ports", 200, 0, 121, 249);
    CheckBox1 = new QCheckBox(QStringLiteral("T0 (pen change)"), GroupBox3);
    CheckBox2 = new QCheckBox(QStringLiteral("T1 (paper feed)"), GroupBox3);
    // 97 wide, unless this machine's face and check mark need more to show
    // the whole caption (the box is 121 wide).
    for (QCheckBox* box : {CheckBox1, CheckBox2})
        box->resize(std::clamp(box->sizeHint().width(), 97, 110), 17);
    CheckBox1->move(8, 16);
    CheckBox2->move(8, 40);
    Label2 = new QLabel(QStringLiteral("Note: when is the checkbox checked, input is set to "
                                       "logical 0 (key is pressed)"),
                        GroupBox3);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setGeometry(8, 64, 105, 57);
    Button8 = MakeButton(GroupBox3, "Show paper:-)", 24, 120, 75, 25);
    Button9 = MakeButton(GroupBox3, "Fast Run", 24, 152, 75, 25);
    Label1 = new QLabel(QStringLiteral("P2"), GroupBox3);
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setGeometry(32, 196, 16, 13);
    SpinEdit1 = new QSpinBox(GroupBox3);
    SpinEdit1->setRange(INT_MIN, INT_MAX);  // any 32-bit value; SET/RESet INT keeps its low byte
    SpinEdit1->setValue(0);
    // An empty entry or a lone "-" counts as 0: on losing focus (to a click
    // on SET/RESet INT, say) the box must show 0, not its last value.
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    SpinEdit1->setGeometry(56, 192, 49, 22);
    Button10 = MakeButton(GroupBox3, "SET/RESet INT", 24, 216, 81, 25);
}

namespace {

// The InfoBox memo, an ordinary editable text box, but safe to paste and
// drop into: Qt 6.4's text control reads a source of nothing (a drop without
// data, a paste while no program owns the selection) and crashes. Only text
// is taken, and nothing from nothing.
class TInfoMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source && source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasText())
            insertPlainText(source->text());
    }
};

}  // namespace

void TForm1::BuildInfoBox()
{
    GroupBox4 = MakeGroup(this, "InfoBox", 328, 8, 129, 169);
    Memo1 = new TInfoMemo(GroupBox4);
    Memo1->setGeometry(8, 16, 113, 137);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GroupBox7 = MakeGroup(this, "Print file", 328, 184, 129, 65);
    Button11 = MakeButton(GroupBox7, "Open+Print", 8, 24, 75, 25);
}

void TForm1::BuildBreakpointList()
{
    GroupBox2 = MakeGroup(this, "Breakpoints", 464, 0, 121, 305);
    ListBox2 = new QListWidget(GroupBox2);
    ListBox2->setGeometry(8, 16, 105, 253);
    SpeedButton2 = new QToolButton(GroupBox2);
    SpeedButton2->setGeometry(8, 275, 23, 22);
    SpeedButton2->setIcon(BinIcon());
    SpeedButton2->setAutoRaise(false);
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setGeometry(32, 275, 23, 22);
    SpeedButton1->setIcon(SheetIcon());
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setGeometry(56, 275, 57, 21);
    Edit1->setMaxLength(3);
}

// Eval n and the instruction counter.
void TForm1::BuildCounters()
{
    GroupBox6 = MakeGroup(this, "Eval n instr. [dec]", 200, 256, 129, 49);
    Edit2 = new QLineEdit(GroupBox6);
    Edit2->setGeometry(8, 16, 89, 21);
    Button6 = MakeButton(GroupBox6, "Go!", 96, 16, 27, 25);

    GroupBox5 = MakeGroup(this, "Instr. counter [dec]", 336, 256, 121, 49);
    Label3 = new QLabel(QStringLiteral("0"), GroupBox5);
    Label3->move(16, 24);
    Label3->resize(64, 13);
    // Opaque, so that a new count repaints the label alone, not the group box
    // behind it.
    Label3->setAutoFillBackground(true);
    Button7 = MakeButton(GroupBox5, "CLR", 88, 16, 27, 25);
}

void TForm1::BuildControlButtons()
{
    GroupBox1 = MakeGroup(this, "Controls", 197, 304, 393, 49);
    Button2 = MakeButton(GroupBox1, "Step [F7]", 8, 16, 73, 25);
    Button4 = MakeButton(GroupBox1, "Run [F9]", 80, 16, 73, 25);
    Button3 = MakeButton(GroupBox1, "Reset CPU [F10]", 152, 16, 89, 25);
    Button1 = MakeButton(GroupBox1, "Refresh all", 240, 16, 73, 25);
    Button5 = MakeButton(GroupBox1, "Stop [F8]", 312, 16, 73, 25);
}

// Print and debug: the Open+Print button's context menu, Ctrl+P and Ctrl+H in
// every window of the program, and drops.
void TForm1::BuildJobAccess()
{
    Button11->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button11, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        HostAddJobActions(&menu, this);
        menu.exec(Button11->mapToGlobal(at));
    });
    auto* attach = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
    attach->setContext(Qt::ApplicationShortcut);
    connect(attach, &QShortcut::activated, this, [this] { RunCommand([this] { HostAttachDialog(this); }); });
    auto* hostLink = new QShortcut(QKeySequence(QStringLiteral("Ctrl+H")), this);
    hostLink->setContext(Qt::ApplicationShortcut);
    connect(hostLink, &QShortcut::activated, this, [] { HostLinkShow(); });
    setAcceptDrops(true);
}

// Every click runs its handler as a command (RunCommand).
void TForm1::ConnectHandlers()
{
    auto on = [this](QAbstractButton* b, void (TForm1::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    on(Button1, &TForm1::Button1Click);
    on(Button2, &TForm1::Button2Click);
    on(Button3, &TForm1::Button3Click);
    on(Button4, &TForm1::Button4Click);
    on(Button5, &TForm1::Button5Click);
    on(Button6, &TForm1::Button6Click);
    on(Button7, &TForm1::Button7Click);
    on(Button8, &TForm1::Button8Click);
    on(Button9, &TForm1::Button9Click);
    on(Button10, &TForm1::Button10Click);
    on(Button11, &TForm1::Button11Click);
    on(SpeedButton1, &TForm1::SpeedButton1Click);
    on(SpeedButton2, &TForm1::SpeedButton2Click);
    // A check box's click handler also runs when the program sets the mark.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { RunCommand([this] { CheckBox1Click(); }); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { RunCommand([this] { CheckBox2Click(); }); });
}

void TForm1::FormCreate()
{
    ForgetShown();
    FirmwareError.clear();
    SetBreakpointList({});
    RefreshHook = RefreshAll;
    AppendLineHook = InfoLine;
    PrintJobDetach();  // a new program starts without a print job
    PrintJobDebugInit();
    ProfileRegisterCommands();

    // Zeroed so that the views read defined values even if the load fails.
    Cpu = new TCpu8050{};
    try {
        MachineStart(Cpu, FirmwarePath);
    } catch (const EPlatformError& e) {
        // Shown once the window is laid out; execution stays refused.
        FirmwareError = e.what();
    }
    // The window keeps the record of what the pen does: provenance, pen
    // events, the timeline and the paper after a step back.
    RecordOn = true;
    TimelineOn = true;
    // The debugger: the image's labels, what was remembered for it, and a
    // poll that keeps the windows alive while one of its commands runs.
    HistoryClear();
    DebugPollHook = WindowPoll;
    // The Console writes numbers that read back as they are shown.
    DebugConsoleStyle = true;
    ConnectPaperToDebugger();
    AddMainWindowTips(this);
    if (FirmwareError.empty()) {
        LoadSymbolsFor(FirmwarePath);
        RestoreFirmwareSettings();
    } else {
        SymbolsClear();
        BreakpointsClear();
    }

    for (int r = 0; r < RegisterRows; ++r)
        StringGrid2->item(r, 0)->setText(QString::fromLatin1(RegisterLabels[r]));
    StringGrid1->setColumnWidth(0, 25);
    StringGrid1->item(0, 0)->setText(QStringLiteral("RAM"));
    for (int r = 1; r <= 8; ++r)
        StringGrid1->item(r, 0)->setText(QHexText(uint32_t((r - 1) * 32), 3));
    for (int c = 1; c <= 32; ++c)
        StringGrid1->item(0, c)->setText(QHexText(uint32_t((c - 1) % 16), 1));

    RefreshAll();
    if (!FirmwareError.empty())
        ShowErrorBox(FirmwareError);
}

// A firmware image (.bin) is loaded; any other single file is attached as a
// print job.
void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFirmware(event->mimeData()).empty() || HostCanDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::string path = DroppedFirmware(event->mimeData());
    if (!path.empty()) {
        event->acceptProposedAction();
        RunCommand([path] { FirmwareLoad(path, false); });
        return;
    }
    if (!HostCanDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    HostDrop(event->mimeData(), this);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    AddMainWindowEntries(&menu);
    menu.exec(event->globalPos());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    RunCommand([this] { FormClose(); });
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // A middle click pastes the X selection, which the InfoBox never takes:
    // with no owner of the selection Qt 6.4 crashes reading it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
         || type == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && Memo1
        && watched == Memo1->viewport())
        return true;
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
        // The window object gets each key once, before any control: key preview.
        if (watched == static_cast<QObject*>(windowHandle())) {
            RunCommand([this, key] { FormKeyDown(key); });
            RunCommand([key, modifiers] { DebuggerKeyDown(key, modifiers); });
        } else if (watched == Edit1) {
            RunCommand([this, key] { Edit1KeyDown(key); });
        } else if (watched->isWindowType() && !QApplication::activeModalWidget() &&
                   !QApplication::activePopupWidget()) {
            // The program's other windows (paper, tool windows): F7 to F10
            // do there what they do in the main window.
            if (key >= Qt::Key_F7 && key <= Qt::Key_F10)
                RunCommand([this, key] { FormKeyDown(key); });
            RunCommand([key, modifiers] { DebuggerKeyDown(key, modifiers); });
        }
    }
    return false;  // the key goes on to its control
}

void TForm1::FormKeyDown(int key)
{
    if (key == Qt::Key_F7)
        Button2Click();
    else if (key == Qt::Key_F8)
        Button5Click();
    else if (key == Qt::Key_F9)
        Button4Click();
    else if (key == Qt::Key_F10)
        Button3Click();
}

namespace {

// The list's lines as the run loops test them.
void ListChanged()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Form1->ListBox2->count(); ++i)
        lines.push_back(Form1->ListBox2->item(i)->text().toLatin1().toStdString());
    SetBreakpointList(lines);
}

}  // namespace

void AddBreakpoint()
{
    const uint16_t value = ParseHex(Form1->Edit1->text().toLatin1().toStdString());
    Form1->ListBox2->addItem(QHexText(value, 3));
    ListChanged();
    Form1->Edit1->clear();
}

void RemoveBreakpoint()
{
    QListWidgetItem* selected = Form1->ListBox2->currentItem();
    if (selected && selected->isSelected()) {
        delete Form1->ListBox2->takeItem(Form1->ListBox2->row(selected));
        Form1->ListBox2->setCurrentRow(-1);
    }
    ListChanged();
}

void TForm1::SpeedButton1Click()
{
    AddBreakpoint();
}

void TForm1::SpeedButton2Click()
{
    RemoveBreakpoint();
}

void TForm1::Edit1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        AddBreakpoint();
}

void TForm1::CheckBox1Click() { HostSetT0(CheckBox1->isChecked()); }
void TForm1::CheckBox2Click() { HostSetT1(CheckBox2->isChecked()); }
void TForm1::Button8Click() { HostShowPaper(); }
void TForm1::Button10Click() { HostSetResetInt(SpinEdit1->text().toStdString()); }
void TForm1::Button11Click() { HostOpenPrint(this); }
