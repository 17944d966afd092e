// libFuzzer target: the DAP server's input stream, framed or not, on a
// session launched on the demo firmware. Every request may come; runs end at
// a budget of polls (as a pause), so that continue and a typed run end.
// Files are made only in a folder of this run: a message naming a path with
// '/' is left out, and the folder is emptied after each input.
#include "dap.h"
#include "jobcommands.h"
#include "transport.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

int PollsLeft = 0;
bool Idle() { return --PollsLeft > 0; }
void Discard(const std::string&) {}

fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("p8050-fuzz-dap-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

void Request(const std::string& command, const json& arguments)
{
    static int seq = 1000000;
    DapReceive(json{{"seq", seq++}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        PrintJobDebugInit();
        return true;
    }();
    (void)once;
    const fs::path folder = Folder();
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    DapWriteHook = Discard;
    DapIdleHook = Idle;
    PollsLeft = 8;  // 8 x 65536 instructions in all
    Request("initialize", {{"adapterID", "plotter8050"}});
    Request("launch", {{"program", P8050_DEMO_FIRMWARE}, {"symbols", P8050_DEMO_SYMBOLS}, {"debugInfo", P8050_DEMO_DEBUG}});
    std::string stream(reinterpret_cast<const char*>(data), size);
    for (;;) {
        std::string message, error;
        const TFrameResult result = TakeFrame(stream, message, error);
        if (result == TFrameResult::NeedMore || DapSessionOver())
            break;
        if (result == TFrameResult::Message && message.find('/') == std::string::npos)
            DapReceive(message);
    }
    DapEndSession();
    DapIdleHook = nullptr;
    DapWriteHook = nullptr;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
    fs::current_path(home);
    return 0;
}
