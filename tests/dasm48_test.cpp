// The disassembler: each opcode's line and length, the cut to a capacity, and
// the listing from PC with its wrap at the top of program memory.
#include "dasm48.h"
#include "opcodes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

namespace {

std::string Line(std::initializer_list<uint8_t> bytes, uint16_t address, uint16_t* length = nullptr,
                 uint8_t capacity = 255)
{
    uint8_t code[2] = {0, 0};
    std::copy(bytes.begin(), bytes.end(), code);
    char line[256];
    std::memset(line, '#', sizeof line);
    uint16_t n = DisassembleOne(code, address, line, capacity);
    if (length)
        *length = n;
    return line;
}

struct Example {
    std::array<uint8_t, 2> bytes;
    uint16_t address;
    const char* line;
    uint16_t length;
};

TEST(DisassembleOne, ExampleLines)
{
    const Example cases[] = {
        {{0x00, 0x00}, 0x0000, "0000: 00     NOP", 1},
        {{0x23, 0x5A}, 0x0010, "0010: 23 5A  MOV A,5A", 2},
        {{0x44, 0x10}, 0x0123, "0123: 44 10  JMP 210", 2},
        {{0xC6, 0x20}, 0x0100, "0100: C6 20  JZ 20", 2},
        {{0x12, 0x34}, 0x0200, "0200: 12 34  JB0,34", 2},
        {{0x01, 0x00}, 0x0001, "0001: 01     Invalid opcode", 1},
        {{0xD6, 0x12}, 0x0300, "0300: D6 12  X12", 2},
        {{0x22, 0x99}, 0x0400, "0400: 22     X", 1},             // kind 0 despite the "X" text
        {{0x16, 0x5A}, 0x0000, "0000: 16 5A  JTF 5A", 2},         // trailing blank kept
        {{0xE4, 0xFF}, 0x0FFE, "0FFE: E4 FF  JMP 7FF", 2},        // bank bit not shown
        {{0xF4, 0x0A}, 0x0800, "0800: F4 0A  CALL 70A", 2},
        {{0xE3, 0x00}, 0x0ABC, "0ABC: E3     MOVP3 A,@ A", 1},
        {{0x00, 0x00}, 0x1000, "1000: 00     NOP", 1},            // printed as passed
        {{0x00, 0x00}, 0xFFFF, "FFFF: 00     NOP", 1},
    };
    for (const Example& c : cases) {
        uint16_t length = 0;
        EXPECT_EQ(Line({c.bytes[0], c.bytes[1]}, c.address, &length), c.line) << c.line;
        EXPECT_EQ(length, c.length) << c.line;
    }
}

TEST(DisassembleOne, EveryOpcodeHasKindLengthAndLayout)
{
    std::set<int> invalid(UndefinedOpcodes.begin(), UndefinedOpcodes.end());
    for (uint8_t op : ListedAsX)
        invalid.erase(op);
    int counts[3] = {0, 0, 0};
    for (int op = 0; op < 256; ++op) {
        uint16_t length = 0;
        const std::string line = Line({uint8_t(op), 0xA5}, 0x0123, &length);
        const int kind = OperandKinds[op];
        ASSERT_LE(kind, 2) << op;
        ++counts[kind];
        EXPECT_EQ(length, kind == 1 ? 2 : 1) << "opcode " << op;
        EXPECT_EQ(invalid.count(op) == 1, kind == 2) << "opcode " << op;
        EXPECT_EQ(line.substr(0, 6), "0123: ") << line;
        EXPECT_LE(line.size(), size_t(DasmMaxLine)) << line;
        const std::string text = kind == 2 ? "Invalid opcode"
                                 : kind == 1 ? std::string(Mnemonics[op]) + "A5"
                                             : std::string(Mnemonics[op]);
        // The text always begins at the 14th character.
        EXPECT_EQ(line.substr(13), text) << line;
        EXPECT_EQ(line.substr(8, 5), kind == 1 ? " A5  " : "     ") << line;
    }
    EXPECT_EQ(counts[0], 165);
    EXPECT_EQ(counts[1], 67);
    EXPECT_EQ(counts[2], 24);
}

TEST(DisassembleOne, OnlyEightTextsEndWithABlank)
{
    std::set<int> blankEnded;
    for (int op = 0; op < 256; ++op) {
        const std::string text = Mnemonics[op];
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ') << op;
        EXPECT_LE(text.size(), 16u) << op;
        if (text.back() == ' ')
            blankEnded.insert(op);
    }
    EXPECT_EQ(blankEnded, (std::set<int>{0x16, 0xB2, 0xB6, 0xC6, 0xD2, 0xE6, 0xF2, 0xF6}));
}

TEST(DisassembleOne, CutsAtCapacity)
{
    const struct {
        uint8_t capacity;
        const char* line;
    } cases[] = {
        {0, ""},
        {4, "0001"},
        {13, "0001: 01     "},
        {26, "0001: 01     Invalid opcod"},
        {27, "0001: 01     Invalid opcode"},
        {255, "0001: 01     Invalid opcode"},
    };
    for (const auto& c : cases) {
        uint16_t length = 0;
        EXPECT_EQ(Line({0x01}, 0x0001, &length, c.capacity), c.line) << int(c.capacity);
        EXPECT_EQ(length, 1);
    }
    // The length stays 2 for a cut two-byte line.
    uint16_t length = 0;
    EXPECT_EQ(Line({0x23, 0x5A}, 0x0010, &length, 4), "0010");
    EXPECT_EQ(length, 2);
}

TEST(DisassembleOne, OneByteInstructionReadsOnlyItsOpcode)
{
    // A one-byte instruction at the last byte of a buffer: nothing beyond it
    // is read (the sanitizer build catches a stray read).
    auto* single = new uint8_t[1]{0x27};  // CLR A
    char line[32];
    EXPECT_EQ(DisassembleOne(single, 0x0FFF, line, 255), 1);
    EXPECT_STREQ(line, "0FFF: 27     CLR A");
    delete[] single;
}

class Listing : public ::testing::Test {
protected:
    std::array<uint8_t, 4096> rom{};
};

TEST_F(Listing, FollowsInstructionLengths)
{
    const uint8_t code[] = {
        0x23, 0x5A,  // 000 MOV A,#5Ah
        0x01,        // 002 invalid
        0x97,        // 003 CLR C
        0xD6, 0x12,  // 004 "X" listed with an operand
        0x00,        // 006 NOP
    };
    std::copy(std::begin(code), std::end(code), rom.begin());
    EXPECT_EQ(ListingLines(rom.data(), 0, 5), (std::vector<std::string>{
                                                  "0000: 23 5A  MOV A,5A",
                                                  "0002: 01     Invalid opcode",
                                                  "0003: 97     CLR C",
                                                  "0004: D6 12  X12",
                                                  "0006: 00     NOP",
                                              }));
    EXPECT_EQ(ListingLines(rom.data(), 0, 25).size(), 25u);
    EXPECT_TRUE(ListingLines(rom.data(), 0, 0).empty());
}

TEST_F(Listing, WrapsAtTheEndOfProgramMemory)
{
    rom[0xFFE] = 0x27;  // FFE CLR A
    rom[0xFFF] = 0x04;  // FFF JMP 0xx, its operand at 000h
    rom[0x000] = 0x42;  // 000 MOV A,T when listed from here
    rom[0x001] = 0x97;  // 001 CLR C
    EXPECT_EQ(ListingLines(rom.data(), 0xFFE, 3), (std::vector<std::string>{
                                                      "0FFE: 27     CLR A",
                                                      "0FFF: 04 42  JMP 042",
                                                      "0001: 97     CLR C",
                                                  }));
    // PC left at 1000h by a fetch of the top byte lists from 000h.
    EXPECT_EQ(ListingLines(rom.data(), 0x1000, 1), (std::vector<std::string>{"0000: 42     MOV A,T"}));
    // A one-byte instruction at FFFh is followed by the line for 000h.
    rom[0xFFF] = 0x00;
    EXPECT_EQ(ListingLines(rom.data(), 0xFFF, 2), (std::vector<std::string>{
                                                      "0FFF: 00     NOP",
                                                      "0000: 42     MOV A,T",
                                                  }));
}

TEST_F(Listing, NeverReadsOutsideProgramMemory)
{
    // An exact-size heap copy so that the sanitizer build flags any stray read.
    rom.fill(0x23);  // MOV A,#23h everywhere: every line is two bytes
    auto* exact = new uint8_t[4096];
    std::copy(rom.begin(), rom.end(), exact);
    EXPECT_EQ(ListingLines(exact, 0xFFF, 3), (std::vector<std::string>{
                                                 "0FFF: 23 23  MOV A,23",
                                                 "0001: 23 23  MOV A,23",
                                                 "0003: 23 23  MOV A,23",
                                             }));
    EXPECT_EQ(ListingLines(exact, -1, 1).front(), "0FFF: 23 23  MOV A,23");
    delete[] exact;
}

} // namespace
