// The expression language: a recursive-descent parser that emits postfix
// code, the evaluator, and assignment to registers, flags, ports and RAM.
#include "expression.h"

#include "debugerror.h"
#include "debuginfo.h"
#include "i8050.h"
#include "machinefields.h"
#include "numbers.h"
#include "plotter.h"
#include "symbols.h"

#include <cctype>
#include <cstring>

namespace {

// A name of the machine as compiled code holds it: its place in the table.
uint8_t FieldIndex(const TMachineField* field) { return uint8_t(field - MachineFields.data()); }

// Takes a 0-based offset into the compiled text and reports it 1-based, so offset 0 reads "column
// 1". The throw unwinds the whole parse, which is why the parser methods return no error codes.
[[noreturn]] void Fail(size_t column, const std::string& message)
{
    throw EDebugError("column " + std::to_string(column + 1) + ": " + message);
}

// Deep enough for any expression a person types; a bound so that a fuzzer's
// ten thousand parentheses end in an error, not a stack overflow.
constexpr int MaxDepth = 200;

// State of one parse. Each binary level parses its operands through the next tighter level and
// emits its operator after them, so Code comes out in postfix order: "A+1==3" becomes Read, Const
// 1, Add, Const 3, Eq. Pos is the next unread character and may equal Text.size() but not pass it.
// Text is a reference, so the string must outlive the parser.
struct TParser {
    const std::string& Text;
    size_t Pos = 0;
    int Depth = 0;
    std::vector<TExprItem> Code;

    void SkipBlanks()
    {
        while (Pos < Text.size() && std::isspace(static_cast<unsigned char>(Text[Pos])))
            ++Pos;
    }
    // Consumes token if it comes next. On a mismatch only blanks have been skipped, so the caller
    // can go on to try another token at the same place.
    bool Accept(const char* token)
    {
        SkipBlanks();
        const size_t n = std::strlen(token);
        // Near the end compare sees fewer than n characters, which counts as a mismatch, so no
        // length check is needed.
        if (Text.compare(Pos, n, token) != 0)
            return false;
        Pos += n;
        return true;
    }
    // A one-character operator that is not the start of a two-character one.
    bool AcceptSingle(char op, const char* notFollowedBy)
    {
        SkipBlanks();
        if (Pos >= Text.size() || Text[Pos] != op)
            return false;
        // strchr also finds the terminator of notFollowedBy when asked for '\0'; the last test
        // keeps a NUL character in the text from counting as a second operator character.
        if (Pos + 1 < Text.size() && std::strchr(notFollowedBy, Text[Pos + 1]) && Text[Pos + 1] != '\0')
            return false;
        ++Pos;
        return true;
    }
    // Only Read uses name and only Const uses value; the other operators take their operands from
    // the stack and leave both at 0.
    void Emit(TExprOp op, uint8_t name = 0, int64_t value = 0) { Code.push_back({op, name, value}); }

    void Expect(char ch)
    {
        SkipBlanks();
        if (Pos >= Text.size() || Text[Pos] != ch)
            Fail(Pos, std::string("expected '") + ch + "'" + Found());
        ++Pos;
    }
    std::string Found() const
    {
        if (Pos >= Text.size())
            return " at the end";
        return std::string(", found '") + Text[Pos] + "'";
    }

    // A word that is neither a number nor a name; in the Console's form,
    // with the form it probably meant.
    [[noreturn]] void NotANumber(size_t start, const std::string& word)
    {
        const std::string hint = DebugConsoleStyle ? NumberHint(word) : "";
        if (!hint.empty())
            Fail(start, "'" + word + "' is not a number or a name: " + hint);
        // Both callers pass a word of at least one character, so word[0] exists. A leading digit
        // decides whether the text was meant as a number or as a name.
        Fail(start, (std::isdigit(static_cast<unsigned char>(word[0])) ? "bad number '" : "unknown name '") + word + "'");
    }

    // Reads 31, 0x1F or 1Fh, each giving 31. Primary comes here only on a leading digit, so FFh is
    // looked up as a name while 0FFh is 255.
    void Number()
    {
        const size_t start = Pos;
        size_t end = Pos;
        // Takes the whole run of letters, digits and underscores before judging it, so "12ab" is
        // reported as one bad word instead of 12 followed by a stray "ab".
        while (end < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[end])) || Text[end] == '_'))
            ++end;
        std::string word = Text.substr(start, end - start);
        int base = 10;
        std::string digits = word;
        // The prefix is tested before the suffix: in "0x1h" the h is then an invalid digit. A bare
        // "0x" is too short for this branch and fails as a decimal word.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            base = 16;
            digits = word.substr(2);
        } else if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H')) {
            base = 16;
            digits = word.substr(0, word.size() - 1);
        }
        uint64_t value = 0;
        for (size_t i = 0; i < digits.size(); ++i) {
            const char ch = digits[i];
            int digit = -1;
            if (std::isdigit(static_cast<unsigned char>(ch)))
                digit = ch - '0';
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(ch)))
                digit = std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10;
            if (digit < 0)
                NotANumber(start, word);
            // Tests before multiplying, so value never wraps and always fits int64_t. For
            // 9223372036854775808 the last digit 8 makes the bound 922337203685477579, one below
            // value, and it is refused; with a last digit of 7 the bound equals value and it
            // passes.
            if (value > (uint64_t(INT64_MAX) - uint64_t(digit)) / uint64_t(base))
                Fail(start, "number too large '" + word + "'");
            value = value * uint64_t(base) + uint64_t(digit);
        }
        if (digits.empty())
            NotANumber(start, word);
        Pos = end;
        Emit(TExprOp::Const, 0, int64_t(value));
    }

    // Parses one operand, and the order of the tests decides what a word means: RAM and ROM first,
    // then machine fields, then symbols, then data names.
    void Primary()
    {
        SkipBlanks();
        if (Pos >= Text.size())
            Fail(Pos, "expected a value at the end");
        const char ch = Text[Pos];
        if (ch == '(') {
            ++Pos;
            Expression();
            Expect(')');
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            Number();
            return;
        }
        if (ch == '@') {
            const size_t start = Pos;
            ++Pos;
            // Accept skips blanks and does not look past the token, so "@ R0" is allowed, and
            // "@R12" reads @R1 and leaves the 2 to be rejected by whoever looks at the text next.
            if (Accept("R0") || Accept("r0"))
                Emit(TExprOp::Read, FieldIndex(FindMachineField("@R0")));
            else if (Accept("R1") || Accept("r1"))
                Emit(TExprOp::Read, FieldIndex(FindMachineField("@R1")));
            else
                Fail(start, "expected @R0 or @R1");
            return;
        }
        if (!(std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'))
            Fail(Pos, std::string("unexpected '") + ch + "'");
        const size_t start = Pos;
        while (Pos < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '_'))
            ++Pos;
        const std::string word = Text.substr(start, Pos - start);
        std::string upper = word;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "RAM" || upper == "ROM") {
            // The index is a full expression, so RAM[RAM[3]+1] nests. Its code is emitted before
            // Ram or Rom, which replaces the index on the stack with the cell.
            Expect('[');
            Expression();
            Expect(']');
            Emit(upper == "RAM" ? TExprOp::Ram : TExprOp::Rom);
            return;
        }
        if (const TMachineField* field = FindMachineField(word)) {
            Emit(TExprOp::Read, FieldIndex(field));
            return;
        }
        uint16_t address = 0;
        if (SymbolAddress(word, address)) {
            // The address is fixed at compile time, unlike a Read, which fetches the field at each
            // evaluation. A compiled expression keeps this number even if the symbols change
            // later.
            Emit(TExprOp::Const, 0, address);
            return;
        }
        uint32_t value = 0;
        if (DataNameValue(word, value)) {
            // The 32 bits are taken as signed before widening, so 0xFFFFFFFF becomes -1, not
            // 4294967295.
            Emit(TExprOp::Const, 0, int64_t(int32_t(value)));
            return;
        }
        NotANumber(start, word);
    }

    void Unary()
    {
        // Unary and Expression share Depth, so a parenthesis costs two levels: 99 nested pairs
        // around a value reach 2 + 2*99 = 200 and pass, and one more fails. Chains such as "----1"
        // cost one level per sign.
        if (++Depth > MaxDepth)
            Fail(Pos, "expression nested too deeply");
        SkipBlanks();
        if (AcceptSingle('-', "")) {
            Unary();
            Emit(TExprOp::Neg);
        } else if (AcceptSingle('~', "")) {
            Unary();
            Emit(TExprOp::Cpl);
        } else if (AcceptSingle('!', "=")) {
            // The operand is another Unary, so prefix operators apply from the inside out: "!-1"
            // emits Const 1, Neg, Not.
            Unary();
            Emit(TExprOp::Not);
        } else {
            Primary();
        }
        --Depth;
    }

    // Looping instead of recursing makes operators of one level group from the left: "10-3-2"
    // emits 10 3 Sub 2 Sub and gives 5. The binary levels below work the same way.
    void Sum()
    {
        Unary();
        for (;;) {
            if (AcceptSingle('+', "")) { Unary(); Emit(TExprOp::Add); }
            else if (AcceptSingle('-', "")) { Unary(); Emit(TExprOp::Sub); }
            else return;
        }
    }
    void Relation()
    {
        Sum();
        for (;;) {
            // The two-character forms must be tried first; otherwise "<" would match in "<=" and
            // leave "=" where an operand is expected.
            if (Accept("<=")) { Sum(); Emit(TExprOp::Le); }
            else if (Accept(">=")) { Sum(); Emit(TExprOp::Ge); }
            else if (AcceptSingle('<', "")) { Sum(); Emit(TExprOp::Lt); }
            else if (AcceptSingle('>', "")) { Sum(); Emit(TExprOp::Gt); }
            else return;
        }
    }
    void Equality()
    {
        Relation();
        for (;;) {
            if (Accept("==")) { Relation(); Emit(TExprOp::Eq); }
            else if (Accept("!=")) { Relation(); Emit(TExprOp::Ne); }
            else return;
        }
    }
    void BitAnd()
    {
        Equality();
        // Refuses an & that begins "&&", leaving both characters for LogicAnd. BitOr does the same
        // with "||" for Expression.
        while (AcceptSingle('&', "&")) { Equality(); Emit(TExprOp::And); }
    }
    void BitXor()
    {
        BitAnd();
        while (AcceptSingle('^', "")) { BitAnd(); Emit(TExprOp::Xor); }
    }
    void BitOr()
    {
        BitXor();
        while (AcceptSingle('|', "|")) { BitXor(); Emit(TExprOp::Or); }
    }
    void LogicAnd()
    {
        BitOr();
        while (Accept("&&")) { BitOr(); Emit(TExprOp::LAnd); }
    }
    void Expression()
    {
        if (++Depth > MaxDepth)
            Fail(Pos, "expression nested too deeply");
        LogicAnd();
        while (Accept("||")) { LogicAnd(); Emit(TExprOp::LOr); }
        --Depth;
    }
};

} // namespace

// Parses the whole text or throws; names are resolved here, so evaluating needs no lookup by name.
TExpr ExprCompile(const std::string& text)
{
    TParser parser{text, 0, 0, {}};
    parser.Expression();
    parser.SkipBlanks();
    // Expression stops at the first thing it cannot continue with. Anything left is an error: "1
    // 2" fails with column 3.
    if (parser.Pos < text.size())
        Fail(parser.Pos, std::string("unexpected '") + text[parser.Pos] + "'");
    return TExpr{text, std::move(parser.Code)};
}

int64_t ExprEval(const TExpr& expr)
{
    // The parser bounds the nesting, not the length: "1+1+1..." keeps the
    // stack at two, and a long text of nested values stays within Code's size.
    int64_t small[32];
    std::vector<int64_t> large;
    int64_t* stack = small;
    // An item pushes at most one value, so a stack as long as Code cannot overflow. Up to 32 items
    // use the local array and need no allocation.
    if (expr.Code.size() > 32) {
        large.resize(expr.Code.size());
        stack = large.data();
    }
    size_t top = 0;
    for (const TExprItem& item : expr.Code) {
        // Unsigned arithmetic wraps where signed would overflow.
        auto binary = [&](auto op) {
            // The right operand is on top: for 10-3, b is 3 and a is 10. The result overwrites a,
            // so the stack shrinks by one.
            const uint64_t b = uint64_t(stack[--top]);
            const uint64_t a = uint64_t(stack[top - 1]);
            stack[top - 1] = int64_t(op(a, b));
        };
        switch (item.Op) {
        case TExprOp::Const: stack[top++] = item.Value; break;
        case TExprOp::Read: stack[top++] = MachineFields[item.Name].ReadLive(); break;
        // A cell that is not there is an error, never another cell.
        case TExprOp::Ram:
            // The index is still signed 64-bit here, so both ends are tested before it is used;
            // RAM[-1] is refused, not wrapped to a high cell.
            if (stack[top - 1] < 0 || stack[top - 1] >= int64_t(RamSize))
                throw EDebugError("RAM[" + std::to_string(stack[top - 1]) + "] is outside 00-FF");
            stack[top - 1] = Cpu->Ram[stack[top - 1]];
            break;
        case TExprOp::Rom:
            if (stack[top - 1] < 0 || stack[top - 1] >= int64_t(RomSize))
                throw EDebugError("ROM[" + std::to_string(stack[top - 1]) + "] is outside 000-FFF");
            stack[top - 1] = RomAt(uint32_t(stack[top - 1]));
            break;
        case TExprOp::Neg: stack[top - 1] = int64_t(0 - uint64_t(stack[top - 1])); break;
        case TExprOp::Cpl: stack[top - 1] = ~stack[top - 1]; break;
        case TExprOp::Not: stack[top - 1] = stack[top - 1] == 0; break;
        case TExprOp::Add: binary([](uint64_t a, uint64_t b) { return a + b; }); break;
        case TExprOp::Sub: binary([](uint64_t a, uint64_t b) { return a - b; }); break;
        case TExprOp::And: binary([](uint64_t a, uint64_t b) { return a & b; }); break;
        case TExprOp::Xor: binary([](uint64_t a, uint64_t b) { return a ^ b; }); break;
        case TExprOp::Or: binary([](uint64_t a, uint64_t b) { return a | b; }); break;
        // The operands arrive unsigned, so ordering needs the casts back; without them -1 would
        // compare as the largest value and -1 < 1 would give 0.
        case TExprOp::Lt: binary([](uint64_t a, uint64_t b) { return uint64_t(int64_t(a) < int64_t(b)); }); break;
        case TExprOp::Le: binary([](uint64_t a, uint64_t b) { return uint64_t(int64_t(a) <= int64_t(b)); }); break;
        case TExprOp::Gt: binary([](uint64_t a, uint64_t b) { return uint64_t(int64_t(a) > int64_t(b)); }); break;
        case TExprOp::Ge: binary([](uint64_t a, uint64_t b) { return uint64_t(int64_t(a) >= int64_t(b)); }); break;
        case TExprOp::Eq: binary([](uint64_t a, uint64_t b) { return uint64_t(a == b); }); break;
        case TExprOp::Ne: binary([](uint64_t a, uint64_t b) { return uint64_t(a != b); }); break;
        // Both sides have already been evaluated, so there is no short circuit: "0 && RAM[-1]"
        // still raises the range error.
        case TExprOp::LAnd: binary([](uint64_t a, uint64_t b) { return uint64_t(a != 0 && b != 0); }); break;
        case TExprOp::LOr: binary([](uint64_t a, uint64_t b) { return uint64_t(a != 0 || b != 0); }); break;
        }
    }
    // Parsed code leaves exactly one value. A TExpr with empty Code evaluates to 0.
    return top == 1 ? stack[0] : 0;
}

// Writes either a RAM cell or a settable field. All checks come before the write, so a refused
// assignment leaves the target as it was.
void ExprAssign(const std::string& target, int64_t value)
{
    std::string word;
    for (char ch : target)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            word += char(std::toupper(static_cast<unsigned char>(ch)));
    // word has blanks removed and letters raised, so "ram [ 5 ]" is recognised too.
    if (word.rfind("RAM[", 0) == 0 && word.back() == ']') {
        const size_t open = target.find('[');
        const size_t close = target.rfind(']');
        // The index is cut from target, not word, to keep its spelling and blanks. First '[' to
        // last ']' allows RAM[RAM[3]], while "RAM[1]+RAM[2]" yields the index "1]+RAM[2" and fails
        // at column 2 of that piece.
        const TExpr index = ExprCompile(target.substr(open + 1, close - open - 1));
        const int64_t address = ExprEval(index);
        if (address < 0 || address >= RamSize)
            throw EDebugError("RAM address " + std::to_string(address) + " is outside 0-255");
        if (value < 0 || value > 0xFF)
            throw EDebugError("value " + std::to_string(value) + " is outside 0-255 for RAM[" + std::to_string(address)
                              + "]");
        Cpu->Ram[address] = uint8_t(value);
        return;
    }
    const TMachineField* field = FindMachineField(word);
    // An unknown name, a field not marked Settable and one without a setter all get the same
    // error.
    if (!field || field->Edit != TFieldEdit::Settable || !field->SetLive)
        throw EDebugError("cannot set '" + target + "'");
    // What the field cannot hold is refused, never cut to its width.
    if (value < field->Min || value > field->Max)
        throw EDebugError("value " + std::to_string(value) + " is outside " + std::to_string(field->Min) + "-"
                          + std::to_string(field->Max) + " for " + field->Name);
    field->SetLive(value);
}

// Compiling and evaluating both report through EDebugError, so one handler covers them. value is
// written only on success and error only on failure.
bool ExprEvaluateText(const std::string& text, int64_t& value, std::string& error)
{
    try {
        value = ExprEval(ExprCompile(text));
        return true;
    } catch (const EDebugError& e) {
        error = e.what();
        return false;
    }
}
