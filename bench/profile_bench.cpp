// What the profile and coverage cost the debugger's run loop, against the
// same loop with both off: on the register loop of debug_bench, and on one
// that calls a subroutine every nine instructions. Figures only: nothing
// here asserts a speed.
#include "bench_images.h"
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

void LoadImage(const std::vector<uint8_t>& code)
{
    const std::string path = WriteBenchImage(code, "p8050-profile-bench.bin");
    if (Cpu)
        MachineStop(Cpu);
    MachineStart(&Record, path);
    BreakpointsClear();
    HistorySetLimit(0);
}

void LoadRegisterLoop() { LoadImage(RegisterLoopCode); }

// The register loop with a CALL in it.
void LoadCallLoop()
{
    std::vector<uint8_t> code = {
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
    code.resize(0x22, 0x00);
    code[0x20] = 0x17;  // INC A
    code[0x21] = 0x83;  // RET
    LoadImage(code);
}

void Run(benchmark::State& state, void (*load)(), bool profile, bool coverage)
{
    load();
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

void RegisterLoopOff(benchmark::State& state) { Run(state, LoadRegisterLoop, false, false); }
void RegisterLoopProfile(benchmark::State& state) { Run(state, LoadRegisterLoop, true, false); }
void RegisterLoopCoverage(benchmark::State& state) { Run(state, LoadRegisterLoop, false, true); }
void CallLoopOff(benchmark::State& state) { Run(state, LoadCallLoop, false, false); }
void CallLoopProfile(benchmark::State& state) { Run(state, LoadCallLoop, true, false); }
void CallLoopCoverage(benchmark::State& state) { Run(state, LoadCallLoop, false, true); }
BENCHMARK(RegisterLoopOff)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterLoopProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterLoopCoverage)->Unit(benchmark::kMillisecond);
BENCHMARK(CallLoopOff)->Unit(benchmark::kMillisecond);
BENCHMARK(CallLoopProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(CallLoopCoverage)->Unit(benchmark::kMillisecond);

}  // namespace
