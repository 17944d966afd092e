// The core's throughput: CpuStep on three kinds of firmware loop, and the
// batch loop (CpuRun) on three instruction mixes and a whole print of the
// spirograph sample, in instructions per second.
#include "hostfeed.h"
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

// The batch loop, a million instructions a round, counted as Run counts.
void RunBatches(benchmark::State& state)
{
    for (auto _ : state)
        CpuRun(1000000, true);
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void MixRegisterLoop(benchmark::State& state)
{
    LoadCode({{0x000, {
        0xBF, 0x10,  // 000 MOV R7,#10h
        0x6F,        // 002 loop: ADD A,R7
        0xEF, 0x02,  // 003 DJNZ R7,loop
        0x04, 0x00,  // 005 JMP 000
    }}});
    RunBatches(state);
}

// The drawing image of ui_bench: A written all over data memory.
void MixDrawingImage(benchmark::State& state)
{
    LoadCode({{0x000, {
        0x17,        // 000 INC A
        0xA0,        // 001 MOV @R0,A
        0x18,        // 002 INC R0
        0x04, 0x00,  // 003 JMP 000
    }}});
    RunBatches(state);
}

// The whole ROM alternating INC A and INC R0: no jump at all.
void MixIncPair(benchmark::State& state)
{
    std::vector<uint8_t> rom;
    for (int i = 0; i < RomSize / 2; ++i) {
        rom.push_back(0x17);  // INC A
        rom.push_back(0x18);  // INC R0
    }
    LoadCode({{0x000, rom}});
    RunBatches(state);
}

// Open+Print of samples/spirograph.plt on the demo firmware, tail included:
// the instructions it takes over the time.
void SpirographPrint(benchmark::State& state)
{
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (Cpu)
            MachineStop(Cpu);
        MachineStart(&Record, P8050_FIRMWARE);
        const uint64_t before = MachineSteps;
        state.ResumeTiming();
        FeedPrintFile(P8050_SAMPLES "/spirograph.plt", TFeedControl());
        instructions += MachineSteps - before;
    }
    state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(MixRegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(MixDrawingImage)->Unit(benchmark::kMillisecond);
BENCHMARK(MixIncPair)->Unit(benchmark::kMillisecond);
BENCHMARK(SpirographPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(StepperLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerInterruptLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
