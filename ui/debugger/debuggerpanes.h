// The tool window's own panes, each made by one routine in a file of its own,
// and what other files read or change of them.
#pragma once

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
void AddCallStackPane();
void AddSymbolsPane();

// The watch expressions, in the Watch pane's order; remembered per image.
extern std::vector<std::string> WatchExpressions;
// After WatchExpressions changed from outside the pane.
void WatchExpressionsChanged();
// The Code pane at an address, label or source line; false (said in the
// InfoBox) for text that is none.
bool CodeGoTo(const QString& text);
// The Code pane's view with debug information: 0 source, 1 mixed, 2 disassembly.
void CodeSetView(int view);
// What a field labelled as an address reads: a label, bare hex ("5CF", as
// the views show it), a source line ("demo.asm:1324") or an expression;
// false with the reason.
bool ParseAddressField(const QString& text, uint16_t& address, std::string& error);
// The Memory pane shown, the data memory byte at address selected.
void MemoryShow(uint8_t address);
// The Breakpoints pane's status line: the last refused condition's message.
QString PointsStatusText();
