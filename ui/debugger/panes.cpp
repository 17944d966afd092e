// The tool window's fill: every pane, in the Panes menu's order, the menus,
// then the first layout or the one remembered for the image.
#include "panes.h"

#include "actions.h"
#include "help.h"
#include "placement.h"
#include "settings.h"
#include "toolwindow.h"

void FillDebuggerWindow()
{
    AddCodePane();
    AddBreakpointsPane();
    AddWatchPane();
    AddRegistersPane();
    AddMemoryPane();
    AddHistoryPane();
    AddConsolePane();
    AddStopwatchPane();
    AddProfilePane();
    AddCallStackPane();
    AddSymbolsPane();
    ArrangePanes();
    AddDebugMenuEntries(ToolWindow->DebugMenu);
    AddFirmwareMenuEntries(ToolWindow->FirmwareMenu);
    AddHelpMenuEntries(ToolWindow->HelpMenu);
    // An image seen for the first time: the window where it was last left.
    if (!RestoreToolLayout())
        RestoreWindowPlace(ToolWindow, QStringLiteral("debugger"));
}
