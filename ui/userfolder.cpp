// Making and seeding the per-user working folder.
#include "userfolder.h"

#include "platform.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path DefaultUserFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty value makes an empty path, which is not absolute, so empty and relative settings
    // both fall through to HOME.
    if (data && fs::path(data).is_absolute())
        return fs::path(data) / "plotter8050";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw EPlatformError("No per-user folder: neither XDG_DATA_HOME nor HOME is set");
    return fs::path(home) / ".local" / "share" / "plotter8050";
}

bool PrepareUserFolder(const fs::path& folder, const fs::path& bundle)
{
    std::error_code error;
    // A folder that already exists sets no error here, so later starts pass through unchanged.
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder))
        throw EPlatformError("Cannot make the working folder " + folder.string() + ": " +
                             (error ? error.message() : "a file of that name is in the way"));
    // This one file marks the folder as filled; the bundle is not looked at when it is present.
    if (fs::exists(folder / "pltrom.bin"))
        return false;
    // Checked ahead of the loop, so a bundle without the firmware raises before anything is
    // copied.
    if (!fs::is_regular_file(bundle / "pltrom.bin"))
        throw EPlatformError("The bundled firmware " + (bundle / "pltrom.bin").string() + " is missing");
    for (const fs::directory_entry& entry : fs::directory_iterator(bundle)) {
        if (!entry.is_regular_file())
            continue;
        // A skipped file leaves error clear, so only a real copy failure raises below.
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::skip_existing, error);
        if (error)
            throw EPlatformError("Cannot copy " + entry.path().string() + " into " + folder.string() + ": " +
                                 error.message());
    }
    return true;
}
