// plotter8050-run with debugger commands, as scripts use it: --commands, -e,
// --sym and the symbol file beside the image; STOP lines in the trace's
// format; a refused command ends the run with exit status 1.
#include <gtest/gtest.h>

#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

class RunnerCommands : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("p8050-runcmd-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Text(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    std::string Firmware(const std::string& name = "rom.bin")
    {
        // 000 MOV R0,#30h; 002 loop: INC @R0; 003 INC A; 004 JMP loop
        WriteFile(dir / name, TImage().At(0, {0xB8, 0x30, 0x10, 0x17, 0x04, 0x02}).bytes);
        return (dir / name).string();
    }
    TRun Run(const std::vector<std::string>& args)
    {
        const fs::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)
                || chdir(dir.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv{const_cast<char*>(P8050_RUNNER)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(P8050_RUNNER, argv.data());
            _exit(127);
        }
        TRun run;
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        std::ifstream out(outPath);
        for (std::string line; std::getline(out, line);)
            run.out.push_back(line);
        std::ifstream err(errPath);
        run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return run;
    }
};

TEST_F(RunnerCommands, LinesInOrderThenARefusalEndsWithStatusOne)
{
    const TRun run = Run({"--firmware", Firmware(), "-e", "print 2 + 3; step 4; print RAM[30h]; frob; print 1"});
    ASSERT_EQ(run.out.size(), 5u);
    EXPECT_EQ(run.out[0], "= 05 5");
    EXPECT_EQ(run.out[1].substr(0, 14), "STOP step 002 ");
    EXPECT_EQ(run.out[2], "= 00 0");  // FFh at reset, then INC @R0
    EXPECT_EQ(run.out[3], "ERROR 4: unknown command 'frob' (help lists them)");
    EXPECT_EQ(run.out[4].substr(0, 10), "FINAL 002 ");  // the state is still reported
    EXPECT_EQ(run.status, 1);
}

// A STOP line carries the very line --trace prints for the same state.
TEST_F(RunnerCommands, StopLinesUseTheTraceFormat)
{
    const std::string rom = Firmware();
    const TRun traced = Run({"--firmware", rom, "--steps", "7", "--trace"});
    const TRun commands = Run({"--firmware", rom, "-e", "step 3", "-e", "step 4"});
    ASSERT_EQ(traced.status, 0);
    ASSERT_EQ(commands.status, 0);
    ASSERT_EQ(traced.out.size(), 8u);
    ASSERT_EQ(commands.out.size(), 3u);
    EXPECT_EQ(commands.out[0], "STOP step " + traced.out[2]);
    EXPECT_EQ(commands.out[1], "STOP step " + traced.out[6]);
    EXPECT_EQ(commands.out[2], traced.out[7]);  // FINAL, counted alike

    // --trace with commands traces every instruction they run.
    const TRun both = Run({"--firmware", rom, "--trace", "-e", "step 7"});
    ASSERT_EQ(both.out.size(), 9u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(both.out[i], traced.out[i]);
    EXPECT_EQ(both.out[7], "STOP step " + traced.out[6]);
}

TEST_F(RunnerCommands, CommandFileAndSymbols)
{
    const std::string rom = Firmware("image.bin");
    Text("image.sym", "START 000\nLOOP 002\n");
    const std::string script = Text("session.txt",
                                    "# stop on the third pass through the loop\n"
                                    "\n"
                                    "break LOOP hits 3\n"
                                    "run 100\n"
                                    "print @R0\n");
    TRun run = Run({"--firmware", rom, "--commands", script});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), 4u);
    EXPECT_EQ(run.out[0], "1 break 002 LOOP hits 0/3");
    EXPECT_EQ(run.out[1].substr(0, 17), "STOP break 1 002 ");
    EXPECT_EQ(run.out[2], "= 01 1");  // FFh, then INC @R0 twice

    // --sym names another file; a missing one fails before any command.
    Text("other.sym", "ELSEWHERE 004\n");
    run = Run({"--firmware", rom, "--sym", "other.sym", "-e", "print ELSEWHERE; print LOOP"});
    EXPECT_EQ(run.out[0], "= 04 4");
    EXPECT_EQ(run.out[1].substr(0, 9), "ERROR 2: ");
    run = Run({"--firmware", rom, "--sym", "missing.sym", "-e", "print 1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.sym"), std::string::npos);
    run = Run({"--firmware", rom, "--commands", "missing.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos);
}

TEST_F(RunnerCommands, DebugFileBesideOrNamed)
{
    const std::string rom = Firmware("image.bin");
    Text("image.dbg", "P8050DBG 1\nFILE 1 image.asm\nLINE 0002 1 1 7\nLABEL LOOP 0002\n");
    TRun run = Run({"--firmware", rom, "-e", "print LOOP"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out[0], "= 02 2");   // its labels, as there is no .sym
    // --console-style: the lines as the window's Console writes them.
    run = Run({"--firmware", rom, "--console-style", "-e", "print LOOP; runto LOOP; where"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out[0], "= 2h 2");
    EXPECT_EQ(run.out[1].substr(run.out[1].find(" at ")), " at 2h LOOP image.asm:7: " + run.out[2].substr(run.out[2].find(": ") + 2));
    EXPECT_EQ(run.out[2].substr(0, 25), "WHERE 2h LOOP image.asm:7");
    run = Run({"--firmware", rom, "--dbg", "missing.dbg", "-e", "print 1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.dbg"), std::string::npos);
}

// Without the new options nothing new appears, even with a symbol file beside
// the image.
TEST_F(RunnerCommands, NoCommandsNoNewOutput)
{
    const std::string rom = Firmware("pltrom.bin");
    Text("pltrom.sym", "this is not a symbol file\n");
    const TRun run = Run({"--steps", "3"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.out.size(), 1u);
    EXPECT_EQ(run.out[0].substr(0, 10), "FINAL 004 ");
    EXPECT_EQ(run.err, "");
}

} // namespace
