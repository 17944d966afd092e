// The debugger's one error type: a command, an expression or a file that is
// refused. The command interpreter prints what() on its ERROR line.
#pragma once

#include "platform.h"

#include <stdexcept>
#include <string>
#include <vector>

// A message never carries raw control bytes or bytes that are not UTF-8
// (they show as \x00), nor more than MessageLimit bytes: an echo of a huge
// input is cut there and says how long it was.
constexpr size_t MessageLimit = 1024;
struct EDebugError : std::runtime_error {
    explicit EDebugError(const std::string& what) : std::runtime_error(PrintableText(what, MessageLimit)) {}
    explicit EDebugError(const char* what) : EDebugError(std::string(what)) {}
};

// The longest line a command file, a symbol file or a command may have.
constexpr size_t LineLimit = 65536;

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

// The lines of a text file the debugger reads (LF or CR LF), each at most
// LineLimit bytes: a longer one is refused naming the file and the line, and
// the rest of the file is never read.
inline std::vector<std::string> ReadDebugLines(const std::string& path, const std::string& what)
{
    std::vector<std::string> lines;
    std::string line;
    try {
        TByteFile file(path);
        uint8_t block[65536];
        bool pending = false;  // a line begun and not yet ended
        for (size_t got; (got = file.ReadSome(block, sizeof block)) > 0;) {
            for (size_t i = 0; i < got; ++i) {
                if (block[i] == '\n') {
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    lines.push_back(std::move(line));
                    line.clear();
                    pending = false;
                    continue;
                }
                if (line.size() >= LineLimit)
                    throw EDebugError("the " + what + " " + path + ": line " + std::to_string(lines.size() + 1)
                                      + " is longer than " + std::to_string(LineLimit) + " bytes");
                line += char(block[i]);
                pending = true;
            }
        }
        if (pending)
            lines.push_back(std::move(line));
        file.Close();
    } catch (const EPlatformError& e) {
        throw EDebugError("cannot read the " + what + " " + path + ": " + e.what());
    }
    return lines;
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
