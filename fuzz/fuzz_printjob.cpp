// libFuzzer target: the print job's saved-state loader and the typed-text
// parser. The first byte chooses: 0 typed text; 1 a state as it is; else the
// rest is laid over a valid saved state, so that most inputs pass the header
// and reach the checks behind it.
#include "i8050.h"
#include "machine.h"
#include "platform.h"
#include "printjob.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string ImagePath = "/tmp/p8050-fuzz-job-" + std::to_string(::getpid()) + ".bin";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    if (data[0] == 0) {
        try {
            PrintJobType(ParseTypedText(std::string(rest.begin(), rest.end())));
        } catch (const EPlatformError&) {
        }
        PrintJobDetach();
        return 0;
    }
    // Takes a byte and acknowledges it: 000 ANL P1,#EFh; JNI 006; JMP 002;
    // 006 ORL P1,#10h; JNI 008... enough to move a job through its phases.
    std::vector<uint8_t> image = {0x99, 0xEF, 0x86, 0x06, 0x04, 0x02, 0x89, 0x10, 0x86, 0x08, 0x04, 0x00};
    image.resize(RomSize, 0x00);
    std::ofstream(ImagePath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    MachineStart(&cpu, ImagePath);
    PrintJobAttachBytes("job", {'I', 'N', ';', 'P', 'D', ';'});
    for (int i = 0; i < 20; ++i) {
        CpuStep();
        PrintJobStep();
    }
    std::vector<uint8_t> state;
    PrintJobSave(state);
    if (data[0] == 1) {
        state = rest;
    } else {
        for (size_t i = 0; i < rest.size() && i < state.size(); ++i)
            state[i] ^= rest[i];
    }
    std::string error;
    if (PrintJobCheck(state, error)) {
        PrintJobLoad(state);
        for (int i = 0; i < 200; ++i) {
            CpuStep();
            PrintJobStep();
        }
        PrintJobPhaseText();
        PrintJobSummary();
    }
    PrintJobDetach();
    MachineStop(&cpu);
    return 0;
}
