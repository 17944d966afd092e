// The disassembler's two tables and the listing built from them.
#include "dasm48.h"

#include "hex.h"

#include <cstring>

// clang-format off
const char* const Mnemonics[256] = {
/* 00 */ "NOP",         "X",           "OUTL BUS,A",  "ADD A,",      "JMP 0",   "EN I",      "X",      "DEC A",
/* 08 */ "INS A,BUS",   "IN A,P1",     "IN A,P2",     "X",           "MOVD A,P4", "MOVD A,P5", "MOVD A,P6", "MOVD A,P7",
/* 10 */ "INC @ R0",    "INC @ R1",    "JB0,",        "ADDC A,",     "CALL 0",  "DIS I",     "JTF ",   "INC A",
/* 18 */ "INC R0",      "INC R1",      "INC R2",      "INC R3",      "INC R4",  "INC R5",    "INC R6", "INC R7",
/* 20 */ "XCHA,@ R0",   "XCHA,@ R1",   "X",           "MOV A,",      "JMP 1",   "EN TCNTI",  "JNT0,",  "CLR A",
/* 28 */ "XCH A,R0",    "XCH A,R1",    "XCH A,R2",    "XCH A,R3",    "XCH A,R4", "XCH A,R5", "XCH A,R6", "XCH A,R7",
/* 30 */ "XCHD A,@ R0", "XCHD A,@ R1", "JB1,",        "X",           "CALL 1",  "DIS TCNTI", "JT0,",   "CPL A",
/* 38 */ "X",           "OUTL P1,A",   "OUTL P2,A",   "X",           "MOVD P4,A", "MOVD P5,A", "MOVD P6,A", "MOVD P7,A",
/* 40 */ "ORL A,@ R0",  "ORL A,@ R1",  "MOV A,T",     "ORL A,",      "JMP 2",   "STRT CNT",  "JNT1,",  "SWAP A",
/* 48 */ "ORL A,R0",    "ORL A,R1",    "ORL A,R2",    "ORL A,R3",    "ORL A,R4", "ORL A,R5", "ORL A,R6", "ORL A,R7",
/* 50 */ "ANL A,@ R0",  "ANL A,@ R1",  "JB2,",        "ANL A,",      "CALL 2",  "STRT T",    "JT1,",   "DAA A",
/* 58 */ "ANL A,R0",    "ANL A,R1",    "ANL A,R2",    "ANL A,R3",    "ANL A,R4", "ANL A,R5", "ANL A,R6", "ANL A,R7",
/* 60 */ "ADD A,@ R0",  "ADD A,@ R1",  "MOV T,A",     "X",           "JMP 3",   "STOP TCNT", "X",      "RRC A",
/* 68 */ "ADD A,R0",    "ADD A,R1",    "ADD A,R2",    "ADD A,R3",    "ADD A,R4", "ADD A,R5", "ADD A,R6", "ADD A,R7",
/* 70 */ "ADC A,@ R0",  "ADC A,@ R1",  "JB3,",        "X",           "CALL 3",  "ENTO CLK",  "JF1,",   "RR A",
/* 78 */ "ADC A,R0",    "ADC A,R1",    "ADC A,R2",    "ADC A,R3",    "ADC A,R4", "ADC A,R5", "ADC A,R6", "ADC A,R7",
/* 80 */ "MOVX A,@ R0", "MOVX A,@ R1", "X",           "RET",         "JMP 4",   "CLR F0",    "JNI,",   "X",
/* 88 */ "ORL BUS,",    "ORL P1,",     "ORL P2,",     "X",           "ORLD P4,A", "ORLD P5,A", "ORLD P6,A", "ORLD P7,A",
/* 90 */ "MOVX @ R0,A", "MOVX @ R1,A", "JB4,",        "RETR",        "CALL 4",  "CPL F0",    "JNZ,",   "CLR C",
/* 98 */ "ANL BUS,",    "ANL P1,",     "ANL P2,",     "X",           "ANLD P4,A", "ANLD P5,A", "ANLD P6,A", "ANLD P7,A",
/* A0 */ "MOV @ R0,A",  "MOV @ R1,A",  "X",           "MOVP A,@ A",  "JMP 5",   "CLR F1",    "X",      "CPL C",
/* A8 */ "MOV R0,A",    "MOV R1,A",    "MOV R2,A",    "MOV R3,A",    "MOV R4,A", "MOV R5,A", "MOV R6,A", "MOV R7,A",
/* B0 */ "MOV @ R0,",   "MOV @ R1,",   "JB5 ",        "JMPP @ A",    "CALL 5",  "CPL F1",    "JF0 ",   "X",
/* B8 */ "MOV R0,",     "MOV R1,",     "MOV R2,",     "MOV R3,",     "MOV R4,", "MOV R5,",  "MOV R6,", "MOV R7,",
/* C0 */ "X",           "X",           "X",           "X",           "JMP 6",   "SEL RB0",   "JZ ",    "MOV A,PSW",
/* C8 */ "DEC R0",      "DEC R1",      "DEC R2",      "DEC R3",      "DEC R4",  "DEC R5",    "DEC R6", "DEC R7",
/* D0 */ "XRL A,@ R0",  "XRL A,@ R1",  "JB6 ",        "XRL A,",      "CALL 6",  "SEL RB1",   "X",      "MOV PSW,A",
/* D8 */ "XRL A,R0",    "XRL A,R1",    "XRL A,R2",    "XRL A,R3",    "XRL A,R4", "XRL A,R5", "XRL A,R6", "XRL A,R7",
/* E0 */ "X",           "X",           "X",           "MOVP3 A,@ A", "JMP 7",   "SEL MB0",   "JNC ",   "RL A",
/* E8 */ "DJNZ R0,",    "DJNZ R1,",    "DJNZ R2,",    "DJNZ R3,",    "DJNZ R4,", "DJNZ R5,", "DJNZ R6,", "DJNZ R7,",
/* F0 */ "MOV A,@ R0",  "MOV A,@ R1",  "JB7 ",        "X",           "CALL 7",  "SEL MB1",   "JC ",    "RLC A",
/* F8 */ "MOV A,R0",    "MOV A,R1",    "MOV A,R2",    "MOV A,R3",    "MOV A,R4", "MOV A,R5", "MOV A,R6", "MOV A,R7",
};

// Indexed by opcode like Mnemonics. The kind sets how far DisassembleOne moves on: 23h has kind 1,
// so 23h 45h is one instruction of two bytes, while kind 2 counts as a single byte and the next
// byte is tried as an opcode. Change an entry together with its text in Mnemonics, which for kind
// 1 must end where the operand follows.
const uint8_t OperandKinds[256] = {
/* 00 */ 0, 2, 0, 1, 1, 0, 2, 0,   /* 08 */ 0, 0, 0, 2, 0, 0, 0, 0,
/* 10 */ 0, 0, 1, 1, 1, 0, 1, 0,   /* 18 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 20 */ 0, 0, 0, 1, 1, 0, 1, 0,   /* 28 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 30 */ 0, 0, 1, 2, 1, 0, 1, 0,   /* 38 */ 2, 0, 0, 2, 0, 0, 0, 0,
/* 40 */ 0, 0, 0, 1, 1, 0, 1, 0,   /* 48 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 50 */ 0, 0, 1, 1, 1, 0, 1, 0,   /* 58 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 60 */ 0, 0, 0, 2, 1, 0, 2, 0,   /* 68 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 70 */ 0, 0, 1, 2, 1, 0, 1, 0,   /* 78 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* 80 */ 0, 0, 2, 0, 1, 0, 1, 2,   /* 88 */ 1, 1, 1, 2, 0, 0, 0, 0,
/* 90 */ 0, 0, 1, 0, 1, 0, 1, 0,   /* 98 */ 1, 1, 1, 2, 0, 0, 0, 0,
/* A0 */ 0, 0, 2, 0, 1, 0, 2, 0,   /* A8 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* B0 */ 1, 1, 1, 0, 1, 0, 1, 2,   /* B8 */ 1, 1, 1, 1, 1, 1, 1, 1,
/* C0 */ 2, 2, 2, 2, 1, 0, 1, 0,   /* C8 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* D0 */ 0, 0, 1, 1, 1, 0, 1, 0,   /* D8 */ 0, 0, 0, 0, 0, 0, 0, 0,
/* E0 */ 2, 2, 2, 0, 1, 0, 1, 0,   /* E8 */ 1, 1, 1, 1, 1, 1, 1, 1,
/* F0 */ 0, 0, 1, 2, 1, 0, 1, 0,   /* F8 */ 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

namespace {

// Copies text without its NUL and returns the place after the last character, so calls can be
// chained. It checks no bounds; the caller's buffer must have room.
char* PutText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

} // namespace

// The whole line is built in full and cut only at the end, so no step in between has to look at
// capacity. Both branches fill five characters after the opcode, which starts the mnemonic at
// column 13 for one-byte and two-byte instructions alike.
uint16_t DisassembleOne(const uint8_t* bytes, uint16_t address, char* line, uint8_t capacity)
{
    // The 13 characters before the text and the 14 of "Invalid opcode" make the 27 of DasmMaxLine.
    // A longer text in Mnemonics would need that constant raised, as nothing here checks for the
    // end of full.
    char full[DasmMaxLine + 1];
    const uint8_t opcode = bytes[0];
    const uint8_t kind = OperandKinds[opcode];
    char* p = PutHex(full, address, 4);
    p = PutText(p, ": ");
    p = PutHex(p, opcode, 2);
    uint16_t length = 1;
    if (kind == 1) {
        const uint8_t operand = bytes[1];
        *p++ = ' ';
        // The operand appears twice, here as a raw byte of the dump and again behind the mnemonic:
        // 23h 45h at 100h gives "0100: 23 45  MOV A,45".
        p = PutHex(p, operand, 2);
        p = PutText(p, "  ");
        p = PutText(p, Mnemonics[opcode]);
        // For jumps and calls the two digits complete the address that the mnemonic began: 44h 10h
        // prints "JMP 2" and then "10", which reads as 210h, because opcode bits 7-5 hold the page
        // digit.
        p = PutHex(p, operand, 2);
        length = 2;
    } else {
        p = PutText(p, "     ");
        p = PutText(p, kind == 0 ? Mnemonics[opcode] : "Invalid opcode");
    }
    // The length comes from the pointer, since PutText leaves no NUL in full to measure by.
    size_t n = size_t(p - full);
    if (n > capacity)
        n = capacity;
    std::memcpy(line, full, n);
    line[n] = '\0';
    return length;
}

// Each line's start depends on the length of the one before, so a pc that points at an operand
// byte lists that operand as an opcode.
std::vector<std::string> ListingLines(const uint8_t* rom, int32_t pc, int count)
{
    std::vector<std::string> lines;
    // Tested before the cast below, where a negative count would turn into a huge size and make
    // reserve throw.
    if (count <= 0)
        return lines;
    lines.reserve(size_t(count));
    // The mask brings any pc into the 4096 bytes: 1005h becomes 005h, and -1 becomes FFFh.
    uint32_t address = uint32_t(pc) & 0xFFF;
    char line[DasmMaxLine + 1];
    for (int i = 0; i < count; ++i) {
        // Copied so that the operand of an instruction at FFFh comes from 000h.
        const uint8_t bytes[2] = {rom[address], rom[(address + 1) & 0xFFF]};
        const uint16_t length = DisassembleOne(bytes, uint16_t(address), line, DasmMaxLine);
        lines.emplace_back(line);
        address = (address + length) & 0xFFF;
    }
    return lines;
}

// Unlike DisassembleOne this reads both bytes whatever the opcode is, so bytes must hold two. On
// false, target keeps its old value.
bool JumpTarget(const uint8_t* bytes, uint16_t address, uint16_t& target)
{
    const uint8_t op = bytes[0];
    const uint8_t operand = bytes[1];
    if ((op & 0x0F) == 0x04) {  // JMP / CALL: 11 bits, bit 11 from the bank the code sits in
        // The shifts bind tighter than the ORs. E4h 12h at 900h gives 7 << 8 = 700h, then 800h for
        // the bank and 12h for the operand: F12h.
        target = uint16_t((address & 0x800) | (op >> 5) << 8 | operand);
        return true;
    }
    // JTF, JNI and the jumps on carry, zero, T0, T1, F0 and F1, then JB0-JB7 and DJNZ R0-R7. JMPP
    // @ A (B3h) is left out because its target depends on the accumulator and cannot be told from
    // the code bytes.
    static const uint8_t conditional[] = {0xF6, 0xE6, 0xC6, 0x96, 0x36, 0x26, 0x56, 0x46, 0xB6,
                                          0x76, 0x16, 0x86, 0x12, 0x32, 0x52, 0x72, 0x92, 0xB2,
                                          0xD2, 0xF2, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF};
    for (uint8_t c : conditional)
        if (op == c) {  // the page of the operand byte
            // A jump whose opcode is the last byte of a page lands in the next one: at 1FFh with
            // operand 10h the operand lies at 200h, so the target is 210h. At FFFh the mask drops
            // the carry and the page is 0.
            target = uint16_t(((address + 1) & 0xF00) | operand);
            return true;
        }
    return false;
}
