// libFuzzer target: the debugger's command language, line by line, on a
// machine running the demo firmware with a print job at hand. Every command
// may run; runs end at a budget of polls, so that `run` and `step 10^9` end.
// Files are made and read only in a folder of this run: a line naming a
// path with '/' is left out, and the folder is emptied after each input.
#include "commandlanguage.h"
#include "engine.h"
#include "history.h"
#include "i8050.h"
#include "jobcommands.h"
#include "machine.h"
#include "pacing.h"
#include "platform.h"
#include "printjob.h"
#include "symbols.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int PollsLeft = 0;
bool Poll() { return --PollsLeft > 0; }

fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("p8050-fuzz-commands-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In the folder while the input runs: libFuzzer reads and writes its
    // corpus between inputs, in the folder it was started in.
    const fs::path folder = Folder();
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    MachineStart(&cpu, P8050_DEMO_FIRMWARE);
    PrintJobDebugInit();
    SymbolsLoad(P8050_DEMO_SYMBOLS);
    DebugPollHook = Poll;
    PollsLeft = 8;  // 8 x 65536 instructions in all
    ClockMHz = 11.0;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (line.find('/') == std::string::npos)
                lines.push_back(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    // Each line on its own, so that a refused one does not hide the rest.
    for (const std::string& l : lines) {
        std::vector<std::string> out;
        try {
            DebugCommand(l, out);
        } catch (const std::exception&) {
        }
    }
    PrintJobDetach();
    BreakpointsClear();
    HistoryClear();
    SymbolsClear();
    DebugPollHook = nullptr;
    MachineStop(&cpu);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
    fs::current_path(home);
    return 0;
}
