// What the assembler writes: one row per instruction form, the number
// notations and expressions, and the directives.
#include "asm48.h"
#include "opcodes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace Asm48;

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

// All bytes the source's lines produced, in line order.
std::string Assembled(const std::string& source)
{
    TAsmResult r = Assemble(source, "t.asm");
    std::string errors;
    for (const TAsmError& e : r.Errors)
        errors += e.Format() + "\n";
    EXPECT_TRUE(r.Ok()) << source << "\n" << errors;
    std::vector<uint8_t> bytes;
    for (const TAsmLine& l : r.Lines)
        bytes.insert(bytes.end(), l.Bytes.begin(), l.Bytes.end());
    return Hex(bytes);
}

struct TCase {
    const char* Source;
    const char* Bytes;
};

}  // namespace

// Each form once, assembled at 000h. Branch targets are plain numbers so the
// operand byte can be read off.
TEST(Asm48Encode, EveryInstructionForm)
{
    const TCase cases[] = {
        {"NOP", "00"},
        {"MOV A,R5", "FD"},           {"MOV A,@R1", "F1"},        {"MOV A,#12H", "23 12"},
        {"MOV R0,A", "A8"},           {"MOV @R0,A", "A0"},        {"MOV R7,#0FFH", "BF FF"},
        {"MOV @R1,#-1", "B1 FF"},     {"MOV A,PSW", "C7"},        {"MOV PSW,A", "D7"},
        {"MOV A,T", "42"},            {"MOV T,A", "62"},
        {"XCH A,R2", "2A"},           {"XCH A,@R0", "20"},        {"XCHD A,@R1", "31"},
        {"MOVP A,@A", "A3"},          {"MOVP3 A,@A", "E3"},
        {"MOVX A,@R1", "81"},         {"MOVX @R0,A", "90"},
        {"ADD A,R3", "6B"},           {"ADD A,@R0", "60"},        {"ADD A,#1", "03 01"},
        {"ADDC A,R7", "7F"},          {"ADDC A,@R1", "71"},       {"ADDC A,#80H", "13 80"},
        {"INC A", "17"},              {"INC R4", "1C"},           {"INC @R1", "11"},
        {"DEC A", "07"},              {"DEC R6", "CE"},           {"DA A", "57"},
        {"ANL A,R1", "59"},           {"ANL A,@R0", "50"},        {"ANL A,#0FH", "53 0F"},
        {"ORL A,R6", "4E"},           {"ORL A,@R1", "41"},        {"ORL A,#80H", "43 80"},
        {"XRL A,R0", "D8"},           {"XRL A,@R1", "D1"},        {"XRL A,#0AAH", "D3 AA"},
        {"CLR A", "27"},              {"CPL A", "37"},            {"SWAP A", "47"},
        {"RL A", "E7"},               {"RLC A", "F7"},            {"RR A", "77"},
        {"RRC A", "67"},
        {"JMP 2ABH", "44 AB"},        {"CALL 5A5H", "B4 A5"},     {"JMP 0FFFH", "E4 FF"},
        {"CALL 800H", "14 00"},       {"JMPP @A", "B3"},          {"RET", "83"},
        {"RETR", "93"},
        {"JB0 10H", "12 10"},         {"JB1 11H", "32 11"},       {"JB2 12H", "52 12"},
        {"JB3 13H", "72 13"},         {"JB4 14H", "92 14"},       {"JB5 15H", "B2 15"},
        {"JB6 16H", "D2 16"},         {"JB7 17H", "F2 17"},
        {"JC 20H", "F6 20"},          {"JNC 21H", "E6 21"},       {"JZ 22H", "C6 22"},
        {"JNZ 23H", "96 23"},         {"JT0 24H", "36 24"},       {"JNT0 25H", "26 25"},
        {"JT1 26H", "56 26"},         {"JNT1 27H", "46 27"},      {"JF0 28H", "B6 28"},
        {"JF1 29H", "76 29"},         {"JTF 2AH", "16 2A"},       {"JNI 2BH", "86 2B"},
        {"DJNZ R3,40H", "EB 40"},
        {"OUTL BUS,A", "02"},         {"INS A,BUS", "08"},        {"ORL BUS,#0FH", "88 0F"},
        {"ANL BUS,#0F0H", "98 F0"},   {"IN A,P1", "09"},          {"IN A,P2", "0A"},
        {"OUTL P1,A", "39"},          {"OUTL P2,A", "3A"},        {"ORL P1,#1", "89 01"},
        {"ORL P2,#2", "8A 02"},       {"ANL P1,#3", "99 03"},     {"ANL P2,#4", "9A 04"},
        {"MOVD A,P4", "0C"},          {"MOVD A,P7", "0F"},        {"MOVD P5,A", "3D"},
        {"MOVD P6,A", "3E"},          {"ANLD P4,A", "9C"},        {"ANLD P7,A", "9F"},
        {"ORLD P5,A", "8D"},          {"ORLD P6,A", "8E"},
        {"STRT T", "55"},             {"STRT CNT", "45"},         {"STOP TCNT", "65"},
        {"EN TCNTI", "25"},           {"DIS TCNTI", "35"},        {"EN I", "05"},
        {"DIS I", "15"},              {"ENT0 CLK", "75"},
        {"SEL RB0", "C5"},            {"SEL RB1", "D5"},          {"SEL MB0", "E5"},
        {"SEL MB1", "F5"},            {"CLR C", "97"},            {"CPL C", "A7"},
        {"CLR F0", "85"},             {"CPL F0", "95"},           {"CLR F1", "A5"},
        {"CPL F1", "B5"},
        // case and spacing are free
        {"mov a,#12h", "23 12"},      {"Djnz r7 , 40h", "EF 40"}, {"movp3 A, @a", "E3"},
        {"  orl  p2 , # 0x81", "8A 81"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Assembled(std::string("        ") + c.Source), c.Bytes) << c.Source;
}

// The fixture holds every form with every register, port and bit: together
// they must give each of the 230 defined opcodes, and none of the 26 others.
TEST(Asm48Encode, AllFormsFixtureReachesEveryDefinedOpcode)
{
    std::ifstream in(ASM48_DATA_DIR "/asm48_all_forms.asm");
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream text;
    text << in.rdbuf();
    TAsmResult r = Assemble(text.str(), "asm48_all_forms.asm");
    ASSERT_TRUE(r.Ok()) << r.Errors[0].Format();
    std::set<int> opcodes;
    for (const TAsmLine& l : r.Lines)
        if (!l.Bytes.empty())
            opcodes.insert(l.Bytes[0]);
    const std::set<int> undefined(UndefinedOpcodes.begin(), UndefinedOpcodes.end());
    for (int op = 0; op < 256; ++op)
        EXPECT_NE(opcodes.count(op), undefined.count(op)) << "opcode " << std::hex << op;
}

TEST(Asm48Encode, NumbersAndExpressions)
{
    // DW shows the whole 16-bit value, high byte first.
    const TCase cases[] = {
        {"DW 255", "00 FF"},          {"DW 0FFH", "00 FF"},         {"DW 0xFF", "00 FF"},
        {"DW 0Xff", "00 FF"},         {"DW 11111111B", "00 FF"},    {"DW 377O", "00 FF"},
        {"DW 377Q", "00 FF"},         {"DW 255D", "00 FF"},         {"DW 0BH", "00 0B"},
        {"DW 'A'", "00 41"},          {"DW ''''", "00 27"},         {"DW ';'", "00 3B"},
        {"DW 1+2*3", "00 07"},        {"DW (1+2)*3", "00 09"},      {"DW 10-2-3", "00 05"},
        {"DW 100/7/2", "00 07"},      {"DW -1", "FF FF"},           {"DW -(2+3)", "FF FB"},
        {"DW --4", "00 04"},          {"DW LOW(1234H)", "00 34"},   {"DW HIGH(1234H)", "00 12"},
        {"DW HIGH 1234H + 1", "00 13"}, {"DW low(0ABCDH)*2", "01 9A"},
        {"DB 'A'+1, -128, 255", "42 80 FF"},
        {"MOV A,#LOW(-2)", "23 FE"},  {"MOV A,#'z'", "23 7A"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Assembled(std::string(" ") + c.Source), c.Bytes) << c.Source;
}

TEST(Asm48Encode, LabelsSymbolsAndLocationCounter)
{
    EXPECT_EQ(Assembled(" ORG 123H\n DW $, $+2\n"), "01 23 01 25");
    // forward references, labels with and without a colon, case-insensitive names
    EXPECT_EQ(Assembled("        JMP Later\n"
                        "        NOP\n"
                        "LATER   JMP start\n"
                        "Start:\n"
                        "        DJNZ R2,START\n"),
              "04 03 00 04 05 EA 05");
    // a label followed by a mnemonic is a label even when indented
    EXPECT_EQ(Assembled("  loop nop\n  jmp loop\n"), "00 04 00");
    // EQU may refer forward to a label and to itself through $
    EXPECT_EQ(Assembled("TBL_END EQU TBL+3\nHERE: EQU $\n JMP TBL_END\nTBL: DB 1,2,3\n DW HERE\n"),
              "04 05 01 02 03 00 00");
    // SET may be given a new value; uses take the value in force
    EXPECT_EQ(Assembled("N SET 1\n MOV A,#N\nN SET N+1\n MOV A,#N\n"), "23 01 23 02");
}

TEST(Asm48Encode, DataDirectives)
{
    // strings may hold ';' and a doubled quote, and a comment may follow
    EXPECT_EQ(Assembled(" DB 'a;b', \"x'y\", 'it''s', 0 ; note\n"), "61 3B 62 78 27 79 69 74 27 73 00");
    // DW: high byte first
    EXPECT_EQ(Assembled(" DW 1234H, 5\n"), "12 34 00 05");

    TAsmResult r = Assemble(" DB 1\n DS 3\nAFTER: DB 2\n ORG 10H\n DB 3\n", "t.asm");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Image.size(), 4096u);
    EXPECT_EQ(r.Image[0], 1);
    EXPECT_EQ(r.Image[1] | r.Image[2] | r.Image[3], 0) << "DS leaves its bytes 00h";
    EXPECT_EQ(r.Image[4], 2);
    EXPECT_EQ(r.Image[0x10], 3);
    for (const TAsmSymbol& s : r.Symbols) {
        if (s.Name == "AFTER") {
            EXPECT_EQ(s.Value, 4);
        }
    }
}

TEST(Asm48Encode, EndStopsTheSource)
{
    EXPECT_EQ(Assembled(" NOP\n END\n this is not assembled: MOVE A,#999\n"), "00");
}

// A conditional jump goes within the page of the byte that follows it: from
// xFEh and xFFh that is already the next page.
TEST(Asm48Encode, PageRuleAtEndOfPage)
{
    struct TPageCase {
        int Address;
        int Target;
        bool Ok;
    } cases[] = {
        {0x1FD, 0x110, true},  {0x1FD, 0x210, false},
        {0x1FE, 0x210, true},  {0x1FE, 0x110, false},
        {0x1FF, 0x210, true},  {0x1FF, 0x1F0, false},
        {0x2FE, 0x300, true},  {0x7FF, 0x810, true},   // into bank 1: bit 11 comes from PC
    };
    for (const TPageCase& c : cases) {
        for (const char* op : {"JNZ", "DJNZ R1,"}) {
            char src[80];
            std::snprintf(src, sizeof src, " ORG %XH\n %s %XH\n", c.Address, op, c.Target);
            TAsmResult r = Assemble(src, "t.asm");
            EXPECT_EQ(r.Ok(), c.Ok) << src;
            if (c.Ok) {
                EXPECT_EQ(r.Image[c.Address + 1], c.Target & 0xFF) << src;
            } else if (!r.Errors.empty()) {
                EXPECT_NE(r.Errors[0].Text.find("not in page"), std::string::npos) << r.Errors[0].Text;
            }
        }
    }
}
