// The debugger's run loop on the register loop firmware against the core's
// batch loop alone: nothing armed, 20
// breakpoints (none hit) with 4 RAM watchpoints, history on; and stepping
// back a million instructions. Figures only: nothing here asserts a speed.
#include "bench_images.h"
#include "engine.h"
#include "history.h"
#include "i8050.h"
#include "machine.h"
#include "machinestate.h"
#include "reverse.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TCpu8050 Record;
constexpr uint64_t Batch = 10000000;

void LoadRegisterLoop()
{
    const std::string path = WriteBenchImage(RegisterLoopCode, "p8050-debug-bench.bin");
    if (Cpu)
        MachineStop(Cpu);
    MachineStart(&Record, path);
    BreakpointsClear();
}

void RunBatches(benchmark::State& state)
{
    for (auto _ : state)
        DebugRun({TRunMode::Run, Batch, 0});
    state.SetItemsProcessed(int64_t(state.iterations() * Batch));
}

// The core's batch loop alone on the same image: what NothingArmed is held
// against.
void PlainBatchLoop(benchmark::State& state)
{
    LoadRegisterLoop();
    for (auto _ : state)
        CpuRun(Batch, true);
    state.SetItemsProcessed(int64_t(state.iterations() * Batch));
}
BENCHMARK(PlainBatchLoop)->Unit(benchmark::kMillisecond);

void NothingArmed(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(0);
    RunBatches(state);
}
BENCHMARK(NothingArmed)->Unit(benchmark::kMillisecond);

void BreakpointsAndRamWatches(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(0);
    for (int i = 0; i < 20; ++i) {
        TBreakpoint point;
        point.Address = uint16_t(0x100 + 7 * i);
        BreakpointAdd(point);
    }
    for (uint8_t a : {0x40, 0x41, 0x50, 0x60}) {
        TBreakpoint watch;
        watch.Kind = TBreakKind::WatchRam;
        watch.First = watch.Last = a;
        watch.Access = AccessRead | AccessWrite;
        BreakpointAdd(watch);
    }
    RunBatches(state);
    BreakpointsClear();
}
BENCHMARK(BreakpointsAndRamWatches)->Unit(benchmark::kMillisecond);

// Breakpoints that never stop (their hit target out of reach): one at 002,
// or one at each of the first range(0) addresses, every address of the loop
// among them from 12 on, so that each instruction tests the points there.
void PointsThatNeverStop(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(0);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        TBreakpoint point;
        point.Address = uint16_t(count == 1 ? 0x002 : i);
        point.HitTarget = UINT64_MAX;
        BreakpointAdd(point);
    }
    RunBatches(state);
    BreakpointsClear();
}
BENCHMARK(PointsThatNeverStop)->Arg(1)->Arg(12)->Arg(4096)->Unit(benchmark::kMillisecond);

// Adding range(0) breakpoints one by one, as a command file of break lines does.
void AddPoints(benchmark::State& state)
{
    LoadRegisterLoop();
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            TBreakpoint point;
            point.Address = uint16_t(i & 0xFFF);
            BreakpointAdd(point);
        }
        BreakpointFind(int(state.range(0)));
        state.PauseTiming();
        BreakpointsClear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddPoints)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A watch on a register the loop names (R3 of bank 0: RAM 03): every
// register instruction is decoded and checked.
void RegisterWatch(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(0);
    TBreakpoint watch;
    watch.Kind = TBreakKind::WatchRam;
    watch.First = watch.Last = 0x03;
    watch.Access = AccessRead | AccessWrite;
    BreakpointAdd(watch);
    RunBatches(state);
    BreakpointsClear();
}
BENCHMARK(RegisterWatch)->Unit(benchmark::kMillisecond);

void HistoryOn(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(HistoryDefaultLimit);
    RunBatches(state);
    state.counters["bytes_per_instruction"] = double(HistoryMemoryBytes()) / double(HistoryNewest() - HistoryOldest());
    state.counters["recorded"] = double(HistoryNewest() - HistoryOldest());
}
BENCHMARK(HistoryOn)->Unit(benchmark::kMillisecond);

void StepBackAMillion(benchmark::State& state)
{
    LoadRegisterLoop();
    HistorySetLimit(HistoryDefaultLimit);
    DebugRun({TRunMode::Run, 2 * HistoryDefaultLimit, 0});
    const uint64_t newest = HistoryNewest();
    for (auto _ : state) {
        HistoryGoTo(newest - 1000000);
        state.PauseTiming();
        HistoryGoTo(newest);
        state.ResumeTiming();
    }
}
BENCHMARK(StepBackAMillion)->Unit(benchmark::kMillisecond);

// A full default history searched from its newest end to its start: two
// breakpoints and a RAM watch that nothing in it reaches, so rcontinue
// replays all of it with the checks and lands at the start.
void FullHistory()
{
    LoadRegisterLoop();
    HistorySetLimit(HistoryDefaultLimit);
    DebugRun({TRunMode::Run, 2 * HistoryDefaultLimit, 0});
}

void ReverseContinueFullHistory(benchmark::State& state)
{
    FullHistory();
    for (uint16_t address : {0x100, 0x200}) {
        TBreakpoint point;
        point.Address = address;
        BreakpointAdd(point);
    }
    TBreakpoint watch;
    watch.Kind = TBreakKind::WatchRam;
    watch.First = watch.Last = 0x40;
    BreakpointAdd(watch);
    const uint64_t newest = HistoryNewest();
    for (auto _ : state) {
        const TStop stop = ReverseRun(TReverseMode::Continue);
        benchmark::DoNotOptimize(stop);
        state.PauseTiming();
        HistoryGoTo(newest);
        state.ResumeTiming();
    }
    state.counters["instructions"] = double(newest - HistoryOldest());
    BreakpointsClear();
}
BENCHMARK(ReverseContinueFullHistory)->Unit(benchmark::kMillisecond);

// lastwrite of a cell the loop never writes: the whole history replayed.
void LastWriteFullHistory(benchmark::State& state)
{
    FullHistory();
    const TWriteTarget cell = WriteTargetParse("RAM[40h]");
    for (auto _ : state)
        benchmark::DoNotOptimize(WritesFind(cell, 1));
    state.counters["instructions"] = double(HistoryNewest() - HistoryOldest());
}
BENCHMARK(LastWriteFullHistory)->Unit(benchmark::kMillisecond);

// A History search by a condition: every instruction replayed and the
// condition evaluated after it.
void SearchByConditionFullHistory(benchmark::State& state)
{
    FullHistory();
    const THistorySearch search = HistorySearchParse("if R0 == 17h && A > 80h");
    size_t matches = 0;
    for (auto _ : state)
        matches = HistorySearchRun(search).size();
    state.counters["instructions"] = double(HistoryNewest() - HistoryOldest());
    state.counters["matches"] = double(matches);
}
BENCHMARK(SearchByConditionFullHistory)->Unit(benchmark::kMillisecond);

} // namespace
