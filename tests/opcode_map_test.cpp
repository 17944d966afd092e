// One map of the 256 opcodes, held against the three places that each know
// it: the CPU's handler table, the disassembler's operand kinds and lengths,
// and the assembler's forms.
#include "opcodes.h"

#include "dasm48.h"
#include "forms.h"
#include "i8050.h"
#include "ops.h"

#include <gtest/gtest.h>

#include <array>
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
