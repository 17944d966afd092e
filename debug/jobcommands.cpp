// The print job in the debugger: a machine part that advances after every
// instruction and comes back with saved states and history, the STOP line's
// " BYTE=<index>/<total>", and the commands attach, detach, send and type.
#include "jobcommands.h"
#include "hex.h"

#include "commandlanguage.h"
#include "debugerror.h"
#include "engine.h"
#include "machinestate.h"
#include "platform.h"
#include "printjob.h"

#include <cstdio>

// Connects the shared PrintJob state to the debugger's run loop, STOP line and command table.
// PrintJobDebugInit registers everything; after that, JobAfterStep turns the outcome of a job step
// into a stop reason, and JobStopSuffix adds the job's position to the STOP line. The command
// handlers check their arguments and the job's state first, act through the PrintJob functions,
// and append one result line to out. Failures reach the user as EDebugError.
const char PrintedReason[] = "printed";
const char SentReason[] = "sent";

namespace {

// The STOP line's reason when the job ends a run.
const char* JobAfterStep()
{
    switch (PrintJobStep()) {
    case TJobStop::None: break;
    case TJobStop::Printed: return PrintedReason;
    case TJobStop::Sent: return SentReason;
    }
    // No reason to stop: TJobStop::None ends up here as a null pointer.
    return nullptr;
}

// Without an attached job the suffix is empty, so the STOP line stays as it is.
std::string JobStopSuffix()
{
    if (!PrintJob.Attached)
        return {};
    std::string suffix = " BYTE=" + std::to_string(PrintJobIndex()) + "/" + std::to_string(PrintJobTotal());
    // The last instruction took a byte: name it, for the host watch.
    if (PrintJob.LastTaken != 0 && PrintJob.SinceTaken == 0)
        suffix += " TAKEN=" + std::to_string(PrintJob.LastTaken) + ":" + HexText(PrintJob.LastValue, 2);
    return suffix;
}

void RequireActive(const char* command)
{
    if (!PrintJobActive())
        throw EDebugError(std::string(command) + ": no print job is attached (attach FILE)");
}

void CmdAttach(const std::string& args, std::vector<std::string>& out)
{
    // Without an argument nothing is attached and the command only prints the summary.
    if (!args.empty()) {
        if (PrintJobActive())
            throw EDebugError("a print job is attached (" + PrintJobSummary() + "): detach it first");
        try {
            PrintJobAttach(args);
        } catch (const EPlatformError& e) {
            throw EDebugError("cannot attach " + args + ": " + e.what());
        }
    }
    out.push_back("JOB " + PrintJobSummary());
}

void CmdDetach(const std::string& args, std::vector<std::string>& out)
{
    if (!args.empty())
        throw EDebugError("detach takes no arguments");
    if (!PrintJob.Attached)
        throw EDebugError("no print job is attached");
    // Taken before detaching, because the reply describes the job that is being dropped.
    const std::string summary = PrintJobSummary();
    PrintJobDetach();
    out.push_back("JOB detached: " + summary);
}

void CmdReattach(const std::string& args, std::vector<std::string>& out)
{
    if (!args.empty())
        throw EDebugError("reattach takes no arguments");
    // The restart itself tells whether there was a job, so no separate check comes first.
    if (!PrintJobRestart())
        throw EDebugError("reattach: no print job is attached (attach FILE)");
    out.push_back("JOB " + PrintJobSummary());
}

void CmdSend(const std::string& args, std::vector<std::string>& out)
{
    RequireActive("send");
    uint64_t count = 1;
    if (args == "line") {
        count = PrintJobLineCount();
    } else if (!args.empty()) {
        char* end = nullptr;
        count = std::strtoull(args.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps, turning "-1" into a huge count, hence the test
        // of the first character. Trailing text as in "5x" leaves end short of the terminator.
        if (*end != '\0' || count == 0 || args[0] == '-')
            throw EDebugError("usage: send [N|line], N above 0");
    }
    if (PrintJob.Next >= PrintJobTotal())
        throw EDebugError("send: every byte has been sent");
    // The limit must be set before the run and cleared after it, or it would still stand when a
    // later command runs the machine. The line printed reports whatever stopped the run, which
    // need not be the send limit.
    PrintJobSendUntil(count);
    const TStop stop = DebugRun({TRunMode::Run, 0, 0});
    PrintJob.SendUntil = 0;
    out.push_back(StopLine(stop));
}

void CmdType(const std::string& args, std::vector<std::string>& out)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = ParseTypedText(args);
    } catch (const EPlatformError& e) {
        throw EDebugError(e.what());
    }
    // An empty text is answered with the usage line instead of being queued as nothing. Unlike
    // send, this command does not call RequireActive.
    if (bytes.empty())
        throw EDebugError("usage: type TEXT (escapes \\n \\r \\t \\\\ \\xNN; \\x3B for ;)");
    PrintJobType(bytes);
    out.push_back("JOB " + PrintJobSummary());
}

} // namespace

void PrintJobDebugInit()
{
    // The part gets the address of Attached, not its value, so the flag can be followed through
    // later attaches and detaches. Quiet and Skip are filled in before the part is registered.
    TMachinePart job{"print job", PrintJobSave, PrintJobCheck, PrintJobLoad, JobAfterStep, &PrintJob.Attached};
    job.Quiet = PrintJobQuiet;
    job.Skip = PrintJobSkip;
    RegisterMachinePart(job);
    // A plain assignment: it replaces any suffix hook set earlier.
    DebugStopSuffixHook = JobStopSuffix;
    RegisterCommand({"attach", CmdAttach, "attach [FILE]"});
    RegisterCommand({"detach", CmdDetach, "detach"});
    RegisterCommand({"reattach", CmdReattach, "reattach"});
    RegisterCommand({"send", CmdSend, "send [N|line]"});
    RegisterCommand({"type", CmdType, "type TEXT"});
}
