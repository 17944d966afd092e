// The platform layer: opening and reading files, writing them whole or not at
// all, the error type with the platform's texts, and decimal conversion.
#include "platform.h"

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
    namespace fs = std::filesystem;
    std::error_code ec;
    // Through a link to where it points; the file itself when it exists.
    fs::path target = fs::exists(path, ec) ? fs::canonical(path, ec) : fs::path(path);
    if (ec)
        return ec.value();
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
