// libFuzzer target: the CPU core with the plotter mechanism and the paper.
// Input: a step count (two bytes, little endian), the levels of T0, T1 and
// INT (one byte), then the firmware image, padded with 00h to 4096 bytes.
// The same steps are run again in the batch loop, in batches, which must
// leave the machine exactly as the single steps did.
#include "dasm48.h"
#include "i8050.h"
#include "machine.h"
#include "plotter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string ImagePath = "/tmp/p8050-fuzz-cpu-" + std::to_string(::getpid()) + ".bin";

// Everything a run changes, as bytes.
std::vector<uint8_t> Machine(const TCpu8050& cpu)
{
    const auto* fields = reinterpret_cast<const uint8_t*>(&cpu);
    std::vector<uint8_t> m(fields + offsetof(TCpu8050, A), fields + sizeof cpu);
    m.insert(m.end(), cpu.Ram, cpu.Ram + RamSize);
    const uint64_t more[] = {Prescaler, MachineSteps, MachineCycles, uint64_t(uint32_t(PenX)), uint64_t(uint32_t(PenY))};
    const auto* bytes = reinterpret_cast<const uint8_t*>(more);
    m.insert(m.end(), bytes, bytes + sizeof more);
    return m;
}

void Start(TCpu8050& cpu, uint8_t levels)
{
    // The motors' last phases outlive a machine: both runs start from none.
    LastXPhase = LastYPhase = 0;
    MachineStart(&cpu, ImagePath);
    // The motors keep their phase across a start, as the mechanism does:
    // both runs begin from the same one, whatever the input before left.
    LastXPhase = LastYPhase = 0;
    cpu.T0 = levels & 1;
    cpu.T1 = levels >> 1 & 1;
    cpu.INT = levels >> 2 & 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned steps = data[0] | data[1] << 8;
    const uint8_t levels = data[2];
    std::vector<uint8_t> image(data + 3, data + size);
    image.resize(RomSize, 0x00);
    std::ofstream(ImagePath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    Start(cpu, levels);
    for (unsigned i = 0; i < steps; ++i) {
        CpuStep();
        // What the hardware cannot hold must never appear (PC may stand at
        // 1000h just after the top byte).
        if (cpu.PC < 0 || cpu.PC > RomSize || cpu.RB > 1 || cpu.MB > 1 || PenX < 0)
            std::abort();
    }
    ListingLines(cpu.Rom, cpu.PC, 25);
    const std::vector<uint8_t> stepped = Machine(cpu);
    MachineStop(&cpu);

    Start(cpu, levels);
    const unsigned batch = 1 + steps % 97;
    for (unsigned done = 0; done < steps;)
        done += unsigned(CpuRun(std::min(batch, steps - done)));
    if (Machine(cpu) != stepped)
        std::abort();
    MachineStop(&cpu);
    return 0;
}
