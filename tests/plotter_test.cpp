// The mechanism: stepper phases, the pen holder, the solenoid, the paper.
#include "cpu_fixture.h"

namespace {

constexpr uint32_t White = 0xFFFFFFFF;

class Plotter : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        Cpu = &record;
        PaperDestroy();
        PaperCreate();
    }
    void TearDown() override
    {
        PaperDestroy();
        CpuTest::TearDown();
    }
    static void Bus(uint8_t value)
    {
        Cpu->BUS = value;
        BusChanged();
    }
    static void BusSequence(std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            Bus(v);
    }
    static uint32_t PixelAt(int x, int y) { return Paper.Pixels[size_t(y) * TPaperImage::Width + x]; }
    static uint32_t Ink(int pen) { return PaperPixelOf(PenColors[pen]); }
};

TEST_F(Plotter, StepTableHoldsTheCycleOnly)
{
    int nonZero = 0;
    for (int i = 0; i < 256; ++i)
        nonZero += StepTable[i] != 0;
    EXPECT_EQ(nonZero, 8);
    const uint8_t cycle[] = {0x5, 0x9, 0xA, 0x6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(StepTable[cycle[(i + 1) % 4] * 16 + cycle[i]], 1);
        EXPECT_EQ(StepTable[cycle[(i + 3) % 4] * 16 + cycle[i]], 2);
    }
}

TEST_F(Plotter, BusZeroTouchesNothing)
{
    PenX = 7;
    PenDown = true;
    Paper.CurX = 3;
    Bus(0x00);
    EXPECT_EQ(PenX, 7);
    EXPECT_EQ(Paper.CurX, 3);
    int l, t, r, b;
    EXPECT_FALSE(PaperTakeDirty(l, t, r, b));
}

TEST_F(Plotter, BusZeroBeforeThePaperExists)
{
    PaperDestroy();
    Bus(0x00);
    Bus(0x55);  // drawing without paper is clipped away, not a crash
    PenDown = true;
    Bus(0x99);
    SUCCEED();
}

TEST_F(Plotter, PhaseCyclesStepBothAxesInBothSenses)
{
    LastXPhase = 0x5;
    BusSequence({0x06, 0x0A, 0x09, 0x05});
    EXPECT_EQ(PenX, 4);
    BusSequence({0x09, 0x0A, 0x06, 0x05});
    EXPECT_EQ(PenX, 0);

    LastYPhase = 0x5;
    BusSequence({0x90, 0xA0, 0x60, 0x50});
    EXPECT_EQ(PenY, 14);
    BusSequence({0x60, 0xA0, 0x90, 0x50, 0x60, 0xA0, 0x90, 0x50, 0x60, 0xA0, 0x90, 0x50, 0x60, 0xA0, 0x90, 0x50});
    EXPECT_EQ(PenY, -2);  // no bound upwards
}

TEST_F(Plotter, ZeroNibbleAndCycleJumpMakeNoStep)
{
    LastXPhase = 0x5;
    BusSequence({0x05, 0x00, 0x09});  // 5, no phase, 9: one step
    EXPECT_EQ(PenX, 0);
    EXPECT_EQ(PenIndex, 255);
    PenX = 30;
    LastXPhase = 0x5;
    Bus(0x0A);  // across the cycle
    EXPECT_EQ(PenX, 30);
    EXPECT_EQ(LastXPhase, 0xA);
}

TEST_F(Plotter, YOnlyWriteRepaintsTheCurrentPoint)
{
    LastXPhase = 0x5;
    LastYPhase = 0;
    PenX = 40;
    PenY = 50;
    PenDown = true;
    PaperMoveTo(40, 50);
    Bus(0x50);
    EXPECT_EQ(LastXPhase, 0x5);
    EXPECT_EQ(LastYPhase, 0x5);
    EXPECT_EQ(PenY, 50);
    EXPECT_EQ(PixelAt(40, 50), Ink(0));
}

TEST_F(Plotter, DiagonalStepDrawsOneLineBothEnds)
{
    LastXPhase = LastYPhase = 0x6;
    PenX = 100;
    PenY = 100;
    PaperMoveTo(100, 100);
    PenDown = true;
    Bus(0x55);  // X left, Y down
    EXPECT_EQ(PenX, 99);
    EXPECT_EQ(PenY, 101);
    EXPECT_EQ(PixelAt(100, 100), Ink(0));
    EXPECT_EQ(PixelAt(99, 101), Ink(0));
    EXPECT_EQ(PixelAt(99, 100), White);
    EXPECT_EQ(PixelAt(100, 101), White);
    int l, t, r, b;
    ASSERT_TRUE(PaperTakeDirty(l, t, r, b));
    EXPECT_EQ(l, 99);
    EXPECT_EQ(t, 100);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(b, 101);
    EXPECT_FALSE(PaperTakeDirty(l, t, r, b));
}

TEST_F(Plotter, PenUpMovesWithoutDrawing)
{
    LastXPhase = 0x5;
    PenX = 50;
    Bus(0x06);
    EXPECT_EQ(Paper.CurX, 51);
    EXPECT_EQ(PixelAt(51, 10), White);
}

TEST_F(Plotter, LeftStepAtTheStopTurnsTheHolder)
{
    LastXPhase = 0x6;
    Bus(0x05);
    EXPECT_EQ(PenX, 0);
    EXPECT_EQ(PenIndex, 255);
    EXPECT_EQ(PenIndex & 3, 3);  // red
    EXPECT_EQ(Paper.Color, PenColors[3]);
}

TEST_F(Plotter, OneExcursionIntoTheZoneTurnsOnce)
{
    PenX = 20;
    LastXPhase = 0x5;
    Bus(0x09);  // 20 -> 19
    EXPECT_EQ(PenIndex, 255);
    for (uint8_t p : {0x0A, 0x06, 0x05, 0x09, 0x0A, 0x06, 0x05, 0x09})
        Bus(p);
    EXPECT_EQ(PenX, 11);
    EXPECT_EQ(PenIndex, 255);
    PenX = 19;
    Bus(0x05);  // back right: 19 -> 20 clears the latch
    EXPECT_EQ(PenX, 20);
    EXPECT_FALSE(PenChangeLatch);
    Bus(0x09);  // 20 -> 19 again
    EXPECT_EQ(PenIndex, 254);
}

TEST_F(Plotter, FourChangesBringBackBlack)
{
    const int expected[] = {3, 2, 1, 0};
    LastXPhase = 0x5;
    for (int turn = 0; turn < 4; ++turn) {
        PenX = 20;
        PenChangeLatch = false;
        Bus(LastXPhase == 0x5 ? 0x09 : 0x05);
        if (LastXPhase == 0x9)
            LastXPhase = 0x5;
        EXPECT_EQ(PenIndex & 3, expected[turn]) << "turn " << turn;
    }
}

TEST_F(Plotter, PortOneBitsSetThePen)
{
    struct { uint8_t p1; bool before, after; } cases[] = {
        {0xFC, false, true}, {0xFE, true, false}, {0xFD, false, true}, {0xFF, true, true}, {0xFF, false, false},
    };
    for (auto& c : cases) {
        PenDown = c.before;
        Cpu->P1 = c.p1;
        PortP1Changed();
        EXPECT_EQ(PenDown, c.after) << std::hex << int(c.p1);
    }
    int l, t, r, b;
    EXPECT_FALSE(PaperTakeDirty(l, t, r, b));
}

TEST_F(Plotter, DrawingOffThePaperIsClipped)
{
    PenDown = true;
    PaperMoveTo(5, -3);
    PaperLineTo(5, 2);
    EXPECT_EQ(PixelAt(5, 0), Ink(0));
    EXPECT_EQ(PixelAt(5, 2), Ink(0));
    PaperMoveTo(-100000, -100000);
    PaperLineTo(-5, -5);
    PaperSetPixel(TPaperImage::Width, TPaperImage::Height, 0);
    PaperMoveTo(TPaperImage::Width - 5, 2);
    PaperLineTo(TPaperImage::Width + 10, 2);
    EXPECT_EQ(PixelAt(TPaperImage::Width - 1, 2), Ink(0));
}

TEST_F(Plotter, ResetReturnsToBlackAtTheHomePoint)
{
    PenX = 70;
    PenY = 80;
    PenIndex = 2;
    PenDown = true;
    PenChangeLatch = true;
    PaperSetColor(PenColors[2]);
    PaperMoveTo(70, 80);
    PaperLineTo(72, 80);
    PlotterReset();
    EXPECT_EQ(PenX, 0);
    EXPECT_EQ(PenY, 10);
    EXPECT_FALSE(PenDown);
    EXPECT_FALSE(PenChangeLatch);
    EXPECT_EQ(Paper.CurX, 0);
    EXPECT_EQ(Paper.CurY, 10);
    EXPECT_EQ(Paper.Color, PenColors[0]);
    EXPECT_EQ(PixelAt(71, 80), Ink(2));  // the drawing stays
}

// A firmware writing phases draws through the CPU: OUTL BUS,A and ANL P1.
TEST_F(Plotter, FirmwareDrawsThroughThePorts)
{
    CpuDone(&record);
    Load({
        0x99, 0xFD,        // ANL P1,#FDh   pen down
        0x23, 0x55,        // MOV A,#55h
        0x02,              // OUTL BUS,A    phases 5/5
        0x23, 0x66,        // MOV A,#66h
        0x02,              // OUTL BUS,A    right one, up one
        0x23, 0xAA,        // MOV A,#AAh
        0x02,              // OUTL BUS,A
    });
    PenX = 50;
    PenY = 50;
    PaperMoveTo(50, 50);
    Step(7);
    EXPECT_EQ(PenX, 52);
    EXPECT_EQ(PenY, 48);
    EXPECT_EQ(PixelAt(51, 49), Ink(0));
    EXPECT_EQ(PixelAt(52, 48), Ink(0));
}

// The counters stop at their limits instead of overflowing; steps back from
// the limit count again at once.
TEST_F(Plotter, PenCountersStopAtTheirLimits)
{
    PenX = INT32_MAX - 1;
    PenY = INT32_MAX - 1;
    LastXPhase = LastYPhase = 0x5;
    BusSequence({0x90, 0xA0, 0x60});   // Y forward (down the paper) three steps
    EXPECT_EQ(PenY, INT32_MAX);
    BusSequence({0x06, 0x0A, 0x09});   // X right three steps
    EXPECT_EQ(PenX, INT32_MAX);
    BusSequence({0x0A});               // X left one
    EXPECT_EQ(PenX, INT32_MAX - 1);

    PenY = INT32_MIN + 1;
    LastYPhase = 0x5;
    BusSequence({0x60, 0xA0, 0x90});   // Y back three steps
    EXPECT_EQ(PenY, INT32_MIN);
    BusSequence({0xA0});               // and forward one
    EXPECT_EQ(PenY, INT32_MIN + 1);
}

// A firmware that drives the carriage right and the paper up for ever, from
// near the counters' limits so that the limit comes after a few hundred steps
// instead of 2^31: the pen stays there, drawing off the paper, nothing wraps.
TEST_F(Plotter, FirmwareDrivingOneWayForEverStopsAtTheLimit)
{
    CpuDone(&record);
    Load({
        0x99, 0xFD,  // 000 ANL P1,#FDh  pen down
        0x23, 0x55,  // 002 MOV A,#55h
        0x02,        // 004 OUTL BUS,A
        0x23, 0x66,  // 005 MOV A,#66h    X right, Y up
        0x02,        // 007 OUTL BUS,A
        0x23, 0xAA,  // 008 MOV A,#AAh
        0x02,        // 00A OUTL BUS,A
        0x23, 0x99,  // 00B MOV A,#99h
        0x02,        // 00D OUTL BUS,A
        0x04, 0x02,  // 00E JMP 002
    });
    PenX = INT32_MAX - 100;
    PenY = INT32_MIN + 100;
    PaperMoveTo(PenX, PenY);
    Step(2000);      // 9 instructions a round of 4 steps: about 880 steps
    EXPECT_EQ(PenX, INT32_MAX);
    EXPECT_EQ(PenY, INT32_MIN);
    EXPECT_TRUE(PenDown);
    int l, t, r, b;
    EXPECT_FALSE(PaperTakeDirty(l, t, r, b));
}

}  // namespace
