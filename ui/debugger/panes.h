// The Debugger tool window as the program fills it the first time it is
// shown: its own panes, the Debug and Firmware menus, and the layout
// remembered for the image.
#pragma once

#include "debuggerpanes.h"
#include "paneedits.h"

// Makes every pane, the menus and the layout: the tool window's fill.
void FillDebuggerWindow();
