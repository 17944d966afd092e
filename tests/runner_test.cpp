// plotter8050-run as scripts use it: a separate process, its output, its
// exit status and the files it writes.
#include <gtest/gtest.h>

#include "test_files.h"

#ifdef P8050_TEST_QIMAGE
#include <QColor>
#include <QImage>
#endif

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the runner as a child process for each check and compares what comes back with values
// worked out by hand. The fixture Runner gives a test its own directory, Write and Firmware put
// the input files there, and Run executes the program inside it and returns a TRun. Expected state
// lines are put together by State, with the memory hash computed by RamHash and printed by Hex8,
// so a change in the runner's line format has to be followed there. The tests that read a PNG back
// need Qt and are built only with P8050_TEST_QIMAGE.
struct TRun {
    // Stays -1 unless the process exits by itself, so a runner killed by a signal matches none of
    // the statuses the tests expect.
    int status = -1;
    std::vector<std::string> out;  // stdout, by line
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed comparison in the test.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// FNV-1a 32 over data memory, as the state line shows it.
uint32_t RamHash(const std::vector<uint8_t>& ram)
{
    // The multiplication is meant to wrap at 32 bits; a wider type for hash would give other
    // digits than the state line.
    uint32_t hash = 2166136261u;
    for (uint8_t b : ram)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

std::string Hex8(uint32_t value)
{
    // Eight digits and the closing zero need 9 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The RAM= field for memory no instruction has written: all 256 bytes are FFh. It is computed
// during static initialisation from the two functions above.
const std::string ErasedRam = Hex8(RamHash(std::vector<uint8_t>(256, 0xFF)));

// Takes each byte and stores it from 20h up.
const std::vector<uint8_t> HandshakeFirmware = {
    0xB8, 0x20,  // 000 MOV R0,#20h
    0x99, 0xEF,  // 002 ANL P1,#EFh   ready: bit 4 low
    0x86, 0x08,  // 004 JNI 008
    0x04, 0x04,  // 006 JMP 004
    0x0A,        // 008 IN A,P2
    0xA0,        // 009 MOV @R0,A
    0x18,        // 00A INC R0
    0x89, 0x10,  // 00B ORL P1,#10h   taken: bit 4 high
    0x86, 0x0D,  // 00D JNI 00D
    0x04, 0x02,  // 00F JMP 002
};

class Runner : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests apart when several test processes run at
        // the same time.
        dir = fs::temp_directory_path() / ("p8050-run-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the path with dir in front, so it can go straight into the runner's arguments.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = dir / name;
        WriteFile(path, bytes);
        return path.string();
    }
    // Pads the code with 00h, which is NOP, up to RomSize, because the runner refuses an image
    // that is too short. An empty list therefore makes a valid program of nothing but NOPs. Each
    // call with the same name overwrites the previous image.
    std::string Firmware(std::vector<uint8_t> code, const std::string& name = "rom.bin")
    {
        code.resize(RomSize, 0x00);
        return Write(name, code);
    }

    // Runs the runner in dir with args; stdout and stderr go through files so
    // that long traces cannot block on a pipe.
    TRun Run(const std::vector<std::string>& args)
    {
        // Every call reopens these two files with "w", so a second Run in the same test sees only
        // its own output.
        const fs::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            // Redirection and the change of directory happen in the child only, so the test
            // program keeps its own output and directory. Relative names such as the default
            // pltrom.bin are then looked up in dir.
            if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)
                || chdir(dir.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv;
            // execv takes pointers to non-const characters but does not change the strings; args
            // outlives the call, so the pointers stay valid.
            argv.push_back(const_cast<char*>(P8050_RUNNER));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(P8050_RUNNER, argv.data());
            // Reached only when execv fails. _exit ends the child at once, without running the
            // exit handlers it inherited from the test program; otherwise a second copy of the
            // tests would go on from here.
            _exit(127);
        }
        TRun run;
        int wstatus = 0;
        // The output files are read only after the child has ended, when they are complete.
        waitpid(pid, &wstatus, 0);
        // The exit code has a meaning only if the process exited normally, hence the test of
        // WIFEXITED first.
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        std::istringstream out(Slurp(outPath));
        // getline drops the line ends, and a newline at the very end adds no empty line, so the
        // size of out is the number of lines printed.
        for (std::string line; std::getline(out, line);)
            run.out.push_back(line);
        // Kept as one text with its line ends, which the tests compare too.
        run.err = Slurp(errPath);
        return run;
    }
};

// BUS, P4 to P7 and SMB are fixed at zero here, so it suits only programs that leave them alone.
// The pen field reads x, y, U or D for up or down, and a last figure passed through as given.
std::string State(const std::string& pc, const std::string& regs, const std::string& ports,
                  const std::string& ram, const std::string& pen)
{
    return pc + " " + regs + " BUS=00 " + ports + " P4=00 P5=00 P6=00 P7=00 SMB=0 RAM=" + ram + " PEN=" + pen;
}

// Each trace line shows the state after its instruction, so the address in front is that of the
// next one: the MOV at 000 gives "002". 5Ah + A6h = 100h leaves A=00 and turns PSW from 08 to C8,
// carry being 80h and auxiliary carry 40h.
TEST_F(Runner, TracesEveryInstructionThenTheFinalState)
{
    const std::string rom = Firmware({
        0x23, 0x5A,  // 000 MOV A,#5Ah
        0x03, 0xA6,  // 002 ADD A,#A6h   -> 00h, CY=1, AC=1
        0xA8,        // 004 MOV R0,A     RAM[0] = 00h
        0x39,        // 005 OUTL P1,A    bits 0 and 1 low: pen down
        0x55,        // 006 STRT T
        0x04, 0x07,  // 007 JMP 007      three prescaler ticks a round
    });
    // R0 of bank 0 is the first byte of data memory, so MOV R0,A changes the hash from the third
    // line on.
    std::vector<uint8_t> ram(256, 0xFF);
    ram[0] = 0x00;
    const std::string r0 = Hex8(RamHash(ram));
    const std::vector<std::string> expected = {
        State("002", "A=5A PSW=08 F1=0 MB=0 RB=0 T=00 PS=00 TF=0 TR=0", "P1=FF P2=FF", ErasedRam, "0,10,U,0"),
        State("004", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=00 TF=0 TR=0", "P1=FF P2=FF", ErasedRam, "0,10,U,0"),
        State("005", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=00 TF=0 TR=0", "P1=FF P2=FF", r0, "0,10,U,0"),
        State("006", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=00 TF=0 TR=0", "P1=00 P2=FF", r0, "0,10,D,0"),
        State("007", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=00 TF=0 TR=1", "P1=00 P2=FF", r0, "0,10,D,0"),
        State("007", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=03 TF=0 TR=1", "P1=00 P2=FF", r0, "0,10,D,0"),
        "FINAL " + State("007", "A=00 PSW=C8 F1=0 MB=0 RB=0 T=00 PS=03 TF=0 TR=1", "P1=00 P2=FF", r0, "0,10,D,0"),
        "0007: 04 07  JMP 007",
        "0009: 00     NOP",
    };
    // Six steps give six trace lines, FINAL repeats the last state, and the listing adds two
    // instructions from the current address. The NOP at 0009 comes from the padding of the image.
    const TRun run = Run({"--firmware", rom, "--steps", "6", "--trace", "--listing", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.out[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(run.err, "");
}

// A message comes before the trace line of the instruction that caused it. Its address is already
// past the opcode, and the number after it counts the instructions finished before: the opcode at
// 002 gives "Address:003, after 2". Two messages, three trace lines and FINAL make six lines.
TEST_F(Runner, PrintsCoreMessagesWhenTheyHappen)
{
    Firmware({
        0x01,  // 000 undefined
        0x00,  // 001 NOP
        0x01,  // 002 undefined
    }, "pltrom.bin");
    // The default image name, in the working directory.
    const TRun run = Run({"--steps", "3", "--trace"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), 6u);
    EXPECT_EQ(run.out[0], "MSG Unknown opcode Address:001, after 0");
    EXPECT_EQ(run.out[1].substr(0, 4), "001 ");
    EXPECT_EQ(run.out[2].substr(0, 4), "002 ");
    EXPECT_EQ(run.out[3], "MSG Unknown opcode Address:003, after 2");
    EXPECT_EQ(run.out[4].substr(0, 4), "003 ");
    EXPECT_EQ(run.out[5].substr(0, 10), "FINAL 003 ");
}

TEST_F(Runner, TestInputLevelsAfterReset)
{
    // The byte after the opcode is the jump target 10h, so a jump ends at 010 and falling through
    // ends at 002. The third case shows that lowering T1 leaves T0 high.
    const struct {
        std::vector<std::string> args;
        uint8_t opcode;
        const char* finalPc;
    } cases[] = {
        {{}, 0x26, "002"},              // JNT0: T0 high by default, falls through
        {{"--t0", "0"}, 0x26, "010"},  // JNT0 jumps
        {{"--t1", "0"}, 0x26, "002"},
        {{"--t1", "0"}, 0x46, "010"},  // JNT1 jumps
        {{"--t0", "1", "--t1", "1"}, 0x46, "002"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--firmware", Firmware({c.opcode, 0x10}), "--steps", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Without --trace the FINAL line is the only output.
        ASSERT_EQ(run.out.size(), 1u);
        EXPECT_EQ(run.out[0].substr(0, 10), std::string("FINAL ") + c.finalPc + " ")
            << int(c.opcode) << " " << (c.args.empty() ? "" : c.args[0]);
    }
}

// JNI jumps while INT is low. The firmware thus circles between 004 and 006 until a byte is
// offered, and waits at 00D until the offer is withdrawn, before it signals ready again.
TEST_F(Runner, FeedsAPrintFileThroughTheHandshake)
{
    const std::string rom = Firmware(HandshakeFirmware);
    const std::string print = Write("print.bin", {0x41, 0x42, 0x43});
    const TRun run = Run({"--firmware", rom, "--print", print, "--trace"});
    EXPECT_EQ(run.status, 0) << run.err;
    // 2 + 5 instructions for the first byte, 3 + 5 for each further one, then the tail.
    ASSERT_EQ(run.out.size(), size_t(2 + 5 + 8 + 8 + 10001 + 1));
    // The tail adds nothing to memory: with no further byte offered the firmware stays in its
    // waiting loop, and R0 ends at 20h + 3 = 23h.
    std::vector<uint8_t> ram(256, 0xFF);
    ram[0] = 0x23;  // R0 past the three bytes
    ram[0x20] = 0x41;
    ram[0x21] = 0x42;
    ram[0x22] = 0x43;
    const std::string& final = run.out.back();
    EXPECT_EQ(final.substr(0, 6), "FINAL ");
    // The last byte is still on P2 when the tail has run.
    EXPECT_NE(final.find(" P2=43 "), std::string::npos) << final;
    EXPECT_NE(final.find(" RAM=" + Hex8(RamHash(ram)) + " "), std::string::npos) << final;
    // The firmware sees each byte on P2 while it reads it.
    EXPECT_NE(run.out[6].find("A=41 "), std::string::npos) << run.out[6];
}

// A print job attached in the debugger plays the host as Open+Print does, at
// the same instants: each byte goes onto P2 after the instruction that made
// the firmware ready, so the trace shows it from the next line on, and the
// timeline stamps P2 and INT where the feed's does.
TEST_F(Runner, APrintJobWritesThePortsAtTheFeedsInstants)
{
    const std::string rom = Firmware(HandshakeFirmware);
    const std::string print = Write("print.bin", {0x41, 0x42, 0x43});
    const TRun fed = Run({"--firmware", rom, "--print", print, "--trace", "--vcd", "fed.vcd"});
    const TRun job = Run({"--firmware", rom, "-e", "attach " + print + "; run", "--trace", "--vcd", "job.vcd"});
    ASSERT_EQ(fed.status, 0) << fed.err;
    ASSERT_EQ(job.status, 0) << job.err;
    std::vector<std::string> traced;
    for (const std::string& line : job.out)
        if (line.rfind("JOB ", 0) != 0 && line.rfind("STOP ", 0) != 0)
            traced.push_back(line);
    ASSERT_EQ(traced.size(), fed.out.size());
    for (size_t i = 0; i < traced.size(); ++i)
        ASSERT_EQ(traced[i], fed.out[i]) << "line " << i + 1;
    EXPECT_EQ(Slurp(dir / "job.vcd"), Slurp(dir / "fed.vcd"));
    // Without the trace the job runs in the batch loop, answering after port
    // writes only: the same timeline and the same machine at the end, with
    // the timeline and without.
    for (const bool vcd : {true, false}) {
        std::vector<std::string> fedArgs = {"--firmware", rom, "--print", print};
        std::vector<std::string> jobArgs = {"--firmware", rom, "-e", "attach " + print + "; run"};
        if (vcd) {
            fedArgs.insert(fedArgs.end(), {"--vcd", "fed2.vcd"});
            jobArgs.insert(jobArgs.end(), {"--vcd", "job2.vcd"});
        }
        const TRun fed2 = Run(fedArgs), job2 = Run(jobArgs);
        ASSERT_FALSE(fed2.out.empty());
        ASSERT_FALSE(job2.out.empty());
        EXPECT_EQ(job2.out.back(), fed2.out.back()) << (vcd ? "with" : "without") << " the timeline";
        if (vcd)
            EXPECT_EQ(Slurp(dir / "job2.vcd"), Slurp(dir / "fed2.vcd"));
    }
}

// With no byte to offer the handshake never starts: only the 10001 instructions of the tail and
// FINAL are printed, and P2 keeps its level of FFh.
TEST_F(Runner, EmptyPrintFileRunsOnlyTheTail)
{
    const TRun run = Run({"--firmware", Firmware(HandshakeFirmware), "--print", Write("empty.bin", {}), "--trace"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), size_t(10001 + 1));
    EXPECT_NE(run.out.back().find(" P2=FF "), std::string::npos) << run.out.back();
}

TEST_F(Runner, SilentFirmwareEndsTheFeedWithAClearError)
{
    const std::string rom = Firmware({
        0x04, 0x00,  // 000 JMP 000     never lowers bit 4 of P1
    });
    // The limit counts instructions spent waiting for one byte. The error numbers bytes from 1,
    // and the final state is still printed although the run fails.
    const TRun run = Run({"--firmware", rom, "--print", Write("print.bin", {1, 2}), "--wait-limit", "1000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "The firmware was not ready for byte 1 of the print file: bit 4 of P1 stayed 1 for 1000 instructions\n");
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back().substr(0, 10), "FINAL 000 ");
}

TEST_F(Runner, ExitStatuses)
{
    const std::string rom = Firmware({});
    const std::string shortRom = Write("short.bin", std::vector<uint8_t>(4095, 0));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errStart;  // stderr begins with this
    } cases[] = {
        {{"--firmware", rom, "--steps", "10"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"--firmware", (dir / "absent.bin").string()}, 1, "Cannot read the firmware " + (dir / "absent.bin").string() + ": File not found\n"},
        {{"--firmware", shortRom}, 1, "Cannot read the firmware " + shortRom + ": Read beyond end of file (an image has 4096 bytes, this one 4095)\n"},
        {{"--firmware", rom, "--print", (dir / "absent.txt").string()}, 1, "Cannot read the print file " + (dir / "absent.txt").string() + ": File not found\n"},
        {{"--bogus"}, 2, "plotter8050-run: unknown option '--bogus'"},
        {{"stray"}, 2, "plotter8050-run: unexpected argument 'stray'"},
        {{"--steps"}, 2, "plotter8050-run: --steps needs a value"},
        {{"--steps", "12x"}, 2, "plotter8050-run: bad value '12x' for --steps"},
        {{"--steps", "-1"}, 2, "plotter8050-run: bad value '-1' for --steps"},
        {{"--t0", "2"}, 2, "plotter8050-run: bad value '2' for --t0"},
        {{"--png-size", "0x10"}, 2, "plotter8050-run: bad value '0x10' for --png-size"},
        {{"--png-size", "1921x10"}, 2, "plotter8050-run: bad value '1921x10' for --png-size"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.args);
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << what;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("Usage: plotter8050-run"), std::string::npos) << what;
        }
        if (c.status == 0 && c.args[0] == "--help") {
            ASSERT_FALSE(run.out.empty());
            EXPECT_EQ(run.out[0].substr(0, 22), "Usage: plotter8050-run");
        }
    }
}

// Names of things that are not plain files: refused at once with the
// platform's text (a FIFO would otherwise block the runner for ever), and a
// PNG that cannot be written is a failure, never a silent success.
TEST_F(Runner, HostileFilesEndAtOnceWithTheirText)
{
    const std::string rom = Firmware({});
    const std::string fifo = (dir / "fifo").string(), loop = (dir / "loop").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("loop", loop);
    fs::create_directory(dir / "folder");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--firmware", fifo}, "Cannot read the firmware " + fifo + ": File access denied\n"},
        {{"--firmware", "/dev/zero"}, "Cannot read the firmware /dev/zero: File access denied\n"},
        {{"--firmware", (dir / "folder").string()},
         "Cannot read the firmware " + (dir / "folder").string() + ": File access denied\n"},
        {{"--firmware", loop}, "Cannot read the firmware " + loop + ": Too many levels of symbolic links\n"},
        {{"--firmware", rom, "--print", fifo}, "Cannot read the print file " + fifo + ": File access denied\n"},
        {{"--firmware", rom, "--print", "/dev/zero"}, "Cannot read the print file /dev/zero: File access denied\n"},
        {{"--firmware", rom, "--print", loop},
         "Cannot read the print file " + loop + ": Too many levels of symbolic links\n"},
#ifdef P8050_TEST_QIMAGE
        {{"--firmware", rom, "--png", "/dev/full"}, "Cannot write the PNG file /dev/full: No space left on device\n"},
        {{"--firmware", rom, "--png", (dir / "folder").string()},
         "Cannot write the PNG file " + (dir / "folder").string() + ": File access denied\n"},
        {{"--firmware", rom, "--png", fifo}, "Cannot write the PNG file " + fifo + ": No such device or address\n"},
#endif
        {{"--firmware", rom, "--svg", "/dev/full"}, "Cannot write the file /dev/full: No space left on device\n"},
        {{"--firmware", rom, "--vcd", (dir / "folder").string()},
         "Cannot write the file " + (dir / "folder").string() + ": File access denied\n"},
        {{"--firmware", rom, "--strokes", (dir / "absent" / "s.csv").string()},
         "Cannot write the file " + (dir / "absent" / "s.csv").string() + ": File not found\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, 1) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
    }
    // The debugger's files: its refusals name the file and the reason.
    const struct {
        std::vector<std::string> args;
        std::string line;  // on standard output or standard error
    } commands[] = {
        {{"-e", "load " + fifo}, "ERROR 1: cannot read the state file " + fifo + ": File access denied"},
        {{"-e", "load /dev/zero"}, "ERROR 1: cannot read the state file /dev/zero: File access denied"},
        {{"-e", "save /dev/full"}, "ERROR 1: cannot write the state file /dev/full: No space left on device"},
        {{"--commands", fifo}, "cannot read the command file " + fifo + ": File access denied"},
        {{"--sym", loop, "-e", "where"}, "cannot read the symbol file " + loop + ": Too many levels of symbolic links"},
    };
    for (const auto& c : commands) {
        std::vector<std::string> args = {"--firmware", rom};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.status, 1) << c.line;
        const bool said = std::find(run.out.begin(), run.out.end(), c.line) != run.out.end()
                          || run.err.find(c.line + "\n") != std::string::npos;
        EXPECT_TRUE(said) << c.line << "\nstderr: " << run.err;
    }
}

#ifdef P8050_TEST_QIMAGE
// Going back in time leaves the sheet a run stopped at that instant leaves,
// pixel for pixel, and going on from there draws on as that run would.
TEST_F(Runner, PaperAfterStepBackEqualsThePaperOfARunStoppedThere)
{
    const std::string rom = Firmware(DashedLine);
    auto paper = [&](const std::string& commands) {
        const std::string png = (dir / "paper.png").string();
        const TRun run = Run({"--firmware", rom, "-e", commands, "--png", png, "--png-size", "1920x16"});
        EXPECT_EQ(run.status, 0) << commands << ": " << run.err;
        return QImage(QString::fromStdString(png));
    };
    const struct {
        const char* commands;
        const char* straight;
    } cases[] = {
        {"step 6000; back 2500", "step 3500"},
        {"step 6000; back 2500; forward 1000", "step 4500"},
        {"step 6000; back 2500; step 1000", "step 4500"},
    };
    for (const auto& c : cases) {
        const QImage rewound = paper(c.commands), straight = paper(c.straight);
        ASSERT_FALSE(straight.isNull());
        EXPECT_TRUE(rewound == straight) << c.commands;
    }
    EXPECT_FALSE(paper("step 6000") == paper("step 3500"));
}

TEST_F(Runner, WritesThePaperAsPng)
{
    const std::string rom = Firmware({
        0x23, 0xFC,  // 000 MOV A,#FCh
        0x39,        // 002 OUTL P1,A    pen down
        0x23, 0x05,  // 003 MOV A,#05h
        0x02,        // 005 OUTL BUS,A   X phase 5: no step yet
        0x23, 0x06,  // 006 MOV A,#06h
        0x02,        // 008 OUTL BUS,A   5 -> 6: one step right
        0x23, 0x0A,  // 009 MOV A,#0Ah
        0x02,        // 00B OUTL BUS,A   6 -> A: right
        0x23, 0x09,  // 00C MOV A,#09h
        0x02,        // 00E OUTL BUS,A   A -> 9: right, PenX = 3
    });
    const std::string cropped = (dir / "crop.png").string(), whole = (dir / "whole.png").string();
    // The ten instructions listed and one NOP of the padding make the 11 steps.
    TRun run = Run({"--firmware", rom, "--steps", "11", "--png", cropped, "--png-size", "64x32"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.back().find("PEN=3,10,D,0"), std::string::npos) << run.out.back();
    QImage image(QString::fromStdString(cropped));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 32);
    // The pen went from x 0 to 3 along y 10, so this pixel lies on its way.
    EXPECT_EQ(image.pixelColor(2, 10), QColor(0, 0, 0));        // the black pen's line
    EXPECT_EQ(image.pixelColor(10, 20), QColor(255, 255, 255)); // untouched paper

    // Without --png-size the whole sheet is written.
    run = Run({"--firmware", rom, "--png", whole});
    ASSERT_EQ(run.status, 0) << run.err;
    image = QImage(QString::fromStdString(whole));
    EXPECT_EQ(image.size(), QSize(1920, 1080));

    // The directory is missing and the runner does not create it; the run itself succeeds, but the
    // status must still report the lost picture.
    run = Run({"--firmware", rom, "--png", (dir / "no-such-dir" / "x.png").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Cannot write the PNG file"), std::string::npos) << run.err;
}
#endif

// No output replaces a file the run reads or another output, whatever path
// names it: refused before anything is read or written, naming both; the
// files stay as they were.
TEST_F(Runner, OutputsNeverReplaceInputsOrEachOther)
{
    Firmware(HandshakeFirmware, "rom.bin");
    Write("p.plt", {'I', 'N', ';'});
    Write("c.txt", {'s', 't', 'a', 't', 'e', '\n'});
    Write("s.sym", {'S', 'T', 'A', 'R', 'T', ' ', '0', '0', '0', '\n'});
    fs::create_symlink("p.plt", dir / "link.plt");
    fs::create_hard_link(dir / "s.sym", dir / "hard.sym");
    const std::vector<std::string> inputs = {"--firmware", "rom.bin", "--print", "p.plt", "--commands", "c.txt",
                                             "--sym", "s.sym"};
    const auto contents = [&] {
        return Slurp(dir / "rom.bin") + Slurp(dir / "p.plt") + Slurp(dir / "c.txt") + Slurp(dir / "s.sym");
    };
    const std::string before = contents();
    std::vector<std::string> outputs = {"--svg", "--vcd", "--strokes", "--events"};
#ifdef P8050_TEST_QIMAGE
    outputs.push_back("--png");
#endif
    const struct {
        std::string path, names;
    } targets[] = {
        {"rom.bin", "the firmware 'rom.bin'"},
        {"./p.plt", "the print file 'p.plt'"},
        {"link.plt", "the print file 'p.plt'"},
        {(dir / "c.txt").string(), "the command file 'c.txt'"},
        {"hard.sym", "the symbol file 's.sym'"},
    };
    for (const std::string& option : outputs)
        for (const auto& t : targets) {
            std::vector<std::string> args = inputs;
            args.insert(args.end(), {option, t.path});
            const TRun run = Run(args);
            EXPECT_EQ(run.status, 2) << option << " " << t.path;
            EXPECT_EQ(run.err, "plotter8050-run: " + option + " '" + t.path + "' would overwrite " + t.names
                                   + "; nothing written\n");
            EXPECT_TRUE(run.out.empty()) << option << " " << t.path;
        }
    // Two outputs on one file.
    TRun run = Run({"--firmware", "rom.bin", "--svg", "out.svg", "--events", "./out.svg"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "plotter8050-run: --svg 'out.svg' and --events './out.svg' are the same file; nothing written\n");
    EXPECT_FALSE(fs::exists(dir / "out.svg"));
    // save, onto an input or onto an output the run is to write.
    for (const auto& t : targets) {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"-e", "save " + t.path});
        run = Run(args);
        EXPECT_EQ(run.status, 1) << t.path;
        EXPECT_EQ(run.out.size() > 1 ? run.out[run.out.size() - 2] : "",
                  "ERROR 1: cannot write the state file " + t.path + ": it would overwrite " + t.names);
    }
    run = Run({"--firmware", "rom.bin", "--svg", "out.svg", "-e", "save out.svg"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out[0], "ERROR 1: cannot write the state file out.svg: it is the same file as --svg 'out.svg'");
    EXPECT_EQ(contents(), before);
}

// An output through a symbolic link is written to where the link points,
// also when nothing is there yet; the link stays a link.
TEST_F(Runner, OutputsGoThroughLinksAlsoDanglingOnes)
{
    Firmware({}, "rom.bin");
    fs::create_directory(dir / "out");
    fs::create_symlink("out/a.svg", dir / "a.svg");
    fs::create_symlink("out/s.p8s", dir / "s.p8s");
    const TRun run = Run({"--firmware", "rom.bin", "--svg", "a.svg", "-e", "save s.p8s"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "a.svg"));
    EXPECT_TRUE(fs::is_symlink(dir / "s.p8s"));
    EXPECT_NE(Slurp(dir / "out" / "a.svg").find("<svg"), std::string::npos);
    EXPECT_EQ(Slurp(dir / "out" / "s.p8s").substr(0, 8), "P8050SAV");
}

// Ctrl+C stops a run paced at a crystal so slow that a wait lasts minutes,
// ends the commands after it, and the status says so (130); the state and
// the outputs are still written.
TEST_F(Runner, CtrlCStopsASlowPacedRunAndTheCommandsAfterIt)
{
    Firmware({0x04, 0x00});  // 000 JMP 000
    const fs::path ready = dir / "ready.p8s", commands = dir / "c.txt";
    std::ofstream(commands) << "save ready.p8s\nclock 0.001\nrun\nprint 1\n";
    const fs::path outPath = dir / "stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outPath.c_str(), "w", stdout) || chdir(dir.c_str()) != 0)
            _exit(127);
        execl(P8050_RUNNER, P8050_RUNNER, "--firmware", "rom.bin", "--real-time", "--commands", "c.txt", nullptr);
        _exit(127);
    }
    // The commands have begun (and Ctrl+C is theirs) once the state is saved.
    for (int i = 0; i < 2000 && !fs::exists(ready); ++i)
        usleep(10000);
    ASSERT_TRUE(fs::exists(ready));
    usleep(200000);
    kill(pid, SIGINT);
    int wstatus = 0;
    pid_t done = 0;
    for (int i = 0; i < 3000 && done == 0; ++i) {  // a guard against a hang, not a measure
        done = waitpid(pid, &wstatus, WNOHANG);
        if (done == 0)
            usleep(10000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        FAIL() << "Ctrl+C did not end the paced run";
    }
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 130);
    const std::string out = Slurp(outPath);
    EXPECT_NE(out.find("\nSTOP stopped "), std::string::npos) << out;
    EXPECT_EQ(out.find("= 01 1"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFINAL "), std::string::npos) << out;
}

} // namespace
