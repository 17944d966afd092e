// The Intel 8050 core: one state record, the instruction cycle, the timer,
// the stack and the 256 opcode handlers. Plain C++; the front end reaches in
// through a few hooks and globals declared here.
#pragma once

#include <cstdint>
#include <string>

constexpr int RomSize = 4096;
constexpr int RamSize = 256;

struct TCpu8050 {
    uint8_t* Rom;           // program memory, 000h-FFFh, owned
    uint8_t* Ram;           // data memory, 00h-FFh, owned
    uint8_t A;
    int32_t PC;             // next byte to fetch; may stand at 1000h after the top byte
    uint8_t PSW;            // CY AC F0 BS 1 SP2 SP1 SP0
    uint8_t F1;
    uint8_t MB;             // bit 11 of JMP and CALL targets
    uint8_t SavedMB;        // MB when the timer interrupt was entered
    uint8_t RB;             // register bank, always PSW bit 4
    uint8_t T0;
    uint8_t T1;
    uint8_t P1;
    uint8_t P2;
    uint8_t P4;
    uint8_t P5;
    uint8_t P6;
    uint8_t P7;
    uint8_t INT;            // host strobe, tested only by JNI
    uint8_t BUS;            // low nibble: X stepper phase, high nibble: Y
    uint8_t Timer;
    uint8_t IntEnable;      // written, never read: INT is not vectored
    uint8_t TimerIntEnable; // written, never read: overflows always interrupt
    uint8_t TF;
    uint8_t TimerIrq;
    uint8_t TimerRun;
};

// PSW bits
constexpr uint8_t PswCY = 0x80;
constexpr uint8_t PswAC = 0x40;
constexpr uint8_t PswF0 = 0x20;
constexpr uint8_t PswBS = 0x10;

// Every handler works on the record it is given: the table's callers pass
// *Cpu, the batch loop (CpuRun) a copy of it held in its locals.
using TOpHandler = void (*)(TCpu8050& c);

extern TCpu8050* Cpu;
extern uint8_t Prescaler;
extern TOpHandler OpcodeTable[256];

// True once CpuInit has loaded a whole image and reset the CPU. Commands that
// execute refuse to run while it is false: the fields were never reset.
extern bool FirmwareLoaded;

// The front end's counter and stop request. They live with the core because
// every report line quotes the counter.
extern uint32_t InstrCounter;
extern uint8_t StopFlag;

// Machine time: every instruction that runs, whoever runs it (Step, Run, Fast
// Run, Eval n, the print feed, the debugger), and the machine cycles they take
// by the datasheet: 2 for every two-byte instruction and for MOVX, IN, OUTL,
// INS, MOVP, MOVP3, MOVD, ANLD, ORLD, RET, RETR and JMPP, else 1; entering the
// timer interrupt adds 2 (it is a forced CALL). The timer keeps its own rule,
// a tick per instruction plus one per byte fetched, so its count is not
// derived from these. CpuInit zeroes both; Reset CPU does not: time goes on.
extern uint64_t MachineSteps;
extern uint64_t MachineCycles;
// Machine cycles per opcode, sixteen a row.
inline constexpr uint8_t CycleCounts[256] = {
    /* 00 */ 1, 1, 2, 2, 2, 1, 1, 1,  2, 2, 2, 1, 2, 2, 2, 2,
    /* 10 */ 1, 1, 2, 2, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 20 */ 1, 1, 1, 2, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 30 */ 1, 1, 2, 1, 2, 1, 2, 1,  1, 2, 2, 1, 2, 2, 2, 2,
    /* 40 */ 1, 1, 1, 2, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 50 */ 1, 1, 2, 2, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 60 */ 1, 1, 1, 1, 2, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 70 */ 1, 1, 2, 1, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* 80 */ 2, 2, 1, 2, 2, 1, 2, 1,  2, 2, 2, 1, 2, 2, 2, 2,
    /* 90 */ 2, 2, 2, 2, 2, 1, 2, 1,  2, 2, 2, 1, 2, 2, 2, 2,
    /* A0 */ 1, 1, 1, 2, 2, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* B0 */ 2, 2, 2, 2, 2, 1, 2, 1,  2, 2, 2, 2, 2, 2, 2, 2,
    /* C0 */ 1, 1, 1, 1, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* D0 */ 1, 1, 2, 2, 2, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,
    /* E0 */ 1, 1, 1, 2, 2, 1, 2, 1,  2, 2, 2, 2, 2, 2, 2, 2,
    /* F0 */ 1, 1, 2, 1, 2, 1, 2, 1,  1, 1, 1, 1, 1, 1, 1, 1,
};

// How the core reaches the plotter: after every write to the BUS port (and
// INS A,BUS) and to port 1. Set by whoever assembles the machine
// (MachineStart); either may be null, and the core then drives no mechanism.
extern void (*BusChangedHook)();
extern void (*PortP1ChangedHook)();

// How the core reaches the front end from ReportMessage. Either may be null.
extern void (*RefreshHook)();
extern void (*AppendLineHook)(const std::string& line);
// Above zero while ReportMessage runs the hooks: the front end may pump events
// there, and commands arriving then are in the middle of a step.
extern int ReportDepth;

// Allocates the memories into cpu (which Cpu must point to), builds the
// opcode table, loads the image and resets. Raises EPlatformError when the
// image is missing, unreadable or shorter than 4096 bytes; the CPU is then not
// reset and FirmwareLoaded stays false.
void CpuInit(TCpu8050* cpu, const std::string& romPath = "pltrom.bin");
void CpuReset();
void CpuDone(TCpu8050* cpu);

// One instruction with every rule of the instruction cycle: the timer's
// ticks, the machine time, the handler, the timer interrupt.
void CpuStep();

// Up to maxSteps instructions, each exactly as CpuStep runs it, with the hot
// state in locals: the loop every run of many instructions uses. Counted:
// each adds one to InstrCounter, as Run counts (a report in the middle quotes
// the count before its instruction). Returns the number run; fewer only when
// a hook asked for a look (CpuBreakRequest) in the instruction that came last.
uint64_t CpuRun(uint64_t maxSteps, bool counted = false);

// What a guarded batch watches for besides its count. StopAt (per address),
// when set, ends the batch before an instruction whose byte there is
// non-zero, the first one of the batch included. Ring, when set, gets the
// address of each instruction, or'ed with RingFlag, at MachineSteps &
// RingMask before it runs. Visits, when set, counts each instruction at its
// address, and Taken, at a conditional jump's, each time it jumped: code
// coverage, inside the batch.
struct TRunGuard {
    const uint8_t* StopAt = nullptr;
    uint16_t* Ring = nullptr;
    uint64_t RingMask = 0;
    uint16_t RingFlag = 0;
    uint64_t* Visits = nullptr;
    uint64_t* Taken = nullptr;
};

// The conditional jumps: JBb (x2h), JTF, JNT0, JT0, JNT1, JT1, JF1, JNI, JNZ,
// JF0, JZ, JNC, JC (x6h but 06h, 66h, A6h and D6h) and DJNZ (E8h-EFh).
constexpr bool CpuConditionalJump(uint8_t op)
{
    return (op & 0x1F) == 0x12 || (op & 0xF8) == 0xE8
        || ((op & 0x0F) == 0x06 && op != 0x06 && op != 0x66 && op != 0xA6 && op != 0xD6);
}
uint64_t CpuRunGuarded(uint64_t maxSteps, const TRunGuard& guard, bool counted = false);

// Set by a hook (a port write, a stack push) that needs the run to stop
// after the instruction now running: CpuRun returns after it. Whoever reads
// it clears it.
extern bool CpuBreakRequest;
// While set, the batch loop calls it after every instruction that writes a
// port (BUS, P1, P2), reads BUS or reports, once the instruction is done, with
// the machine in Cpu: whatever follows the ports after each instruction
// looks only there, since nothing else changes them. It may ask for a stop
// (CpuBreakRequest). CpuStep never calls it.
extern void (*CpuAfterPortsHook)();
// Sets CpuAfterPortsHook for a scope and clears it however the scope ends,
// so that a report that throws cannot leave it pointing into a finished run.
struct TAfterPortsScope {
    explicit TAfterPortsScope(void (*hook)()) { CpuAfterPortsHook = hook; }
    ~TAfterPortsScope() { CpuAfterPortsHook = nullptr; }
    TAfterPortsScope(const TAfterPortsScope&) = delete;
    TAfterPortsScope& operator=(const TAfterPortsScope&) = delete;
};
// Before each cell a stack push writes (CALL, entering the interrupt), with
// its address and the old value still in it. Null: nobody watches.
extern void (*StackPushHook)(uint8_t address);

// Ticks of the timer's prescaler taken before the handler runs: one for the
// step and one for each byte fetched. JTF takes its operand's tick itself,
// after it has read TF. Sixteen a row.
inline constexpr uint8_t TickCounts[256] = {
    /* 00 */ 2, 2, 2, 3, 3, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 10 */ 2, 2, 3, 3, 3, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 20 */ 2, 2, 2, 3, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 30 */ 2, 2, 3, 2, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 40 */ 2, 2, 2, 3, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 50 */ 2, 2, 3, 3, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 60 */ 2, 2, 2, 2, 3, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 70 */ 2, 2, 3, 2, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* 80 */ 2, 2, 2, 2, 3, 2, 3, 2,  3, 3, 3, 2, 2, 2, 2, 2,
    /* 90 */ 2, 2, 3, 2, 3, 2, 3, 2,  3, 3, 3, 2, 2, 2, 2, 2,
    /* A0 */ 2, 2, 2, 2, 3, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* B0 */ 3, 3, 3, 2, 3, 2, 3, 2,  3, 3, 3, 3, 3, 3, 3, 3,
    /* C0 */ 2, 2, 2, 2, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* D0 */ 2, 2, 3, 3, 3, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    /* E0 */ 2, 2, 2, 2, 3, 2, 3, 2,  3, 3, 3, 3, 3, 3, 3, 3,
    /* F0 */ 2, 2, 3, 2, 3, 2, 3, 2,  2, 2, 2, 2, 2, 2, 2, 2,
};

void BuildOpcodeTable();
void ReportMessage(const std::string& text);

// The handlers and what they share are inlined into the batch loop, so
// everything they touch goes through the record they are given.
#define P8050_INLINE inline __attribute__((always_inline))

// Accessors: every memory access of the handlers goes through these.
// The batch loop keeps the bank's first cell at hand: it overloads BankCells
// and SetBank for its locals.
template <class C> P8050_INLINE uint8_t* BankCells(C& c) { return c.Ram + c.RB * 24; }
template <class C> P8050_INLINE uint8_t& Reg(C& c, int r) { return BankCells(c)[r]; }
template <class C> P8050_INLINE uint8_t& Indirect(C& c, int i) { return c.Ram[Reg(c, i)]; }
template <class C> P8050_INLINE uint8_t RomAt(const C& c, uint32_t address) { return c.Rom[address & 0xFFF]; }
inline uint8_t& Reg(int r) { return Reg(*Cpu, r); }
inline uint8_t& Indirect(int i) { return Indirect(*Cpu, i); }
inline uint8_t RomAt(uint32_t address) { return RomAt(*Cpu, address); }

// The start address of the instruction whose port write called the hook now,
// for whoever records what the mechanism did. The handler knows its length,
// so only port writes pay for it.
extern uint16_t PortWriteAddress;

// The port hooks see the machine in Cpu: the batch loop runs the handlers
// that call them on *Cpu, with its locals written back first.
inline void CallBusChanged(int length = 0)
{
    if (BusChangedHook) {
        PortWriteAddress = uint16_t((Cpu->PC - length) & 0xFFF);
        BusChangedHook();
    }
}

inline void CallPortP1Changed(int length)
{
    if (PortP1ChangedHook) {
        PortWriteAddress = uint16_t((Cpu->PC - length) & 0xFFF);
        PortP1ChangedHook();
    }
}

// RB and PSW bit 4 name the register bank together: every bank change goes
// through here so that they never disagree.
template <class C> P8050_INLINE void SetBank(C& c, uint8_t bank) { c.RB = bank; }
template <class C> P8050_INLINE void SelectBank(C& c, uint8_t bank)
{
    SetBank(c, bank);
    c.PSW = uint8_t(bank ? (c.PSW | PswBS) : (c.PSW & ~PswBS));
}
inline void SelectBank(uint8_t bank) { SelectBank(*Cpu, bank); }
// Every write of a whole PSW (MOV PSW,A, the debugger's set and edits): bit 3
// always reads 1, and the bank follows BS.
template <class C> P8050_INLINE void WritePsw(C& c, uint8_t value)
{
    c.PSW = uint8_t(value | 0x08);
    SelectBank(c, (value & PswBS) ? 1 : 0);
}
inline void WritePsw(uint8_t value) { WritePsw(*Cpu, value); }

// ticks ticks of the prescaler at once (at most three, so at most one
// overflow of its low six bits). Timer advances once every 64 ticks, when
// the low six bits reach 3Fh: once every 32 one-cycle instructions, as the
// chip's divide-by-32 prescaler counts cycles, since a one-byte instruction
// takes two ticks and a two-byte one three.
template <class C> P8050_INLINE void TimerTicks(C& c, uint8_t& prescaler, unsigned ticks)
{
    if (!c.TimerRun)
        return;
    prescaler = uint8_t(prescaler + ticks);
    // One of the values passed through was xx111111b.
    if (((prescaler + 1u) & 0x3F) < ticks) {
        if (++c.Timer == 0) {
            c.TF = 1;
            c.TimerIrq = 1;
        }
    }
}

// A fetch at 1000h or above reads 000h onwards: the address wraps into
// program memory instead of running off its end. The byte's tick was taken
// with the step's (TickCounts).
template <class C> P8050_INLINE uint8_t FetchByte(C& c)
{
    uint32_t address = uint32_t(c.PC) & 0xFFF;
    uint8_t b = c.Rom[address];
    c.PC = int32_t(address + 1);
    return b;
}

// Writes stack entry SP with address and PSW bits 7-4, then SP + 1 (mod 8).
template <class C> P8050_INLINE void PushAddress(C& c, uint32_t address)
{
    uint8_t sp = c.PSW & 0x07;
    const uint8_t cell = uint8_t(0x08 + 2 * sp);
    if (StackPushHook) {
        StackPushHook(cell);
        StackPushHook(uint8_t(cell + 1));
    }
    c.Ram[cell] = uint8_t(address);
    c.Ram[cell + 1] = uint8_t((c.PSW & 0xF0) | (address >> 8 & 0x0F));
    c.PSW = uint8_t((c.PSW & 0xF8) | ((sp + 1) & 0x07));
}

template <class C> P8050_INLINE void PushCallReturn(C& c) { PushAddress(c, uint32_t(c.PC) + 1); }
template <class C> P8050_INLINE void PushReturn(C& c) { PushAddress(c, uint32_t(c.PC)); }

template <class C> P8050_INLINE void PopReturn(C& c)
{
    uint8_t sp = (c.PSW - 1) & 0x07;
    c.PSW = uint8_t((c.PSW & 0xF8) | sp);
    c.PC = (c.Ram[0x09 + 2 * sp] & 0x0F) << 8 | c.Ram[0x08 + 2 * sp];
}

template <class C> P8050_INLINE void PopReturnRestore(C& c)
{
    PopReturn(c);
    uint8_t high = c.Ram[0x09 + 2 * (c.PSW & 0x07)];
    c.PSW = uint8_t((high & 0xF0) | (c.PSW & 0x0F));
    SelectBank(c, (c.PSW & PswBS) ? 1 : 0);
}

// CY from bit 7 and AC from bit 3; no other PSW bit changes.
// The carry out of bit 3 is bit 4 of the sum of the operands' other bits.
template <class C> P8050_INLINE void AddWithCarry(C& c, uint8_t v, unsigned carryIn)
{
    const unsigned sum = c.A + v + carryIn;
    const unsigned carries = c.A ^ v ^ sum;
    c.PSW = uint8_t((c.PSW & ~(PswCY | PswAC)) | (sum >> 1 & PswCY) | (carries << 2 & PswAC));
    c.A = uint8_t(sum);
}

template <class C> P8050_INLINE void AddA(C& c, uint8_t v) { AddWithCarry(c, v, 0); }
template <class C> P8050_INLINE void AddcA(C& c, uint8_t v) { AddWithCarry(c, v, (c.PSW & PswCY) ? 1 : 0); }

// Swaps A with a data memory byte.
template <class C> P8050_INLINE void XchA(C& c, uint8_t& cell)
{
    uint8_t t = c.A;
    c.A = cell;
    cell = t;
}
template <class C> P8050_INLINE void XchAReg(C& c, int r) { XchA(c, Reg(c, r)); }

// The only interrupt there is: entered on every overflow, whatever EN/DIS
// TCNTI said, and nothing marks it as in progress. A forced CALL: 2 cycles.
template <class C> P8050_INLINE void EnterTimerInterrupt(C& c)
{
    c.TimerIrq = 0;
    c.SavedMB = c.MB;
    c.MB = 0;
    PushReturn(c);
    c.PC = 0x007;
}

// The same helpers on the machine in Cpu.
inline void PushCallReturn() { PushCallReturn(*Cpu); }
inline void PushReturn() { PushReturn(*Cpu); }
inline void PopReturn() { PopReturn(*Cpu); }
inline void PopReturnRestore() { PopReturnRestore(*Cpu); }
inline void AddA(uint8_t v) { AddA(*Cpu, v); }
inline void AddcA(uint8_t v) { AddcA(*Cpu, v); }
inline void XchA(uint8_t& cell) { XchA(*Cpu, cell); }
inline void XchAReg(int r) { XchAReg(*Cpu, r); }
