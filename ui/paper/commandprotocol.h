// The command protocol of the program's windows: how a command runs, reports
// and lets events in, and how a close arriving meanwhile is finished. The
// paper and host-link windows, the port panel and the tool window use it; the
// main window fills in what only it has (its InfoBox, its views, the release
// of the CPU state, its commands), through the hooks below. Without a main
// window the protocol still runs commands, frames and pumps.
//
//   RunCommand([] { if (CanExecute("Send")) { TCommandFrame f; ... } });
//   MainCommand(TMainCommand::Step);   // as F7 does, from any window
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// The error box every command's failure ends in: title "plotter8050", the
// error's text. Tests set ErrorBoxHook to receive the text instead.
extern std::function<void(const std::string&)> ErrorBoxHook;
void ShowErrorBox(const std::string& text);
// Every handler runs through here: a failure ends the command and shows the
// error box, the last command to return finishes a pending close, and the
// paper window is sent what the command drew, however it ended.
void RunCommand(const std::function<void()>& command);

// Commands on the stack that may pump events, FormCreate included.
extern int CommandDepth;
// Held by every command that goes on using the CPU state after a pump: a close
// arriving in the pump releases the state only when the last frame ends.
struct TCommandFrame {
    TCommandFrame();
    ~TCommandFrame();
    TCommandFrame(const TCommandFrame&) = delete;
    TCommandFrame& operator=(const TCommandFrame&) = delete;
};
// The main window was closed while commands were active: they return at their
// next check and the state is released when the last one has.
extern bool ClosePending;
// True once the close has released the CPU state.
extern bool StateReleased;
// Why pltrom.bin could not be loaded; empty when it was.
extern std::string FirmwareError;

// Counts the Stop commands, so that a wait can tell a Stop pressed during it
// from a StopFlag left over from an earlier Run.
extern uint32_t StopRequests;

// One pass of pending events, after sending the paper's changed area to its
// window. Tests set PumpHook to act from inside the pump.
extern std::function<void()> PumpHook;
void PumpEvents();
// Brings every view up to date, then pumps events.
void RefreshAll();
// Appends one line to the InfoBox.
void InfoLine(const std::string& text);
// False, with an InfoBox line saying why, when the CPU must not execute now:
// no firmware, inside a reported instruction, or the window is closing.
bool CanExecute(const char* command);

// What the main window provides, set when it is made and cleared when it
// goes. CommandWindow is the error box's parent while it is shown.
extern QWidget* CommandWindow;
extern void (*CommandWindowInfo)(const std::string& text);  // a line into the InfoBox
extern std::string (*CommandWindowInfoText)();              // what the InfoBox holds
extern void (*CommandWindowRefresh)();                      // its views and tool windows
extern void (*CommandWindowRelease)();                      // the close's release of the state
// The windows that show a command's effect outside the main window, set by
// whoever makes them: the paper is sent its changed area at every command's
// end and before every pump, the host-link window is rewritten at the end.
extern void (*FlushPaperHook)();
extern void (*HostLinkRefreshHook)();

// The main window's commands that other windows start (the tool window's
// Debug menu, a firmware load). Each runs as its button does; one the main
// window has not set does nothing.
enum class TMainCommand { Step, Run, Stop, ResetCpu, Count };
extern void (*MainCommands[int(TMainCommand::Count)])();
void MainCommand(TMainCommand which);
