// Expressions of the assembler: numbers in the Intel notations, characters,
// symbols, $, + - * / with parentheses, unary minus and plus, LOW and HIGH.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Asm48 {

// Values are integers of up to 32 bits and a sign; anything beyond is an error.
constexpr int64_t MaxValue = 0xFFFFFFFF;
// Parentheses, signs, LOW and HIGH nest at most this deep, EQU symbols' own
// expressions included; EQU names refer to each other at most this many deep.
constexpr int MaxNesting = 256;

enum class TLookup { Found, Undefined, Failed };

// Looks a symbol up by its upper-case name. Failed means the symbol exists but
// its own value cannot be computed; the resolver then puts the reason in error.
using TResolver = std::function<TLookup(const std::string& upperName, int64_t& value, std::string& error)>;

struct TExprResult {
    enum TKind { Ok, Undefined, Error } Kind = Ok;
    int64_t Value = 0;
    std::string Text;         // the undefined name, or the error message
};

TExprResult EvalExpr(const std::string& text, int64_t location, const TResolver& resolve);

// A numeric literal such as 12, 0FFH, 0x1F, 1010B, 17O/17Q or 99D.
bool ParseNumber(const std::string& token, int64_t& value);

// Space, tab and form feed.
bool IsBlank(char c);
bool IsIdentStart(char c);
bool IsIdentChar(char c);
std::string Upper(std::string text);
std::string Trim(const std::string& text);

}  // namespace Asm48
