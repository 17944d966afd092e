// The tool window's own panes, each made by one routine, and what they share:
// the colour of a value that changed at the last stop and the parsing of what
// the user types into a cell.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// In the order the Panes menu lists them.
void AddCodePane();
void AddBreakpointsPane();
void AddWatchPane();
void AddRegistersPane();
void AddMemoryPane();
void AddHistoryPane();
void AddConsolePane();
void AddStopwatchPane();
void AddProfilePane();
// All of the above, once: the first time the tool window is shown.
void CreateDebuggerPanes();
// The window that held them is gone (the main window's teardown).
void ForgetDebuggerPanes();
// The first layout: Code left, the tables right, console and history below,
// each group tabbed; a remembered layout replaces it.
void ArrangePanes();

// The background of a value that changed at the last stop.
inline QColor ChangedColour() { return QColor(255, 236, 140); }

// Typed text to a value: hex ("1F", "1Fh", "0x1F") or decimal, as the column
// shows it. False for anything else or a value above max.
bool ParseTypedHex(const QString& text, uint32_t max, uint32_t& value);
bool ParseTypedDecimal(const QString& text, uint32_t max, uint32_t& value);

// After a value was edited in a pane: the main window and every pane show it.
void MachineEdited();
// After the engine's breakpoints changed: remembered, and shown anew.
void DebugPointsChanged();

// The watch expressions, in the Watch pane's order; remembered per image.
extern std::vector<std::string> WatchExpressions;
// After WatchExpressions changed from outside the pane.
void WatchExpressionsChanged();
// The Code pane at an address or label; false (said in the InfoBox) for text
// that is neither.
bool CodeGoTo(const QString& text);
// The Breakpoints pane's status line: the last refused condition's message.
QString PointsStatusText();
