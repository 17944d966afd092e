// The profiler's, coverage's and the trace log's commands in the command
// language; the runner and the windows register them once.
#pragma once

// Registers profile, coverage and trace in the command language.
void ProfileRegisterCommands();
