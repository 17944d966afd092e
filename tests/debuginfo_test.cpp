// asm48's debug file and its loader together: what a small source writes,
// and what the debugger reads back from it.
#include "debug_fixture.h"

#include "asm48.h"

#include <filesystem>
#include <fstream>

namespace {

using DebugInfoTest = DebugTest;

// The addresses in the right-hand remarks are what the tests look up. ORG 5CEh fixes them, and DS
// leaves a hole at 5D0 and 5D1.
const char* Source =
    "; two statements on one page, a line without bytes between them\n"   // 1
    "HELD    EQU 21h        ; holder place in use\n"                       // 2
    "N       SET 1\n"                                                      // 3
    "N       SET N+2\n"                                                    // 4
    "        ORG 5CEh\n"                                                   // 5
    "SP_TURN:\n"                                                           // 6
    "        MOV R0,#HELD   ; 5CE: B8 21\n"                                // 7
    "        DS 2           ; reserves, makes no byte\n"                   // 8
    "        INC A          ; 5D2: 17\n"                                   // 9
    "DONE:   RET            ; 5D3: 83\n"                                   // 10
    "TABLE:  DB 1,2,3\n";                                                  // 11

void Write(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream closes here, so the file is complete when the caller loads it; an older
    // file of that name is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Asm48DebugFile, RecordsLinesLabelsAndNames)
{
    const Asm48::TAsmResult r = Asm48::Assemble(Source, "pen.asm");
    ASSERT_TRUE(r.Ok());
    // A LINE record holds the address, byte count, file number and source line. DS gets none,
    // SP_TURN takes the address of the statement after it, and N keeps only its last value, 1 + 2
    // = 3. The FILE path is the one given here, not the name passed to Assemble.
    EXPECT_EQ(Asm48::FormatDebugFile(r, "src/pen.asm"),
              "P8050DBG 1\n"
              "FILE 1 src/pen.asm\n"
              "LINE 05CE 2 1 7\n"
              "LINE 05D2 1 1 9\n"
              "LINE 05D3 1 1 10\n"
              "LINE 05D4 3 1 11\n"
              "LABEL SP_TURN 05CE\n"
              "LABEL DONE 05D3\n"
              "LABEL TABLE 05D4\n"
              "EQU HELD 21\n"
              "SET N 03\n");
}

TEST_F(DebugInfoTest, LoadsWhatAsm48Writes)
{
    const auto dir = TempPath("dbg");
    std::filesystem::create_directories(dir / "src");
    // src/pen.asm is relative to the folder of pen.dbg, which is how the source written next is
    // found.
    Write(dir / "pen.dbg", Asm48::FormatDebugFile(Asm48::Assemble(Source, "pen.asm"), "src/pen.asm"));
    Write(dir / "src" / "pen.asm", Source);
    DebugInfoLoad((dir / "pen.dbg").string());

    EXPECT_EQ(SourcePlaceText(0x5CE), "pen.asm:7");
    EXPECT_EQ(SourcePlaceText(0x5CF), "pen.asm:7");   // the operand byte
    // Start leads from a byte of a statement to the statement's first byte: 5CF belongs to the MOV
    // at 5CE.
    EXPECT_EQ(DebugInfo.Start[0x5CF], 0x5CE);
    EXPECT_EQ(SourcePlaceText(0x5D0), "");            // DS: no statement made it
    EXPECT_EQ(SourcePlaceText(0x5D2), "pen.asm:9");
    EXPECT_EQ(DebugInfo.Start[0x5D2], 0x5D2);         // its own statement, same page
    EXPECT_EQ(SourcePlaceText(0x5D6), "pen.asm:11");
    EXPECT_EQ(LineAddresses("pen.asm", 9), std::vector<uint16_t>{0x5D2});
    // A file can be asked for by its bare name or by the path in its FILE record.
    EXPECT_EQ(LineAddresses("src/pen.asm", 7), std::vector<uint16_t>{0x5CE});
    EXPECT_TRUE(LineAddresses("pen.asm", 8).empty());  // a line that made no byte
    EXPECT_TRUE(LineAddresses("other.asm", 9).empty());
    EXPECT_EQ(SourceFilePath(1), (dir / "src" / "pen.asm").string());

    // The labels come with it when no symbol file gave any.
    uint16_t address = 0;
    ASSERT_TRUE(SymbolAddress("done", address));
    EXPECT_EQ(address, 0x5D3);
    // 5D0 lies in the DS hole, without a statement, yet it still gets a name from the nearest
    // label below it: 5CE + 2.
    EXPECT_EQ(SymbolName(0x5D0), "SP_TURN+2");
    uint32_t value = 0;
    ASSERT_TRUE(DataNameValue("held", value));
    EXPECT_EQ(value, 0x21u);
    EXPECT_EQ(DataNameAt(0x21), "HELD");
    EXPECT_EQ(DataNameAt(0x03), "");   // SET N, and below the data area anyway

    DebugInfoClear();
    EXPECT_EQ(SourcePlaceText(0x5CE), "");
    // Labels that came from the debug file go with it.
    EXPECT_FALSE(SymbolAddress("DONE", address));
}

TEST_F(DebugInfoTest, FindsTheSourceBesideOrInAChosenFolder)
{
    const auto dir = TempPath("dbgfind");
    // A folder of an earlier process with the same number holds pen.asm.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "chosen");
    Write(dir / "a.dbg", "P8050DBG 1\nFILE 1 /nowhere/pen.asm\nLINE 000 1 1 3\n");
    DebugInfoLoad((dir / "a.dbg").string());
    // The recorded path does not exist and no other place searched holds pen.asm yet, so the
    // answer is empty, not an error.
    EXPECT_EQ(SourceFilePath(1), "");
    Write(dir / "chosen" / "pen.asm", " NOP\n");
    // The folder is added after the load and still counts: the source is looked for when asked
    // for, not once at load time.
    SourceFolders.push_back((dir / "chosen").string());
    EXPECT_EQ(SourceFilePath(1), (dir / "chosen" / "pen.asm").string());
    Write(dir / "pen.asm", " NOP\n");   // beside the .dbg comes first
    EXPECT_EQ(SourceFilePath(1), (dir / "pen.asm").string());
    EXPECT_EQ(SourceFilePath(2), "");
}

TEST_F(DebugInfoTest, BadRecordsRefuseTheFileAndKeepTheOld)
{
    const auto path = TempPath("bad.dbg");
    Write(path, "P8050DBG 1\nFILE 1 x.asm\nLINE 010 2 1 5\nFUTURE record kept for others\n");
    DebugInfoLoad(path.string());
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"", ":1:"},
        {"P8050DBG 2\n", ":1:"},
        {"P8050DBG 1\nLINE 000 1 1 1\n", ":2:"},                     // no FILE 1 before it
        {"P8050DBG 1\nFILE 1 x.asm\nLINE FFF 2 1 1\n", ":3:"},     // past FFF
        {"P8050DBG 1\nFILE 1 x.asm\nLINE 000 0 1 1\n", ":3:"},     // no bytes
        {"P8050DBG 1\nFILE 2 x.asm\n", ":2:"},                      // out of order
        {"P8050DBG 1\nFILE 1 x.asm\nLINE 000 2 1 5\nLINE 001 1 1 6\n", ":4:"},  // over the last
        {"P8050DBG 1\nLABEL X\n", ":2:"},
        {"P8050DBG 1\nLABEL A+B 0010\n", ":2:"},                   // not a name
        {"P8050DBG 1\nEQU X 12G\n", ":2:"},
    };
    for (const auto& c : cases) {
        Write(path, c.text);
        try {
            DebugInfoLoad(path.string());
            // Reached only when the load did not throw; it records a failure and lets the other
            // cases run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EDebugError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string() + c.where), std::string::npos) << e.what();
        }
    }
    // Ten refused files later 011 still has its old place, though some of them held good records
    // before the bad one.
    EXPECT_EQ(SourcePlaceText(0x011), "x.asm:5");
}

}  // namespace
