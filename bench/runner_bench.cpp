// The whole runner process executing 100 million instructions of a loop
// firmware: start-up, load, the run loop and the final report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t Steps = 100000000;

fs::path LoopFirmware()
{
    std::vector<uint8_t> image(4096, 0x00);
    const std::vector<uint8_t> code = {
        0xB8, 0x00,  // 000 MOV R0,#00h
        0x68,        // 002 loop: ADD A,R0
        0x18,        // 003 INC R0
        0xD3, 0x55,  // 004 XRL A,#55h
        0xA9,        // 006 MOV R1,A
        0x79,        // 007 ADDC A,R1
        0xEA, 0x02,  // 008 DJNZ R2,loop
        0x04, 0x02,  // 00A JMP loop
    };
    std::copy(code.begin(), code.end(), image.begin());
    const fs::path path = fs::temp_directory_path() / ("p8050-runner-bench-" + std::to_string(getpid()) + ".bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 4096);
    return path;
}

void RunnerProcess(benchmark::State& state)
{
    const fs::path rom = LoopFirmware();
    const std::string steps = std::to_string(Steps);
    for (auto _ : state) {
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
BENCHMARK(RunnerProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
