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
    TimerTick();  // the step's own tick; FetchByte ticks once per byte

    const uint8_t op = FetchByte();
    ++MachineSteps;
    MachineCycles += CycleCounts[op];
    OpcodeTable[op]();
    TCpu8050* c = Cpu;
    if (c->TimerIrq) {
        MachineCycles += 2;
        // The only interrupt there is: entered on every overflow, whatever
        // EN/DIS TCNTI said, and nothing marks it as in progress.
        c->TimerIrq = 0;
        c->SavedMB = c->MB;
        c->MB = 0;
        PushReturn();
        c->PC = 0x007;
    }
}

// Writes stack entry SP with address and PSW bits 7-4, then SP + 1 (mod 8).
static void PushAddress(uint32_t address)
{
    TCpu8050* c = Cpu;
    uint8_t sp = c->PSW & 0x07;
    c->Ram[0x08 + 2 * sp] = uint8_t(address);
    c->Ram[0x09 + 2 * sp] = uint8_t((c->PSW & 0xF0) | (address >> 8 & 0x0F));
    c->PSW = uint8_t((c->PSW & 0xF8) | ((sp + 1) & 0x07));
}

void PushCallReturn() { PushAddress(uint32_t(Cpu->PC) + 1); }

void PushReturn() { PushAddress(uint32_t(Cpu->PC)); }

void PopReturn()
{
    TCpu8050* c = Cpu;
    uint8_t sp = (c->PSW - 1) & 0x07;
    c->PSW = uint8_t((c->PSW & 0xF8) | sp);
    c->PC = (c->Ram[0x09 + 2 * sp] & 0x0F) << 8 | c->Ram[0x08 + 2 * sp];
}

void PopReturnRestore()
{
    PopReturn();
    TCpu8050* c = Cpu;
    uint8_t high = c->Ram[0x09 + 2 * (c->PSW & 0x07)];
    c->PSW = uint8_t((high & 0xF0) | (c->PSW & 0x0F));
    SelectBank((c->PSW & PswBS) ? 1 : 0);
}

// CY from bit 7 and AC from bit 3; no other PSW bit changes.
static void AddWithCarry(uint8_t v, unsigned carryIn)
{
    TCpu8050* c = Cpu;
    unsigned sum = c->A + v + carryIn;
    unsigned half = (c->A & 0x0F) + (v & 0x0F) + carryIn;
    uint8_t psw = c->PSW & ~(PswCY | PswAC);
    if (sum > 0xFF)
        psw |= PswCY;
    if (half > 0x0F)
        psw |= PswAC;
    c->PSW = psw;
    c->A = uint8_t(sum);
}

void AddA(uint8_t v) { AddWithCarry(v, 0); }

void AddcA(uint8_t v) { AddWithCarry(v, (Cpu->PSW & PswCY) ? 1 : 0); }

void XchA(uint8_t& cell)
{
    uint8_t t = Cpu->A;
    Cpu->A = cell;
    cell = t;
}

void XchAReg(int r) { XchA(Reg(r)); }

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
