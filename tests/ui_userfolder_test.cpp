// The program's start: its options, and the per-user working folder that the
// desktop entry opens it in.
#include "platform.h"
#include "userfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks how the per-user folder is filled and chosen, and how the built program answers its
// command line. The fixture makes a small bundle in a fresh temporary directory, and the tests run
// PrepareUserFolder from that bundle into a folder that does not exist yet, using Put to change
// files and Slurp to read back the outcome. The environment test changes variables of the whole
// test process, so it saves them first and sets them again at its end. The options test needs no
// fixture: it runs the program through the shell and looks at its exit status and text.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class UserFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/p8050-user-XXXXXX";
        root = mkdtemp(pattern);
        bundle = root / "share" / "plotter8050";
        fs::create_directories(bundle);
        Put(bundle / "pltrom.bin", "image");
        Put(bundle / "pltrom.sym", "symbols");
        Put(bundle / "square.plt", "IN;");
        // A directory among the bundled files, so that the first test can show it is not copied.
        fs::create_directory(bundle / "not-a-file");
        folder = root / "data" / "plotter8050";
    }
    void TearDown() override
    {
        // remove_all cannot empty a directory its owner may not write to or search, so those
        // rights are put back on root first.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    fs::path root, bundle, folder;
};

}  // namespace

TEST_F(UserFolder, FirstStartFillsItLaterStartsLeaveItAlone)
{
    EXPECT_TRUE(PrepareUserFolder(folder, bundle));
    EXPECT_EQ(Slurp(folder / "pltrom.bin"), "image");
    EXPECT_EQ(Slurp(folder / "pltrom.sym"), "symbols");
    EXPECT_EQ(Slurp(folder / "square.plt"), "IN;");
    EXPECT_FALSE(fs::exists(folder / "not-a-file"));

    // The user's own firmware and edits survive the next start.
    Put(folder / "pltrom.bin", "mine");
    // With pltrom.bin present the folder counts as filled, so this deletion has to last: the next
    // call returns false and does not bring the file back.
    fs::remove(folder / "square.plt");
    EXPECT_FALSE(PrepareUserFolder(folder, bundle));
    EXPECT_EQ(Slurp(folder / "pltrom.bin"), "mine");
    EXPECT_FALSE(fs::exists(folder / "square.plt"));

    // Without pltrom.bin it is filled again, other files kept as they are.
    fs::remove(folder / "pltrom.bin");
    Put(folder / "pltrom.sym", "edited");
    EXPECT_TRUE(PrepareUserFolder(folder, bundle));
    EXPECT_EQ(Slurp(folder / "pltrom.bin"), "image");
    EXPECT_EQ(Slurp(folder / "pltrom.sym"), "edited");
    EXPECT_EQ(Slurp(folder / "square.plt"), "IN;");
}

TEST_F(UserFolder, FailuresNameWhatIsWrong)
{
    const struct {
        const char* name;
        fs::path folder;
        fs::path bundle;
        // Compared as a prefix of the message. The second case stops after the colon, so the
        // reason that follows can be worded freely.
        std::string what;
    } cases[] = {
        {"no bundle", folder, root / "nowhere", "The bundled firmware " + (root / "nowhere" / "pltrom.bin").string() +
                                                    " is missing"},
        {"a file in the way", root / "share" / "plotter8050" / "pltrom.bin", bundle,
         "Cannot make the working folder " + (bundle / "pltrom.bin").string() + ": "},
    };
    for (const auto& c : cases) {
        try {
            PrepareUserFolder(c.folder, c.bundle);
            // Without this a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EPlatformError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.what.size()), c.what) << c.name;
        }
    }
}

TEST_F(UserFolder, DefaultFollowsXdgDataHome)
{
    // A later setenv may invalidate the pointer getenv returned, so the text is copied at once.
    // Afterwards oldData serves just to tell whether the variable was set.
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultUserFolder(), fs::path("/xdg/data/plotter8050"));
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(DefaultUserFolder(), fs::path("/home/someone/.local/share/plotter8050"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultUserFolder(), fs::path("/home/someone/.local/share/plotter8050"));
    unsetenv("HOME");
    EXPECT_THROW(DefaultUserFolder(), EPlatformError);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

// --help and a wrong argument end the program before any window opens.
TEST(ProgramOptions, HelpAndUnknownArguments)
{
    const struct {
        const char* arguments;
        int status;
        const char* output;
    } cases[] = {
        {"--help", 0, "Usage: plotter8050 [--user-folder]"},
        {"--user-folders", 2, "plotter8050: unknown argument '--user-folders'"},
        {"pltrom.bin", 2, "plotter8050: unknown argument 'pltrom.bin'"},
    };
    for (const auto& c : cases) {
        // popen's pipe carries standard output alone; the redirection brings in messages written
        // to standard error.
        const std::string command = std::string(P8050_PROGRAM) + " " + c.arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        // pclose gives a wait status and not the exit code: on Linux exit code 2 arrives as 512,
        // and WEXITSTATUS takes the 2 out of it.
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
        EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << ": " << output;
    }
}
