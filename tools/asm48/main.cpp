// asm48: assembles one MCS-48 source file into a 4096-byte image, with an
// optional listing and symbol file. Exit status 0 on success, 1 when the
// source has errors or a file cannot be read or written, 2 on a usage error.
#include "asm48.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

static const char* Usage =
    "usage: asm48 SOURCE.asm [-o IMAGE.bin] [-l LISTING.lst] [-s SYMBOLS.sym]\n"
    "\n"
    "Assembles MCS-48 (8048/8050) source in Intel syntax into a 4096-byte image;\n"
    "bytes no statement writes are 00h.\n"
    "\n"
    "  -o, --output FILE    image file (default: SOURCE with the extension .bin)\n"
    "  -l, --listing FILE   listing: line, address, bytes and source of each line\n"
    "  -s, --symbols FILE   symbol file: one 'NAME ADDR' line per label, by address\n"
    "  -h, --help           this text\n"
    "\n"
    "Nothing is written when the source has errors.\n";

static int UsageError(const std::string& message)
{
    std::cerr << "asm48: " << message << "\n" << Usage;
    return 2;
}

static bool WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::cerr << "asm48: cannot write '" << path << "': " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    std::string source, image, listing, symbols;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        std::string* target = nullptr;
        if (arg == "-o" || arg == "--output")
            target = &image;
        else if (arg == "-l" || arg == "--listing")
            target = &listing;
        else if (arg == "-s" || arg == "--symbols")
            target = &symbols;
        if (target) {
            if (i + 1 >= argc)
                return UsageError("option " + arg + " needs a file name");
            *target = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else if (source.empty()) {
            source = arg;
        } else {
            return UsageError("more than one source file ('" + source + "', '" + arg + "')");
        }
    }
    if (source.empty())
        return UsageError("no source file");
    if (image.empty()) {
        size_t dot = source.find_last_of('.');
        size_t slash = source.find_last_of('/');
        image = (dot != std::string::npos && (slash == std::string::npos || dot > slash)
                     ? source.substr(0, dot) : source) + ".bin";
    }
    if (image == source || listing == source || symbols == source)
        return UsageError("an output file would overwrite the source");
    if (listing == image || symbols == image || (!listing.empty() && listing == symbols))
        return UsageError("two outputs name the same file");

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << "asm48: cannot read '" << source << "': " << std::strerror(errno) << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    Asm48::TAsmResult result = Asm48::Assemble(text.str(), source);
    if (!result.Ok()) {
        for (const Asm48::TAsmError& e : result.Errors)
            std::cerr << e.Format() << "\n";
        std::cerr << "asm48: " << result.Errors.size() << " error"
                  << (result.Errors.size() == 1 ? "" : "s") << "; nothing written\n";
        return 1;
    }
    bool ok = WriteFile(image, std::string(result.Image.begin(), result.Image.end()));
    if (ok && !listing.empty())
        ok = WriteFile(listing, Asm48::FormatListing(result, source));
    if (ok && !symbols.empty())
        ok = WriteFile(symbols, Asm48::FormatSymbolFile(result));
    return ok ? 0 : 1;
}
