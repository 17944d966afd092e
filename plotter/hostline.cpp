// The serial line and the network port: the pty or socket, the buffer, flow
// control and the device-control answers.
#include "hostline.h"

#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

THostLine HostLine;
bool HostLineBlocking = false;
bool (*HostLineMayWait)() = nullptr;

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr size_t OutLimit = 4096;       // answers a host never reads are dropped beyond this
constexpr uint32_t PollEvery = 256;     // takes between reads while nothing is held
constexpr uint32_t ParamLimit = 16;

// What ESC.A answers: the model and the interface's revision.
const char Identification[] = "plotter8050,1";

// The link's path and the slave's name for the signal handler: fixed buffers,
// since a handler may not touch std::string.
char LinkPath[PATH_MAX];
char LinkTarget[PATH_MAX];

enum TParse : uint8_t { Idle, GotEsc, GotDot, InParams };

// Error numbers ESC.E reports, as the HP-GL device-control definitions number them.
constexpr uint8_t ErrBadCommand = 11;   // an unknown byte after ESC .
constexpr uint8_t ErrBadParameter = 12; // an invalid byte among the parameters
constexpr uint8_t ErrOutOfRange = 13;   // a character parameter above 255
constexpr uint8_t ErrTooMany = 14;      // more parameters than the instruction takes

[[noreturn]] void Fail(const std::string& what, int error)
{
    throw EPlatformError(what + ": " + std::strerror(error));
}

void SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Writes what can be written of the answers now; the rest waits for the next service.
void Flush()
{
    THostLine& l = HostLine;
    while (!l.Out.empty() && l.Fd >= 0) {
        const ssize_t n = l.Kind == TLineKind::Network ? send(l.Fd, l.Out.data(), l.Out.size(), MSG_NOSIGNAL)
                                                       : write(l.Fd, l.Out.data(), l.Out.size());
        if (n <= 0)
            return;
        l.Out.erase(0, size_t(n));
    }
}

void Send(const std::string& bytes)
{
    if (HostLine.Out.size() + bytes.size() > OutLimit)
        return;
    HostLine.Out += bytes;
    Flush();
}

void Answer(const std::string& text)
{
    const THostLine& l = HostLine;
    std::string out;
    if (l.OutputInitiator)
        out += char(l.OutputInitiator);
    out += text;
    if (l.OutputTerminator1) {
        out += char(l.OutputTerminator1);
        if (l.OutputTerminator2)
            out += char(l.OutputTerminator2);
    }
    ++HostLine.AnswerCount;
    Send(out);
}

// XON/XOFF on the serial line; on the network TCP's window holds the host.
bool XonXoffOn()
{
    const THostLine& l = HostLine;
    return l.Kind == TLineKind::Serial && l.EnqChar == 0 && !l.XonChars.empty() && !l.XoffChars.empty();
}

// Held bytes at or below which XON goes out again: half the buffer, or one
// more byte free than the XOFF threshold when that is larger.
uint32_t XonLevel()
{
    const uint32_t half = HostLine.LogicalSize / 2;
    const uint32_t threshold = std::min(HostLine.XoffThreshold, HostLine.LogicalSize);
    return std::min(half, HostLine.LogicalSize - threshold - (threshold < HostLine.LogicalSize ? 1 : 0));
}

void CheckFlow()
{
    THostLine& l = HostLine;
    if (XonXoffOn()) {
        const uint32_t data = l.Held - l.ControlHeld;
        if (!l.XoffSent && HostLineFree() < l.XoffThreshold && data > XonLevel()) {
            l.XoffSent = true;
            ++l.XoffCount;
            Send(l.XoffChars);
        } else if (l.XoffSent && data <= XonLevel()) {
            l.XoffSent = false;
            ++l.XonCount;
            Send(l.XonChars);
        }
    }
    if (l.AckPending && HostLineFree() >= l.XoffThreshold) {
        l.AckPending = false;
        Send(l.AckChars);
    }
}

uint32_t RingIndex(uint32_t fromHead) { return (HostLine.Head + fromHead) % LineBufferSize; }

void Push(uint8_t byte, bool control)
{
    THostLine& l = HostLine;
    const uint32_t at = RingIndex(l.Held);
    l.Ring[at] = byte;
    l.RingControl[at] = control;
    ++l.Held;
    if (control)
        ++l.ControlHeld;
}

// The sequence's first bytes, held as data until the '.' showed what they were.
void MarkSequenceHeld(uint32_t count)
{
    THostLine& l = HostLine;
    for (uint32_t i = 0; i < count && i < l.Held; ++i) {
        const uint32_t at = RingIndex(l.Held - 1 - i);
        if (!l.RingControl[at]) {
            l.RingControl[at] = true;
            ++l.ControlHeld;
        }
    }
}

std::string Chars(uint32_t from)
{
    std::string s;
    for (uint32_t i = from; i < HostLine.ParamCount; ++i)
        if (HostLine.Given[i] && HostLine.Params[i] != 0 && i < HostLine.Defaulted)
            s += char(HostLine.Params[i]);
    return s;
}

uint32_t Param(uint32_t i, uint32_t otherwise)
{
    return i < HostLine.ParamCount && i < HostLine.Defaulted && HostLine.Given[i] ? HostLine.Params[i] : otherwise;
}

// Parameters that are characters must be bytes.
bool CharsInRange(uint32_t from)
{
    for (uint32_t i = from; i < HostLine.ParamCount; ++i)
        if (HostLine.Given[i] && HostLine.Params[i] > 255) {
            HostLine.Error = ErrOutOfRange;
            return false;
        }
    return true;
}

void ResetHandshake()
{
    THostLine& l = HostLine;
    l.XoffThreshold = std::min<uint32_t>(80, l.LogicalSize);  // ESC.@ may have made the buffer smaller
    l.EnqChar = 0;
    l.XonChars.assign(1, '\x11');
    l.XoffChars.assign(1, '\x13');
    l.AckChars.clear();
    l.OutputTerminator1 = 13;
    l.OutputTerminator2 = 0;
    l.OutputInitiator = 0;
    l.AckPending = false;
}

// Discards the plot data held before the sequence being read (ESC.K).
void DiscardHeldData()
{
    THostLine& l = HostLine;
    const uint32_t keep = std::min(l.SequenceInRing, l.Held);
    while (l.Held > keep) {
        if (l.RingControl[l.Head])
            --l.ControlHeld;
        l.Head = (l.Head + 1) % LineBufferSize;
        --l.Held;
    }
}

// The device-control instructions, one handler each.
void PlotterOn() { HostLine.PlotterOn = true; }
void PlotterOff() { HostLine.PlotterOn = false; }
void Configure()  // ESC.@: a logical buffer size; the configuration byte has nothing to set
{
    const uint32_t size = Param(0, 0);
    HostLine.LogicalSize = size == 0 || size > LineBufferSize ? LineBufferSize : size;
    HostLine.XoffThreshold = std::min(HostLine.XoffThreshold, HostLine.LogicalSize);
}
void Identify() { Answer(Identification); }
void BufferSpace() { Answer(std::to_string(HostLineFree())); }
void ExtendedError()
{
    Answer(std::to_string(HostLine.Error));
    HostLine.Error = 0;
}
void Handshake()  // ESC.H and ESC.I: the threshold, ENQ and the XON or ACK string
{
    THostLine& l = HostLine;
    if (!CharsInRange(1))
        return;
    l.XoffThreshold = std::min<uint32_t>(Param(0, 80), l.LogicalSize);
    l.EnqChar = uint8_t(Param(1, 0));
    (l.EnqChar ? l.AckChars : l.XonChars) = Chars(2);
}
void AbortDeviceControl()
{
    HostLine.Out.clear();
    HostLine.AckPending = false;
}
void BufferSize() { Answer(std::to_string(HostLine.LogicalSize)); }
void OutputMode()  // ESC.M: the answers' terminators and initiator; delays are not kept
{
    THostLine& l = HostLine;
    if (!CharsInRange(1))
        return;
    l.OutputTerminator1 = uint8_t(Param(3, 13));
    l.OutputTerminator2 = uint8_t(Param(4, 0));
    l.OutputInitiator = uint8_t(Param(5, 0));
}
void ExtendedOutput()  // ESC.N: the XOFF string; the delay is not kept
{
    if (CharsInRange(1))
        HostLine.XoffChars = Chars(1);
}
void ExtendedStatus() { Answer(std::to_string(HostLine.Held == HostLine.ControlHeld ? 8 : 0)); }
void Accepted() {}

struct TDeviceControl {
    uint8_t Command;
    uint8_t Params;  // the most it takes; 0: none, the command character ends it
    void (*Run)();
};
// The firmware skips parameters after the same six characters: @ H I M N T.
const TDeviceControl DeviceControls[] = {
    {'(', 0, PlotterOn},       {'Y', 0, PlotterOn},       {')', 0, PlotterOff},
    {'Z', 0, PlotterOff},      {'@', 2, Configure},       {'A', 0, Identify},
    {'B', 0, BufferSpace},     {'E', 0, ExtendedError},   {'H', 2 + LineStringMax, Handshake},
    {'I', 2 + LineStringMax, Handshake},                  {'J', 0, AbortDeviceControl},
    {'K', 0, DiscardHeldData}, {'L', 0, BufferSize},      {'M', 6, OutputMode},
    {'N', 1 + LineStringMax, ExtendedOutput},             {'O', 0, ExtendedStatus},
    {'R', 0, ResetHandshake},  {'T', 5, Accepted},
};

const TDeviceControl* FindDeviceControl(uint8_t command)
{
    for (const TDeviceControl& d : DeviceControls)
        if (d.Command == command)
            return &d;
    return nullptr;
}

void Execute(uint8_t command)
{
    if (const TDeviceControl* d = FindDeviceControl(command))
        d->Run();
    else
        HostLine.Error = ErrBadCommand;
}

bool TakesParams(uint8_t c)
{
    const TDeviceControl* d = FindDeviceControl(c);
    return d && d->Params > 0;
}

uint32_t ParamsAllowed(uint8_t command)
{
    const TDeviceControl* d = FindDeviceControl(command);
    return d ? d->Params : 0;
}

// One byte from the host: into the buffer, through the device-control parser.
void Receive(uint8_t byte)
{
    THostLine& l = HostLine;
    ++l.BytesIn;
    switch (l.ParseState) {
    case GotEsc:
        if (byte == '.') {
            Push(byte, true);
            MarkSequenceHeld(2);
            l.SequenceInRing = 2;
            l.ParseState = GotDot;
            return;
        }
        l.ParseState = Idle;
        break;
    case GotDot:
        Push(byte, true);
        ++l.SequenceInRing;
        l.Command = byte;
        if (TakesParams(byte)) {
            l.ParamCount = 1;
            l.Defaulted = ParamLimit;
            l.Params[0] = 0;
            l.Given[0] = false;
            l.ParseState = InParams;
        } else {
            l.ParseState = Idle;
            Execute(byte);
        }
        return;
    case InParams: {
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (letter || byte == Esc) {
            // The firmware takes it as HP-GL: the sequence ends without it,
            // and the parameter it cut short is left at its default.
            l.Error = ErrBadParameter;
            l.Defaulted = std::min(l.Defaulted, l.ParamCount - 1);
            l.ParseState = Idle;
            Execute(l.Command);
            break;
        }
        Push(byte, true);
        ++l.SequenceInRing;
        if (byte >= '0' && byte <= '9') {
            uint32_t& p = l.Params[l.ParamCount - 1];
            p = std::min<uint32_t>(p * 10 + uint32_t(byte - '0'), 100000);
            l.Given[l.ParamCount - 1] = true;
        } else if (byte == ';') {
            if (l.ParamCount < ParamLimit) {
                l.Params[l.ParamCount] = 0;
                l.Given[l.ParamCount] = false;
            }
            ++l.ParamCount;
        } else if (byte == ':') {
            l.ParseState = Idle;
            if (l.ParamCount > ParamsAllowed(l.Command)) {
                l.Error = ErrTooMany;
                l.ParamCount = ParamsAllowed(l.Command);
            }
            Execute(l.Command);
        } else {
            l.Error = ErrBadParameter;
            l.Defaulted = std::min(l.Defaulted, l.ParamCount - 1);
        }
        l.ParamCount = std::min(l.ParamCount, ParamLimit);
        return;
    }
    default: break;
    }
    Push(byte, false);
    if (byte == Esc) {
        l.ParseState = GotEsc;
    } else if (l.EnqChar != 0 && byte == l.EnqChar) {
        l.AckPending = true;
    }
}

// The connection is over once its bytes are read: the firmware still takes
// what is held, then HostLineTake says Closed.
void EndConnection()
{
    THostLine& l = HostLine;
    l.Connected = false;
    l.Ending = true;
    if (l.XoffSent) {
        // A tty left stopped would hold the next host's writes.
        l.XoffSent = false;
        ++l.XonCount;
        Send(l.XonChars);
    }
    l.Out.clear();
    if (l.Kind == TLineKind::Network && l.Fd >= 0) {
        close(l.Fd);
        l.Fd = -1;
    } else if (l.Kind == TLineKind::Serial) {
        tcflush(l.Fd, TCOFLUSH);  // answers nobody read are not the next host's
    }
    l.ParseState = Idle;
}

void Accept()
{
    THostLine& l = HostLine;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept(l.ListenFd, reinterpret_cast<sockaddr*>(&peer), &length);
    if (fd < 0)
        return;
    SetNonBlocking(fd);
    char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
    l.Fd = fd;
    l.Connected = true;
    ++l.Connections;
    l.Peer = std::string(host) + ":" + port;
}

void ReadSome()
{
    THostLine& l = HostLine;
    const uint32_t room = std::min(LineBufferSize - l.Held, HostLineFree());
    if (room == 0 || l.Fd < 0)
        return;
    uint8_t chunk[LineBufferSize];
    const ssize_t n = read(l.Fd, chunk, room);
    if (n > 0) {
        if (!l.Connected) {
            l.Connected = true;
            ++l.Connections;
            l.Peer = l.SlaveName;
        }
        for (ssize_t i = 0; i < n; ++i)
            Receive(chunk[i]);
        return;
    }
    // A socket's end of file or reset, or a pty whose last host closed it.
    const bool soft = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    if (n == 0 || (l.Kind == TLineKind::Network && n < 0 && !soft) || (n < 0 && errno == EIO && l.Connected))
        EndConnection();
}

void ServiceSerial(int waitMs)
{
    THostLine& l = HostLine;
    pollfd p{l.Fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) < 0)
        return;
    if (p.revents & POLLIN) {
        ReadSome();
    } else if (p.revents & POLLHUP) {
        // No host has the slave open: if one had, it has gone. The pty
        // reports this at once, so a wait for a host sleeps instead.
        if (l.Connected)
            EndConnection();
        else if (waitMs > 0)
            usleep(useconds_t(waitMs) * 1000);
    } else if (!l.Connected) {
        l.Connected = true;
        ++l.Connections;
        l.Peer = l.SlaveName;
    }
}

void ServiceNetwork(int waitMs)
{
    THostLine& l = HostLine;
    pollfd p{l.Fd >= 0 ? l.Fd : l.ListenFd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return;
    if (l.Fd < 0)
        Accept();
    else
        ReadSome();
}

void ClearBuffer()
{
    THostLine& l = HostLine;
    l.Head = l.Held = l.ControlHeld = 0;
    l.ParseState = Idle;
    l.Connected = l.Ending = l.XoffSent = false;
}

} // namespace

std::string HostLineDefaultPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/plotter8050"
                                             : "/tmp/plotter8050-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("Cannot make the folder " + folder, errno);
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        throw EPlatformError("The folder " + folder + " is not a folder of yours: choose a serial path");
    return folder + "/tty";
}

void HostLineOpenSerial(const std::string& path)
{
    HostLineClose();
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        char target[PATH_MAX];
        const ssize_t n = S_ISLNK(st.st_mode) ? readlink(path.c_str(), target, sizeof target - 1) : -1;
        const std::string to = n > 0 ? std::string(target, size_t(n)) : std::string();
        struct stat live{};
        // A link left by a run that ended without removing it: its pty is gone.
        if (to.rfind("/dev/pts/", 0) == 0 && stat(to.c_str(), &live) != 0)
            unlink(path.c_str());
        else if (to.rfind("/dev/pts/", 0) == 0)
            throw EPlatformError(path + " exists: it links to " + to + ", a pseudo-terminal in use");
        else
            throw EPlatformError(path + " exists and is not a serial link of this program: "
                                 "remove it or choose another path");
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        Fail("Cannot create a pseudo-terminal", errno);
    char name[PATH_MAX] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        const int error = errno;
        close(master);
        Fail("Cannot create a pseudo-terminal", error);
    }
    // Raw bytes both ways: no echo of the answers, no CR added to LF.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
        close(slave);
    }
    // Named for the signal handlers before the link exists, so that none is left.
    std::snprintf(LinkPath, sizeof LinkPath, "%s", path.c_str());
    std::snprintf(LinkTarget, sizeof LinkTarget, "%s", name);
    if (symlink(name, path.c_str()) != 0) {
        const int error = errno;
        LinkPath[0] = 0;
        close(master);
        Fail("Cannot make the link " + path, error);
    }
    SetNonBlocking(master);
    ClearBuffer();
    HostLine.Kind = TLineKind::Serial;
    HostLine.Fd = master;
    HostLine.SlaveName = name;
    HostLine.Where = path;
}

void HostLineListen(const std::string& address)
{
    HostLineClose();
    std::string host = "127.0.0.1", port = address;
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end || number < 0 || number > 65535 || host.empty())
        throw EPlatformError("'" + address + "' is not [HOST:]PORT with a port from 0 to 65535");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0)
        throw EPlatformError("Cannot listen on " + address + ": " + gai_strerror(e));
    const int fd = socket(found->ai_family, SOCK_STREAM, 0);
    const int yes = 1;
    if (fd >= 0)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 8) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        freeaddrinfo(found);
        Fail("Cannot listen on " + address, error);
    }
    freeaddrinfo(found);
    SetNonBlocking(fd);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    char name[NI_MAXHOST] = "?", service[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, name, sizeof name, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
    ClearBuffer();
    HostLine.Kind = TLineKind::Network;
    HostLine.ListenFd = fd;
    std::string where = name;
    if (bound.ss_family == AF_INET6)
        where = '[' + where + ']';
    where += ':';
    where += service;
    HostLine.Where = where;
}

void HostLineRemoveLinkNow()
{
    if (!LinkPath[0])
        return;
    char target[PATH_MAX];
    const ssize_t n = readlink(LinkPath, target, sizeof target - 1);
    if (n > 0) {
        target[n] = 0;
        if (std::strcmp(target, LinkTarget) == 0)
            unlink(LinkPath);
    }
    LinkPath[0] = 0;
}

void HostLineClose()
{
    THostLine& l = HostLine;
    HostLineRemoveLinkNow();
    if (l.Fd >= 0)
        close(l.Fd);
    if (l.ListenFd >= 0)
        close(l.ListenFd);
    l = THostLine();
}

void HostLineService(int waitMs)
{
    THostLine& l = HostLine;
    if (l.Kind == TLineKind::None)
        return;
    Flush();
    // The next host is read only once the last one's end has been taken.
    if (!l.Ending) {
        if (l.Kind == TLineKind::Serial)
            ServiceSerial(waitMs);
        else
            ServiceNetwork(waitMs);
    }
    CheckFlow();
}

TLineTake HostLineTake(uint8_t& byte)
{
    THostLine& l = HostLine;
    if (l.Held == 0) {
        if (l.Ending) {
            l.Ending = false;
            return TLineTake::Closed;
        }
        if (HostLineBlocking) {
            while (l.Held == 0 && !l.Ending && l.Kind != TLineKind::None && (!HostLineMayWait || HostLineMayWait()))
                HostLineService(l.Connected || l.Kind == TLineKind::Network ? 200 : 20);
        } else if (l.PollCountdown == 0) {
            l.PollCountdown = PollEvery;
            HostLineService(0);
        } else {
            --l.PollCountdown;
        }
        if (l.Held == 0) {
            if (l.Ending) {
                l.Ending = false;
                return TLineTake::Closed;
            }
            return TLineTake::Empty;
        }
    }
    byte = l.Ring[l.Head];
    if (l.RingControl[l.Head])
        --l.ControlHeld;
    l.Head = (l.Head + 1) % LineBufferSize;
    --l.Held;
    if (l.SequenceInRing > l.Held)
        l.SequenceInRing = l.Held;
    // Half a buffer gone: time to read more and perhaps send XON.
    if (l.Held <= LineBufferSize / 2 && !l.Ending)
        HostLineService(0);
    else
        CheckFlow();
    return TLineTake::Byte;
}

std::string HostLineSummary()
{
    const THostLine& l = HostLine;
    if (l.Kind == TLineKind::None)
        return "no host line";
    std::string s = (l.Kind == TLineKind::Serial ? "serial " : "network ") + l.Where + ": ";
    s += l.Connected ? "host connected" + (l.Kind == TLineKind::Network ? " from " + l.Peer : std::string())
                     : l.Ending ? "host gone" : "waiting for a host";
    s += ", " + std::to_string(l.Held - l.ControlHeld) + " of " + std::to_string(l.LogicalSize) + " bytes held";
    if (l.XoffSent)
        s += ", XOFF sent";
    return s;
}
