// The tool window's own panes, each made by one routine in a file of its own,
// and what other files read or change of them.
#pragma once

#include <QString>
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

// The watch expressions, in the Watch pane's order; remembered per image.
extern std::vector<std::string> WatchExpressions;
// After WatchExpressions changed from outside the pane.
void WatchExpressionsChanged();
// The Code pane at an address or label; false (said in the InfoBox) for text
// that is neither.
bool CodeGoTo(const QString& text);
// The Breakpoints pane's status line: the last refused condition's message.
QString PointsStatusText();
