// The instruction cycle, the timer, the stack, the addition routines, the
// report line and the lifecycle of the one CPU record.
#include "i8050.h"

#include "platform.h"

#include <cstdio>
#include <cstring>

TCpu8050* Cpu = nullptr;
uint8_t Prescaler = 0;
TOpHandler OpcodeTable[256];
bool FirmwareLoaded = false;

uint32_t InstrCounter = 0;
uint8_t StopFlag = 0;

uint64_t MachineSteps = 0;
uint64_t MachineCycles = 0;

// Machine cycles per opcode, sixteen a row.
const uint8_t CycleCounts[256] = {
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

// Prescaler ticks before the handler, sixteen a row: 2 for a one-byte
// instruction, 3 for a two-byte one, 2 for JTF, which ticks its operand.
const uint8_t TickCounts[256] = {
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

bool CpuBreakRequest = false;
void (*CpuAfterPortsHook)() = nullptr;
void (*StackPushHook)(uint8_t address) = nullptr;
void (*BusChangedHook)() = nullptr;
void (*PortP1ChangedHook)() = nullptr;
void (*RefreshHook)() = nullptr;
void (*AppendLineHook)(const std::string& line) = nullptr;
int ReportDepth = 0;
uint16_t PortWriteAddress = 0;

void CpuInit(TCpu8050* cpu, const std::string& romPath)
{
    // Fields the reset never writes still start at a defined value.
    std::memset(cpu, 0, sizeof *cpu);
    Prescaler = 0;
    FirmwareLoaded = false;
    MachineSteps = 0;
    MachineCycles = 0;
    cpu->Rom = new uint8_t[RomSize]();
    cpu->Ram = new uint8_t[RamSize];
    std::memset(cpu->Ram, 0xFF, RamSize);
    BuildOpcodeTable();

    TByteFile image(romPath);
    image.BlockRead(cpu->Rom, RomSize);
    image.Close();
    CpuReset();
    FirmwareLoaded = true;
}

void CpuReset()
{
    TCpu8050* c = Cpu;
    c->PC = 0x000;
    c->PSW = 0x08;
    c->F1 = 0;
    c->RB = 0;
    c->MB = 0;
    c->BUS = 0x00;
    c->TF = 0;
    c->TimerRun = 0;
    c->P1 = 0xFF;
    c->P2 = 0xFF;
    c->T0 = 1;
    c->T1 = 1;
    c->A = 0x00;
    Prescaler = 0;
    c->TimerIrq = 0;
    CallBusChanged();
}

void CpuDone(TCpu8050* cpu)
{
    delete[] cpu->Rom;
    delete[] cpu->Ram;
    cpu->Rom = nullptr;
    cpu->Ram = nullptr;
}

void CpuStep()
{
    TCpu8050& c = *Cpu;
    const uint8_t op = FetchByte(c);
    TimerTicks(c, Prescaler, TickCounts[op]);
    ++MachineSteps;
    MachineCycles += CycleCounts[op];
    OpcodeTable[op](c);
    if (c.TimerIrq) {
        MachineCycles += 2;
        EnterTimerInterrupt(c);
    }
}

void ReportMessage(const std::string& text)
{
    struct DepthGuard {
        DepthGuard() { ++ReportDepth; }
        ~DepthGuard() { --ReportDepth; }
    } guard;
    if (RefreshHook)
        RefreshHook();
    char tail[64];
    std::snprintf(tail, sizeof tail, " Address:%03X, after %u", unsigned(Cpu->PC), unsigned(InstrCounter));
    if (AppendLineHook)
        AppendLineHook(text + tail);
}
