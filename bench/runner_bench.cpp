// The whole runner process executing 100 million instructions of a loop
// firmware: start-up, load, the run loop and the final report.
#include "bench_images.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t Steps = 100000000;

fs::path LoopFirmware()
{
    // The process id in the name keeps benches running side by side from overwriting each other's
    // image.
    return WriteBenchImage(RegisterLoopCode, ("p8050-runner-bench-" + std::to_string(getpid()) + ".bin").c_str());
}

void RunnerProcess(benchmark::State& state)
{
    const fs::path rom = LoopFirmware();
    const std::string steps = std::to_string(Steps);
    for (auto _ : state) {
        // The child ends through _exit, never exit, so it neither flushes stdio buffers copied
        // from the parent nor runs its exit handlers. Since execl returns only on failure, status
        // 127 reaches the parent as a failed run.
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout))
                _exit(127);
            execl(P8050_RUNNER, P8050_RUNNER, "--firmware", rom.c_str(), "--steps", steps.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the runner failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * Steps));
    fs::remove(rom);
}
// The work happens in a child, whose CPU time is not the parent's, so wall time is measured.
BENCHMARK(RunnerProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
