// The adapter's session: the dispatcher, initialize,
// launch and the end of a session, and the run control. A run executes inside
// the request that asked for it; the engine's poll hook reads what arrives
// meanwhile, so pause stops it and a breakpoint set while it runs is placed
// at once, the run going on after.
#include "dap.h"

#include "commandlanguage.h"
#include "debuginfo.h"
#include "debugerror.h"
#include "engine.h"
#include "history.h"
#include "jobcommands.h"
#include "machine.h"
#include "machinestate.h"
#include "printjob.h"
#include "reverse.h"
#include "symbols.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

void (*DapInputHook)() = nullptr;
bool (*DapIdleHook)() = nullptr;
void (*DapOpenWindowsHook)(const std::string& program) = nullptr;
void (*DapCloseWindowsHook)() = nullptr;
void (*DapFrameHook)(bool begin) = nullptr;

namespace {

const TDapRequest* FindRequest(const std::string& command)
{
    const std::pair<const TDapRequest*, size_t> tables[] = {
        {SessionRequests, SessionRequestCount},
        {BreakpointRequests, BreakpointRequestCount},
        {InspectRequests, InspectRequestCount},
    };
    for (const auto& [table, count] : tables)
        for (size_t i = 0; i < count; ++i)
            if (command == table[i].Command)
                return &table[i];
    return nullptr;
}

void Handle(const json& request)
{
    const std::string command = request["command"].get<std::string>();
    const TDapRequest* entry = FindRequest(command);
    if (!entry) {
        DapSendError(request, "unknown request '" + command + "'");
        return;
    }
    if (entry->NeedsLaunch && !Dap.Launched) {
        DapSendError(request, command + ": no firmware is loaded (launch first)");
        return;
    }
    if (entry->NeedsLaunch && !Cpu) {
        DapSendError(request, command + ": the windows were closed, and the machine with them");
        return;
    }
    const json empty = json::object();
    const json& args = request.contains("arguments") && request["arguments"].is_object() ? request["arguments"] : empty;
    if (DapFrameHook)
        DapFrameHook(true);
    try {
        entry->Handle(request, args);
    } catch (const std::exception& e) {
        DapSendError(request, e.what());
    }
    if (Cpu)
        Dap.StepsSeen = MachineSteps;
    if (DapFrameHook)
        DapFrameHook(false);
}

} // namespace

void DapHandleWaiting()
{
    while (!Dap.Waiting.empty()) {
        const json request = std::move(Dap.Waiting.front());
        Dap.Waiting.pop_front();
        Handle(request);
    }
}

namespace {

// The core's messages, the InfoBox lines, are the firmware's output.
void CoreMessage(const std::string& line) { DapOutput(line + "\n", "stdout"); }

bool Poll()
{
    const bool windowsGoOn = !DapIdleHook || DapIdleHook();
    // A run the windows started (their F9) is theirs alone: the editor's
    // requests wait until it ends.
    if (!Dap.Running)
        return windowsGoOn;
    if (!windowsGoOn)
        Dap.PauseAsked = true;
    if (DapInputHook)
        DapInputHook();
    return !(Dap.PauseAsked || Dap.InterruptAsked || Dap.Over);
}

uint8_t StackPointer() { return Cpu->PSW & 7; }

void EnableAll(std::vector<int>& numbers)
{
    for (int number : numbers) {
        try {
            BreakpointEnable(number, true);
        } catch (const EDebugError&) {
            // deleted meanwhile by a request that interrupted the run
        }
    }
    numbers.clear();
}

// A step over ends when the stack is back at its depth, or shallower after
// the first instruction (a RET); a step out when a RET or RETR took the stack
// below the depth it began at (the address it popped is where PC now stands).
// Kept as rules on the depth, as the engine's over and out are, so that a
// run interrupted by a log point or a request goes on where it stood.
bool AfterOver()
{
    ++Dap.StepsDone;
    const uint8_t depth = uint8_t((StackPointer() - Dap.DepthAtStart) & 7);
    return depth == 0 || (Dap.StepsDone == 1 && depth > 4);
}

bool AfterOut()
{
    const uint8_t sp = StackPointer();
    if (sp != ((Dap.DepthAtStart - 1) & 7))
        return false;
    const uint16_t popped = uint16_t((Cpu->Ram[9 + 2 * sp] & 0x0F) << 8 | Cpu->Ram[8 + 2 * sp]);
    return popped == (Cpu->PC & 0xFFF);
}

void ReportRunStop(TStop stop)
{
    // The step rules end a run as a break without a number: said as the
    // engine says its own over and out.
    if (stop.Reason == TStopReason::Break && stop.Number == 0)
        stop.Reason = Dap.Kind == TRunKind::Out ? TStopReason::Out : TStopReason::Over;
    DapOutput(StopLine(stop) + "\n");
    if (stop.Reason == TStopReason::Part && stop.PartReason == std::string(PrintedReason) && Dap.JobAtLaunch) {
        DapOutput("printed " + PrintJobSummary() + "\n");
        DapSendEvent("exited", {{"exitCode", 0}});
        DapSendEvent("terminated");
        Dap.Terminated = true;
        return;
    }
    switch (stop.Reason) {
    case TStopReason::Break:
        if (stop.Number != 0) {
            DapReportStop(DapBreakReason(stop.Number), "", stop.Number);
            return;
        }
        break;
    case TStopReason::Watch: DapReportStop("data breakpoint", "", stop.Number); return;
    case TStopReason::Stopped: DapReportStop("pause", "paused"); return;
    case TStopReason::Part: DapReportStop("step", stop.PartReason ? stop.PartReason : ""); return;
    default: break;
    }
    DapReportStop("step", "");
}

void RequireStopped(const char* what)
{
    if (Dap.Terminated)
        throw EDapError(std::string(what) + ": the session has ended");
}

// ---- requests ----

void Initialize(const json& request, const json& args)
{
    if (Dap.Initialized)
        throw EDapError("initialize: the session is initialized already");
    Dap.Initialized = true;
    Dap.LinesStartAt1 = ArgBool(args, "linesStartAt1", true);
    Dap.ColumnsStartAt1 = ArgBool(args, "columnsStartAt1", true);
    Dap.ClientInvalidated = ArgBool(args, "supportsInvalidatedEvent", false);
    Dap.ClientMemory = ArgBool(args, "supportsMemoryEvent", false);
    DapSendResponse(request, {
        {"supportsConfigurationDoneRequest", true},
        {"supportsFunctionBreakpoints", true},
        {"supportsConditionalBreakpoints", true},
        {"supportsHitConditionalBreakpoints", true},
        {"supportsEvaluateForHovers", true},
        {"supportsStepBack", true},
        {"supportsSetVariable", true},
        {"supportsLoadedSourcesRequest", true},
        {"supportsLogPoints", true},
        {"supportsTerminateRequest", true},
        {"supportsDataBreakpoints", true},
        {"supportsDataBreakpointBytes", true},
        {"supportsReadMemoryRequest", true},
        {"supportsWriteMemoryRequest", true},
        {"supportsDisassembleRequest", true},
        {"supportsInstructionBreakpoints", true},
        {"supportsDelayedStackTraceLoading", true},
        {"supportsGotoTargetsRequest", true},
        {"supportsCompletionsRequest", true},
        {"exceptionBreakpointFilters", json::array()},
    });
}

// Everything a launch set up, gone: the machine, its breakpoints, history,
// labels, debug information and print job.
void StopMachine()
{
    if (Dap.MachineStarted) {
        PrintJobDetach();
        MachineStop(&Dap.Machine);
        Dap.MachineStarted = false;
    }
    if (Dap.Windows && DapCloseWindowsHook) {
        // The windows remember the engine's breakpoints per image: the
        // editor's go first, as the editor keeps them itself.
        if (Cpu)
            DapDeleteClientBreakpoints();
        DapCloseWindowsHook();
    }
    Dap.Windows = false;
    AppendLineHook = nullptr;
    DebugPollHook = nullptr;
    BreakpointsClear();
    HistoryClear();
    SymbolsClear();
    DebugInfoClear();
    SourceFolders.clear();
    PrintJobForgetContents();
}

void StartMachine(const std::string& program)
{
    Dap.Machine = {};
    RefreshHook = nullptr;
    AppendLineHook = CoreMessage;
    try {
        MachineStart(&Dap.Machine, program);
    } catch (const std::exception& e) {
        MachineStop(&Dap.Machine);
        throw EDapError("cannot load the firmware " + program + ": " + e.what());
    }
    Dap.MachineStarted = true;
}

uint8_t Level(const json& args, const char* name)
{
    const int64_t level = ArgInteger(args, name, 1);
    if (level != 0 && level != 1)
        throw EDapError(std::string("'") + name + "' must be 0 or 1");
    return uint8_t(level);
}

// A command of the language with its output to the console; its refusal
// refuses the launch.
void LaunchCommand(const std::string& line)
{
    std::vector<std::string> out;
    DebugCommand(line, out);
    for (const std::string& text : out)
        DapOutput(text + "\n");
}

void Launch(const json& request, const json& args)
{
    if (Dap.Launched)
        throw EDapError("launch: the firmware is launched already (one launch a session)");
    const std::string program = ArgString(args, "program");
    const uint8_t t0 = Level(args, "t0");
    const uint8_t t1 = Level(args, "t1");
    if (ArgBool(args, "windows", false)) {
        if (!DapOpenWindowsHook)
            throw EDapError("launch: 'windows' needs the adapter built with the windows (Qt)");
        DapOpenWindowsHook(program);
        Dap.Windows = true;
    } else {
        StartMachine(program);
    }
    try {
        Cpu->T0 = t0;
        Cpu->T1 = t1;
        if (args.contains("clock"))
            LaunchCommand("clock " + std::to_string(args["clock"].is_number() ? args["clock"].get<double>() : -1.0));
        if (args.contains("history"))
            LaunchCommand("history " + std::to_string(ArgInteger(args, "history", 0, true)));
        const std::string symbols = ArgString(args, "symbols", false);
        const std::string beside = SymbolFileFor(program);
        std::error_code error;
        if (!symbols.empty())
            SymbolsLoad(symbols);
        else if (std::filesystem::is_regular_file(beside, error))
            SymbolsLoad(beside);
        const std::string debugInfo = ArgString(args, "debugInfo", false);
        const std::string dbgBeside = DebugInfoFileFor(program);
        if (!debugInfo.empty())
            DebugInfoLoad(debugInfo);
        else if (std::filesystem::is_regular_file(dbgBeside, error))
            DebugInfoLoad(dbgBeside);
        const std::string folder = ArgString(args, "sourceFolder", false);
        if (!folder.empty())
            SourceFolders.push_back(folder);
        const std::string print = ArgString(args, "print", false);
        if (!print.empty()) {
            try {
                PrintJobAttach(print);
            } catch (const std::exception& e) {
                throw EDapError("cannot attach the print file " + print + ": " + e.what());
            }
            Dap.JobAtLaunch = true;
        }
    } catch (...) {
        StopMachine();
        throw;
    }
    // Run without debugging: the firmware runs, nothing stops it at its entry.
    Dap.StopOnEntry = ArgBool(args, "stopOnEntry", false) && !ArgBool(args, "noDebug", false);
    Dap.Launched = true;
    DebugPollHook = Poll;
    DapSendResponse(request);
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llX", static_cast<unsigned long long>(FirmwareHash()));
    DapOutput("firmware " + program + " (FNV-1a " + hash + "), " + std::to_string(Symbols.size()) + " labels, " +
              (DebugInfo.Path.empty() ? std::string("no debug information") : "debug information " + DebugInfo.Path) +
              (PrintJob.Attached ? ", print job " + PrintJobSummary() : std::string()) + "\n");
    DapPlacePendingBreakpoints();
    DapSendEvent("initialized");
}

void ConfigurationDone(const json& request, const json&)
{
    RequireStopped("configurationDone");
    const bool first = !Dap.Configured;
    Dap.Configured = true;
    DapSendResponse(request);
    if (!first)
        return;
    if (Dap.StopOnEntry)
        DapReportStop("entry", "");
    else
        DapRun(TRunKind::Continue);
}

void Threads(const json& request, const json&)
{
    DapSendResponse(request, {{"threads", json::array({{{"id", 1}, {"name", "8050"}}})}});
}

void Continue(const json& request, const json&)
{
    RequireStopped("continue");
    DapSendResponse(request, {{"allThreadsContinued", true}});
    DapRun(TRunKind::Continue);
}

void Next(const json& request, const json&)
{
    RequireStopped("next");
    DapSendResponse(request);
    DapRun(TRunKind::Over);
}

void StepIn(const json& request, const json&)
{
    RequireStopped("stepIn");
    DapSendResponse(request);
    DapRun(TRunKind::StepIn);
}

void StepOut(const json& request, const json&)
{
    RequireStopped("stepOut");
    DapSendResponse(request);
    DapRun(TRunKind::Out);
}

// The reason and breakpoint number of an engine STOP line: "STOP break 3 ...".
void StopFromLine(const std::string& line, std::string& reason, int& number)
{
    std::istringstream words(line);
    std::string stop;
    words >> stop >> reason;
    number = 0;
    if (reason == "break" || reason == "watch")
        words >> number;
}

// A command that moves the machine through its history, reported as a step
// or as the breakpoint it stopped at.
void HistoryMove(const json& request, const std::string& command)
{
    std::vector<std::string> out;
    DebugCommand(command, out);
    DapSendResponse(request);
    std::string reason = "step";
    int number = 0;
    for (const std::string& line : out) {
        DapOutput(line + "\n");
        if (line.rfind("STOP ", 0) == 0)
            StopFromLine(line, reason, number);
    }
    if (reason == "break" && number != 0)
        DapReportStop(DapBreakReason(number), "", number);
    else if (reason == "watch" && number != 0)
        DapReportStop("data breakpoint", "", number);
    else
        DapReportStop("step", reason);
}

void StepBack(const json& request, const json&)
{
    RequireStopped("stepBack");
    HistoryMove(request, "back 1");
}

void ReverseContinue(const json& request, const json&)
{
    RequireStopped("reverseContinue");
    TStop stop = ReverseRun(TReverseMode::Continue);
    // A log point stops no run, backwards either.
    std::string text;
    while (stop.Reason == TStopReason::RContinue && DapLogPointText(stop.Number, text) && MachineSteps > HistoryOldest())
        stop = ReverseRun(TReverseMode::Continue);
    DapSendResponse(request);
    DapOutput(StopLine(stop) + "\n");
    if (stop.Reason == TStopReason::RContinue && stop.Number != 0) {
        bool watch = false;
        for (const TBreakpoint& point : DebugPoints)
            if (point.Number == stop.Number)
                watch = point.Kind != TBreakKind::Break;
        DapReportStop(watch ? "data breakpoint" : DapBreakReason(stop.Number), "", stop.Number);
    } else {
        DapReportStop("step", stop.Reason == TStopReason::Start ? "at the oldest recorded instruction" : "");
    }
}

void Pause(const json& request, const json&)
{
    DapSendResponse(request);
    if (Dap.Running)
        Dap.PauseAsked = true;
    else
        DapReportStop("pause", "paused");
}

void Terminate(const json& request, const json&)
{
    DapSendResponse(request);
    if (!Dap.Terminated) {
        Dap.Terminated = true;
        DapSendEvent("terminated");
    }
}

void Disconnect(const json& request, const json&)
{
    DapSendResponse(request);
    Dap.Over = true;
}

} // namespace

const TDapRequest SessionRequests[] = {
    {"initialize", Initialize, false, TWhileRunning::Refuse},
    {"launch", Launch, false, TWhileRunning::Refuse},
    {"configurationDone", ConfigurationDone, true, TWhileRunning::Refuse},
    {"threads", Threads, false, TWhileRunning::Answer},
    {"continue", Continue, true, TWhileRunning::Refuse},
    {"next", Next, true, TWhileRunning::Refuse},
    {"stepIn", StepIn, true, TWhileRunning::Refuse},
    {"stepOut", StepOut, true, TWhileRunning::Refuse},
    {"stepBack", StepBack, true, TWhileRunning::Refuse},
    {"reverseContinue", ReverseContinue, true, TWhileRunning::Refuse},
    {"pause", Pause, true, TWhileRunning::Answer},
    {"terminate", Terminate, false, TWhileRunning::Stop},
    {"disconnect", Disconnect, false, TWhileRunning::Stop},
};
const size_t SessionRequestCount = std::size(SessionRequests);

void DapReceive(const std::string& text)
{
    json message;
    try {
        message = json::parse(text);
    } catch (const std::exception& e) {
        DapOutput("plotter8050-dap: ignored a message that is not JSON: " + std::string(e.what()) + "\n", "stderr");
        return;
    }
    if (!message.is_object() || message.value("type", json()) != "request" || !message.contains("command")
        || !message["command"].is_string()) {
        // Responses would answer reverse requests, and this adapter sends none.
        if (!(message.is_object() && message.value("type", json()) == "response"))
            DapOutput("plotter8050-dap: ignored a message that is no request\n", "stderr");
        return;
    }
    if (!message.contains("seq") || !message["seq"].is_number_integer())
        message["seq"] = 0;
    if (Dap.Running) {
        const TDapRequest* entry = FindRequest(message["command"].get<std::string>());
        const TWhileRunning policy = entry ? entry->Running : TWhileRunning::Answer;
        switch (policy) {
        case TWhileRunning::Answer: break;
        case TWhileRunning::Stop:
            Dap.PauseAsked = true;
            Dap.Waiting.push_back(std::move(message));
            return;
        case TWhileRunning::Interrupt:
            Dap.InterruptAsked = Dap.Resumable;
            Dap.Waiting.push_back(std::move(message));
            return;
        case TWhileRunning::Refuse:
            DapSendError(message, message["command"].get<std::string>()
                                      + ": the firmware is running (pause it first)");
            return;
        }
    }
    Handle(message);
}

bool DapSessionOver() { return Dap.Over; }

void DapMovedInWindows()
{
    if (!Dap.Launched || Dap.Running || Dap.Terminated || !Cpu || MachineSteps == Dap.StepsSeen)
        return;
    Dap.StepsSeen = MachineSteps;
    DapReportStop("pause", "moved in the windows");
}

void DapWindowsClosed()
{
    if (Dap.Terminated)
        return;
    DapOutput("the windows were closed\n");
    DapSendEvent("exited", {{"exitCode", 0}});
    DapSendEvent("terminated");
    Dap.Terminated = true;
}

void DapEndSession()
{
    StopMachine();
    DapForgetBreakpoints();
    Dap = TDapSession{};
}

void DapRun(TRunKind kind)
{
    Dap.Kind = kind;
    Dap.DepthAtStart = StackPointer();
    Dap.StepsDone = 0;
    Dap.Running = true;
    Dap.PauseAsked = false;
    Dap.InterruptAsked = false;
    bool resume = true;
    // Log points passed at the instruction PC stands at, kept out of the
    // check while the other breakpoints there get theirs.
    std::vector<int> logged;
    TStop stop;
    for (;;) {
        TRunRequest run;
        if (kind == TRunKind::StepIn || !logged.empty()) {
            run.Mode = TRunMode::Step;
            run.Count = 1;
        } else {
            run.Mode = TRunMode::Run;
            run.Count = 0;
        }
        run.After = kind == TRunKind::Over ? AfterOver : kind == TRunKind::Out ? AfterOut : nullptr;
        run.Resume = resume;
        try {
            stop = DebugRun(run);
        } catch (const std::exception& e) {
            EnableAll(logged);
            Dap.Running = false;
            DapOutput(std::string("the run was refused: ") + e.what() + "\n", "stderr");
            DapReportStop("exception", e.what());
            DapHandleWaiting();
            return;
        }
        std::string text;
        if (stop.Reason == TStopReason::Break && stop.Number != 0 && DapLogPointText(stop.Number, text)) {
            DapOutput(text + "\n");
            // The instruction has not run: the other breakpoints at it are
            // checked by a step that leaves this log point out.
            BreakpointEnable(stop.Number, false);
            logged.push_back(stop.Number);
            resume = false;
            // A log point passed often ends every run before its poll: the
            // requests are read here then.
            Poll();
            if (!Dap.PauseAsked && !Dap.Over)
                continue;
            stop.Reason = TStopReason::Stopped;
        }
        const bool stepped = !logged.empty();
        EnableAll(logged);
        if (stepped && kind != TRunKind::StepIn && stop.Reason == TStopReason::Step) {
            resume = true;
            if (!Dap.PauseAsked && !Dap.InterruptAsked && !Dap.Over)
                continue;
            stop.Reason = TStopReason::Stopped;
        }
        if (stop.Reason == TStopReason::Stopped && Dap.InterruptAsked && !Dap.PauseAsked && !Dap.Over) {
            Dap.InterruptAsked = false;
            Dap.Running = false;
            DapHandleWaiting();
            Dap.Running = true;
            // The instruction at PC has not run: a breakpoint there counts.
            resume = false;
            continue;
        }
        break;
    }
    Dap.Running = false;
    Dap.PauseAsked = false;
    Dap.InterruptAsked = false;
    if (!Dap.Over)
        ReportRunStop(stop);
    DapHandleWaiting();
}

