// A print job: a host's print file fed to the firmware while the debugger
// runs the CPU, instead of in one loop of its own as Open+Print does. After
// every instruction the debugger executes, PrintJobStep plays the host's side
// of the P2 / INT / P1 bit 4 handshake, writing P2 and INT at exactly the
// instants the Open+Print feed writes them, and after the last byte counts
// the same tail. So a job run to its end leaves the machine, the drawing and
// the instruction count as Open+Print leaves them; between, it can be
// stopped, stepped, paused and saved with the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TJobPhase : uint8_t {
    Ready,        // for bit 4 of P1 to fall; then byte Next goes onto P2, INT 1
    Acknowledge,  // byte Next on P2, INT 1: for bit 4 of P1 to rise
    Tail,         // every byte taken: TailLeft more instructions
    Done,         // printed
    Host,         // streaming: the firmware is ready, no byte from the host yet
};

// What the last PrintJobStep asks of the run that executed it.
enum class TJobStop : uint8_t {
    None,
    Printed,  // the tail has run: the job is done
    Sent,     // the bytes asked for by PrintJobSendUntil have been taken
};

struct TPrintJob {
    bool Attached = false;  // attached; it may be Done and still shown
    std::string Name;       // the file as given, or "typed text"
    // The bytes, shared with the saved machine states that name them.
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    uint64_t Hash = 0;      // of Bytes, naming them in saved states
    uint64_t Next = 0;      // 0-based: the byte on P2 (Acknowledge) or due next
    TJobPhase Phase = TJobPhase::Done;
    uint32_t TailLeft = 0;
    bool Paused = false;    // no new byte is presented and the tail waits
    uint64_t SinceTaken = 0;  // instructions since the last byte was taken (or attach)
    uint64_t Executed = 0;    // instructions since attach
    uint64_t LastTaken = 0;   // 1-based number of the last byte taken, 0 none
    uint8_t LastValue = 0;    // its value
    uint64_t SendUntil = 0;   // Sent once this many bytes are taken; 0 none
    // Streaming: the bytes come from the host line as the firmware takes
    // them; Bytes holds those that came so far.
    bool Streaming = false;
};
extern TPrintJob PrintJob;

// Attached and not yet printed.
inline bool PrintJobActive() { return PrintJob.Attached && PrintJob.Phase != TJobPhase::Done; }
inline uint64_t PrintJobTotal() { return PrintJob.Bytes ? PrintJob.Bytes->size() : 0; }

// Contents attached or typed earlier in the session are kept, so that saved
// states and history can name them, up to this many bytes beside the job's
// own; beyond, the oldest go and AppendLineHook says so.
// A variable, so that a test can try a small bound.
extern uint64_t JobCopiesLimit;
// The bytes of every content kept, the job's own included.
uint64_t PrintJobContentsBytes();

// Reads the whole file and attaches it in place of any job, which is
// cancelled as PrintJobDetach does (callers ask the user first). Raises
// EPlatformError with the platform's texts when the file cannot be read; the
// attached job is then unchanged.
void PrintJobAttach(const std::string& path);
void PrintJobAttachBytes(const std::string& name, std::vector<uint8_t> bytes);
// The attached job again from its first byte, its file not read again (after
// a reload of the firmware, whose reset leaves a job half sent). False when
// none is attached.
bool PrintJobRestart();
// A streaming job: each byte is taken from the host line (hostline.h) when
// the firmware is ready for it; when the host closes the line the tail runs
// and the job is printed. Every byte that came is kept with the instruction
// at which it came, so history replays the job exactly.
void PrintJobAttachStream(const std::string& name);
// Cancels the job. A byte it presented and the firmware has not taken is
// withdrawn: INT falls, as a host that gives up lets go of its strobe.
void PrintJobDetach();

// After every instruction the debugger runs (and replays). Returns what the
// run should do about it; nothing when no job is attached.
TJobStop PrintJobStep();
// How many of the next instructions leave PrintJobStep nothing to do but
// count, as long as none of them writes a port: the job answers only bit 4
// of P1, and its tail counts down. PrintJobSkip counts n such instructions.
uint64_t PrintJobQuiet();
void PrintJobSkip(uint64_t n);

// Reset CPU: the job stays where it is. A byte in flight is withdrawn (INT
// falls) and presented again once the restarted firmware is ready, since the
// reset cleared P2. Gives the InfoBox line, empty when no job is active.
std::string PrintJobAfterReset();

// Send one byte / to the end of the line: the run stops (Sent) once the
// next count bytes have been taken, even while paused. PrintJobLineCount
// counts the bytes up to and including the next LF or CR (or to the end).
void PrintJobSendUntil(uint64_t count);
uint64_t PrintJobLineCount();

// Text typed to the plotter, with \n, \r, \t, \\ and \xNN escapes. Raises
// EPlatformError naming the column of a bad escape.
std::vector<uint8_t> ParseTypedText(const std::string& text);
// Queues bytes through the same handshake: into the active job, to go right
// after the byte in flight, or as a new job "typed text".
void PrintJobType(const std::vector<uint8_t>& bytes);

// 1-based number of the byte on P2 or due next; the total once all were
// taken. For " BYTE=<index>/<total>".
uint64_t PrintJobIndex();
// "waiting for the firmware to be ready", "waiting for the firmware to take
// byte 10", "tail: 4000 instructions left", "printed", "paused".
std::string PrintJobPhaseText();
// One line for the InfoBox and the console: name, bytes, phase.
std::string PrintJobSummary();

// The job's state as bytes (saved states and history), and back. The bytes
// themselves are not written, only their hash: a state names the job, which
// must be one attached in this session. Check gives the reason otherwise.
void PrintJobSave(std::vector<uint8_t>& out);
bool PrintJobCheck(const std::vector<uint8_t>& in, std::string& error);
void PrintJobLoad(const std::vector<uint8_t>& in);
// Forgets the contents attached so far, but the job's own: a new session.
void PrintJobForgetContents();
