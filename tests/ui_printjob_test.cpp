// Print and debug in the windows: a file dropped on the main or the paper
// window becomes the print job; one job at a time; the host-link window's
// Send, Pause, Cancel and typed text; Reset CPU keeps the job and says so.
#include "ui_fixture.h"

#include "hostlink.h"
#include "actions.h"
#include "firmware.h"
#include "hostwindow.h"
#include "pacing.h"
#include "printjob.h"
#include "engine.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace {

const TImage Handshake = TImage().At(0x000, HandshakeFirmware);

struct TJobTest : UiTest {
    std::vector<std::string> questions;
    bool answer = false;

    void SetUp() override
    {
        UiTest::SetUp();
        AskHook = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
    }
    void TearDown() override
    {
        AskHook = nullptr;
        UiTest::TearDown();
    }
    std::string File(const std::string& name, const std::string& text)
    {
        WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
        return (dir_ / name).string();
    }
    // A file dropped on a window, through the drag and drop events Qt sends.
    static bool Drop(QWidget* target, const std::string& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(TJobTest, DropOnEitherWindowAttachesAndOneJobAtATime)
{
    Start(Handshake);
    const std::string first = File("first.plt", "PU;"), second = File("second.plt", "PD;PU;");
    ASSERT_TRUE(Drop(Form1, first));
    EXPECT_TRUE(PrintJobActive());
    EXPECT_EQ(PrintJob.Name, first);
    EXPECT_TRUE(MemoHas("Print job attached: first.plt, 3 bytes"));
    ASSERT_NE(HostLinkForm, nullptr);
    EXPECT_TRUE(HostLinkForm->isVisible());
    EXPECT_EQ(HostLinkForm->FileLabel->text().toStdString(), "File: " + first);

    // Another while one is active: asked first; no keeps the first.
    ASSERT_TRUE(Drop(Form2, second));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Cancel it and attach second.plt instead?"), std::string::npos) << questions[0];
    EXPECT_EQ(PrintJob.Name, first);
    answer = true;
    ASSERT_TRUE(Drop(Form2, second));
    EXPECT_EQ(PrintJob.Name, second);
    EXPECT_TRUE(MemoHas("Print job cancelled: " + first));

    // Two files at once are not a print job.
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_FALSE(HostCanDrop(&two));
    EXPECT_TRUE(errors.empty());
}

TEST_F(TJobTest, AFileThatCannotBeReadKeepsTheJob)
{
    Start(Handshake);
    answer = true;
    HostAttach(File("job.plt", "AB"), Form1);
    OpenDialogHook = [this] { return (dir_ / "gone.plt").string(); };
    RunCommand([] { HostAttachDialog(Form1); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "File not found");
    EXPECT_EQ(PrintJobTotal(), 2u);
}

TEST_F(TJobTest, ContextMenusOfferPrintAndDebug)
{
    Start(Handshake);
    QMenu menu;
    HostAddJobActions(&menu, Form1);
    std::vector<std::string> texts;
    for (QAction* a : menu.actions())
        texts.push_back(a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Print and debug…", "Host link…", "Listen on a serial port…",
                                                "Cancel print job"}));
    EXPECT_EQ(Form1->Button11->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(TJobTest, SendOneByteThenTheLineThenTypedText)
{
    Start(Handshake);
    HostAttach(File("job.plt", "IN;\r\nPU;"), Form1);
    HostLinkForm->SendByteButton->click();
    EXPECT_EQ(PrintJob.Next, 1u);
    EXPECT_EQ(Cpu->Ram[0x20], 'I');
    EXPECT_TRUE(MemoHas("Sent: "));
    // One hand-fed byte gives no rate: no time left.
    EXPECT_EQ(HostLinkForm->SentLabel->text().toStdString(), "Sent 1 of 8 bytes");
    HostLinkForm->SendLineButton->click();
    EXPECT_EQ(PrintJob.Next, 5u);  // N ; CR LF
    EXPECT_TRUE(HostLinkForm->SentLabel->text().startsWith(QStringLiteral("Sent 5 of 8 bytes, "))) << HostLinkForm->SentLabel->text().toStdString();

    // Typed text goes right after the byte in flight, escapes decoded.
    HostLinkForm->TypeEdit->setText(QStringLiteral("Z\\x41\\n"));
    HostLinkForm->TypeButton->click();
    EXPECT_TRUE(HostLinkForm->TypeEdit->text().isEmpty());
    EXPECT_EQ(PrintJobTotal(), 11u);
    HostLinkForm->SendByteButton->click();
    HostLinkForm->SendByteButton->click();
    HostLinkForm->SendByteButton->click();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Cpu->Ram + 0x20), 8), std::string("IN;\r\nZA\n"));

    // A bad escape is refused with its column; the text stays to be mended.
    HostLinkForm->TypeEdit->setText(QStringLiteral("PU\\q"));
    HostLinkForm->TypeButton->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "unknown escape \\q at column 3 (known: \\n \\r \\t \\\\ \\xNN)");
    EXPECT_EQ(HostLinkForm->TypeEdit->text().toStdString(), "PU\\q");
}

// The time left comes from bytes per second of machine time: waits between
// hand-fed bytes (the machine stopped) and the wall clock do not count.
TEST(HostByteRate, FromTheMachinesOwnRate)
{
    const uint64_t second = uint64_t(ClockMHz * 1e6 / CrystalPerCycle);
    THostByteRate rate;
    EXPECT_EQ(rate.TimeLeft(0, 0, 100), QString());
    EXPECT_EQ(rate.TimeLeft(second / 10, 1, 100), QString());  // one byte: no rate yet
    EXPECT_EQ(rate.TimeLeft(second / 10, 1, 100), QString());  // the machine stood still
    EXPECT_EQ(rate.TimeLeft(second / 5, 2, 100).toStdString(), ", about 10 s left at 10 bytes/s");
    // Far on at 50 bytes a second: the stretch forgets the slow start.
    uint64_t cycles = second / 5, sent = 2;
    for (int i = 0; i < 10; ++i)
        rate.TimeLeft(cycles += second / 2, sent += 25, 1000);
    EXPECT_EQ(rate.TimeLeft(cycles += second / 2, sent += 25, 1000).toStdString(), ", about 14 s left at 50 bytes/s");
    EXPECT_EQ(rate.TimeLeft(cycles, 1000, 1000), QString());  // done
    EXPECT_EQ(rate.TimeLeft(cycles / 2, 3, 1000), QString());  // back in history: a new stretch
}

TEST_F(TJobTest, PauseHoldsAndCancelWithdraws)
{
    Start(Handshake);
    HostAttach(File("job.plt", "AB"), Form1);
    HostLinkForm->PauseButton->click();
    EXPECT_TRUE(PrintJob.Paused);
    EXPECT_FALSE(HostLinkForm->PauseButton->isEnabled());
    EXPECT_TRUE(HostLinkForm->ResumeButton->isEnabled());
    EXPECT_TRUE(MemoHas("Print job paused: "));
    // Send one byte sends it even while paused, and the job stays paused.
    HostLinkForm->SendByteButton->click();
    EXPECT_EQ(PrintJob.Next, 1u);
    EXPECT_TRUE(PrintJob.Paused);
    HostLinkForm->ResumeButton->click();
    EXPECT_FALSE(PrintJob.Paused);
    HostLinkForm->CancelButton->click();
    EXPECT_FALSE(PrintJob.Attached);
    EXPECT_TRUE(MemoHas("Print job cancelled: "));
    EXPECT_EQ(HostLinkForm->PhaseLabel->text().toStdString(), "Handshake: no print job");
}

TEST_F(TJobTest, ResetCpuKeepsTheJobAndSaysSo)
{
    Start(Handshake);
    HostAttach(File("job.plt", "AB"), Form1);
    HostLinkForm->SendByteButton->click();
    Form1->Button3->click();
    EXPECT_EQ(PrintJob.Next, 1u);
    EXPECT_TRUE(MemoHas("Reset CPU: the print job stays attached, " + (dir_ / "job.plt").string()
                        + ", 1 of 2 bytes sent, waiting for the firmware to be ready for byte 2"));
}

// A reload with a job half sent says where the job was; Restart (or
// reattach) prints it again from its first byte.
TEST_F(TJobTest, ReloadWithAJobAttachedSaysWhereItWasAndRestarts)
{
    Start(Handshake);
    HostAttach(File("job.plt", "ABC"), Form1);
    HostLinkForm->SendByteButton->click();
    HostLinkForm->SendByteButton->click();
    ASSERT_EQ(PrintJob.Next, 2u);
    FirmwareReload();
    EXPECT_TRUE(MemoHas("Print job " + (dir_ / "job.plt").string() + " had sent 2 of 3 bytes when the firmware was "
                        "loaded; Restart in the Host link window (or reattach) prints it again from its first byte"))
        << Memo();
    HostLinkForm->RestartButton->click();
    EXPECT_EQ(PrintJob.Next, 0u);
    EXPECT_TRUE(PrintJobActive());
    EXPECT_TRUE(MemoHas("Print job restarted from its first byte: "));
    HostLinkForm->SendByteButton->click();
    EXPECT_EQ(Cpu->Ram[0x20], 'A');

    // The command does the same.
    HostLinkForm->SendByteButton->click();
    RunDebuggerLine("reattach");
    EXPECT_EQ(PrintJob.Next, 0u);
    RunDebuggerLine("detach");
    RunDebuggerLine("reattach");
    EXPECT_FALSE(PrintJob.Attached);
}

}  // namespace

namespace {

TEST_F(TJobTest, RunFeedsTheJobStopsAtABreakpointAndEndsWhenPrinted)
{
    Start(Handshake);
    HostAttach(File("job.plt", "AB"), Form1);
    Form1->Edit1->setText(QStringLiteral("008"));  // IN A,P2: a byte is there
    Form1->SpeedButton1->click();
    Form1->Button4->click();
    EXPECT_EQ(Cpu->PC, 0x008);
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Acknowledge);
    EXPECT_EQ(Cpu->P2, 'A');
    Form1->Button2->click();  // Step: IN A,P2
    EXPECT_EQ(Cpu->A, 'A');
    Form1->Button4->click();
    EXPECT_EQ(Cpu->PC, 0x008);
    EXPECT_EQ(Cpu->P2, 'B');
    Form1->ListBox2->setCurrentRow(0);
    Form1->SpeedButton2->click();
    Form1->Button4->click();  // ends with the job
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Done);
    EXPECT_EQ(Cpu->Ram[0x20], 'A');
    EXPECT_EQ(Cpu->Ram[0x21], 'B');
    EXPECT_TRUE(MemoHas("Printed job.plt: 2 bytes, ")) << Memo();
    // This firmware never lowers the pen: the print says so once.
    EXPECT_TRUE(MemoHas("Nothing of job.plt landed on the sheet: the pen never came down")) << Memo();
    EXPECT_TRUE(errors.empty());
}

// Fast Run is not recorded for stepping back, yet the job is fed by every
// instruction it runs.
TEST_F(TJobTest, FastRunFeedsTheJobToItsEnd)
{
    Start(Handshake);
    HostAttach(File("job.plt", "AB"), Form1);
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 2)
            Form1->Button5Click();
    };
    Form1->Button9->click();
    PumpHook = nullptr;
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Done);
    EXPECT_EQ(Cpu->Ram[0x20], 'A');
    EXPECT_EQ(Cpu->Ram[0x21], 'B');
    EXPECT_TRUE(errors.empty());
}

}  // namespace

TEST_F(TJobTest, ListensOnASerialPortAndPrintsWhatAHostSendsThere)
{
    Start(Handshake);
    const std::string path = (dir_ / "tty").string();
    SerialPathHook = [&](const std::string& suggested) {
        EXPECT_FALSE(suggested.empty());
        return path;
    };
    QMenu menu;
    HostAddJobActions(&menu, Form1);
    menu.actions()[2]->trigger();
    SerialPathHook = nullptr;
    ASSERT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(PrintJob.Streaming);
    EXPECT_TRUE(MemoHas("Listening on the serial port " + path));
    EXPECT_TRUE(HostLinkForm->StopListeningButton->isEnabled());
    {
        std::ofstream host(path, std::ios::binary);  // a host writes two bytes and closes the line
        host << "AB";
    }
    const TStop stop = DebugRun({TRunMode::Run, 5000000, 0});
    EXPECT_EQ(stop.Reason, TStopReason::Part);
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Done);
    EXPECT_EQ(PrintJobTotal(), 2u);
    EXPECT_EQ(Cpu->A, 'B');  // the firmware read the host's last byte
    // The next host's print gets a job of its own.
    QTest::qWait(300);
    EXPECT_TRUE(PrintJob.Streaming);
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Ready);
    EXPECT_EQ(PrintJobTotal(), 0u);
    EXPECT_TRUE(MemoHas("Printed serial " + path + ": 2 bytes; waiting for the next host"));
    HostLinkForm->StopListeningButton->click();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    // The path is remembered for the next time.
    SerialPathHook = [&](const std::string& suggested) {
        EXPECT_EQ(suggested, path);
        return std::string();
    };
    HostListenSerialDialog(Form1);
    SerialPathHook = nullptr;
}
