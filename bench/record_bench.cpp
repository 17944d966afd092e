// The cost of recording what the pen does: the drawing loop with the record
// on, the nearest-stroke search over 100,000 strokes, and the SVG of the
// spirograph sample.
#include "export.h"
#include "hostfeed.h"
#include "i8050.h"
#include "machine.h"
#include "paperimage.h"
#include "plotter.h"
#include "record.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

TCpu8050 Record;

void Start(const std::vector<uint8_t>& code)
{
    std::vector<uint8_t> image(RomSize, 0);
    std::copy(code.begin(), code.end(), image.begin());
    auto path = std::filesystem::temp_directory_path() / "p8050-record-bench.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), RomSize);
    if (Cpu)
        MachineStop(Cpu);
    MachineStart(&Record, path.string());
}

// Pen down, a motor step every two instructions, four right and up, four
// back: the drawing benchmark of the core, with the record off (arg 0) or on.
void Drawing(benchmark::State& state)
{
    Start({
        0x99, 0xFD,                                      // ANL P1,#FDh      pen down
        0x23, 0x55, 0x02,                                // loop: MOV A,#55h; OUTL BUS,A
        0x23, 0x66, 0x02, 0x23, 0xAA, 0x02, 0x23, 0x99, 0x02, 0x23, 0x55, 0x02,  // right and up four
        0x23, 0x99, 0x02, 0x23, 0xAA, 0x02, 0x23, 0x66, 0x02,                    // left and down four
        0x04, 0x02,                                      // JMP loop
    });
    PenX = 300;
    PenY = 300;
    RecordOn = state.range(0) != 0;
    size_t strokes = 0, bytes = 0;
    for (auto _ : state) {
        CpuRun(1000000);
        state.PauseTiming();
        strokes += Strokes.size();
        // What the record holds: the strokes and the block pointers (the last
        // block's unwritten pages are never touched).
        bytes += Strokes.size() * sizeof(TStroke) + Strokes.Blocks.size() * sizeof(Strokes.Blocks[0]);
        // Arg 1: the record's memory is reused, as by a second plot; arg 2:
        // it grows from nothing each round, paying for every first touch of
        // a page (the system's cost, large in some virtual machines).
        if (state.range(0) == 1)
            Strokes.clear(true);
        else
            Strokes.clear();
        state.ResumeTiming();
    }
    RecordOn = false;
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["strokes_per_round"] = double(strokes) / double(state.iterations());
    state.counters["bytes_per_stroke"] = strokes ? double(bytes) / double(strokes) : 0;
    state.counters["sizeof_stroke"] = sizeof(TStroke);
}

// 100,000 strokes along a spiral over the sheet, as a dense plot's.
void NearestStroke(benchmark::State& state)
{
    RecordReset();
    int32_t x = 960, y = 540;
    for (int i = 0; i < 100000; ++i) {
        const double a = i * 0.01;
        const int32_t nx = 960 + int32_t(std::lround(std::cos(a) * (50 + i * 0.004)));
        const int32_t ny = 540 + int32_t(std::lround(std::sin(a) * (50 + i * 0.004)));
        Strokes.push_back({uint64_t(i + 1), x, y, nx, ny, NoHostByte, 0x100, 0, 0});
        x = nx;
        y = ny;
    }
    double px = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrokeNearest(px, 700, 8));
        px += 1.7;
        if (px > 1800)
            px = 100;
    }
    RecordReset();
}

void SpirographSvg(benchmark::State& state)
{
    Start({});
    MachineStop(&Record);
    MachineStart(&Record, P8050_FIRMWARE);
    RecordOn = true;
    FeedPrintFile(P8050_SAMPLES "/spirograph.plt", TFeedControl());
    RecordOn = false;
    size_t size = 0;
    for (auto _ : state) {
        const std::string svg = PaperSvg(1.0);
        size = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["strokes"] = double(Strokes.size());
    state.counters["svg_bytes"] = double(size);
}

} // namespace

BENCHMARK(Drawing)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(NearestStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpirographSvg)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
