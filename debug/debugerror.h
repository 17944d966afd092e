// The debugger's one error type: a command, an expression or a file that is
// refused. The command interpreter prints what() on its ERROR line.
#pragma once

#include "platform.h"

#include <stdexcept>
#include <string>
#include <vector>

struct EDebugError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole of a file the debugger reads, or the refusal that names it and
// says why ("cannot read the state file s.p8s: File not found"). Only regular
// files are read: a FIFO or a device is refused instead of waited on.
inline std::string ReadDebugFile(const std::string& path, const std::string& what)
{
    try {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    } catch (const EPlatformError& e) {
        throw EDebugError("cannot read the " + what + " " + path + ": " + e.what());
    }
}

// Writes the whole file, or refuses naming it and why; the old file stays.
// Neither an input the program works from nor an output the runner was
// asked for is written over.
inline void WriteDebugFile(const std::string& path, const std::string& data, const std::string& what)
{
    if (const TGuardedFile* file = GuardedFileAt(path, true))
        throw EDebugError("cannot write the " + what + " " + PrintableText(path) + ": "
                          + (file->Output ? "it is the same file as " : "it would overwrite ") + GuardedFileText(*file));
    if (int error = WriteWholeFileError(path, data))
        throw EDebugError("cannot write the " + what + " " + path + ": " + InOutErrorText(error));
}
