// What the client reads and changes of the stopped machine: the stack, the
// scopes and their variables, expressions and commands, the two memories and
// the disassembly, and the sources the debug information names.
#include "dap.h"

#include "callstack.h"
#include "commandlanguage.h"
#include "dasm48.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "expression.h"
#include "machinestate.h"
#include "plotter.h"
#include "printjob.h"
#include "symbols.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// ---- numbers and memory references ----

std::string Base64(const uint8_t* bytes, size_t count)
{
    // Three bytes make a group of 24 bits, cut into four digits of six bits. Bytes past the end
    // count as zero, and their digits become '=' instead: the single byte 3Bh gives n = 3B0000h,
    // whose digits are 14, 48 and two missing ones, so "Ow==". A count of 0 gives an empty text.
    static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < count; i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < count ? uint32_t(bytes[i + 1]) << 8 : 0)
                         | (i + 2 < count ? bytes[i + 2] : 0);
        text += Digits[n >> 18 & 63];
        text += Digits[n >> 12 & 63];
        text += i + 1 < count ? Digits[n >> 6 & 63] : '=';
        text += i + 2 < count ? Digits[n & 63] : '=';
    }
    return text;
}

std::vector<uint8_t> FromBase64(const std::string& text)
{
    // Each digit pushes six bits in at the low end, and a byte is taken off whenever eight or more
    // are waiting. For "Ow==" the digits 14 and 48 make bits = 3B0h with have = 12; shifting right
    // by 4 yields 3Bh.
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int have = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else if (ch == '=' || ch == '\n' || ch == '\r') continue;
        else throw EDapError("'data' is not base64");
        // Bits already taken are not cleared: they move up and fall off the 32-bit value, and the
        // cast to uint8_t below cuts away whatever still stands above the byte.
        bits = bits << 6 | uint32_t(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            bytes.push_back(uint8_t(bits >> have));
        }
    }
    // Fewer than eight bits left over are dropped. Padding and line breaks were skipped wherever
    // they stood, so a text without its '=' decodes just the same.
    return bytes;
}

std::string ClientAddress(int64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(address));
    return text;
}

// ---- the stack ----

uint32_t ClientLine(uint32_t line) { return Dap.LinesStartAt1 ? line : line - 1; }

// Finds the source of a program address through the debug information. File numbers start at 1,
// with 0 for an address that no statement covers. Without a file or a path on disk the result is
// null and line stays 0, so callers test the result before using line.
json SourceAt(uint16_t address, uint32_t& line)
{
    line = 0;
    const TSourcePlace& place = DebugInfo.Place[address & 0xFFF];
    if (place.File == 0)
        return nullptr;
    const std::string path = SourceFilePath(place.File);
    if (path.empty())
        return nullptr;
    line = ClientLine(place.Line);
    return {{"name", fs::path(path).filename().string()}, {"path", path}};
}

// Builds one stack frame. Line and column stay 0 when the address has no source, and the
// instruction reference, which is set in either case, still lets the client show the disassembly
// there.
json Frame(int id, const std::string& name, uint16_t address)
{
    uint32_t line = 0;
    json frame = {{"id", id}, {"name", name}, {"line", 0}, {"column", 0},
                  {"instructionPointerReference", ProgramReference(address)}};
    json source = SourceAt(address, line);
    if (!source.is_null()) {
        frame["source"] = std::move(source);
        frame["line"] = line;
        frame["column"] = Dap.ColumnsStartAt1 ? 1 : 0;
    }
    return frame;
}

std::string PlaceName(uint16_t address)
{
    const std::string name = SymbolName(address);
    return name.empty() ? HexWord(address, 3) : name;
}

// Innermost first: where PC stands, then each CALL that the stack returns
// to. An entry the timer interrupt pushed gets a label frame of its own
// above the instruction it interrupted.
json Frames()
{
    // Ids are numbered afresh from 1 on every call, with the innermost frame always 1.
    json frames = json::array();
    const uint16_t pc = uint16_t(Cpu->PC & 0xFFF);
    frames.push_back(Frame(1, PlaceName(pc), pc));
    int id = 2;
    for (const TCallFrame& f : CallStackFrames(Cpu->Ram, Cpu->PSW, Cpu->Rom)) {
        if (f.ByInterrupt) {
            // The label frame has no instruction reference and no source, since it stands for the
            // interrupt and not for a place in the program. It takes an id from the same counter,
            // so one stack entry uses two ids here.
            frames.push_back({{"id", id++},
                              {"name", "timer interrupt (stack entry " + std::to_string(f.Slot) + ")"},
                              {"line", 0},
                              {"column", 0},
                              {"presentationHint", "label"}});
            frames.push_back(Frame(id++, PlaceName(f.ReturnAddress) + " (interrupted)", f.ReturnAddress));
        } else {
            // The frame stands on the CALL itself and not on the return address, which may already
            // belong to the next source line.
            frames.push_back(Frame(id++, PlaceName(f.CallAddress), f.CallAddress));
        }
    }
    return frames;
}

void StackTrace(const json& request, const json& args)
{
    // The whole stack is built each time and then cut to the window asked for, so that totalFrames
    // is the full depth. With startFrame 1 and levels 2 the client gets the second and third
    // frames; levels of 0 or less means all from the start on.
    const json frames = Frames();
    const int64_t start = std::max<int64_t>(0, ArgInteger(args, "startFrame", 0));
    const int64_t levels = ArgInteger(args, "levels", 0);
    json picked = json::array();
    for (int64_t i = start; i < int64_t(frames.size()) && (levels <= 0 || i < start + levels); ++i)
        picked.push_back(frames[size_t(i)]);
    DapSendResponse(request, {{"stackFrames", picked}, {"totalFrames", frames.size()}});
}

// ---- scopes and variables ----

enum TScopeRef : int { RefRegisters = 1, RefFlags, RefPorts, RefPen, RefData, RefJob, RefStack, RefAllData };

// A variable of a scope: its name, the expression that reads it and, when
// the engine's set can change it, that target (the same name).
struct TField {
    // Also the key by which the client names the variable in setVariable; FindField compares it
    // exactly, case included.
    const char* Name;
    // Used in both directions: Read evaluates it, SetVariable assigns to it.
    const char* Expression;
    bool Settable;
    // Picks the format in FieldValue. The value 1 prints a plain decimal number, which is why SP
    // has it as well as the single bits.
    int Digits;   // 2: a byte, 1: a bit, 3: an address
};

const TField RegisterFields[] = {
    {"A", "A", true, 2},     {"R0", "R0", true, 2},   {"R1", "R1", true, 2},   {"R2", "R2", true, 2},
    {"R3", "R3", true, 2},   {"R4", "R4", true, 2},   {"R5", "R5", true, 2},   {"R6", "R6", true, 2},
    {"R7", "R7", true, 2},   {"PSW", "PSW", true, 2}, {"SP", "SP", true, 1},   {"MB", "MB", true, 1},
    {"PC", "PC", true, 3},   {"T", "T", true, 2},     {"@R0", "@R0", true, 2}, {"@R1", "@R1", true, 2},
};
const TField FlagFields[] = {
    {"C", "C", true, 1}, {"AC", "AC", true, 1}, {"F0", "F0", true, 1},
    {"F1", "F1", true, 1}, {"BS", "BS", true, 1}, {"TF", "TF", true, 1},
};
const TField PortFields[] = {
    {"BUS", "BUS", true, 2}, {"P1", "P1", true, 2}, {"P2", "P2", true, 2}, {"P4", "P4", true, 2},
    {"P5", "P5", true, 2},   {"P6", "P6", true, 2}, {"P7", "P7", true, 2}, {"T0", "T0", true, 1},
    {"T1", "T1", true, 1},   {"INT", "INT", true, 1},
};

// The error text is dropped because the expressions come from the fixed tables above. Text typed
// by the user goes through Evaluate, which turns a failure into a refusal.
int64_t Read(const char* expression)
{
    int64_t value = 0;
    std::string error;
    ExprEvaluateText(expression, value, error);
    return value;
}

// Formats by Digits: 1 as a decimal number, 3 as a three-digit address followed by its symbol when
// there is one, anything else as a byte such as "3Bh (59)".
std::string FieldValue(const TField& field)
{
    const int64_t v = Read(field.Expression);
    if (field.Digits == 1)
        return std::to_string(v);
    if (field.Digits == 3) {
        const std::string name = SymbolName(uint16_t(v & 0xFFF));
        return HexWord(unsigned(v), 3) + (name.empty() ? "" : " " + name);
    }
    return HexByte(uint8_t(v));
}

// A ref of 0 tells the client that the variable has no children; any other value is a TScopeRef
// that it can pass to a variables request to open it. An empty evaluateName is left out of the
// object.
json Variable(const std::string& name, const std::string& value, const std::string& evaluateName = "", int ref = 0)
{
    json v = {{"name", name}, {"value", value}, {"variablesReference", ref}};
    if (!evaluateName.empty())
        v["evaluateName"] = evaluateName;
    return v;
}

// The array is taken by reference so that its length comes from its type: a row added to a table
// is listed without a count to keep in step.
template <size_t N>
json FieldVariables(const TField (&fields)[N])
{
    json list = json::array();
    for (const TField& f : fields)
        list.push_back(Variable(f.Name, FieldValue(f), f.Expression));
    return list;
}

// Indexed by the holder position, which PenVariables masks to 0-3 so that it stays inside the four
// names.
const char* const PenColourNames[4] = {"black", "blue", "green", "red"};

json PenVariables()
{
    // The values come straight from the plotter's state. The latch and the motor phases carry no
    // expression, so the client gets no evaluateName for them.
    return json::array({
        Variable("X", std::to_string(PenX), "PENX"),
        Variable("Y", std::to_string(PenY), "PENY"),
        Variable("pen", PenDown ? "down" : "up", "PENDOWN"),
        Variable("holder", std::to_string(PenIndex & 3) + " " + PenColourNames[PenIndex & 3], "PEN"),
        Variable("pen-change latch", PenChangeLatch ? "set" : "clear"),
        Variable("motor phases", "X " + HexWord(LastXPhase, 2) + " Y " + HexWord(LastYPhase, 2)),
    });
}

// The name has the form "HELD (21h)", and SetVariable reads the address back out of the brackets,
// so the two must change together. Cutting the five characters "data:" off the reference
// "data:0x21" leaves the number for the expression RAM[0x21].
json DataVariable(uint8_t address, const std::string& name)
{
    json v = Variable(name + " (" + HexWord(address, 2) + ")", HexByte(Cpu->Ram[address]),
                      "RAM[" + DataReference(address).substr(5) + "]");
    v["memoryReference"] = DataReference(address);
    return v;
}

// Lists only the cells that have a name, from 20h up: below that lie the 8050's register banks and
// stack, which have views of their own. The last entry opens the whole memory.
json DataVariables()
{
    json list = json::array();
    // The counter is wider than a byte on purpose: a uint8_t would wrap from FFh to 0 and the loop
    // would not end.
    for (unsigned a = 0x20; a <= 0xFF; ++a) {
        const std::string name = DataNameAt(a);
        if (!name.empty())
            list.push_back(DataVariable(uint8_t(a), name));
    }
    json all = Variable("all data memory", "256 bytes", "", RefAllData);
    all["memoryReference"] = DataReference(0);
    list.push_back(std::move(all));
    return list;
}

// Sixteen rows of sixteen bytes, each named by the address of its first cell. A row is for
// reading: SetVariable has no case for this reference and refuses it.
json AllDataVariables()
{
    json list = json::array();
    for (int row = 0; row < 256; row += 16) {
        std::string text;
        // HexWord writes a trailing "h"; keeping two characters leaves just the digits. The last
        // byte of a row gets no blank after it.
        for (int i = 0; i < 16; ++i)
            text += HexWord(Cpu->Ram[row + i], 2).substr(0, 2) + (i == 15 ? "" : " ");
        json v = Variable(HexWord(unsigned(row), 2), text);
        v["memoryReference"] = DataReference(uint8_t(row));
        list.push_back(std::move(v));
    }
    return list;
}

// An empty stack gives one placeholder line, so that the opened node does not look like a failed
// request.
json StackVariables()
{
    json list = json::array();
    for (const TCallFrame& f : CallStackFrames(Cpu->Ram, Cpu->PSW, Cpu->Rom))
        list.push_back(Variable("entry " + std::to_string(f.Slot), CallFrameText(f, list.size())));
    if (list.empty())
        list.push_back(Variable("(empty)", "SP 0"));
    return list;
}

// Scopes offers this scope only while a job is attached, but the reference is a fixed number that
// a client may still ask for later, hence the answer for no job.
json JobVariables()
{
    if (!PrintJob.Attached)
        return json::array({Variable("job", "none attached")});
    return json::array({
        Variable("file", PrintJob.Name),
        Variable("bytes", std::to_string(PrintJobTotal())),
        Variable("byte", std::to_string(PrintJobIndex()) + " of " + std::to_string(PrintJobTotal())),
        Variable("phase", PrintJobPhaseText()),
        Variable("last taken", PrintJob.LastTaken ? std::to_string(PrintJob.LastTaken) + ": " + HexByte(PrintJob.LastValue)
                                                  : "none yet"),
        Variable("instructions since attach", std::to_string(PrintJob.Executed)),
    });
}

json Scope(const char* name, int ref, const char* hint = nullptr)
{
    json s = {{"name", name}, {"variablesReference", ref}, {"expensive", false}};
    if (hint)
        s["presentationHint"] = hint;
    return s;
}

// The frame id in the arguments is ignored: the machine has one set of registers and memory, so
// every frame shows the same scopes with their present values. The stack and the full memory are
// not scopes but children of Registers and Data memory.
void Scopes(const json& request, const json&)
{
    json scopes = json::array({Scope("Registers", RefRegisters, "registers"), Scope("Flags", RefFlags),
                               Scope("Ports", RefPorts), Scope("Pen and holder", RefPen),
                               Scope("Data memory", RefData)});
    if (PrintJob.Attached)
        scopes.push_back(Scope("Print job", RefJob));
    DapSendResponse(request, {{"scopes", scopes}});
}

// References are fixed numbers and not handles made at each stop, so nothing has to be released or
// renewed; the values are read from the machine at every request.
json VariablesOf(int64_t ref)
{
    switch (ref) {
    case RefRegisters: {
        json list = FieldVariables(RegisterFields);
        // The low three bits of PSW are the stack pointer, so the count shown runs from 0 to 7.
        list.push_back(Variable("stack", std::to_string(Cpu->PSW & 7) + " of 8 entries", "", RefStack));
        return list;
    }
    case RefFlags: return FieldVariables(FlagFields);
    case RefPorts: return FieldVariables(PortFields);
    case RefPen: return PenVariables();
    case RefData: return DataVariables();
    case RefJob: return JobVariables();
    case RefStack: return StackVariables();
    case RefAllData: return AllDataVariables();
    }
    throw EDapError("no variables " + std::to_string(ref));
}

void Variables(const json& request, const json& args)
{
    DapSendResponse(request, {{"variables", VariablesOf(ArgInteger(args, "variablesReference", 0, true))}});
}

// Evaluates text from the client and refuses with the text quoted in front of the evaluator's
// message, unlike Read, which ignores a failure.
int64_t Evaluate(const std::string& text)
{
    int64_t value = 0;
    std::string error;
    if (!ExprEvaluateText(text, value, error))
        throw EDapError("'" + text + "': " + error);
    return value;
}

// One change can show in several places: PSW holds the flags C, AC, F0 and BS, and R0 decides what
// @R0 reads. So the client is told to fetch all variables again, if it said that it understands
// the event.
void AfterChange()
{
    if (Dap.ClientInvalidated)
        DapSendEvent("invalidated", {{"areas", {"variables"}}, {"threadId", 1}});
}

template <size_t N>
const TField* FindField(const TField (&fields)[N], const std::string& name)
{
    for (const TField& f : fields)
        if (name == f.Name)
            return &f;
    return nullptr;
}

// Sets a register, flag, port or named data cell. The new value is itself an expression and is
// evaluated before anything is touched, so a bad one leaves the machine as it was.
void SetVariable(const json& request, const json& args)
{
    const int64_t ref = ArgInteger(args, "variablesReference", 0, true);
    const std::string name = ArgString(args, "name");
    const int64_t value = Evaluate(ArgString(args, "value"));
    // The name is looked up only in the table of the scope it came from; other references leave
    // field null and are sorted out below.
    const TField* field = ref == RefRegisters ? FindField(RegisterFields, name)
                        : ref == RefFlags     ? FindField(FlagFields, name)
                        : ref == RefPorts     ? FindField(PortFields, name)
                                              : nullptr;
    std::string shown;
    try {
        if (field) {
            ExprAssign(field->Expression, value);
            // Read back from the machine, so the client shows what was really stored and not what
            // was typed.
            shown = FieldValue(*field);
        } else if (ref == RefData) {
            // "HELD (21h)": the address in the brackets.
            const size_t open = name.rfind('(');
            char* end = nullptr;
            // For "HELD (21h)" strtoul starts at "21h)" and stops at the 'h', giving 21h. A name
            // without a bracket, such as "all data memory", gets 100h, one past the last cell, and
            // is refused by the test that follows.
            const unsigned long cell = open == std::string::npos ? 0x100 : std::strtoul(name.c_str() + open + 1, &end, 16);
            if (cell > 0xFF || !end || *end != 'h')
                throw EDapError("'" + name + "' is no cell of data memory");
            const uint8_t address = uint8_t(cell);
            ExprAssign("RAM[" + std::to_string(address) + "]", value);
            shown = HexByte(Cpu->Ram[address]);
        } else if (ref == RefPen) {
            throw EDapError("the pen and the holder move only when the firmware drives them");
        } else {
            throw EDapError("'" + name + "' is shown, not set");
        }
    } catch (const EDebugError& e) {
        // Turns the engine's refusal into one the client is shown. The EDapErrors thrown above are
        // not caught here and go out unchanged.
        throw EDapError(e.what());
    }
    DapSendResponse(request, {{"value", shown}, {"variablesReference", 0}});
    AfterChange();
}

// ---- evaluate ----

// The language's command names, from its own help.
std::vector<std::string>& CommandNames()
{
    // One list shared by IsCommand, which fills it on its first call, and Completions, which
    // offers it.
    static std::vector<std::string> names;
    return names;
}

bool IsCommand(const std::string& word)
{
    // The list is built once from the help output, taking each line up to its first blank. The
    // word is lowered before the search but the names are not, so help has to print them in lower
    // case.
    std::vector<std::string>& names = CommandNames();
    if (names.empty()) {
        std::vector<std::string> usage;
        DebugCommand("help", usage);
        for (const std::string& line : usage)
            names.push_back(line.substr(0, line.find(' ')));
    }
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(names.begin(), names.end(), lower) != names.end();
}

// The console's completions: the commands for the first word, then the
// names an expression takes (registers, flags, ports, the pen), labels and
// data names, each matching the word's start without regard to case.
void Completions(const json& request, const json& args)
{
    // Finds the word that ends at the cursor and offers what begins with it. For "step R" with the
    // cursor at the end, start is 5 and the prefix is "R"; a cursor column outside the text is
    // clamped to its ends.
    const std::string text = ArgString(args, "text");
    int64_t column = ArgInteger(args, "column", 0, true) - (Dap.ColumnsStartAt1 ? 1 : 0);
    column = std::clamp<int64_t>(column, 0, int64_t(text.size()));
    size_t start = size_t(column);
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@'; };
    while (start > 0 && wordChar(text[start - 1]))
        --start;
    std::string prefix = text.substr(start, size_t(column) - start);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // True when only blanks stand before the word. For an empty or blank text the search returns
    // npos, which is larger than any start, so commands are offered there too.
    const bool first = text.find_first_not_of(" \t") >= start;
    json targets = json::array();
    auto offer = [&](const std::string& name, const char* type) {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        // An empty prefix matches every name, so the list is capped at 200. The order of the calls
        // below therefore matters: commands, registers, flags and ports come before the symbols,
        // which may be many.
        if (targets.size() < 200 && upper.compare(0, prefix.size(), prefix) == 0)
            targets.push_back({{"label", name}, {"type", type}, {"start", int64_t(start) + (Dap.ColumnsStartAt1 ? 1 : 0)},
                               {"length", prefix.size()}});
    };
    if (first) {
        // Called only to fill CommandNames; its answer is not needed.
        IsCommand("");
        for (const std::string& name : CommandNames())
            offer(name, "function");
    }
    for (const TField& f : RegisterFields)
        offer(f.Name, "variable");
    for (const TField& f : FlagFields)
        offer(f.Name, "variable");
    for (const TField& f : PortFields)
        offer(f.Name, "variable");
    // Names that the tables above do not hold, because they are not fields of a scope.
    for (const char* name : {"RAM", "ROM", "PENX", "PENY", "PENDOWN", "PEN", "STEPS", "CYCLES", "COUNTER"})
        offer(name, "variable");
    for (const TSymbol& symbol : Symbols)
        offer(symbol.Name, "reference");
    for (const TDataName& name : DebugInfo.Names)
        offer(name.Name, "value");
    DapSendResponse(request, {{"targets", targets}});
}

// A value such as 59 becomes "3Bh (59)". Negative numbers are given in decimal only, since in hex
// they would print as sixteen digits of two's complement.
std::string ValueText(int64_t v)
{
    if (v < 0)
        return std::to_string(v);
    char text[48];
    std::snprintf(text, sizeof text, "%llXh (%lld)", static_cast<unsigned long long>(v), static_cast<long long>(v));
    return text;
}

// A command typed in the console, with its output as the result. A command
// that moved the machine reports where it stopped.
void RunCommand(const json& request, const std::string& line)
{
    // The state is captured on both sides of the command, so whether the machine moved is judged
    // by comparison and not by knowing what each command does.
    TMachineState before, after;
    MachineCapture(before);
    std::vector<std::string> out;
    // Requests that arrive through the poll hook meanwhile must be treated as during a run, and
    // none may interrupt it: a typed command cannot be taken up again halfway.
    Dap.Running = true;
    Dap.Resumable = false;
    std::string failure;
    try {
        DebugCommand(line, out);
    } catch (const std::exception& e) {
        // The failure is kept and not passed on at once, because the flags below have to be reset
        // and a machine that moved before the failure still has to be reported.
        failure = e.what();
    }
    Dap.Running = false;
    Dap.Resumable = true;
    // A pause meant for this command must not stop the next run.
    Dap.PauseAsked = false;
    std::string result;
    std::string reason = "step";
    int number = 0;
    for (const std::string& text : out) {
        result += (result.empty() ? "" : "\n") + text;
        // A line such as "STOP break 2" gives the reason "break" and the number 2. Only break and
        // watch are followed by a breakpoint number; other reasons leave it as it is.
        if (text.rfind("STOP ", 0) == 0) {
            std::istringstream words(text.substr(5));
            words >> reason;
            if (reason == "break" || reason == "watch")
                words >> number;
        }
    }
    // An error response carries only the message, so what the command printed before it failed
    // goes out first as console output.
    if (!failure.empty()) {
        if (!result.empty())
            DapOutput(result + "\n");
        DapSendError(request, failure);
    } else {
        DapSendResponse(request, {{"result", result}, {"variablesReference", 0}});
    }
    MachineCapture(after);
    // A command that only shows something leaves both captures equal and sends no stopped event.
    // The event follows the response, so the client has its result before it starts to read the
    // new state.
    if (!MachineEqual(before, after)) {
        if (reason == "break" && number != 0)
            DapReportStop(DapBreakReason(number), "", number);
        else if (reason == "watch" && number != 0)
            DapReportStop("data breakpoint", "", number);
        else
            DapReportStop("step", line);
    }
    // Requests held back while the command ran are answered last, when the machine stands still
    // and its stop has been reported.
    DapHandleWaiting();
}

void EvaluateRequest(const json& request, const json& args)
{
    // Only the console context runs commands, so a hover or a watch on a word that is also a
    // command cannot move the machine. In the console a command name wins over an expression that
    // begins with the same word.
    const std::string text = ArgString(args, "expression");
    const std::string context = ArgString(args, "context", false);
    std::string first = text.substr(0, text.find_first_of(" \t"));
    if (context == "repl" && IsCommand(first)) {
        // Commands are refused after the end, while plain expressions are still evaluated, so the
        // final state can be looked at.
        if (Dap.Terminated)
            throw EDapError("the session has ended");
        RunCommand(request, text);
        return;
    }
    int64_t value = 0;
    std::string error;
    if (!ExprEvaluateText(text, value, error))
        throw EDapError(context == "repl" ? error + " (help lists the commands)" : error);
    std::string result = ValueText(value);
    // A data name: the value it names and the byte stored there.
    uint32_t named = 0;
    // For a data name of value 21h whose cell holds 3Bh the result reads "21h (33): RAM = 3Bh
    // (59)". The mask keeps the index inside the 256 cells.
    if (DataNameValue(text, named) && !DataNameAt(named).empty())
        result += ": RAM = " + HexByte(Cpu->Ram[named & 0xFF]);
    json body = {{"result", result}, {"variablesReference", 0}};
    DapSendResponse(request, body);
}

// ---- memory ----

void ReadMemory(const json& request, const json& args)
{
    // Reads what lies inside the chosen memory and reports the rest as unreadable instead of
    // refusing: 16 bytes asked for at F8h of data memory give 8 bytes of data and 8 unreadable
    // ones.
    const TMemoryPlace place = ParseMemoryReference(ArgString(args, "memoryReference"));
    const int64_t start = place.Address + ArgInteger(args, "offset", 0);
    const int64_t count = ArgInteger(args, "count", 0, true);
    if (count < 0)
        throw EDapError("'count' must not be negative");
    const int64_t size = place.Data ? RamSize : RomSize;
    const uint8_t* memory = place.Data ? Cpu->Ram : Cpu->Rom;
    json body = {{"address", ClientAddress(start)}};
    if (start < 0 || start >= size) {
        // Before the memory begins, the count runs only up to address 0: a start of -4 with a
        // count of 16 reports 4, which tells the client where readable bytes follow. Past the end
        // nothing follows, so the full count is reported.
        body["unreadableBytes"] = start < 0 ? std::min(count, -start) : count;
        body["data"] = "";
    } else {
        const int64_t n = std::min(count, size - start);
        body["data"] = Base64(memory + start, size_t(n));
        if (n < count)
            body["unreadableBytes"] = count - n;
    }
    DapSendResponse(request, body);
}

// All checks come before the copy, so a refused write changes no cell.
void WriteMemory(const json& request, const json& args)
{
    const TMemoryPlace place = ParseMemoryReference(ArgString(args, "memoryReference"));
    if (!place.Data)
        throw EDapError("program memory is read-only here (assemble and launch again)");
    const int64_t start = place.Address + ArgInteger(args, "offset", 0);
    const std::vector<uint8_t> bytes = FromBase64(ArgString(args, "data"));
    const bool partial = ArgBool(args, "allowPartial", false);
    int64_t n = int64_t(bytes.size());
    // Sixteen bytes at F8h do not fit: with allowPartial the first 8 are written, without it the
    // whole write is refused. A start outside the memory is refused in both cases.
    if (start < 0 || start + n > RamSize) {
        if (!partial || start < 0 || start >= RamSize)
            throw EDapError("data memory is 00-FF: " + std::to_string(bytes.size()) + " bytes at "
                            + ClientAddress(start) + " do not fit");
        n = RamSize - start;
    }
    std::copy(bytes.begin(), bytes.begin() + n, Cpu->Ram + start);
    json body = json::object();
    if (partial) {
        body["offset"] = ArgInteger(args, "offset", 0);
        body["bytesWritten"] = n;
    }
    DapSendResponse(request, body);
    // The offset here counts from the start of data memory, because the reference sent is plain
    // "data"; the response above repeats the offset of the request, which counts from the
    // request's own reference.
    if (Dap.ClientMemory)
        DapSendEvent("memory", {{"memoryReference", "data"}, {"offset", start}, {"count", n}});
    AfterChange();
}

// ---- disassembly ----

uint16_t Wrap(int64_t address) { return uint16_t(((address % RomSize) + RomSize) % RomSize); }

// Operand kind 1 marks the opcodes followed by a second byte. The address indexes Rom directly, so
// it must have been through Wrap.
uint16_t Length(uint16_t address) { return OperandKinds[Cpu->Rom[address]] == 1 ? 2 : 1; }

// The instruction before address: the debug information's statement when it
// knows one, else the two-byte instruction that would end there, else one byte.
uint16_t Before(uint16_t address)
{
    // Going backwards, a byte alone does not tell whether it is an opcode or an operand. For 5BBh
    // without debug information, a two-byte opcode at 5B9h makes that the answer, otherwise 5BAh.
    const uint16_t prev = Wrap(address - 1);
    // The byte before may be the second of its statement, so the statement's start is returned and
    // not the byte's own address.
    if (DebugInfo.Place[prev].File != 0)
        return DebugInfo.Start[prev];
    const uint16_t two = Wrap(address - 2);
    return OperandKinds[Cpu->Rom[two]] == 1 ? two : prev;
}

void Disassemble(const json& request, const json& args)
{
    const TMemoryPlace place = ParseMemoryReference(ArgString(args, "memoryReference"));
    if (place.Data)
        throw EDapError("data memory holds no code");
    const int64_t count = ArgInteger(args, "instructionCount", 0, true);
    if (count < 0 || count > 65536)
        throw EDapError("'instructionCount' must be 0-65536");
    // The two offsets differ in unit: "offset" is in bytes and applied first, "instructionOffset"
    // is in instructions and walked one at a time, since their lengths vary.
    uint16_t at = Wrap(place.Address + ArgInteger(args, "offset", 0));
    int64_t shift = ArgInteger(args, "instructionOffset", 0);
    for (; shift < 0 && shift > -65536; ++shift)
        at = Before(at);
    for (; shift > 0 && shift < 65536; --shift)
        at = Wrap(at + Length(at));
    json list = json::array();
    // Addresses wrap at the end of program memory, so the list has exactly the number of entries
    // asked for wherever it starts.
    for (int64_t i = 0; i < count; ++i) {
        // The second byte is fetched through Wrap too, so an instruction at the last address does
        // not read beyond Rom.
        const uint8_t bytes[2] = {Cpu->Rom[at], Cpu->Rom[Wrap(at + 1)]};
        char line[DasmMaxLine + 1];
        const uint16_t length = DisassembleOne(bytes, at, line, DasmMaxLine);
        const std::string text = line;
        // The line has fixed columns: the code bytes take five characters from column 6, the
        // instruction begins at column 13. A one-byte instruction leaves blanks in the code field,
        // which are cut off next.
        std::string code = text.substr(6, 5);
        code.erase(code.find_last_not_of(' ') + 1);
        json entry = {{"address", ClientAddress(at)}, {"instructionBytes", code},
                      {"instruction", text.size() > 13 ? text.substr(13) : ""}};
        const std::string label = SymbolAt(at);
        if (!label.empty())
            entry["symbol"] = label;
        uint32_t sourceLine = 0;
        json source = SourceAt(at, sourceLine);
        if (!source.is_null()) {
            entry["location"] = std::move(source);
            entry["line"] = sourceLine;
        }
        list.push_back(std::move(entry));
        at = Wrap(at + length);
    }
    DapSendResponse(request, {{"instructions", list}});
}

void LoadedSources(const json& request, const json&)
{
    // File numbers run from 1, as in SourceAt, while the Files vector is indexed from 0. A source
    // that cannot be found is still listed, by its recorded name and without a path.
    json sources = json::array();
    for (size_t n = 1; n <= DebugInfo.Files.size(); ++n) {
        const std::string path = SourceFilePath(uint16_t(n));
        if (!path.empty())
            sources.push_back({{"name", fs::path(path).filename().string()}, {"path", path}});
        else
            sources.push_back({{"name", DebugInfo.Files[n - 1]}, {"presentationHint", "deemphasize"},
                               {"origin", "not found beside the debug information"}});
    }
    DapSendResponse(request, {{"sources", sources}});
}

} // namespace

// The entries marked Refuse work on the processor's registers or memories, which change under a
// running machine. The two marked Answer use only the debug information, the symbols and lists of
// names, so they can reply during a run.
const TDapRequest InspectRequests[] = {
    {"stackTrace", StackTrace, true, TWhileRunning::Refuse},
    {"scopes", Scopes, true, TWhileRunning::Refuse},
    {"variables", Variables, true, TWhileRunning::Refuse},
    {"setVariable", SetVariable, true, TWhileRunning::Refuse},
    {"evaluate", EvaluateRequest, true, TWhileRunning::Refuse},
    {"readMemory", ReadMemory, true, TWhileRunning::Refuse},
    {"writeMemory", WriteMemory, true, TWhileRunning::Refuse},
    {"disassemble", Disassemble, true, TWhileRunning::Refuse},
    {"loadedSources", LoadedSources, true, TWhileRunning::Answer},
    {"completions", Completions, true, TWhileRunning::Answer},
};
// The header declares the table without a length, so the dispatcher cannot work it out; this has
// to be defined here, where the full array is visible.
const size_t InspectRequestCount = std::size(InspectRequests);

// "data:0x21" gives cell 33 of data memory, "0x5BB" gives 1467 in program memory, and a bare
// "data" or "program" means address 0. The range is not checked here: the readers and writers test
// it after adding their offset, and Disassemble wraps it.
TMemoryPlace ParseMemoryReference(const std::string& reference)
{
    std::string text = reference;
    TMemoryPlace place{false, 0};
    std::string number;
    if (text == "data" || text.rfind("data:", 0) == 0) {
        place.Data = true;
        number = text.size() > 5 ? text.substr(5) : "";
    } else if (text == "program" || text.rfind("program:", 0) == 0) {
        number = text.size() > 8 ? text.substr(8) : "";
    } else {
        number = text;
    }
    if (!number.empty()) {
        size_t used = 0;
        try {
            // Base 0 lets the prefix decide: 0x is hex, a leading 0 octal, anything else decimal.
            // Text that is no number, or one too large, raises and ends as used = 0.
            place.Address = int64_t(std::stoll(number, &used, 0));
        } catch (const std::exception&) {
            used = 0;
        }
        // The number must use up the whole text: "0x21h" stops after four of its five characters
        // and is refused.
        if (used == 0 || used != number.size())
            throw EDapError("memory reference '" + reference + "': use data, program, data:0x21 or 0x5BB");
    }
    return place;
}

// A bare number without "program:", the form that ParseMemoryReference takes for program memory.
std::string ProgramReference(uint16_t address) { return ClientAddress(address); }

// The address has two hex digits at least, as in "data:0x07". DataVariable cuts off the five
// characters before the number, so the prefix must keep its length.
std::string DataReference(uint8_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "data:0x%02X", address);
    return text;
}
