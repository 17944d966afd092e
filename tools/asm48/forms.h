// The MCS-48 instruction set as the assembler sees it: one table of forms
// (mnemonic, operand patterns, opcode) and the classification of operands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Asm48 {

// Operand patterns of the table, and the kinds an operand text is sorted into.
// Port, Expr and Bad occur only as operand kinds; P12, P47, Addr12 and Page
// only as patterns.
enum class TPat : uint8_t {
    None, A, Reg, AtReg, AtA, Imm, Psw, Bus, T, Cnt, Tcnt, Tcnti, I, C, F0, F1,
    Mb0, Mb1, Rb0, Rb1, Clk,
    P12,      // P1 or P2: opcode + n
    P47,      // P4 to P7: opcode + n - 4
    Addr12,   // JMP/CALL: opcode gets bits 10-8, the operand byte bits 7-0
    Page,     // conditional jump: operand byte within the page of the next instruction
    Port, Expr, Bad
};

struct TForm {
    const char* Mnemonic;
    TPat Op1;
    TPat Op2;
    uint8_t Opcode;   // register and port numbers are added to it
};

struct TOperand {
    TPat Kind = TPat::Bad;
    int Number = 0;           // register or port number
    std::string Expr;         // for Imm (without '#') and Expr
};

const std::vector<TForm>& Forms();
int OperandCount(const TForm& form);
// 1, or 2 when the form has an immediate or address byte.
int FormSize(const TForm& form);

TOperand ClassifyOperand(const std::string& text);
bool Matches(TPat pattern, const TOperand& operand);

bool IsMnemonic(const std::string& upperName);
// Register, port, flag and mnemonic names, which cannot be symbols.
bool IsReservedName(const std::string& upperName);

}  // namespace Asm48
