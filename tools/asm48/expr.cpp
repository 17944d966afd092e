#include "expr.h"

#include <cctype>

namespace Asm48 {

bool IsIdentStart(char c)
{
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
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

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
        if (d >= base)
            return false;
        value = value * base + d;
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    return true;
}

bool ParseNumber(const std::string& token, int64_t& value)
{
    std::string t = Upper(token);
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
        return false;
    if (t.size() > 2 && t[0] == '0' && t[1] == 'X')
        return DigitsInBase(t.substr(2), 16, value);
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
        if (!Failed() && Pos < Text.size())
            Fail("unexpected '" + Text.substr(Pos) + "' in expression");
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
        while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t'))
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

    int64_t Sum()
    {
        int64_t v = Product();
        while (!Failed()) {
            if (Take('+'))
                v += Product();
            else if (Take('-'))
                v -= Product();
            else
                break;
        }
        return v;
    }

    int64_t Product()
    {
        int64_t v = Unary();
        while (!Failed()) {
            if (Take('*')) {
                v *= Unary();
            } else if (Take('/')) {
                int64_t d = Unary();
                // An undefined operand reads as 0 in the first pass; only a real 0 is an error.
                if (d == 0 && Result.Kind == TExprResult::Ok) {
                    Fail("division by zero");
                    return 0;
                }
                v = d == 0 ? 0 : v / d;
            } else {
                break;
            }
            if (v > 0xFFFFFFFFLL || v < -0xFFFFFFFFLL)
                Fail("value too large");
        }
        return v;
    }

    int64_t Unary()
    {
        if (Take('-'))
            return -Unary();
        if (Take('+'))
            return Unary();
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
            int64_t v = Sum();
            if (!Take(')'))
                Fail("missing ')'");
            return v;
        }
        if (c == '\'' || c == '"')
            return Character();
        if (c == '$' && (Pos + 1 >= Text.size() || !IsIdentChar(Text[Pos + 1]))) {
            ++Pos;
            return Location;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = Pos;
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
            if (name == "LOW")
                return Unary() & 0xFF;
            if (name == "HIGH")
                return (Unary() >> 8) & 0xFF;
            return Symbol(name, Text.substr(start, Pos - start));
        }
        Fail(std::string("unexpected '") + c + "' in expression");
        return 0;
    }

    int64_t Character()
    {
        char quote = Text[Pos++];
        std::string chars;
        while (Pos < Text.size()) {
            if (Text[Pos] == quote) {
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
        return static_cast<unsigned char>(chars[0]);
    }

    int64_t Symbol(const std::string& upperName, const std::string& spelled)
    {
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
