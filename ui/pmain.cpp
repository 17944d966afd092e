#include "pmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemDelegate>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStaticText>
#include <QStyle>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "dasm48.h"
#include "i8050.h"
#include "paper.h"
#include "platform.h"
#include "plotter.h"

TForm1* Form1 = nullptr;
uint32_t Breakpoints[BreakpointSlots] = {
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty};
std::function<void(const std::string&)> ErrorBoxHook;
std::function<void()> PumpHook;
int CommandDepth = 0;
uint32_t StopRequests = 0;
bool ClosePending = false;
bool StateReleased = false;
std::string FirmwareError;

namespace {

constexpr int ListingLinesShown = 25;
constexpr int RegisterRows = 11;
const char* const RegisterLabels[RegisterRows] = {"PC", "A",  "PSW", "Timer", "RB", "MB",
                                                  "BUS", "P1", "P2",  "F1",    "INT"};

// The cells the refresh writes, and what they show now: a refresh only
// touches what differs, which keeps Run's refreshes cheap.
QListWidgetItem* ListingItem[ListingLinesShown];
QTableWidgetItem* RamCell[RamSize];
QTableWidgetItem* RegisterCell[RegisterRows];
std::string ShownListing[ListingLinesShown];
int ShownRam[RamSize];
int64_t ShownRegister[RegisterRows];
int64_t ShownPenX, ShownPenY, ShownCounter;

void ForgetShown()
{
    for (std::string& s : ShownListing)
        s.clear();
    for (int& v : ShownRam)
        v = -1;
    for (int64_t& v : ShownRegister)
        v = -1;
    ShownPenX = ShownPenY = ShownCounter = INT64_MIN;
}

QString HexText(uint32_t value, int minDigits)
{
    static const char Digits[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    do {
        buf[7 - n++] = Digits[value & 15];
        value >>= 4;
    } while (value != 0 || n < minDigits);
    return QString::fromLatin1(buf + 8 - n, n);
}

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

// Paints a grid cell or list line as the VCL does: its colour (the highlight
// when selected), then the text two pixels in. The grids show few distinct texts (bytes, addresses,
// labels), so each is laid out once and kept: Run repaints the RAM grid many
// times a second, and the style's item painting with a fresh text layout per
// cell costs ten times as much.
class TGridCellPainter : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        else if (background.isValid())
            painter->fillRect(option.rect, background.value<QBrush>());
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        auto it = laidOut_.constFind(text);
        if (it == laidOut_.constEnd()) {
            QStaticText t(text);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), painter->font());
            it = laidOut_.insert(text, t);
        }
        const int top = option.rect.top() + (option.rect.height() - int(it->size().height())) / 2;
        painter->drawStaticText(option.rect.left() + 2, top, *it);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(20, 14); }

private:
    mutable QHash<QString, QStaticText> laidOut_;
};

QTableWidget* MakeGrid(QWidget* parent, int columns, int rows, int columnWidth, const QFont& font)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setFont(font);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->horizontalHeader()->setDefaultSectionSize(columnWidth);
    grid->verticalHeader()->setDefaultSectionSize(14);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setShowGrid(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setItemDelegate(new TGridCellPainter(grid));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            grid->setItem(r, c, item);
        }
    return grid;
}

// The fixed rows and columns of a grid are ordinary cells in the button face colour.
void PaintFixed(QTableWidget* grid, int row, int column)
{
    grid->item(row, column)->setBackground(grid->palette().button());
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

void AppendToMemo(const std::string& line)
{
    InfoLine(line);
}

bool AtBreakpoint()
{
    const uint32_t pc = uint32_t(Cpu->PC);
    for (uint32_t address : Breakpoints)
        if (address == pc)
            return true;
    return false;
}

void RebuildBreakpoints()
{
    const int count = Form1->ListBox2->count();
    for (int i = 0; i < BreakpointSlots; ++i)
        Breakpoints[i] = i < count ? ParseHex(Form1->ListBox2->item(i)->text().toLatin1().toStdString())
                                   : BreakpointEmpty;
}

// Frees the CPU state and unhooks the core from the window.
void ReleaseState()
{
    if (Cpu) {
        CpuDone(Cpu);
        delete Cpu;
        Cpu = nullptr;
    }
    RefreshHook = nullptr;
    AppendLineHook = nullptr;
}

// The close's second half: once no command is left on the stack the state is
// released and the program ends.
void FinishClose()
{
    ReleaseState();
    StateReleased = true;
    QCoreApplication::quit();
}

}  // namespace

TCommandFrame::TCommandFrame()
{
    ++CommandDepth;
}

TCommandFrame::~TCommandFrame()
{
    if (--CommandDepth == 0 && ClosePending && !StateReleased)
        FinishClose();
}

void ShowErrorBox(const std::string& text)
{
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QWidget* parent = Form1 && Form1->isVisible() ? Form1 : nullptr;
    QMessageBox::critical(parent, QStringLiteral("plotter8050"), QString::fromStdString(text));
}

void RunCommand(const std::function<void()>& command)
{
    if (ClosePending || StateReleased)
        return;
    TCommandFrame frame;
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    }
}

void PumpEvents()
{
    TCommandFrame frame;
    FlushPaper();
    if (PumpHook)
        PumpHook();
    QCoreApplication::processEvents();
}

void InfoLine(const std::string& text)
{
    if (Form1)
        Form1->Memo1->appendPlainText(QString::fromStdString(text));
}

bool CanExecute(const char* command)
{
    if (!Cpu || ClosePending)
        return false;
    if (!FirmwareLoaded) {
        InfoLine(std::string("No firmware loaded: pltrom.bin could not be read (") + FirmwareError +
                 "); " + command + " does nothing");
        return false;
    }
    if (ReportDepth > 0) {
        InfoLine(std::string(command) + " ignored: an instruction is still being executed");
        return false;
    }
    return true;
}

void RefreshAll()
{
    if (!Form1 || !Cpu || ClosePending)
        return;
    TCommandFrame frame;
    Form1->ShowState();
    PumpEvents();
}

int HexDigitValue(char c)
{
    static const char Digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (Digits[i] == c)
            return i;
    return 0;
}

uint16_t ParseHex(const std::string& text)
{
    std::string s = text;
    const size_t h = s.find('H');
    if (h != std::string::npos)
        s.erase(h, 1);
    uint16_t result = 0;
    uint16_t weight = 1;  // 16-bit: a fifth digit from the end weighs nothing
    for (size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        result = uint16_t(result + HexDigitValue(c) * weight);
        weight = uint16_t(weight * 16);
    }
    return result;
}

void AddBreakpoint()
{
    const uint16_t value = ParseHex(Form1->Edit1->text().toLatin1().toStdString());
    Form1->ListBox2->addItem(HexText(value, 3));
    RebuildBreakpoints();
    Form1->Edit1->clear();
}

void RemoveBreakpoint()
{
    QListWidgetItem* selected = Form1->ListBox2->currentItem();
    if (selected && selected->isSelected()) {
        delete Form1->ListBox2->takeItem(Form1->ListBox2->row(selected));
        Form1->ListBox2->setCurrentRow(-1);
    }
    RebuildBreakpoints();
}

TForm1::TForm1()
{
    Form1 = this;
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
    if (!StateReleased)
        ReleaseState();
    if (Form1 == this)
        Form1 = nullptr;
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
    const QFont courier = CourierFont();

    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(0, 0, 193, 360);
    ListBox1->setFont(courier);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new TGridCellPainter(ListBox1));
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
    SpinEdit1->setRange(INT_MIN, INT_MAX);  // minimum = maximum = 0: no limits
    SpinEdit1->setValue(0);
    SpinEdit1->setGeometry(56, 192, 49, 22);
    Button10 = MakeButton(GroupBox3, "SET/RESet INT", 24, 216, 81, 25);

    GroupBox4 = MakeGroup(this, "InfoBox", 328, 8, 129, 169);
    Memo1 = new QPlainTextEdit(GroupBox4);
    Memo1->setGeometry(8, 16, 113, 137);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GroupBox7 = MakeGroup(this, "Print file", 328, 184, 129, 65);
    Button11 = MakeButton(GroupBox7, "Open+Print", 8, 24, 75, 25);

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

    GroupBox6 = MakeGroup(this, "Eval n instr. [dec]", 200, 256, 129, 49);
    Edit2 = new QLineEdit(GroupBox6);
    Edit2->setGeometry(8, 16, 89, 21);
    Button6 = MakeButton(GroupBox6, "Go!", 96, 16, 27, 25);

    GroupBox5 = MakeGroup(this, "Instr. counter [dec]", 336, 256, 121, 49);
    Label3 = new QLabel(QStringLiteral("0"), GroupBox5);
    Label3->move(16, 24);
    Label3->resize(64, 13);
    Button7 = MakeButton(GroupBox5, "CLR", 88, 16, 27, 25);

    GroupBox1 = MakeGroup(this, "Controls", 197, 304, 393, 49);
    Button2 = MakeButton(GroupBox1, "Step [F7]", 8, 16, 73, 25);
    Button4 = MakeButton(GroupBox1, "Run [F9]", 80, 16, 73, 25);
    Button3 = MakeButton(GroupBox1, "Reset CPU [F10]", 152, 16, 89, 25);
    Button1 = MakeButton(GroupBox1, "Refresh all", 240, 16, 73, 25);
    Button5 = MakeButton(GroupBox1, "Stop [F8]", 312, 16, 73, 25);

    QWidget* tabOrder[] = {ListBox1, StringGrid1, StringGrid2, Button2,   Button4,  Button5,
                           Button3,  Button1,     Edit1,       ListBox2,  CheckBox1, CheckBox2,
                           Button8,  Button9,     SpinEdit1,   Button10,  Memo1,    Button7,
                           Edit2,    Button6,     Button11};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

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

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TForm1::FormCreate()
{
    ForgetShown();
    FirmwareError.clear();
    for (uint32_t& slot : Breakpoints)
        slot = BreakpointEmpty;
    RefreshHook = RefreshAll;
    AppendLineHook = AppendToMemo;

    // Zeroed so that the views read defined values even if the load fails.
    Cpu = new TCpu8050{};
    try {
        CpuInit(Cpu);
    } catch (const EPlatformError& e) {
        // Shown once the window is laid out; execution stays refused.
        FirmwareError = e.what();
    }

    for (int r = 0; r < RegisterRows; ++r)
        StringGrid2->item(r, 0)->setText(QString::fromLatin1(RegisterLabels[r]));
    StringGrid1->setColumnWidth(0, 25);
    StringGrid1->item(0, 0)->setText(QStringLiteral("RAM"));
    for (int r = 1; r <= 8; ++r)
        StringGrid1->item(r, 0)->setText(HexText(uint32_t((r - 1) * 32), 3));
    for (int c = 1; c <= 32; ++c)
        StringGrid1->item(0, c)->setText(HexText(uint32_t((c - 1) % 16), 1));

    PlotterStart();
    RefreshAll();
    if (!FirmwareError.empty())
        ShowErrorBox(FirmwareError);
}

void TForm1::FormClose()
{
    Button5Click();
    // The state goes when the last active command has returned (TCommandFrame).
    ClosePending = true;
    hide();
    if (Form2)
        Form2->hide();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    RunCommand([this] { FormClose(); });
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The window object gets each key once, before any control: key preview.
        if (watched == static_cast<QObject*>(windowHandle()))
            RunCommand([this, key] { FormKeyDown(key); });
        else if (watched == Edit1)
            RunCommand([this, key] { Edit1KeyDown(key); });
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

void TForm1::Edit1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        AddBreakpoint();
}

void TForm1::ShowState()
{
    const TCpu8050* c = Cpu;
    if (c->Rom) {
        const std::vector<std::string> lines = ListingLines(c->Rom, c->PC, ListingLinesShown);
        bool listingChanged = false;
        const bool wasBlocked = ListBox1->model()->blockSignals(true);
        for (int i = 0; i < ListingLinesShown && i < int(lines.size()); ++i)
            if (lines[i] != ShownListing[i]) {
                ShownListing[i] = lines[i];
                ListingItem[i]->setText(QString::fromStdString(lines[i]));
                listingChanged = true;
            }
        ListBox1->model()->blockSignals(wasBlocked);
        if (listingChanged)
            ListBox1->viewport()->update();
    }
    if (ListBox1->currentRow() != 0 || !ListingItem[0]->isSelected())
        ListBox1->setCurrentRow(0);

    if (PenX != ShownPenX || PenY != ShownPenY) {
        ShownPenX = PenX;
        ShownPenY = PenY;
        setWindowTitle(QString::number(PenX) + QLatin1Char(',') + QString::number(PenY));
    }

    // One repaint of the grid for all changed cells: a signal and an update
    // per cell would cost more than the texts themselves.
    bool ramChanged = false;
    const bool wasBlocked = StringGrid1->model()->blockSignals(true);
    for (int a = 0; a < RamSize; ++a)
        if (c->Ram[a] != ShownRam[a]) {
            ShownRam[a] = c->Ram[a];
            RamCell[a]->setText(HexText(c->Ram[a], 2));
            ramChanged = true;
        }
    StringGrid1->model()->blockSignals(wasBlocked);
    if (ramChanged)
        StringGrid1->viewport()->update();

    const int64_t registers[RegisterRows] = {c->PC, c->A,  c->PSW, c->Timer, c->RB, c->MB,
                                             c->BUS, c->P1, c->P2,  c->F1,    c->INT};
    bool registersChanged = false;
    const bool registersBlocked = StringGrid2->model()->blockSignals(true);
    for (int r = 0; r < RegisterRows; ++r)
        if (registers[r] != ShownRegister[r]) {
            ShownRegister[r] = registers[r];
            RegisterCell[r]->setText(HexText(uint32_t(registers[r]), r == 0 ? 3 : 2));
            registersChanged = true;
        }
    StringGrid2->model()->blockSignals(registersBlocked);
    if (registersChanged)
        StringGrid2->viewport()->update();

    if (InstrCounter != ShownCounter) {
        ShownCounter = InstrCounter;
        Label3->setText(QString::number(InstrCounter));
        Label3->adjustSize();
    }
}

void TForm1::Button1Click()
{
    RefreshAll();
}

void TForm1::Button2Click()
{
    if (!CanExecute("Step"))
        return;
    TCommandFrame frame;
    CpuStep();
    ++InstrCounter;
    if (ClosePending)
        return;
    RefreshAll();
    if (ClosePending)
        return;
    PumpEvents();
}

// One instruction of Run or Eval n: counted, a refresh after every 2048th of
// the command, and the breakpoint test. False when the window is closing.
static bool CountedStep(uint32_t& runCount)
{
    CpuStep();
    ++InstrCounter;
    if (ClosePending)
        return false;
    if ((runCount & 0x7FF) == 0x7FF) {
        RefreshAll();
        if (ClosePending)
            return false;
    }
    ++runCount;
    if (AtBreakpoint())
        StopFlag = 1;
    return true;
}

void TForm1::Button4Click()
{
    if (!CanExecute("Run"))
        return;
    TCommandFrame frame;
    StopFlag = 0;
    uint32_t runCount = 0;
    do {
        if (!CountedStep(runCount))
            return;
    } while (StopFlag != 1);
    RefreshAll();
}

void TForm1::Button5Click()
{
    StopFlag = 1;
    ++StopRequests;
}

void TForm1::Button6Click()
{
    if (!CanExecute("Eval n"))
        return;
    const int32_t count = StrToInt(Edit2->text().toStdString());
    if (count < 0) {
        // Taken as unsigned it would be billions of instructions that Stop cannot end.
        InfoLine("Eval n: " + std::to_string(count) + " is negative; nothing is run");
        return;
    }
    TCommandFrame frame;
    uint32_t runCount = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!CountedStep(runCount))
            return;
    RefreshAll();
}

void TForm1::Button7Click()
{
    InstrCounter = 0;
    RefreshAll();
}

void TForm1::Button9Click()
{
    if (!CanExecute("Fast Run"))
        return;
    TCommandFrame frame;
    StopFlag = 0;
    for (;;) {
        for (int i = 0; i < 65536; ++i) {
            CpuStep();
            if (ClosePending)
                return;
        }
        PumpEvents();
        if (ClosePending)
            return;
        if (StopFlag == 1)
            break;
    }
}

void TForm1::Button3Click()
{
    if (!CanExecute("Reset CPU"))
        return;
    TCommandFrame frame;
    CpuReset();
    InstrCounter = 0;
    Cpu->T0 = CheckBox1->isChecked() ? 0 : 1;
    Cpu->T1 = CheckBox2->isChecked() ? 0 : 1;
    RefreshAll();
    PlotterReset();
}

void TForm1::SpeedButton1Click()
{
    AddBreakpoint();
}

void TForm1::SpeedButton2Click()
{
    RemoveBreakpoint();
}
