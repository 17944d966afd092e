// libFuzzer target: the assembler's parser, listing and symbol file on any
// source text.
#include "asm48.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    const Asm48::TAsmResult result = Asm48::Assemble(source, "fuzz.asm");
    if (result.Image.size() != Asm48::ImageSize)
        std::abort();
    for (const Asm48::TAsmError& e : result.Errors) {
        // Messages never carry a raw control byte.
        for (char c : e.Format())
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                std::abort();
    }
    if (result.Ok()) {
        Asm48::FormatListing(result, "fuzz.asm");
        Asm48::FormatSymbolFile(result);
    }
    return 0;
}
