// libFuzzer target: a print file fed to the demo firmware through the host
// handshake, as Open+Print and the runner feed it.
#include "hostfeed.h"
#include "i8050.h"
#include "machine.h"
#include "platform.h"
#include "paperimage.h"
#include "plotter.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string PrintPath = "/tmp/p8050-fuzz-feed-" + std::to_string(::getpid()) + ".plt";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(PrintPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    MachineStart(&cpu, P8050_DEMO_FIRMWARE);
    TFeedControl control;
    // A wait this long means the firmware stopped answering: an error the
    // feed reports, not a fault of the program.
    control.WaitLimit = 2000000;
    try {
        FeedPrintFile(PrintPath, control);
    } catch (const EPlatformError&) {
    }
    // The firmware never draws where the carriage turns the pen holder
    // (the 20 columns at the left end).
    if (PenX < 0 || cpu.PC < 0 || cpu.PC > RomSize)
        std::abort();
    for (int y = 0; y < TPaperImage::Height; ++y)
        for (int x = 0; x < 20; ++x)
            if (Paper.Pixels[size_t(y) * TPaperImage::Width + x] != 0xFFFFFFFFu)
                std::abort();
    MachineStop(&cpu);
    return 0;
}
