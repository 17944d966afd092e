// plotter8050-dap: a Debug Adapter Protocol server for the plotter's
// firmware. Speaks on standard input and output (as editors start adapters),
// or with --port N listens on 127.0.0.1 and serves one client after another.
#include "dap.h"
#include "jobcommands.h"
#include "transport.h"
#include "version.h"
#ifdef P8050_DAP_WINDOWS
#include "windows.h"
#endif

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char Usage[] =
    "Usage: plotter8050-dap [--stdio | --port N]\n"
    "A Debug Adapter Protocol server for the plotter's firmware: an editor\n"
    "(VS Code, Neovim's nvim-dap, Emacs's dape) starts it and launches the\n"
    "firmware image with its debug information.\n"
    "\n"
    "  --stdio    speak the protocol on standard input and output (the default)\n"
    "  --port N   listen on 127.0.0.1 port N (0: any free port, printed) and\n"
    "             serve the clients that connect, one after another (only\n"
    "             this user's: others are refused)\n"
    "  --version  print the version\n"
    "  --help     print this text\n";

int ServeStdio()
{
    // The protocol owns standard output: anything else printed goes to
    // standard error instead of corrupting a frame.
    const int out = ::dup(STDOUT_FILENO);
    if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("plotter8050-dap");
        return 1;
    }
    ServeClient(STDIN_FILENO, out);
    ::close(out);
    return 0;
}

// The uid that owns the client's end of a loopback connection, from the
// kernel's table of TCP sockets; -1 when it cannot be told.
long PeerUid(int client)
{
    sockaddr_in self{}, peer{};
    socklen_t length = sizeof self;
    if (::getsockname(client, reinterpret_cast<sockaddr*>(&self), &length) < 0)
        return -1;
    length = sizeof peer;
    if (::getpeername(client, reinterpret_cast<sockaddr*>(&peer), &length) < 0)
        return -1;
    std::FILE* table = std::fopen("/proc/net/tcp", "r");
    if (!table)
        return -1;
    // "sl local rem st queues timer retransmits uid ...": the client's socket
    // is the one whose local end is the peer's and remote end is ours.
    char line[512];
    long uid = -1;
    bool heading = true;
    while (uid < 0 && std::fgets(line, sizeof line, table)) {
        if (heading) {
            heading = false;
            continue;
        }
        unsigned localAddress, localPort, remoteAddress, remotePort;
        long owner;
        if (std::sscanf(line, " %*d: %X:%X %X:%X %*X %*X:%*X %*X:%*X %*X %ld", &localAddress, &localPort,
                        &remoteAddress, &remotePort, &owner) == 5
            && localPort == ntohs(peer.sin_port) && remotePort == ntohs(self.sin_port)
            && localAddress == peer.sin_addr.s_addr && remoteAddress == self.sin_addr.s_addr)
            uid = owner;
    }
    std::fclose(table);
    return uid;
}

int ServePort(long port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        std::perror("plotter8050-dap: socket");
        return 1;
    }
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(listener, 4) < 0) {
        std::fprintf(stderr, "plotter8050-dap: cannot listen on 127.0.0.1:%ld: %s\n", port, std::strerror(errno));
        ::close(listener);
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("plotter8050-dap listening on 127.0.0.1:%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            std::perror("plotter8050-dap: accept");
            ::close(listener);
            return 1;
        }
        // The adapter reads and writes files for its client (launch, save,
        // load): another user on this machine must not reach it through the port.
        const long uid = PeerUid(client);
        if (uid != long(::getuid())) {
            std::fprintf(stderr, "plotter8050-dap: refused a client %s\n",
                         uid < 0 ? "whose user cannot be told" : "of another user");
            ::close(client);
            continue;
        }
        ServeClient(client, client);
        ::close(client);
    }
}

} // namespace

int main(int argc, char** argv)
{
    long port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("plotter8050-dap %s\n", P8050Version);
            return 0;
        }
        if (arg == "--stdio")
            continue;
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end || end == argv[i] || port < 0 || port > 65535) {
                std::fprintf(stderr, "plotter8050-dap: bad port '%s'\n\n%s", argv[i], Usage);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "plotter8050-dap: unexpected argument '%s'\n\n%s", arg.c_str(), Usage);
        return 2;
    }
    // A client that goes away mid-write ends its session, not the server.
    std::signal(SIGPIPE, SIG_IGN);
    PrintJobDebugInit();
#ifdef P8050_DAP_WINDOWS
    DapWindowsInstall();
#endif
    return port < 0 ? ServeStdio() : ServePort(port);
}
