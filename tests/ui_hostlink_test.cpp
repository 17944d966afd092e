// The port panel and Open+Print in the window: the feed's handshakes and its
// event pump, a stalled firmware broken off by Stop, closing during a feed,
// failures, and the hand-set inputs.
#include "ui_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace {

// Takes bytes from the host: ready on P1 bit 4 low, byte taken on bit 4 high.
const TImage Handshake = TImage().At(0x000, {
    0x99, 0xEF,  // 000 ANL P1,#EFh   ready for a byte
    0x86, 0x06,  // 002 JNI 006       INT at 1: a byte is there
    0x04, 0x02,  // 004 JMP 002
    0x0A,        // 006 IN A,P2
    0x89, 0x10,  // 007 ORL P1,#10h   byte taken
    0x86, 0x09,  // 009 JNI 009       until the host drops INT
    0x04, 0x00,  // 00B JMP 000
});

// Never ready: P1 bit 4 stays 1 from reset.
const TImage Silent = TImage().At(0x000, {
    0x04, 0x00,  // 000 JMP 000
});

struct TFeedTest : UiTest {
    std::string PrintFile(const std::vector<uint8_t>& bytes)
    {
        WriteFile("print.bin", bytes);
        return (dir_ / "print.bin").string();
    }
    void Print(const std::string& path)
    {
        OpenDialogHook = [path] { return path; };
        Form1->Button11->click();
    }
};

}  // namespace

TEST_F(TFeedTest, FeedsEveryByteWithOnePumpEach)
{
    Start(Handshake);
    const std::vector<uint8_t> bytes = {0x12, 0x00, 0xFF, 0x5A};
    std::vector<uint8_t> seen;
    PumpHook = [&] {
        EXPECT_EQ(Cpu->INT, 0);
        EXPECT_EQ(Cpu->A, bytes[seen.size()]);  // the firmware read it from P2
        seen.push_back(Cpu->P2);
    };
    Print(PrintFile(bytes));
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(Cpu->P2, 0x5A);
    EXPECT_EQ(Cpu->INT, 0);
    EXPECT_EQ(InstrCounter, 0u);
    EXPECT_EQ(Register(8), "FF");  // no refresh at the end
    EXPECT_EQ(Register(0), "000");
    EXPECT_TRUE(errors.empty());
    // Nothing but the line that says how it went and, as the pen never came
    // down, the one that says nothing landed on the sheet.
    const std::string memo = Memo();
    const size_t end = memo.find('\n');
    ASSERT_NE(end, std::string::npos) << memo;
    const std::string first = memo.substr(0, end);
    EXPECT_TRUE(first.starts_with("Open+Print done: print.bin, 4 bytes sent, ")) << memo;
    EXPECT_TRUE(first.ends_with(" instructions")) << memo;
    EXPECT_EQ(memo.substr(end + 1), "Nothing of print.bin landed on the sheet: the pen never came down");
}

TEST_F(TFeedTest, EmptyFileRunsOnlyTheTail)
{
    Start(Handshake);
    int pumps = 0;
    PumpHook = [&] { ++pumps; };
    Print(PrintFile({}));
    EXPECT_EQ(pumps, 0);
    // ANL, then 5000 rounds of JNI, JMP: 10001 instructions end at 002.
    EXPECT_EQ(Cpu->PC, 0x002);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TFeedTest, CancelDoesNothingAndAMissingFileIsAnError)
{
    Start(Handshake);
    Print("");
    EXPECT_EQ(Cpu->PC, 0);
    EXPECT_TRUE(errors.empty());

    Print((dir_ / "no-such.prn").string());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "File not found");
    EXPECT_EQ(Cpu->PC, 0);
    EXPECT_EQ(Memo(), "Open+Print stopped: no-such.prn, 0 bytes sent, 0 instructions (File not found)");
}

TEST_F(TFeedTest, StopBreaksOffAStalledHandshake)
{
    Start(Silent);
    StopFlag = 1;  // left over from an earlier Run: must not break the wait
    int stalls = 0;
    PumpHook = [&] {
        if (++stalls == 3)
            Form1->Button5->click();
    };
    Print(PrintFile({1, 2, 3}));
    EXPECT_EQ(stalls, 3);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(MemoHas("Open+Print stopped at byte 1 of 3, waiting for the firmware to be ready for it"));
    // The third stall pump: a million instructions, then two intervals of 65536.
    EXPECT_TRUE(MemoHas("ready for it: print.bin, 0 bytes sent, 1131072 instructions")) << Memo();
    EXPECT_EQ(Cpu->INT, 0);
}

TEST_F(TFeedTest, ClosingDuringAFeedReleasesAfterIt)
{
    Start(Handshake);
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 2)
            Form1->close();
    };
    Print(PrintFile({1, 2, 3, 4, 5}));
    EXPECT_EQ(pumps, 2);
    EXPECT_RELEASED();
}

TEST_F(TFeedTest, ClosingDuringAStalledFeedReleasesAfterIt)
{
    Start(Silent);
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 1)
            Form1->close();
    };
    Print(PrintFile({1}));
    EXPECT_EQ(pumps, 1);
    EXPECT_RELEASED();
}

TEST_F(UiTest, SetResetIntPutsTheSpinEditValueOnP2)
{
    Start(TImage());
    QLineEdit* text = Form1->SpinEdit1->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    const struct {
        const char* typed;
        const char* p2;
    } cases[] = {{"300", "2C"}, {"-1", "FF"}, {"256", "00"}, {"", "00"}, {"abc", "00"}, {"7", "07"}};
    uint8_t intLine = Cpu->INT;
    for (const auto& c : cases) {
        Cpu->P2 = 0x55;
        text->setText(c.typed);
        Form1->Button10->click();
        intLine = intLine == 0 ? 1 : 0;
        EXPECT_EQ(Register(8), c.p2) << c.typed;
        EXPECT_EQ(Cpu->INT, intLine) << c.typed;
        EXPECT_EQ(Register(10), intLine ? "01" : "00");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(UiTest, TestInputBoxesSetT0AndT1AndSurviveReset)
{
    Start(TImage());
    Form1->CheckBox1->setChecked(true);
    EXPECT_EQ(Cpu->T0, 0);
    EXPECT_EQ(Cpu->T1, 1);
    Form1->CheckBox2->click();
    EXPECT_EQ(Cpu->T1, 0);
    Form1->CheckBox1->click();
    EXPECT_EQ(Cpu->T0, 1);

    Form1->Button3->click();  // Reset CPU reads the boxes again
    EXPECT_EQ(Cpu->T0, 1);
    EXPECT_EQ(Cpu->T1, 0);
    Form1->CheckBox1->setChecked(true);
    Form1->Button3->click();
    EXPECT_EQ(Cpu->T0, 0);
    EXPECT_EQ(Cpu->T1, 0);
}

TEST_F(UiTest, ShowPaperTwiceKeepsItWhereItIs)
{
    Start(TImage());
    Form1->Button8->click();
    ASSERT_TRUE(Form2->isVisible());
    const QRect where = Form2->geometry();
    Form1->Button8->click();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->geometry(), where);
    EXPECT_EQ(Cpu->PC, 0);
}

namespace {

// Takes one byte, then draws: pen down and 63 steps to the right along the
// row y = 10, all of it in the feed's tail, after the last pump.
const TImage DrawAfterByte = TImage().At(0x000, {
    0x99, 0xEF,  // 000 ANL P1,#EFh   ready for a byte
    0x86, 0x06,  // 002 JNI 006
    0x04, 0x02,  // 004 JMP 002
    0x0A,        // 006 IN A,P2
    0x89, 0x10,  // 007 ORL P1,#10h   byte taken
    0x86, 0x09,  // 009 JNI 009       until the host drops INT
    0x99, 0xFD,  // 00B ANL P1,#FDh   pen down
    0xBA, 0x10,  // 00D MOV R2,#10h   16 rounds of phases 5, 6, A, 9
    0x23, 0x05,  // 00F MOV A,#05h
    0x02,        // 011 OUTL BUS,A
    0x23, 0x06,  // 012 MOV A,#06h
    0x02,        // 014 OUTL BUS,A
    0x23, 0x0A,  // 015 MOV A,#0Ah
    0x02,        // 017 OUTL BUS,A
    0x23, 0x09,  // 018 MOV A,#09h
    0x02,        // 01A OUTL BUS,A
    0xEA, 0x0F,  // 01B DJNZ R2,00F
    0x04, 0x1D,  // 01D JMP 01D
});

// What the paper window shows on screen: its window surface, not a fresh
// rendering of the paper.
QImage OnScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

}  // namespace

TEST_F(TFeedTest, WhatTheTailDrawsReachesTheScreen)
{
    Start(DrawAfterByte);
    Form1->Button8->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
    QCoreApplication::processEvents();
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    ASSERT_EQ(OnScreen(Form2).pixel(40, 10), white);

    Print(PrintFile({0x41}));
    EXPECT_EQ(PenX, 63);
    QCoreApplication::processEvents();  // the message loop, once the command has returned
    const QImage shown = OnScreen(Form2);
    EXPECT_EQ(shown.pixel(40, 10), black);
    EXPECT_EQ(shown.pixel(63, 10), black);
    EXPECT_TRUE(errors.empty());
}

// A spin box left empty or holding "-" restores its last value when it loses
// focus; the click that moves the focus to SET/RESet INT must still put 0 on P2.
TEST_F(UiTest, AnEmptyP2EntryCountsAsZeroAfterAMouseClick)
{
    Start(TImage());
    Form1->activateWindow();
    QApplication::setActiveWindow(Form1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    QSpinBox* spin = Form1->SpinEdit1;
    for (const char* typed : {"", "-"}) {
        SCOPED_TRACE(typed);
        spin->setValue(42);
        spin->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spin->hasFocus());
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, typed);
        ASSERT_EQ(spin->text().toStdString(), typed);
        Cpu->P2 = 0x55;
        QTest::mouseClick(Form1->Button10, Qt::LeftButton);
        EXPECT_TRUE(Form1->Button10->hasFocus());
        EXPECT_EQ(Cpu->P2, 0);
        EXPECT_EQ(Register(8), "00");
    }
    EXPECT_TRUE(errors.empty());
}

// Names of things that are not plain files, chosen for Open+Print or found as
// pltrom.bin: the error box at once with the platform's text, nothing run,
// and a window that goes on answering.
TEST_F(TFeedTest, NonRegularPrintFilesAreRefusedAtOnce)
{
    Start(Handshake);
    const std::string fifo = (dir_ / "fifo").string(), loop = (dir_ / "loop").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("loop", loop);
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {fifo, "File access denied"},
        {"/dev/zero", "File access denied"},
        {"/dev/null", "File access denied"},
        {dir_.string(), "File access denied"},
        {loop, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        errors.clear();
        Print(c.path);
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.path;
        EXPECT_EQ(Cpu->PC, 0) << c.path;
    }
    Form1->Button2->click();  // Step still answers
    EXPECT_EQ(InstrCounter, 1u);
}

TEST_F(UiTest, NonRegularFirmwareIsRefusedAtOnce)
{
    const struct {
        const char* name;
        std::function<void()> make;
        const char* error;
    } cases[] = {
        {"FIFO", [] { ASSERT_EQ(::mkfifo("pltrom.bin", 0600), 0); }, "File access denied"},
        {"device", [] { std::filesystem::create_symlink("/dev/zero", "pltrom.bin"); }, "File access denied"},
        {"link loop", [] { std::filesystem::create_symlink("pltrom.bin", "pltrom.bin"); }, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Start(nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        Form1->Button2->click();
        EXPECT_EQ(InstrCounter, 0u);
        EXPECT_TRUE(MemoHas(std::string("No firmware loaded: pltrom.bin could not be read (") + c.error +
                            "); Step does nothing"));
        Form1->close();
        EXPECT_RELEASED();
        delete Form2;
        delete Form1;
        std::filesystem::remove("pltrom.bin");
        errors.clear();
    }
}
