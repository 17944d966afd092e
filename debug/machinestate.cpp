#include "machinestate.h"

#include "paperimage.h"
#include "plotter.h"
#include "record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The plot's figures move with the machine, so that they are the figures of
// that instant after a step back or a load. A state without them (saved
// before they moved with it) starts them afresh.
uint64_t TPlotStats::* const StatsFields[] = {
    &TPlotStats::XSteps,     &TPlotStats::YSteps,     &TPlotStats::DownStraight, &TPlotStats::DownDiagonal,
    &TPlotStats::UpStraight, &TPlotStats::UpDiagonal, &TPlotStats::PenDowns,     &TPlotStats::HolderTurns,
    &TPlotStats::StartSteps, &TPlotStats::StartCycles,
};
constexpr size_t StatsBytes = std::size(StatsFields) * 8;

void StatsSave(std::vector<uint8_t>& out)
{
    out.resize(StatsBytes);
    for (size_t i = 0; i < std::size(StatsFields); ++i)
        for (int b = 0; b < 8; ++b)
            out[i * 8 + b] = uint8_t(PlotStats.*StatsFields[i] >> (8 * b));
}

bool StatsCheck(const std::vector<uint8_t>& in, std::string& error)
{
    if (in.empty() || in.size() == StatsBytes)
        return true;
    error = "the plot's figures are " + std::to_string(in.size()) + " bytes, not " + std::to_string(StatsBytes);
    return false;
}

void StatsLoad(const std::vector<uint8_t>& in)
{
    if (in.size() != StatsBytes) {
        PlotStatsRestart();
        return;
    }
    for (size_t i = 0; i < std::size(StatsFields); ++i) {
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b)
            v |= uint64_t(in[i * 8 + b]) << (8 * b);
        PlotStats.*StatsFields[i] = v;
    }
    // Figures that began after the machine's time would count backwards.
    if (PlotStats.StartSteps > MachineSteps || PlotStats.StartCycles > MachineCycles)
        PlotStatsRestart();
}

} // namespace

std::vector<TMachinePart> MachineParts = {{"plot statistics", StatsSave, StatsCheck, StatsLoad, nullptr}};
TStopwatch Stopwatch;

void RegisterMachinePart(const TMachinePart& part)
{
    UnregisterMachinePart(part.Name);
    MachineParts.push_back(part);
}

void UnregisterMachinePart(const char* name)
{
    std::erase_if(MachineParts, [&](const TMachinePart& p) { return std::strcmp(p.Name, name) == 0; });
}

void MachineCapture(TMachineState& s)
{
    const TCpu8050& c = *Cpu;
    s.A = c.A; s.PSW = c.PSW; s.F1 = c.F1; s.MB = c.MB; s.SavedMB = c.SavedMB; s.RB = c.RB;
    s.T0 = c.T0; s.T1 = c.T1; s.P1 = c.P1; s.P2 = c.P2; s.P4 = c.P4; s.P5 = c.P5; s.P6 = c.P6; s.P7 = c.P7;
    s.INT = c.INT; s.BUS = c.BUS; s.Timer = c.Timer; s.IntEnable = c.IntEnable;
    s.TimerIntEnable = c.TimerIntEnable; s.TF = c.TF; s.TimerIrq = c.TimerIrq; s.TimerRun = c.TimerRun;
    s.Prescaler = Prescaler;
    s.PC = c.PC;
    std::memcpy(s.Ram, c.Ram, RamSize);
    s.InstrCounter = InstrCounter;
    s.Steps = MachineSteps;
    s.Cycles = MachineCycles;
    s.PenX = PenX; s.PenY = PenY; s.LastXPhase = LastXPhase; s.LastYPhase = LastYPhase;
    s.PenDown = PenDown; s.PenChangeLatch = PenChangeLatch; s.PenIndex = PenIndex;
    s.PaperX = Paper.CurX; s.PaperY = Paper.CurY; s.PaperColor = Paper.Color;
    s.Parts.resize(MachineParts.size());
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        s.Parts[i].clear();
        MachineParts[i].Save(s.Parts[i]);
    }
}

void MachineRestore(const TMachineState& s)
{
    TCpu8050& c = *Cpu;
    c.A = s.A; c.PSW = s.PSW; c.F1 = s.F1; c.MB = s.MB; c.SavedMB = s.SavedMB; c.RB = s.RB;
    c.T0 = s.T0; c.T1 = s.T1; c.P1 = s.P1; c.P2 = s.P2; c.P4 = s.P4; c.P5 = s.P5; c.P6 = s.P6; c.P7 = s.P7;
    c.INT = s.INT; c.BUS = s.BUS; c.Timer = s.Timer; c.IntEnable = s.IntEnable;
    c.TimerIntEnable = s.TimerIntEnable; c.TF = s.TF; c.TimerIrq = s.TimerIrq; c.TimerRun = s.TimerRun;
    Prescaler = s.Prescaler;
    c.PC = s.PC;
    std::memcpy(c.Ram, s.Ram, RamSize);
    InstrCounter = s.InstrCounter;
    MachineSteps = s.Steps;
    MachineCycles = s.Cycles;
    PenX = s.PenX; PenY = s.PenY; LastXPhase = s.LastXPhase; LastYPhase = s.LastYPhase;
    PenDown = s.PenDown != 0; PenChangeLatch = s.PenChangeLatch != 0; PenIndex = s.PenIndex;
    Paper.CurX = s.PaperX; Paper.CurY = s.PaperY; Paper.Color = s.PaperColor;
    if (s.Parts.size() == MachineParts.size())
        for (size_t i = 0; i < MachineParts.size(); ++i)
            MachineParts[i].Load(s.Parts[i]);
}

bool MachineEqual(const TMachineState& a, const TMachineState& b)
{
    // Compared field by field: the record has padding.
    return a.A == b.A && a.PSW == b.PSW && a.F1 == b.F1 && a.MB == b.MB && a.SavedMB == b.SavedMB
        && a.RB == b.RB && a.T0 == b.T0 && a.T1 == b.T1 && a.P1 == b.P1 && a.P2 == b.P2 && a.P4 == b.P4
        && a.P5 == b.P5 && a.P6 == b.P6 && a.P7 == b.P7 && a.INT == b.INT && a.BUS == b.BUS
        && a.Timer == b.Timer && a.IntEnable == b.IntEnable && a.TimerIntEnable == b.TimerIntEnable
        && a.TF == b.TF && a.TimerIrq == b.TimerIrq && a.TimerRun == b.TimerRun && a.Prescaler == b.Prescaler
        && a.PC == b.PC && std::memcmp(a.Ram, b.Ram, RamSize) == 0 && a.InstrCounter == b.InstrCounter
        && a.Steps == b.Steps && a.Cycles == b.Cycles && a.PenX == b.PenX && a.PenY == b.PenY
        && a.LastXPhase == b.LastXPhase && a.LastYPhase == b.LastYPhase && a.PenDown == b.PenDown
        && a.PenChangeLatch == b.PenChangeLatch && a.PenIndex == b.PenIndex && a.PaperX == b.PaperX
        && a.PaperY == b.PaperY && a.PaperColor == b.PaperColor && a.Parts == b.Parts;
}

uint64_t FirmwareHash()
{
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < RomSize; ++i) {
        hash ^= Cpu->Rom[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

double CyclesToMicroseconds(uint64_t cycles) { return double(cycles) * CrystalPerCycle / ClockMHz; }

void StopwatchMark()
{
    Stopwatch.Set = true;
    Stopwatch.Steps = MachineSteps;
    Stopwatch.Cycles = MachineCycles;
}
