// What the assembler refuses, and how it says so: file, line and reason.
#include "asm48.h"

#include <gtest/gtest.h>

using namespace Asm48;

namespace {

// Assembles under the fixed name fw.asm, which is why the expected messages start with it. An
// empty vector means the source was accepted.
std::vector<std::string> Errors(const std::string& source)
{
    std::vector<std::string> out;
    for (const TAsmError& e : Assemble(source, "fw.asm").Errors)
        out.push_back(e.Format());
    return out;
}

}  // namespace

// Only the first message of a row is compared, but in full, so any change of wording in the
// assembler has to be repeated here. Further errors caused by the same row are ignored.
TEST(Asm48Errors, EachErrorNamesFileLineAndReason)
{
    // Several rows sit exactly on a limit. JNZ at 1FEH fills 1FEH and 1FFH, so its page is that of
    // 200H and 1F0H lies outside. Three bytes from 0FFEH put the third at 1000H. MOV A,#1 fills
    // 000H and 001H, so a NOP at 1 hits its operand, and four bytes from 10H reach 13H, so a DW at
    // 12H overlaps them. The limits also depend on use: 256 is too large as immediate data, yet a
    // DW word may go up to 65535.
    struct TCase {
        const char* Source;
        const char* Error;    // the whole first message
    } cases[] = {
        {" NOP\n MOVE A,#1\n", "fw.asm:2: error: unknown mnemonic 'MOVE'"},
        {" MOV A,@R2\n", "fw.asm:1: error: bad operand '@R2' for MOV"},
        {" MOV A,R8\n", "fw.asm:1: error: bad operand 'R8' for MOV"},
        {" OUTL P4,A\n", "fw.asm:1: error: bad operand 'P4' for OUTL"},
        {" MOVD P1,A\n", "fw.asm:1: error: bad operand 'P1' for MOVD"},
        {" MOV R1,R2\n", "fw.asm:1: error: bad operands 'R1,R2' for MOV"},
        {" JB8 10H\n", "fw.asm:1: error: unknown mnemonic 'JB8'"},
        {" RET A\n", "fw.asm:1: error: RET takes no operand"},
        {" MOV A\n", "fw.asm:1: error: MOV takes 2 operands, not 1"},
        {" MOV A,#256\n", "fw.asm:1: error: value out of range: 256 (immediate data must be -128..255)"},
        {" ORL P1,#-129\n", "fw.asm:1: error: value out of range: -129 (immediate data must be -128..255)"},
        {" DB 1, 300\n", "fw.asm:1: error: value out of range: 300 (a DB byte must be -128..255)"},
        {" DW 10000H\n", "fw.asm:1: error: value out of range: 65536 (a DW word must be -32768..65535)"},
        {" JMP 1000H\n", "fw.asm:1: error: JMP target 1000h outside 000h-FFFh"},
        {" CALL -1\n", "fw.asm:1: error: CALL target -1 outside 000h-FFFh"},
        {" ORG 1FEH\n JNZ 1F0H\n",
         "fw.asm:2: error: JNZ target 1F0h is not in page 200h-2FFh, the page of the byte after the instruction"},
        {" ORG 0FFEH\n JC 0F00H\n",
         "fw.asm:2: error: JC at FFEh has no page to jump in: the next instruction would be at 1000h"},
        {" JZ NOWHERE\n", "fw.asm:1: error: undefined symbol 'NOWHERE'"},
        {"X: NOP\nx: NOP\n", "fw.asm:2: error: duplicate label 'x' (first defined at line 1)"},
        {"X EQU 1\nX: NOP\n", "fw.asm:2: error: duplicate label 'X' (first defined at line 1)"},
        {"R3: NOP\n", "fw.asm:1: error: 'R3' is a reserved name and cannot be a symbol"},
        {" ORG 0FFFH\n MOV A,#1\n", "fw.asm:2: error: code past FFFh (at 1000h)"},
        {" ORG 0FFEH\n DB 1,2,3\n", "fw.asm:2: error: code past FFFh (at 1000h)"},
        {" MOV A,#1\n ORG 1\n NOP\n", "fw.asm:3: error: code over itself: 001h was already written by line 1"},
        {" ORG 10H\n DB 1,2,3,4\n ORG 12H\n DW 0\n",
         "fw.asm:4: error: code over itself: 012h was already written by line 2"},
        {" ORG LATER\nLATER: NOP\n",
         "fw.asm:1: error: ORG needs a value known at this point: 'LATER' is not defined before it"},
        {"A1 EQU B1\nB1 EQU A1\n", "fw.asm:1: error: circular definition of 'A1'"},
        {" DB 1/0\n", "fw.asm:1: error: division by zero"},
        {" DB 'abc\n", "fw.asm:1: error: missing closing quote"},
        {" MOV A,#(1+2\n", "fw.asm:1: error: missing ')'"},
        {" MOV A,#12G\n", "fw.asm:1: error: bad number '12G'"},
        {" MOV A,#1 2\n", "fw.asm:1: error: unexpected '2' in expression"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors = Errors(c.Source);
        // The fatal form is needed because errors[0] must not be read from an empty vector. It
        // ends the whole test, so rows after a wrongly accepted one are not tried.
        ASSERT_FALSE(errors.empty()) << c.Source;
        EXPECT_EQ(errors[0], c.Error) << c.Source;
    }
}

// Every error of a run is reported, in line order, and bad lines do not hide
// later ones.
TEST(Asm48Errors, AllErrorsOfARunAreListed)
{
    std::vector<std::string> errors = Errors(" MOVE A,#1\n"
                                            " NOP\n"
                                            " MOV A,#300\n"
                                            " JMP MISSING\n"
                                            "L: NOP\n"
                                            "L: NOP\n");
    // The exact count also shows that a bad line causes no follow-on errors, and it protects the
    // indexing below.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].rfind("fw.asm:1:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("fw.asm:3:", 0), 0u);
    EXPECT_EQ(errors[2].rfind("fw.asm:4:", 0), 0u);
    EXPECT_EQ(errors[3].rfind("fw.asm:6:", 0), 0u);
}

// The one place a jump can land in a page it did not start in is the last
// two bytes; writing the jump one byte earlier must not trip the check.
TEST(Asm48Errors, DjnzFollowsThePageRuleToo)
{
    // DJNZ at 3FDH ends at 3FEH, so the following byte is 3FFH, still in the page that holds L.
    EXPECT_TRUE(Errors(" ORG 3FDH\nL: DJNZ R0,L\n").empty());
    // One byte later the instruction fills 3FEH and 3FFH. The following byte is 400H, so the page
    // becomes 400H-4FFH and L at 3FEH can no longer be reached.
    std::vector<std::string> errors = Errors(" ORG 3FEH\nL: DJNZ R0,L\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("DJNZ target 3FEh is not in page 400h-4FFh"), std::string::npos) << errors[0];
}
