// Files the user can name that are not plain files, and writes that fail:
// every one ends in the platform's text, at once, and leaves nothing behind.
#include "platform.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test works in a new temporary directory, which it fills with plain files, links, a FIFO or
// a socket before calling the platform's read and write functions. ErrorOf turns a raised error
// into text to compare, while Get and Names show afterwards what is really on disk, including
// files left over. TearDown removes the whole directory.
class PlatformFiles : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/p8050-platform-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Put(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the next call. The parent directory must exist already.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so a test for an empty file has to check separately
    // that it exists.
    std::string Get(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order; sorting makes the result comparable.
        // Subdirectories appear by name only, without their contents.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A listening-free socket file, as a server leaves one behind.
    void MakeSocket(const std::string& name) const
    {
        // bind creates the socket file and closing the descriptor does not remove it, which leaves
        // a name that nobody listens on.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = Path(name);
        // Strictly less keeps room for the terminating zero, which the zeroed address already
        // holds.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
};

// Only EPlatformError becomes text; an exception of another type passes through and fails the
// test. The fixed text for success makes a missing error show up as an ordinary mismatch.
template <typename F>
std::string ErrorOf(F&& action)
{
    try {
        action();
    } catch (const EPlatformError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// Nothing that is not a regular file is read, and nothing waits: a FIFO
// without a writer would block a plain open for ever.
TEST_F(PlatformFiles, ReadsRefuseWhatIsNotARegularFile)
{
    Put("plain", "xyz");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    MakeSocket("socket");
    // The link's target is its own name, relative to the directory it lies in, so following it
    // never ends and the system gives ELOOP.
    fs::create_symlink("loop", dir / "loop");
    fs::create_symlink("/dev/zero", dir / "zero");
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {Path("absent"), "File not found"},
        {Path("plain/below"), "Path not found"},
        {Path("folder"), "File access denied"},
        {Path("fifo"), "File access denied"},
        {Path("socket"), "File access denied"},
        {"/dev/zero", "File access denied"},
        {Path("zero"), "File access denied"},
        {Path("loop"), "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        // Both ways of reading, the file object and the whole-file function, must refuse with the
        // same text.
        EXPECT_EQ(ErrorOf([&] { TByteFile file(c.path); }), c.error) << c.path;
        EXPECT_EQ(ErrorOf([&] { ReadFileBytes(c.path); }), c.error) << c.path;
    }
    EXPECT_EQ(ReadFileBytes(Path("plain")), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

TEST(Platform, ErrorNumbersWithoutAPlatformTextReadAsTheSystemSaysThem)
{
    EXPECT_EQ(InOutErrorText(ELOOP), "Too many levels of symbolic links");
    EXPECT_EQ(InOutErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(InOutErrorText(EIO), "Input/output error");
    EXPECT_EQ(InOutErrorText(ENOENT), "File not found");
    // rfind with position 0 matches only at the start, so it returns 0 just when the text begins
    // with the bare number form. "Input/output error" for EIO does not match it.
    for (int e = 1; e < 134; ++e)
        EXPECT_NE(InOutErrorText(e).rfind("I/O error " + std::to_string(e), 0), 0u) << e;
}

// A failed write names the file and its reason, and the old file stays whole.
TEST_F(PlatformFiles, FailedWritesSayWhyAndChangeNothing)
{
    Put("old.png", "old");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("loop", dir / "loop");
    // /dev/full opens normally and fails on the write itself. A missing parent directory reads
    // "File not found", a plain file used as a directory "Path not found". The FIFO has no reader,
    // and its text is that of ENXIO, which an open for writing gives without waiting.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/full", "Cannot write the PNG file /dev/full: No space left on device"},
        {Path("folder"), "Cannot write the PNG file " + Path("folder") + ": File access denied"},
        {Path("absent/x.png"), "Cannot write the PNG file " + Path("absent/x.png") + ": File not found"},
        {Path("old.png/x.png"), "Cannot write the PNG file " + Path("old.png/x.png") + ": Path not found"},
        {Path("fifo"), "Cannot write the PNG file " + Path("fifo") + ": No such device or address"},
        {Path("loop"), "Cannot write the PNG file " + Path("loop") + ": Too many levels of symbolic links"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { WriteWholeFile(c.path, "new", "the PNG file"); }), c.error) << c.path;
    EXPECT_EQ(Get("old.png"), "old");
    // Exactly the four entries made above: no temporary file remains, and the missing directory
    // was not created.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder", "loop", "old.png"}));
}

// A write replaces the whole file, keeps its permissions, goes through a
// link to where it points, and goes straight into a device.
TEST_F(PlatformFiles, WritesReplaceTheWholeFile)
{
    // Longer than the new text, so leftover old bytes would show if the file were only overwritten
    // from the start.
    Put("old.bin", "a longer old content");
    ASSERT_EQ(::chmod(Path("old.bin").c_str(), 0640), 0);
    fs::create_directory(dir / "real");
    fs::create_symlink("real/target.bin", dir / "link.bin");
    Put("real/target.bin", "old");

    WriteWholeFile(Path("old.bin"), "new");
    // The length is given because a plain literal would end at the zero byte and write only "a".
    WriteWholeFile(Path("link.bin"), std::string("a\0b", 3));
    WriteWholeFile(Path("fresh.bin"), "");
    WriteWholeFile("/dev/null", "discarded");

    EXPECT_EQ(Get("old.bin"), "new");
    // The mask keeps the permission bits alone; 0640 has to survive the replacement.
    EXPECT_EQ(fs::status(dir / "old.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link must still be a link: replacing the name itself would leave a regular file here and
    // the old text in real/target.bin.
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(Get("real/target.bin"), std::string("a\0b", 3));
    EXPECT_TRUE(fs::exists(dir / "fresh.bin"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.bin", "link.bin", "old.bin", "real"}));
}

// A write through a link that leads to no path, as /dev/stdout does to a
// pipe, goes into the pipe.
TEST_F(PlatformFiles, WritesReachAPipeThroughTheLinksOfProc)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WriteWholeFile("/proc/self/fd/" + std::to_string(fds[1]), "into the pipe");
    ::close(fds[1]);
    char text[32] = {};
    EXPECT_EQ(::read(fds[0], text, sizeof text), 13);
    EXPECT_STREQ(text, "into the pipe");
    ::close(fds[0]);
}
