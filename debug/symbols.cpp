/*
 * Keeps one table of labels in address order and answers lookups in both directions from it. A
 * load parses, sorts and checks a local table, then moves it over the shared one as its last step,
 * so a line that throws leaves the old labels in place. Address lookups are binary searches and
 * depend on that order; name lookups scan it from the lowest address up.
 */
#include "symbols.h"

#include "debugerror.h"
#include "hex.h"
#include "i8050.h"
#include "machinefields.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <sstream>

std::vector<TSymbol> Symbols;
std::string SymbolFile;

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Takes bare digits only, with no prefix or suffix, and writes address only on success. Four
// digits are allowed for a leading zero: 0FFF passes, while 1000 is refused by the range test.
bool ParseHexAddress(const std::string& text, uint16_t& address)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char ch : text) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
        value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::toupper(ch) - 'A' + 10);
    }
    if (value > 0xFFF)
        return false;
    address = uint16_t(value);
    return true;
}

// Labels the expression language can never reach, said once per file: a
// name given twice (the lowest address wins) or one the language takes for
// a register, a counter or RAM[]/ROM[].
void WarnUnreachable(const std::vector<TSymbol>& table, const std::string& path)
{
    // The warnings have no other outlet, so without the hook the work is skipped.
    if (!AppendLineHook)
        return;
    std::vector<std::string> warnings;
    // Pointers, so that sorting by name leaves the table itself in address order.
    std::vector<const TSymbol*> byName;
    for (const TSymbol& s : table)
        byName.push_back(&s);
    auto upper = [](std::string text) {
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // Brings names equal but for case together; being stable, it keeps each group in address
    // order, so its first entry is the one a lookup finds.
    std::stable_sort(byName.begin(), byName.end(),
                     [&](const TSymbol* a, const TSymbol* b) { return upper(a->Name) < upper(b->Name); });
    // Each pass takes one group, i up to k: for LOOP, loop, START the first pass has i = 0, k = 2
    // and warns once for both.
    for (size_t i = 0; i < byName.size();) {
        size_t k = i + 1;
        while (k < byName.size() && SameName(byName[k]->Name, byName[i]->Name))
            ++k;
        const std::string& name = byName[i]->Name;
        if (k - i > 1) {
            char first[8];
            std::snprintf(first, sizeof first, "%03Xh", unsigned(byName[i]->Address));
            warnings.push_back("the label " + name + " is given " + std::to_string(k - i)
                               + " times; expressions take the first, " + first);
        }
        if (FindMachineField(name) || SameName(name, "RAM") || SameName(name, "ROM"))
            warnings.push_back("the label " + name + " is named like the machine's " + upper(name)
                               + ", which expressions read instead");
        i = k;
    }
    // With 12 warnings, ten are printed and the last line counts the other 2.
    constexpr size_t Shown = 10;
    for (size_t i = 0; i < warnings.size() && i < Shown; ++i)
        AppendLineHook(PrintableText(path, 200) + ": " + PrintableText(warnings[i], 200));
    if (warnings.size() > Shown)
        AppendLineHook(PrintableText(path, 200) + ": " + std::to_string(warnings.size() - Shown)
                       + " more labels that expressions cannot reach");
}

} // namespace

void SymbolsLoad(const std::string& path)
{
    const std::vector<std::string> lines = ReadDebugLines(path, "symbol file");
    std::vector<TSymbol> table;
    for (int number = 1; size_t(number) <= lines.size(); ++number) {
        const std::string& line = lines[size_t(number) - 1];
        std::istringstream fields(line);
        std::string name, address, extra;
        if (!(fields >> name))
            continue;  // blank line
        TSymbol symbol{name, 0};
        // A third field refuses the line, as does a name that starts with a digit.
        if (!(fields >> address) || (fields >> extra) || !ParseHexAddress(address, symbol.Address)
            || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
            throw EDebugError(path + ":" + std::to_string(number) + ": not a 'NAME ADDR' line");
        table.push_back(symbol);
    }
    // Stable, so labels sharing an address stay in file order.
    std::stable_sort(table.begin(), table.end(),
                     [](const TSymbol& a, const TSymbol& b) { return a.Address < b.Address; });
    WarnUnreachable(table, path);
    Symbols = std::move(table);
    SymbolFile = path;
}

void SymbolsClear()
{
    Symbols.clear();
    SymbolFile.clear();
}

std::string SymbolFileFor(const std::string& imagePath)
{
    const size_t slash = imagePath.find_last_of('/');
    const size_t dot = imagePath.find_last_of('.');
    // A dot before the last slash belongs to a folder: out.d/rom gives out.d/rom.sym.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return imagePath + ".sym";
    return imagePath.substr(0, dot) + ".sym";
}

bool SymbolAddress(const std::string& name, uint16_t& address)
{
    for (const TSymbol& symbol : Symbols) {
        if (SameName(symbol.Name, name)) {
            address = symbol.Address;
            return true;
        }
    }
    return false;
}

std::string SymbolName(uint16_t address)
{
    // The last label at or below the address; of several at one address, the
    // first in file order.
    auto above = std::upper_bound(Symbols.begin(), Symbols.end(), address,
                                  [](uint16_t a, const TSymbol& s) { return a < s.Address; });
    if (above == Symbols.begin())
        return "";
    const uint16_t base = std::prev(above)->Address;
    // Steps back to the first label at base. With A and B at 100h and C at 120h, 105h finds C
    // above, base 100h, then A, and gives "A+5".
    auto first = std::lower_bound(Symbols.begin(), above, base,
                                  [](const TSymbol& s, uint16_t a) { return s.Address < a; });
    if (base == address)
        return first->Name;
    return first->Name + "+" + HexText(unsigned(address - base), 1);
}

std::string SymbolAt(uint16_t address)
{
    auto first = std::lower_bound(Symbols.begin(), Symbols.end(), address,
                                  [](const TSymbol& s, uint16_t a) { return s.Address < a; });
    // The end test must come first: an address above the last label leaves nothing to dereference.
    return first != Symbols.end() && first->Address == address ? first->Name : "";
}
