// asm48: assembles one MCS-48 source file into a 4096-byte image, with an
// optional listing and symbol file. Exit status 0 on success, 1 when the
// source has errors or a file cannot be read or written, 2 on a usage error.
#include "asm48.h"
#include "platform.h"
#include "version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>


static const char* Usage =
    "usage: asm48 SOURCE.asm [-o IMAGE.bin] [-l LISTING.lst] [-s SYMBOLS.sym]\n"
    "             [-g DEBUG.dbg]\n"
    "\n"
    "Assembles MCS-48 (8048/8050) source in Intel syntax into a 4096-byte image;\n"
    "bytes no statement writes are 00h.\n"
    "\n"
    "  -o, --output FILE    image file (default: SOURCE with the extension .bin)\n"
    "  -l, --listing FILE   listing: line, address, bytes and source of each line\n"
    "  -s, --symbols FILE   symbol file: one 'NAME ADDR' line per label, by address\n"
    "  -g, --debug FILE     debug information: the source line of every byte, the\n"
    "                       labels and the EQU and SET names (see the README)\n"
    "  -h, --help           this text\n"
    "      --version        print the version\n"
    "\n"
    "Nothing is written when the source has errors.\n";

// A source that is not one (a binary, a chain of faults) would flood the terminal.
constexpr size_t MaxErrorsShown = 100;

static int UsageError(const std::string& message)
{
    std::cerr << "asm48: " << Asm48::Printable(message) << "\n" << Usage;
    return 2;
}

// A command line that would destroy a file: said plainly, without the usage.
static int Refuse(const std::string& message)
{
    std::cerr << "asm48: " << Asm48::Printable(message) << "; nothing written\n";
    return 2;
}

// Where a write lands and what it is: the platform's one rule for links.
static bool KeyOf(const std::string& path, TFileKey& key)
{
    if (int error = FileKeyOf(path, key)) {
        std::cerr << "asm48: cannot write '" << Asm48::Printable(path) << "': " << std::strerror(error) << "\n";
        return false;
    }
    return true;
}

static const char* Kind(mode_t mode)
{
    return S_ISDIR(mode) ? "a directory" : S_ISFIFO(mode) ? "a FIFO" : S_ISCHR(mode) ? "a character device"
         : S_ISBLK(mode) ? "a block device" : S_ISSOCK(mode) ? "a socket" : "not a regular file";
}

// The whole source, or false after saying why not. It must be a regular file:
// opening without delay keeps a FIFO from blocking before the check.
static bool ReadSource(const std::string& path, std::string& text, struct stat& info)
{
    std::string name = Asm48::Printable(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "asm48: cannot read '" << name << "': " << std::strerror(errno) << "\n";
        return false;
    }
    if (::fstat(fd, &info) != 0) {
        std::cerr << "asm48: cannot read '" << name << "': " << std::strerror(errno) << "\n";
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        std::cerr << "asm48: cannot read '" << name << "': " << Kind(info.st_mode) << ", not a source file\n";
        ::close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::cerr << "asm48: cannot read '" << name << "': " << std::strerror(errno) << "\n";
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

struct TOutput {
    const char* Role;         // "the image", for messages
    const std::string& Path;  // as the user wrote it
    TFileKey Key;
    struct stat Info {};      // of the target, when it exists
    std::string Data;
    std::string Temp;         // beside the target until renamed over it; empty for a device
};

static bool WriteFailed(const TOutput& out, int error)
{
    std::cerr << "asm48: cannot write '" << Asm48::Printable(out.Path) << "': " << std::strerror(error) << "\n";
    return false;
}

// Writes a regular output into a new file beside its target, with the
// target's permissions, or those a new file gets.
static bool WriteTemp(TOutput& out)
{
    if (out.Key.Exists && ::access(out.Key.Target.c_str(), W_OK) != 0)
        return WriteFailed(out, errno);
    const unsigned mode = out.Key.Exists ? out.Info.st_mode & 07777 : NewFileMode();
    const int error = WriteBeside(out.Key.Target, mode, out.Data, out.Temp);
    return error == 0 || WriteFailed(out, error);
}

// A device or FIFO named as an output (/dev/null, /dev/stdout) is written
// directly; without a reader a FIFO refuses at once instead of waiting.
static bool WriteDevice(const TOutput& out)
{
    int fd = ::open(out.Key.Target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO && S_ISFIFO(out.Info.st_mode)) {
        std::cerr << "asm48: cannot write '" << Asm48::Printable(out.Path) << "': a FIFO with no reader\n";
        return false;
    }
    if (fd < 0)
        return WriteFailed(out, errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = WriteAll(fd, out.Data);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || WriteFailed(out, error);
}

// Every output goes to a temporary file first; only when all of them are
// written are they renamed into place, so a failure leaves nothing changed.
static bool WriteOutputs(std::vector<TOutput>& outputs)
{
    bool ok = true;
    for (TOutput& out : outputs) {
        if (out.Key.Exists && S_ISDIR(out.Info.st_mode))
            ok = WriteFailed(out, EISDIR);
        else if (!out.Key.Exists || S_ISREG(out.Info.st_mode))
            ok = WriteTemp(out);
        if (!ok)
            break;
    }
    for (const TOutput& out : outputs)
        if (ok && out.Key.Exists && !S_ISREG(out.Info.st_mode))
            ok = WriteDevice(out);
    for (const TOutput& out : outputs) {
        if (out.Temp.empty())
            continue;
        if (ok && ::rename(out.Temp.c_str(), out.Key.Target.c_str()) != 0)
            ok = WriteFailed(out, errno);
        if (!ok)
            ::unlink(out.Temp.c_str());
    }
    return ok;
}

int main(int argc, char** argv)
{
    std::string source, image, listing, symbols, debug;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "asm48 " << P8050Version << "\n";
            return 0;
        }
        std::string* target = nullptr;
        if (arg == "-o" || arg == "--output")
            target = &image;
        else if (arg == "-l" || arg == "--listing")
            target = &listing;
        else if (arg == "-s" || arg == "--symbols")
            target = &symbols;
        else if (arg == "-g" || arg == "--debug")
            target = &debug;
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

    std::string text;
    struct stat sourceInfo;
    if (!ReadSource(source, text, sourceInfo))
        return 1;

    // By identity, not by name: './x.bin', an absolute path, a link or a
    // second hard link all name the same file.
    std::vector<TOutput> outputs;
    outputs.push_back({"the image", image, {}, {}, {}, {}});
    if (!listing.empty())
        outputs.push_back({"the listing", listing, {}, {}, {}, {}});
    if (!symbols.empty())
        outputs.push_back({"the symbol file", symbols, {}, {}, {}, {}});
    if (!debug.empty())
        outputs.push_back({"the debug file", debug, {}, {}, {}, {}});
    TFileKey sourceKey;
    sourceKey.Exists = true;
    sourceKey.Replaceable = true;
    sourceKey.Device = uint64_t(sourceInfo.st_dev);
    sourceKey.Inode = uint64_t(sourceInfo.st_ino);
    for (size_t i = 0; i < outputs.size(); ++i) {
        TOutput& out = outputs[i];
        if (!KeyOf(out.Path, out.Key))
            return 1;
        if (out.Key.Exists)
            ::stat(out.Key.Target.c_str(), &out.Info);
        if (SameFile(out.Key, sourceKey))
            return Refuse(std::string(out.Role) + " '" + out.Path + "' would overwrite the source '" + source + "'");
        for (size_t k = 0; k < i; ++k)
            if (SameFile(out.Key, outputs[k].Key))
                return Refuse(std::string(out.Role) + " '" + out.Path + "' and " + outputs[k].Role + " '" +
                              outputs[k].Path + "' are the same file");
    }

    Asm48::TAsmResult result = Asm48::Assemble(text, source);
    if (!result.Ok()) {
        size_t shown = std::min(result.Errors.size(), MaxErrorsShown);
        for (size_t i = 0; i < shown; ++i)
            std::cerr << result.Errors[i].Format() << "\n";
        std::cerr << "asm48: " << result.Errors.size() << " error" << (result.Errors.size() == 1 ? "" : "s")
                  << (shown < result.Errors.size() ? ", the first " + std::to_string(shown) + " shown" : "")
                  << "; nothing written\n";
        return 1;
    }
    for (TOutput& out : outputs) {
        if (&out.Path == &image)
            out.Data.assign(result.Image.begin(), result.Image.end());
        else if (&out.Path == &listing)
            out.Data = Asm48::FormatListing(result, source);
        else if (&out.Path == &symbols)
            out.Data = Asm48::FormatSymbolFile(result);
        else
            out.Data = Asm48::FormatDebugFile(result, source);
    }
    return WriteOutputs(outputs) ? 0 : 1;
}
