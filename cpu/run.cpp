// The batch loop: CpuStep's rules for many instructions at once, the
// handlers inlined through a switch made from the opcode map. The fields
// every instruction touches live in the loop's locals (TCore), so that a
// write to data memory does not force them to be read again; the rest stay
// in the record, reached through references. The handlers that call out
// run on *Cpu with the locals written back first.
#include "ops.h"

namespace {

// The hot fields by value, the others by reference into the record: the
// handlers see the names of TCpu8050.
struct TCore {
    uint8_t* Rom;
    uint8_t* Ram;
    uint8_t A, PSW, RB, MB, TimerRun, TimerIrq;
    int32_t PC;
    uint8_t &F1, &SavedMB, &T0, &T1, &P1, &P2, &P4, &P5, &P6, &P7, &INT, &BUS, &Timer, &IntEnable,
        &TimerIntEnable, &TF;

    explicit TCore(TCpu8050& r)
        : Rom(r.Rom), Ram(r.Ram), A(r.A), PSW(r.PSW), RB(r.RB), MB(r.MB), TimerRun(r.TimerRun),
          TimerIrq(r.TimerIrq), PC(r.PC), F1(r.F1), SavedMB(r.SavedMB), T0(r.T0), T1(r.T1), P1(r.P1),
          P2(r.P2), P4(r.P4), P5(r.P5), P6(r.P6), P7(r.P7), INT(r.INT), BUS(r.BUS), Timer(r.Timer),
          IntEnable(r.IntEnable), TimerIntEnable(r.TimerIntEnable), TF(r.TF)
    {
    }
    void Publish(TCpu8050& r) const
    {
        r.A = A;
        r.PSW = PSW;
        r.RB = RB;
        r.MB = MB;
        r.TimerRun = TimerRun;
        r.TimerIrq = TimerIrq;
        r.PC = PC;
    }
    void Collect(const TCpu8050& r)
    {
        A = r.A;
        PSW = r.PSW;
        RB = r.RB;
        MB = r.MB;
        TimerRun = r.TimerRun;
        TimerIrq = r.TimerIrq;
        PC = r.PC;
    }
};

template <bool Stopping, bool Ringing, bool Counting>
uint64_t Batch(uint64_t maxSteps, const TRunGuard* guard, bool counted)
{
    TCpu8050& record = *Cpu;
    TCore c(record);
    // The count and InstrCounter follow from the machine steps.
    const uint32_t counter = InstrCounter;
    const uint64_t first = MachineSteps;
    const uint64_t end = first + maxSteps;
    uint8_t prescaler = Prescaler;
    uint64_t steps = first;
    uint64_t cycles = MachineCycles;
    // In the middle of an instruction, which steps already counts.
    auto publish = [&]() __attribute__((always_inline)) {
        c.Publish(record);
        Prescaler = prescaler;
        MachineSteps = steps;
        MachineCycles = cycles;
        if (counted)
            InstrCounter = counter + uint32_t(steps - 1 - first);  // a report quotes those before it
    };
    const uint8_t* const stopAt = Stopping ? guard->StopAt : nullptr;
    uint16_t* const ring = Ringing ? guard->Ring : nullptr;
    const uint64_t ringMask = Ringing ? guard->RingMask : 0;
    const uint16_t ringFlag = Ringing ? guard->RingFlag : 0;
    uint64_t* const visits = Counting ? guard->Visits : nullptr;
    uint64_t* const taken = Counting ? guard->Taken : nullptr;

    while (steps != end) {
        const uint32_t pc = uint32_t(c.PC) & 0xFFF;
        const uint8_t op = c.Rom[pc];
        if constexpr (Stopping)
            if (stopAt[pc])
                break;
        if constexpr (Ringing)
            ring[steps & ringMask] = uint16_t(pc | ringFlag);
        if constexpr (Counting)
            ++visits[pc];
        c.PC = int32_t(pc + 1);
        TimerTicks(c, prescaler, TickCounts[op]);
        ++steps;
        cycles += CycleCounts[op];
        bool look = false, called = false;
        switch (op) {
#define P8050_RUN_I(h) h(c);
#define P8050_RUN_P(h) h(c); look = CpuBreakRequest;
#define P8050_RUN_O(h) publish(); h(record); c.Collect(record); prescaler = Prescaler; \
    look = CpuBreakRequest; called = true;
// Coverage: where a conditional jump went, decided for each opcode when the
// loop is made, so that other instructions pay nothing.
#define P8050_RUN_TAKEN(op)                                               \
    if constexpr (Counting && CpuConditionalJump(op))                     \
        taken[pc] += (uint32_t(c.PC) & 0xFFF) != ((pc + 2) & 0xFFF);
#define P8050_RUN_ROW(base, h0, h1, h2, h3, h4, h5, h6, h7)                                    \
    case base + 0: h0 P8050_RUN_TAKEN(base + 0) break; case base + 1: h1 P8050_RUN_TAKEN(base + 1) break; \
    case base + 2: h2 P8050_RUN_TAKEN(base + 2) break; case base + 3: h3 P8050_RUN_TAKEN(base + 3) break; \
    case base + 4: h4 P8050_RUN_TAKEN(base + 4) break; case base + 5: h5 P8050_RUN_TAKEN(base + 5) break; \
    case base + 6: h6 P8050_RUN_TAKEN(base + 6) break; case base + 7: h7 P8050_RUN_TAKEN(base + 7) break;
            P8050_OPCODE_MAP(P8050_RUN_ROW, P8050_RUN_I, P8050_RUN_P, P8050_RUN_O)
#undef P8050_RUN_ROW
#undef P8050_RUN_TAKEN
#undef P8050_RUN_O
#undef P8050_RUN_P
#undef P8050_RUN_I
        }
        if (c.TimerIrq) {
            cycles += 2;
            EnterTimerInterrupt(c);
            look |= CpuBreakRequest;
        }
        if (called && CpuAfterPortsHook) {
            publish();
            if (counted)
                InstrCounter = counter + uint32_t(steps - first);
            CpuAfterPortsHook();
            c.Collect(record);
            prescaler = Prescaler;
            look |= CpuBreakRequest;
        }
        if (look)
            break;
    }
    c.Publish(record);
    Prescaler = prescaler;
    MachineSteps = steps;
    MachineCycles = cycles;
    if (counted)
        InstrCounter = counter + uint32_t(steps - first);
    return steps - first;
}

} // namespace

uint64_t CpuRun(uint64_t maxSteps, bool counted) { return Batch<false, false, false>(maxSteps, nullptr, counted); }

namespace {

template <bool Counting>
uint64_t Guarded(uint64_t maxSteps, const TRunGuard& guard, bool counted)
{
    if (guard.StopAt)
        return guard.Ring ? Batch<true, true, Counting>(maxSteps, &guard, counted)
                          : Batch<true, false, Counting>(maxSteps, &guard, counted);
    return guard.Ring ? Batch<false, true, Counting>(maxSteps, &guard, counted)
                      : Batch<false, false, Counting>(maxSteps, &guard, counted);
}

} // namespace

uint64_t CpuRunGuarded(uint64_t maxSteps, const TRunGuard& guard, bool counted)
{
    return guard.Visits ? Guarded<true>(maxSteps, guard, counted) : Guarded<false>(maxSteps, guard, counted);
}
