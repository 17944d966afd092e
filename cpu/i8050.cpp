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

bool CpuBreakRequest = false;
void (*CpuAfterPortsHook)() = nullptr;
void (*StackPushHook)(uint8_t address) = nullptr;
void (*BusChangedHook)() = nullptr;
void (*PortP1ChangedHook)() = nullptr;
void (*RefreshHook)() = nullptr;
void (*AppendLineHook)(const std::string& line) = nullptr;
int ReportDepth = 0;
uint16_t PortWriteAddress = 0;

// The memset wipes old memory pointers without freeing them, so a record already in use needs
// CpuDone first.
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
    // Data memory, Timer, P4 to P7 and SavedMB keep their values. PSW 08h means stack entry 0 and
    // bank 0, matching RB.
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
    // Last, so that the hook sees the finished reset state.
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
    // Ticks come before the handler, which therefore sees Timer already advanced. With the
    // prescaler at 3Dh, three ticks pass 3Fh and end at 40h, so Timer counts once.
    TimerTicks(c, Prescaler, TickCounts[op]);
    ++MachineSteps;
    MachineCycles += CycleCounts[op];
    OpcodeTable[op](c);
    // Tested after the handler, so that the return address pushed is where the instruction left
    // PC, a jump's target included.
    if (c.TimerIrq) {
        MachineCycles += 2;
        EnterTimerInterrupt(c);
    }
}

void ReportMessage(const std::string& text)
{
    // The destructor lowers the depth even when a hook throws.
    struct DepthGuard {
        DepthGuard() { ++ReportDepth; }
        ~DepthGuard() { --ReportDepth; }
    } guard;
    if (RefreshHook)
        RefreshHook();
    char tail[64];
    // Formatted after the refresh, so it quotes PC and the counter as that hook left them. The
    // tail needs at most 35 characters.
    std::snprintf(tail, sizeof tail, " Address:%03X, after %u", unsigned(Cpu->PC), unsigned(InstrCounter));
    if (AppendLineHook)
        AppendLineHook(text + tail);
}
