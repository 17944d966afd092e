// The instructions, as short byte programs annotated with their mnemonics.
#include "cpu_fixture.h"
#include "opcodes.h"

#include <functional>

namespace {

using Ops = CpuTest;

// One row of a table that OpsTable::Run works through. A row is complete in itself: the code
// bytes, where they go, the state before and the checks after.
struct OpCase {
    const char* name;
    uint32_t at;                  // address of the first instruction
    std::vector<uint8_t> code;
    int steps;
    // May be null, in which case the program starts from the state after reset.
    std::function<void(TCpu8050&)> setup;
    // Called without a null test, so every row needs one.
    std::function<void(TCpu8050&)> check;
};

// Runs table rows one after another within one test, which is why it has to do between rows what
// SetUp and TearDown do between tests.
class OpsTable : public CpuTest {
protected:
    // Each case on a fresh CPU: its code at its address, its setup, its steps.
    void Run(const std::vector<OpCase>& cases)
    {
        for (const OpCase& c : cases) {
            // Adds the row's name to the message of a failing check, as the lambdas themselves do
            // not say which row they belong to.
            SCOPED_TRACE(c.name);
            // The previous row's machine is still running on the same record, and Load is about to
            // start it again.
            if (Cpu)
                MachineStop(Cpu);
            // Plotter state lives outside the record, so a pen lowered by one row would otherwise
            // carry over to the next.
            PlotterStart();
            LastXPhase = LastYPhase = 0;
            Load(TImage().At(c.at, c.code));
            // The start leaves PC at 000h, so a row placed elsewhere has to be pointed at its
            // code.
            Cpu->PC = int32_t(c.at);
            // Setup comes after Load and the new PC, so it can change registers, RAM and single
            // ROM bytes without being overwritten.
            if (c.setup)
                c.setup(*Cpu);
            for (int i = 0; i < c.steps; ++i)
                CpuStep();
            c.check(*Cpu);
        }
    }
};

// Register bank 1 starts at 18h, so R3 is 1Bh there and 03h in bank 0, and a row that selects the
// bank by hand sets both RB and bit 4 of PSW. A write to PSW keeps bit 3 set, which turns 17h into
// 1Fh. XCHD swaps the low halves only: 12h and 34h become 14h and 32h.
TEST_F(OpsTable, DataTransfer)
{
    // MOVP takes its page from PC after the fetch: at 1FFh that is 200h, so A = 10h reads 210h and
    // not 110h. MOVP3 reads page 3 from anywhere, whatever MB says. The table read adds no tick,
    // so the prescaler shows just the two of a one-byte instruction.
    Run({
        {"MOV A,#5Ah", 0, {0x23, 0x5A}, 1, nullptr,
         [](auto& c) { EXPECT_EQ(c.A, 0x5A); EXPECT_EQ(c.PC, 2); }},
        {"MOV R3,A bank 1", 0, {0xAB}, 1, [](auto& c) { c.A = 7; c.RB = 1; c.PSW |= 0x10; },
         [](auto& c) { EXPECT_EQ(c.Ram[0x1B], 7); EXPECT_EQ(c.Ram[0x03], 0xFF); }},
        {"MOV R3,A bank 0", 0, {0xAB}, 1, [](auto& c) { c.A = 7; },
         [](auto& c) { EXPECT_EQ(c.Ram[0x03], 7); EXPECT_EQ(c.Ram[0x1B], 0xFF); }},
        {"MOV @R1,A to FFh", 0, {0xA1}, 1, [](auto& c) { c.A = 0x42; c.Ram[1] = 0xFF; },
         [](auto& c) { EXPECT_EQ(c.Ram[0xFF], 0x42); }},
        {"MOV @R0,#33h", 0, {0xB0, 0x33}, 1, [](auto& c) { c.Ram[0] = 0x30; },
         [](auto& c) { EXPECT_EQ(c.Ram[0x30], 0x33); EXPECT_EQ(c.PC, 2); }},
        {"MOV R7,#0Ah; MOV A,R7", 0, {0xBF, 0x0A, 0xFF}, 2, nullptr,
         [](auto& c) { EXPECT_EQ(c.A, 0x0A); }},
        {"MOV PSW,A (17h); MOV A,PSW", 0, {0xD7, 0xC7}, 2, [](auto& c) { c.A = 0x17; },
         [](auto& c) { EXPECT_EQ(c.PSW, 0x1F); EXPECT_EQ(c.RB, 1); EXPECT_EQ(c.A, 0x1F); }},
        {"MOV PSW,A (00h)", 0, {0xD7}, 1, [](auto& c) { c.A = 0; c.PSW = 0x1F; c.RB = 1; },
         [](auto& c) { EXPECT_EQ(c.PSW, 0x08); EXPECT_EQ(c.RB, 0); }},
        {"XCH A,R2", 0, {0x2A}, 1, [](auto& c) { c.A = 1; c.Ram[2] = 2; },
         [](auto& c) { EXPECT_EQ(c.A, 2); EXPECT_EQ(c.Ram[2], 1); }},
        {"XCH A,@R0 naming R0 itself", 0, {0x20}, 1, [](auto& c) { c.A = 5; c.Ram[0] = 0; },
         [](auto& c) { EXPECT_EQ(c.A, 0); EXPECT_EQ(c.Ram[0], 5); }},
        {"XCHD A,@R0", 0, {0x30}, 1, [](auto& c) { c.A = 0x12; c.Ram[0] = 0x40; c.Ram[0x40] = 0x34; },
         [](auto& c) { EXPECT_EQ(c.A, 0x14); EXPECT_EQ(c.Ram[0x40], 0x32); }},
        {"MOVP A,@A at 1FFh reads page 2", 0x1FF, {0xA3}, 1,
         [](auto& c) { c.A = 0x10; c.Rom[0x110] = 0x11; c.Rom[0x210] = 0x22; },
         [](auto& c) { EXPECT_EQ(c.A, 0x22); }},
        {"MOVP3 A,@A", 0x855, {0xE3}, 1, [](auto& c) { c.A = 0x10; c.Rom[0x310] = 0x33; c.MB = 1; },
         [](auto& c) { EXPECT_EQ(c.A, 0x33); }},
        {"MOVP does not tick", 0x100, {0xA3}, 1, [](auto& c) { c.TimerRun = 1; },
         [](auto&) { EXPECT_EQ(Prescaler, 2); }},
    });
}

// The mask C0h picks CY (80h) and AC (40h). 01h + 0Fh carries out of the low half only and gives
// 40h, 80h + 80h out of the high half only and gives 80h, and 88h + 88h = 110h out of both and
// gives C0h. The INC and DEC rows check the wrap between FFh and 00h, which must not touch CY.
TEST_F(OpsTable, ArithmeticAndLogic)
{
    // RLC and RRC rotate through CY: 01h with CY set becomes 80h, and the bit shifted out sets CY
    // again. RL and RR leave the flags alone, so 81h becomes 03h or C0h with PSW still 08h. The
    // logic chain runs F0h AND 3Ch = 30h, OR 01h = 31h, XOR FFh = CEh; the cast is there because ~
    // works on an int.
    Run({
        {"ADD A,#0Fh", 0, {0x03, 0x0F}, 1, [](auto& c) { c.A = 1; },
         [](auto& c) { EXPECT_EQ(c.A, 0x10); EXPECT_EQ(c.PSW & 0xC0, 0x40); }},
        {"ADD A,#80h", 0, {0x03, 0x80}, 1, [](auto& c) { c.A = 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0); EXPECT_EQ(c.PSW & 0xC0, 0x80); }},
        {"ADD A,@R1", 0, {0x61}, 1, [](auto& c) { c.A = 0x88; c.Ram[1] = 0x50; c.Ram[0x50] = 0x88; },
         [](auto& c) { EXPECT_EQ(c.A, 0x10); EXPECT_EQ(c.PSW & 0xC0, 0xC0); }},
        {"ADDC A,R0 with CY", 0, {0x78}, 1, [](auto& c) { c.A = 0xFF; c.Ram[0] = 0; c.PSW |= 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0); EXPECT_EQ(c.PSW & 0xC0, 0xC0); }},
        {"ADDC A,R0 without CY", 0, {0x78}, 1, [](auto& c) { c.A = 0xFF; c.Ram[0] = 0; },
         [](auto& c) { EXPECT_EQ(c.A, 0xFF); EXPECT_EQ(c.PSW & 0xC0, 0); }},
        {"ADDC A,#", 0, {0x13, 0x01}, 1, [](auto& c) { c.A = 0x0E; c.PSW |= 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0x10); EXPECT_EQ(c.PSW & 0xC0, 0x40); }},
        {"INC A keeps CY", 0, {0x17}, 1, [](auto& c) { c.A = 0xFF; c.PSW |= 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0); EXPECT_EQ(c.PSW & 0x80, 0x80); }},
        {"DEC R7", 0, {0xCF}, 1, [](auto& c) { c.Ram[7] = 0; }, [](auto& c) { EXPECT_EQ(c.Ram[7], 0xFF); }},
        {"INC @R0", 0, {0x10}, 1, [](auto& c) { c.Ram[0] = 0x20; c.Ram[0x20] = 0xFF; },
         [](auto& c) { EXPECT_EQ(c.Ram[0x20], 0); EXPECT_EQ(c.PSW, 0x08); }},
        {"DEC A", 0, {0x07}, 1, [](auto& c) { c.A = 0; }, [](auto& c) { EXPECT_EQ(c.A, 0xFF); }},
        {"RLC A", 0, {0xF7}, 1, [](auto& c) { c.A = 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0); EXPECT_EQ(c.PSW & 0x80, 0x80); }},
        {"RRC A", 0, {0x67}, 1, [](auto& c) { c.A = 0x01; c.PSW |= 0x80; },
         [](auto& c) { EXPECT_EQ(c.A, 0x80); EXPECT_EQ(c.PSW & 0x80, 0x80); }},
        {"RL A", 0, {0xE7}, 1, [](auto& c) { c.A = 0x81; },
         [](auto& c) { EXPECT_EQ(c.A, 0x03); EXPECT_EQ(c.PSW, 0x08); }},
        {"RR A", 0, {0x77}, 1, [](auto& c) { c.A = 0x81; },
         [](auto& c) { EXPECT_EQ(c.A, 0xC0); EXPECT_EQ(c.PSW, 0x08); }},
        {"SWAP A", 0, {0x47}, 1, [](auto& c) { c.A = 0x3C; }, [](auto& c) { EXPECT_EQ(c.A, 0xC3); }},
        {"CPL A; CLR A", 0, {0x37}, 1, [](auto& c) { c.A = 0x0F; }, [](auto& c) { EXPECT_EQ(c.A, 0xF0); }},
        {"ANL A,#; ORL A,R1; XRL A,@R0", 0, {0x53, 0x3C, 0x49, 0xD0}, 3,
         [](auto& c) { c.A = 0xF0; c.Ram[1] = 0x01; c.Ram[0] = 0x40; c.Ram[0x40] = 0xFF; },
         [](auto& c) { EXPECT_EQ(c.A, uint8_t(~0x31)); }},
    });
}

// JMP and CALL take address bits 8 to 10 from the top three bits of the opcode, and MB adds bit
// 11: 04h 00h with MB = 1 goes to 800h. Conditional jumps ignore MB and use the page of the
// address after their operand. At 1FDh that address is 1FFh, so the target is 110h; at 1FEh it is
// 200h, so the target is 210h.
TEST_F(OpsTable, Branches)
{
    // DJNZ decrements before it tests, so 01h falls through and 00h becomes FFh and jumps. JMPP at
    // 3FFh sees PC 400h, reads 80h from 405h and stays on page 4, giving 480h. For RETR, the
    // stacked D3h supplies the flags Dh, with the bank bit among them, and address bits 3h, while
    // MB comes back from SavedMB.
    Run({
        {"JMP 000h with MB=1", 0, {0x04, 0x00}, 1, [](auto& c) { c.MB = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x800); }},
        {"JMP 7FFh", 0, {0xE4, 0xFF}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.PC, 0x7FF); }},
        {"CALL 345h at 123h", 0x123, {0x74, 0x45}, 1, [](auto& c) { c.PSW = 0xA9; },
         [](auto& c) {
             EXPECT_EQ(c.PC, 0x345);
             // CALL at 123h returns to 125h, past its operand. With SP 1 the entry begins at 0Ah.
             EXPECT_EQ(c.Ram[0x0A], 0x25);
             // The upper half is that of PSW A9h, the lower half is bits 8 to 11 of 125h.
             EXPECT_EQ(c.Ram[0x0B], 0xA1);
             EXPECT_EQ(c.PSW, 0xAA);
         }},
        {"JZ at 1FDh", 0x1FD, {0xC6, 0x10}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.PC, 0x110); }},
        {"JZ at 1FEh", 0x1FE, {0xC6, 0x10}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.PC, 0x210); }},
        {"JZ at 1FFh", 0x1FF, {0xC6, 0x10}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.PC, 0x210); }},
        {"JZ not taken still fetches", 0x100, {0xC6, 0x10}, 1, [](auto& c) { c.A = 1; c.TimerRun = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x102); EXPECT_EQ(Prescaler, 3); }},
        {"SEL MB1; JNZ at 101h stays in bank 0", 0x100, {0xF5, 0x96, 0x20}, 2, [](auto& c) { c.A = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x120); }},
        {"JTF taken clears TF", 0, {0x16, 0x40}, 1, [](auto& c) { c.TF = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x040); EXPECT_EQ(c.TF, 0); }},
        {"JTF loses the overflow of its own operand fetch", 0x200, {0x16, 0x40}, 1,
         [](auto& c) { c.TimerRun = 1; c.Timer = 0xFF; Prescaler = 0x3C; },
         [](auto& c) {
             // The operand fetch overflows the timer after JTF has tested TF, and JTF then clears
             // the flag that this set.
             EXPECT_EQ(c.TF, 0);
             EXPECT_EQ(c.PC, 0x007);  // the interrupt request survives
             // The saved address is 202h, so the jump was not taken; a taken one would have left
             // 40h here.
             EXPECT_EQ(c.Ram[0x08], 0x02);
         }},
        {"DJNZ R2 from 01h falls through", 0, {0xEA, 0x00}, 1, [](auto& c) { c.Ram[2] = 1; },
         [](auto& c) { EXPECT_EQ(c.Ram[2], 0); EXPECT_EQ(c.PC, 2); }},
        {"DJNZ R2 from 00h jumps", 0, {0xEA, 0x30}, 1, [](auto& c) { c.Ram[2] = 0; },
         [](auto& c) { EXPECT_EQ(c.Ram[2], 0xFF); EXPECT_EQ(c.PC, 0x30); }},
        {"JMPP @A at 3FFh uses page 4", 0x3FF, {0xB3}, 1,
         [](auto& c) { c.A = 0x05; c.Rom[0x405] = 0x80; c.Rom[0x305] = 0x11; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x480); EXPECT_EQ(c.PSW, 0x08); }},
        {"RET with SP 0 takes entry 7", 0, {0x83}, 1,
         [](auto& c) { c.PSW = 0x08; c.Ram[0x16] = 0x34; c.Ram[0x17] = 0xF2; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x234); EXPECT_EQ(c.PSW, 0x0F); }},
        {"RETR restores flags, bank and MB", 0, {0x93}, 1,
         [](auto& c) { c.PSW = 0x09; c.Ram[8] = 0x10; c.Ram[9] = 0xD3; c.SavedMB = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 0x310); EXPECT_EQ(c.PSW, 0xD8); EXPECT_EQ(c.RB, 1); EXPECT_EQ(c.MB, 1); }},
    });
}

// Each condition taken and not taken: {opcode, setup for taken, setup for not}.
struct Condition {
    const char* name;
    uint8_t opcode;
    std::function<void(TCpu8050&)> taken, notTaken;
};

// The opcodes are patched into the running machine's ROM one at a time, so a single Load serves
// the whole table. The state is not reset between rows: each setup writes the field its own jump
// tests.
TEST_F(Ops, ConditionalJumpsTestTheirCondition)
{
    const Condition conditions[] = {
        {"JB0", 0x12, [](auto& c) { c.A = 0x01; }, [](auto& c) { c.A = 0xFE; }},
        {"JB7", 0xF2, [](auto& c) { c.A = 0x80; }, [](auto& c) { c.A = 0x7F; }},
        {"JB4", 0x92, [](auto& c) { c.A = 0x10; }, [](auto& c) { c.A = 0xEF; }},
        {"JC", 0xF6, [](auto& c) { c.PSW |= 0x80; }, [](auto&) {}},
        {"JNC", 0xE6, [](auto&) {}, [](auto& c) { c.PSW |= 0x80; }},
        {"JZ", 0xC6, [](auto& c) { c.A = 0; }, [](auto& c) { c.A = 1; }},
        {"JNZ", 0x96, [](auto& c) { c.A = 0x80; }, [](auto& c) { c.A = 0; }},
        {"JT0", 0x36, [](auto& c) { c.T0 = 1; }, [](auto& c) { c.T0 = 0; }},
        {"JNT0", 0x26, [](auto& c) { c.T0 = 0; }, [](auto& c) { c.T0 = 1; }},
        {"JT1", 0x56, [](auto& c) { c.T1 = 1; }, [](auto& c) { c.T1 = 0; }},
        {"JNT1", 0x46, [](auto& c) { c.T1 = 0; }, [](auto& c) { c.T1 = 1; }},
        {"JF0", 0xB6, [](auto& c) { c.PSW |= 0x20; }, [](auto&) {}},
        {"JF1", 0x76, [](auto& c) { c.F1 = 1; }, [](auto& c) { c.F1 = 0; }},
        {"JNI", 0x86, [](auto& c) { c.INT = 1; }, [](auto& c) { c.INT = 0; }},
    };
    Load(TImage());
    for (const Condition& k : conditions) {
        for (bool take : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.name << (take ? " taken" : " not taken"));
            record.Rom[0x300] = k.opcode;
            // The operand 77h on page 3 gives 377h, which cannot be mistaken for the address after
            // the jump, 302h.
            record.Rom[0x301] = 0x77;
            record.PC = 0x300;
            // JC, JNC and JF0 have empty setups that count on CY and F0 being clear, so the
            // previous row's flags must go.
            record.PSW = 0x08;
            (take ? k.taken : k.notTaken)(record);
            Step();
            EXPECT_EQ(record.PC, take ? 0x377 : 0x302);
        }
    }
}

// A bus access has to reach the plotter even when the value on BUS does not change. The rows
// therefore set a phase variable to something else than BUS says: LastXPhase goes from 0 to 5 only
// if the access was passed on. The INS row does the same for a read, through LastYPhase. ORL
// P1,#00h likewise leaves P1 at FEh and must still lift the pen.
TEST_F(OpsTable, PortsAndExpander)
{
    // P2 is a single field shared by host and firmware: a host byte of 41h ORed with 80h reads
    // back as C1h. MOVD moves all eight bits of A, so 3Ch survives the round trip, whereas ANLD P4
    // clears the upper half, and F5h with A = FFh becomes 05h.
    Run({
        {"OUTL BUS,A with the same value still reaches the plotter", 0, {0x02}, 1,
         [](auto& c) { c.A = 0x55; c.BUS = 0x55; LastXPhase = 0; },
         [](auto&) { EXPECT_EQ(LastXPhase, 5); EXPECT_EQ(PenX, 0); }},
        {"INS A,BUS reads and reaches the plotter", 0, {0x08}, 1,
         [](auto& c) { c.BUS = 0x66; LastXPhase = 6; LastYPhase = 0; },
         [](auto& c) { EXPECT_EQ(c.A, 0x66); EXPECT_EQ(LastYPhase, 6); EXPECT_EQ(PenX, 0); }},
        {"ORL BUS,#; ANL BUS,#", 0, {0x88, 0x50, 0x98, 0xF5}, 2, [](auto& c) { c.BUS = 0x05; },
         [](auto& c) { EXPECT_EQ(c.BUS, 0x55); }},
        {"ORL P1,#00h still sets the pen from P1", 0, {0x89, 0x00}, 1,
         [](auto& c) { c.P1 = 0xFE; PenDown = true; }, [](auto&) { EXPECT_FALSE(PenDown); }},
        {"ANL P1,#FDh lowers the pen", 0, {0x99, 0xFD}, 1, nullptr,
         [](auto& c) { EXPECT_EQ(c.P1, 0xFD); EXPECT_TRUE(PenDown); }},
        {"IN A,P1 after reset", 0, {0x09}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.A, 0xFF); }},
        {"OUTL P1,A; IN A,P1", 0, {0x39, 0x27, 0x09}, 3, [](auto& c) { c.A = 0x5A; },
         [](auto& c) { EXPECT_EQ(c.A, 0x5A); }},
        {"IN A,P2 sees the host byte", 0, {0x0A}, 1, [](auto& c) { c.P2 = 0x41; c.INT = 1; },
         [](auto& c) { EXPECT_EQ(c.A, 0x41); }},
        {"the firmware's P2 write replaces the host byte", 0, {0x8A, 0x80, 0x0A}, 2,
         [](auto& c) { c.P2 = 0x41; }, [](auto& c) { EXPECT_EQ(c.A, 0xC1); }},
        {"OUTL P2,A; ANL P2,#", 0, {0x3A, 0x9A, 0x0F}, 2, [](auto& c) { c.A = 0x3C; },
         [](auto& c) { EXPECT_EQ(c.P2, 0x0C); }},
        {"MOVD P5,A; CLR A; MOVD A,P5", 0, {0x3D, 0x27, 0x0D}, 3, [](auto& c) { c.A = 0x3C; },
         [](auto& c) { EXPECT_EQ(c.A, 0x3C); EXPECT_EQ(c.P5, 0x3C); }},
        {"ANLD P4,A", 0, {0x9C}, 1, [](auto& c) { c.P4 = 0xF5; c.A = 0xFF; },
         [](auto& c) { EXPECT_EQ(c.P4, 0x05); }},
        {"EN I with INT=1 takes no interrupt", 0, {0x05, 0x00}, 2, [](auto& c) { c.INT = 1; },
         [](auto& c) { EXPECT_EQ(c.PC, 2); EXPECT_EQ(c.IntEnable, 1); }},
    });
}

// An instruction's ticks come before its effect. STRT T therefore counts none of its own, STOP
// TCNT still counts its two, and the NOP after it adds nothing, which leaves the prescaler at 2.
// MOV A,T with the prescaler at 3Eh reads 6 where the timer held 5.
TEST_F(OpsTable, TimerControlAndFlags)
{
    // MOV T,A replaces the timer but not the prescaler, which goes from 3Dh to 3Fh by the
    // instruction's own ticks. After SEL RB1, B8h writes to R0 of bank 1, at 18h. CLR C and CLR F0
    // take 80h and 20h out of EFh and leave 4Fh, so AC, the bank bit's zero and SP stay as they
    // were.
    Run({
        {"STRT T; STOP TCNT keeps timer and prescaler", 0, {0x55, 0x65, 0x00}, 3, nullptr,
         [](auto& c) { EXPECT_EQ(Prescaler, 2); EXPECT_EQ(c.TimerRun, 0); }},
        {"MOV T,A keeps the prescaler", 0, {0x62}, 1, [](auto& c) { c.A = 0x80; c.TimerRun = 1; Prescaler = 0x3D; },
         [](auto& c) { EXPECT_EQ(c.Timer, 0x80); EXPECT_EQ(Prescaler, 0x3F); }},
        {"MOV A,T after its own ticks", 0, {0x42}, 1, [](auto& c) { c.Timer = 5; c.TimerRun = 1; Prescaler = 0x3E; },
         [](auto& c) { EXPECT_EQ(c.A, 6); }},
        {"STRT CNT leaves the timer stopped", 0, {0x45, 0x00, 0x00}, 3, nullptr,
         [](auto& c) { EXPECT_EQ(c.TimerRun, 0); EXPECT_EQ(Prescaler, 0); }},
        {"SEL RB1", 0, {0xD5, 0xB8, 0x11}, 2, nullptr,
         [](auto& c) { EXPECT_EQ(c.PSW, 0x18); EXPECT_EQ(c.Ram[0x18], 0x11); }},
        {"SEL RB1; SEL RB0", 0, {0xD5, 0xC5}, 2, nullptr, [](auto& c) { EXPECT_EQ(c.PSW, 0x08); EXPECT_EQ(c.RB, 0); }},
        {"SEL MB1 leaves PC", 0, {0xF5}, 1, nullptr, [](auto& c) { EXPECT_EQ(c.MB, 1); EXPECT_EQ(c.PC, 1); }},
        {"CPL C/F0/F1 twice", 0, {0xA7, 0x95, 0xB5, 0xA7, 0x95, 0xB5}, 6, [](auto& c) { c.PSW = 0xA8; c.F1 = 1; },
         [](auto& c) { EXPECT_EQ(c.PSW, 0xA8); EXPECT_EQ(c.F1, 1); }},
        {"CLR C, CLR F0, CLR F1", 0, {0x97, 0x85, 0xA5}, 3, [](auto& c) { c.PSW = 0xEF; c.F1 = 1; },
         [](auto& c) { EXPECT_EQ(c.PSW, 0x4F); EXPECT_EQ(c.F1, 0); }},
        {"EN TCNTI; DIS I", 0, {0x25, 0x15}, 2, [](auto& c) { c.IntEnable = 1; },
         [](auto& c) { EXPECT_EQ(c.TimerIntEnable, 1); EXPECT_EQ(c.IntEnable, 0); }},
    });
}

// An opcode that writes a report line, and the text that line has to begin with.
struct Report {
    uint8_t opcode;
    const char* text;
};

TEST_F(Ops, ReportingInstructionsChangeNothingButPc)
{
    std::vector<Report> reports = {
        {0x57, "Oh shit, DAA A instruction is not finished."}, {0x80, "MOVX A,@R0 instruction is not finished."},
        {0x81, "MOVX A,@R1 instruction is not finished."},     {0x90, "MOVX @R0,A instruction is not finished."},
        {0x91, "MOVX @R1,A instruction is not finished."},     {0x9D, "ANLD P5,A instruction is not finished."},
        {0x9E, "ANLD P6,A instruction is not finished."},      {0x9F, "ANLD P7,A instruction is not finished."},
        {0x8C, "ORLD P4,A instruction is not finished."},      {0x8D, "ORLD P5,A instruction is not finished."},
        {0x8E, "ORLD P6,A instruction is not finished."},      {0x8F, "ORLD P7,A instruction is not finished."},
        {0x45, "STRT CNT"},                                     {0x75, "ENT0 CLK not finished"},
    };
    // The undefined opcodes share one text, so they are added from the table instead of being
    // written out.
    for (uint8_t op : UndefinedOpcodes)
        reports.push_back({op, "Unknown opcode"});
    // The list above has 14 rows, so this also holds UndefinedOpcodes to 26 entries.
    ASSERT_EQ(reports.size(), 40u);

    Load(TImage());
    for (const Report& r : reports) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(r.opcode));
        // The machine runs on from row to row, so the lines of the previous opcode have to go
        // before the count is checked.
        lines.clear();
        record.Rom[0x200] = r.opcode;
        record.PC = 0x200;
        record.A = 0x5A;
        record.PSW = 0x08;
        record.P4 = record.P5 = record.P6 = record.P7 = 0xC3;
        // The whole RAM is copied before the step, so a push to the stack would show up as well as
        // a stray data write.
        std::vector<uint8_t> ram(record.Ram, record.Ram + RamSize);
        InstrCounter = 12;
        Step();
        ASSERT_EQ(lines.size(), 1u);
        // PC has moved past the opcode when the line is written, so 200h is reported as 201h.
        EXPECT_EQ(lines[0], std::string(r.text) + " Address:201, after 12");
        EXPECT_EQ(record.PC, 0x201);
        EXPECT_EQ(record.A, 0x5A);
        EXPECT_EQ(record.PSW, 0x08);
        EXPECT_EQ(record.P4 & record.P5 & record.P6 & record.P7, 0xC3);
        EXPECT_EQ(std::vector<uint8_t>(record.Ram, record.Ram + RamSize), ram);
    }
}

}  // namespace
