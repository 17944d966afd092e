// libFuzzer target: asm48's debug file as the debugger reads it. Any text is
// either refused with EDebugError, the old information kept, or loaded;
// what is loaded then answers every question the panes and commands ask.
#include "debugerror.h"
#include "debuginfo.h"
#include "numbers.h"
#include "symbols.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("p8050-fuzz-debuginfo-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = Folder() / "image.dbg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    SymbolsClear();
    DebugInfoClear();
    try {
        DebugInfoLoad(path.string());
    } catch (const EDebugError&) {
        if (!DebugInfo.Path.empty())
            __builtin_trap();  // a refusal keeps what was there: nothing
        return 0;
    }
    for (uint32_t a = 0; a < 4096; ++a) {
        const TSourcePlace& place = DebugInfo.Place[a];
        if (place.File > DebugInfo.Files.size() || DebugInfo.Start[a] > a)
            __builtin_trap();
        std::string file;
        uint32_t line = 0;
        const std::string text = SourcePlaceText(uint16_t(a));
        if (!text.empty() && ParseSourcePlace(text, file, line) && line == place.Line
            && LineAddresses(file, line).empty())
            __builtin_trap();  // a line that made a byte has an address
        (void)PlaceText(uint16_t(a));
    }
    for (uint16_t f = 0; f <= DebugInfo.Files.size() + 1 && f < 64; ++f)
        (void)SourceFilePath(f);
    for (uint32_t v = 0; v < 0x100; ++v)
        (void)DataNameAt(v);
    DebugInfoClear();
    SymbolsClear();
    return 0;
}
