// The command language: one interpreter for the runner's --commands and -e
// and for the windows' console. One command a line; a table of handlers that
// others extend (the print job adds attach and detach).
//
//   step [n]  over  out  run [max]  runto WHERE  back [n]  forward [n]
//   rcontinue  rover  rout  lastwrite TARGET  writes TARGET [n]
//   break WHERE [if EXPR] [hits N]
//   watch ram A[-B] [r|w|rw|change] [if EXPR] [hits N]
//   watch port BUS|P1|P2|P4-P7 [mask M] [if EXPR] [hits N]
//   watch pen down|up|change|step [if EXPR] [hits N]
//   watch host [if EXPR] [hits N]
//   delete N|all  disable N|all  enable N|all  list  list WHERE|.
//   print EXPR  set TARGET = EXPR  state  where [WHERE]  stack  counts  mark
//   save FILE  load FILE  sym FILE  clock MHZ  history N  help
// WHERE, A, B, M, N and n are expressions (labels, data names, 1Fh, 0x1F,
// 31); a WHERE may also be a source line, demo.asm:1324. Blank
// lines and lines starting with '#' do nothing. Commands that execute print
// "STOP <reason> <state line>"; print gives "= <hex> <decimal>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A handler gets the text after the command's name (trimmed) and adds its
// output lines; it raises EDebugError to refuse.
using TCommandHandler = void (*)(const std::string& args, std::vector<std::string>& out);

struct TCommand {
    const char* Name;
    TCommandHandler Run;
    const char* Usage;  // "step [n]", for help and errors
};

// Adds or replaces a command.
void RegisterCommand(const TCommand& command);

// For the handlers' arguments: the text without the blanks round it; in
// lower case; its first blank-separated word, with the trimmed rest.
std::string CommandTrim(const std::string& text);
std::string CommandLower(std::string text);
std::string CommandWord(const std::string& text, std::string& rest);

// Runs one line, adding its output. Raises EDebugError for an unknown
// command, bad arguments or a refused action; what ran before the refusal
// (none, for every command here) stays done.
void DebugCommand(const std::string& line, std::vector<std::string>& out);

// A breakpoint or watchpoint as its command writes it ("break 0A4h if A == 2",
// "watch ram 30h w"), made but not added, for what reads points back as data
// (the remembered settings): any other line is NotAPoint and nothing of it
// runs; a point command the language refuses now (a label not loaded) is
// Refused with the reason in error. Never raises.
struct TBreakpoint;
enum class TPointParse : uint8_t { Point, NotAPoint, Refused };
TPointParse PointParse(const std::string& line, TBreakpoint& point, std::string& error);

// Runs lines in order, giving each output line to print as it comes. At the
// first refusal (any std::exception a handler raises) prints "ERROR <n>: <message>", n the 1-based number of the
// line, and stops: false. goOn, when given, is asked before each line: false
// ends the lines there (Ctrl+C in the runner), and the caller says why.
bool DebugScript(const std::vector<std::string>& lines, void (*print)(const std::string& line),
                 bool (*goOn)() = nullptr);
// The lines of "CMD; CMD" (the runner's -e), and of a file (raises
// EDebugError when it cannot be read).
std::vector<std::string> SplitCommands(const std::string& text);
std::vector<std::string> ReadCommandFile(const std::string& path);
