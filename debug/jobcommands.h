// The print job joined to the debugger engine: its machine part, its suffix
// on STOP lines, and the commands attach [FILE], detach, send [N|line] and
// type TEXT. The runner and the windows call PrintJobDebugInit once.
#pragma once

void PrintJobDebugInit();

// The reasons a run ends in the job (TStop::PartReason; STOP printed, STOP sent).
extern const char PrintedReason[];  // "printed": the tail has run
extern const char SentReason[];     // "sent": the bytes asked for are taken
