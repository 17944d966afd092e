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

using TOpHandler = void (*)();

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
extern const uint8_t CycleCounts[256];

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

void CpuStep();
void BuildOpcodeTable();
void ReportMessage(const std::string& text);

void PushCallReturn();
void PushReturn();
void PopReturn();
void PopReturnRestore();
void AddA(uint8_t v);
void AddcA(uint8_t v);
void XchAReg(int r);
// Swaps A with a data memory byte.
void XchA(uint8_t& cell);

// Accessors: every memory access of the handlers goes through these.
inline uint8_t& Reg(int r) { return Cpu->Ram[Cpu->RB * 24 + r]; }
inline uint8_t& Indirect(int i) { return Cpu->Ram[Reg(i)]; }
inline uint8_t RomAt(uint32_t address) { return Cpu->Rom[address & 0xFFF]; }

// The start address of the instruction whose port write called the hook now,
// for whoever records what the mechanism did. The handler knows its length,
// so only port writes pay for it.
extern uint16_t PortWriteAddress;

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
inline void SelectBank(uint8_t bank)
{
    Cpu->RB = bank;
    Cpu->PSW = uint8_t(bank ? (Cpu->PSW | PswBS) : (Cpu->PSW & ~PswBS));
}

// One tick per step and one per fetched byte: two for a one-byte instruction,
// which the chip runs in one cycle, and three, not four, for a two-byte one,
// which it runs in two. Timer advances once every 64 ticks (when the low six
// bits of Prescaler reach 3Fh), so once every 32 one-cycle instructions, as
// the chip's divide-by-32 prescaler counts cycles.
inline void TimerTick()
{
    TCpu8050* c = Cpu;
    if (!c->TimerRun)
        return;
    ++Prescaler;
    if ((Prescaler & 0x3F) == 0x3F) {
        if (++c->Timer == 0) {
            c->TF = 1;
            c->TimerIrq = 1;
        }
    }
}

// A fetch at 1000h or above reads 000h onwards: the address wraps into
// program memory instead of running off its end.
inline uint8_t FetchByte()
{
    TCpu8050* c = Cpu;
    uint32_t address = uint32_t(c->PC) & 0xFFF;
    uint8_t b = c->Rom[address];
    c->PC = int32_t(address + 1);
    TimerTick();
    return b;
}
