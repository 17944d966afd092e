// The platform layer: opening and reading files, the error type with the
// platform's texts, and decimal conversion.
#include "platform.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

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
    default:
        return "I/O error " + std::to_string(errnoValue);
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
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        RaiseInOutError(errno);
    // fopen opens a directory for reading on this platform; the read would
    // then fail with a less helpful error.
    struct stat info;
    if (fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
        RaiseInOutError(EISDIR);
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
