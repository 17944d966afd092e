// libFuzzer target: what a host sends on the serial line or the network port,
// read by the interface in pieces as the firmware takes bytes: the buffer,
// XON/XOFF and the device-control parser and answers. The first byte picks
// the link and how many bytes the firmware takes between the host's writes.
#include "hostline.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The interface's bounds, whatever the host sends.
void CheckBounds()
{
    const THostLine& l = HostLine;
    if (l.Held > LineBufferSize || l.ControlHeld > l.Held || l.Out.size() > 4096 || l.LogicalSize == 0
        || l.LogicalSize > LineBufferSize || l.XoffThreshold > l.LogicalSize || HostLineFree() > l.LogicalSize)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    HostLineBlocking = false;
    HostLine = THostLine();
    HostLine.Kind = data[0] & 1 ? TLineKind::Serial : TLineKind::Network;
    HostLine.Fd = pair[0];
    HostLine.Connected = true;
    const size_t takesPerWrite = 1 + (data[0] >> 1);
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;
    size_t written = 0, matched = 0;
    bool closed = false;
    for (int turn = 0; turn < 200000 && !closed; ++turn) {
        if (turn % takesPerWrite == 0 && written < count) {
            const ssize_t n = write(pair[1], bytes + written, std::min<size_t>(count - written, 97));
            if (n > 0)
                written += size_t(n);
            if (written == count)
                shutdown(pair[1], SHUT_WR);
        }
        uint8_t byte = 0;
        switch (HostLineTake(byte)) {
        case TLineTake::Byte:
            // What the firmware takes is what the host sent, in order (ESC.K may drop some).
            while (matched < written && bytes[matched] != byte)
                ++matched;
            if (matched == written)
                std::abort();
            ++matched;
            break;
        case TLineTake::Closed:
            closed = true;
            break;
        case TLineTake::Empty:
            break;
        }
        CheckBounds();
        uint8_t answers[256];
        while (read(pair[1], answers, sizeof answers) > 0) {
        }
    }
    HostLineClose();  // closes our end, unless the end of the connection did
    close(pair[1]);
    return 0;
}
