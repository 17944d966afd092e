// plotter8050-dap: the Debug Adapter Protocol over the debugger engine.
// Plain C++, no Qt: the transport (standard input and output, or a socket)
// hands every framed message to DapReceive and writes what DapWriteHook is
// given; the machine runs inside the request that asked for it, and the
// engine's poll hook brings in what arrives meanwhile (pause, breakpoints).
//
//   DapWriteHook = WriteFrame;        // the transport's writer
//   DapInputHook = ReadAvailable;     // reads without waiting, calls DapReceive
//   while (!DapSessionOver()) { wait for input; DapReceive(message); }
//   DapEndSession();
#pragma once

#include "i8050.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

using json = nlohmann::json;

// A request refused: the text goes into the error response as it is.
struct EDapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a source, function or instruction breakpoint the client set became in
// the engine.
struct TClientPoint {
    int Number = 0;           // the engine's breakpoint, 0 when not set
    std::string LogMessage;   // a log point: logged, not stopped at
};

// How a run goes on after something interrupted it: a step over and a step
// out are rules on the stack depth, kept here so that the run can resume.
enum class TRunKind : uint8_t { Continue, StepIn, Over, Out };

struct TDapSession {
    bool Initialized = false;
    bool Launched = false;
    bool Configured = false;
    bool Terminated = false;    // terminated sent: only disconnect is left
    bool Over = false;          // disconnected: the transport ends the session
    bool LinesStartAt1 = true;
    bool ColumnsStartAt1 = true;
    bool ClientInvalidated = false;   // the client takes 'invalidated' events
    bool ClientMemory = false;        // and 'memory' events
    int Seq = 1;                      // of the next message sent
    TCpu8050 Machine{};
    bool MachineStarted = false;
    bool StopOnEntry = false;
    bool Windows = false;       // the windows own the machine
    uint64_t StepsSeen = 0;     // MachineSteps when the adapter last answered
    bool JobAtLaunch = false;   // the print file of the launch: printed ends the session

    // During a run: requests that came in and the stop they ask for.
    bool Running = false;
    bool PauseAsked = false;
    bool InterruptAsked = false;      // handle Waiting, then go on
    bool Resumable = true;            // false while a typed command runs: nothing interrupts it
    std::deque<json> Waiting;         // answered when the run stops or is interrupted
    TRunKind Kind = TRunKind::Continue;
    uint8_t DepthAtStart = 0;         // SP when a step over or out began
    uint64_t StepsDone = 0;           // instructions of the step over so far

    // The client's breakpoints by kind; the engine's number doubles as the
    // id the client sees.
    std::map<std::string, std::vector<TClientPoint>> SourcePoints;  // by source path
    std::vector<TClientPoint> FunctionPoints;
    std::vector<TClientPoint> InstructionPoints;
    std::vector<int> DataPoints;
};
extern TDapSession Dap;

// The transport: writes one message body (JSON text); reads what has arrived
// without waiting and passes each message to DapReceive. Either may be null.
extern void (*DapWriteHook)(const std::string& body);
extern void (*DapInputHook)();
// Called while the machine runs, every poll: the windows pump their events;
// false stops the run (their Stop, their close).
extern bool (*DapIdleHook)();

// The windows, in an adapter built with them (main sets the hooks): Open
// makes the program's main, Debugger and paper windows on the image, and
// they own the machine from then on (raises EDapError when they cannot open);
// Close takes them down at the session's end. Frame brackets every request
// with the windows' command frame, so that a close arriving in a pump waits
// for the request to end.
extern void (*DapOpenWindowsHook)(const std::string& program);
extern void (*DapCloseWindowsHook)();
extern void (*DapFrameHook)(bool begin);
// From the windows: the firmware ran or stepped there (a stopped event for
// where it stands now), or they were closed (the session ends).
void DapMovedInWindows();
void DapWindowsClosed();

// Takes one message (the JSON text of a frame). Never raises: a bad message
// is answered or reported as output.
void DapReceive(const std::string& text);
bool DapSessionOver();
// Stops the machine and forgets the session: ready for the next client.
void DapEndSession();

// Sending, for the handlers.
void DapSendEvent(const std::string& event, json body = nullptr);
void DapSendResponse(const json& request, json body = nullptr);
void DapSendError(const json& request, const std::string& message);
void DapOutput(const std::string& text, const char* category = "console");

// The handlers' table entry. Running says what a request may do while the
// machine runs: answered at once, stop the run, interrupt it (answered, then
// the run goes on), or refused until it stops.
enum class TWhileRunning : uint8_t { Answer, Stop, Interrupt, Refuse };
using TDapHandler = void (*)(const json& request, const json& args);
struct TDapRequest {
    const char* Command;
    TDapHandler Handle;
    bool NeedsLaunch;
    TWhileRunning Running;
};
// Each file's handlers, joined into one table by the dispatcher.
extern const TDapRequest SessionRequests[];
extern const size_t SessionRequestCount;
extern const TDapRequest BreakpointRequests[];
extern const size_t BreakpointRequestCount;
extern const TDapRequest InspectRequests[];
extern const size_t InspectRequestCount;

// Arguments, with clear refusals ("'line' must be a number").
std::string ArgString(const json& args, const char* name, bool required = true);
int64_t ArgInteger(const json& args, const char* name, int64_t fallback, bool required = false);
bool ArgBool(const json& args, const char* name, bool fallback);

// Answers the requests that waited for a run to stop.
void DapHandleWaiting();
// The machine runs as kind asks, until a stop; then the stopped event (or
// terminated, when the launch's print job has printed).
void DapRun(TRunKind kind);
// After the machine moved by other means (history, a command typed):
// the stopped event for where it stands.
void DapReportStop(const char* reason, const std::string& description, int hitId = 0);

// Breakpoints after a launch loaded the debug information: the sources'
// points set before it are placed now (a breakpoint event for each).
void DapPlacePendingBreakpoints();
void DapForgetBreakpoints();
// Takes the client's breakpoints out of the engine, leaving any others (the
// windows' remembered ones, the console's).
void DapDeleteClientBreakpoints();
// Whether an engine breakpoint is one of the client's.
bool DapIsClientBreakpoint(int number);
// The stop reason the client knows for an engine breakpoint number.
const char* DapBreakReason(int number);
// A log point's text when number is one, with its {expressions} evaluated;
// false when number is no log point.
bool DapLogPointText(int number, std::string& text);

// Memory references: "data" and "program", optionally ":0x21", and a bare
// number for program memory (as instruction references are written).
struct TMemoryPlace {
    bool Data;
    int64_t Address;
};
TMemoryPlace ParseMemoryReference(const std::string& reference);
std::string ProgramReference(uint16_t address);
std::string DataReference(uint8_t address);

// Text of values as the panes show them: "3Bh (59)".
std::string HexByte(uint8_t value);
std::string HexWord(unsigned value, int digits);
