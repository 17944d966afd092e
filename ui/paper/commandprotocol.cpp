// The command protocol: RunCommand, the command frames and the close that
// waits for them, the pump, the refresh and the InfoBox line.
#include "commandprotocol.h"

#include <new>

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include "i8050.h"

std::function<void(const std::string&)> ErrorBoxHook;
std::function<void()> PumpHook;
int CommandDepth = 0;
uint32_t StopRequests = 0;
bool ClosePending = false;
bool StateReleased = false;
std::string FirmwareError;

QWidget* CommandWindow = nullptr;
void (*CommandWindowInfo)(const std::string& text) = nullptr;
std::string (*CommandWindowInfoText)() = nullptr;
void (*CommandWindowRefresh)() = nullptr;
void (*CommandWindowRelease)() = nullptr;
void (*FlushPaperHook)() = nullptr;
void (*HostLinkRefreshHook)() = nullptr;
void (*MainCommands[int(TMainCommand::Count)])() = {};

namespace {

// The close's second half: once no command is left on the stack the state is
// released and the program ends.
void FinishClose()
{
    if (CommandWindowRelease)
        CommandWindowRelease();
    StateReleased = true;
    QCoreApplication::quit();
}

void SendPaperChanges()
{
    if (FlushPaperHook)
        FlushPaperHook();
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
    QWidget* parent = CommandWindow && CommandWindow->isVisible() ? CommandWindow : nullptr;
    QMessageBox::critical(parent, QStringLiteral("plotter8050"), QString::fromStdString(text));
}

void RunCommand(const std::function<void()>& command)
{
    if (ClosePending || StateReleased)
        return;
    {
        TCommandFrame frame;
        try {
            command();
        } catch (const std::bad_alloc&) {
            ShowErrorBox("Out of memory: the command was ended where it stood");
        } catch (const std::exception& e) {
            ShowErrorBox(e.what());
        }
    }
    // Whatever ended the command (its end, an error, a break-off, a Stop),
    // what it drew since its last pump must reach the screen.
    SendPaperChanges();
    if (HostLinkRefreshHook)
        HostLinkRefreshHook();
}

void PumpEvents()
{
    TCommandFrame frame;
    SendPaperChanges();
    if (PumpHook)
        PumpHook();
    QCoreApplication::processEvents();
}

void InfoLine(const std::string& text)
{
    if (CommandWindowInfo)
        CommandWindowInfo(text);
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
    if (!CommandWindowRefresh || !Cpu || ClosePending)
        return;
    TCommandFrame frame;
    CommandWindowRefresh();
    PumpEvents();
}

void MainCommand(TMainCommand which)
{
    if (void (*command)() = MainCommands[int(which)])
        command();
}
