// Work remembered per firmware image, found again by a hash of the image's
// content: the engine's breakpoints and watchpoints, the watch expressions
// and the tool window's geometry and panes. Kept with Qt's settings.
#pragma once

#include <string>

struct TBreakpoint;

// Stores what belongs to the loaded image.
void SaveFirmwareSettings();
// Set by a front end that keeps some breakpoints itself (the DAP server keeps
// its editor's): true for those, which are then not remembered here.
extern bool (*PointKeptElsewhereHook)(int number);
// Puts back what was stored for the loaded image; with nothing stored, the
// engine's list and the watch expressions are emptied.
void RestoreFirmwareSettings();
// The tool window's geometry and panes as last left with the loaded image;
// false when nothing was kept for it.
bool RestoreToolLayout();
// After the engine's breakpoints changed: remembered, and shown anew.
void DebugPointsChanged();
// The Code pane's view kept with the image (0 source, 1 mixed, 2 the
// disassembly): the pane keeps it up to date and sets the hook that a
// restore tells the view it brings back.
extern int CodeViewKept;
extern void (*CodeViewRestoreHook)(int view);
// The command that makes the point again ("break 0A4h if A==2 hits 3").
std::string PointCommand(const TBreakpoint& point);
