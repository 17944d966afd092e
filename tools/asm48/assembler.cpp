// Two passes over the source. The first splits every line, gives each label
// its address and fixes every statement's size (an MCS-48 instruction's size
// follows from its operand forms alone); the second evaluates the operands
// and writes the bytes.
#include "asm48.h"
#include "hex.h"
#include "platform.h"
#include "expr.h"
#include "forms.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace Asm48 {

// Turns MCS-48 source text into a memory image with its messages, and formats the listing, symbol
// and debug texts. Assemble builds a TAssembler, whose constructor cuts the text into statements;
// Run then has FirstPass fill the symbol table and addresses, and Emit evaluate operands and store
// bytes through Put. Both passes share Symbols, Result and ErrorLine, which must be set before a
// statement can report anything. A statement that fails in the first pass is marked Skip and
// yields no bytes. The formatters at the end need only the finished TAsmResult.
std::string TAsmError::Format() const
{
    return Printable(File + ":" + std::to_string(Line) + ": error: " + Text);
}

std::string Printable(const std::string& text) { return PrintableText(text); }

// Declared ahead because AddrText uses it. The default of three digits, enough for addresses up to
// FFFh, may be given on only one of the two declarations.
static std::string Hex(int64_t value, int digits = 3);

// An address for a message: hex with its 'h', or decimal when it is negative.
static std::string AddrText(int64_t value)
{
    return value < 0 ? std::to_string(value) : Hex(value) + "h";
}

// The magnitude is taken in unsigned arithmetic, since negating the smallest int64_t directly
// would overflow.
static std::string Hex(int64_t value, int digits)
{
    return (value < 0 ? "-" : "") + HexText(value < 0 ? 0 - uint64_t(value) : uint64_t(value), digits);
}

namespace {

// The kind decides when a value exists and whether it may change: a Label has its address at once,
// an Equ is evaluated when first looked up, and a Set takes the value of its latest SET line.
enum class TSymKind { Label, Equ, Set };

struct TSymbol {
    std::string Name;
    int Line = 0;
    TSymKind Kind = TSymKind::Label;
    int64_t Value = 0;
    // Value counts only while this is true; a SET whose expression fails clears it again.
    bool Known = false;
    std::string Expr;          // EQU: evaluated when first needed
    int64_t Location = 0;      // $ on the EQU line
    // True while Expr is being evaluated, so that Lookup can recognise a definition that leads
    // back to itself.
    bool Evaluating = false;
};

struct TStmt {
    int Line = 0;
    std::string Source;
    std::string Label;         // as spelled
    std::string Op;            // upper case; empty for a label-only line
    std::string OpSpelled;
    std::vector<std::string> Args;
    // Set by ChooseForm to an entry of Forms(), which must outlive the statement. It stays null
    // for directives, label-only lines and instructions that fit no form.
    const TForm* Form = nullptr;
    std::vector<TOperand> Operands;
    int Address = 0;
    bool Skip = false;         // after END, or the first pass found it wrong
};

// Cuts the comment off a line; a ';' inside quotes belongs to the string.
std::string StripComment(const std::string& line)
{
    // Holds the quote character that opened the string, so the other kind inside it is plain text.
    // DB 'a;b' ; note is cut at the second semicolon; an unclosed quote keeps the rest of the
    // line.
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;   // a doubled quote closes and reopens: same effect
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Splits operands at commas outside quotes and parentheses.
std::vector<std::string> SplitArgs(const std::string& text)
{
    std::vector<std::string> args;
    // Blank text means no operands at all, whereas the loop below would give one empty operand.
    if (Trim(text).empty())
        return args;
    std::string current;
    char quote = 0;
    int depth = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            args.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // The piece after the last comma is added even when empty, so "1," gives two operands, "1" and
    // "", and the count check can see the stray comma.
    args.push_back(Trim(current));
    return args;
}

// The characters of a whole quoted string ('it''s'), or false if text is not one.
bool StringLiteral(const std::string& text, std::string& chars)
{
    if (text.size() < 2 || (text[0] != '\'' && text[0] != '"') || text.back() != text[0])
        return false;
    char quote = text[0];
    chars.clear();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == quote) {
            // The test on i + 2 keeps the closing quote from serving as half of a doubled one. A
            // lone quote inside means the text is no single string: 'a'+'b' begins and ends with a
            // quote but fails at index 2.
            if (i + 2 < text.size() && text[i + 1] == quote) {
                chars += quote;
                ++i;
                continue;
            }
            return false;
        }
        chars += text[i];
    }
    return true;
}

// Takes the name in upper case. These operations are handled by the passes themselves and not
// through the Forms() table; SplitLine also uses this to tell an operation from a label.
bool IsDirective(const std::string& upper)
{
    return upper == "ORG" || upper == "DB" || upper == "DW" || upper == "DS" ||
           upper == "EQU" || upper == "SET" || upper == "END";
}

// Assembles one source, once: errors, symbols and listing lines pile up in Result, so each source
// needs an object of its own.
class TAssembler {
public:
    // Lines end in LF, CRLF or a lone CR; a UTF-8 byte-order mark at the
    // start of the text is not part of the first line.
    TAssembler(const std::string& source, const std::string& file) : File(file)
    {
        size_t start = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        int number = 0;
        while (start < source.size()) {
            size_t end = source.find_first_of("\r\n", start);
            TStmt s;
            s.Line = ++number;
            s.Source = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
            Stmts.push_back(s);
            if (end == std::string::npos)
                break;
            // CRLF is stepped over as one ending; taken as two it would add an empty line and
            // shift the later line numbers. An ending at the very end of the text adds no further
            // statement.
            start = end + (source.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
    }

    TAsmResult Run()
    {
        // Put indexes Image and Owner directly, so both need their full size before the second
        // pass.
        Result.Image.assign(ImageSize, 0);
        Owner.assign(ImageSize, 0);
        FirstPass();
        // From here on Lookup treats an EQU that depends on an undefined name as an error, because
        // every definition has now been seen.
        SecondPass = true;
        for (TStmt& s : Stmts)
            Emit(s);
        // The first pass's errors stand ahead of the second's, so they are merged by line. The
        // stable sort keeps the order in which errors of one line were found.
        std::stable_sort(Result.Errors.begin(), Result.Errors.end(),
                         [](const TAsmError& a, const TAsmError& b) { return a.Line < b.Line; });
        // The map is ordered by upper-case name, which gives Result.Symbols its order. Names that
        // never got a value are left out.
        for (const auto& [key, sym] : Symbols)
            if (sym.Known)
                Result.Symbols.push_back({sym.Name, sym.Value, sym.Kind == TSymKind::Label,
                                          sym.Kind == TSymKind::Set, sym.Line});
        return Result;
    }

private:
    std::string File;
    std::vector<TStmt> Stmts;
    std::map<std::string, TSymbol> Symbols;    // by upper-case name
    std::vector<int> Owner;                    // line that wrote each byte, 0 = none
    bool SecondPass = false;
    TAsmResult Result;
    int ErrorLine = 0;                         // line of the statement being handled
    bool LineFailed = false;
    int EquDepth = 0;                          // EQU expressions being evaluated inside each other

    // Files the message under the statement being handled, so a fault within an EQU expression
    // appears at the line that asked for its value. LineFailed tells the passes that something was
    // reported.
    void Error(const std::string& text)
    {
        Result.Errors.push_back({File, ErrorLine, text});
        LineFailed = true;
    }

    // Finds a name for EvalExpr; upper must be in upper case like the map's keys. An EQU without a
    // value is evaluated here through Eval, which can come back to Lookup for the names it uses,
    // and the result is kept. With A EQU B followed by B EQU 4, asking for A evaluates B to 4 and
    // then gives A the same.
    TLookup Lookup(const std::string& upper, int64_t& value, std::string& error)
    {
        auto it = Symbols.find(upper);
        if (it == Symbols.end())
            return TLookup::Undefined;
        TSymbol& sym = it->second;
        if (sym.Known) {
            value = sym.Value;
            return TLookup::Found;
        }
        // Labels are entered as known, so what stops here is a SET whose expression had no value.
        if (sym.Kind != TSymKind::Equ)
            return TLookup::Undefined;
        // With A EQU B and B EQU A, looking up A evaluates B, which asks for A while its flag is
        // still set. Without this test the two would call each other until the stack ran out.
        if (sym.Evaluating) {
            error = "circular definition of '" + sym.Name + "'";
            return TLookup::Failed;
        }
        // Each link of an EQU chain adds several nested calls, so the depth is limited even where
        // there is no circle.
        if (EquDepth >= MaxNesting) {
            error = "EQU chain too long";
            return TLookup::Failed;
        }
        sym.Evaluating = true;
        ++EquDepth;
        // Uses the location kept from the EQU line, so $ means that line and not the one asking
        // for the value.
        TExprResult r = Eval(sym.Expr, sym.Location);
        --EquDepth;
        sym.Evaluating = false;
        switch (r.Kind) {
        case TExprResult::Ok:
            sym.Known = true;
            sym.Value = value = r.Value;
            return TLookup::Found;
        case TExprResult::Undefined:
            // In the first pass the missing name may still be defined further down, so the EQU
            // stays unresolved and is tried again at its next use.
            if (!SecondPass)
                return TLookup::Undefined;
            error = "'" + sym.Name + "' depends on undefined symbol '" + r.Text + "'";
            return TLookup::Failed;
        case TExprResult::Error:
            error = r.Text;
            return TLookup::Failed;
        }
        return TLookup::Failed;
    }

    TExprResult Eval(const std::string& text, int64_t location)
    {
        return EvalExpr(text, location, [this](const std::string& n, int64_t& v, std::string& e) {
            return Lookup(n, v, e);
        });
    }

    // Evaluates an operand; false after reporting why it has no value.
    bool Value(const std::string& text, int64_t location, int64_t& value)
    {
        return Report(Eval(text, location), value);
    }

    // value is overwritten even on failure, so callers must go by the return value.
    bool Report(const TExprResult& r, int64_t& value)
    {
        if (r.Kind == TExprResult::Undefined)
            Error("undefined symbol '" + r.Text + "'");
        else if (r.Kind == TExprResult::Error)
            Error(r.Text);
        value = r.Value;
        return r.Kind == TExprResult::Ok;
    }

    // Enters a name under its upper-case key, so spellings that differ in case are one symbol,
    // while Name keeps the first spelling for output. Only a SET over a SET changes an entry; with
    // other repeats the first definition stands. Emit relies on this when it defines SET names a
    // second time.
    void Define(const std::string& name, TSymKind kind, int64_t value, bool known)
    {
        std::string key = Upper(name);
        if (IsReservedName(key)) {
            Error("'" + name + "' is a reserved name and cannot be a symbol");
            return;
        }
        auto it = Symbols.find(key);
        if (it != Symbols.end()) {
            if (kind == TSymKind::Set && it->second.Kind == TSymKind::Set) {
                it->second.Value = value;
                // A SET that fails also takes away the older value, so later uses do not go on
                // with a stale one.
                it->second.Known = known;
                return;
            }
            Error("duplicate label '" + name + "' (first defined at line " +
                  std::to_string(it->second.Line) + ")");
            return;
        }
        TSymbol sym;
        sym.Name = name;
        sym.Line = ErrorLine;
        sym.Kind = kind;
        sym.Value = value;
        sym.Known = known;
        Symbols[key] = sym;
    }

    // Skips blanks and reads one identifier, leaving pos just behind it. If none starts there,
    // word is empty and pos rests on the character that stopped it, where SplitLine goes on with
    // the operands.
    static bool ReadWord(const std::string& text, size_t& pos, std::string& word)
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        size_t start = pos;
        if (pos < text.size() && IsIdentStart(text[pos]))
            while (pos < text.size() && IsIdentChar(text[pos]))
                ++pos;
        word = text.substr(start, pos - start);
        return !word.empty();
    }

    // Label (with or without a colon), operation and operands of one line.
    void SplitLine(TStmt& s)
    {
        std::string text = StripComment(s.Source);
        if (Trim(text).empty())
            return;
        bool column0 = !text.empty() && !IsBlank(text[0]);
        size_t pos = 0;
        std::string w1, w2;
        if (!ReadWord(text, pos, w1)) {
            Error("expected a label or a mnemonic at '" + Trim(text) + "'");
            return;
        }
        size_t afterW1 = pos;
        if (pos < text.size() && text[pos] == ':') {
            s.Label = w1;
            ++pos;
            ReadWord(text, pos, w2);
            s.OpSpelled = w2;
        } else {
            ReadWord(text, pos, w2);
            std::string u1 = Upper(w1), u2 = Upper(w2);
            // Tested before the first word is tried as a mnemonic, so whatever stands before EQU
            // or SET goes to Define as a name.
            if (u2 == "EQU" || u2 == "SET") {
                s.Label = w1;
                s.OpSpelled = w2;
            } else if (IsMnemonic(u1) || IsDirective(u1)) {
                s.OpSpelled = w1;
                // The second word was read only to look ahead and belongs to the operands: in MOV
                // A,R1 it is the A.
                pos = afterW1;
            } else if (IsMnemonic(u2) || IsDirective(u2) || column0) {
                // In LOOP MOV A,R1 the second word settles it. Otherwise the column does: FOO BAR
                // at the left edge makes FOO a label and BAR an unknown mnemonic, while indented,
                // FOO is the unknown mnemonic.
                s.Label = w1;
                s.OpSpelled = w2;
            } else {
                s.OpSpelled = w1;
                pos = afterW1;
            }
        }
        s.Op = Upper(s.OpSpelled);
        std::string rest = Trim(text.substr(pos));
        // Reached by a line such as LOOP: 5, where no identifier follows the label.
        if (s.Op.empty() && !rest.empty()) {
            Error("expected a mnemonic at '" + rest + "'");
            return;
        }
        s.Args = SplitArgs(rest);
    }

    // Picks the table form for an instruction, or reports what does not fit.
    void ChooseForm(TStmt& s)
    {
        for (const std::string& a : s.Args)
            s.Operands.push_back(ClassifyOperand(a));
        bool known = false, countFits = false;
        for (const TForm& f : Forms()) {
            if (s.Op != f.Mnemonic)
                continue;
            known = true;
            if (OperandCount(f) != static_cast<int>(s.Args.size()))
                continue;
            countFits = true;
            // The operand count was checked just above, so the indexed operands exist. The first
            // form that fits wins, so the order of the table matters where two patterns accept the
            // same operand.
            if ((f.Op1 == TPat::None || Matches(f.Op1, s.Operands[0])) &&
                (f.Op2 == TPat::None || Matches(f.Op2, s.Operands[1]))) {
                s.Form = &f;
                return;
            }
        }
        if (!known) {
            Error("unknown mnemonic '" + s.OpSpelled + "'");
            return;
        }
        if (!countFits) {
            // Collects each operand count once, so forms with one and two operands give "takes 1
            // or 2 operands, not 3".
            std::string counts;
            for (const TForm& f : Forms())
                if (s.Op == f.Mnemonic && counts.find(std::to_string(OperandCount(f))) == std::string::npos)
                    counts += (counts.empty() ? "" : " or ") + std::to_string(OperandCount(f));
            if (counts == "0")
                Error(s.Op + " takes no operand");
            else
                Error(s.Op + " takes " + counts + " operand" + (counts == "1" ? "" : "s") + ", not " +
                      std::to_string(s.Args.size()));
            return;
        }
        // Name the first operand that no form of this mnemonic accepts there.
        for (size_t i = 0; i < s.Args.size(); ++i) {
            bool accepted = false;
            for (const TForm& f : Forms())
                if (s.Op == f.Mnemonic && OperandCount(f) == static_cast<int>(s.Args.size()) &&
                    Matches(i == 0 ? f.Op1 : f.Op2, s.Operands[i]))
                    accepted = true;
            if (!accepted) {
                Error("bad operand '" + s.Args[i] + "' for " + s.Op);
                return;
            }
        }
        // Each operand is accepted in its place by some form, but no single form takes them
        // together, as with MOV R0,R1; so the message names the whole list.
        std::string all;
        for (size_t i = 0; i < s.Args.size(); ++i)
            all += (i ? "," : "") + s.Args[i];
        Error("bad operands '" + all + "' for " + s.Op);
    }

    // Must agree with what EmitData writes, or the labels after the line would not match the
    // bytes. A DB string counts its characters, except that a one-character string is an
    // expression of one byte: DB 'AB',5 takes 2 + 1 = 3 bytes, and an empty string takes none.
    int64_t DataSize(const TStmt& s)
    {
        int64_t size = 0;
        std::string chars;
        for (const std::string& a : s.Args)
            size += s.Op == "DW" ? 2 : (StringLiteral(a, chars) && chars.size() != 1 ? chars.size() : 1);
        return size;
    }

    // A value the first pass needs at once (ORG, DS): no forward reference.
    bool EarlyValue(const TStmt& s, int64_t location, int64_t& value)
    {
        if (s.Args.size() != 1) {
            Error(s.Op + " takes 1 operand");
            return false;
        }
        // SecondPass is still false here, so an EQU that leads to a later name comes back as
        // Undefined too and gets the same message.
        TExprResult r = Eval(s.Args[0], location);
        if (r.Kind == TExprResult::Undefined)
            Error(s.Op + " needs a value known at this point: '" + r.Text + "' is not defined before it");
        else if (r.Kind == TExprResult::Error)
            Error(r.Text);
        value = r.Value;
        return r.Kind == TExprResult::Ok;
    }

    void FirstPass()
    {
        // May run past ImageSize, since DB, DW and instructions are not checked here; Put reports
        // the first byte that does not fit.
        int64_t address = 0;
        bool ended = false;
        for (TStmt& s : Stmts) {
            ErrorLine = s.Line;
            LineFailed = false;
            // The cap keeps the value within an int, yet far enough above FFFh for Put still to
            // see it as past the end.
            s.Address = static_cast<int>(std::min<int64_t>(address, 0xFFFF));
            // Lines after END are neither split nor checked, but they stay in Stmts so that the
            // listing shows them.
            if (ended) {
                s.Skip = true;
                continue;
            }
            SplitLine(s);
            if (LineFailed) {
                s.Skip = true;
                continue;
            }
            const std::string& op = s.Op;
            if (op == "EQU" || op == "SET") {
                if (s.Label.empty()) {
                    Error(op + " needs a name before it");
                } else if (s.Args.size() != 1) {
                    Error(op + " takes 1 operand");
                } else if (op == "EQU") {
                    Define(s.Label, TSymKind::Equ, 0, false);
                    auto it = Symbols.find(Upper(s.Label));
                    // After a duplicate definition the entry found is the earlier symbol, whose
                    // expression must not be replaced.
                    if (!LineFailed && it != Symbols.end()) {
                        it->second.Expr = s.Args[0];
                        it->second.Location = address;
                    }
                } else {
                    // Evaluated at once so that a following ORG or DS can use it. A failure is not
                    // reported here, because Emit evaluates the line again and reports it then.
                    TExprResult r = Eval(s.Args[0], address);
                    Define(s.Label, TSymKind::Set, r.Value, r.Kind == TExprResult::Ok);
                }
                s.Skip = LineFailed;
                continue;
            }
            // The label takes the address before the statement moves it: BUF DS 4 at 020h makes
            // BUF 020h and the next address 024h. A label on an ORG line therefore keeps the old
            // location.
            if (!s.Label.empty())
                Define(s.Label, TSymKind::Label, address, true);
            int64_t value = 0;
            if (op.empty()) {
            } else if (op == "ORG") {
                if (EarlyValue(s, address, value)) {
                    // ImageSize itself is accepted as the place just behind the last byte; Put
                    // refuses a byte there.
                    if (value < 0 || value > ImageSize)
                        Error("ORG address " + Hex(value) + "h outside 000h-FFFh");
                    else
                        address = value;
                }
            } else if (op == "DS") {
                if (EarlyValue(s, address, value)) {
                    if (value < 0)
                        Error("DS size is negative");
                    else if (address + value > ImageSize)
                        Error("code past FFFh: DS reserves up to " + Hex(address + value - 1) + "h");
                    else
                        address += value;
                }
            } else if (op == "DB" || op == "DW") {
                if (s.Args.empty())
                    Error(op + " needs at least one value");
                address += DataSize(s);
            } else if (op == "END") {
                ended = true;
            } else {
                ChooseForm(s);
                // An instruction without a form has no known size, so the lines after it are
                // placed as if it took no room.
                if (s.Form)
                    address += FormSize(*s.Form);
            }
            s.Skip = LineFailed;
        }
    }

    // Stores the statement's next byte; its address follows from how many are already in bytes, so
    // they must be put in order. The caller keeps reported for the whole statement, so a long DB
    // past the end gives one message. The byte goes into bytes, and so into the listing, even when
    // it has no place in the image.
    void Put(TStmt& s, std::vector<uint8_t>& bytes, bool& reported, uint8_t byte)
    {
        int at = s.Address + static_cast<int>(bytes.size());
        bytes.push_back(byte);
        if (at >= ImageSize) {
            if (!reported)
                Error("code past FFFh (at " + Hex(at) + "h)");
            reported = true;
            return;
        }
        // Source lines count from 1, so 0 in Owner can mean a free byte. After the error the later
        // line takes the byte over.
        if (Owner[at] && !reported) {
            Error("code over itself: " + Hex(at) + "h was already written by line " +
                  std::to_string(Owner[at]));
            reported = true;
        }
        Owner[at] = s.Line;
        Result.Image[at] = byte;
    }

    bool InRange(int64_t v, int64_t lo, int64_t hi, const std::string& what)
    {
        if (v >= lo && v <= hi)
            return true;
        Error("value out of range: " + std::to_string(v) + " (" + what + " must be " +
              std::to_string(lo) + ".." + std::to_string(hi) + ")");
        return false;
    }

    void EmitInstruction(TStmt& s, std::vector<uint8_t>& bytes)
    {
        const TForm& f = *s.Form;
        uint8_t opcode = f.Opcode;
        // -1 means there is no second byte. The cases that need one set it to 0 before evaluating,
        // so a faulty operand still leaves a byte there and the instruction keeps the size the
        // first pass gave it.
        int operandByte = -1;
        const TPat pats[2] = {f.Op1, f.Op2};
        for (size_t i = 0; i < s.Operands.size(); ++i) {
            const TOperand& o = s.Operands[i];
            int64_t v = 0;
            switch (pats[i]) {
            case TPat::Reg:
            case TPat::AtReg:
            case TPat::P12: opcode = static_cast<uint8_t>(opcode + o.Number); break;
            // The operand carries the port number 4 to 7, while the opcode counts these ports from
            // 0: P6 adds 2.
            case TPat::P47: opcode = static_cast<uint8_t>(opcode + o.Number - 4); break;
            case TPat::Imm:
                operandByte = 0;
                // Signed and unsigned readings of a byte both pass: -1 and 255 each become FFh.
                if (Value(o.Expr, s.Address, v) && InRange(v, -128, 255, "immediate data"))
                    operandByte = static_cast<int>(v & 0xFF);
                break;
            case TPat::Addr12:
                operandByte = 0;
                if (!Value(o.Expr, s.Address, v))
                    break;
                if (v < 0 || v > 0xFFF) {
                    Error(s.Op + " target " + AddrText(v) + " outside 000h-FFFh");
                    break;
                }
                // Bit 11 is not in the instruction: it comes from MB when it runs.
                opcode = static_cast<uint8_t>(opcode | ((v >> 8) & 7) << 5);
                operandByte = static_cast<int>(v & 0xFF);
                break;
            case TPat::Page:
                operandByte = 0;
                if (!Value(o.Expr, s.Address, v))
                    break;
                operandByte = static_cast<int>(v & 0xFF);
                CheckPage(s, v);
                break;
            default: break;
            }
        }
        bool reported = false;
        Put(s, bytes, reported, opcode);
        if (operandByte >= 0)
            Put(s, bytes, reported, static_cast<uint8_t>(operandByte));
    }

    // A conditional jump replaces the low byte of the address of the byte
    // after it, so an instruction at xFEh or xFFh jumps into the next page.
    void CheckPage(const TStmt& s, int64_t target)
    {
        int64_t next = s.Address + 2;
        if (next > ImageSize)
            return;   // the instruction itself runs past FFFh: reported as such
        // Must come before the page is worked out: 1000h masked with F00h would give page 0.
        if (next == ImageSize) {
            Error(s.Op + " at FFEh has no page to jump in: the next instruction would be at 1000h");
            return;
        }
        // A jump at 0FEh has next = 100h, so target 150h is accepted and 050h is not.
        int64_t page = next & 0xF00;
        if (target < 0 || target > 0xFFF || (target & 0xF00) != page)
            Error(s.Op + " target " + AddrText(target) + " is not in page " + Hex(page) + "h-" +
                  Hex(page + 0xFF) + "h, the page of the byte after the instruction");
    }

    void EmitData(TStmt& s, std::vector<uint8_t>& bytes)
    {
        bool reported = false;
        std::string chars;
        for (const std::string& a : s.Args) {
            int64_t v = 0;
            // The same test as in DataSize, so both passes agree on which strings are stored
            // character by character.
            if (s.Op == "DB" && StringLiteral(a, chars) && chars.size() != 1) {
                for (char c : chars)
                    Put(s, bytes, reported, static_cast<uint8_t>(c));
                continue;
            }
            // Each item gets the statement's address, so $ in a DB or DW list means the start of
            // the line and not the item's own byte.
            bool ok = Value(a, s.Address, v);
            if (s.Op == "DB") {
                ok = ok && InRange(v, -128, 255, "a DB byte");
                // A faulty value still puts a 0, which keeps the bytes after it at the addresses
                // the first pass counted.
                Put(s, bytes, reported, ok ? static_cast<uint8_t>(v) : 0);
            } else {
                ok = ok && InRange(v, -32768, 65535, "a DW word");
                // High byte first, as Intel's MCS-48 assemblers store words.
                Put(s, bytes, reported, ok ? static_cast<uint8_t>(v >> 8) : 0);
                Put(s, bytes, reported, ok ? static_cast<uint8_t>(v) : 0);
            }
        }
    }

    // Handles one statement in the second pass and adds its listing line. Skipped statements get a
    // line too, with their source but without address or bytes.
    void Emit(TStmt& s)
    {
        ErrorLine = s.Line;
        LineFailed = false;
        TAsmLine line{s.Line, s.Address, {}, false, false, 0, s.Source};
        if (!s.Skip) {
            int64_t v = 0;
            if (s.Op == "EQU" || s.Op == "SET") {
                if (s.Op == "SET") {
                    // Its own expression's fault, not "undefined symbol" at the name.
                    TExprResult r = Eval(s.Args[0], s.Address);
                    // Replays the SET lines in source order, so a use between two of them gets the
                    // value in force there: X SET 1, DB X, X SET 2, DB X stores 1 and then 2.
                    Define(s.Label, TSymKind::Set, r.Value, r.Kind == TExprResult::Ok);
                    line.HasValue = Report(r, v);
                } else {
                    // Looks up the EQU's own name, which evaluates it even if nothing else uses
                    // it; its errors are thus reported and its value reaches the symbol table.
                    line.HasValue = Value(s.Label, s.Address, v);
                }
                line.Value = v;
            } else if (s.Op == "DB" || s.Op == "DW") {
                EmitData(s, line.Bytes);
            } else if (s.Form) {
                EmitInstruction(s, line.Bytes);
            }
            line.ShowAddress = !s.Label.empty() || !line.Bytes.empty() || s.Op == "DS";
        }
        Result.Lines.push_back(line);
    }
};

}  // namespace

TAsmResult Assemble(const std::string& source, const std::string& fileName)
{
    return TAssembler(source, fileName).Run();
}

std::string FormatListing(const TAsmResult& result, const std::string& fileName)
{
    std::string out = "asm48 listing of " + fileName + "\n\n LINE  ADDR  BYTES        SOURCE\n";
    char buf[64];
    for (const TAsmLine& l : result.Lines) {
        std::string bytes;
        // The loop body runs at least once, so a line without bytes still gets its row. Six bytes
        // at 100h make a row of four at 100 and one of two at 104.
        size_t i = 0;
        // Four bytes to a row; long DB lines continue on rows of their own.
        do {
            bytes.clear();
            for (size_t k = i; k < l.Bytes.size() && k < i + 4; ++k) {
                if (k > i)
                    bytes += ' ';
                bytes += Hex(l.Bytes[k], 2);
            }
            std::string addr;
            if (l.HasValue)
                addr = std::string("=").append(Hex(l.Value, 4));
            else if (l.ShowAddress)
                addr = Hex(l.Address + i);
            if (i == 0)
                std::snprintf(buf, sizeof buf, "%5d  %-5s %-12s ", l.Line, addr.c_str(), bytes.c_str());
            else
                std::snprintf(buf, sizeof buf, "%5s  %-5s %-12s", "", addr.c_str(), bytes.c_str());
            // The source is joined on outside buf, whose 64 bytes would cut a long line, and it
            // appears in the first row only.
            std::string row = buf + (i == 0 ? l.Source : "");
            out += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
            i += 4;
        } while (i < l.Bytes.size());
    }
    out += "\nSymbols:\n";
    for (const TAsmSymbol& s : result.Symbols) {
        std::string value = Hex(s.Value, 4);
        std::snprintf(buf, sizeof buf, "  %s %s", value.c_str(), s.IsLabel ? "label " : "value ");
        out += buf + s.Name + "\n";
    }
    return out;
}

std::string FormatSymbolFile(const TAsmResult& result)
{
    std::vector<TAsmSymbol> labels;
    for (const TAsmSymbol& s : result.Symbols)
        if (s.IsLabel)
            labels.push_back(s);
    // Symbols arrive sorted by name, so a stable sort by address leaves labels at the same address
    // in name order.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const TAsmSymbol& a, const TAsmSymbol& b) { return a.Value < b.Value; });
    std::string out;
    for (const TAsmSymbol& s : labels)
        if (s.Value >= 0 && s.Value < ImageSize)   // a label just past the top byte has no place
            out += s.Name + " " + Hex(s.Value) + "\n";
    return out;
}

std::string FormatDebugFile(const TAsmResult& result, const std::string& fileName)
{
    // Declares the source as file 1; the 1 before the line number in the LINE records refers to
    // it.
    std::string out = "P8050DBG 1\nFILE 1 " + fileName + "\n";
    for (const TAsmLine& l : result.Lines) {
        if (l.Bytes.empty())
            continue;
        // The fields are address in hex, byte count, file and source line, the last three in
        // decimal; a statement of several bytes has one record.
        out += "LINE " + HexText(l.Address, 4) + " " + std::to_string(l.Bytes.size()) + " 1 " + std::to_string(l.Line)
            + "\n";
    }
    // Works on a copy, since the result is const and sorted by name, while the records go out in
    // order of definition. A SET name stands at its first line but carries its last value.
    std::vector<TAsmSymbol> ordered = result.Symbols;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TAsmSymbol& a, const TAsmSymbol& b) { return a.Line < b.Line; });
    for (const TAsmSymbol& s : ordered)
        if (s.IsLabel)
            out += "LABEL " + s.Name + " " + Hex(s.Value, 4) + "\n";
    for (const TAsmSymbol& s : ordered)
        if (!s.IsLabel)
            out += (s.IsSet ? "SET " : "EQU ") + s.Name + " " + Hex(s.Value, 2) + "\n";
    return out;
}

}  // namespace Asm48
