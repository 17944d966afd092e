// The command interpreter and its table of handlers.
#include "commandlanguage.h"
#include "hex.h"

#include "callstack.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "engine.h"
#include "expression.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"
#include "numbers.h"
#include "reverse.h"
#include "savestate.h"
#include "symbols.h"
#include "traceline.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>

// The casts to unsigned char matter: isspace is undefined for a negative char, which a byte above
// 7Fh can be. Text of blanks alone gives an empty string.
std::string CommandTrim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Used for command names, keywords and port names. Arguments reach the handlers in their own case,
// so file names stay as typed.
std::string CommandLower(std::string text)
{
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Works on a trimmed copy, so text and rest may be the same string, as in ParseWatch. Blank text
// gives an empty word and an empty rest; rest always comes back trimmed, which lets handlers test
// for missing arguments with empty().
std::string CommandWord(const std::string& text, std::string& rest)
{
    const std::string t = CommandTrim(text);
    size_t end = 0;
    while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end])))
        ++end;
    rest = CommandTrim(t.substr(end));
    return t.substr(0, end);
}

namespace {

// Empty until EnsureTable fills it on first use. Its order is the order in which help lists the
// commands.
std::vector<TCommand> Commands;

// Compiles and evaluates in one go, for arguments that are needed once. what names the argument in
// the error, so a bad count reads "count 'xyz': " and then the reason.
int64_t Value(const std::string& text, const char* what)
{
    // Caught here so that a missing argument is reported as missing and not as a faulty
    // expression.
    if (CommandTrim(text).empty())
        throw EDebugError(std::string("expected ") + what);
    try {
        return ExprEval(ExprCompile(text));
    } catch (const EDebugError& e) {
        throw EDebugError(std::string(what) + " '" + CommandTrim(text) + "': " + e.what());
    }
}

// Only blank text gives the fallback; a typed 0 is returned as 0, and each caller decides whether
// it accepts that.
uint64_t Count(const std::string& text, const char* what, uint64_t fallback)
{
    if (CommandTrim(text).empty())
        return fallback;
    const int64_t v = Value(text, what);
    // Tested before the cast, which would turn -1 into 18446744073709551615.
    if (v < 0)
        throw EDebugError(std::string(what) + " must not be negative");
    return uint64_t(v);
}

// The first address a source line made ("demo.asm:1324"); refuses a line
// that made none, naming the next one that did.
uint16_t LineAddress(const std::string& text, const std::string& file, uint32_t line)
{
    // Without a debug file every lookup would come back empty, and the message would blame the
    // line instead of the missing file.
    if (DebugInfo.Path.empty())
        throw EDebugError("no source lines for '" + text + "': no debug file (.dbg) is loaded");
    const std::vector<uint16_t> found = LineAddresses(file, line);
    if (!found.empty())
        return found.front();
    uint32_t next = 0;
    std::string name;
    // Looks at most 9999 lines ahead and stops at the first that made code. 0 can stand for "none
    // found" because the search begins at line + 1.
    for (uint32_t later = line + 1; later < line + 10000 && next == 0; ++later)
        if (!LineAddresses(file, later).empty())
            next = later;
    if (next == 0)
        throw EDebugError("no code from " + text);
    throw EDebugError(text + " made no code; the next line that did is " +
                      SourcePlaceText(LineAddresses(file, next).front()));
}

// A source place such as demo.asm:1324 is tried first; anything else is evaluated as an
// expression, so symbols and arithmetic work wherever an address is taken.
uint16_t Address(const std::string& text)
{
    std::string file;
    uint32_t line = 0;
    if (ParseSourcePlace(CommandTrim(text), file, line))
        return LineAddress(CommandTrim(text), file, line);
    const int64_t v = Value(text, "address");
    // The range is checked on the 64-bit value, because the cast below would turn 10005h into 005h
    // without a word.
    if (v < 0 || v > 0xFFF)
        throw EDebugError("address " + CommandTrim(text) + " is outside 000-FFF");
    return uint16_t(v);
}

// Refuses instead of cutting: 100h would otherwise become 0 and name another RAM cell or an empty
// mask.
uint8_t Byte(const std::string& text, const char* what)
{
    const int64_t v = Value(text, what);
    if (v < 0 || v > 0xFF)
        throw EDebugError(std::string(what) + " " + CommandTrim(text) + " is outside 00-FF");
    return uint8_t(v);
}

// StateLine returns the length it wrote, which sizes the string; the buffer has one character
// beyond the capacity.
std::string StateText()
{
    char line[StateLineCapacity + 1];
    return std::string(line, StateLine(line));
}

void Stopped(const TStop& stop, std::vector<std::string>& out) { out.push_back(StopLine(stop)); }

// The stop line is added after DebugRun returns, so a run that throws adds none.
void Run(const TRunRequest& request, std::vector<std::string>& out) { Stopped(DebugRun(request), out); }

// An empty() test is enough, as DebugCommand hands over arguments already trimmed.
void NoArguments(const std::string& args, const char* command)
{
    if (!args.empty())
        throw EDebugError(std::string(command) + " takes no arguments");
}

// A bare step runs one instruction. An explicit 0 is refused here and never reaches DebugRun.
void CmdStep(const std::string& args, std::vector<std::string>& out)
{
    const uint64_t n = Count(args, "count", 1);
    if (n == 0)
        throw EDebugError("step 0 runs nothing");
    // The second field of the request carries the count or limit and the third the address; modes
    // that use neither pass 0 for both.
    Run({TRunMode::Step, n, 0}, out);
}

void CmdOver(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "over");
    Run({TRunMode::Over, 0, 0}, out);
}

void CmdOut(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "out");
    Run({TRunMode::Out, 0, 0}, out);
}

void CmdRun(const std::string& args, std::vector<std::string>& out)
{
    Run({TRunMode::Run, Count(args, "max", 0), 0}, out);
}

void CmdRunTo(const std::string& args, std::vector<std::string>& out)
{
    Run({TRunMode::RunTo, 0, Address(args)}, out);
}

// Moves inside the recorded history only: forward does not execute past the newest recorded
// instruction, that takes step or run. Both directions share the clamping and the report.
void Move(bool back, const std::string& args, std::vector<std::string>& out)
{
    if (!Cpu || !FirmwareLoaded)
        throw EDebugError("no firmware is loaded");
    const uint64_t n = Count(args, "count", 1);
    // Must come before the position and the range are read: a value set by hand since the last
    // command enters the history here, before the machine leaves this step.
    HistorySync(false);
    if (HistoryLimit == 0)
        throw EDebugError("history is off (history N turns it on)");
    const uint64_t now = MachineSteps;
    // Steps available in the wanted direction. With records from 400 to 1200 and the machine at
    // 1000, back has 600 and forward 200.
    const uint64_t room = back ? now - HistoryOldest() : HistoryNewest() - now;
    if (room == 0)
        throw EDebugError(back ? "at the oldest recorded instruction" : "at the newest recorded instruction");
    // Asking for more than there is goes to the end and is no error: back 1000 with a room of 600
    // moves 600, and Executed reports the 600. Only a room of 0 is refused.
    const uint64_t k = std::min(n, room);
    HistoryGoTo(back ? now - k : now + k);
    TStop stop;
    stop.Reason = back ? TStopReason::Back : TStopReason::Forward;
    stop.Executed = k;
    // This path does not go through DebugRun, so it records the shared last stop itself.
    // MachineSteps is read again after HistoryGoTo, since the stop belongs to the new position and
    // not to now.
    DebugLastStop = stop;
    DebugLastStopStep = MachineSteps;
    Stopped(stop, out);
}

void CmdBack(const std::string& args, std::vector<std::string>& out) { Move(true, args, out); }
void CmdForward(const std::string& args, std::vector<std::string>& out) { Move(false, args, out); }

// Takes "if EXPR" and "hits N" off the end of a break or watch command, in
// either order.
void Options(std::string rest, TBreakpoint& point)
{
    // Each pass takes one option off the front. "hits N" leaves the rest for another pass, while
    // "if" uses up everything and returns, so "hits 3 if EXPR" and "if EXPR hits 3" both work. A
    // later hits replaces an earlier one.
    for (;;) {
        rest = CommandTrim(rest);
        if (rest.empty())
            return;
        std::string after;
        const std::string word = CommandLower(CommandWord(rest, after));
        if (word == "hits") {
            std::string tail;
            const std::string n = CommandWord(after, tail);
            point.HitTarget = Count(n, "hit count", 0);
            rest = tail;
        } else if (word == "if") {
            // The condition runs to the end, or to a last "hits N".
            std::string condition = after;
            // Searched in lower case but cut from the original: lowering changes no length, so the
            // position fits both strings.
            const std::string lower = CommandLower(after);
            size_t at = lower.rfind(" hits ");
            if (at != std::string::npos) {
                std::string tail;
                const std::string n = CommandWord(after.substr(at + 6), tail);
                // Taken as an option only when exactly one word follows. "if X hits 3" gives
                // condition X and target 3; with more words after hits, the text stays whole and
                // goes to ExprCompile. The 6 above is the length of " hits " with its blanks.
                if (!n.empty() && tail.empty()) {
                    point.HitTarget = Count(n, "hit count", 0);
                    condition = after.substr(0, at);
                }
            }
            try {
                // Compiled once, when the point is made, so a mistake in the condition is refused
                // now and not in the middle of a run.
                point.Condition = ExprCompile(CommandTrim(condition));
            } catch (const EDebugError& e) {
                throw EDebugError(std::string("condition: ") + e.what());
            }
            point.HasCondition = true;
            return;
        } else {
            throw EDebugError("unexpected '" + word + "' (expected if EXPR or hits N)");
        }
    }
}

void Added(int number, std::vector<std::string>& out) { out.push_back(BreakpointDescribe(BreakpointFind(number))); }

// Only builds the point; CmdBreak adds it, and PointParse uses the same parser without adding.
// WHERE is a single word, so an expression must be written without blanks: in "break X + 5"
// Options meets the "+" and refuses it.
TBreakpoint ParseBreak(const std::string& args)
{
    std::string rest;
    const std::string where = CommandWord(args, rest);
    if (where.empty())
        throw EDebugError("usage: break WHERE [if EXPR] [hits N]");
    TBreakpoint point;
    point.Kind = TBreakKind::Break;
    point.Address = Address(where);
    Options(rest, point);
    return point;
}

void CmdBreak(const std::string& args, std::vector<std::string>& out) { Added(BreakpointAdd(ParseBreak(args)), out); }

// Each kind takes its own words off the front and leaves in rest what Options shall read. A word
// no branch knows therefore ends up in Options, which refuses it by name.
TBreakpoint ParseWatch(const std::string& args)
{
    std::string rest;
    const std::string kind = CommandLower(CommandWord(args, rest));
    TBreakpoint point;
    if (kind == "ram") {
        point.Kind = TBreakKind::WatchRam;
        const std::string range = CommandWord(rest, rest);
        if (range.empty())
            throw EDebugError("usage: watch ram A[-B] [r|w|rw|change] [if EXPR] [hits N]");
        // Cut at the first '-', so neither bound can contain a minus. Without a dash, substr takes
        // the whole word and the range is the one address; with one, 20h-2Fh watches both ends and
        // all between.
        const size_t dash = range.find('-');
        point.First = Byte(range.substr(0, dash), "RAM address");
        point.Last = dash == std::string::npos ? point.First : Byte(range.substr(dash + 1), "RAM address");
        if (point.Last < point.First)
            throw EDebugError("RAM range " + range + " ends before it starts");
        std::string after;
        const std::string access = CommandLower(CommandWord(rest, after));
        // The access word is optional. Anything else stays in rest, so "watch ram 20h if EXPR"
        // passes its "if" on to Options, and Access keeps the default of TBreakpoint.
        if (access == "r" || access == "w" || access == "rw" || access == "change") {
            // change watches writes as w does; OnChange is what sets the two apart.
            point.Access = access == "r" ? AccessRead : access == "rw" ? (AccessRead | AccessWrite) : AccessWrite;
            point.OnChange = access == "change";
            rest = after;
        }
    } else if (kind == "port") {
        point.Kind = TBreakKind::WatchPort;
        std::string after;
        const std::string name = CommandWord(rest, after);
        int port = -1;
        for (int i = 0; i < PortCount; ++i)
            if (CommandLower(name) == CommandLower(PortNames[i]))
                port = i;
        if (port < 0)
            throw EDebugError("no port '" + name + "' (BUS, P1, P2, P4-P7)");
        point.Port = uint8_t(port);
        rest = after;
        // Looks one word ahead. Unless it is "mask", rest is left as it was and the same word is
        // read again by Options.
        const std::string maybeMask = CommandLower(CommandWord(rest, after));
        if (maybeMask == "mask") {
            point.Mask = Byte(CommandWord(after, rest), "mask");
            if (point.Mask == 0)
                throw EDebugError("mask 0 watches no bit");
        }
    } else if (kind == "pen") {
        std::string after;
        const std::string what = CommandLower(CommandWord(rest, after));
        if (what == "down") point.Kind = TBreakKind::WatchPenDown;
        else if (what == "up") point.Kind = TBreakKind::WatchPenUp;
        else if (what == "change") point.Kind = TBreakKind::WatchPenChange;
        else if (what == "step") point.Kind = TBreakKind::WatchPenStep;
        else throw EDebugError("usage: watch pen down|up|change|step");
        rest = after;
    } else if (kind == "host") {
        point.Kind = TBreakKind::WatchHost;
    } else {
        throw EDebugError("usage: watch ram|port|pen|host ...");
    }
    Options(rest, point);
    return point;
}

void CmdWatch(const std::string& args, std::vector<std::string>& out) { Added(BreakpointAdd(ParseWatch(args)), out); }

// N or all, for delete, enable and disable.
template <typename F>
void ForNumbers(const std::string& args, const char* command, F f)
{
    // The numbers are copied first because f works on the breakpoint list, and a change to
    // DebugPoints during the loop could invalidate its iterator.
    if (CommandLower(args) == "all") {
        std::vector<int> numbers;
        for (const TBreakpoint& point : DebugPoints)
            numbers.push_back(point.Number);
        for (int n : numbers)
            f(n);
        return;
    }
    if (args.empty())
        throw EDebugError(std::string("usage: ") + command + " N|all");
    const uint64_t n = Count(args, "number", 0);
    // Clamped before narrowing, or 4294967297 would wrap round to 1 and hit a point nobody named.
    f(int(std::min<uint64_t>(n, INT32_MAX)));
}

void CmdDelete(const std::string& args, std::vector<std::string>&)
{
    // "all" is handled here by clearing the list at once, so for delete the ForNumbers call below
    // gets only a number or nothing.
    if (CommandLower(args) == "all") {
        BreakpointsClear();
        return;
    }
    ForNumbers(args, "delete", [](int n) { BreakpointDelete(n); });
}

void CmdEnable(const std::string& args, std::vector<std::string>&)
{
    ForNumbers(args, "enable", [](int n) { BreakpointEnable(n, true); });
}

void CmdDisable(const std::string& args, std::vector<std::string>&)
{
    ForNumbers(args, "disable", [](int n) { BreakpointEnable(n, false); });
}

// Declared ahead because ListSource uses it before its definition.
void NeedMachine();

// The source around a place: five lines before it and after, the place's
// own marked with '>'.
void ListSource(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    // The mask keeps PC within 000-FFF, and with it the index into DebugInfo.Place below.
    const uint16_t address = args == "." ? uint16_t(Cpu->PC & 0xFFF) : Address(args);
    if (DebugInfo.Path.empty())
        throw EDebugError("no source lines: no debug file (.dbg) is loaded");
    const TSourcePlace place = DebugInfo.Place[address];
    // File counts from 1 and 0 means no source, hence the File - 1 wherever Files is indexed.
    if (place.File == 0)
        throw EDebugError("no source line made " + HexNumber(address));
    const std::vector<std::string>* lines = SourceFileLines(place.File);
    if (!lines)
        throw EDebugError("source file " + DebugInfo.Files[place.File - 1] + " not found beside " + DebugInfo.Path);
    const uint32_t first = place.Line > 5 ? place.Line - 5 : 1;
    const uint32_t last = std::min<uint32_t>(place.Line + 5, uint32_t(lines->size()));
    out.push_back("LIST " + PlaceText(address));
    for (uint32_t n = first; n <= last; ++n) {
        char number[16];
        // Marker, number and two blanks need at most 13 characters even for a ten-digit line
        // number, so 16 leave room for the NUL.
        std::snprintf(number, sizeof number, "%c%5u  ", n == place.Line ? '>' : ' ', n);
        out.push_back(number + (*lines)[n - 1]);
    }
}

// Two commands in one: with an argument it shows source, without one it lists the points. The
// points can be listed before any firmware is loaded, as only ListSource calls NeedMachine.
void CmdList(const std::string& args, std::vector<std::string>& out)
{
    if (!args.empty()) {
        ListSource(args, out);
        return;
    }
    for (const TBreakpoint& point : DebugPoints)
        out.push_back(BreakpointDescribe(point));
    if (DebugPoints.empty())
        out.push_back("no breakpoints or watchpoints");
}

// To be called before anything is read through Cpu, which may be null. The throw ends the command,
// so handlers need no test of their own.
void NeedMachine()
{
    if (!Cpu || !FirmwareLoaded)
        throw EDebugError("no firmware is loaded");
}

void CmdPrint(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    // Printed twice from the same 64 bits: the hex form takes them as unsigned, the decimal one
    // keeps the sign, so -1 shows as all ones and as -1.
    const int64_t v = Value(args, "expression");
    if (DebugConsoleStyle)
        out.push_back("= " + HexNumber(uint64_t(v)) + " " + std::to_string(v));
    else
        out.push_back("= " + HexText(uint64_t(v), 2) + " " + std::to_string(v));
}

void CmdSet(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    // Split at the first '=', so the value may itself contain "==": in "set X = Y == 2" the target
    // is X and the value is Y == 2.
    const size_t eq = args.find('=');
    if (eq == std::string::npos || CommandTrim(args.substr(0, eq)).empty())
        throw EDebugError("usage: set TARGET = EXPR");
    // Evaluated before the target is touched, so the target can appear in its own new value, as in
    // "set X = X + 1".
    const int64_t v = Value(args.substr(eq + 1), "value");
    // A hand-set value is an input from outside: history keeps it as a
    // snapshot at the next command (see HistorySync).
    ExprAssign(CommandTrim(args.substr(0, eq)), v);
    (void)out;
}

void CmdState(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "state");
    NeedMachine();
    out.push_back("STATE " + StateText());
}

// One format for totals and for differences, so the lines of counts and mark can be compared field
// by field.
std::string TimeText(uint64_t steps, uint64_t cycles)
{
    char us[48];
    std::snprintf(us, sizeof us, "%.3f", CyclesToMicroseconds(cycles));
    return "steps=" + std::to_string(steps) + " cycles=" + std::to_string(cycles) + " us=" + us;
}

// The instruction at PC (or at an address) with its label.
void CmdWhere(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    // Without an argument PC is used, masked to 12 bits; an address from the user has passed the
    // range check in Address.
    const uint16_t address = args.empty() ? uint16_t(Cpu->PC & 0xFFF) : Address(args);
    if (DebugConsoleStyle) {
        out.push_back("WHERE " + WhereText(address));
        return;
    }
    std::string text = "WHERE " + HexText(address, 3);
    const std::string name = SymbolName(address);
    if (!name.empty())
        text += " " + name;
    out.push_back(text + ": " + InstructionText(address));
}

// The call stack, innermost first.
void CmdStack(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "stack");
    NeedMachine();
    // Frames come innermost first, so the index doubles as the depth printed after '#', and FRAME
    // #0 is where the running routine returns to.
    const std::vector<TCallFrame> frames = CallStackFrames(Cpu->Ram, Cpu->PSW, Cpu->Rom);
    for (size_t i = 0; i < frames.size(); ++i)
        out.push_back("FRAME " + CallFrameText(frames[i], i));
    if (frames.empty())
        out.push_back("no frames (SP is 0)");
}

void CmdCounts(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "counts");
    out.push_back("COUNTS " + TimeText(MachineSteps, MachineCycles));
    // After going back to before the mark the unsigned differences would wrap: 50 - 80 would print
    // a huge count. The line is left out until the machine reaches the mark again.
    if (Stopwatch.Set && MachineSteps >= Stopwatch.Steps)
        out.push_back("SINCE MARK " + TimeText(MachineSteps - Stopwatch.Steps, MachineCycles - Stopwatch.Cycles));
}

void CmdMark(const std::string& args, std::vector<std::string>& out)
{
    NoArguments(args, "mark");
    // The stopwatch is set before the line is made, and both use the same counters, so the printed
    // totals are the ones later differences count from.
    StopwatchMark();
    out.push_back("MARK " + TimeText(MachineSteps, MachineCycles));
}

void CmdSave(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    // The whole argument is the file name, so it may contain blanks and needs no quotes.
    if (args.empty())
        throw EDebugError("usage: save FILE");
    StateSave(args);
    out.push_back("SAVED " + args);
}

void CmdLoad(const std::string& args, std::vector<std::string>& out)
{
    NeedMachine();
    if (args.empty())
        throw EDebugError("usage: load FILE");
    // Loaded first, so the state in the reply is that of the machine after the load; a load that
    // throws leaves no LOADED line.
    StateLoad(args);
    out.push_back("LOADED " + args + " " + StateText());
}

void CmdSym(const std::string& args, std::vector<std::string>& out)
{
    if (args.empty())
        throw EDebugError("usage: sym FILE");
    // GuardFile and the reply are reached only if the load did not throw. No firmware is needed,
    // so symbols can be loaded first.
    SymbolsLoad(args);
    GuardFile("the symbol file", args);
    out.push_back("SYMBOLS " + std::to_string(Symbols.size()) + " " + args);
}

void CmdClock(const std::string& args, std::vector<std::string>& out)
{
    char* end = nullptr;
    const double mhz = std::strtod(args.c_str(), &end);
    // A plain number and not an expression. *end catches trailing text such as "6MHz". isfinite is
    // needed for NaN, which passes both comparisons; the empty text is tested because strtod gives
    // 0 for it without an error.
    if (args.empty() || *end != '\0' || !std::isfinite(mhz) || mhz <= 0 || mhz > 1000)
        throw EDebugError("clock needs a frequency in MHz above 0 and up to 1000");
    ClockMHz = mhz;
    char text[48];
    std::snprintf(text, sizeof text, "CLOCK %g MHz", mhz);
    out.push_back(text);
}

// 67108864 instructions. The limit also keeps the cast to uint32_t in CmdHistory from losing bits.
constexpr uint64_t HistoryMax = 1u << 26;

// Without a length it only reports. A length of 0 turns the history off, after which back and
// forward refuse to move.
void CmdHistory(const std::string& args, std::vector<std::string>& out)
{
    if (!args.empty()) {
        const uint64_t n = Count(args, "length", 0);
        if (n > HistoryMax)
            throw EDebugError("history is limited to " + std::to_string(HistoryMax) + " instructions");
        HistorySetLimit(uint32_t(n));
    }
    out.push_back("HISTORY " + std::to_string(HistoryLimit) + " recorded=" + std::to_string(HistoryNewest() - HistoryOldest()));
}

void CmdHelp(const std::string&, std::vector<std::string>& out)
{
    // Walks the live table, so commands added through RegisterCommand are listed too.
    for (const TCommand& command : Commands)
        out.push_back(command.Usage);
}

// Names must be in lower case, because DebugCommand lowers what was typed before it compares.
// EnsureTable counts on the first seven entries, step to forward, staying in front.
const TCommand BuiltIn[] = {
    {"step", CmdStep, "step [n]"},
    {"over", CmdOver, "over"},
    {"out", CmdOut, "out"},
    {"run", CmdRun, "run [max]"},
    {"runto", CmdRunTo, "runto WHERE"},
    {"back", CmdBack, "back [n]"},
    {"forward", CmdForward, "forward [n]"},
    {"break", CmdBreak, "break WHERE [if EXPR] [hits N]"},
    {"watch", CmdWatch, "watch ram A[-B] [r|w|rw|change] | port NAME [mask M] | pen down|up|change|step | host  [if EXPR] [hits N]"},
    {"delete", CmdDelete, "delete N|all"},
    {"disable", CmdDisable, "disable N|all"},
    {"enable", CmdEnable, "enable N|all"},
    {"list", CmdList, "list [WHERE|.]"},
    {"print", CmdPrint, "print EXPR"},
    {"set", CmdSet, "set TARGET = EXPR"},
    {"state", CmdState, "state"},
    {"where", CmdWhere, "where [WHERE]"},
    {"stack", CmdStack, "stack"},
    {"counts", CmdCounts, "counts"},
    {"mark", CmdMark, "mark"},
    {"save", CmdSave, "save FILE"},
    {"load", CmdLoad, "load FILE"},
    {"sym", CmdSym, "sym FILE"},
    {"clock", CmdClock, "clock MHZ"},
    {"history", CmdHistory, "history N"},
    {"help", CmdHelp, "help"},
};

void EnsureTable()
{
    if (Commands.empty()) {
        Commands.assign(std::begin(BuiltIn), std::end(BuiltIn));
        // Index 7 is the place after forward and before break, so help shows the reverse commands
        // next to back and forward. Adding or removing an entry above break means changing this
        // number.
        Commands.insert(Commands.begin() + 7, ReverseCommands, ReverseCommands + ReverseCommandCount);
    }
}

} // namespace

void RegisterCommand(const TCommand& command)
{
    // Has to come first: EnsureTable fills only an empty table, so a command added before it would
    // keep all the built-in ones out.
    EnsureTable();
    for (TCommand& existing : Commands) {
        if (std::string(existing.Name) == command.Name) {
            // A command of the same name is replaced where it stands, which keeps its place in
            // help and lets a caller override a built-in one.
            existing = command;
            return;
        }
    }
    Commands.push_back(command);
}

// Parses a break or watch line without adding the point. For any other command point and error
// stay untouched, and a refused line leaves point as it was, since the assignment comes only after
// the parser has returned.
TPointParse PointParse(const std::string& line, TBreakpoint& point, std::string& error)
{
    std::string args;
    const std::string name = CommandLower(CommandWord(line, args));
    if (name != "break" && name != "watch")
        return TPointParse::NotAPoint;
    try {
        point = name == "break" ? ParseBreak(args) : ParseWatch(args);
        return TPointParse::Point;
    } catch (const std::exception& e) {
        error = e.what();
        return TPointParse::Refused;
    }
}

// Every failure leaves as an exception, and out may then already hold lines of the failed command;
// DebugScript prints them before the error.
void DebugCommand(const std::string& line, std::vector<std::string>& out)
{
    if (line.size() > LineLimit)
        throw EDebugError("the line is " + std::to_string(line.size()) + " bytes long; a command has at most "
                          + std::to_string(LineLimit));
    EnsureTable();
    std::string args;
    const std::string name = CommandLower(CommandWord(line, args));
    // Blank lines and comments succeed and do nothing. '#' is looked for only at the start of the
    // first word, so later in a line it belongs to the argument.
    if (name.empty() || name[0] == '#')
        return;
    for (const TCommand& command : Commands) {
        if (name == command.Name) {
            command.Run(args, out);
            return;
        }
    }
    throw EDebugError("unknown command '" + name + "' (help lists them)");
}

bool DebugScript(const std::vector<std::string>& lines, void (*print)(const std::string& line), bool (*goOn)())
{
    // goOn may be null; otherwise it is asked before each command, not during one. A script it
    // ends early still returns true, as false is kept for a command that failed.
    for (size_t i = 0; i < lines.size() && (!goOn || goOn()); ++i) {
        std::vector<std::string> out;
        try {
            DebugCommand(lines[i], out);
        } catch (const std::exception& e) {
            // EDebugError, and the platform's errors of commands others add
            // (a print file that cannot be read).
            for (const std::string& text : out)
                print(text);
            // Told apart because the text of bad_alloc is up to the library and says little to the
            // user.
            const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
            // Numbers count from 1 and include blank and comment lines, so for a command file they
            // match the lines passed in. The first error ends the script.
            print("ERROR " + std::to_string(i + 1) + ": "
                  + (memory ? std::string("out of memory") : PrintableText(e.what(), MessageLimit)));
            return false;
        }
        for (const std::string& text : out)
            print(text);
    }
    return true;
}

// Empty pieces are kept: "step;;state" gives three entries, of which DebugCommand skips the middle
// one, and error numbers still count every piece. There is no quoting, so a ';' splits inside a
// file name or a comment too.
std::vector<std::string> SplitCommands(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = text.find(';', start);
        // For the last piece semicolon is npos, and npos - start is still more than what is left,
        // so substr takes the rest. After a final ';' start equals the size, which substr allows
        // and answers with an empty string.
        lines.push_back(CommandTrim(text.substr(start, semicolon - start)));
        if (semicolon == std::string::npos)
            return lines;
        start = semicolon + 1;
    }
}

std::vector<std::string> ReadCommandFile(const std::string& path) { return ReadDebugLines(path, "command file"); }
