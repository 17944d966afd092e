// The firmware image the machine runs: where it came from, and loading
// another one (or the same one reassembled) without a restart.
#pragma once

#include <string>

// The image FormCreate loads: "pltrom.bin" in the working folder unless
// --firmware names another.
extern std::string FirmwarePath;
// --sym: the symbol file to load with the image; empty for the one beside it.
extern std::string SymbolPathOption;

// Reads path's first 4096 bytes, then puts them into program memory, resets
// the CPU as Reset CPU does and loads the symbols that belong to the image.
// A file that cannot be read raises EPlatformError naming it and why, and
// changes nothing. keepPoints: the breakpoints and watches stay (a reload);
// otherwise those remembered for the new image come back.
void FirmwareLoad(const std::string& path, bool keepPoints);
// The current image's file once more, after it was reassembled.
void FirmwareReload();
// The symbols for the image at path: --sym's file, else the .sym beside it;
// then the debug information of the .dbg beside it, when there is one.
// An InfoBox line says what was loaded or why not; none of it then.
void LoadSymbolsFor(const std::string& imagePath);
// True for a file name the program takes as a firmware image (.bin).
bool IsFirmwareFile(const std::string& path);
