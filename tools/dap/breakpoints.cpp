// The client's breakpoints in the engine: source lines (through the debug
// information's line map), labels, instruction addresses, and data memory.
// Each becomes one engine breakpoint or watchpoint, whose condition and hit
// count are the engine's own; the engine's number is the id the client sees.
// A log point is a breakpoint the run goes on from after logging its text.
#include "dap.h"

#include "commandlanguage.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "engine.h"
#include "expression.h"
#include "symbols.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// The engine stops from the Nth pass on: "N", ">= N" and "> N" say that;
// other forms ("== N", "% N") it cannot keep, and they are refused.
uint64_t HitTarget(const std::string& condition)
{
    std::string text = CommandTrim(condition);
    // Carries the difference between > and >=: "> 3" gives value 3 plus extra 1, so the target is
    // the 4th pass, while ">= 3" and "3" both give 3.
    uint64_t extra = 0;
    // Tested before ">", which is also a prefix of ">="; the other way round, the "=" would stay
    // in the text handed to the expression evaluator.
    if (text.rfind(">=", 0) == 0) {
        text = text.substr(2);
    } else if (text.rfind(">", 0) == 0) {
        text = text.substr(1);
        extra = 1;
    } else if (!text.empty() && !std::isalnum(static_cast<unsigned char>(text[0])) && text[0] != '(') {
        throw EDapError("hit condition '" + condition + "': the engine stops from the Nth pass on; write N or >= N");
    }
    int64_t value = 0;
    std::string error;
    if (!ExprEvaluateText(text, value, error))
        throw EDapError("hit condition '" + condition + "': " + error);
    // Checked before extra is added, so "> -1" is refused although it would come to 0, and the
    // cast below never sees a negative value.
    if (value < 0)
        throw EDapError("hit condition '" + condition + "' must not be negative");
    return uint64_t(value) + extra;
}

// Fills the engine point's condition and hit count from a client's
// breakpoint; raises with the reason the breakpoint stays unverified.
void Conditions(const json& bp, TBreakpoint& point)
{
    // Compiled when the breakpoint is set, so a bad expression is reported in the response to the
    // client and not at the first pass over the address.
    const std::string condition = CommandTrim(ArgString(bp, "condition", false));
    if (!condition.empty()) {
        try {
            point.Condition = ExprCompile(condition);
        } catch (const EDebugError& e) {
            // The callers turn only EDapError into a refused entry, so the engine's error is
            // converted here with the condition's text in front.
            throw EDapError("condition '" + condition + "': " + e.what());
        }
        point.HasCondition = true;
    }
    const std::string hits = ArgString(bp, "hitCondition", false);
    // A blank hit condition leaves the point's default target alone.
    if (!CommandTrim(hits).empty())
        point.HitTarget = HitTarget(hits);
}

// Deletes the engine's points behind a list and empties it. Each set request carries the client's
// complete new list, so the handlers call this first and then build the list afresh.
void Delete(std::vector<TClientPoint>& points)
{
    for (const TClientPoint& p : points)
        if (p.Number != 0) {
            try {
                BreakpointDelete(p.Number);
            } catch (const EDebugError&) {
                // deleted by a command typed in the console meanwhile
            }
        }
    points.clear();
}

// An entry for a breakpoint that could not be set. It has no "id", and DapPlacePendingBreakpoints
// relies on that to tell a refusal from a placed point.
json Refused(const std::string& why)
{
    return {{"verified", false}, {"message", why}, {"reason", "failed"}};
}

// The counterpart of Refused: the engine's number goes out as the id, by which later events and
// stops name this breakpoint.
json Placed(int number, uint16_t address)
{
    return {{"id", number}, {"verified", true}, {"instructionReference", ProgramReference(address)}};
}

// An engine breakpoint at address for the client's bp; the response entry.
// A number held for a breakpoint set before the launch is filled in instead.
json AddBreak(const json& bp, uint16_t address, std::vector<TClientPoint>& into, const std::string& log = "",
              int held = 0)
{
    TBreakpoint point;
    point.Kind = TBreakKind::Break;
    point.Address = address;
    // Runs before anything is changed: if it throws, no engine point is added, a held one stays as
    // it was, and the client list gets no entry.
    Conditions(bp, point);
    int number = held;
    if (held != 0) {
        // The stored point is overwritten as a whole, which also drops the disabled state it was
        // held in. Number must be set before the move, since the client already knows the
        // breakpoint by that id.
        TBreakpoint& kept = BreakpointFind(held);
        point.Number = held;
        kept = std::move(point);
        // This branch edits the stored point through a reference and does not pass through
        // BreakpointAdd, so the change has to be announced separately.
        BreakpointsChanged();
    } else {
        number = BreakpointAdd(std::move(point));
    }
    // The log text is kept on the client's side only; DapLogPointText finds it again by the
    // number.
    into.push_back({number, log});
    return Placed(number, address);
}

// ---- source lines ----

bool SamePath(const std::string& a, const std::string& b)
{
    // weakly_canonical resolves links and ".." as far as the path exists, so different spellings
    // of one file compare equal. The error_code form does not throw for file system errors; a
    // failure on either side counts as a different file.
    std::error_code e1, e2;
    const fs::path pa = fs::weakly_canonical(a, e1), pb = fs::weakly_canonical(b, e2);
    return !e1 && !e2 && pa == pb;
}

bool SameFileName(const std::string& a, const std::string& b)
{
    const std::string x = fs::path(a).filename().string(), y = fs::path(b).filename().string();
    // The size test must come first, because this form of std::equal reads as many characters from
    // y as x has. Case is ignored, so MAIN.ASM matches main.asm.
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// The debug information's file for the editor's path: the same file on disk,
// else the same file name. 0 when none.
uint16_t FileNumberFor(const std::string& path)
{
    // File numbers start at 1 and index Files at n - 1, which leaves 0 free for "none". All files
    // are tried by identity before any is tried by name, so a namesake in another directory cannot
    // win over the real file.
    for (size_t n = 1; n <= DebugInfo.Files.size(); ++n) {
        const std::string found = SourceFilePath(uint16_t(n));
        if (!found.empty() && SamePath(found, path))
            return uint16_t(n);
    }
    for (size_t n = 1; n <= DebugInfo.Files.size(); ++n)
        if (SameFileName(DebugInfo.Files[n - 1], path))
            return uint16_t(n);
    return 0;
}

// The first line at or after line that made code in that file, 0 when none.
uint32_t LineWithCode(uint16_t file, uint32_t line)
{
    uint32_t best = 0;
    for (size_t a = 0; a < DebugInfo.Place.size(); ++a) {
        const TSourcePlace& place = DebugInfo.Place[a];
        // Start[a] == a holds only at an address that begins its own statement, so the later bytes
        // of a statement are passed over.
        if (place.File == file && DebugInfo.Start[a] == a && place.Line >= line && (best == 0 || place.Line < best))
            best = place.Line;
    }
    return best;
}

uint32_t ClientLine(uint32_t line) { return Dap.LinesStartAt1 ? line : line - 1; }
uint32_t OwnLine(int64_t line) { return uint32_t(Dap.LinesStartAt1 ? line : line + 1); }

json SourceOf(const std::string& path) { return {{"name", fs::path(path).filename().string()}, {"path", path}}; }

// One source breakpoint: on the line's first statement, or moved to the
// next line that made code; unverified when there is none.
json PlaceSourcePoint(const std::string& path, const json& bp, std::vector<TClientPoint>& into, int held = 0)
{
    const int64_t asked = ArgInteger(bp, "line", 0, true);
    // Must precede OwnLine, whose cast to uint32_t would turn a negative line into a huge one.
    if (asked < (Dap.LinesStartAt1 ? 1 : 0))
        return Refused("line " + std::to_string(asked) + " is before the first line");
    if (DebugInfo.Path.empty())
        return Refused("no debug information is loaded (asm48 -g writes it beside the image)");
    // Looked up on each call, as the number is an index into the debug information loaded at the
    // moment.
    const uint16_t file = FileNumberFor(path);
    if (file == 0)
        return Refused(fs::path(path).filename().string() + " made none of the firmware's code");
    const uint32_t line = LineWithCode(file, OwnLine(asked));
    if (line == 0)
        return Refused("no code on or after line " + std::to_string(asked));
    // A line can own several statements; the breakpoint goes on the first address in the list.
    // LineWithCode has just found a statement start for this line.
    const std::vector<uint16_t> addresses = LineAddresses(DebugInfo.Files[file - 1], line);
    try {
        json placed = AddBreak(bp, addresses.front(), into, ArgString(bp, "logMessage", false), held);
        // The line really used, which may lie below the one asked for, so that the editor can move
        // its marker: asked for 13 with code only on 12 and 15, the client is told 15.
        placed["line"] = ClientLine(line);
        placed["source"] = SourceOf(path);
        return placed;
    } catch (const EDapError& e) {
        return Refused(e.what());
    }
}

// The client's breakpoints as last sent, for placing them once the debug
// information is there (a client may set them before the launch ends).
std::map<std::string, json> SentSources;

// Replaces all breakpoints of one source file. Before the launch the points are only reserved;
// afterwards each is placed at once. Both ways the response has one entry per requested
// breakpoint, in the request's order.
void SetBreakpoints(const json& request, const json& args)
{
    if (!args.contains("source") || !args["source"].is_object())
        throw EDapError("setBreakpoints: 'source' is missing");
    const std::string path = ArgString(args["source"], "path", false);
    if (path.empty())
        throw EDapError("setBreakpoints: the source has no path (only files on disk take breakpoints)");
    json wanted = args.contains("breakpoints") && args["breakpoints"].is_array() ? args["breakpoints"] : json::array();
    // The older form of the request, a bare array of line numbers, is used only when "breakpoints"
    // is absent. Each number is wrapped as an object so that the loop below handles both forms
    // alike.
    if (!args.contains("breakpoints") && args.contains("lines") && args["lines"].is_array())
        for (const json& line : args["lines"])
            wanted.push_back({{"line", line}});
    // Keyed by the path exactly as the client spells it; the indexing creates an empty list for a
    // path not seen before.
    std::vector<TClientPoint>& points = Dap.SourcePoints[path];
    Delete(points);
    json answers = json::array();
    for (const json& bp : wanted) {
        if (!bp.is_object()) {
            answers.push_back(Refused("not a breakpoint"));
            continue;
        }
        if (!Dap.Launched) {
            // Held by a number of its own, placed when the launch has loaded
            // the debug information; a breakpoint event tells the client.
            TBreakpoint held;
            // Disabled because it has no address yet: it exists to reserve a number that can be
            // given to the client as a lasting id.
            held.Enabled = false;
            const int number = BreakpointAdd(held);
            points.push_back({number, ""});
            answers.push_back({{"id", number}, {"verified", false}, {"message", "placed when the firmware is launched"},
                               {"reason", "pending"}});
            continue;
        }
        answers.push_back(PlaceSourcePoint(path, bp, points));
    }
    // The normalised list is stored, so entries that came as bare line numbers are replayed as
    // objects too.
    SentSources[path] = wanted;
    DapSendResponse(request, {{"breakpoints", answers}});
}

// ---- labels and instructions ----

void SetFunctionBreakpoints(const json& request, const json& args)
{
    Delete(Dap.FunctionPoints);
    json answers = json::array();
    const json list = args.contains("breakpoints") && args["breakpoints"].is_array() ? args["breakpoints"] : json::array();
    for (const json& bp : list) {
        // The try block is inside the loop, so a refused name costs only its own entry and the
        // remaining breakpoints are still set.
        try {
            const std::string name = CommandTrim(ArgString(bp, "name"));
            uint16_t address = 0;
            // Labels are tried first, so a name that is both a label and a valid expression means
            // the label.
            if (!SymbolAddress(name, address)) {
                // An expression that names an address (SELPEN+3) is taken too.
                int64_t value = 0;
                std::string error;
                if (!ExprEvaluateText(name, value, error))
                    throw EDapError("no label '" + name + "'");
                // Checked on the 64-bit value, before the cast to uint16_t could wrap an address
                // such as 1000H to a valid-looking one.
                if (value < 0 || value > 0xFFF)
                    throw EDapError("'" + name + "' is outside program memory 000-FFF");
                address = uint16_t(value);
            }
            answers.push_back(AddBreak(bp, address, Dap.FunctionPoints));
        } catch (const EDapError& e) {
            answers.push_back(Refused(e.what()));
        }
    }
    DapSendResponse(request, {{"breakpoints", answers}});
}

void SetInstructionBreakpoints(const json& request, const json& args)
{
    Delete(Dap.InstructionPoints);
    json answers = json::array();
    const json list = args.contains("breakpoints") && args["breakpoints"].is_array() ? args["breakpoints"] : json::array();
    for (const json& bp : list) {
        try {
            // The reference may name data memory as well as program memory, and only the latter
            // can hold an instruction breakpoint.
            const TMemoryPlace place = ParseMemoryReference(ArgString(bp, "instructionReference"));
            if (place.Data)
                throw EDapError("an instruction breakpoint needs a program memory address");
            // The offset may be negative, so the range is tested on the signed sum: reference 100H
            // with offset -2 gives 0FEH.
            const int64_t address = place.Address + ArgInteger(bp, "offset", 0);
            if (address < 0 || address > 0xFFF)
                throw EDapError("address outside program memory 000-FFF");
            answers.push_back(AddBreak(bp, uint16_t(address), Dap.InstructionPoints));
        } catch (const EDapError& e) {
            answers.push_back(Refused(e.what()));
        }
    }
    DapSendResponse(request, {{"breakpoints", answers}});
}

// The arguments are ignored: whatever filters a client sends, the answer is an empty list.
void SetExceptionBreakpoints(const json& request, const json&)
{
    // The 8050 raises nothing: no filters are offered, none are kept.
    DapSendResponse(request, {{"breakpoints", json::array()}});
}

// ---- data memory ----

// dataId "ram:21" or "ram:21-24" (hex): the cells a watchpoint covers.
std::string DataId(uint8_t first, uint8_t last)
{
    // Only the first two characters of HexWord's text are used, because ParseDataId accepts
    // nothing but the number itself on either side of the dash.
    std::string id = "ram:" + HexWord(first, 2).substr(0, 2);
    if (last != first)
        id += "-" + HexWord(last, 2).substr(0, 2);
    return id;
}

// Reverses DataId. The ids come back from the client, so every part is checked; first and last are
// written only when the whole id is valid.
bool ParseDataId(const std::string& id, uint8_t& first, uint8_t& last)
{
    if (id.rfind("ram:", 0) != 0)
        return false;
    const std::string range = id.substr(4);
    const size_t dash = range.find('-');
    try {
        size_t used = 0;
        // Without a dash, substr(0, npos) is the whole range and b below stays equal to a, which
        // makes a single cell.
        const unsigned long a = std::stoul(range.substr(0, dash), &used, 16);
        // stoul stops quietly at the first character that is no hex digit, so the count it used is
        // compared with the length: "21H" uses 2 of 3 and is rejected.
        if (used != range.substr(0, dash).size())
            return false;
        unsigned long b = a;
        if (dash != std::string::npos) {
            b = std::stoul(range.substr(dash + 1), &used, 16);
            // The length of the part after the dash: for "21-24" it is 5 - 2 - 1 = 2.
            if (used != range.size() - dash - 1)
                return false;
        }
        if (a > 0xFF || b > 0xFF || b < a)
            return false;
        first = uint8_t(a);
        last = uint8_t(b);
        return true;
    } catch (const std::exception&) {
        // stoul throws when there are no digits or the number is too large; both simply mean that
        // this is no valid id.
        return false;
    }
}

// The data memory cell a name stands for: a data name, R0-R7 of the bank in
// use, or an expression giving an address.
bool DataAddress(const std::string& name, bool asAddress, int64_t& address, std::string& why)
{
    const std::string text = CommandTrim(name);
    uint32_t value = 0;
    // A data name wins over the register and expression readings below. With asAddress set, all
    // three name forms are skipped and the text is taken as an expression.
    if (!asAddress && DataNameValue(text, value) && value <= 0xFF) {
        address = value;
        return true;
    }
    if (!asAddress && text.size() == 2 && std::toupper(static_cast<unsigned char>(text[0])) == 'R' && text[1] >= '0'
        && text[1] <= '7') {
        // The register banks start at cells 0 and 24, so R3 is cell 3 in bank 0 and 27 (1BH) in
        // bank 1. The bank is read now; the resulting address does not follow a later bank switch.
        address = Cpu->RB * 24 + (text[1] - '0');
        return true;
    }
    // Takes the text between the brackets: "RAM[21H]" has 8 characters, so 3 are taken from
    // position 4. Passing true makes the index an expression, not a name.
    if (!asAddress && text.rfind("RAM[", 0) == 0 && text.back() == ']')
        return DataAddress(text.substr(4, text.size() - 5), true, address, why);
    if (!ExprEvaluateText(text, address, why))
        return false;
    if (address < 0 || address > 0xFF) {
        why = "'" + text + "' is outside data memory 00-FF";
        return false;
    }
    return true;
}

void DataBreakpointInfo(const json& request, const json& args)
{
    const std::string name = ArgString(args, "name");
    int64_t address = 0;
    std::string why;
    const int64_t bytes = ArgInteger(args, "bytes", 1);
    // DataAddress must run first, as it sets address. The end may be exactly 100H: 2 bytes at FEH
    // fit, 3 do not. If only the size is wrong, why is still empty and the general text below is
    // sent.
    if (!DataAddress(name, ArgBool(args, "asAddress", false), address, why) || bytes < 1 || address + bytes > 0x100) {
        DapSendResponse(request, {{"dataId", nullptr},
                                  {"description", why.empty() ? "'" + name + "' does not fit in data memory" : why}});
        return;
    }
    // Both ends are inclusive: 4 bytes at 20H give 20H to 23H.
    const uint8_t first = uint8_t(address), last = uint8_t(address + bytes - 1);
    std::string description = "RAM " + HexWord(first, 2);
    if (last != first)
        description += "-" + HexWord(last, 2);
    // Only the first cell is looked up, so a range is described by the name at its start.
    const std::string label = DataNameAt(first);
    if (!label.empty())
        description = label + " (" + description + ")";
    // The id holds nothing but cell addresses, so setDataBreakpoints can decode it without any
    // record of this request, and the client may keep it.
    DapSendResponse(request, {{"dataId", DataId(first, last)},
                              {"description", description},
                              {"accessTypes", {"read", "write", "readWrite"}},
                              {"canPersist", true}});
}

void SetDataBreakpoints(const json& request, const json& args)
{
    // DataPoints holds bare numbers, as data breakpoints have no log text, so Delete does not fit.
    // A point already gone from the engine is skipped.
    for (int number : Dap.DataPoints) {
        try {
            BreakpointDelete(number);
        } catch (const EDebugError&) {
        }
    }
    Dap.DataPoints.clear();
    json answers = json::array();
    const json list = args.contains("breakpoints") && args["breakpoints"].is_array() ? args["breakpoints"] : json::array();
    for (const json& bp : list) {
        try {
            TBreakpoint point;
            point.Kind = TBreakKind::WatchRam;
            if (!ParseDataId(ArgString(bp, "dataId"), point.First, point.Last))
                throw EDapError("not a data breakpoint id of this adapter (dataBreakpointInfo gives them)");
            const std::string access = ArgString(bp, "accessType", false);
            // Without an access type the watchpoint stops on writes only.
            if (access.empty() || access == "write")
                point.Access = AccessWrite;
            else if (access == "read")
                point.Access = AccessRead;
            else if (access == "readWrite")
                point.Access = AccessRead | AccessWrite;
            else
                throw EDapError("access type '" + access + "' (read, write or readWrite)");
            Conditions(bp, point);
            // Reached only when the id, the access type and the conditions are all valid, so a
            // refused entry leaves nothing in the engine or in DataPoints.
            const int number = BreakpointAdd(std::move(point));
            Dap.DataPoints.push_back(number);
            answers.push_back({{"id", number}, {"verified", true}});
        } catch (const EDapError& e) {
            answers.push_back(Refused(e.what()));
        }
    }
    DapSendResponse(request, {{"breakpoints", answers}});
}

// ---- jumping to a line ----

// The statements of the line (or of the next line with code), as places PC
// can be set to; an id is the address plus one.
void GotoTargets(const json& request, const json& args)
{
    if (!args.contains("source") || !args["source"].is_object())
        throw EDapError("gotoTargets: 'source' is missing");
    const std::string path = ArgString(args["source"], "path");
    const uint16_t file = FileNumberFor(path);
    if (file == 0)
        throw EDapError(fs::path(path).filename().string() + " made none of the firmware's code");
    const int64_t asked = ArgInteger(args, "line", 0, true);
    // A line before the first becomes 0, which is reported as having no code; it must not reach
    // OwnLine, whose unsigned cast would wrap a negative number.
    const uint32_t line = asked < (Dap.LinesStartAt1 ? 1 : 0) ? 0 : LineWithCode(file, OwnLine(asked));
    if (line == 0)
        throw EDapError("no code on or after line " + std::to_string(asked));
    json targets = json::array();
    for (uint16_t address : LineAddresses(DebugInfo.Files[file - 1], line)) {
        const std::string name = SymbolName(address);
        // The offset of one keeps 0 from being an id, so a target at address 000 has id 1 and Goto
        // takes the one off again.
        targets.push_back({{"id", address + 1},
                           {"label", (name.empty() ? std::string() : name + " ") + HexWord(address, 3)},
                           {"line", ClientLine(line)},
                           {"instructionPointerReference", ProgramReference(address)}});
    }
    DapSendResponse(request, {{"targets", targets}});
}

void Goto(const json& request, const json& args)
{
    if (Dap.Terminated)
        throw EDapError("goto: the session has ended");
    const int64_t id = ArgInteger(args, "targetId", 0, true);
    // Ids 1 to RomSize stand for addresses 0 to RomSize - 1. Any such address is accepted, whether
    // or not gotoTargets listed it.
    if (id < 1 || id > RomSize)
        throw EDapError("goto: no target " + std::to_string(id) + " (gotoTargets gives them)");
    try {
        ExprAssign("PC", id - 1);
    } catch (const EDebugError& e) {
        throw EDapError(e.what());
    }
    // The request is answered before the stop is reported; the stop event then makes the client
    // fetch its view again at the new PC.
    DapSendResponse(request);
    DapOutput("PC set to " + HexWord(unsigned(id - 1), 3) + "\n");
    DapReportStop("goto", "");
}

bool Holds(const std::vector<TClientPoint>& points, int number)
{
    return std::any_of(points.begin(), points.end(), [&](const TClientPoint& p) { return p.Number == number; });
}

} // namespace

// Among these handlers only SetBreakpoints tests Dap.Launched, and only Goto tests Dap.Terminated;
// keep that in mind when changing a row's flags.
const TDapRequest BreakpointRequests[] = {
    {"setBreakpoints", SetBreakpoints, false, TWhileRunning::Interrupt},
    {"setFunctionBreakpoints", SetFunctionBreakpoints, true, TWhileRunning::Interrupt},
    {"setInstructionBreakpoints", SetInstructionBreakpoints, true, TWhileRunning::Interrupt},
    {"setExceptionBreakpoints", SetExceptionBreakpoints, false, TWhileRunning::Answer},
    {"dataBreakpointInfo", DataBreakpointInfo, true, TWhileRunning::Interrupt},
    {"setDataBreakpoints", SetDataBreakpoints, true, TWhileRunning::Interrupt},
    {"gotoTargets", GotoTargets, true, TWhileRunning::Refuse},
    {"goto", Goto, true, TWhileRunning::Refuse},
};
const size_t BreakpointRequestCount = std::size(BreakpointRequests);

// Places what SetBreakpoints held back, so it must run after the debug information is loaded. The
// responses went out long before, hence each result is sent as an event.
void DapPlacePendingBreakpoints()
{
    for (auto& [path, points] : Dap.SourcePoints) {
        // PlaceSourcePoint appends to points, so the old list is moved out first; the clear gives
        // the moved-from vector a definite empty state.
        const std::vector<TClientPoint> held = std::move(points);
        points.clear();
        const json& wanted = SentSources[path];
        for (size_t i = 0; i < held.size() && i < wanted.size(); ++i) {
            json answer = wanted[i].is_object() ? PlaceSourcePoint(path, wanted[i], points, held[i].Number)
                                                : Refused("not a breakpoint");
            // No id means a refusal. The reserved engine point is removed, but its number still
            // goes into the event, because the client can match the event to its breakpoint only
            // by that id.
            if (!answer.contains("id")) {
                BreakpointDelete(held[i].Number);
                answer["id"] = held[i].Number;
            }
            DapSendEvent("breakpoint", {{"reason", "changed"}, {"breakpoint", answer}});
        }
    }
}

// Drops only the remembered requests; points already in the engine stay until
// DapDeleteClientBreakpoints removes them.
void DapForgetBreakpoints()
{
    SentSources.clear();
}

// Works from the client lists alone, so breakpoints made by console commands survive. The paths
// stay as keys in SourcePoints, with empty lists.
void DapDeleteClientBreakpoints()
{
    for (auto& [path, points] : Dap.SourcePoints)
        Delete(points);
    Delete(Dap.FunctionPoints);
    Delete(Dap.InstructionPoints);
    for (int number : Dap.DataPoints) {
        try {
            BreakpointDelete(number);
        } catch (const EDebugError&) {
        }
    }
    Dap.DataPoints.clear();
}

// Tells the client's points from those made in the console. Points held for the launch count as
// well, since they are in SourcePoints.
bool DapIsClientBreakpoint(int number)
{
    for (const auto& [path, points] : Dap.SourcePoints)
        if (Holds(points, number))
            return true;
    return Holds(Dap.FunctionPoints, number) || Holds(Dap.InstructionPoints, number)
        || std::find(Dap.DataPoints.begin(), Dap.DataPoints.end(), number) != Dap.DataPoints.end();
}

// Any number in neither list, source and data points included, gets the plain reason.
const char* DapBreakReason(int number)
{
    if (Holds(Dap.FunctionPoints, number))
        return "function breakpoint";
    if (Holds(Dap.InstructionPoints, number))
        return "instruction breakpoint";
    return "breakpoint";
}

// Builds the text of a log point. False, with text untouched, means the number has no log message.
// Only SourcePoints is searched, because PlaceSourcePoint alone passes a message to AddBreak.
bool DapLogPointText(int number, std::string& text)
{
    for (const auto& [path, points] : Dap.SourcePoints)
        for (const TClientPoint& p : points)
            if (p.Number == number && !p.LogMessage.empty()) {
                // {EXPR} is replaced by its value in hex; {{ and }} stand for braces.
                text.clear();
                const std::string& m = p.LogMessage;
                for (size_t i = 0; i < m.size(); ++i) {
                    // Doubled braces come first, or "{{" would be taken for the start of an
                    // expression. The i++ here and the loop's own ++i together step over both
                    // characters.
                    if ((m[i] == '{' || m[i] == '}') && i + 1 < m.size() && m[i + 1] == m[i]) {
                        text += m[i++];
                        continue;
                    }
                    // npos covers ordinary characters and also a "{" that is never closed; both
                    // are copied as they stand.
                    const size_t close = m[i] == '{' ? m.find('}', i) : std::string::npos;
                    if (close == std::string::npos) {
                        text += m[i];
                        continue;
                    }
                    // In "A={A}!" the brace is at 2 and close is 4, so one character is taken from
                    // position 3. Setting i to close below makes the loop go on at "!".
                    const std::string expr = m.substr(i + 1, close - i - 1);
                    int64_t value = 0;
                    std::string error;
                    // A failing expression does not spoil the message: its text and the error
                    // appear in braces at its place, and the rest is still logged.
                    text += ExprEvaluateText(expr, value, error) ? HexWord(unsigned(value), 2)
                                                                 : "{" + expr + ": " + error + "}";
                    i = close;
                }
                return true;
            }
    return false;
}
