// The platform layer: opening and reading files, writing them whole or not at
// all, the error type with the platform's texts, and decimal conversion.
#include "platform.h"

#include "hex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <climits>
#include <cstring>
#include <algorithm>
#include <filesystem>

std::string InOutErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return "File access denied";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case ENAMETOOLONG:
        return "Invalid filename";
    default: {
        // The system's own text, in English whatever the user's locale, as
        // the texts above are.
        static const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (english)
            return strerror_l(errnoValue, english);
        return "I/O error " + std::to_string(errnoValue);
    }
    }
}

size_t Utf8Length(const std::string& text, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    const unsigned char second = byte(i + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;  // overlong forms, surrogates, past U+10FFFF
    return length;
}

std::string PrintableText(const std::string& text, size_t limit)
{
    std::string out;
    size_t i = 0;
    while (i < text.size() && i < limit) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : Utf8Length(text, i);
        // A byte-order mark is valid UTF-8 but shows as nothing.
        const bool invisible = length == 3 && text.compare(i, 3, "\xEF\xBB\xBF") == 0;
        if ((c < 0x20 && c != '\t') || c == 0x7F || length == 0 || invisible) {
            for (size_t k = 0; k < std::max<size_t>(length, 1); ++k) {
                out += "\\x" + HexText(static_cast<unsigned char>(text[i + k]), 2);
            }
            i += std::max<size_t>(length, 1);
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    if (i < text.size())
        out += "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes in all)";
    return out;
}

int FileKeyOf(const std::string& path, TFileKey& key)
{
    namespace fs = std::filesystem;
    // A device, FIFO or socket the system reaches (also through the links of
    // /proc, /dev/stdout to a pipe, which lead to no path) is written in place.
    struct stat special;
    if (::stat(path.c_str(), &special) == 0 && !S_ISREG(special.st_mode) && !S_ISDIR(special.st_mode)) {
        key.Target = path;
        key.Exists = true;
        key.Replaceable = false;
        key.Device = uint64_t(special.st_dev);
        key.Inode = uint64_t(special.st_ino);
        return 0;
    }
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // A link at the end may point where nothing exists yet: follow it by hand.
    for (int hops = 0; !ec; ++hops) {
        p = fs::weakly_canonical(p.parent_path(), ec) / p.filename();
        std::error_code missing;  // a name that does not exist yet is no error here
        if (ec || !fs::is_symlink(fs::symlink_status(p, missing)))
            break;
        if (hops == 40)
            return ELOOP;
        const fs::path link = fs::read_symlink(p, ec);
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    if (ec)
        return ec.value();
    key.Target = p.string();
    struct stat info;
    key.Exists = ::stat(key.Target.c_str(), &info) == 0;
    key.Replaceable = !key.Exists || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
    key.Device = key.Exists ? uint64_t(info.st_dev) : 0;
    key.Inode = key.Exists ? uint64_t(info.st_ino) : 0;
    return 0;
}

bool SameFile(const TFileKey& a, const TFileKey& b)
{
    // A device or FIFO holds nothing to overwrite: '-o /dev/null -l /dev/null' is fine.
    if (!a.Replaceable || !b.Replaceable)
        return false;
    if (a.Exists && b.Exists)
        return a.Device == b.Device && a.Inode == b.Inode;
    return a.Target == b.Target;
}

std::vector<TGuardedFile> GuardedFiles;

void GuardFile(const std::string& role, const std::string& path, bool output)
{
    UnguardFile(role);
    GuardedFiles.push_back({role, path, output});
}

void UnguardFile(const std::string& role)
{
    std::erase_if(GuardedFiles, [&](const TGuardedFile& f) { return f.Role == role; });
}

const TGuardedFile* GuardedFileAt(const std::string& path, bool outputsToo)
{
    TFileKey key;
    if (GuardedFiles.empty() || FileKeyOf(path, key) != 0)
        return nullptr;
    for (const TGuardedFile& file : GuardedFiles) {
        TFileKey other;
        if ((outputsToo || !file.Output) && FileKeyOf(file.Path, other) == 0 && SameFile(key, other))
            return &file;
    }
    return nullptr;
}

std::string GuardedFileText(const TGuardedFile& file) { return file.Role + " '" + PrintableText(file.Path) + "'"; }

void RaiseInOutError(int errnoValue)
{
    throw EPlatformError(InOutErrorText(errnoValue));
}

int32_t StrToInt(const std::string& text)
{
    auto fail = [&]() { throw EPlatformError("'" + text + "' is not a valid integer value"); };
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        fail();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            fail();
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            fail();
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        fail();
    return int32_t(value);
}

TByteFile::TByteFile(const std::string& path)
{
    // Only a regular file is read. A directory, FIFO, device or socket is
    // refused before it is opened, where that could wait for a writer for
    // ever or act on a device, and again once open, in case it was swapped.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        RaiseInOutError(EACCES);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        RaiseInOutError(errno);
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        RaiseInOutError(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        RaiseInOutError(EACCES);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        int error = errno;
        ::close(fd);
        RaiseInOutError(error);
    }
}

TByteFile::~TByteFile()
{
    if (file_)
        std::fclose(file_);
}

bool TByteFile::Eof()
{
    int c = std::getc(file_);
    if (c == EOF) {
        if (std::ferror(file_))
            RaiseInOutError(errno);
        return true;
    }
    std::ungetc(c, file_);
    return false;
}

uint8_t TByteFile::ReadByte()
{
    uint8_t b;
    BlockRead(&b, 1);
    return b;
}

void TByteFile::BlockRead(uint8_t* dest, size_t count)
{
    size_t got = std::fread(dest, 1, count, file_);
    if (got == count)
        return;
    if (std::ferror(file_))
        RaiseInOutError(errno);
    throw EPlatformError("Read beyond end of file");
}

void TByteFile::Close()
{
    if (!file_)
        return;
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        RaiseInOutError(errno);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    TByteFile file(path);
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        size_t got = file.ReadSome(block, sizeof block);
        if (got == 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    file.Close();
    return bytes;
}

size_t TByteFile::ReadSome(uint8_t* dest, size_t count)
{
    size_t got = std::fread(dest, 1, count, file_);
    if (got < count && std::ferror(file_))
        RaiseInOutError(errno);
    return got;
}

bool WriteAll(int fd, const std::string& data)
{
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += size_t(n);
    }
    return true;
}

unsigned NewFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int WriteBeside(const std::string& target, unsigned mode, const std::string& data, std::string& temp)
{
    const std::filesystem::path path(target);
    temp = (path.parent_path() / ".").string();
    temp.append(path.filename().string()).append(".XXXXXX");
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        temp.clear();
        return errno;
    }
    bool ok = ::fchmod(fd, mode_t(mode)) == 0 && WriteAll(fd, data);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok)
        return 0;
    ::unlink(temp.c_str());
    temp.clear();
    return error;
}

int WriteWholeFileError(const std::string& path, const std::string& data)
{
    // Through a link to where it points, also where nothing is yet.
    TFileKey key;
    if (int error = FileKeyOf(path, key))
        return error;
    const std::filesystem::path target = key.Target;
    struct stat info;
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or FIFO (/dev/null, /dev/stdout) is written in place; a
        // FIFO without a reader fails at once instead of waiting for one.
        int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        bool ok = WriteAll(fd, data);
        int error = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        return ok ? 0 : error;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return errno;
    // A new file beside the old one, renamed over it once all is written: a
    // full disk leaves the old file as it was, never half of the new one.
    std::string temp;
    if (int error = WriteBeside(target.string(), exists ? info.st_mode & 07777 : NewFileMode(), data, temp))
        return error;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

void WriteWholeFile(const std::string& path, const std::string& data, const std::string& what)
{
    if (const TGuardedFile* input = GuardedFileAt(path, false))
        throw EPlatformError("Cannot write " + what + " " + PrintableText(path) + ": it would overwrite "
                             + GuardedFileText(*input));
    if (int error = WriteWholeFileError(path, data))
        throw EPlatformError("Cannot write " + what + " " + path + ": " + InOutErrorText(error));
}

void* LargeBlockAllocate(size_t bytes)
{
    const size_t size = (bytes + LargeBlockAlign - 1) / LargeBlockAlign * LargeBlockAlign;
    void* block = std::aligned_alloc(LargeBlockAlign, size);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block fills page by page.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

void LargeBlockFree(void* block) { std::free(block); }

std::string GroupedNumber(uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
