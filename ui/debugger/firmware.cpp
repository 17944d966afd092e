// Loading a firmware image into the running program: read first, so that a
// file that fails leaves everything as it was; then the image, a reset, the
// symbols, and the remembered work for that image.
#include "firmware.h"
#include "hex.h"

#include <cstring>
#include <filesystem>

#include "commandprotocol.h"
#include "debuginfo.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"
#include "platform.h"
#include "printjob.h"
#include "settings.h"
#include "symbols.h"

std::string FirmwarePath = "pltrom.bin";
std::string SymbolPathOption;

namespace {

std::string HashText(uint64_t hash)
{
    return HexText(hash, 16);
}

}  // namespace

bool IsFirmwareFile(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".bin" || ext == ".BIN";
}

void LoadSymbolsFor(const std::string& imagePath)
{
    DebugInfoClear();
    const std::string path = SymbolPathOption.empty() ? SymbolFileFor(imagePath) : SymbolPathOption;
    if (SymbolPathOption.empty() && !std::filesystem::exists(path)) {
        SymbolsClear();
        UnguardFile("the symbol file");
    } else {
        try {
            SymbolsLoad(path);
            GuardFile("the symbol file", path);
            InfoLine(std::to_string(Symbols.size()) + " labels from " + path);
        } catch (const std::exception& e) {
            SymbolsClear();
            UnguardFile("the symbol file");
            InfoLine(std::string("No labels: ") + e.what());
        }
    }
    const std::string debugPath = DebugInfoFileFor(imagePath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(debugPath, error))
        return;
    try {
        const bool labels = SymbolFile.empty();
        DebugInfoLoad(debugPath);
        InfoLine("Source lines and " + std::to_string(DebugInfo.Names.size()) + " data names from " + debugPath);
        if (labels)
            InfoLine(std::to_string(Symbols.size()) + " labels from " + debugPath);
    } catch (const std::exception& e) {
        InfoLine(std::string("No source lines: ") + e.what());
    }
}

void FirmwareLoad(const std::string& path, bool keepPoints)
{
    if (!Cpu || !Cpu->Rom)
        return;
    uint8_t image[RomSize];
    try {
        TByteFile file(path);
        file.BlockRead(image, RomSize);
        file.Close();
    } catch (const EPlatformError& e) {
        throw EPlatformError("Firmware " + path + " not loaded: " + e.what() + "; the running firmware is unchanged");
    }
    if (FirmwareLoaded)
        SaveFirmwareSettings();  // what was worked on with the old image
    std::memcpy(Cpu->Rom, image, RomSize);
    FirmwarePath = path;
    GuardFile("the firmware", path);
    FirmwareError.clear();
    FirmwareLoaded = true;
    HistoryClear();
    LoadSymbolsFor(path);
    if (!keepPoints)
        RestoreFirmwareSettings();
    InfoLine("Firmware " + path + " loaded (" + HashText(FirmwareHash()) + ")");
    // A job half sent goes on into the new firmware's reset: say where it
    // was, and how to print it again from its start.
    const bool jobWasSent = PrintJobActive() && PrintJob.Next > 0;
    const std::string jobWas = jobWasSent ? "Print job " + PrintJob.Name + " had sent " +
                                                std::to_string(PrintJob.Next) + " of " +
                                                std::to_string(PrintJobTotal()) + " bytes" : std::string();
    // The machine starts the new code as Reset CPU starts it.
    MainCommand(TMainCommand::ResetCpu);
    if (jobWasSent)
        InfoLine(jobWas + " when the firmware was loaded; Restart in the Host link window (or reattach) "
                          "prints it again from its first byte");
    SaveFirmwareSettings();
}

void FirmwareReload()
{
    FirmwareLoad(FirmwarePath, true);
}
