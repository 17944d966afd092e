// The print job against the Open+Print feed: the same bytes at the same
// instants, so the same machine, drawing and instruction count; and what the
// job adds: waiting without an error, pause, sending a byte or a line,
// typed text, Reset CPU, its saved state.
#include "printjob.h"

#include "hostfeed.h"
#include "i8050.h"
#include "machine.h"
#include "platform.h"
#include "paperimage.h"
#include "plotter.h"
#include "record.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes each byte only after a delay loop, with the timer running.
const std::vector<uint8_t> SlowFirmware = {
    0x55,        // 000 STRT T
    0x99, 0xEF,  // 001 ANL P1,#EFh
    0x86, 0x07,  // 003 JNI 007
    0x04, 0x03,  // 005 JMP 003
    0xB9, 0x3F,  // 007 MOV R1,#3Fh
    0xE9, 0x09,  // 009 DJNZ R1,009
    0x0A,        // 00B IN A,P2
    0x89, 0x10,  // 00C ORL P1,#10h
    0x86, 0x0E,  // 00E JNI 00E
    0x04, 0x01,  // 010 JMP 001
};

// Never lowers bit 4: never ready.
const std::vector<uint8_t> SilentFirmware = {
    0x04, 0x00,  // 000 JMP 000
};

// Everything of the machine that a print changes, and the paper.
struct TMachine {
    TCpu8050 Cpu;
    std::vector<uint8_t> Ram;
    uint8_t Prescaler;
    int32_t PenX, PenY;
    bool PenDown;
    uint8_t PenIndex;
    std::vector<uint32_t> Paper;
    uint64_t Steps;
};

class PrintJobTest : public ::testing::Test {
protected:
    TCpu8050 record{};
    fs::path dir;
    uint64_t steps = 0;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("p8050-job-" + std::to_string(getpid()));
        fs::create_directories(dir);
        PrintJobDetach();
    }
    void TearDown() override
    {
        PrintJobDetach();
        Stop();
        fs::remove_all(dir);
    }
    void Stop()
    {
        if (Cpu == &record)
            MachineStop(&record);
        Cpu = nullptr;
        record = TCpu8050{};
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(dir / name, bytes);
        return (dir / name).string();
    }
    void Load(const std::string& image)
    {
        Stop();
        // The phases are program-wide and PlotterStart leaves them: start
        // every machine of this test from the same ones.
        LastXPhase = LastYPhase = 0;
        MachineStart(&record, image);
        steps = 0;
    }
    void Load(std::vector<uint8_t> code)
    {
        code.resize(RomSize, 0x00);
        Load(Write("rom.bin", code));
    }
    // Steps with the job as the debugger's run loop does, until it asks to stop.
    TJobStop RunJob(uint64_t most = 1000000000)
    {
        for (uint64_t n = 0; n < most; ++n) {
            CpuStep();
            ++steps;
            const TJobStop stop = PrintJobStep();
            if (stop != TJobStop::None)
                return stop;
        }
        return TJobStop::None;
    }
    TMachine Take() const
    {
        TMachine m{record, std::vector<uint8_t>(record.Ram, record.Ram + RamSize), Prescaler, PenX, PenY, PenDown,
                   PenIndex, std::vector<uint32_t>(Paper.Pixels, Paper.Pixels + TPaperImage::Width * TPaperImage::Height),
                   steps};
        return m;
    }
    // Open+Print's feed on a fresh machine, then the job on another.
    void ExpectJobEqualsFeed(const std::string& image, const std::string& print)
    {
        Load(image);
        TFeedControl control;
        control.AfterStep = [this] { ++steps; };
        ASSERT_TRUE(FeedPrintFile(print, control).Completed);
        const TMachine fed = Take();

        Load(image);
        PrintJobAttach(print);
        ASSERT_EQ(RunJob(), TJobStop::Printed);
        const TMachine job = Take();
        EXPECT_EQ(PrintJob.Phase, TJobPhase::Done);
        EXPECT_EQ(job.Steps, fed.Steps) << "instructions";
        EXPECT_EQ(job.Cpu.PC, fed.Cpu.PC);
        EXPECT_EQ(job.Cpu.A, fed.Cpu.A);
        EXPECT_EQ(job.Cpu.PSW, fed.Cpu.PSW);
        EXPECT_EQ(job.Cpu.Timer, fed.Cpu.Timer);
        EXPECT_EQ(job.Prescaler, fed.Prescaler);
        EXPECT_EQ(job.Cpu.P1, fed.Cpu.P1);
        EXPECT_EQ(job.Cpu.P2, fed.Cpu.P2);
        EXPECT_EQ(job.Cpu.INT, fed.Cpu.INT);
        EXPECT_EQ(job.Cpu.BUS, fed.Cpu.BUS);
        EXPECT_EQ(job.Ram, fed.Ram);
        EXPECT_EQ(job.PenX, fed.PenX);
        EXPECT_EQ(job.PenY, fed.PenY);
        EXPECT_EQ(job.PenDown, fed.PenDown);
        EXPECT_EQ(job.PenIndex, fed.PenIndex);
        EXPECT_TRUE(job.Paper == fed.Paper) << "the drawings differ";
    }
};

TEST_F(PrintJobTest, EqualsTheFeedOnSmallFirmware)
{
    const std::string handshake = Write("handshake.bin", [] {
        auto c = HandshakeFirmware;
        c.resize(RomSize);
        return c;
    }());
    const std::string slow = Write("slow.bin", [] {
        auto c = SlowFirmware;
        c.resize(RomSize);
        return c;
    }());
    const std::string data = Write("data.bin", {'H', 'i', 0x00, 0xFF, 0x10, '\n'});
    const std::string empty = Write("empty.bin", {});
    for (const std::string& image : {handshake, slow})
        for (const std::string& print : {data, empty}) {
            SCOPED_TRACE(image + " " + print);
            ExpectJobEqualsFeed(image, print);
        }
}

TEST_F(PrintJobTest, EqualsTheFeedOnEverySample)
{
    for (const char* sample : {"square_star", "colours", "labels", "spirograph"}) {
        SCOPED_TRACE(sample);
        ExpectJobEqualsFeed(P8050_FIRMWARE, std::string(P8050_SAMPLES) + "/" + sample + ".plt");
    }
}

TEST_F(PrintJobTest, EmptyFileRunsOnlyTheTail)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("empty.bin", {}));
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Tail);
    EXPECT_EQ(RunJob(), TJobStop::Printed);
    EXPECT_EQ(steps, uint64_t(FeedTailSteps));
    EXPECT_EQ(PrintJobIndex(), 0u);
}

TEST_F(PrintJobTest, SilentFirmwareWaitsVisiblyAndCanBeCancelled)
{
    Load(SilentFirmware);
    PrintJobAttach(Write("data.bin", {'A', 'B'}));
    EXPECT_EQ(RunJob(5000000), TJobStop::None);  // no limit, no error: it waits
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Ready);
    EXPECT_EQ(PrintJob.SinceTaken, 5000000u);
    EXPECT_EQ(PrintJobPhaseText(), "waiting for the firmware to be ready for byte 1");
    PrintJobDetach();
    EXPECT_FALSE(PrintJob.Attached);
    EXPECT_EQ(RunJob(10), TJobStop::None);
}

TEST_F(PrintJobTest, CancelInTheHandshakeWithdrawsTheByte)
{
    Load(std::vector<uint8_t>{0x99, 0xEF,    // 000 ANL P1,#EFh   ready, but never takes the byte
                              0x04, 0x02});  // 002 JMP 002
    PrintJobAttach(Write("data.bin", {'A'}));
    RunJob(5);
    ASSERT_EQ(PrintJob.Phase, TJobPhase::Acknowledge);
    EXPECT_EQ(record.P2, 'A');
    EXPECT_EQ(record.INT, 1);
    PrintJobDetach();
    EXPECT_EQ(record.INT, 0);
}

TEST_F(PrintJobTest, FileThatCannotBeReadKeepsTheJob)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("data.bin", {'A'}));
    try {
        PrintJobAttach((dir / "missing.plt").string());
        FAIL() << "no error";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(PrintJobTotal(), 1u);
}

TEST_F(PrintJobTest, PauseHoldsTheNextByteAndSendGivesExactlyWhatWasAsked)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("data.bin", {'P', 'U', ';', '\r', '\n', 'P', 'D', ';'}));
    PrintJob.Paused = true;
    EXPECT_EQ(RunJob(1000), TJobStop::None);
    EXPECT_EQ(PrintJob.Next, 0u);
    EXPECT_EQ(PrintJobPhaseText(), "paused before byte 1");

    PrintJobSendUntil(1);
    EXPECT_EQ(RunJob(), TJobStop::Sent);
    EXPECT_EQ(PrintJob.LastTaken, 1u);
    EXPECT_EQ(PrintJob.LastValue, 'P');
    EXPECT_EQ(record.Ram[0x20], 'P');

    EXPECT_EQ(PrintJobLineCount(), 4u);  // U ; CR LF
    PrintJobSendUntil(PrintJobLineCount());
    EXPECT_EQ(RunJob(), TJobStop::Sent);
    EXPECT_EQ(PrintJob.Next, 5u);
    EXPECT_EQ(RunJob(1000), TJobStop::None);  // still paused
    EXPECT_EQ(PrintJob.Next, 5u);

    PrintJob.Paused = false;
    EXPECT_EQ(RunJob(), TJobStop::Printed);
    EXPECT_EQ(std::memcmp(record.Ram + 0x20, "PU;\r\nPD;", 8), 0);
}

TEST_F(PrintJobTest, TypedTextEscapes)
{
    const struct {
        const char* Text;
        std::vector<uint8_t> Bytes;
    } good[] = {
        {"PU;", {'P', 'U', ';'}},
        {"LBHi\\x03\\r\\n", {'L', 'B', 'H', 'i', 0x03, '\r', '\n'}},
        {"a\\\\b\\t\\xfF", {'a', '\\', 'b', '\t', 0xFF}},
        {"", {}},
    };
    for (const auto& c : good)
        EXPECT_EQ(ParseTypedText(c.Text), c.Bytes) << c.Text;

    const struct {
        const char* Text;
        const char* Message;
    } bad[] = {
        {"PU\\q", "unknown escape \\q at column 3 (known: \\n \\r \\t \\\\ \\xNN)"},
        {"ab\\x4", "\\x at column 3 needs two hexadecimal digits"},
        {"\\xg0", "\\x at column 1 needs two hexadecimal digits"},
        {"abc\\", "a lone \\ at column 4 (write \\\\ for a backslash)"},
    };
    for (const auto& c : bad) {
        try {
            ParseTypedText(c.Text);
            ADD_FAILURE() << c.Text << ": no error";
        } catch (const EPlatformError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST_F(PrintJobTest, TypedTextGoesThroughTheHandshakeAfterTheByteInFlight)
{
    Load(HandshakeFirmware);
    PrintJobType(ParseTypedText("A\\x42"));
    EXPECT_EQ(PrintJob.Name, "typed text");
    RunJob(5);
    ASSERT_EQ(PrintJob.Phase, TJobPhase::Acknowledge);  // 'A' on P2
    PrintJobType(ParseTypedText("\\n"));
    EXPECT_EQ(RunJob(), TJobStop::Printed);
    EXPECT_EQ(std::memcmp(record.Ram + 0x20, "A\nB", 3), 0);
    EXPECT_EQ(PrintJobTotal(), 3u);

    // Done: the next text is a new job.
    PrintJobType({'Z'});
    EXPECT_EQ(PrintJobTotal(), 1u);
    EXPECT_EQ(RunJob(), TJobStop::Printed);
    EXPECT_EQ(record.Ram[0x23], 'Z');
}

TEST_F(PrintJobTest, ResetPresentsTheByteInFlightAgain)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("data.bin", {'A', 'B'}));
    RunJob(5);
    ASSERT_EQ(PrintJob.Phase, TJobPhase::Acknowledge);
    CpuReset();  // P1 FFh: bit 4 high, as if the byte had been taken
    EXPECT_EQ(PrintJobAfterReset(),
              "Reset CPU: the print job stays attached, " + (dir / "data.bin").string()
                  + ", 0 of 2 bytes sent, waiting for the firmware to be ready for byte 1");
    EXPECT_EQ(record.INT, 0);
    EXPECT_EQ(RunJob(), TJobStop::Printed);
    EXPECT_EQ(record.Ram[0x20], 'A');
    EXPECT_EQ(record.Ram[0x21], 'B');
}

TEST_F(PrintJobTest, SavedStateNamesTheJobAndRestoresItsPlace)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("data.bin", {'A', 'B', 'C'}));
    RunJob(20);
    std::vector<uint8_t> saved;
    PrintJobSave(saved);
    const TPrintJob then = PrintJob;
    RunJob();

    std::string error;
    ASSERT_TRUE(PrintJobCheck(saved, error)) << error;
    PrintJobLoad(saved);
    EXPECT_EQ(PrintJob.Next, then.Next);
    EXPECT_EQ(PrintJob.Phase, then.Phase);
    EXPECT_EQ(PrintJob.SinceTaken, then.SinceTaken);
    EXPECT_EQ(PrintJob.Bytes, then.Bytes);

    // A state without the job's bytes (saved where none was attached) is none.
    ASSERT_TRUE(PrintJobCheck({}, error));
    // Every cut and a flipped phase are refused; the job stays as it is.
    for (size_t n = 1; n < saved.size(); ++n) {
        const std::vector<uint8_t> cut(saved.begin(), saved.begin() + long(n));
        EXPECT_FALSE(PrintJobCheck(cut, error)) << n;
    }
    std::vector<uint8_t> bad = saved;
    bad[2] = 9;
    EXPECT_FALSE(PrintJobCheck(bad, error));
    EXPECT_EQ(error, "the print job's state is corrupt: phase 9 is none of the four");
    // A job never attached in this session cannot be named back.
    bad = saved;
    bad[bad.size() - (dir / "data.bin").string().size() - 2 - 1] ^= 1;  // the hash's top byte
    EXPECT_FALSE(PrintJobCheck(bad, error));
    EXPECT_EQ(error, "saved with " + (dir / "data.bin").string() + " (3 bytes) attached: attach that file first");
}

// A state whose fields disagree with each other, checksum or not, is
// refused naming the field, so that the job never reads past its bytes.
TEST_F(PrintJobTest, SavedStateWithFieldsAtOddsIsRefused)
{
    Load(HandshakeFirmware);
    PrintJobAttach(Write("data.bin", {'A', 'B', 'C'}));
    std::vector<uint8_t> saved;
    PrintJobSave(saved);
    // The layout: version, attached, phase, paused, next (8), tail (4),
    // since taken (8), executed (8), last taken (8), its value, size (8), ...
    auto with = [&](uint8_t phase, uint64_t next, uint32_t tail, uint64_t since, uint64_t executed, uint64_t last,
                    uint8_t value) {
        std::vector<uint8_t> s = saved;
        auto put = [&](size_t at, uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                s[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        put(2, phase, 1);
        put(4, next, 8);
        put(12, tail, 4);
        put(16, since, 8);
        put(24, executed, 8);
        put(32, last, 8);
        put(40, value, 1);
        return s;
    };
    const uint8_t ready = 0, ack = 1, tail = 2, done = 3;
    const struct {
        std::vector<uint8_t> State;
        const char* Error;
    } cases[] = {
        {with(ready, 3, 10001, 0, 9, 3, 'C'), "next byte 3 is not below the byte count 3 while a byte is due"},
        {with(ack, 4, 10001, 0, 9, 4, 'C'), "next byte 4 is not below the byte count 3 while a byte is due"},
        {with(tail, 2, 10001, 0, 9, 2, 'B'), "next byte 2 is not the byte count 3 after the last byte"},
        {with(done, 0, 0, 0, 9, 0, 0), "next byte 0 is not the byte count 3 after the last byte"},
        {with(tail, 3, 0, 0, 9, 3, 'C'), "the tail has no instruction left yet is not done"},
        {with(ready, 1, 10002, 0, 9, 1, 'A'), "tail 10002 is longer than 10001"},
        {with(ready, 1, 10001, 0, 9, 2, 'B'), "last byte taken 2 is not the one before next byte 1"},
        {with(ready, 1, 10001, 10, 9, 1, 'A'), "instructions since the last byte 10 exceed those since attach 9"},
        {with(ready, 2, 10001, 0, 9, 2, 'A'), "the value of the last byte taken is not the file's"},
    };
    std::string error;
    for (const auto& c : cases) {
        EXPECT_FALSE(PrintJobCheck(c.State, error)) << c.Error;
        EXPECT_EQ(error, std::string("the print job's state is corrupt: ") + c.Error);
    }
    // The fields as the job leaves them are accepted: ready, in the tail, done.
    EXPECT_TRUE(PrintJobCheck(with(ready, 2, 10001, 0, 9, 2, 'B'), error)) << error;
    EXPECT_TRUE(PrintJobCheck(with(tail, 3, 1, 9, 9, 3, 'C'), error)) << error;
    EXPECT_TRUE(PrintJobCheck(with(done, 3, 0, 9, 9, 3, 'C'), error)) << error;
}

// Typing into a job keeps its earlier contents only up to their bound (said
// once), and the record's print shares the job's bytes instead of a copy.
TEST_F(PrintJobTest, EarlierContentsOfATypedJobHaveABound)
{
    Load(HandshakeFirmware);
    static std::vector<std::string> lines;
    lines.clear();
    AppendLineHook = [](const std::string& line) { lines.push_back(line); };
    RecordOn = true;
    PrintJobForgetContents();
    const uint64_t saved = JobCopiesLimit;
    JobCopiesLimit = 2500;
    PrintJobAttach(Write("big.plt", std::vector<uint8_t>(1000, 'A')));
    ASSERT_FALSE(HostPrints.empty());
    EXPECT_EQ(HostPrints.back().Bytes.get(), PrintJob.Bytes.get());
    std::vector<uint8_t> first;
    PrintJobSave(first);
    for (int i = 0; i < 6; ++i)
        PrintJobType({'x'});
    EXPECT_EQ(PrintJobTotal(), 1006u);
    EXPECT_LE(PrintJobContentsBytes(), 2500u + 1006u);
    std::string error;
    EXPECT_FALSE(PrintJobCheck(first, error));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Print job: earlier contents", 0) == 0; }),
              1);
    JobCopiesLimit = saved;
    RecordOn = false;
    AppendLineHook = nullptr;
}

} // namespace
