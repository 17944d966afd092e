// The batch loop against the one-instruction step: the same machine after
// every batch, on random images with the timer and its interrupt running,
// and the guard's stops and ring.
#include "cpu_fixture.h"

#include <cstddef>
#include <cstring>
#include <random>

namespace {

class CpuRunTest : public CpuTest {
protected:
    struct TSnap {
        std::vector<uint8_t> Fields, Ram;
        uint8_t Prescaler;
        uint64_t Steps, Cycles;
        uint32_t Counter;
        int32_t PenX, PenY;
        bool PenDown;
        uint8_t PenIndex;
        bool operator==(const TSnap&) const = default;
    };
    TSnap Snap() const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        return {{bytes + offsetof(TCpu8050, A), bytes + sizeof record},
                {record.Ram, record.Ram + RamSize},
                Prescaler, MachineSteps, MachineCycles, InstrCounter, PenX, PenY, PenDown, PenIndex};
    }
    void Start(const TImage& image)
    {
        if (Cpu == &record)
            MachineStop(&record);
        InstrCounter = 0;
        Load(image);
        PlotterStart();
        LastXPhase = LastYPhase = 0;
        for (int i = 0; i < RamSize; ++i)
            record.Ram[i] = uint8_t(i * 37);
    }
};

TEST_F(CpuRunTest, BatchesLeaveTheMachineAsStepsDo)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TImage image;
        for (auto& b : image.bytes)
            b = uint8_t(rng());
        // STRT T first, so that the timer runs and interrupts; the entry at
        // 007 returns by RETR to keep the stack in use.
        image.At(0x000, {0x55});  // STRT T
        image.At(0x007, {0x93});  // RETR
        std::vector<uint64_t> sizes;
        for (int i = 0; i < 200; ++i)
            sizes.push_back(rng() % 3000 + 1);
        for (bool counted : {false, true}) {
            Start(image);
            lines.clear();
            std::vector<TSnap> expected;
            for (uint64_t size : sizes) {
                for (uint64_t i = 0; i < size; ++i) {
                    CpuStep();
                    if (counted)
                        ++InstrCounter;
                }
                expected.push_back(Snap());
            }
            const std::vector<std::string> stepLines = lines;
            Start(image);
            lines.clear();
            for (size_t i = 0; i < sizes.size(); ++i) {
                ASSERT_EQ(CpuRun(sizes[i], counted), sizes[i]);
                ASSERT_TRUE(Snap() == expected[i]) << "batch " << i << (counted ? " counted" : "");
            }
            EXPECT_EQ(lines, stepLines);
        }
    }
}

// The loop counts the prescaler down instead of adding to it: starting,
// stopping and reloading the timer, and JTF's own tick, must leave it where
// single steps do, wherever a batch begins or ends.
TEST_F(CpuRunTest, TheTimerStartedAndStoppedInsideABatchCountsAsStepsDo)
{
    const TImage image = TImage()
        .At(0x000, {0x55,         // 000 STRT T
                    0x17,         // 001 INC A
                    0x65,         // 002 STOP TCNT
                    0x17, 0x17,   // 003 INC A; INC A
                    0x55,         // 005 STRT T
                    0x04, 0x10})  // 006 JMP 010
        .At(0x007, {0x93})        // 007 RETR
        .At(0x010, {0x16, 0x14,   // 010 JTF 014
                    0x42,         // 012 MOV A,T
                    0x62,         // 013 MOV T,A
                    0x23, 0xF0,   // 014 MOV A,#F0h
                    0x62,         // 016 MOV T,A
                    0xB8, 0x30,   // 017 MOV R0,#30h
                    0xE8, 0x19,   // 019 DJNZ R0,019
                    0x04, 0x01}); // 01B JMP 001
    constexpr uint64_t total = 20000;
    Start(image);
    std::vector<TSnap> expected;
    for (uint64_t i = 0; i < total; ++i) {
        CpuStep();
        expected.push_back(Snap());
    }
    for (uint64_t size : {1u, 2u, 3u, 5u, 31u, 64u, 65u, 997u}) {
        SCOPED_TRACE("batches of " + std::to_string(size));
        Start(image);
        for (uint64_t done = 0; done + size <= total; done += size) {
            ASSERT_EQ(CpuRun(size), size);
            ASSERT_TRUE(Snap() == expected[done + size - 1]) << "after " << done + size;
        }
    }
}

TEST_F(CpuRunTest, TheGuardStopsBeforeItsAddressesAndRingsEachAddress)
{
    Load({
        0x17,        // 000 INC A
        0x18,        // 001 INC R0
        0x10,        // 002 INC @R0
        0x04, 0x00,  // 003 JMP 000
    });
    uint8_t stopAt[RomSize] = {};
    uint16_t ring[8] = {};
    TRunGuard guard;
    guard.StopAt = stopAt;
    guard.Ring = ring;
    guard.RingMask = 7;
    guard.RingFlag = 0x8000;
    stopAt[0x003] = 1;
    EXPECT_EQ(CpuRunGuarded(100, guard), 3u);
    EXPECT_EQ(record.PC, 0x003);
    EXPECT_EQ(ring[0], 0x8000);
    EXPECT_EQ(ring[2], 0x8002);
    EXPECT_EQ(CpuRunGuarded(100, guard), 0u);  // stands on it: the caller steps past
    CpuStep();
    stopAt[0x003] = 0;
    stopAt[0x002] = 1;
    EXPECT_EQ(CpuRunGuarded(100, guard), 2u);
    EXPECT_EQ(record.PC, 0x002);
    EXPECT_EQ(ring[5], 0x8001);
}

// A push hook that asks for a look ends the batch after the instruction
// whose interrupt entry pushed.
TEST_F(CpuRunTest, AStackPushThatAsksForALookEndsTheBatch)
{
    Load(TImage().At(0x000, {0x55, 0x04, 0x01})  // STRT T; JMP 001
                 .At(0x007, {0x93}));            // RETR
    static std::vector<uint8_t> pushed;
    pushed.clear();
    StackPushHook = [](uint8_t address) {
        pushed.push_back(address);
        CpuBreakRequest = true;
    };
    const uint64_t n = CpuRun(1000000);
    StackPushHook = nullptr;
    CpuBreakRequest = false;
    EXPECT_LT(n, 1000000u);
    EXPECT_EQ(record.PC, 0x007);
    EXPECT_EQ(pushed, (std::vector<uint8_t>{0x08, 0x09}));
    EXPECT_EQ(MachineSteps, n);
}

}  // namespace
