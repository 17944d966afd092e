// The plotter's interface to a live host: a serial line (a pseudo-terminal
// whose slave a path of the user's choice links to) or a network port (one
// TCP connection at a time), with the interface's buffer between the line and
// the firmware, XON/XOFF flow control and the answers to the HP-GL
// device-control requests. Plain C++ and POSIX, no Qt.
//
//   HostLineOpenSerial("/tmp/plotter/tty");   // or HostLineListen("9100")
//   uint8_t b;
//   if (HostLineTake(b) == TLineTake::Byte) ...  // the firmware's next byte
//   HostLineClose();                         // the link and the pty go
//
// Bytes are read from the line only while the buffer has room, so a host that
// sends faster than the firmware takes is held back by XON/XOFF (serial), by
// the kernel's own buffers and TCP's window, and memory never grows with it.
// Device-control sequences are answered as they arrive and still go on to
// the firmware, which skips them as it always did.
#pragma once

#include <cstdint>
#include <string>

enum class TLineKind : uint8_t { None, Serial, Network };

// The buffer between the line and the firmware, as desktop plotters have.
constexpr uint32_t LineBufferSize = 1024;
// The longest string a device-control instruction sets (XON, XOFF, ACK).
constexpr uint32_t LineStringMax = 10;

struct THostLine {
    TLineKind Kind = TLineKind::None;
    std::string Where;         // the link's path, or "127.0.0.1:9100"
    std::string SlaveName;     // Serial: /dev/pts/N
    int Fd = -1;               // Serial: the pty's master; Network: the connection
    int ListenFd = -1;         // Network: the listening socket
    bool Connected = false;    // a host has the line open
    bool Ending = false;       // the host has gone; its bytes are still taken
    uint64_t Connections = 0;  // connections begun
    std::string Peer;          // who is connected: the pty, or the peer's address

    // The buffer: a ring of bytes the firmware has yet to take; those that
    // belong to device-control sequences are marked, since ESC.B and ESC.O
    // count only the plot data.
    uint8_t Ring[LineBufferSize] = {};
    bool RingControl[LineBufferSize] = {};
    uint32_t Head = 0, Held = 0, ControlHeld = 0;
    uint32_t LogicalSize = LineBufferSize;  // ESC.@ may make it smaller

    // Flow control and output settings (ESC.H/I, ESC.M, ESC.N, ESC.R).
    uint32_t XoffThreshold = 80;    // XOFF when fewer bytes than this are free
    uint8_t EnqChar = 0;            // ENQ/ACK when not 0
    std::string XonChars = "\x11";  // XON/XOFF needs both strings
    std::string XoffChars = "\x13";
    std::string AckChars;
    uint8_t OutputTerminator1 = 13, OutputTerminator2 = 0, OutputInitiator = 0;
    bool XoffSent = false;
    bool AckPending = false;        // an ENQ waits for room for a block
    bool PlotterOn = true;          // ESC.Y / ESC.Z: no other device shares the line

    // The device-control parser.
    uint8_t ParseState = 0;
    uint8_t Command = 0;
    uint32_t Params[16] = {};
    bool Given[16] = {};
    uint32_t ParamCount = 0;
    uint32_t Defaulted = 0;         // parameters from here on are defaulted (a bad byte)
    uint32_t SequenceInRing = 0;    // bytes of the sequence being read still held
    uint8_t Error = 0;              // ESC.E's answer; reading it clears it

    std::string Out;                // answers not yet written (bounded)
    uint32_t PollCountdown = 0;     // rations the reads while nothing is held

    // Figures for the host-link window and the runner.
    uint64_t BytesIn = 0, XoffCount = 0, XonCount = 0, AnswerCount = 0;
};
extern THostLine HostLine;

// The default serial path: $XDG_RUNTIME_DIR/plotter8050/tty (or a folder of
// its own under /tmp when that is unset); the folder is made if missing.
std::string HostLineDefaultPath();
// Creates a pseudo-terminal and links path to its slave. A path that exists
// is refused naming it, unless it is a link this program left to a
// pseudo-terminal that is gone. Raises EPlatformError; nothing is left then.
void HostLineOpenSerial(const std::string& path);
// Listens on "[HOST:]PORT" (HOST 127.0.0.1 unless given; port 0 takes a free
// one, which Where then names). Raises EPlatformError.
void HostLineListen(const std::string& address);
// Closes everything and removes the link (only if it still points to our
// pseudo-terminal). Safe to call twice.
void HostLineClose();
// From a signal handler: removes the link, nothing else.
void HostLineRemoveLinkNow();

enum class TLineTake : uint8_t {
    Byte,    // the firmware's next byte
    Empty,   // nothing yet
    Closed,  // the host closed the line and every byte it sent has been taken
};
// The next byte for the firmware. After Closed the line waits for the next
// host, whose bytes follow. While HostLineBlocking is set and nothing is held,
// waits for the host, as long as HostLineMayWait (if set) allows.
TLineTake HostLineTake(uint8_t& byte);
extern bool HostLineBlocking;
extern bool (*HostLineMayWait)();

// Reads what the line has (up to the room in the buffer), answers, accepts a
// waiting connection. waitMs > 0 waits up to that long for something to
// happen first. Called by HostLineTake, and by a window's timer so that the
// interface answers while the machine stands still.
void HostLineService(int waitMs);

// Data bytes the buffer has room for, as ESC.B answers.
inline uint32_t HostLineFree()
{
    const uint32_t data = HostLine.Held - HostLine.ControlHeld;
    return data >= HostLine.LogicalSize ? 0 : HostLine.LogicalSize - data;
}
// "serial /tmp/tty: host connected, 12 bytes held, XOFF sent" and the like.
std::string HostLineSummary();
