// The profiler's, coverage's and the trace log's commands:
//   profile on|off|reset|top [n]|waits [n]|save FILE
//   coverage on|off|reset|save FILE     (alone: what has run)
//   trace FILE [if EXPR] [limit BYTES] | trace off
#include "profilecommands.h"

#include "profile.h"

#include "commandlanguage.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "expression.h"

#include <cctype>
#include <cstdio>

namespace {

// The first word in lower case, and the rest.
std::string SplitWord(const std::string& text, std::string& rest) { return CommandLower(CommandWord(text, rest)); }

// Evaluates an optional numeric argument as a debugger expression. Absent text gives the fallback
// unchecked, while zero or a negative result throws.
uint64_t Count(const std::string& text, uint64_t fallback)
{
    if (text.empty())
        return fallback;
    const int64_t n = ExprEval(ExprCompile(text));
    // This must come before the cast, since -1 as uint64_t would become 18446744073709551615 and
    // pass for a huge count.
    if (n < 1)
        throw EDebugError("the count must be at least 1");
    return uint64_t(n);
}

// A whole of 0 gives 0.0 instead of dividing by zero, as before anything has been counted. 1 of 8
// gives " 12.5%", and even "100.0%" is six characters, the width of the SELF% column.
std::string Percent(uint64_t part, uint64_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f%%", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return text;
}

void Top(uint64_t n, std::vector<std::string>& out)
{
    const uint64_t total = ProfileTotalInstructions();
    out.push_back("PROFILE " + std::to_string(total) + " instructions" + (ProfileOn ? "" : " (off)"));
    // The columns and their gaps take 94 characters. A name over 16 shifts the rest to the right,
    // and snprintf cuts the line at 199 instead of overrunning the buffer.
    char line[200];
    std::snprintf(line, sizeof line, "%-16s %9s %12s %6s %12s %12s %10s %10s", "ROUTINE", "CALLS", "SELF", "SELF%",
                  "INCLUSIVE", "SELF_CYCLES", "SHORTEST", "LONGEST");
    out.push_back(line);
    const std::vector<TRoutineCost> routines = ProfileRoutines();
    // The list comes sorted by self instructions, so stopping at n keeps the costliest routines.
    for (size_t i = 0; i < routines.size() && i < n; ++i) {
        const TRoutineCost& r = routines[i];
        // The arguments must keep the order of the header above. The casts match %llu wherever
        // uint64_t is another type, and the string from Percent lives until the call ends.
        std::snprintf(line, sizeof line, "%-16s %9llu %12llu %6s %12llu %12llu %10llu %10llu", r.Name.c_str(),
                      (unsigned long long)r.Calls, (unsigned long long)r.SelfInstructions,
                      Percent(r.SelfInstructions, total).c_str(), (unsigned long long)r.InclusiveInstructions,
                      (unsigned long long)r.SelfCycles, (unsigned long long)r.ShortestCall,
                      (unsigned long long)r.LongestCall);
        out.push_back(line);
    }
}

void CmdProfile(const std::string& args, std::vector<std::string>& out)
{
    std::string rest;
    const std::string word = SplitWord(args, rest);
    if (word == "on" || word == "off") {
        ProfileSetOn(word == "on");
        out.push_back(std::string("PROFILE ") + word);
    } else if (word == "reset") {
        ProfileReset();
        out.push_back("PROFILE reset");
    } else if (word == "top" || word.empty()) {
        // A bare "profile" lands here with an empty rest, so it shows the top 10.
        Top(Count(rest, 10), out);
    } else if (word == "waits") {
        const std::vector<THostWait> waits = ProfileWaits();
        // Evaluated before the first line goes out, so a bad count throws without leaving half a
        // report.
        const uint64_t n = Count(rest, 10);
        out.push_back("WAITS " + std::to_string(waits.size()) + " kept");
        for (size_t i = 0; i < waits.size() && i < n; ++i)
            out.push_back("WAIT " + std::to_string(waits[i].Instructions) + " after byte "
                          + std::to_string(waits[i].Byte) + " '" + waits[i].Command + "' in " + waits[i].Routine);
    } else if (word == "save" && !rest.empty()) {
        // The image the debug information belongs to names the object.
        std::string image = "pltrom.bin";
        // "pltrom.dbg" gives "pltrom.bin". The size test keeps the subtraction from wrapping on
        // short paths, and a path of another form leaves the default name.
        if (DebugInfo.Path.size() > 4 && DebugInfo.Path.substr(DebugInfo.Path.size() - 4) == ".dbg")
            image = DebugInfo.Path.substr(0, DebugInfo.Path.size() - 4) + ".bin";
        ProfileWriteCallgrind(rest, image, "plotter8050");
        out.push_back("PROFILE saved to " + rest);
    } else {
        // "save" without a file name also ends here.
        throw EDebugError("profile on|off|reset|top [n]|waits [n]|save FILE");
    }
}

// on, off, reset and a bare "coverage" all go on to the summary line, so the user sees the state
// that results. Only save returns early.
void CmdCoverage(const std::string& args, std::vector<std::string>& out)
{
    std::string rest;
    const std::string word = SplitWord(args, rest);
    if (word == "on" || word == "off")
        CoverageSetOn(word == "on");
    else if (word == "reset")
        CoverageReset();
    else if (word == "save" && !rest.empty()) {
        CoverageWriteLcov(rest);
        out.push_back("COVERAGE saved to " + rest);
        return;
    } else if (!word.empty())
        throw EDebugError("coverage on|off|reset|save FILE");
    int ran = 0, jumps = 0, both = 0;
    for (int a = 0; a < RomSize; ++a) {
        const uint8_t bits = CoverageAt(uint16_t(a));
        ran += (bits & CoverRan) != 0;
        // Only jumps that ran are counted, so both <= jumps <= ran. Without a Cpu, opcode 0 stands
        // in for the ROM byte.
        if (bits & CoverRan && IsConditionalJump(Cpu ? Cpu->Rom[a] : 0)) {
            ++jumps;
            // Both bits must be set: 7 (ran, taken, fell) counts, while 3 (ran, taken) masks to 2
            // and does not.
            both += (bits & (CoverTaken | CoverFell)) == (CoverTaken | CoverFell);
        }
    }
    out.push_back(std::string("COVERAGE ") + (CoverageOn ? "on" : "off") + " ran=" + std::to_string(ran)
                  + " jumps=" + std::to_string(jumps) + " both_ways=" + std::to_string(both));
}

constexpr uint64_t TraceDefaultLimit = 1ull << 30;

void CmdTrace(const std::string& args, std::vector<std::string>& out)
{
    std::string rest;
    const std::string t = CommandTrim(args);
    if (t.empty())
        throw EDebugError("trace FILE [if EXPR] [limit BYTES] | trace off");
    const std::string lower = CommandLower(t);
    // The whole argument must be "off", in any case, so "off" followed by clauses names a file.
    if (lower == "off") {
        const std::string line = TraceLogStop();
        out.push_back(line.empty() ? "TRACE off" : line);
        return;
    }
    // FILE, then the optional clauses; the file name ends at the first blank.
    const size_t blank = t.find_first_of(" \t");
    const std::string path = t.substr(0, blank);
    std::string clauses = blank == std::string::npos ? "" : CommandTrim(t.substr(blank));
    uint64_t limit = TraceDefaultLimit;
    std::string condition;
    std::string lowerClauses = CommandLower(clauses);
    // The last "limit " is the one taken, leaving an earlier one inside the condition. In "if p1
    // == 3 limit 1000" it is found at 11, the count starts at 17 and "if p1 == 3" remains.
    const size_t limitAt = lowerClauses.rfind("limit ");
    // A blank or the start must precede it, so a longer word ending in "limit" is not split.
    if (limitAt != std::string::npos && (limitAt == 0 || std::isspace(static_cast<unsigned char>(clauses[limitAt - 1])))) {
        limit = Count(CommandTrim(clauses.substr(limitAt + 6)), 1);
        clauses = CommandTrim(clauses.substr(0, limitAt));
        // Keeps the lower-case copy in step with the shortened clauses for the test of "if "
        // below.
        lowerClauses = lowerClauses.substr(0, clauses.size());
    }
    if (!clauses.empty()) {
        if (lowerClauses.rfind("if ", 0) != 0)
            throw EDebugError("trace FILE [if EXPR] [limit BYTES]: '" + clauses + "' is neither");
        // Cut from the text as typed, not the lower-case copy, so names in the expression keep
        // their case.
        condition = CommandTrim(clauses.substr(3));
    }
    TraceLogStart(path, condition, limit);
    out.push_back("TRACE to " + path + (condition.empty() ? "" : " if " + condition) + " limit "
                  + std::to_string(limit) + " bytes");
}

} // namespace

// The handlers are local to this source, so the command table can reach them only through this
// call.
void ProfileRegisterCommands()
{
    RegisterCommand({"profile", CmdProfile, "profile on|off|reset|top [n]|waits [n]|save FILE"});
    RegisterCommand({"coverage", CmdCoverage, "coverage [on|off|reset|save FILE]"});
    RegisterCommand({"trace", CmdTrace, "trace FILE [if EXPR] [limit BYTES] | trace off"});
}
