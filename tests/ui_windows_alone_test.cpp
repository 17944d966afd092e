// The paper and host-link windows' library linked without the main window:
// the command protocol runs with a stand-in for it, or with none at all.
#include "commandprotocol.h"
#include "hostlink.h"
#include "hostwindow.h"
#include "i8050.h"
#include "machine.h"
#include "paper.h"
#include "printjob.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drives the command protocol through its hook variables. The fixture points them at lambdas that
// record into the line list and the two counters here, and the tests call protocol functions and
// read those back. Hooks and close flags are globals, so they are reset both before and after each
// test. The last test also starts a machine and opens both windows, then takes everything down
// again.
std::vector<std::string> Lines;  // what the stand-in's InfoBox received
int Refreshes = 0;
int Releases = 0;

class WindowsAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lines.clear();
        Refreshes = Releases = 0;
        // Once StateReleased is true RunCommand no longer runs its command, so a flag left over
        // from a test that ends in a close would silence the next one.
        ClosePending = StateReleased = false;
        CommandWindowInfo = [](const std::string& text) { Lines.push_back(text); };
        CommandWindowRefresh = [] { ++Refreshes; };
        CommandWindowRelease = [] { ++Releases; };
        ErrorBoxHook = [](const std::string& text) { Lines.push_back("error: " + text); };
    }
    void TearDown() override
    {
        CommandWindowInfo = nullptr;
        CommandWindowRefresh = nullptr;
        CommandWindowRelease = nullptr;
        ErrorBoxHook = nullptr;
        ClosePending = StateReleased = false;
    }
};

TEST_F(WindowsAlone, AFailedCommandEndsInTheErrorBoxAndTheCloseWaitsForTheLastFrame)
{
    RunCommand([] { throw std::runtime_error("disk full"); });
    ASSERT_EQ(Lines, std::vector<std::string>{"error: disk full"});
    RunCommand([] {
        TCommandFrame outer;
        {
            // The inner frame ends with a close already pending, but the outer one still stands,
            // so the release has to wait for it.
            TCommandFrame inner;
            ClosePending = true;  // a close arriving in a pump
        }
        EXPECT_EQ(Releases, 0) << "released while a frame still holds the state";
    });
    EXPECT_EQ(Releases, 1);
    EXPECT_TRUE(StateReleased);
    // Lines still holds just the "disk full" entry, so a size of 1 proves this lambda was not
    // called.
    RunCommand([] { Lines.push_back("ran"); });
    EXPECT_EQ(Lines.size(), 1u) << "a command ran after the close";
}

TEST_F(WindowsAlone, WithoutAMainWindowNothingIsSaidRefreshedOrStarted)
{
    CommandWindowInfo = nullptr;
    CommandWindowRefresh = nullptr;
    InfoLine("nobody listens");
    RefreshAll();
    MainCommand(TMainCommand::Step);  // the main window never set it
    EXPECT_FALSE(CanExecute("Step"));  // no CPU
    EXPECT_EQ(Refreshes, 0);
}

TEST_F(WindowsAlone, APrintJobIsAttachedShownAndCancelledThroughTheProtocol)
{
    char path[] = "/tmp/p8050-alone-XXXXXX.plt";
    // The 4 is the length of ".plt", the suffix mkstemps leaves alone behind the X's it replaces.
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "IN;PA10,10;";
    TCpu8050 cpu{};
    try {
        MachineStart(&cpu, "/nonexistent/pltrom.bin");  // no firmware: the windows still work
    } catch (const std::exception&) {
    }
    new TForm2;
    FlushPaperHook = FlushPaper;
    HostLinkRefreshHook = HostLinkRefresh;
    RunCommand([&path] { HostAttach(path, nullptr); });
    ASSERT_EQ(Lines.size(), 1u);
    // substr(5) drops "/tmp/", and "IN;PA10,10;" is 3 + 8 = 11 bytes.
    EXPECT_EQ(Lines[0], "Print job attached: " + std::string(path).substr(5) + ", 11 bytes; Step, Run, Eval n and Fast Run feed it");
    ASSERT_NE(HostLinkForm, nullptr);
    EXPECT_TRUE(HostLinkForm->isVisible());
    EXPECT_EQ(Refreshes, 1);
    RunCommand([] { HostJobSend(false); });  // refused: no firmware, said once
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[1].rfind("No firmware loaded", 0), 0u) << Lines[1];
    RunCommand(HostJobCancel);
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[2].rfind("Print job cancelled: ", 0), 0u) << Lines[2];
    EXPECT_FALSE(PrintJob.Attached);
    HostLinkDestroy();
    delete Form2;
    FlushPaperHook = nullptr;
    HostLinkRefreshHook = nullptr;
    MachineStop(&cpu);
    std::remove(path);
}

}  // namespace

int main(int argc, char** argv)
{
    // The 0 keeps a platform already chosen in the environment. It must come before QApplication,
    // which reads the variable when it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
