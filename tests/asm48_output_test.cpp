// The listing, the symbol file and the command line around them.
#include "asm48.h"
#include "asm48_cli.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Asm48;
namespace fs = std::filesystem;

namespace {

// The expected values below follow from this layout: MOV at 000h and JMP at 002h, then ORG moves
// to 010h, where CALL takes two bytes and DB five, so WAIT lands at 10h + 2 + 5 = 17h. Changing a
// line here shifts the addresses and line numbers in the tests that use it.
const char* Program =
    "; blink\n"
    "DELAY   EQU 20H\n"
    "        ORG 0\n"
    "Start:  MOV A,#DELAY\n"
    "        JMP main\n"
    "        ORG 10H\n"
    "MAIN    CALL wait\n"
    "        DB 'text', 1\n"
    "WAIT:   RET\n";

}  // namespace

TEST(Asm48Output, ListingShowsAddressBytesAndSource)
{
    TAsmResult r = Assemble(Program, "blink.asm");
    ASSERT_TRUE(r.Ok());
    std::string listing = FormatListing(r, "blink.asm");
    for (const char* row : {
             "    1                     ; blink",
             "    2  =0020              DELAY   EQU 20H",
             "    4  000   23 20        Start:  MOV A,#DELAY",
             "    5  002   04 10                JMP main",
             "    7  010   14 17        MAIN    CALL wait",
             "    8  012   74 65 78 74          DB 'text', 1",
             "       016   01",
             "    9  017   83           WAIT:   RET",
             "  0020 value DELAY",
             "  0017 label WAIT",
         })
        EXPECT_NE(listing.find(std::string(row) + "\n"), std::string::npos) << "missing row: " << row << "\n" << listing;
}

TEST(Asm48Output, SymbolFileListsLabelsByAddress)
{
    TAsmResult r = Assemble(Program, "blink.asm");
    ASSERT_TRUE(r.Ok());
    // Names keep the spelling of their definition; EQU values are not addresses.
    EXPECT_EQ(FormatSymbolFile(r), "Start 000\nMAIN 010\nWAIT 017\n");
}

TEST_F(Asm48Cli, WritesImageListingAndSymbols)
{
    WriteSource("blink.asm", Program);
    ASSERT_EQ(Run("blink.asm -o blink.bin -l blink.lst -s blink.sym"), 0) << Stderr;
    std::string image = ReadText(Dir / "blink.bin");
    // ReadText gives an empty string for a file it cannot open, so this also catches an image that
    // was not written, before the bytes are indexed.
    ASSERT_EQ(image.size(), 4096u);
    EXPECT_EQ(static_cast<uint8_t>(image[0]), 0x23);
    EXPECT_EQ(static_cast<uint8_t>(image[0x17]), 0x83);
    // RET at 17h is the program's last byte, so the search starts at 18h.
    EXPECT_EQ(image.find_first_not_of('\0', 0x18), std::string::npos) << "unused bytes are 00h";
    EXPECT_NE(ReadText(Dir / "blink.lst").find("WAIT:   RET"), std::string::npos);
    EXPECT_EQ(ReadText(Dir / "blink.sym"), "Start 000\nMAIN 010\nWAIT 017\n");

    // without -o the image is named after the source
    ASSERT_EQ(Run("blink.asm"), 0) << Stderr;
    EXPECT_EQ(ReadText(Dir / "blink.bin"), image);
}

TEST_F(Asm48Cli, WritesTheDebugFileAsAsked)
{
    WriteSource("blink.asm", Program);
    ASSERT_EQ(Run("blink.asm -g blink.dbg"), 0) << Stderr;
    // A LINE record reads address, byte count, file number, source line. The DB keeps its five
    // bytes in one record here, and lines that produce no bytes (1, 2, 3 and 6) have none.
    EXPECT_EQ(ReadText(Dir / "blink.dbg"),
              "P8050DBG 1\nFILE 1 blink.asm\nLINE 0000 2 1 4\nLINE 0002 2 1 5\nLINE 0010 2 1 7\n"
              "LINE 0012 5 1 8\nLINE 0017 1 1 9\nLABEL Start 0000\nLABEL MAIN 0010\nLABEL WAIT 0017\n"
              "EQU DELAY 20\n");
    EXPECT_EQ(Run("blink.asm -o blink.bin -g blink.bin"), 2) << "two outputs in one file";
}

TEST_F(Asm48Cli, ErrorsWriteNothingAndExitOne)
{
    WriteSource("bad.asm", " NOP\n MOVE A,#1\n JMP 1000H\n");
    // Both messages must come from one run: assembly goes on after the first error. 1000H is the
    // first address past the 4096-byte range.
    EXPECT_EQ(Run("bad.asm -o bad.bin -l bad.lst -s bad.sym"), 1);
    EXPECT_NE(Stderr.find("bad.asm:2: error: unknown mnemonic 'MOVE'\n"), std::string::npos) << Stderr;
    EXPECT_NE(Stderr.find("bad.asm:3: error: JMP target 1000h outside 000h-FFFh\n"), std::string::npos) << Stderr;
    EXPECT_FALSE(fs::exists(Dir / "bad.bin"));
    EXPECT_FALSE(fs::exists(Dir / "bad.lst"));
    EXPECT_FALSE(fs::exists(Dir / "bad.sym"));

    // A source that cannot be read exits 1 like an assembly error; 2 is for a wrong command line.
    EXPECT_EQ(Run("missing.asm -o x.bin"), 1);
    EXPECT_NE(Stderr.find("missing.asm"), std::string::npos);
}

TEST_F(Asm48Cli, UsageErrorsExitTwo)
{
    WriteSource("ok.asm", " NOP\n");
    EXPECT_EQ(Run(""), 2);
    EXPECT_NE(Stderr.find("usage:"), std::string::npos);
    EXPECT_EQ(Run("ok.asm -q"), 2);
    EXPECT_EQ(Run("ok.asm -o"), 2);
    EXPECT_EQ(Run("ok.asm other.asm"), 2);
    EXPECT_EQ(Run("ok.asm -o ok.asm"), 2) << "must not overwrite the source";
    EXPECT_EQ(Run("ok.asm -o ok.bin -l ok.bin"), 2) << "two outputs in one file";
    // Checked after the refused runs, since one of them named the source as its output.
    EXPECT_EQ(ReadText(Dir / "ok.asm"), " NOP\n");
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(Stdout.find("usage: asm48 SOURCE.asm"), std::string::npos);
}
