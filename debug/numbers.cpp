/*
 * Builds the texts for addresses, labels, instructions and number hints. LabelText, AddressText
 * and DataAddressText look at DebugConsoleStyle on each call, so switching it changes their next
 * result. PlaceText ignores it and always asks Label for the suffixed form. WhereText puts the
 * source line after that place, or the disassembled instruction when there is no source line.
 */
#include "numbers.h"

#include "dasm48.h"
#include "hex.h"
#include "debuginfo.h"
#include "i8050.h"
#include "symbols.h"

#include <cctype>
#include <cstdio>

bool DebugConsoleStyle = false;

namespace {

std::string Label(uint16_t address, bool suffix)
{
    std::string name = SymbolName(address);
    // SymbolName writes the offset as bare hex after the last '+'.
    const size_t plus = name.rfind('+');
    // Without an offset there is nothing to convert, and an empty name passes through unchanged.
    if (!suffix || plus == std::string::npos || plus + 1 == name.size())
        return name;
    uint64_t offset = 0;
    for (size_t i = plus + 1; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isxdigit(c))
            return name;
        // "1A" gives 1 * 16 + 10 = 26, which HexNumber then writes in its own form.
        offset = offset * 16 + unsigned(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return name.substr(0, plus + 1) + HexNumber(offset);
}

}  // namespace

std::string PlaceText(uint16_t address)
{
    std::string text = HexNumber(address);
    const std::string label = Label(address, true);
    if (!label.empty())
        text += " " + label;
    const std::string line = SourcePlaceText(address);
    if (!line.empty())
        text += " " + line;
    return text;
}

std::string LabelText(uint16_t address) { return Label(address, DebugConsoleStyle); }

std::string AddressText(uint16_t address) { return DebugConsoleStyle ? HexNumber(address) : HexText(address, 3); }

std::string DataAddressText(uint8_t address)
{
    if (!DebugConsoleStyle)
        return HexText(address, 2);
    const std::string name = DataNameAt(address);
    return name.empty() ? HexNumber(address) : name;
}

std::string InstructionText(uint16_t address)
{
    const uint8_t bytes[2] = {RomAt(address), RomAt(address + 1u)};
    char line[DasmMaxLine + 1];
    DisassembleOne(bytes, address, line, DasmMaxLine);
    std::string text = line + 6;  // past the listing's "0358: "
    // A long jump or call names its target (MB taken as 0).
    if ((bytes[0] & 0x0F) == 0x04) {
        // The opcode's top three bits are address bits 8 to 10: bytes 54h A3h give 2 << 8 | A3h =
        // 2A3h.
        const std::string target = SymbolName(uint16_t((bytes[0] >> 5) << 8 | bytes[1]));
        if (!target.empty())
            text += " (" + target + ")";
    }
    return text;
}

namespace {

// A source line on one line of a report: each run of blanks one space,
// except inside quotes, where the blanks are the string's own.
std::string OneSpaced(const std::string& text)
{
    std::string out;
    char quote = 0;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            quote = '\n';   // the comment runs to the end: kept as written
        } else if (blank) {
            // Blanks at the start are dropped, and a run after text adds a single space.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string WhereText(uint16_t address)
{
    const std::string source = SourceLineText(address);
    return PlaceText(address) + ": " + (source.empty() ? InstructionText(address) : OneSpaced(source));
}

std::string NumberHint(const std::string& word)
{
    // Eight hex digits fit 32 bits, and the loop below admits nothing but hex digits, so
    // std::stoul cannot throw.
    if (word.empty() || word.size() > 8)
        return "";
    for (char ch : word)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return "";
    const unsigned long value = std::stoul(word, nullptr, 16);
    const std::string typed = HexNumber(value);
    // Three digits are taken for a program address, as in "5CF". Other lengths get the decimal
    // value instead: "1A" is explained with 26.
    if (word.size() == 3)
        return typed + " is the address " + HexText(value, 3);
    return typed + " is the hex number " + word + " (" + std::to_string(value) + ")";
}
