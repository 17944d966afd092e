// Cross-check with a disassembler nobody here wrote: Debian's d48 (package
// d52) must read back every instruction of the all-forms fixture as written.
#include "asm48.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace Asm48;
namespace fs = std::filesystem;

namespace {

// Tries the PATH directories from left to right and returns the first candidate that access()
// reports as executable. An empty result means no such program was found, and the test turns that
// into a skip.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string must not be built from null. The empty
    // text makes the loop run zero times.
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH element stands for the current directory, so "/bin::/usr/bin" tries ./d48
        // second.
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string, so callers have to test for emptiness.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 7FH may be, hence the
    // cast to unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A number as either side writes it: 12H, 0x12, 1010B or decimal. Kept apart
// from the assembler's own parser so that the two cannot share a mistake.
bool Number(const std::string& t, long& value)
{
    // Text must start with a digit, so FFH is a name while 0FFH is a number. The suffix tests
    // below expect upper case, which Normalize provides.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
        return false;
    std::string digits = t;
    int base = 10;
    if (t.size() > 2 && t[1] == 'X') {
        digits = t.substr(2);
        base = 16;
    } else if (t.back() == 'H') {
        // 0FFH loses its suffix and is read in base 16 as 255.
        digits = t.substr(0, t.size() - 1);
        base = 16;
    } else if (t.back() == 'B' && t.find_first_not_of("01") == t.size() - 1) {
        // In 1010B the first character that is not 0 or 1 is the final B, so it is binary and
        // gives 10. In 12B it is the 2, so the text stays decimal and is refused below because of
        // the leftover B.
        digits = t.substr(0, t.size() - 1);
        base = 2;
    }
    char* end = nullptr;
    value = std::strtol(digits.c_str(), &end, base);
    // strtol stops quietly at the first character it cannot use. Demanding the terminator there
    // rejects text such as 12G instead of taking it as 12.
    return !digits.empty() && *end == '\0';
}

// "MNEMONIC op,op" with blanks removed, upper case, and every number or
// address name (the fixture's labels, d48's X0123) written as hex.
std::string Normalize(const std::string& mnemonic, const std::string& operands,
                      const std::map<std::string, long>& symbols)
{
    static const std::set<std::string> Registers = {
        "A", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "PSW", "BUS", "P1", "P2", "P4", "P5",
        "P6", "P7", "T", "CNT", "TCNT", "TCNTI", "I", "C", "F0", "F1", "MB0", "MB1", "RB0", "RB1", "CLK"};
    std::string out = Upper(mnemonic) + " ";
    std::string ops = Upper(operands);
    // Each pass copies one punctuation mark, drops one blank or consumes one whole token. "a,
    // #0x0f" becomes "A,#FH", the same text that "A,#0FH" gives, because leading zeros and
    // notation are lost when the value is printed again.
    for (size_t i = 0; i < ops.size();) {
        if (!std::isalnum(static_cast<unsigned char>(ops[i])) && ops[i] != '_') {
            if (!std::isspace(static_cast<unsigned char>(ops[i])))
                out += ops[i];
            ++i;
            continue;
        }
        size_t start = i;
        while (i < ops.size() && (std::isalnum(static_cast<unsigned char>(ops[i])) || ops[i] == '_'))
            ++i;
        std::string token = ops.substr(start, i - start);
        long value;
        char buf[16];
        // Register names are settled before symbols and numbers, so they are compared as plain
        // text.
        if (Registers.count(token)) {
            out += token;
            continue;
        }
        // The keys must be upper case, since the token already is. In the next branch X0123 is
        // read as 0123H; its body is empty because Number has already stored the value.
        if (auto it = symbols.find(token); it != symbols.end())
            value = it->second;
        else if (token.size() == 5 && token[0] == 'X' && Number(token.substr(1) + "H", value)) {
        } else if (!Number(token, value)) {
            // The question mark keeps an unresolved name from matching a number on the other side
            // and makes it stand out in the failure text.
            out += "?" + token;
            continue;
        }
        std::snprintf(buf, sizeof buf, "%lXH", value);
        out += buf;
    }
    // An instruction without operands still carries the separator added at the start: "RET " must
    // become "RET".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

TEST(Asm48D48, DisassemblyMatchesEverySourceInstruction)
{
    std::string d48 = FindOnPath("d48");
    if (d48.empty())
        GTEST_SKIP() << "d48 not found on PATH (install the Debian package d52); cross-check skipped";

    std::string source = ReadText(ASM48_DATA_DIR "/asm48_all_forms.asm");
    ASSERT_FALSE(source.empty()) << "fixture missing";
    TAsmResult r = Assemble(source, "asm48_all_forms.asm");
    ASSERT_TRUE(r.Ok()) << r.Errors[0].Format();

    std::map<std::string, long> symbols;
    for (const TAsmSymbol& s : r.Symbols)
        symbols[Upper(s.Name)] = static_cast<long>(s.Value);

    // Expected text at each instruction address, from the source lines.
    std::map<int, std::string> expected;
    // Holds every byte address, operands included, whereas the map above has only the first byte
    // of each instruction. The last check needs both to tell a stray NOP from one decoded inside
    // an instruction.
    std::set<int> written;
    for (const TAsmLine& l : r.Lines) {
        if (l.Bytes.empty())
            continue;
        for (size_t i = 0; i < l.Bytes.size(); ++i)
            written.insert(l.Address + static_cast<int>(i));
        std::string text = l.Source.substr(0, l.Source.find(';'));
        // A label is recognised by its colon alone. One written without it on an instruction line
        // would be taken for the mnemonic.
        if (size_t colon = text.find(':'); colon != std::string::npos)
            text = text.substr(colon + 1);
        std::stringstream words(text);
        std::string mnemonic, operands, word;
        words >> mnemonic;
        while (words >> word)
            operands += word;
        expected[l.Address] = Normalize(mnemonic, operands, symbols);
    }

    // The process id keeps test processes running at the same time out of each other's files;
    // remove_all clears what an earlier process with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("asm48_d48_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the image is flushed to disk
    // before d48 starts.
    std::ofstream(dir / "forms.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(r.Image.data()), static_cast<std::streamsize>(r.Image.size()));
    // -d puts "; ADDR - BYTES" after each instruction, -u gives upper case, -b reads a plain binary.
    std::string cmd = "cd '" + dir.string() + "' && '" + d48 + "' -d -u -b forms.bin >d48.log 2>&1";
    // Because of the leading cd, d48 works inside the scratch directory. The log is read only if
    // the command fails, since a streamed message is evaluated only then.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadText(dir / "d48.log");
    // The listing is taken into memory before the directory is removed; everything after this
    // works on the string.
    std::string listing = ReadText(dir / "forms.d48");
    fs::remove_all(dir);
    ASSERT_FALSE(listing.empty()) << "d48 wrote no forms.d48";

    // d48 lines: "[LABEL:]\tMNEMONIC\tOPERANDS\t\t; 0123 - 23 12\t#."
    const std::regex AddressComment(R"(;\s*([0-9a-fA-F]{4}) - [0-9a-fA-F]{2}\b)");
    std::map<int, std::string> actual;
    std::stringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        // Lines without an address and byte comment describe no decoded code and are passed over.
        if (!std::regex_search(line, m, AddressComment))
            continue;
        int address = std::stoi(m[1].str(), nullptr, 16);
        size_t semi = static_cast<size_t>(m.position(0));
        std::string code = line.substr(0, semi);
        if (size_t colon = code.find(':'); colon != std::string::npos)
            code = code.substr(colon + 1);
        std::stringstream words(code);
        std::string mnemonic, operands, word;
        words >> mnemonic;
        while (words >> word)
            operands += word;
        // No symbols are passed, since d48 names addresses by their value. The placeholder cannot
        // equal a normalized source line, so an address without a mnemonic shows up as a mismatch.
        actual[address] = mnemonic.empty() ? "(no instruction)" : Normalize(mnemonic, operands, {});
    }

    // Guards against passing on a nearly empty map: with 230 defined opcodes, a complete fixture
    // has at least that many instruction addresses.
    EXPECT_GE(expected.size(), 230u);
    // This direction finds instructions d48 missed or read differently; the loop after it finds
    // those that only d48 reports.
    for (const auto& [address, text] : expected) {
        auto it = actual.find(address);
        if (it == actual.end())
            ADD_FAILURE() << std::hex << "d48 has no instruction at " << address << ", source: " << text;
        else
            EXPECT_EQ(it->second, text) << std::hex << "at " << address;
    }
    // d48 shows the 00h byte after a block of code as a NOP; the source wrote no such byte.
    for (const auto& [address, text] : actual)
        EXPECT_TRUE(expected.count(address) || (text == "NOP" && !written.count(address))) << std::hex << "d48 found " << text << " at " << address
                                             << " where the source has none";
}
