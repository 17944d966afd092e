// The per-user working folder that the desktop entry starts the program in
// (--user-folder): made on first use and filled with the bundled demo
// firmware, its listing and symbol file, and the sample print files.
#pragma once

#include <filesystem>

// $XDG_DATA_HOME/plotter8050, or ~/.local/share/plotter8050 when that is
// unset. Raises EPlatformError when neither it nor $HOME is set.
std::filesystem::path DefaultUserFolder();

// Makes folder if missing. When it holds no pltrom.bin (the first start, or
// the user removed it to have the bundled one back), copies every file of
// bundle into it, leaving files of the same name that are there alone. Gives
// true when it copied. Raises EPlatformError, naming the folder or the
// bundle, when the folder cannot be made or the bundle has no pltrom.bin.
bool PrepareUserFolder(const std::filesystem::path& folder, const std::filesystem::path& bundle);
