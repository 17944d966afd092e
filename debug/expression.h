// Expressions over the machine state, for conditions, watch values, print and
// set: one language wherever a value is typed. Compiled once into a short
// postfix program, then evaluated as often as a condition needs.
//
//   names    A PSW C AC F0 F1 BS MB SP R0-R7 (current bank) @R0 @R1 RAM[x]
//            ROM[x] P1 P2 P4-P7 BUS T (timer) TF INT T0 T1 PC
//            PENX PENY PENDOWN PEN (index 0-3) STEPS CYCLES COUNTER, labels
//   numbers  1Fh (a leading digit: 0FFh), 0x1F, 31
//   operators, loosest last:  unary - ~ !   + -   < <= > >=   == !=   &   ^   |
//            &&   ||     and parentheses
// Names are read without regard to case; a register name wins over a label of
// the same name. Values are 64-bit signed; comparisons give 0 or 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TExprOp : uint8_t {
    Const, Read, Ram, Rom,
    Neg, Cpl, Not,
    Add, Sub, Lt, Le, Gt, Ge, Eq, Ne, And, Xor, Or, LAnd, LOr,
};

struct TExprItem {
    TExprOp Op;
    uint8_t Name;    // for Read: the field's place in MachineFields
    int64_t Value;   // for Const
};

struct TExpr {
    std::string Text;
    std::vector<TExprItem> Code;
};

// Raises EDebugError "column N: ..." (1-based) for text that is not an
// expression, an unknown name or a number out of range.
TExpr ExprCompile(const std::string& text);
int64_t ExprEval(const TExpr& expr);

// set TARGET = value: A, PSW, C, AC, F0, F1, BS, MB, SP, R0-R7, @R0, @R1,
// RAM[x], P1, P2, P4-P7, BUS, T, TF, INT, T0, T1, PC. The value is cut to the
// target's width (a flag takes bit 0, PC 12 bits). Only the register changes:
// the plotter does not see a port written here. Raises EDebugError for any
// other target or a bad index expression.
void ExprAssign(const std::string& target, int64_t value);

// A whole text in, its value or the error out: for fuzzing and for tests.
// Never raises.
bool ExprEvaluateText(const std::string& text, int64_t& value, std::string& error);
