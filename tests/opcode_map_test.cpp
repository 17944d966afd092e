// One map of the 256 opcodes, held against the places that each know it: the
// CPU's handler table, the cycle and tick tables, the disassembler's operand
// kinds and lengths, the assembler's forms, the jump targets and the
// watchpoints' decoding of data accesses.
#include "opcodes.h"

#include "dasm48.h"
#include "forms.h"
#include "hex.h"
#include "i8050.h"
#include "opaccess.h"
#include "ops.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Each opcode the assembler's forms produce, with its size in bytes (0: none)
// and how many forms produce it.
struct TAsmOpcode {
    int Size = 0;
    int Forms = 0;
};

std::array<TAsmOpcode, 256> AssemblerOpcodes()
{
    std::array<TAsmOpcode, 256> map{};
    for (const Asm48::TForm& form : Asm48::Forms()) {
        // The run of opcodes a numbered operand stands for.
        std::vector<int> opcodes = {form.Opcode};
        for (Asm48::TPat pattern : {form.Op1, form.Op2}) {
            std::vector<int> run;
            for (int opcode : opcodes) {
                switch (pattern) {
                case Asm48::TPat::Reg:
                    for (int r = 0; r < 8; ++r)
                        run.push_back(opcode + r);
                    break;
                case Asm48::TPat::AtReg:
                    run = {opcode, opcode + 1};
                    break;
                case Asm48::TPat::P12:
                    run = {opcode + 1, opcode + 2};
                    break;
                case Asm48::TPat::P47:
                    run = {opcode, opcode + 1, opcode + 2, opcode + 3};
                    break;
                case Asm48::TPat::Addr12:  // address bits 10-8 in opcode bits 7-5
                    for (int page = 0; page < 8; ++page)
                        run.push_back(opcode | page << 5);
                    break;
                default:
                    run.push_back(opcode);
                }
            }
            opcodes = run;
        }
        for (int opcode : opcodes) {
            map[size_t(opcode)].Size = Asm48::FormSize(form);
            ++map[size_t(opcode)].Forms;
        }
    }
    return map;
}

TEST(OpcodeMap, CpuDisassemblerAndAssemblerAgreeOnAll256)
{
    BuildOpcodeTable();
    const std::array<TAsmOpcode, 256> assembled = AssemblerOpcodes();
    int undefined = 0;
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << std::uppercase << op << "h");
        const bool isUndefined = IsUndefinedOpcode(op);
        undefined += isUndefined;
        EXPECT_EQ(OpcodeTable[op] == Unknown, isUndefined) << "CPU handler";
        EXPECT_EQ(assembled[size_t(op)].Forms, isUndefined ? 0 : 1) << "assembler forms";

        const uint8_t bytes[2] = {uint8_t(op), 0x00};
        char line[DasmMaxLine + 1];
        const uint16_t length = DisassembleOne(bytes, 0, line, DasmMaxLine);
        const bool listedAsX = std::find(std::begin(ListedAsX), std::end(ListedAsX), op) != std::end(ListedAsX);
        if (isUndefined && !listedAsX) {
            EXPECT_EQ(OperandKinds[op], 2) << line;
            EXPECT_EQ(length, 1) << line;
        } else if (isUndefined) {
            EXPECT_STREQ(Mnemonics[op], "X");
            EXPECT_NE(OperandKinds[op], 2) << line;
        } else {
            EXPECT_NE(OperandKinds[op], 2) << line;
            EXPECT_EQ(OperandKinds[op] + 1, assembled[size_t(op)].Size) << line;
            EXPECT_EQ(length, assembled[size_t(op)].Size) << line;
        }
    }
    EXPECT_EQ(undefined, int(UndefinedOpcodes.size()));
}

// The machine-cycle table follows the datasheet's rule: two cycles for every
// two-byte instruction and for the one-byte ones that use the bus or the
// stack a second time; one for the rest.
TEST(OpcodeMap, CycleCountsFollowTheLengthsAndTheSlowOneByteInstructions)
{
    const std::string twoCycleWords[] = {"MOVX", "IN", "OUTL", "INS", "MOVP", "MOVP3", "MOVD", "ANLD", "ORLD",
                                         "RET", "RETR", "JMPP"};
    for (int op = 0; op < 256; ++op) {
        if (IsUndefinedOpcode(op))
            continue;
        const std::string mnemonic = Mnemonics[op];
        const std::string word = mnemonic.substr(0, mnemonic.find(' '));
        const bool slow = std::find(std::begin(twoCycleWords), std::end(twoCycleWords), word) != std::end(twoCycleWords);
        const int expected = OperandKinds[op] + 1 == 2 || slow ? 2 : 1;
        EXPECT_EQ(CycleCounts[op], expected) << "opcode " << std::hex << std::uppercase << op << "h: " << mnemonic;
    }
}

// The prescaler's ticks before a handler: the step's and one per byte, from
// the lengths; JTF ticks its operand itself, after reading TF.
TEST(OpcodeMap, TickCountsFollowTheLengths)
{
    for (int op = 0; op < 256; ++op) {
        const int length = IsUndefinedOpcode(op) ? 1 : OperandKinds[op] + 1;
        EXPECT_EQ(TickCounts[op], op == 0x16 ? 2 : 1 + length) << "opcode " << std::hex << std::uppercase << op << "h";
    }
}

}  // namespace

namespace {

std::string Word(int op)
{
    const std::string mnemonic = Mnemonics[op];
    return mnemonic.substr(0, mnemonic.find_first_of(" ,"));
}

// A jump target for the two-byte jumps and calls alone, and where the
// listing says it goes: JMP and CALL in the bank of the code, a conditional
// jump in the page of its operand byte, the instruction's second.
TEST(OpcodeMap, JumpTargetsFollowTheLengthsAndTheListing)
{
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << std::uppercase << op << "h: " << Mnemonics[op]);
        const std::string word = Word(op);
        const bool jumps = !IsUndefinedOpcode(op)
            && (word == "CALL" || word == "DJNZ" || (word[0] == 'J' && word != "JMPP"));
        // At the end of a page, so that a wrong page shows.
        const uint16_t address = 0x9FF;
        const uint8_t bytes[2] = {uint8_t(op), 0x5C};
        uint16_t target = 0;
        ASSERT_EQ(JumpTarget(bytes, address, target), jumps);
        if (!jumps)
            continue;
        EXPECT_EQ(OperandKinds[op] + 1, 2);
        char line[DasmMaxLine + 1];
        DisassembleOne(bytes, address, line, DasmMaxLine);
        const std::string text = line;
        if (word == "JMP" || word == "CALL") {
            EXPECT_EQ(target, 0x800 | (op >> 5) << 8 | 0x5C);
            EXPECT_NE(text.find(HexText(target & 0x7FF, 3)), std::string::npos) << text;
        } else {
            EXPECT_EQ(target, 0xA5C);  // the operand byte stands at A00h
            EXPECT_EQ(text.substr(text.size() - 2), "5C") << text;
        }
    }
}

// The data memory and the ports each opcode touches, as the watchpoints
// decode them, against what its listing names: Rr (op & 7), @Ri (op & 1, Ri
// read for the address), the stack for CALL and the returns, and the port a
// write names first. MOVX is not finished in this machine and touches none.
TEST(OpcodeMap, DataAccessFollowsTheListing)
{
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << std::uppercase << op << "h: " << Mnemonics[op]);
        const std::string mnemonic = Mnemonics[op];
        const std::string word = Word(op);
        const uint8_t ram = OpAccess.Ram[op];
        const bool finished = !IsUndefinedOpcode(op) && word != "MOVX";
        const size_t at = mnemonic.find("@ R");
        size_t reg = std::string::npos;
        for (size_t i = 0; finished && i + 1 < mnemonic.size(); ++i)
            if (mnemonic[i] == 'R' && (i == 0 || mnemonic[i - 1] == ' ' || mnemonic[i - 1] == ',')
                && std::isdigit(static_cast<unsigned char>(mnemonic[i + 1])) && (i < 2 || mnemonic[i - 2] != '@'))
                reg = i;
        if (!finished) {
            EXPECT_EQ(ram, 0);
        } else if (at != std::string::npos) {
            EXPECT_EQ(mnemonic[at + 3] - '0', op & 1);
            EXPECT_TRUE(ram & RdReg) << "Ri is read for the address";
            EXPECT_TRUE(ram & (RdInd | WrInd));
            EXPECT_FALSE(ram & (WrReg | WrStack | RdStack));
        } else if (reg != std::string::npos) {
            EXPECT_EQ(mnemonic[reg + 1] - '0', op & 7);
            EXPECT_TRUE(ram & (RdReg | WrReg));
            EXPECT_FALSE(ram & (RdInd | WrInd | WrStack | RdStack));
            EXPECT_EQ(bool(ram & WrReg), word == "MOV" ? mnemonic.find(",A") != std::string::npos
                                                             || OperandKinds[op] == 1
                                                       : word != "ADD" && word != "ADC" && word != "ANL"
                                                             && word != "ORL" && word != "XRL");
        } else if (word == "CALL") {
            EXPECT_EQ(ram, WrStack);
        } else if (word == "RET" || word == "RETR") {
            EXPECT_EQ(ram, RdStack);
        } else {
            EXPECT_EQ(ram, 0);
        }
        // A port written: OUTL, ORL, ANL, MOVD, ORLD, ANLD with the port first.
        static const char* const portNames[] = {"BUS", "P1", "P2", "P4", "P5", "P6", "P7"};
        int port = 0;
        const bool writes = word == "OUTL" || word == "ORL" || word == "ANL" || word == "MOVD" || word == "ORLD"
            || word == "ANLD";
        for (int p = 0; writes && p < 7; ++p)
            if (mnemonic.compare(word.size() + 1, std::strlen(portNames[p]) + 1, std::string(portNames[p]) + ",") == 0)
                port = p + 1;
        EXPECT_EQ(OpAccess.Port[op], port);
    }
}

}  // namespace

// The core's list of conditional jumps, which coverage counts by, is the
// listing's: every J... but JMP and JMPP, and DJNZ.
TEST(OpcodeMap, ConditionalJumpsAreTheListingsOwn)
{
    for (int op = 0; op < 256; ++op) {
        const std::string m = Mnemonics[op];
        const bool listed = (m[0] == 'J' && m.rfind("JMP", 0) != 0) || m.rfind("DJNZ", 0) == 0;
        EXPECT_EQ(CpuConditionalJump(uint8_t(op)), listed) << std::hex << op << " " << m;
    }
}
