// The batch loop: CpuStep's rules for many instructions at once, the
// handlers inlined into blocks made from the opcode map, each ending in the
// jump to the next instruction's block. The fields every instruction touches
// live in the loop's locals (TCore), so that a write to data memory does not
// force them to be read again; the rest stay in the record, reached through
// references. The handlers that call out run on *Cpu with the locals written
// back first. Each block's accounting is constants: its ticks count the
// timer's prescaler down, its cycles beyond one are added apart.
//
// One loop is made for each kind of guard, two a file (run.cpp,
// run_stops.cpp, run_ring.cpp, run_stops_ring.cpp), so that the compiler
// builds them side by side: each is a large function.
#pragma once

#include "ops.h"

namespace BatchLoop {


// The prescaler, as the loop keeps it, less Due (below): outside the
// loop's registers, since only a count of the timer or a call out needs it.
inline uint8_t PrescalerBase;

// TimerRun as the loop sees it: instead of adding each instruction's ticks
// and testing the low six bits, the loop counts down the ticks left before
// the timer's next count (Due). A stopped timer is never due; its prescaler
// stands in PrescalerBase. Writing it (STRT T, STOP TCNT) sets when the next
// count falls.
struct TTimerGate {
    static constexpr int64_t Never = int64_t(1) << 62;
    uint8_t& Run;  // the record's
    int64_t Due;

    void Load(uint8_t prescaler)
    {
        // The first of prescaler + 1, + 2, ... whose low six bits are 3Fh.
        Due = Run ? ((62 - prescaler) & 0x3F) + 1 : Never;
        PrescalerBase = uint8_t(Run ? prescaler + Due : prescaler);
    }
    uint8_t Prescaler() const { return uint8_t(Run ? PrescalerBase - Due : PrescalerBase); }
    TTimerGate& operator=(uint8_t run)
    {
        const uint8_t prescaler = Prescaler();
        Run = run;
        Load(prescaler);
        return *this;
    }
};

// The hot fields by value, the others by reference into the record: the
// handlers see the names of TCpu8050. The bank is kept as its first cell.
struct TCore {
    uint8_t* Rom;
    uint8_t* Ram;
    uint8_t* Bank;
    uint8_t A, PSW;
    TTimerGate TimerRun;
    uint32_t PC;
    uint8_t &MB, &TimerIrq, &F1, &SavedMB, &T0, &T1, &P1, &P2, &P4, &P5, &P6, &P7, &INT, &BUS, &Timer, &IntEnable,
        &TimerIntEnable, &TF;

    explicit TCore(TCpu8050& r)
        : Rom(r.Rom), Ram(r.Ram), TimerRun{r.TimerRun, 0}, MB(r.MB), TimerIrq(r.TimerIrq), F1(r.F1), SavedMB(r.SavedMB),
          T0(r.T0), T1(r.T1), P1(r.P1), P2(r.P2), P4(r.P4), P5(r.P5), P6(r.P6), P7(r.P7), INT(r.INT), BUS(r.BUS),
          Timer(r.Timer), IntEnable(r.IntEnable), TimerIntEnable(r.TimerIntEnable), TF(r.TF)
    {
        Collect(r);
    }
    void Publish(TCpu8050& r) const
    {
        r.A = A;
        r.PSW = PSW;
        r.RB = Bank != Ram ? 1 : 0;
        Prescaler = TimerRun.Prescaler();
        r.PC = int32_t(PC);
    }
    void Collect(const TCpu8050& r)
    {
        A = r.A;
        PSW = r.PSW;
        SetBank(*this, r.RB);
        TimerRun.Load(Prescaler);
        PC = uint32_t(r.PC);
    }
    friend P8050_INLINE uint8_t* BankCells(TCore& c) { return c.Bank; }
    friend P8050_INLINE void SetBank(TCore& c, uint8_t bank) { c.Bank = c.Ram + 24 * bank; }
};

// Where the batch stands: the steps left before the limit, counted down,
// and the limit, the step after which the loop must look (its end, or an
// interrupt to enter, a hook's stop request, a handler that called out).
// Cycles beyond one an instruction are added apart, so that one-cycle
// instructions add nothing.
struct TCount {
    uint64_t Limit;
    uint64_t Left;
    uint64_t Extra;
    uint64_t Steps() const { return Limit - Left; }
    void LookAfterThis()
    {
        Limit -= Left;
        Left = 0;
    }
};

// An instruction's ticks before its handler, and the count they bring in the
// rare case: with an overflow the interrupt is requested and the loop looks
// after this instruction.
template <unsigned Ticks>
P8050_INLINE void TickTimer(TCore& c, TCount& n)
{
    c.TimerRun.Due -= Ticks;
    if (c.TimerRun.Due > 0) [[likely]]
        return;
    if (!c.TimerRun.Run) {
        c.TimerRun.Due = TTimerGate::Never;
        return;
    }
    c.TimerRun.Due += 64;
    PrescalerBase = uint8_t(PrescalerBase + 64);
    if (++c.Timer == 0) {
        c.TF = 1;
        c.TimerIrq = 1;
        n.LookAfterThis();
    }
}

// Runs to the limit, each instruction's accounting made of constants of its
// handler's block; at the limit it enters the interrupt and goes on or
// returns. Labels as values (GCC and clang): each handler ends in the fetch
// and jump of the next, so that each jump is predicted apart.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
template <bool Stopping, bool Ringing, bool Counting>
uint64_t Batch(uint64_t maxSteps, const TRunGuard* guard, bool counted)
{
    if (maxSteps == 0)
        return 0;
    TCpu8050& record = *Cpu;
    TCore c(record);
    // The count and InstrCounter follow from the machine steps.
    const uint32_t counter = InstrCounter;
    const uint64_t first = MachineSteps;
    const uint64_t end = first + maxSteps;
    const uint64_t cycles = MachineCycles;
    // An interrupt already requested is entered after the first instruction.
    TCount n{c.TimerIrq ? first + 1 : end, c.TimerIrq ? 1 : maxSteps, 0};
    auto publishTime = [&]() __attribute__((always_inline)) {
        const uint64_t steps = n.Steps();
        MachineSteps = steps;
        MachineCycles = cycles + (steps - first) + n.Extra;
        return steps;
    };
    // In the middle of an instruction, which the steps already count.
    auto publish = [&]() __attribute__((always_inline)) {
        c.Publish(record);
        const uint64_t steps = publishTime();
        if (counted)
            InstrCounter = counter + uint32_t(steps - 1 - first);  // a report quotes those before it
    };
    const uint8_t* const stopAt = Stopping ? guard->StopAt : nullptr;
    uint16_t* const ring = Ringing ? guard->Ring : nullptr;
    const uint64_t ringMask = Ringing ? guard->RingMask : 0;
    const uint16_t ringFlag = Ringing ? guard->RingFlag : 0;
    uint64_t* const visits = Counting ? guard->Visits : nullptr;
    uint64_t* const taken = Counting ? guard->Taken : nullptr;

#define P8050_RUN_LABEL(base, k) &&L##base##_##k
#define P8050_RUN_LABEL_ROW(base, h0, h1, h2, h3, h4, h5, h6, h7)                                 \
    P8050_RUN_LABEL(base, 0), P8050_RUN_LABEL(base, 1), P8050_RUN_LABEL(base, 2),                   \
        P8050_RUN_LABEL(base, 3), P8050_RUN_LABEL(base, 4), P8050_RUN_LABEL(base, 5),               \
        P8050_RUN_LABEL(base, 6), P8050_RUN_LABEL(base, 7),
#define P8050_RUN_NONE(h)
    static const void* const handlers[256] = {
        P8050_OPCODE_MAP(P8050_RUN_LABEL_ROW, P8050_RUN_NONE, P8050_RUN_NONE, P8050_RUN_NONE)};
#undef P8050_RUN_NONE
#undef P8050_RUN_LABEL_ROW
    uint32_t pc;

#define P8050_RUN_NEXT                                             \
    if (n.Left == 0)                                               \
        goto look;                                                 \
    pc = c.PC & 0xFFF;                                             \
    if constexpr (Stopping)                                        \
        if (stopAt[pc])                                            \
            goto done;                                             \
    if constexpr (Ringing)                                         \
        ring[n.Steps() & ringMask] = uint16_t(pc | ringFlag);      \
    if constexpr (Counting)                                        \
        ++visits[pc];                                              \
    c.PC = pc + 1;                                                 \
    --n.Left;                                                      \
    goto* handlers[c.Rom[pc]];

    P8050_RUN_NEXT
#define P8050_RUN_I(h) h(c);
#define P8050_RUN_P(h) h(c); if (CpuBreakRequest) n.LookAfterThis();
// A handler that calls out runs on the record; the interrupt it may have
// requested is entered before whoever follows the ports looks.
#define P8050_RUN_O(h)                                                   \
    publish();                                                           \
    h(record);                                                           \
    c.Collect(record);                                                   \
    if (c.TimerIrq) {                                                    \
        n.Extra += 2;                                                    \
        EnterTimerInterrupt(c);                                          \
    }                                                                    \
    if (CpuAfterPortsHook) {                                             \
        c.Publish(record);                                               \
        const uint64_t steps = publishTime();                            \
        if (counted)                                                     \
            InstrCounter = counter + uint32_t(steps - first);            \
        CpuAfterPortsHook();                                             \
        c.Collect(record);                                               \
    }                                                                    \
    n.LookAfterThis();
// Coverage: where a conditional jump went, decided for each opcode when the
// loop is made, so that other instructions pay nothing.
#define P8050_RUN_TAKEN(op)                                               \
    if constexpr (Counting && CpuConditionalJump(op))                     \
        taken[pc] += (uint32_t(c.PC) & 0xFFF) != ((pc + 2) & 0xFFF);
#define P8050_RUN_CASE(base, k, h)                                   \
    L##base##_##k : TickTimer<TickCounts[base + k]>(c, n);           \
    n.Extra += CycleCounts[base + k] - 1;                             \
    h P8050_RUN_TAKEN(base + k) P8050_RUN_NEXT
#define P8050_RUN_ROW(base, h0, h1, h2, h3, h4, h5, h6, h7)                                        \
    P8050_RUN_CASE(base, 0, h0) P8050_RUN_CASE(base, 1, h1) P8050_RUN_CASE(base, 2, h2)         \
    P8050_RUN_CASE(base, 3, h3) P8050_RUN_CASE(base, 4, h4) P8050_RUN_CASE(base, 5, h5)         \
    P8050_RUN_CASE(base, 6, h6) P8050_RUN_CASE(base, 7, h7)
    P8050_OPCODE_MAP(P8050_RUN_ROW, P8050_RUN_I, P8050_RUN_P, P8050_RUN_O)
#undef P8050_RUN_ROW
#undef P8050_RUN_CASE
#undef P8050_RUN_TAKEN
#undef P8050_RUN_O
#undef P8050_RUN_P
#undef P8050_RUN_I

look:
    // Whatever set the limit, a stop request ends the batch here.
    if (c.TimerIrq) {
        n.Extra += 2;
        EnterTimerInterrupt(c);
    }
    if (!CpuBreakRequest && n.Limit != end) {
        n.Left = end - n.Limit;
        n.Limit = end;
        P8050_RUN_NEXT
    }
#undef P8050_RUN_NEXT
#undef P8050_RUN_LABEL
done: __attribute__((unused));
    c.Publish(record);
    const uint64_t steps = publishTime();
    if (counted)
        InstrCounter = counter + uint32_t(steps - first);
    return steps - first;
}
#pragma GCC diagnostic pop

// Made in the run*.cpp files.
extern template uint64_t Batch<false, false, false>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<false, false, true>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<false, true, false>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<false, true, true>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<true, false, false>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<true, false, true>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<true, true, false>(uint64_t, const TRunGuard*, bool);
extern template uint64_t Batch<true, true, true>(uint64_t, const TRunGuard*, bool);

} // namespace BatchLoop
