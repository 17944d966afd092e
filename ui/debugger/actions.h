// The debugger's commands as the windows offer them: keys that work from
// every program window, menu entries, and the main window's context menus.
// Each goes through the engine's command language, as the console does.
#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <string>

class QMenu;

// The extra keys, whichever program window has the focus:
//   F12 the tool window; F6 step over; Shift+F6 step out; F5 step back;
//   Shift+F5 step forward; F4 run to the Code pane's line; Ctrl+F5 run back
//   to a breakpoint or watchpoint; Ctrl+F6 step back over; Ctrl+Shift+F6
//   step back out; F1 the help.
// True when the key was one of them.
bool DebuggerKeyDown(int key, Qt::KeyboardModifiers modifiers);
// The entries of the main window's context menu.
void AddMainWindowEntries(QMenu* menu);
// The main window's listing: toggle breakpoint, run to here, open in Code.
void AddListingEntries(QMenu* menu, uint16_t address);
// The firmware image among dropped files; empty when there is none.
std::string DroppedFirmware(const class QMimeData* data);
// The Debug and Firmware menus of the tool window.
void AddDebugMenuEntries(QMenu* menu);
void AddFirmwareMenuEntries(QMenu* menu);

// One line of the command language, as typed into the console: its output
// goes to the console, a stop at a breakpoint or watchpoint is said in the
// InfoBox, and every view is refreshed. Refused lines show their ERROR in the
// console. Commands that execute are refused as Step is when nothing may run.
void RunDebuggerLine(const std::string& line);
// Where the console shows output; null without a console.
extern std::function<void(const std::string& line)> ConsoleSink;

// Breakpoint at address in the engine's list: added when there is none,
// deleted when there is.
void ToggleBreakpointAt(uint16_t address);
// Runs until address (runto), stopping early at breakpoints.
void RunToAddress(uint16_t address);
// PC := address, as "set PC = address".
void SetPcTo(uint16_t address);
// The Code pane at address, the tool window shown.
void ShowInCode(uint16_t address);
// The machine taken to a step: back or forward through the recorded history
// when the step lies in it, else run on to it (stopping early at breakpoints).
// A step before the oldest recorded one is refused with an InfoBox line.
void GoToStep(uint64_t step);
// The machine taken to the most recent write before now of a target of
// lastwrite (RAM[x], a port, A, PSW): the instant the writing instruction
// is about to run, its WRITE line in the InfoBox; beyond the history, the
// InfoBox says so and nothing moves.
void GoToLastWrite(const std::string& target);
// The context menu entry that does it, for the Memory and Registers panes.
void AddLastWriteEntry(QMenu* menu, const std::string& target);
// The paper window's ways into the debugger: a stroke's instruction in the
// Code pane, the machine at the instant it began, its label in the sentence.
void ConnectPaperToDebugger();
// Where the Code pane's cursor stands (F4's target); -1 without one.
extern std::function<int()> CodeCursorHook;
extern std::function<void(uint16_t)> CodeShowHook;
// Replaces the firmware file dialog in tests: a path, or empty for cancel.
extern std::function<QString()> FirmwareDialogHook;
// Replaces the source folder dialog in tests, likewise.
extern std::function<QString()> SourceFolderDialogHook;
// Where the source files are looked for when they are not beside the debug
// file: remembered with the image; the InfoBox says what was found.
void ChooseSourceFolder(const std::string& folder);

// The engine's poll while one of its commands runs from the windows: the
// views refreshed now and then, events pumped, and false on a close.
bool WindowPoll();
// The InfoBox line for a stop at engine point number ("" for none).
std::string HitLine(int number, bool watch);
