// What the window costs: RefreshAll with nothing and with everything changed,
// and Run / Fast Run throughput with the window shown; the same with the
// Debugger tool window open. Offscreen unless the
// environment names another platform.
#include <QApplication>
#include <QDockWidget>
#include <QSettings>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "i8050.h"
#include "paper.h"
#include "pmain.h"
#include "toolwindow.h"

namespace {

// Writes A all over data memory, so every refresh has RAM cells to redraw.
const std::vector<uint8_t> Scribble = {
    0x17,        // 000 INC A
    0xA0,        // 001 MOV @R0,A
    0x18,        // 002 INC R0
    0x04, 0x00,  // 003 JMP 000
};

void StartWindows()
{
    const auto dir = std::filesystem::temp_directory_path() / "p8050-ui-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::vector<uint8_t> rom(RomSize, 0);
    std::copy(Scribble.begin(), Scribble.end(), rom.begin());
    std::ofstream("pltrom.bin", std::ios::binary).write(reinterpret_cast<const char*>(rom.data()), RomSize);
    new TForm1;
    new TForm2;
    Form1->show();
    QCoreApplication::processEvents();
}

void BM_RefreshAllUnchanged(benchmark::State& state)
{
    for (auto _ : state)
        RefreshAll();
}
BENCHMARK(BM_RefreshAllUnchanged);

// Arg 0: every RAM cell changed; 1: PC moved, so every listing line and the
// PC cell; 2: both, with A and the counter.
void BM_RefreshAllChanged(benchmark::State& state)
{
    const int what = int(state.range(0));
    uint8_t v = 0;
    for (auto _ : state) {
        ++v;
        if (what != 1)
            for (int a = 0; a < RamSize; ++a)
                Cpu->Ram[a] = uint8_t(v + a);
        if (what != 0) {
            Cpu->PC = (Cpu->PC + 7) & 0xFFF;
            Cpu->A = v;
            ++InstrCounter;
        }
        RefreshAll();
    }
}
BENCHMARK(BM_RefreshAllChanged)->Arg(0)->Arg(1)->Arg(2);

// Run until Stop, pressed from the pump after `refreshes` refreshes.
void BM_Run(benchmark::State& state)
{
    const int refreshes = int(state.range(0));
    uint64_t instructions = 0;
    for (auto _ : state) {
        int pumps = 0;
        PumpHook = [&] {
            if (++pumps == refreshes)
                Form1->Button5Click();
        };
        const uint32_t before = InstrCounter;
        Form1->Button4Click();
        instructions += InstrCounter - before;
    }
    PumpHook = nullptr;
    state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Run)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// With the Debugger tool window shown: Run with its refreshes (the panes
// follow a few times a second), and a refresh after a stop, which brings
// every pane up to date.
void BM_RunToolsOpen(benchmark::State& state)
{
    ToolWindowShow();
    BM_Run(state);
    ToolWindow->hide();
}
BENCHMARK(BM_RunToolsOpen)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: the panes as the window first arranges them (one tab of each group
// in front); 1: every pane floating on its own, so every one is refreshed;
// 2: floating, and PC lands far away each time, so the Code pane scrolls at
// every refresh (after 1's short moves it scrolls only when PC leaves it).
void BM_RefreshAllPanes(benchmark::State& state)
{
    ToolWindowShow();
    const QList<QDockWidget*> docks = ToolWindow->findChildren<QDockWidget*>();
    for (QDockWidget* dock : docks)
        dock->setFloating(state.range(0) != 0);
    QCoreApplication::processEvents();
    const int move = state.range(0) == 2 ? 0x801 : 7;
    uint8_t v = 0;
    for (auto _ : state) {
        ++v;
        for (int a = 0; a < RamSize; ++a)
            Cpu->Ram[a] = uint8_t(v + a);
        Cpu->PC = (Cpu->PC + move) & 0xFFF;
        Cpu->A = v;
        ++InstrCounter;
        RefreshAll();
    }
    for (QDockWidget* dock : docks)
        dock->setFloating(false);
    ToolWindow->hide();
}
BENCHMARK(BM_RefreshAllPanes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FastRun(benchmark::State& state)
{
    const int batches = int(state.range(0));
    for (auto _ : state) {
        int pumps = 0;
        PumpHook = [&] {
            if (++pumps == batches)
                Form1->Button5Click();
        };
        Form1->Button9Click();
    }
    PumpHook = nullptr;
    state.counters["instr/s"] =
        benchmark::Counter(double(state.iterations()) * batches * 65536, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastRun)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The debugger's remembered work goes to a scratch folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((std::filesystem::temp_directory_path() / "p8050-ui-bench").string()));
    benchmark::Initialize(&argc, argv);
    StartWindows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Form2;
    delete Form1;
    return 0;
}
