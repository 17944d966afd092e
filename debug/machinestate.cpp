/*
 * Copies the running machine into a TMachineState and back: single fields through the field table,
 * data memory as a block, and everything else through the registered parts. Parts are matched to
 * their saved bytes by position, so a state fits only while the same parts are registered in the
 * same order. MachineRestore does not call Check; bytes from outside must pass it first.
 */
#include "machinestate.h"

#include "bytes.h"
#include "hash.h"
#include "machinefields.h"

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
// Eight bytes for each of the ten figures: 80.
constexpr size_t StatsBytes = std::size(StatsFields) * 8;

void StatsSave(std::vector<uint8_t>& out)
{
    for (auto field : StatsFields)
        PutLittleEndian(out, PlotStats.*field, 8);
}

bool StatsCheck(const std::vector<uint8_t>& in, std::string& error)
{
    // Empty bytes are accepted because StatsLoad answers them by restarting the figures.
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
    for (size_t i = 0; i < std::size(StatsFields); ++i)
        PlotStats.*StatsFields[i] = GetLittleEndian(&in[i * 8], 8);
    // Figures that began after the machine's time would count backwards.
    if (PlotStats.StartSteps > MachineSteps || PlotStats.StartCycles > MachineCycles)
        PlotStatsRestart();
}

} // namespace

std::vector<TMachinePart> MachineParts = {{"plot statistics", StatsSave, StatsCheck, StatsLoad, nullptr}};
TStopwatch Stopwatch;

void RegisterMachinePart(const TMachinePart& part)
{
    // Registering a name again replaces the old part but moves it to the end, which changes the
    // order of Parts.
    UnregisterMachinePart(part.Name);
    MachineParts.push_back(part);
}

void UnregisterMachinePart(const char* name)
{
    std::erase_if(MachineParts, [&](const TMachinePart& p) { return std::strcmp(p.Name, name) == 0; });
}

void MachineCapture(TMachineState& s)
{
    for (const TMachineField& f : MachineFields)
        if (f.Kind == TFieldKind::Stored)
            f.IntoState(s, f.ReadLive());
    std::memcpy(s.Ram, Cpu->Ram, RamSize);
    s.Parts.resize(MachineParts.size());
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        // Save appends, as StatsSave does, so bytes left from an earlier capture must go first.
        s.Parts[i].clear();
        MachineParts[i].Save(s.Parts[i]);
    }
}

void MachineRestore(const TMachineState& s)
{
    // LoadLive rather than SetLive, which would alter some values.
    for (const TMachineField& f : MachineFields)
        if (f.Kind == TFieldKind::Stored)
            f.LoadLive(f.FromState(s));
    std::memcpy(Cpu->Ram, s.Ram, RamSize);
    // Parts come after the fields because StatsLoad compares its start with the restored
    // MachineSteps and MachineCycles. If the counts differ, the parts keep their present state.
    if (s.Parts.size() == MachineParts.size())
        for (size_t i = 0; i < MachineParts.size(); ++i)
            MachineParts[i].Load(s.Parts[i]);
}

bool MachineEqual(const TMachineState& a, const TMachineState& b)
{
    // Field by field from the table: the record has padding.
    for (const TMachineField& f : MachineFields)
        if (f.Kind == TFieldKind::Stored && f.FromState(a) != f.FromState(b))
            return false;
    return std::memcmp(a.Ram, b.Ram, RamSize) == 0 && a.Parts == b.Parts;
}

uint64_t FirmwareHash()
{
    return Fnv1a64(Cpu->Rom, RomSize);
}

// Converted to double first, so the product cannot overflow an integer.
double CyclesToMicroseconds(uint64_t cycles) { return double(cycles) * CrystalPerCycle / ClockMHz; }

void StopwatchMark()
{
    Stopwatch.Set = true;
    Stopwatch.Steps = MachineSteps;
    Stopwatch.Cycles = MachineCycles;
}
