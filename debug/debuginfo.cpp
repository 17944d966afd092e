/*
 * Turns the text records of a .dbg file into tables indexed by program address, and answers
 * lookups both ways between addresses, source lines and data names. DebugInfoLoad parses into
 * local objects and replaces the shared DebugInfo only after the last record has passed. The
 * lookups then read DebugInfo directly, and before a load they find empty tables and return empty
 * results. Source text is fetched lazily: SourceLineText goes through SourceFileLines, which finds
 * the file with SourceFilePath and caches its lines by file number. Loading or clearing must
 * therefore drop that cache, since the same number may then mean another file.
 */
#include "debuginfo.h"

#include "debugerror.h"
#include "hex.h"
#include "symbols.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

TDebugInfo DebugInfo;
std::vector<std::string> SourceFolders;

namespace {

namespace fs = std::filesystem;

// Whether Symbols came from the loaded .dbg (and so go with it).
bool LabelsFromDebugInfo = false;

// Source files read so far, by file number; a file not found is tried again
// next time (the user may choose its folder meanwhile).
std::vector<std::vector<std::string>> SourceCache;
// Kept apart from the lines because an empty source file is a valid cached result with no lines.
// Both vectors are resized and cleared together.
std::vector<bool> SourceCached;

// The size test comes first because std::equal is given no end for b. The casts matter: toupper is
// undefined for a negative char.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Hex without prefix or suffix, an optional '-' first; false for anything else.
bool ParseHex(const std::string& text, int64_t limit, int64_t& value)
{
    // A lone "-" keeps i at 0 and fails the digit test; empty text is refused by the size test.
    // Eight digits at most keep the value within FFFFFFFF, so the 64-bit sum cannot overflow.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 8)
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(ch))
            return false;
        v = v * 16 + (std::isdigit(ch) ? ch - '0' : std::toupper(ch) - 'A' + 10);
    }
    value = text[0] == '-' ? -v : v;
    return value <= limit && value >= -limit;
}

// Nine digits at most, so stoll can neither overflow nor throw. A sign or a blank is refused by
// the digit test.
bool ParseDecimal(const std::string& text, int64_t limit, int64_t& value)
{
    if (text.empty() || text.size() > 9
        || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    value = std::stoll(text);
    return value <= limit;
}

// A name as asm48 reads one: a letter, '_', '?' or '.' first, then those or digits.
bool IsName(const std::string& text)
{
    auto start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '.'; };
    return !text.empty() && start(text[0])
        && std::all_of(text.begin(), text.end(),
                       [&](char c) { return start(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

std::string FileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

}  // namespace

void DebugInfoLoad(const std::string& path)
{
    // The whole file is in memory before parsing starts, so a read failure is raised before
    // anything has changed.
    std::istringstream in(ReadDebugFile(path, "debug file"));
    TDebugInfo info;
    info.Path = path;
    std::vector<TSymbol> labels;
    std::string line;
    int number = 0;
    // Builds the error but leaves the throw to the caller; number is captured by reference, so it
    // names the line being read at that moment.
    auto bad = [&](const std::string& why) {
        return EDebugError(path + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != "P8050DBG 1")
                throw bad("not a plotter8050 debug file (it starts with 'P8050DBG 1')");
            continue;
        }
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind))
            continue;
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        if (kind == "FILE") {
            int64_t n = 0;
            // Finds the blank after the number, so that a path may contain blanks: in "FILE 1 my
            // demo.asm" the number is at 5, at is 6 and the path is "my demo.asm". The split words
            // in f would lose the exact spacing.
            const size_t at = line.find(' ', line.find_first_not_of(' ', 4));
            if (f.size() < 2 || !ParseDecimal(f[0], 65535, n) || n != int64_t(info.Files.size()) + 1
                || at == std::string::npos)
                throw bad("not a 'FILE NUMBER PATH' record numbered in order");
            info.Files.push_back(line.substr(at + 1));
        } else if (kind == "LINE") {
            // The range may end exactly at the top byte: address FFE with count 2 fills FFE and
            // FFF, while count 3 gives 4097 and is refused.
            int64_t address = 0, count = 0, file = 0, source = 0;
            if (f.size() != 4 || !ParseHex(f[0], 0xFFF, address) || address < 0 || !ParseDecimal(f[1], 4096, count)
                || count == 0 || address + count > 4096 || !ParseDecimal(f[2], 65535, file)
                || !ParseDecimal(f[3], 1u << 30, source))
                throw bad("not a 'LINE ADDRESS COUNT FILE LINE' record within 000-FFF");
            if (file < 1 || file > int64_t(info.Files.size()))
                throw bad("file " + f[2] + " has no FILE record before it");
            // File 0 marks a free byte, so a byte belongs to one statement at most. This is why
            // file numbers start at 1.
            for (int64_t k = address; k < address + count; ++k)
                if (info.Place[size_t(k)].File != 0)
                    throw bad("LINE record over byte " + HexNumber(uint64_t(k)) + ", which an earlier one gave a line");
            for (int64_t k = address; k < address + count; ++k) {
                info.Place[size_t(k)] = {uint16_t(file), uint32_t(source)};
                info.Start[size_t(k)] = uint16_t(address);
            }
        } else if (kind == "LABEL") {
            int64_t address = 0;
            if (f.size() != 2 || !IsName(f[0]) || !ParseHex(f[1], 0xFFFF, address) || address < 0)
                throw bad("not a 'LABEL NAME ADDRESS' record");
            if (address <= 0xFFF)   // a label just past the top byte has no place
                labels.push_back({f[0], uint16_t(address)});
        } else if (kind == "EQU" || kind == "SET") {
            int64_t value = 0;
            if (f.size() != 2 || !IsName(f[0]) || !ParseHex(f[1], 0xFFFFFFFFll, value))
                throw bad("not a '" + kind + " NAME VALUE' record");
            // The cast wraps a negative value: "-1" is stored as FFFFFFFF.
            info.Names.push_back({f[0], uint32_t(value), kind == "SET"});
        }
        // Records of other kinds are for other readers: skipped.
    }
    if (number == 0)
        throw EDebugError(path + ":1: not a plotter8050 debug file (it is empty)");
    // The point of no return: the refusals above leave the old information, cache and labels as
    // they were.
    DebugInfo = std::move(info);
    SourceCache.clear();
    SourceCached.clear();
    // Labels from a symbol file take precedence and stay. Otherwise the sort orders by address,
    // and labels sharing an address keep their order in the file.
    if (SymbolFile.empty()) {
        std::stable_sort(labels.begin(), labels.end(),
                         [](const TSymbol& a, const TSymbol& b) { return a.Address < b.Address; });
        Symbols = std::move(labels);
        LabelsFromDebugInfo = true;
    }
}

void DebugInfoClear()
{
    DebugInfo = TDebugInfo{};
    SourceCache.clear();
    SourceCached.clear();
    // Labels are dropped only if a .dbg supplied them and no symbol file has been named since; a
    // symbol file's own labels survive.
    if (LabelsFromDebugInfo && SymbolFile.empty())
        Symbols.clear();
    LabelsFromDebugInfo = false;
}

// A dot counts as an extension only after the last slash: "fw.d/pltrom" becomes "fw.d/pltrom.dbg",
// not "fw.dbg".
std::string DebugInfoFileFor(const std::string& imagePath)
{
    const size_t slash = imagePath.find_last_of('/');
    const size_t dot = imagePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return imagePath + ".dbg";
    return imagePath.substr(0, dot) + ".dbg";
}

std::string SourcePlaceText(uint16_t address)
{
    if (address >= DebugInfo.Place.size())
        return "";
    const TSourcePlace& place = DebugInfo.Place[address];
    if (place.File == 0 || place.File > DebugInfo.Files.size())
        return "";
    return FileName(DebugInfo.Files[place.File - 1]) + ":" + std::to_string(place.Line);
}

// A full path must match exactly, while a bare file name matches without regard to case.
// "DEMO.ASM" finds "src/demo.asm", but "SRC/demo.asm" does not. Several files of the same name may
// all contribute, hence the sort by address at the end.
std::vector<uint16_t> LineAddresses(const std::string& file, uint32_t line)
{
    std::vector<uint16_t> found;
    for (size_t n = 0; n < DebugInfo.Files.size(); ++n) {
        const std::string& written = DebugInfo.Files[n];
        if (written != file && !SameName(FileName(written), file))
            continue;
        for (size_t a = 0; a < DebugInfo.Place.size(); ++a)
            if (DebugInfo.Place[a].File == n + 1 && DebugInfo.Place[a].Line == line && DebugInfo.Start[a] == a)
                found.push_back(uint16_t(a));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string SourceFilePath(uint16_t fileNumber)
{
    if (fileNumber == 0 || fileNumber > DebugInfo.Files.size())
        return "";
    const fs::path written = DebugInfo.Files[fileNumber - 1];
    const fs::path folder = fs::path(DebugInfo.Path).parent_path();
    // Candidates in order of preference: the path as written (a relative one starts at the .dbg's
    // folder), the bare name beside the .dbg, then the bare name in each chosen folder. The first
    // regular file wins.
    std::vector<fs::path> tries;
    if (written.is_absolute())
        tries.push_back(written);
    else
        tries.push_back(folder / written);
    tries.push_back(folder / written.filename());
    for (const std::string& chosen : SourceFolders)
        tries.push_back(fs::path(chosen) / written.filename());
    for (const fs::path& p : tries) {
        // The error_code form makes an unreadable or missing candidate count as not found instead
        // of throwing.
        std::error_code error;
        if (fs::is_regular_file(p, error))
            return p.string();
    }
    return "";
}

std::string DataNameAt(uint32_t value)
{
    // Below 20h are the register banks and the stack, which have names of
    // their own; constants share values with data addresses, and firmware
    // declares its data map after its constants, so the last name wins.
    if (value < 0x20 || value > 0xFF)
        return "";
    for (auto it = DebugInfo.Names.rbegin(); it != DebugInfo.Names.rend(); ++it)
        if (!it->IsSet && it->Value == value)
            return it->Name;
    return "";
}

// The first match in source order wins and SET names count too, unlike in DataNameAt. On false,
// value is left untouched.
bool DataNameValue(const std::string& name, uint32_t& value)
{
    for (const TDataName& n : DebugInfo.Names)
        if (SameName(n.Name, name)) {
            value = n.Value;
            return true;
        }
    return false;
}

// The pointer leads into SourceCache and is good only until the next DebugInfoLoad or
// DebugInfoClear, so don't keep it across either.
const std::vector<std::string>* SourceFileLines(uint16_t fileNumber)
{
    if (fileNumber == 0 || fileNumber > DebugInfo.Files.size())
        return nullptr;
    // Grows once after a load, to the full file count, so later calls do not move the vectors that
    // earlier pointers refer to.
    if (SourceCache.size() < DebugInfo.Files.size()) {
        SourceCache.resize(DebugInfo.Files.size());
        SourceCached.resize(DebugInfo.Files.size());
    }
    const size_t n = fileNumber - 1u;
    if (!SourceCached[n]) {
        const std::string path = SourceFilePath(fileNumber);
        if (path.empty())
            return nullptr;
        std::string text;
        try {
            text = ReadDebugFile(path, "source file");
        } catch (const EDebugError&) {
            return nullptr;
        }
        std::vector<std::string> lines;
        size_t start = 0;
        // A final line end adds no empty line, but blank lines inside count, which keeps line
        // numbers right: "A\r\n\r\nB\n" gives "A", "" and "B".
        while (start < text.size()) {
            // Line ends as asm48 reads them: LF, CR LF or a lone CR.
            const size_t end = text.find_first_of("\r\n", start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        SourceCache[n] = std::move(lines);
        SourceCached[n] = true;
    }
    return &SourceCache[n];
}

std::string SourceLineText(uint16_t address)
{
    if (address >= DebugInfo.Place.size())
        return "";
    // A byte no statement made has file 0, for which SourceFileLines returns null. The line test
    // also covers a source file that is now shorter than the record expects.
    const TSourcePlace& place = DebugInfo.Place[address];
    const std::vector<std::string>* lines = SourceFileLines(place.File);
    if (!lines || place.Line == 0 || place.Line > lines->size())
        return "";
    const std::string& text = (*lines)[place.Line - 1];
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool ParseSourcePlace(const std::string& text, std::string& file, uint32_t& line)
{
    // The last colon splits, so the path itself may contain colons. The length limit counts the
    // colon and leaves nine digits, which fit in 32 bits. On false, file and line are left
    // untouched.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon > 10)
        return false;
    for (size_t i = colon + 1; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    file = text.substr(0, colon);
    line = uint32_t(std::stoul(text.substr(colon + 1)));
    return true;
}
