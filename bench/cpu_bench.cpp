// CpuStep throughput on three kinds of firmware loop.
#include "i8050.h"
#include "machine.h"
#include "plotter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

TCpu8050 Record;

void LoadCode(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& pieces)
{
    std::vector<uint8_t> image(RomSize, 0);
    for (auto& [at, code] : pieces)
        std::copy(code.begin(), code.end(), image.begin() + at);
    auto path = std::filesystem::temp_directory_path() / "p8050-bench.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), RomSize);
    if (Cpu)
        MachineStop(Cpu);
    MachineStart(&Record, path.string());
}

void RunSteps(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i)
            CpuStep();
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void RegisterLoop(benchmark::State& state)
{
    LoadCode({{0x000, {
        0xB8, 0x00,  // MOV R0,#00h
        0x68,        // loop: ADD A,R0
        0x18,        // INC R0
        0xD3, 0x55,  // XRL A,#55h
        0xA9,        // MOV R1,A
        0x79,        // ADDC A,R1
        0xEA, 0x02,  // DJNZ R2,loop
        0x04, 0x02,  // JMP loop
    }}});
    RunSteps(state);
}

void StepperLoop(benchmark::State& state)
{
    LoadCode({{0x000, {
        0x99, 0xFD,                                      // ANL P1,#FDh      pen down
        0x23, 0x55, 0x02,                                // loop: MOV A,#55h; OUTL BUS,A
        0x23, 0x66, 0x02, 0x23, 0xAA, 0x02, 0x23, 0x99, 0x02, 0x23, 0x55, 0x02,  // right and up four
        0x23, 0x99, 0x02, 0x23, 0xAA, 0x02, 0x23, 0x66, 0x02,                    // left and down four
        0x04, 0x02,                                      // JMP loop
    }}});
    PenX = 300;
    PenY = 300;
    RunSteps(state);
}

void TimerInterruptLoop(benchmark::State& state)
{
    LoadCode({
        {0x000, {0x55, 0x04, 0x10}},              // STRT T; JMP 010h
        {0x007, {0x23, 0xF8, 0x62, 0x93}},        // MOV A,#F8h; MOV T,A; RETR   overflow again soon
        {0x010, {0x68, 0x18, 0x17, 0x04, 0x10}},  // ADD A,R0; INC R0; INC A; JMP 010h
    });
    RunSteps(state);
}

}  // namespace

BENCHMARK(RegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(StepperLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerInterruptLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
