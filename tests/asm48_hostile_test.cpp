// Hostile and odd input to the assembler: line ends and invisible bytes,
// nesting that would run off the stack, arithmetic past 64 bits, and command
// lines that would destroy a file or block on one.
#include "asm48.h"
#include "asm48_cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace Asm48;
namespace fs = std::filesystem;

namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// "NAME0 EQU NAME1", ..., "NAME<n-1> EQU 1", used by a DB on the first line.
std::string EquChain(int count)
{
    // With a count of 2 this gives " DB X0", "X0 EQU X1" and "X1 EQU 1". The DB comes before all
    // definitions, so its value depends on following the full chain of forward references.
    std::string source = " DB X0\n";
    for (int i = 0; i < count; ++i)
        source.append("X").append(std::to_string(i)).append(" EQU ")
            .append(i + 1 < count ? "X" + std::to_string(i + 1) : std::string("1")).append("\n");
    return source;
}

// Maps success to an empty string, so one table column can hold both expected messages and
// "assembles".
std::string FirstError(const TAsmResult& r)
{
    return r.Errors.empty() ? "" : r.Errors[0].Format();
}

}  // namespace

TEST(Asm48Hostile, LineEndsMarksAndControlBytes)
{
    struct TCase {
        std::string Source;
        const char* Error;    // the first message, or "" when it assembles
    } cases[] = {
        {" MOV A,#1\r\n JMP 0\r\n", ""},
        {" NOP\r MOVE A\r", "fw.asm:2: error: unknown mnemonic 'MOVE'"},
        {" NOP\r\n\r\n MOVE A\r\n", "fw.asm:3: error: unknown mnemonic 'MOVE'"},
        {"\xEF\xBB\xBFSTART: JMP START\n", ""},
        {"\f NOP\n\fL:\fNOP\f\n", ""},   // a form feed is a page break, blank like a space
        {std::string(" NOP\n\0 NOP\n", 10), "fw.asm:2: error: expected a label or a mnemonic at '\\x00 NOP'"},
        {" NOP\n\xEF\xBB\xBF NOP\n", "fw.asm:2: error: expected a label or a mnemonic at '\\xEF\\xBB\\xBF NOP'"},
        {" MOV A,#1\x01\n", "fw.asm:1: error: unexpected '\\x01' in expression"},
        {" MOV A,#\xFF\n", "fw.asm:1: error: unexpected '\\xFF' in expression"},
        {" MOV A,#1\x1B[2J\n", "fw.asm:1: error: unexpected '\\x1B[2J' in expression"},
        {" DB 'caf\xC3\xA9', 1\n JMP \xC3\xA9t\xC3\xA9\n", "fw.asm:2: error: unexpected '\xC3\xA9t\xC3\xA9' in expression"},
    };
    for (const auto& c : cases) {
        TAsmResult r = Assemble(c.Source, "fw.asm");
        EXPECT_EQ(FirstError(r), c.Error) << c.Source;
    }
    // Mixes a leading mark, a lone CR, a CR LF and a last line with no line end; the result must
    // be three lines.
    TAsmResult r = Assemble("\xEF\xBB\xBF MOV A,#1\r JMP 0\r\n NOP", "fw.asm");
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.Lines.size(), 3u);
    // The stored source text carries neither the mark nor the line end.
    EXPECT_EQ(r.Lines[0].Source, " MOV A,#1");
    EXPECT_EQ(r.Image[0], 0x23);
    // MOV A,#1 takes two bytes, so the JMP opcode stands at offset 2.
    EXPECT_EQ(r.Image[2], 0x04);
}

// Bounds that keep the recursion off the end of the stack: up to 256 levels
// assemble, one more is refused, and far more is refused the same way.
TEST(Asm48Hostile, NestingAndEquChainsAreBounded)
{
    // Parentheses, LOW, HIGH and unary minus all draw on the nesting limit. The row with X has 3
    // levels in the DB and 254 in the EQU: each is within bounds alone, but together they make
    // 257. Chains of EQU symbols have a limit of their own with a separate message, passing at 256
    // links and failing at 257.
    struct TCase {
        std::string Source;
        const char* Error;
    } cases[] = {
        {" DB " + Repeat("(", 256) + "1" + Repeat(")", 256), ""},
        {" DB " + Repeat("(", 257) + "1" + Repeat(")", 257), "fw.asm:1: error: expression nested too deeply"},
        {" DB " + Repeat("(", 30000) + "1" + Repeat(")", 30000), "fw.asm:1: error: expression nested too deeply"},
        {" DB " + Repeat("LOW(", 50000) + "1" + Repeat(")", 50000), "fw.asm:1: error: expression nested too deeply"},
        {" DB " + Repeat("-", 30000) + "1", "fw.asm:1: error: expression nested too deeply"},
        {" DB " + Repeat("HIGH ", 30000) + "1", "fw.asm:1: error: expression nested too deeply"},
        // Nesting counts through the EQU symbols an expression uses.
        {" DB (((X)))\nX EQU " + Repeat("(", 254) + "1" + Repeat(")", 254), "fw.asm:1: error: expression nested too deeply"},
        {EquChain(256), ""},
        {EquChain(257), "fw.asm:1: error: EQU chain too long"},
        {EquChain(10000), "fw.asm:1: error: EQU chain too long"},
    };
    for (const auto& c : cases) {
        TAsmResult r = Assemble(c.Source, "fw.asm");
        // Some sources run to hundreds of thousands of characters, so a failure prints just the
        // first 60.
        EXPECT_EQ(FirstError(r), c.Error) << c.Source.substr(0, 60);
    }
}

// Names used twice per level double the work at every level while the value
// is unknown; sixty levels would not end.
TEST(Asm48Hostile, EquUsedTwiceDoesNotExplode)
{
    std::string source;
    for (int i = 0; i < 60; ++i)
        source.append("X").append(std::to_string(i)).append(" EQU X").append(std::to_string(i + 1))
            .append("+X").append(std::to_string(i + 1)).append("\n");
    source += "Y SET X0\n ORG X0\nX60 EQU 0\n";
    TAsmResult r = Assemble(source, "fw.asm");
    EXPECT_EQ(FirstError(r), "fw.asm:62: error: ORG needs a value known at this point: 'X0' is not defined before it");
}

TEST(Asm48Hostile, ArithmeticNeverWraps)
{
    struct TCase {
        const char* Source;
        const char* Error;
    } cases[] = {
        {" DB 0FFFFFFFFH*(0FFFFFFFFH+2)+43", "fw.asm:1: error: value too large"},  // 2^64+42
        {" DB 0FFFFFFFFH*0FFFFFFFFH", "fw.asm:1: error: value too large"},
        {" DB 0FFFFFFFFH+1-1", "fw.asm:1: error: value too large"},
        {" DB -0FFFFFFFFH-1+1", "fw.asm:1: error: value too large"},
        {" DB 10000H*10000H/10000H", "fw.asm:1: error: value too large"},
        {" DB 100000000H", "fw.asm:1: error: bad number '100000000H'"},
        {" DB 0FFFFFFFFH-0FFFFFFFFH, -0FFFFFFFFH+0FFFFFFFFH, 0FFFFFFFFH/0FFFFFFFFH", ""},
        {"N SET 7FFFFFFFH\nN SET N+N\nN SET N+N\n", "fw.asm:3: error: value too large"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstError(Assemble(c.Source, "fw.asm")), c.Error) << c.Source;
}

// Every refusal: the exit status, the whole message, and the files as they were.
TEST_F(Asm48Cli, HostileCommandLines)
{
    const std::string dir = Dir.string();
    // The first rows name the source by relative path, absolute path, symbolic link, hard link and
    // a path through "..", so comparing the spelling of two paths is not enough. Status 2 marks
    // outputs that collide with the source or each other, status 1 a file that cannot be read or
    // written. /dev/null may be given for two outputs at once.
    struct TCase {
        std::string Args;
        int Status;
        std::string Message;
    } cases[] = {
        {"src.asm -o ./src.asm", 2, "asm48: the image './src.asm' would overwrite the source 'src.asm'; nothing written\n"},
        {"src.asm -o " + dir + "/src.asm", 2,
         "asm48: the image '" + dir + "/src.asm' would overwrite the source 'src.asm'; nothing written\n"},
        {"src.asm -o link.asm", 2, "asm48: the image 'link.asm' would overwrite the source 'src.asm'; nothing written\n"},
        {"src.asm -l hard.asm", 2, "asm48: the listing 'hard.asm' would overwrite the source 'src.asm'; nothing written\n"},
        {"link.asm -s sub/../src.asm", 2,
         "asm48: the symbol file 'sub/../src.asm' would overwrite the source 'link.asm'; nothing written\n"},
        {"src.asm -o x.bin -l ./x.bin", 2,
         "asm48: the listing './x.bin' and the image 'x.bin' are the same file; nothing written\n"},
        {"src.asm -o new.bin -s dangling.sym", 2,
         "asm48: the symbol file 'dangling.sym' and the image 'new.bin' are the same file; nothing written\n"},
        {"dir", 1, "asm48: cannot read 'dir': a directory, not a source file\n"},
        {"fifo", 1, "asm48: cannot read 'fifo': a FIFO, not a source file\n"},
        {"/dev/zero", 1, "asm48: cannot read '/dev/zero': a character device, not a source file\n"},
        {"src.asm -o x.bin -l dir", 1, "asm48: cannot write 'dir': Is a directory\n"},
        {"src.asm -o x.bin -l nodir/x.lst", 1, "asm48: cannot write 'nodir/x.lst': No such file or directory\n"},
        {"src.asm -o x.bin -s /dev/full", 1, "asm48: cannot write '/dev/full': No space left on device\n"},
        {"src.asm -o fifo", 1, "asm48: cannot write 'fifo': a FIFO with no reader\n"},
        {"src.asm -o /dev/null -l /dev/null", 0, ""},
        {"'src\x01.asm'", 1, "asm48: cannot read 'src\\x01.asm': No such file or directory\n"},
    };
    WriteSource("src.asm", "L: NOP\n");
    WriteSource("x.bin", "old image");
    fs::create_symlink("src.asm", Dir / "link.asm");
    // A hard link has its own name and no link to follow; only the identity of the file itself
    // shows that it is the source.
    fs::create_hard_link(Dir / "src.asm", Dir / "hard.asm");
    // new.bin does not exist yet, so this collision has to be found from where the link points,
    // not by comparing two existing files.
    fs::create_symlink("new.bin", Dir / "dangling.sym");
    fs::create_directory(Dir / "dir");
    // Opening a FIFO can block until the other end is opened, so the rows using it also check that
    // the program returns at all.
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    // The rows share one directory, so each must leave it untouched for the next. Where x.bin is
    // the image and a later output fails, as with /dev/full, its old content proves that the image
    // was not replaced ahead of the others.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Args), c.Status) << c.Args;
        EXPECT_EQ(Stderr, c.Message) << c.Args;
        EXPECT_EQ(ReadText(Dir / "src.asm"), "L: NOP\n") << c.Args;
        EXPECT_EQ(ReadText(Dir / "x.bin"), "old image") << c.Args;
        EXPECT_FALSE(fs::exists(Dir / "new.bin")) << c.Args;
    }
    // Nothing half-written is left beside the targets.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testing::PrintToString(names),
              testing::PrintToString(std::vector<std::string>{"dangling.sym", "dir", "err.txt", "fifo", "hard.asm",
                                                              "link.asm", "out.txt", "src.asm", "x.bin"}));
}

// Outputs replace their targets only when all are written, keep the target's
// permissions, and write through a link to where it points.
TEST_F(Asm48Cli, OutputsReplaceTheirTargetsWhole)
{
    WriteSource("src.asm", "L: NOP\n");
    WriteSource("old.bin", "old image");
    // Mode 0640 gives the old image recognisable permissions that its replacement must take over.
    ASSERT_EQ(::chmod((Dir / "old.bin").c_str(), 0640), 0);
    fs::create_directory(Dir / "out");
    // The link target is relative to the link's directory and does not exist yet, so the run has
    // to create out/img.bin through it.
    fs::create_symlink("out/img.bin", Dir / "img.bin");
    ASSERT_EQ(Run("src.asm -o old.bin -l img.bin"), 0) << Stderr;
    // The image is 4096 bytes however short the program, so the size shows that the old text was
    // replaced by a full image.
    EXPECT_EQ(ReadText(Dir / "old.bin").size(), 4096u);
    EXPECT_EQ(fs::status(Dir / "old.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // is_symlink examines the link itself. Renaming a finished file over the link's own path would
    // have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(Dir / "img.bin"));
    EXPECT_NE(ReadText(Dir / "out/img.bin").find("L: NOP"), std::string::npos);
}

TEST_F(Asm48Cli, ManyErrorsAreCut)
{
    WriteSource("bad.asm", Repeat(" MOVE\n", 150));
    EXPECT_EQ(Run("bad.asm"), 1);
    EXPECT_EQ(Stderr.find("bad.asm:101:"), std::string::npos);
    // Searching for both lines as one string also proves that the summary directly follows the
    // hundredth message, and that it counts all 150 errors rather than those printed.
    EXPECT_NE(Stderr.find("bad.asm:100: error: unknown mnemonic 'MOVE'\n"
                          "asm48: 150 errors, the first 100 shown; nothing written\n"),
              std::string::npos) << Stderr;
}
