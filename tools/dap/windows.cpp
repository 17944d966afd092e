// The program's windows inside the adapter, for a launch with "windows":
// the main window, the Debugger tool window and the paper, in this process,
// so that the editor steps while the paper draws. The application object is
// made only then; the windows own the machine as they do in plotter8050, and
// the adapter works on it through the engine. While the adapter waits for
// the editor, the windows' events run; while it runs the firmware, its poll
// is theirs.
#include "windows.h"

#include "dap.h"
#include "transport.h"

#include "actions.h"
#include "commandprotocol.h"
#include "firmware.h"
#include "i8050.h"
#include "paper.h"
#include "plotpanes.h"
#include "pmain.h"
#include "settings.h"
#include "toolwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

QApplication* App = nullptr;
std::unique_ptr<QSocketNotifier> Input;
std::vector<std::unique_ptr<TCommandFrame>> Frames;
void (*WindowInfo)(const std::string& line) = nullptr;

// The InfoBox's lines go to the editor too.
void InfoAndOutput(const std::string& line)
{
    if (WindowInfo)
        WindowInfo(line);
    DapOutput(line + "\n", "stdout");
}

void Frame(bool begin)
{
    if (begin)
        Frames.push_back(std::make_unique<TCommandFrame>());
    else if (!Frames.empty())
        Frames.pop_back();
}

// Waits for the editor's next message with the windows' events running, then
// tells the editor what happened in them meanwhile.
void Wait(int fd)
{
    if (!Input || Input->socket() != fd)
        Input = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Input->setEnabled(true);
    // What the editor's last request did, in the views (it pumps events too).
    RunCommand([] { RefreshAll(); });
    if (StateReleased || !Cpu) {
        DapWindowsClosed();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (StateReleased || !Cpu) {
        DapWindowsClosed();
        return;
    }
    DapMovedInWindows();
}

void Open(const std::string& program)
{
    if (Form1)
        throw EDapError("launch: the windows are open already");
    // Without a display Qt would end the process: refuse instead.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw EDapError("launch: no display for the windows (DISPLAY and WAYLAND_DISPLAY are not set)");
    if (!App) {
        static int argc = 1;
        static char name[] = "plotter8050-dap";
        static char* argv[] = {name, nullptr};
        App = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("plotter8050"));
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // A failed load is said in the editor, not in a box that waits for a click.
    ErrorBoxHook = [](const std::string& text) { DapOutput(text + "\n", "stderr"); };
    FirmwarePath = std::filesystem::absolute(program).string();
    new TForm1;
    new TForm2;
    AddPlotterPanes();
    Form1->show();
    Form2->show();
    RunCommand([] { ToolWindowShow(); });
    if (!FirmwareLoaded) {
        const std::string why = FirmwareError;
        DapCloseWindowsHook();
        throw EDapError("cannot load the firmware " + program + ": " + why);
    }
    WindowInfo = AppendLineHook;
    AppendLineHook = InfoAndOutput;
    DapIdleHook = WindowPoll;
    DapFrameHook = Frame;
    DapWaitHook = Wait;
    // The editor keeps its breakpoints itself: the windows do not remember them.
    PointKeptElsewhereHook = DapIsClientBreakpoint;
}

void Close()
{
    if (!StateReleased && Cpu)
        SaveFirmwareSettings();
    PointKeptElsewhereHook = nullptr;
    DapIdleHook = nullptr;
    DapFrameHook = nullptr;
    DapWaitHook = nullptr;
    Frames.clear();
    Input.reset();
    WindowInfo = nullptr;
    delete Form2;
    delete Form1;  // releases the machine unless the close did
    ErrorBoxHook = nullptr;
    ClosePending = false;
    QCoreApplication::processEvents();
}

} // namespace

void DapWindowsInstall()
{
    DapOpenWindowsHook = Open;
    DapCloseWindowsHook = Close;
}
