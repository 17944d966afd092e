#include "history.h"

#include "debugerror.h"
#include "paperimage.h"
#include "plotter.h"
#include "record.h"

#include <algorithm>
#include <bit>
#include <string>

uint32_t HistoryLimit = HistoryDefaultLimit;
uint16_t* HistoryRing = nullptr;
uint64_t HistoryRingMask = 0;
uint64_t HistoryNextSnapshot = UINT64_MAX;
bool HistoryReplaying = false;

namespace {

std::vector<uint16_t> Ring;
std::deque<TMachineState> Snapshots;  // by step, never empty once started
uint64_t Newest = 0;
bool Started = false;
TMachineState Last;  // the machine as the debugger last left it
bool LastValid = false;

// The ring holds a snapshot interval more than the limit: the oldest kept
// snapshot may lie that far before the oldest reachable step, and replaying
// from it needs the counted bits of the instructions in between.
void EnsureRing()
{
    const uint64_t capacity = std::bit_ceil(uint64_t(HistoryLimit) + HistoryInterval);
    if (Ring.size() != capacity) {
        Ring.assign(capacity, 0);
        Ring.shrink_to_fit();
    }
    HistoryRing = Ring.data();
    HistoryRingMask = capacity - 1;
}

void DropOldSnapshots()
{
    const uint64_t floor = Newest > HistoryLimit ? Newest - HistoryLimit : 0;
    while (Snapshots.size() > 1 && Snapshots[1].Steps <= floor)
        Snapshots.pop_front();
}

void Restart(const TMachineState& now)
{
    Snapshots.clear();
    Snapshots.push_back(now);
    Newest = now.Steps;
    Started = true;
    HistoryNextSnapshot = now.Steps + HistoryInterval;
}

} // namespace

void HistoryClear()
{
    Snapshots.clear();
    Started = false;
    LastValid = false;
    HistoryNextSnapshot = UINT64_MAX;
}

void HistorySetLimit(uint32_t limit)
{
    HistoryClear();
    HistoryLimit = limit;
    if (limit == 0) {
        Ring.clear();
        Ring.shrink_to_fit();
        HistoryRing = nullptr;
        HistoryRingMask = 0;
    }
}

uint64_t HistoryOldest()
{
    if (!Started)
        return MachineSteps;
    const uint64_t floor = Newest > HistoryLimit ? Newest - HistoryLimit : 0;
    return std::max(floor, Snapshots.front().Steps);
}

uint64_t HistoryNewest() { return Started ? Newest : MachineSteps; }

uint16_t HistoryPcAt(uint64_t step, bool* counted)
{
    const uint16_t entry = Started && HistoryRing ? HistoryRing[step & HistoryRingMask] : 0;
    if (counted)
        *counted = (entry & 0x8000) != 0;
    return entry & 0x0FFF;
}

void HistoryTakeSnapshot()
{
    if (!Snapshots.empty() && Snapshots.back().Steps == MachineSteps)
        MachineCapture(Snapshots.back());
    else
        MachineCapture(Snapshots.emplace_back());
    HistoryNextSnapshot = MachineSteps + HistoryInterval;
    Newest = MachineSteps;
    DropOldSnapshots();
}

void HistoryEndExecute()
{
    if (!Started)
        return;
    Newest = MachineSteps;
    DropOldSnapshots();
    HistoryNoteMachine();
}

void HistoryNoteMachine()
{
    if (!Cpu)
        return;
    MachineCapture(Last);
    LastValid = true;
}

void HistorySync(bool executing)
{
    if (HistoryLimit == 0)
        return;
    EnsureRing();
    TMachineState now;
    MachineCapture(now);
    if (!Started || !LastValid || now.Steps != Last.Steps) {
        Restart(now);
        Last = now;
        LastValid = true;
        return;
    }
    const bool changed = !MachineEqual(now, Last);
    if (now.Steps < Newest && (executing || changed)) {
        // A new future from here: what was recorded after it no longer follows,
        // and the sheet shows this instant before anything draws on it.
        Newest = now.Steps;
        PaperFollowTime();
        while (Snapshots.back().Steps > now.Steps)
            Snapshots.pop_back();
        HistoryNextSnapshot = Snapshots.back().Steps + HistoryInterval;
    }
    if (changed) {
        if (Snapshots.back().Steps == now.Steps)
            Snapshots.back() = now;
        else
            Snapshots.push_back(now);
        HistoryNextSnapshot = now.Steps + HistoryInterval;
        Last = now;
    }
}

void HistoryGoTo(uint64_t step)
{
    HistorySync(false);
    if (HistoryLimit == 0)
        throw EDebugError("history is off (history N turns it on)");
    if (step < HistoryOldest() || step > HistoryNewest())
        throw EDebugError("step " + std::to_string(step) + " is outside the recorded history ("
                          + std::to_string(HistoryOldest()) + "-" + std::to_string(HistoryNewest()) + ")");
    auto after = std::upper_bound(Snapshots.begin(), Snapshots.end(), step,
                                  [](uint64_t s, const TMachineState& m) { return s < m.Steps; });
    // Forward from a record cut here, a later snapshot would leave a gap in
    // the record: the replay then starts from the machine as it stands.
    const TMachineState& from = *std::prev(after);
    HistoryReplayBegin();
    if (!(step >= MachineSteps && from.Steps > RecordHeldTo()))
        MachineRestore(from);
    while (MachineSteps < step) {
        const bool counted = (HistoryRing[MachineSteps & HistoryRingMask] & 0x8000) != 0;
        CpuStep();
        if (counted)
            ++InstrCounter;
        MachinePartsAfterStep();
    }
    HistoryReplayEnd();
}

namespace {
uint32_t* SavedPixels = nullptr;
void (*SavedRefresh)() = nullptr;
void (*SavedAppend)(const std::string&) = nullptr;
} // namespace

void HistoryReplayBegin()
{
    // A replay draws nothing (the paper already shows it) and says nothing
    // (its messages were shown when the instructions first ran).
    RecordReplayBegin();
    SavedPixels = Paper.Pixels;
    SavedRefresh = RefreshHook;
    SavedAppend = AppendLineHook;
    Paper.Pixels = nullptr;
    RefreshHook = nullptr;
    AppendLineHook = nullptr;
    HistoryReplaying = true;
}

void HistoryReplayEnd()
{
    HistoryReplaying = false;
    RecordReplayEnd();
    Paper.Pixels = SavedPixels;
    RefreshHook = SavedRefresh;
    AppendLineHook = SavedAppend;
    HistoryNoteMachine();
}

uint64_t HistoryRestoreAtOrBefore(uint64_t step)
{
    auto after = std::upper_bound(Snapshots.begin(), Snapshots.end(), step,
                                  [](uint64_t s, const TMachineState& m) { return s < m.Steps; });
    if (after == Snapshots.begin())
        throw EDebugError("step " + std::to_string(step) + " is before the oldest snapshot");
    MachineRestore(*std::prev(after));
    return MachineSteps;
}

size_t HistoryMemoryBytes()
{
    size_t bytes = Ring.size() * sizeof(uint16_t) + Snapshots.size() * sizeof(TMachineState);
    for (const TMachineState& s : Snapshots)
        for (const auto& part : s.Parts)
            bytes += part.size();
    return bytes;
}
