/*
 * Evaluates the text of one expression to an integer, reading characters directly with no separate
 * token pass. EvalExpr makes a parser for the call, and Run descends through Sum, Product, Unary
 * and Primary, so the deeper a rule sits, the tighter its operators bind. Values travel back as
 * return values, while the parser's Result holds the status, which moves from Ok to Undefined to
 * Error and never back. An undefined symbol counts as 0 and parsing goes on, so later syntax
 * errors are still found. Symbols come from the caller's resolver, which may start another
 * evaluation; the two then share only the nesting count.
 */
#include "expr.h"

#include <cctype>

namespace Asm48 {

bool IsBlank(char c)
{
    // A form feed is the page break of old listings: as blank as a space.
    return c == ' ' || c == '\t' || c == '\f';
}

bool IsIdentStart(char c)
{
    // The cast matters: isalpha has undefined behaviour for a negative char, which bytes above
    // 0x7F can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '.';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\f");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\f");
    return text.substr(first, last - first + 1);
}

// Expects upper-case digits and rejects an empty string. When it returns false, value may already
// hold the digits read so far, so callers must ignore it.
static bool DigitsInBase(const std::string& digits, int base, int64_t& value)
{
    if (digits.empty())
        return false;
    value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Letters up to F pass the test above in every base, so this check is what refuses 2 in
        // binary or A in decimal.
        if (d >= base)
            return false;
        // For "1F" in base 16 value goes 1, then 1 * 16 + 15 = 31. Testing the limit after each
        // digit keeps value far below the int64_t range, however long the literal is.
        value = value * base + d;
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    return true;
}

bool ParseNumber(const std::string& token, int64_t& value)
{
    std::string t = Upper(token);
    // A number must begin with a digit: 0FFH is a literal, while FFH is left to be read as a name.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
        return false;
    // The prefix has to be tested before the suffixes, because B and D are hex digits too: 0x1B is
    // 27, not a binary number.
    if (t.size() > 2 && t[0] == '0' && t[1] == 'X')
        return DigitsInBase(t.substr(2), 16, value);
    // Without a prefix the last letter picks the base: 1010B gives 10 and 17Q gives 15. Thus 1D is
    // decimal 1, and hex 1D must be written 1DH.
    std::string body = t.substr(0, t.size() - 1);
    switch (t.back()) {
    case 'H': return DigitsInBase(body, 16, value);
    case 'B': return DigitsInBase(body, 2, value);
    case 'O':
    case 'Q': return DigitsInBase(body, 8, value);
    case 'D': return DigitsInBase(body, 10, value);
    default: return DigitsInBase(t, 10, value);
    }
}

namespace {

// Open parentheses, signs, LOW and HIGH of all expressions being evaluated.
// It spans evaluations because an EQU symbol's expression is evaluated inside
// the expression that uses it; the bound keeps the recursion off the stack's end.
int Nesting = 0;

// The destructor lowers the count on every way out of a scope, early returns and exceptions
// included, so one evaluation can't leave levels behind for the next.
struct TNestingGuard {
    TNestingGuard() { ++Nesting; }
    ~TNestingGuard() { --Nesting; }
};

// Recursive descent over one expression; the first problem met stops it.
class TExprParser {
public:
    TExprParser(const std::string& text, int64_t location, const TResolver& resolve)
        : Text(text), Location(location), Resolve(resolve) {}

    TExprResult Run()
    {
        SkipBlanks();
        if (Pos >= Text.size())
            return Fail("missing value");
        int64_t v = Sum();
        SkipBlanks();
        // Sum stops at the first character it can't use, so in "1 2" the 2 is still there and is
        // reported here.
        if (!Failed() && Pos < Text.size())
            Fail("unexpected '" + Text.substr(Pos) + "' in expression");
        // For an undefined symbol Value stays 0 and Text carries the name, since v was computed
        // with a 0 in its place.
        if (Result.Kind == TExprResult::Ok)
            Result.Value = v;
        return Result;
    }

private:
    const std::string& Text;
    int64_t Location;
    const TResolver& Resolve;
    size_t Pos = 0;
    TExprResult Result;

    bool Failed() const { return Result.Kind == TExprResult::Error; }

    // Keeps the first error only, so the callers may go on to report follow-up problems, such as a
    // missing ')', without hiding the cause. An error does replace an Undefined status and its
    // name.
    TExprResult Fail(const std::string& message)
    {
        if (!Failed()) {
            Result.Kind = TExprResult::Error;
            Result.Text = message;
        }
        return Result;
    }

    void SkipBlanks()
    {
        while (Pos < Text.size() && IsBlank(Text[Pos]))
            ++Pos;
    }

    bool Take(char c)
    {
        SkipBlanks();
        if (Pos < Text.size() && Text[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }

    // Every value, also on the way, must fit in 32 bits and a sign; never wraps.
    int64_t Checked(bool overflowed, int64_t v)
    {
        if (Failed())
            return 0;
        // The flag is needed besides the range test because v holds a wrapped result after an
        // overflow and could look valid.
        if (overflowed || v > MaxValue || v < -MaxValue) {
            Fail("value too large");
            return 0;
        }
        return v;
    }

    int64_t Sum()
    {
        // Folding in a loop makes the operators left-associative: 10-3-2 becomes 7, then 5.
        int64_t v = Product();
        while (!Failed()) {
            int64_t r = 0;
            bool overflowed;
            if (Take('+')) {
                int64_t b = Product();
                overflowed = __builtin_add_overflow(v, b, &r);
                v = Checked(overflowed, r);
            } else if (Take('-')) {
                int64_t b = Product();
                overflowed = __builtin_sub_overflow(v, b, &r);
                v = Checked(overflowed, r);
            } else {
                break;
            }
        }
        return v;
    }

    int64_t Product()
    {
        int64_t v = Unary();
        while (!Failed()) {
            if (Take('*')) {
                int64_t b = Unary(), r = 0;
                // Two operands of 0xFFFFFFFF already multiply to more than int64_t can hold, hence
                // the checked multiplication.
                bool overflowed = __builtin_mul_overflow(v, b, &r);
                v = Checked(overflowed, r);
            } else if (Take('/')) {
                int64_t d = Unary();
                // An undefined operand reads as 0 in the first pass; only a real 0 is an error.
                if (d == 0 && Result.Kind == TExprResult::Ok) {
                    Fail("division by zero");
                    return 0;
                }
                // Reached with d == 0 only once the status is no longer Ok; the test keeps the
                // machine division from ever seeing a 0. Quotients truncate towards zero, so -7/2
                // is -3.
                v = d == 0 ? 0 : v / d;
            } else {
                break;
            }
        }
        return v;
    }

    // One more level of nesting, or false when the bound is reached.
    bool Deeper()
    {
        // Only tests the bound. The caller must create a TNestingGuard afterwards to occupy the
        // level.
        if (Nesting < MaxNesting)
            return true;
        Fail("expression nested too deeply");
        return false;
    }

    int64_t Unary()
    {
        // Signs may be stacked, as in --5, and bind tighter than * and /. The '+' is tried only
        // when no '-' was taken, so each call consumes one sign.
        bool minus = Take('-');
        if (minus || Take('+')) {
            if (!Deeper())
                return 0;
            TNestingGuard guard;
            int64_t v = Unary();
            return minus ? Checked(false, -v) : v;
        }
        return Primary();
    }

    int64_t Primary()
    {
        SkipBlanks();
        if (Pos >= Text.size()) {
            Fail("missing value at end of expression");
            return 0;
        }
        char c = Text[Pos];
        if (c == '(') {
            ++Pos;
            if (!Deeper())
                return 0;
            TNestingGuard guard;
            int64_t v = Sum();
            if (!Take(')'))
                Fail("missing ')'");
            return v;
        }
        if (c == '\'' || c == '"')
            return Character();
        // A lone $ is the current location. Followed by an identifier character, as in $A, it
        // matches no case below and ends as an unexpected character.
        if (c == '$' && (Pos + 1 >= Text.size() || !IsIdentChar(Text[Pos + 1]))) {
            ++Pos;
            return Location;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = Pos;
            // Takes letters along with digits, so 12XY is reported whole as one bad number rather
            // than as 12 with something left over.
            while (Pos < Text.size() && std::isalnum(static_cast<unsigned char>(Text[Pos])))
                ++Pos;
            std::string token = Text.substr(start, Pos - start);
            int64_t v;
            if (!ParseNumber(token, v))
                Fail("bad number '" + token + "'");
            return Failed() ? 0 : v;
        }
        if (IsIdentStart(c)) {
            size_t start = Pos;
            while (Pos < Text.size() && IsIdentChar(Text[Pos]))
                ++Pos;
            std::string name = Upper(Text.substr(start, Pos - start));
            if (name == "LOW" || name == "HIGH") {
                if (!Deeper())
                    return 0;
                TNestingGuard guard;
                // The operand is a Unary, so LOW X+1 means (LOW X)+1; a sum needs parentheses.
                int64_t v = Unary();
                // For 1234H, LOW gives 34H and HIGH gives 12H. The masks make negative values come
                // out as bytes too: both give 0FFH for -1.
                return name == "LOW" ? v & 0xFF : (v >> 8) & 0xFF;
            }
            // The resolver gets the upper-case name, while messages show the name as it was typed.
            return Symbol(name, Text.substr(start, Pos - start));
        }
        Fail("unexpected '" + Text.substr(Pos) + "' in expression");
        return 0;
    }

    int64_t Character()
    {
        char quote = Text[Pos++];
        std::string chars;
        while (Pos < Text.size()) {
            if (Text[Pos] == quote) {
                // A doubled quote inside the constant stands for one quote character, so '''' is a
                // single apostrophe.
                if (Pos + 1 < Text.size() && Text[Pos + 1] == quote) {
                    chars += quote;
                    Pos += 2;
                    continue;
                }
                break;
            }
            chars += Text[Pos++];
        }
        if (Pos >= Text.size()) {
            Fail("missing closing quote");
            return 0;
        }
        ++Pos;
        if (chars.size() != 1) {
            Fail("a character constant holds exactly one character");
            return 0;
        }
        // Going through unsigned char gives 128 to 255 for bytes above 0x7F instead of a negative
        // value.
        return static_cast<unsigned char>(chars[0]);
    }

    int64_t Symbol(const std::string& upperName, const std::string& spelled)
    {
        // The value is unknown already: looking further would only cost time,
        // and EQUs that use a name twice would cost it exponentially.
        if (Result.Kind == TExprResult::Undefined)
            return 0;
        int64_t v = 0;
        std::string error;
        switch (Resolve(upperName, v, error)) {
        case TLookup::Found:
            return v;
        case TLookup::Undefined:
            if (Result.Kind == TExprResult::Ok) {
                Result.Kind = TExprResult::Undefined;
                Result.Text = spelled;
            }
            return 0;
        case TLookup::Failed:
            Fail(error);
            return 0;
        }
        return 0;
    }
};

}  // namespace

TExprResult EvalExpr(const std::string& text, int64_t location, const TResolver& resolve)
{
    return TExprParser(text, location, resolve).Run();
}

}  // namespace Asm48
