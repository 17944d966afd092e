// What the profile, coverage and the trace's condition cost the debugger's
// run loop, on the register loop with calls in it, against the same loop
// with all of them off. Figures only: nothing here asserts a speed.
#include "engine.h"
#include "history.h"
#include "i8050.h"
#include "machine.h"
#include "profile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

TCpu8050 Record;
constexpr uint64_t Batch = 10000000;

void LoadLoop()
{
    std::vector<uint8_t> image(RomSize, 0);
    const std::vector<uint8_t> code = {
        0xB8, 0x00,  // 000 MOV R0,#00h
        0x68,        // 002 loop: ADD A,R0
        0x18,        // 003 INC R0
        0xD3, 0x55,  // 004 XRL A,#55h
        0xA9,        // 006 MOV R1,A
        0x79,        // 007 ADDC A,R1
        0x14, 0x20,  // 008 CALL 020
        0xEA, 0x02,  // 00A DJNZ R2,loop
        0x04, 0x02,  // 00C JMP loop
    };
    std::copy(code.begin(), code.end(), image.begin());
    image[0x20] = 0x17;  // INC A
    image[0x21] = 0x83;  // RET
    const auto path = std::filesystem::temp_directory_path() / "p8050-profile-bench.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), RomSize);
    if (Cpu)
        MachineStop(Cpu);
    MachineStart(&Record, path.string());
    BreakpointsClear();
    HistorySetLimit(0);
}

void Run(benchmark::State& state, bool profile, bool coverage)
{
    LoadLoop();
    ProfileReset();
    CoverageReset();
    ProfileSetOn(profile);
    CoverageSetOn(coverage);
    for (auto _ : state)
        DebugRun({TRunMode::Run, Batch, 0});
    state.SetItemsProcessed(int64_t(state.iterations() * Batch));
    ProfileSetOn(false);
    CoverageSetOn(false);
}

void AllOff(benchmark::State& state) { Run(state, false, false); }
void ProfileOnly(benchmark::State& state) { Run(state, true, false); }
void CoverageOnly(benchmark::State& state) { Run(state, false, true); }
BENCHMARK(AllOff)->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(CoverageOnly)->Unit(benchmark::kMillisecond);

}  // namespace
