// Framing and the serving loop. Reads never wait while the machine runs: the
// poll hook takes what has arrived and leaves the rest for the next poll.
#include "transport.h"

#include "dap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// Carries length-prefixed messages between the client and the Dap functions over two descriptors.
// ServeClient sets the descriptors and hooks, then loops: ReadInput appends arriving bytes to
// Pending, TakeFrame cuts whole messages off its front, and DapReceive gets each one. Output comes
// back through DapWriteHook to Write, which frames it. The descriptors and Pending are shared by
// the whole process, so one client is served at a time.
void (*DapWaitHook)(int fd) = nullptr;

namespace {

int InFd = -1;
int OutFd = -1;
// Bytes received but not yet taken as a message; they outlive a call to ReadInput because a
// message may arrive in pieces.
std::string Pending;

void Write(const std::string& body)
{
    const std::string frame = MakeFrame(body);
    size_t done = 0;
    // A write may take only part of the frame, so the loop resumes at done.
    while (done < frame.size()) {
        const ssize_t n = ::write(OutFd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Dap.Over = true;  // the client is gone
            return;
        }
        done += size_t(n);
    }
}

// Reads what is there (waiting up to timeout milliseconds, -1 for ever) and
// hands every whole message on.
void ReadInput(int timeout)
{
    pollfd p{InFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready <= 0)
        return;
    char chunk[65536];
    const ssize_t n = ::read(InFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        Dap.Over = true;  // the stream ended: the client is gone
        return;
    }
    Pending.append(chunk, size_t(n));
    for (;;) {
        std::string message, error;
        const TFrameResult result = TakeFrame(Pending, message, error);
        if (result == TFrameResult::NeedMore)
            break;
        if (result == TFrameResult::Bad) {
            DapOutput("plotter8050-dap: " + error + "\n", "stderr");
            continue;
        }
        // TakeFrame has already removed this message from Pending, so a ReadAvailable call made
        // while it is handled starts at the next one.
        DapReceive(message);
        if (Dap.Over)
            break;
    }
}

void ReadAvailable() { ReadInput(0); }

} // namespace

TFrameResult TakeFrame(std::string& buffer, std::string& message, std::string& error)
{
    const size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (buffer.size() > 65536) {
            buffer.clear();
            error = "dropped 64 KiB that held no message header";
            return TFrameResult::Bad;
        }
        return TFrameResult::NeedMore;
    }
    // Header fields, one a line; only Content-Length means anything.
    long long length = -1;
    size_t at = 0;
    while (at < end) {
        // For the last field this finds the line end at end itself; at then becomes end + 2 and
        // the loop stops.
        size_t eol = buffer.find("\r\n", at);
        if (eol == std::string::npos || eol > end)
            eol = end;
        const std::string field = buffer.substr(at, eol - at);
        at = eol + 2;
        const size_t colon = field.find(':');
        if (colon == std::string::npos || field.compare(0, colon, "Content-Length") != 0)
            continue;
        const std::string value = field.substr(colon + 1);
        char* stop = nullptr;
        errno = 0;
        const long long v = std::strtoll(value.c_str(), &stop, 10);
        const bool blank = stop && std::strspn(stop, " \t") == std::strlen(stop);
        // Accepts "12" or "12 " but not "12x", an empty value, a negative or an overflow; a
        // refused value leaves length as it was.
        if (errno == 0 && stop != value.c_str() && blank && v >= 0)
            length = v;
    }
    if (length < 0 || size_t(length) > FrameLimit) {
        buffer.erase(0, end + 4);
        error = length < 0 ? "dropped a message without a Content-Length header"
                           : "dropped a message of " + std::to_string(length) + " bytes (the limit is 64 MiB)";
        return TFrameResult::Bad;
    }
    // The header stays in the buffer and is parsed again next time. "Content-Length: 2" puts end
    // at 17, so the body starts at 21 and 23 bytes are needed.
    if (buffer.size() < end + 4 + size_t(length))
        return TFrameResult::NeedMore;
    message = buffer.substr(end + 4, size_t(length));
    buffer.erase(0, end + 4 + size_t(length));
    return TFrameResult::Message;
}

std::string MakeFrame(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ServeClient(int in, int out)
{
    InFd = in;
    OutFd = out;
    Pending.clear();
    DapWriteHook = Write;
    DapInputHook = ReadAvailable;
    while (!DapSessionOver()) {
        if (DapWaitHook) {
            DapWaitHook(InFd);
            // The hook can return for a window event with no input, so this read must not wait.
            ReadInput(0);
        } else {
            ReadInput(-1);
        }
    }
    // The hooks are still set here, so output sent while the session ends still reaches OutFd.
    DapEndSession();
    DapWriteHook = nullptr;
    DapInputHook = nullptr;
}
