// The print feed without windows: the handshake per byte, the tail, the
// waits' limits and stall pumps, and the files it cannot read.
#include "hostfeed.h"

#include "i8050.h"
#include "machine.h"
#include "platform.h"
#include "plotter.h"
#include "record.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Takes each byte only after 255 rounds of a delay loop.
const std::vector<uint8_t> SlowFirmware = {
    0x99, 0xEF,  // 000 ANL P1,#EFh
    0x86, 0x06,  // 002 JNI 006
    0x04, 0x02,  // 004 JMP 002
    0xB9, 0xFF,  // 006 MOV R1,#FFh
    0xE9, 0x08,  // 008 DJNZ R1,008
    0x0A,        // 00A IN A,P2
    0x89, 0x10,  // 00B ORL P1,#10h
    0x86, 0x0D,  // 00D JNI 00D
    0x04, 0x00,  // 00F JMP 000
};

// Never lowers bit 4: never ready.
const std::vector<uint8_t> DeafFirmware = {
    0x04, 0x00,  // 000 JMP 000
};

// Ready, but never takes a byte.
const std::vector<uint8_t> StuckFirmware = {
    0x99, 0xEF,  // 000 ANL P1,#EFh
    0x04, 0x02,  // 002 JMP 002
};

// Shared ground for the feed tests. A test calls Load to write a firmware image and start the
// machine on record, takes a TFeedControl whose hook counts instructions into steps, and hands
// FeedPrintFile a file made by Write. Machine state such as Cpu and InstrCounter is global, so
// SetUp and TearDown bracket it for each test.
class HostFeed : public ::testing::Test {
protected:
    TCpu8050 record{};
    std::filesystem::path dir;
    int steps = 0;

    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("p8050-feed-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // An arbitrary marker: the first test checks that a whole feed leaves this counter at
        // 1234.
        InstrCounter = 1234;
        PlotterStart();
    }
    void TearDown() override
    {
        // A test that loads several firmwares stops the machine itself and sets Cpu to null, so
        // this check keeps it from being stopped a second time.
        if (Cpu == &record)
            MachineStop(&record);
        Cpu = nullptr;
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir / name;
        WriteFile(path, bytes);
        return path.string();
    }
    void Load(std::vector<uint8_t> code)
    {
        // Takes its own copy, so padding to the full ROM size leaves the shared firmware constants
        // alone. The fill byte 00h is a NOP, which makes an empty vector a ROM of NOPs.
        code.resize(RomSize, 0x00);
        MachineStart(&record, Write("rom.bin", code));
    }
    TFeedControl Counting()
    {
        TFeedControl control;
        // Captures the fixture, not the control, so the count goes on working in the copy that is
        // returned.
        control.AfterStep = [this] { ++steps; };
        return control;
    }
};

TEST_F(HostFeed, HandsOverEveryByteInOrderThenRunsTheTail)
{
    Load(HandshakeFirmware);
    // Includes 00h and FFh, so neither may be taken for an end mark. The last byte, 10h, is the
    // value P2 must still hold at the end.
    const std::vector<uint8_t> data = {'H', 'i', 0x00, 0xFF, 0x10};
    TFeedControl control = Counting();
    std::vector<std::string> problems;
    int pumps = 0;
    control.Pump = [&] {
        ++pumps;
        if (record.INT != 0)
            problems.push_back("INT high at pump " + std::to_string(pumps));
        // The firmware stores what it takes from Ram[20h] upwards, so at pump 1 cell 20h must
        // already hold 'H', at pump 2 cell 21h 'i', and so on.
        if (record.Ram[0x20 + pumps - 1] != data[size_t(pumps - 1)])
            problems.push_back("byte " + std::to_string(pumps) + " not taken before its pump");
        // Restarting the count at each pump leaves only the instructions after the last byte,
        // which is the tail checked below.
        steps = 0;
        return true;
    };
    // The waits here answer within a few instructions: no stall pumping.
    control.StallPumpAfter = 50;
    control.StallPump = [&] {
        problems.push_back("stall pump on the normal path");
        return true;
    };

    const TFeedResult result = FeedPrintFile(Write("print.bin", data), control);

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(result.Completed);
    EXPECT_EQ(result.BytesSent, 5u);
    EXPECT_EQ(result.Position, 5u);
    EXPECT_EQ(result.FileSize, 5);
    EXPECT_EQ(pumps, 5);
    EXPECT_EQ(steps, FeedTailSteps);  // counted since the last pump
    EXPECT_EQ(std::vector<uint8_t>(record.Ram + 0x20, record.Ram + 0x25), data);
    EXPECT_EQ(record.P2, 0x10);
    EXPECT_EQ(record.INT, 0);
    EXPECT_EQ(InstrCounter, 1234u);
}

// Even when P1 already shows the awaited answer, a wait must run one instruction before it looks.
// Two bytes with a ready and an acknowledge wait each therefore give exactly four steps before the
// tail.
TEST_F(HostFeed, EachWaitRunsAtLeastOneInstruction)
{
    Load({});  // NOPs; the answer on bit 4 comes from the step hook below
    record.P1 = 0xEF;  // ready before the first byte falls due
    std::vector<int> intAtStep;
    std::vector<uint8_t> p2WhileHigh;
    TFeedControl control;
    control.AfterStep = [&] {
        // Traced for two bytes: INT is 0 in the ready wait, 1 while 41h is offered, 0 again, then
        // 1 for 42h, hence 0, 1, 0, 1.
        intAtStep.push_back(record.INT);
        if (record.INT)
            p2WhileHigh.push_back(record.P2);
        record.P1 = record.INT ? 0xFF : 0xEF;  // answers at once
    };
    const TFeedResult result = FeedPrintFile(Write("print.bin", {0x41, 0x42}), control);

    EXPECT_TRUE(result.Completed);
    // Must be fatal, since the next line reads the first four elements.
    ASSERT_EQ(intAtStep.size(), size_t(4 + FeedTailSteps));
    EXPECT_EQ(std::vector<int>(intAtStep.begin(), intAtStep.begin() + 4), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(p2WhileHigh, (std::vector<uint8_t>{0x41, 0x42}));
}

TEST_F(HostFeed, EmptyFileSendsNothingAndRunsTheTail)
{
    Load(HandshakeFirmware);
    TFeedControl control = Counting();
    int pumps = 0;
    control.Pump = [&] { return ++pumps, true; };

    const TFeedResult result = FeedPrintFile(Write("empty.bin", {}), control);

    EXPECT_TRUE(result.Completed);
    EXPECT_EQ(result.BytesSent, 0u);
    EXPECT_EQ(result.FileSize, 0);
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(steps, FeedTailSteps);
    // No byte was put on the port, so P2 is expected to read FFh.
    EXPECT_EQ(record.P2, 0xFF);
    EXPECT_EQ(record.INT, 0);
}

TEST_F(HostFeed, FirmwareThatNeverAnswersRaisesNamingTheByte)
{
    // INT tells the two failures apart: it is still 0 when the firmware never became ready, as
    // nothing was offered, and stays 1 when an offered byte was never taken.
    const struct {
        const char* name;
        std::vector<uint8_t> firmware;
        uint8_t intAfter;
        const char* what;
    } cases[] = {
        {"never ready", DeafFirmware, 0,
         "The firmware was not ready for byte 1 of the print file: bit 4 of P1 stayed 1 for 1000 instructions"},
        {"never takes", StuckFirmware, 1,
         "The firmware did not take byte 1 of the print file: bit 4 of P1 stayed 0 for 1000 instructions"},
    };
    for (const auto& c : cases) {
        Load(c.firmware);
        TFeedControl control = Counting();
        control.WaitLimit = 1000;
        steps = 0;
        try {
            FeedPrintFile(Write("print.bin", {0x55, 0x66}), control);
            // Not FAIL, which would return from the test and skip the remaining case.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EPlatformError& e) {
            EXPECT_STREQ(e.what(), c.what) << c.name;
        }
        EXPECT_EQ(record.INT, c.intAfter) << c.name;
        EXPECT_GE(steps, 1000) << c.name;
        // StuckFirmware lowers bit 4 with its first instruction, then spends 1000 in the
        // acknowledge wait: 1001 in all.
        EXPECT_LE(steps, 1002) << c.name;  // the ready wait of StuckFirmware takes one
        MachineStop(&record);
        // Tells TearDown that the machine is already stopped.
        Cpu = nullptr;
    }
}

TEST_F(HostFeed, SecondByteStallNamesByteTwo)
{
    // Takes one byte, then never becomes ready again.
    Load({
        0x99, 0xEF,  // 000 ANL P1,#EFh
        0x86, 0x06,  // 002 JNI 006
        0x04, 0x02,  // 004 JMP 002
        0x89, 0x10,  // 006 ORL P1,#10h
        0x04, 0x08,  // 008 JMP 008
    });
    TFeedControl control;
    control.WaitLimit = 500;
    try {
        FeedPrintFile(Write("print.bin", {1, 2, 3}), control);
        FAIL() << "no error";
    } catch (const EPlatformError& e) {
        // Byte 1 passes both waits, so the number in the message has to count from 1 and move on
        // with the feed.
        EXPECT_NE(std::string(e.what()).find("not ready for byte 2 of the print file"), std::string::npos)
            << e.what();
    }
}

TEST_F(HostFeed, MissingFileRaisesFileNotFoundAndRunsNothing)
{
    Load(HandshakeFirmware);
    TFeedControl control = Counting();
    try {
        FeedPrintFile((dir / "absent.bin").string(), control);
        FAIL() << "no error";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    // The file must be opened before the machine runs: no step was counted and PC still stands at
    // 0.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(record.PC, 0);
}

TEST_F(HostFeed, PumpBreaksOffBetweenBytesWithoutTail)
{
    Load(HandshakeFirmware);
    TFeedControl control = Counting();
    int pumps = 0;
    control.Pump = [&] {
        steps = 0;
        // True at the first pump, false at the second, so the feed ends with two of the four bytes
        // sent.
        return ++pumps < 2;
    };

    const TFeedResult result = FeedPrintFile(Write("print.bin", {1, 2, 3, 4}), control);

    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.BytesSent, 2u);
    // Byte 0 and None mark a break between bytes; only a stall pump's refusal names a byte and a
    // wait.
    EXPECT_EQ(result.BrokenAtByte, 0u);
    EXPECT_EQ(result.BrokenInWait, TFeedWait::None);
    EXPECT_EQ(steps, 0);  // nothing ran after the refusing pump
    EXPECT_EQ(record.INT, 0);
    EXPECT_EQ(record.Ram[0x22], 0xFF);  // byte 3 never arrived
}

TEST_F(HostFeed, StallPumpRunsOnlyInLongWaitsAndCanBreakOff)
{
    {
        SCOPED_TRACE("slow but answering firmware: completes");
        Load(SlowFirmware);
        TFeedControl control;
        // The 255 DJNZ rounds plus JNI, MOV, IN and ORL make the 259 instructions of an
        // acknowledge wait. The ready waits take a few instructions and stay below 100, so they
        // add no pumps.
        control.StallPumpAfter = 100;
        control.StallPumpInterval = 50;
        int stallPumps = 0;
        control.StallPump = [&] { return ++stallPumps, true; };
        const TFeedResult result = FeedPrintFile(Write("print.bin", {7, 8}), control);
        EXPECT_TRUE(result.Completed);
        EXPECT_EQ(record.P2, 8);
        // Each acknowledge wait runs 259 instructions: pumped at 100, 150, 200, 250.
        EXPECT_EQ(stallPumps, 8);
        MachineStop(&record);
        Cpu = nullptr;
    }
    const struct {
        const char* name;
        std::vector<uint8_t> firmware;
        TFeedWait wait;
    } cases[] = {
        {"stalled ready wait", DeafFirmware, TFeedWait::Ready},
        {"stalled acknowledge wait", StuckFirmware, TFeedWait::Acknowledge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.firmware);
        TFeedControl control = Counting();
        control.StallPumpAfter = 100;
        control.StallPumpInterval = 10;
        control.WaitLimit = 0;  // only the break-off ends it
        std::vector<int> stallPumpAt;
        control.StallPump = [&] {
            stallPumpAt.push_back(steps);
            // The entry is pushed first, so the third call sees size 3 and refuses.
            return stallPumpAt.size() < 3;
        };
        steps = 0;
        const TFeedResult result = FeedPrintFile(Write("print.bin", {9}), control);
        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(result.BrokenAtByte, 1u);
        EXPECT_EQ(result.BrokenInWait, c.wait);
        EXPECT_EQ(result.BytesSent, 0u);
        // StuckFirmware uses one instruction to become ready, and the stall count starts afresh
        // with each wait. Its pumps therefore come at 101, 111 and 121, those of DeafFirmware at
        // 100, 110 and 120.
        const int readySteps = c.wait == TFeedWait::Ready ? 0 : 1;
        EXPECT_EQ(stallPumpAt, (std::vector<int>{readySteps + 100, readySteps + 110, readySteps + 120}));
        // The refusal ends the feed at once, with no further instruction and no tail.
        EXPECT_EQ(steps, readySteps + 120);
        MachineStop(&record);
        Cpu = nullptr;
    }
}

} // namespace

namespace {

// What a feed left: its result or error, the machine, the timeline and the
// machine steps at each stall pump.
struct TFeedOutcome {
    // Empty when the feed returned normally; BytesSent stays 0 when it raised.
    std::string What;
    uint64_t BytesSent = 0, Steps = 0, Cycles = 0;
    std::vector<uint8_t> Ram;
    std::vector<uint64_t> Pumps;
    std::vector<std::string> Timeline;
    // Compares every field, so a difference in any one of them fails the test.
    bool operator==(const TFeedOutcome&) const = default;
};

} // namespace

// With nothing to call after each instruction the feed runs in the batch
// loop, which must feed exactly as the single steps do: the same instants
// for the answers, the limit, the stall pumps and the timeline's samples.
TEST_F(HostFeed, TheBatchLoopFeedsAsTheStepsDo)
{
    const struct {
        const char* name;
        std::vector<uint8_t> firmware;
    } cases[] = {{"handshake", HandshakeFirmware}, {"never ready", DeafFirmware}, {"never takes", StuckFirmware}};
    for (const auto& c : cases) {
        for (const bool timeline : {false, true}) {
            TFeedOutcome outcome[2];
            // Run 0 has no AfterStep and goes through the batch loop; run 1 sets an empty hook,
            // whose mere presence selects single steps.
            for (int stepped = 0; stepped < 2; ++stepped) {
                Load(c.firmware);
                RecordReset();
                TimelineOn = timeline;
                TFeedOutcome& o = outcome[stepped];
                TFeedControl control;
                if (stepped)
                    control.AfterStep = [] {};
                control.WaitLimit = 3000;
                control.StallPumpAfter = 700;
                // In a wait that is never answered the pumps fall at 700, 1033 and so on to 2698,
                // and the next would be 3031. The limit of 3000 thus falls between two pumps, and
                // the batch loop has to stop for each at the right instruction.
                control.StallPumpInterval = 333;
                control.StallPump = [&] {
                    o.Pumps.push_back(MachineSteps);
                    return true;
                };
                try {
                    o.BytesSent = FeedPrintFile(Write("print.bin", {'a', 'b', 0x00, 0xFF}), control).BytesSent;
                } catch (const EPlatformError& e) {
                    o.What = e.what();
                }
                TimelineOn = false;
                o.Steps = MachineSteps;
                o.Cycles = MachineCycles;
                o.Ram.assign(record.Ram, record.Ram + RamSize);
                // Samples are flattened to text so that the outcomes can be compared with a plain
                // ==.
                for (const TTimelineSample& s : Timeline)
                    o.Timeline.push_back(std::to_string(s.Step) + ":" + std::to_string(s.Cycles) + ":"
                                         + std::to_string(s.P1) + ":" + std::to_string(s.P2) + ":"
                                         + std::to_string(s.INT));
                MachineStop(&record);
                Cpu = nullptr;
            }
            EXPECT_TRUE(outcome[0] == outcome[1]) << c.name << (timeline ? ", timeline on" : "") << ": batched "
                                                  << outcome[0].Steps << " steps, " << outcome[0].Timeline.size()
                                                  << " samples; stepped " << outcome[1].Steps << ", "
                                                  << outcome[1].Timeline.size();
            // Two empty timelines would also compare equal, so this makes sure that samples were
            // really taken.
            if (timeline && c.firmware == HandshakeFirmware)
                EXPECT_GT(outcome[0].Timeline.size(), 8u);  // P1, P2 and INT for each byte
        }
    }
    // The timeline is global, so the last run's samples are not left for later tests.
    RecordReset();
}
