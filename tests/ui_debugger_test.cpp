// The debugger window: start-up views, the run commands with their counting,
// refreshes and breakpoints, nesting through the event pump, the keys, the
// breakpoint entry, closing while a command runs, and the paper window.
#include "ui_fixture.h"

#include <QClipboard>
#include <new>
#include <QGuiApplication>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// Three instructions in a ring; PC after each step: 001, 002, 000, ...
const TImage Loop = TImage().At(0x000, {
    0x17,        // 000 INC A
    0x00,        // 001 NOP
    0x04, 0x00,  // 002 JMP 000
});

// The timer runs and the program spins on one JMP until the overflow enters
// the interrupt at 007.
const TImage TimerSpin = TImage().At(0x000, {
    0x55,        // 000 STRT T
    0x04, 0x01,  // 001 JMP 001
}).At(0x007, {
    0x93,        // 007 RETR
});

// An opcode without an instruction: every pass reports through ReportMessage.
const TImage Unknown = TImage().At(0x000, {
    0x01,        // 000 (no instruction) -> "Unknown opcode"
    0x04, 0x00,  // 001 JMP 000
});

void AddBreakpointText(const char* text)
{
    Form1->Edit1->setText(QString::fromLatin1(text));
    Form1->SpeedButton1->click();
}

}  // namespace

// A command that runs out of memory says so in words, not as std::bad_alloc.
TEST_F(UiTest, OutOfMemoryIsSaidInWords)
{
    Start(Loop);
    RunCommand([] { throw std::bad_alloc(); });
    EXPECT_EQ(errors, (std::vector<std::string>{"Out of memory: the command was ended where it stood"}));
}

// A way to hand the memo a source as Qt's text control does: the protected
// members reached through pointers to them, which call the memo's own
// overrides without pretending it is of another class.
struct TMemoAccess : QPlainTextEdit {
    static constexpr auto CanInsert = &TMemoAccess::canInsertFromMimeData;
    static constexpr auto Insert = &TMemoAccess::insertFromMimeData;
};

// With nothing on the clipboard or in the selection, a middle click, a paste
// and a drop of nothing or of no text leave the InfoBox as it was; text
// still goes in, the memo being an ordinary editable box.
TEST_F(UiTest, InfoBoxTakesPasteAndDropOfNothingSafely)
{
    Start(Loop);
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QPlainTextEdit* memo = Form1->Memo1;
    const std::string before = Memo();
    QTest::mouseClick(memo->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
    memo->paste();
    EXPECT_FALSE((memo->*TMemoAccess::CanInsert)(nullptr));
    (memo->*TMemoAccess::Insert)(nullptr);
    QMimeData noText;
    noText.setData(QStringLiteral("application/octet-stream"), QByteArray("\x00\x01", 2));
    for (const QMimeData* data : {static_cast<const QMimeData*>(nullptr), static_cast<const QMimeData*>(&noText)}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &drop);
    }
    EXPECT_EQ(Memo(), before);
    QMimeData text;
    text.setText(QStringLiteral("typed"));
    (memo->*TMemoAccess::Insert)(&text);
    EXPECT_TRUE(MemoHas("typed"));
}

TEST_F(UiTest, StartUpShowsTheResetState)
{
    Start(Loop);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Title(), "0,10");
    EXPECT_EQ(Counter(), "0");
    const char* labels[] = {"PC", "A", "PSW", "Timer", "RB", "MB", "BUS", "P1", "P2", "F1", "INT"};
    const char* values[] = {"000", "00", "08", "00", "00", "00", "00", "FF", "FF", "00", "00"};
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(Cell(Form1->StringGrid2, r, 0), labels[r]) << "row " << r;
        EXPECT_EQ(Register(r), values[r]) << labels[r];
    }
    EXPECT_EQ(Cell(Form1->StringGrid1, 0, 0), "RAM");
    EXPECT_EQ(Cell(Form1->StringGrid1, 1, 0), "000");
    EXPECT_EQ(Cell(Form1->StringGrid1, 8, 0), "0E0");
    for (int c = 1; c <= 32; ++c)
        EXPECT_EQ(Cell(Form1->StringGrid1, 0, c), std::string(1, "0123456789ABCDEF"[(c - 1) % 16]));
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 32; ++c)
            ASSERT_EQ(Cell(Form1->StringGrid1, r, c), "FF") << r << "," << c;
    ASSERT_EQ(Form1->ListBox1->count(), 25);
    EXPECT_EQ(Form1->ListBox1->currentRow(), 0);
    EXPECT_TRUE(Form1->ListBox1->item(0)->isSelected());
    EXPECT_EQ(ListingLine(0).substr(0, 4), "0000");
    EXPECT_EQ(ListingLine(3).substr(0, 4), "0004");  // after the two-byte JMP at 002
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Memo().empty());
}

TEST_F(UiTest, ViewsShowSignsWrapsAndTheEndOfProgramMemory)
{
    Start(Loop);
    PenY = -3;
    InstrCounter = 0xFFFFFFFFu;
    Cpu->PC = 0xFF8;
    Form1->Button1->click();
    EXPECT_EQ(Title(), "0,-3");
    EXPECT_EQ(Counter(), "4294967295");
    EXPECT_EQ(Register(0), "FF8");
    ASSERT_EQ(Form1->ListBox1->count(), 25);
    EXPECT_EQ(ListingLine(0).substr(0, 4), "0FF8");
    EXPECT_EQ(ListingLine(8).substr(0, 4), "0000");  // the listing wraps as the fetch does
    Form1->Button7->click();                         // CLR
    EXPECT_EQ(Counter(), "0");
}

TEST_F(UiTest, StepRunsOneInstructionAndRefreshes)
{
    Start(Loop);
    Form1->Button2->click();
    EXPECT_EQ(Counter(), "1");
    EXPECT_EQ(Register(0), "001");
    EXPECT_EQ(Register(1), "01");
    EXPECT_EQ(ListingLine(0).substr(0, 4), "0001");
    EXPECT_EQ(ListingLine(1).substr(0, 4), "0002");
    EXPECT_EQ(ListingLine(2).substr(0, 4), "0004");
}

TEST_F(UiTest, RunStopsOnABreakpointAndStartsOffOne)
{
    Start(Loop);
    AddBreakpointText("2");
    Form1->Button4->click();
    EXPECT_EQ(Register(0), "002");
    EXPECT_EQ(Counter(), "2");
    EXPECT_EQ(StopFlag, 1);
    // Started on the breakpoint: its instruction runs and the ring comes round.
    Form1->Button4->click();
    EXPECT_EQ(Register(0), "002");
    EXPECT_EQ(Counter(), "5");
}

TEST_F(UiTest, ASecondMainWindowStartsWithAnEmptyList)
{
    // The tests make several main windows in one process, as a program that
    // opened a second one would: its Run must not stop at the first one's list.
    Start(Loop);
    AddBreakpointText("2");
    Form1->close();
    delete Form2;
    delete Form1;
    Start(Loop);
    Form1->Edit2->setText("10");
    Form1->Button6->click();  // Eval n: the list would set StopFlag at 002
    EXPECT_EQ(Counter(), "10");
    EXPECT_EQ(StopFlag, 0);
}

TEST_F(UiTest, RunStopsAtTheTimerInterruptEntry)
{
    Start(TimerSpin);
    AddBreakpointText("7");
    Form1->Button4->click();
    EXPECT_EQ(Register(0), "007");
    // STRT T, then 5461 JMPs of three ticks: the 16383rd tick overflows the timer.
    EXPECT_EQ(Counter(), "5462");
}

TEST_F(UiTest, EvalRunsExactlyItsCount)
{
    Start(Loop);
    AddBreakpointText("1");
    Cpu->A = 0x42;  // not shown until something refreshes
    Form1->Edit2->setText("0");
    Form1->Button6->click();
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(Register(1), "42");

    StopFlag = 0;
    Form1->Edit2->setText("5");
    Form1->Button6->click();
    EXPECT_EQ(Counter(), "5");  // past the breakpoint at 001 twice
    EXPECT_EQ(Register(0), "002");
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(Form1->Edit2->text(), "5");
    EXPECT_TRUE(errors.empty());
}

TEST_F(UiTest, EvalRefusesTextThatIsNoCount)
{
    Start(Loop);
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        errors.clear();
        Cpu->A = 0x42;
        Form1->Edit2->setText(c.text);
        Form1->Button6->click();
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(InstrCounter, 0u);
        EXPECT_EQ(Register(1), "00") << "refreshed after " << c.text;
    }
    // A negative count would run billions of instructions: refused.
    errors.clear();
    Form1->Edit2->setText("-1");
    Form1->Button6->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(InstrCounter, 0u);
    EXPECT_TRUE(MemoHas("Eval n: -1 is negative; nothing is run"));
}

TEST_F(UiTest, FastRunLeavesTheViewsStaleUntilRefreshAll)
{
    Start(Loop);
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 1)
            Form1->Button5->click();
    };
    Form1->Button9->click();
    EXPECT_EQ(pumps, 1);  // one batch, then the Stop it found
    EXPECT_EQ(Cpu->PC, 0x001);  // 65536 = 3 x 21845 + 1
    EXPECT_EQ(InstrCounter, 0u);
    EXPECT_EQ(Register(0), "000");
    Form1->Button1->click();
    EXPECT_EQ(Register(0), "001");
    EXPECT_EQ(Counter(), "0");
}

TEST_F(UiTest, ResetCpuDuringARunDoesNotEndIt)
{
    Start(Loop);
    int pumps = 0;
    PumpHook = [&] {
        ++pumps;
        if (pumps == 1)
            Form1->Button3->click();  // its own refresh is pump 2
        else if (pumps == 3)
            Form1->Button5->click();
    };
    Form1->Button4->click();
    EXPECT_EQ(pumps, 4);  // the Run's final refresh
    EXPECT_EQ(Counter(), "2048");  // counted again from the reset
    EXPECT_EQ(Register(0), "002");  // 2048 = 3 x 682 + 2 from 000
}

TEST_F(UiTest, NestedRunLeavesStopForTheOuterOne)
{
    Start(Loop);
    AddBreakpointText("100");  // never reached
    int pumps = 0;
    int nested = 0;
    PumpHook = [&] {
        if (++pumps == 1) {
            ++nested;
            Form1->Edit2->setText("3");
            // Eval passes no breakpoint here; a nested Run ended by Stop
            // leaves StopFlag for the outer Run.
            Form1->Button6->click();
            QTimer::singleShot(0, [] { Form1->Button5->click(); });
            Form1->Button4->click();
        }
    };
    Form1->Button4->click();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(StopFlag, 1);
    // Outer 2048, Eval 3, inner Run up to its first refresh (2048).
    EXPECT_EQ(InstrCounter, 2048u + 3u + 2048u);
}

TEST_F(UiTest, FunctionKeysReachTheCommandsWhateverHasTheFocus)
{
    Start(Loop);
    QWindow* window = Form1->windowHandle();
    ASSERT_NE(window, nullptr);
    Form1->activateWindow();
    QApplication::setActiveWindow(Form1);
    Form1->Edit1->setFocus();

    QTest::keyClick(window, Qt::Key_F7);
    EXPECT_EQ(Counter(), "1");  // once, though the edit field saw the key too

    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 1)
            QTest::keyClick(window, Qt::Key_F8);
    };
    QTest::keyClick(window, Qt::Key_F9);
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(Counter(), "2049");
    PumpHook = nullptr;

    QTest::keyClick(window, Qt::Key_F10);
    EXPECT_EQ(InstrCounter, 0u);
    EXPECT_EQ(Cpu->PC, 0);

    // Enter in the entry field adds what was typed there.
    QTest::keyClicks(Form1->Edit1, "1f");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(Form1->ListBox2->count(), 1);
    EXPECT_EQ(Form1->ListBox2->item(0)->text(), "01F");
    EXPECT_EQ(Form1->Edit1->text(), "");
}

TEST_F(UiTest, BreakpointEntryReadsHexLeniently)
{
    Start(Loop);
    const struct {
        const char* typed;
        const char* listed;
    } cases[] = {
        {"7f", "07F"}, {"1FH", "01F"}, {"H5", "005"}, {"1g", "010"}, {"12h", "120"}, {"", "000"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        AddBreakpointText(cases[i].typed);
        ASSERT_EQ(Form1->ListBox2->count(), int(i + 1));
        EXPECT_EQ(Form1->ListBox2->item(int(i))->text().toStdString(), cases[i].listed) << cases[i].typed;
        EXPECT_EQ(Breakpoints[i], ParseHex(cases[i].listed));
        EXPECT_EQ(Form1->Edit1->text(), "");
    }
    EXPECT_EQ(Breakpoints[std::size(cases)], BreakpointEmpty);
    EXPECT_EQ(HexDigitValue('a'), 0);  // callers upper-case first
    EXPECT_EQ(ParseHex("12345"), 0x2345);

    // Remove with nothing selected changes nothing; with a selection it goes.
    Form1->ListBox2->clearSelection();
    Form1->SpeedButton2->click();
    EXPECT_EQ(Form1->ListBox2->count(), 6);
    Form1->ListBox2->setCurrentRow(1);
    Form1->SpeedButton2->click();
    ASSERT_EQ(Form1->ListBox2->count(), 5);
    EXPECT_EQ(Form1->ListBox2->item(1)->text(), "005");
    EXPECT_EQ(Breakpoints[1], 0x005u);
}

TEST_F(UiTest, OnlyTwentyOneBreakpointsAreActive)
{
    Start(Loop);
    for (int i = 0; i < 21; ++i)
        AddBreakpointText(QByteArray::number(0x100 + i, 16).constData());
    AddBreakpointText("2");  // the 22nd: shown, never stops
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 1)
            Form1->Button5->click();
    };
    Form1->Button4->click();
    EXPECT_EQ(Counter(), "2048");  // ended by Stop at the first refresh
    PumpHook = nullptr;

    Form1->ListBox2->setCurrentRow(0);
    Form1->SpeedButton2->click();
    EXPECT_EQ(Breakpoints[20], 0x002u);
    Form1->Button4->click();
    EXPECT_EQ(Register(0), "002");
    EXPECT_EQ(Counter(), "2051");
}

TEST_F(UiTest, TheListIsTestedWherePcStands)
{
    Start(Loop);
    for (const char* typed : {"0", "FFF", "7F"})
        AddBreakpointText(typed);
    // 1000h: where PC stands after the top byte; three digits never list it.
    const struct {
        int32_t pc;
        bool listed;
    } cases[] = {{0x000, true}, {0x001, false}, {0x07F, true}, {0xFFF, true}, {0x1000, false}, {0x800, false}};
    for (const auto& c : cases) {
        Cpu->PC = c.pc;
        EXPECT_EQ(AtBreakpoint(), c.listed) << std::hex << c.pc;
    }
    // Removed from the list: no longer stops there.
    Form1->ListBox2->setCurrentRow(1);
    Form1->SpeedButton2->click();
    Cpu->PC = 0xFFF;
    EXPECT_FALSE(AtBreakpoint());
}

TEST_F(UiTest, CommandsInsideAReportedInstructionAreRefused)
{
    Start(Unknown);
    bool pressed = false;
    PumpHook = [&] {
        if (ReportDepth > 0 && !pressed) {
            pressed = true;
            Form1->Button2->click();  // Step
            Form1->Button3->click();  // Reset CPU
            Form1->Button9->click();  // Fast Run
            Form1->Button5->click();  // Stop is taken
        }
    };
    Form1->Button4->click();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(InstrCounter, 1u);
    EXPECT_EQ(Register(0), "001");
    EXPECT_TRUE(MemoHas("Step ignored: an instruction is still being executed"));
    EXPECT_TRUE(MemoHas("Reset CPU ignored"));
    EXPECT_TRUE(MemoHas("Fast Run ignored"));
    EXPECT_TRUE(MemoHas("Unknown opcode Address:001, after 0"));
}

TEST_F(UiTest, MissingFirmwareLeavesALaidOutWindowThatRunsNothing)
{
    Start(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "File not found");
    EXPECT_EQ(Cell(Form1->StringGrid2, 0, 0), "PC");
    EXPECT_EQ(Cell(Form1->StringGrid1, 0, 0), "RAM");
    EXPECT_EQ(Title(), "0,10");
    Form1->Edit2->setText("5");
    for (QPushButton* b : {Form1->Button2, Form1->Button4, Form1->Button9, Form1->Button6, Form1->Button3})
        b->click();
    EXPECT_EQ(InstrCounter, 0u);
    EXPECT_EQ(Cpu->PC, 0);
    for (const char* command : {"Step", "Run", "Fast Run", "Eval n", "Reset CPU"})
        EXPECT_TRUE(MemoHas(std::string("No firmware loaded: pltrom.bin could not be read (File not found); ") +
                            command + " does nothing"))
            << command;
}

TEST_F(UiTest, ShortFirmwareIsReported)
{
    WriteFile("pltrom.bin", std::vector<uint8_t>(4095, 0));
    Start(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Read beyond end of file");
}

TEST_F(UiTest, ClosingWithNothingRunningReleasesAtOnce)
{
    Start(Loop);
    Form1->close();
    EXPECT_RELEASED();
    EXPECT_EQ(StopFlag, 1);
    Form1->Button2->click();  // nothing runs on the released state
}

// Closing from inside each kind of loop: the loop returns at its next check,
// the state goes when the last command has returned, nothing runs after.
TEST_F(UiTest, ClosingDuringALoopReleasesOnlyWhenItHasReturned)
{
    const struct {
        const char* name;
        const TImage* rom;
        std::function<void()> start;
    } loops[] = {
        {"Step", &Loop, [] { Form1->Button2->click(); }},
        {"Run", &Loop, [] { Form1->Button4->click(); }},
        {"Fast Run", &Loop, [] { Form1->Button9->click(); }},
        {"Eval n", &Loop, [] { Form1->Edit2->setText("2000000000"); Form1->Button6->click(); }},
        {"report", &Unknown, [] { Form1->Button4->click(); }},
        {"nested Run", &Loop, [] {
             int depth = 0;
             PumpHook = [&depth] {
                 if (++depth == 1)
                     Form1->Button9->click();  // Fast Run inside the Run
                 else if (depth == 2)
                     Form1->close();
             };
             Form1->Button4->click();
         }},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        Start(*loop.rom);
        int pumpsAfterClose = 0;
        bool closed = false;
        PumpHook = [&] {
            if (closed)
                ++pumpsAfterClose;
            else {
                closed = true;
                EXPECT_GT(CommandDepth, 0);
                Form1->close();
                EXPECT_NE(Cpu, nullptr);  // still in use below
            }
        };
        const uint32_t before = InstrCounter;
        loop.start();
        EXPECT_RELEASED();
        EXPECT_EQ(pumpsAfterClose, 0);
        EXPECT_LT(InstrCounter - before, 70000u);
        PumpHook = nullptr;
        delete Form2;
        delete Form1;
    }
}

TEST_F(UiTest, PaperKeepsItsDrawingWhenHiddenAndShown)
{
    Start(Loop);
    PaperSetColor(PenColors[3]);
    PaperMoveTo(10, 10);
    PaperLineTo(50, 10);
    Form1->Button8->click();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->windowTitle(), "Paper out ;-)      Stay on top.....");
    EXPECT_TRUE(Form2->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(Form2->grab().toImage().pixel(30, 10), red);

    Form2->close();  // hides only
    EXPECT_FALSE(Form2->isVisible());
    PaperLineTo(50, 40);  // drawn while hidden
    Form1->Button8->click();
    const QImage shown = Form2->grab().toImage();
    EXPECT_EQ(shown.pixel(30, 10), red);
    EXPECT_EQ(shown.pixel(50, 25), red);
    EXPECT_EQ(shown.pixel(30, 30), qRgb(255, 255, 255));
}
