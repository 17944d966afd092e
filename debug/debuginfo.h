// The firmware's debug information, read from asm48's .dbg file: the source
// file and line that made every byte of program memory, and the EQU and SET
// names for data. Its labels go into Symbols when no symbol file gave them.
//
//   DebugInfoLoad(DebugInfoFileFor("pltrom.bin"));   // pltrom.dbg
//   SourcePlaceText(0x5CF);                          // "demo.asm:1324"
//   LineAddresses("demo.asm", 1324);                 // {0x5CF}
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TSourcePlace {
    uint16_t File = 0;   // 0: no statement made this byte
    uint32_t Line = 0;
};

struct TDataName {
    std::string Name;
    uint32_t Value;      // a negative value as its 32-bit two's complement
    bool IsSet;          // SET (its last value) rather than EQU
};

struct TDebugInfo {
    std::string Path;                         // "" when none is loaded
    std::vector<std::string> Files;           // file number n at [n-1], path as written
    std::array<TSourcePlace, 4096> Place{};   // per byte of program memory
    std::array<uint16_t, 4096> Start{};       // per byte: address of the statement that made it
    std::vector<TDataName> Names;             // EQU and SET, in source order
};

extern TDebugInfo DebugInfo;
// Folders the user chose to look for source files in, tried after the .dbg's own.
extern std::vector<std::string> SourceFolders;

// Replaces DebugInfo with the file's. Raises EDebugError naming the file and
// the line for a missing file or a bad record; DebugInfo is unchanged then.
// When no symbol file is loaded, the file's labels become Symbols.
void DebugInfoLoad(const std::string& path);
// Forgets the debug information, and the labels when they came from it.
void DebugInfoClear();
// The debug file that belongs to an image: pltrom.bin -> pltrom.dbg.
std::string DebugInfoFileFor(const std::string& imagePath);
// "demo.asm:1324" for the statement that made the byte at address, "" none.
std::string SourcePlaceText(uint16_t address);
// The addresses where statements of that line start (file matched by its path
// as written or by its file name alone), empty when the line made no byte.
std::vector<uint16_t> LineAddresses(const std::string& file, uint32_t line);
// A source file's path as found on disk (beside the .dbg, or in a folder the
// user chose), "" when not found.
std::string SourceFilePath(uint16_t fileNumber);
// The lines of a source file (found as SourceFilePath finds it), read once;
// null when it is not found or cannot be read.
const std::vector<std::string>* SourceFileLines(uint16_t fileNumber);
// The text of the line that made the byte at address, blanks trimmed at both
// ends ("INC A ; held - wanted turns"); "" when unknown or not found.
std::string SourceLineText(uint16_t address);
// "demo.asm:1324" (a file name or path as written, a colon, a line number)
// into its parts; false for text of another form.
bool ParseSourcePlace(const std::string& text, std::string& file, uint32_t& line);
// The data name of a data memory address 20h-FFh (of several EQU names of
// that value, the last in source order), "" none.
std::string DataNameAt(uint32_t value);
// Name to value, without regard to case; false when there is no such name.
bool DataNameValue(const std::string& name, uint32_t& value);
