/*
 * Holds the instruction set as a table of mnemonic, two operand patterns and opcode, and decides
 * which patterns an operand fits. ClassifyOperand first sorts an operand's text by spelling alone,
 * without evaluating any expression in it. Matches then compares the result with one pattern of a
 * form and applies the limits that differ between instructions. The name tests at the end draw on
 * the same tables, so a new mnemonic or keyword becomes reserved as soon as it is added. Names are
 * compared in upper case throughout, which callers of the name tests must supply.
 */
#include "forms.h"

#include "expr.h"

#include <set>
#include <utility>

namespace Asm48 {

using enum TPat;

// Grouped as the data sheet groups them; a pattern of Reg, AtReg, P12 or P47
// stands for the run of opcodes that starts at the one given.
static const std::vector<TForm> FormTable = {
    // data transfer
    {"MOV", A, Reg, 0xF8},     {"MOV", A, AtReg, 0xF0},   {"MOV", A, Imm, 0x23},
    {"MOV", Reg, A, 0xA8},     {"MOV", AtReg, A, 0xA0},   {"MOV", Reg, Imm, 0xB8},
    {"MOV", AtReg, Imm, 0xB0}, {"MOV", A, Psw, 0xC7},     {"MOV", Psw, A, 0xD7},
    {"MOV", A, T, 0x42},       {"MOV", T, A, 0x62},
    {"XCH", A, Reg, 0x28},     {"XCH", A, AtReg, 0x20},   {"XCHD", A, AtReg, 0x30},
    {"MOVP", A, AtA, 0xA3},    {"MOVP3", A, AtA, 0xE3},
    {"MOVX", A, AtReg, 0x80},  {"MOVX", AtReg, A, 0x90},
    // arithmetic
    {"ADD", A, Reg, 0x68},     {"ADD", A, AtReg, 0x60},   {"ADD", A, Imm, 0x03},
    {"ADDC", A, Reg, 0x78},    {"ADDC", A, AtReg, 0x70},  {"ADDC", A, Imm, 0x13},
    {"INC", A, None, 0x17},    {"INC", Reg, None, 0x18},  {"INC", AtReg, None, 0x10},
    {"DEC", A, None, 0x07},    {"DEC", Reg, None, 0xC8},  {"DA", A, None, 0x57},
    // logic and accumulator
    {"ANL", A, Reg, 0x58},     {"ANL", A, AtReg, 0x50},   {"ANL", A, Imm, 0x53},
    {"ORL", A, Reg, 0x48},     {"ORL", A, AtReg, 0x40},   {"ORL", A, Imm, 0x43},
    {"XRL", A, Reg, 0xD8},     {"XRL", A, AtReg, 0xD0},   {"XRL", A, Imm, 0xD3},
    {"CLR", A, None, 0x27},    {"CPL", A, None, 0x37},    {"SWAP", A, None, 0x47},
    {"RL", A, None, 0xE7},     {"RLC", A, None, 0xF7},    {"RR", A, None, 0x77},
    {"RRC", A, None, 0x67},    {"NOP", None, None, 0x00},
    // branch, call, return
    {"JMP", Addr12, None, 0x04},  {"CALL", Addr12, None, 0x14}, {"JMPP", AtA, None, 0xB3},
    {"RET", None, None, 0x83},    {"RETR", None, None, 0x93},
    {"JB0", Page, None, 0x12}, {"JB1", Page, None, 0x32}, {"JB2", Page, None, 0x52},
    {"JB3", Page, None, 0x72}, {"JB4", Page, None, 0x92}, {"JB5", Page, None, 0xB2},
    {"JB6", Page, None, 0xD2}, {"JB7", Page, None, 0xF2},
    {"JC", Page, None, 0xF6},  {"JNC", Page, None, 0xE6}, {"JZ", Page, None, 0xC6},
    {"JNZ", Page, None, 0x96}, {"JT0", Page, None, 0x36}, {"JNT0", Page, None, 0x26},
    {"JT1", Page, None, 0x56}, {"JNT1", Page, None, 0x46}, {"JF0", Page, None, 0xB6},
    {"JF1", Page, None, 0x76}, {"JTF", Page, None, 0x16}, {"JNI", Page, None, 0x86},
    {"DJNZ", Reg, Page, 0xE8},
    // ports and expander
    {"OUTL", Bus, A, 0x02},    {"INS", A, Bus, 0x08},     {"ORL", Bus, Imm, 0x88},
    {"ANL", Bus, Imm, 0x98},   {"IN", A, P12, 0x08},      {"OUTL", P12, A, 0x38},
    {"ORL", P12, Imm, 0x88},   {"ANL", P12, Imm, 0x98},
    {"MOVD", A, P47, 0x0C},    {"MOVD", P47, A, 0x3C},    {"ANLD", P47, A, 0x9C},
    {"ORLD", P47, A, 0x8C},
    // timer, interrupts, banks, flags
    {"STRT", T, None, 0x55},   {"STRT", Cnt, None, 0x45}, {"STOP", Tcnt, None, 0x65},
    {"EN", Tcnti, None, 0x25}, {"DIS", Tcnti, None, 0x35}, {"EN", I, None, 0x05},
    {"DIS", I, None, 0x15},    {"ENT0", Clk, None, 0x75},
    {"SEL", Rb0, None, 0xC5},  {"SEL", Rb1, None, 0xD5},  {"SEL", Mb0, None, 0xE5},
    {"SEL", Mb1, None, 0xF5},
    {"CLR", C, None, 0x97},    {"CPL", C, None, 0xA7},    {"CLR", F0, None, 0x85},
    {"CPL", F0, None, 0x95},   {"CLR", F1, None, 0xA5},   {"CPL", F1, None, 0xB5},
};

// These words are matched against a whole operand and are also reserved as names, so an entry
// added here takes effect in both places.
static const std::vector<std::pair<const char*, TPat>> Keywords = {
    {"A", A},       {"PSW", Psw},   {"BUS", Bus},     {"T", T},     {"CNT", Cnt},
    {"TCNT", Tcnt}, {"TCNTI", Tcnti}, {"I", I},       {"C", C},     {"F0", F0},
    {"F1", F1},     {"MB0", Mb0},   {"MB1", Mb1},     {"RB0", Rb0}, {"RB1", Rb1},
    {"CLK", Clk},
};

const std::vector<TForm>& Forms()
{
    return FormTable;
}

int OperandCount(const TForm& form)
{
    // None marks an unused slot, and each comparison adds 0 or 1: MOV has 2 operands, INC has 1
    // and NOP has 0.
    return (form.Op1 != None) + (form.Op2 != None);
}

// An immediate or an address takes a second byte. No form in the table has two such operands, so 2
// is the largest size.
int FormSize(const TForm& form)
{
    for (TPat p : {form.Op1, form.Op2})
        if (p == Imm || p == Addr12 || p == Page)
            return 2;
    return 1;
}

// "R3" -> 3, "P5" -> 5; -1 when text is not the letter followed by one digit.
static int NumberedName(const std::string& upper, char letter)
{
    // Exactly two characters are required, so R10 is no register name. 8 and 9 do pass, and
    // callers that need 0 to 7 must check that themselves.
    if (upper.size() == 2 && upper[0] == letter && upper[1] >= '0' && upper[1] <= '9')
        return upper[1] - '0';
    return -1;
}

// The order of the tests decides the meaning: prefixes first, then keywords, registers and ports.
// What is left over counts as an expression, so a misspelled register comes out as a symbol name.
TOperand ClassifyOperand(const std::string& text)
{
    TOperand op;
    std::string t = Trim(text);
    std::string u = Upper(t);
    // Blank text returns the operand with its default values.
    if (t.empty())
        return op;
    if (t[0] == '#') {
        op.Kind = Imm;
        // Cut from t, not from the upper-case u, because case matters in character constants: #'a'
        // must stay 97 and not become 65.
        op.Expr = Trim(t.substr(1));
        return op;
    }
    if (t[0] == '@') {
        std::string name = Trim(u.substr(1));
        if (name == "A") {
            // Only @A and @R0 to @R7 set a kind here. Anything else after the @ returns the
            // operand with its defaults, not as an expression.
            op.Kind = AtA;
        } else if (int n = NumberedName(name, 'R'); n >= 0 && n <= 7) {
            op.Kind = AtReg;
            op.Number = n;
        }
        return op;
    }
    for (const auto& [name, kind] : Keywords) {
        // The whole operand has to be equal, so A is the accumulator, but A+1 goes on to become an
        // expression.
        if (u == name) {
            op.Kind = kind;
            return op;
        }
    }
    if (int n = NumberedName(u, 'R'); n >= 0 && n <= 7) {
        op.Kind = Reg;
        op.Number = n;
        return op;
    }
    // P0 to P7 all become Port, and Matches sorts out which of them an instruction takes. P8 and
    // P9 fall through to the expression case.
    if (int n = NumberedName(u, 'P'); n >= 0 && n <= 7) {
        op.Kind = Port;
        op.Number = n;
        return op;
    }
    op.Kind = Expr;
    op.Expr = t;
    return op;
}

bool Matches(TPat pattern, const TOperand& operand)
{
    switch (pattern) {
    // Indirect access works through R0 and R1 only, so @R2 is classified as AtReg but fits no
    // form.
    case AtReg: return operand.Kind == AtReg && operand.Number <= 1;
    case P12: return operand.Kind == Port && operand.Number >= 1 && operand.Number <= 2;
    // No upper limit is needed, as ClassifyOperand makes no Port above 7. P0 and P3 fit neither
    // port pattern.
    case P47: return operand.Kind == Port && operand.Number >= 4;
    case Addr12:
    // Both address patterns accept any expression; whether its value is in reach isn't tested
    // here.
    case Page: return operand.Kind == Expr;
    // The remaining patterns double as operand kinds, so equality is enough.
    default: return pattern == operand.Kind;
    }
}

bool IsMnemonic(const std::string& upperName)
{
    for (const TForm& f : FormTable)
        if (upperName == f.Mnemonic)
            return true;
    return false;
}

bool IsReservedName(const std::string& upperName)
{
    for (const auto& entry : Keywords)
        if (upperName == entry.first)
            return true;
    // Covers all ten digits, so R8 and P9 are reserved too, although ClassifyOperand doesn't take
    // them for a register or port.
    if (NumberedName(upperName, 'R') >= 0 || NumberedName(upperName, 'P') >= 0)
        return true;
    // Lists just the words that no table holds: the two operators and the directives. The set is
    // built once, on the first call that gets this far.
    static const std::set<std::string> Others = {
        "LOW", "HIGH", "ORG", "DB", "DW", "DS", "EQU", "SET", "END"};
    return Others.count(upperName) > 0 || IsMnemonic(upperName);
}

}  // namespace Asm48
