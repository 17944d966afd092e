// The platform services the program relies on, with the platform's own error
// texts: the one error type, file reads that fail with "File not found" and
// friends, checked whole-file writes that never replace a guarded input, text
// fit for a message, the decimal conversion that fails with "'abc' is not a
// valid integer value", and memory for records that grow block by block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// The one error type of the program. Commands let it propagate; the window's
// error handler shows what() in the standard error box, the runner prints it.
struct EPlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raises the I/O error that belongs to an errno value.
[[noreturn]] void RaiseInOutError(int errnoValue);
// The platform's text for an errno value ("File not found", ...).
std::string InOutErrorText(int errnoValue);

// Text fit for a message: control bytes, bytes that are not UTF-8 and the
// invisible byte-order mark become escapes such as \x00; past limit bytes of
// the text the rest is left out and said ("… (12345 bytes in all)").
std::string PrintableText(const std::string& text, size_t limit = SIZE_MAX);
// Length of the UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8Length(const std::string& text, size_t i);

// What names a file when outputs are checked against inputs: where a write
// lands (the path made absolute, every symbolic link followed, also one that
// points to nothing yet: the write goes through it) and, once it exists, its
// device and inode, so that "./a", an absolute path, a link and a hard link
// are all one file.
struct TFileKey {
    std::string Target;
    bool Exists = false;
    bool Replaceable = false;  // a regular file or directory; a device or FIFO holds nothing to lose
    uint64_t Device = 0, Inode = 0;
};
// 0, or the errno value of a path that cannot be followed (ELOOP).
int FileKeyOf(const std::string& path, TFileKey& key);
bool SameFile(const TFileKey& a, const TFileKey& b);

// The files the program has read and still works from (the firmware, the
// symbol file, the print file, a command file) and the runner's outputs
// named on its command line: no output may replace one of them. Entries are
// kept by role ("the firmware"): guarding a role again replaces its file.
struct TGuardedFile {
    std::string Role;
    std::string Path;
    bool Output = false;
};
extern std::vector<TGuardedFile> GuardedFiles;
void GuardFile(const std::string& role, const std::string& path, bool output = false);
void UnguardFile(const std::string& role);
// The guarded file (an input, or with outputsToo also an output) that path
// names; null when none.
const TGuardedFile* GuardedFileAt(const std::string& path, bool outputsToo);
// "the print file 'a.plt'", the path made printable.
std::string GuardedFileText(const TGuardedFile& file);

// Decimal text to a signed 32-bit value: leading blanks, an optional sign and
// digits; anything else raises "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& text);
// 1234567 as "1,234,567".
std::string GroupedNumber(uint64_t value);

// An existing regular file opened for reading bytes; every failure raises.
// Anything else (a directory, FIFO, device or socket) is "File access denied",
// raised before anything reads it, so that no name can make a read wait.
class TByteFile {
public:
    explicit TByteFile(const std::string& path);
    ~TByteFile();
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;

    bool Eof();
    uint8_t ReadByte();
    // Reads exactly count bytes or raises "Read beyond end of file".
    void BlockRead(uint8_t* dest, size_t count);
    // Up to count bytes; fewer only at the end of the file.
    size_t ReadSome(uint8_t* dest, size_t count);
    void Close();

private:
    std::FILE* file_ = nullptr;
};

// The whole content of an existing regular file, with TByteFile's errors.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Writes data as the whole new content of path, or raises EPlatformError
// "Cannot write <what> <path>: <reason>" and leaves the old file as it was.
// For every file the program writes: nothing written is ever left unchecked.
// A path that names a guarded input is refused ("...: it would overwrite the
// firmware 'pltrom.bin'"); a symbolic link is written through to where it
// points, also when nothing is there yet.
void WriteWholeFile(const std::string& path, const std::string& data, const std::string& what = "the file");
// The same without raising: 0, or the errno value of the failure.
int WriteWholeFileError(const std::string& path, const std::string& data);

// The pieces of that write, for a tool that writes several files all or
// none. WriteAll: every byte to fd, past interruptions (false: errno says).
bool WriteAll(int fd, const std::string& data);
// The permissions a new file gets under the current umask.
unsigned NewFileMode();
// A new file beside target ("dir/.name.XXXXXX") holding data with mode, its
// name left in temp for the caller to rename: 0, or the errno value of the
// failure, with nothing left behind and temp empty.
int WriteBeside(const std::string& target, unsigned mode, const std::string& data, std::string& temp);

// Memory for a record that grows block by block: bytes aligned to
// LargeBlockAlign, which the system is asked to back with huge pages where it
// can, so that filling a block costs one page fault instead of one per 4 KB
// (dear in some virtual machines). Not cleared. Raises std::bad_alloc.
constexpr size_t LargeBlockAlign = size_t(2) << 20;
void* LargeBlockAllocate(size_t bytes);
void LargeBlockFree(void* block);
