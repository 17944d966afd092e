// The profiler, code coverage and the trace log. Counting is a few adds per
// instruction into flat per-address tables; everything per routine or per
// source line is made from them when asked, so labels loaded later name the
// same counts.
#include "profile.h"
#include "hex.h"

#include "dasm48.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "expression.h"
#include "printjob.h"
#include "symbols.h"
#include "traceline.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>

bool ProfileOn = false;
bool CoverageOn = false;
uint64_t ProfileInstructions[RomSize];
bool TraceLogOn = false;
const std::vector<uint8_t>* ProfileHostBytes = nullptr;
std::string TraceLogEnded;

void TraceLogObserve(uint16_t pc);

uint64_t CoverageCount[RomSize];
bool CoverageRecorded = false;
uint64_t CoverageTakenCount[RomSize];

namespace {

// Opcode kinds the profile and coverage look at: calls and returns by the
// disassembler's mnemonics, the conditional jumps by the core's own list.
constexpr uint8_t KindCall = 1, KindReturn = 2, KindJump = 4;
struct TKinds {
    uint8_t Of[256] = {};
    TKinds()
    {
        for (int op = 0; op < 256; ++op) {
            const std::string m = Mnemonics[op];
            if (m.rfind("CALL", 0) == 0)
                Of[op] = KindCall;
            else if (m.rfind("RET", 0) == 0)
                Of[op] = KindReturn;
            else if (CpuConditionalJump(uint8_t(op)))
                Of[op] = KindJump;
        }
    }
};
// Made once at start-up, so the loop reads it without a guard.
const TKinds Kinds;
// Per address: how often the timer interrupt was entered after the
// instruction there, for its two cycles.
uint64_t InterruptsAfter[RomSize];

// Call edges by call site and entry: site << 12 | entry. Elements keep
// their place when the table grows, so frames and the cache point at them.
struct TEdge {
    uint64_t Calls = 0, Instructions = 0, Cycles = 0;
};
std::unordered_map<uint32_t, TEdge> Edges;
// The edge last entered from each site: a CALL goes to one place but when
// MB differs, so the table is looked up about once per call site.
TEdge* SiteEdge[RomSize];
uint16_t SiteEntry[RomSize];

// A frame of the shadow stack: where the routine was entered, its edge, and
// the counts then.
struct TFrame {
    uint16_t Entry;
    TEdge* Edge;
    uint64_t Instructions, Cycles;
};
constexpr int MaxFrames = 64;  // deeper than any 8-level stack can hold
TFrame Frames[MaxFrames];
int Depth = 0;
uint64_t TotalInstructions = 0, TotalCycles = 0;

struct TEntryCost {
    uint64_t Calls = 0, Instructions = 0, Cycles = 0, Longest = 0, Shortest = 0;
    uint32_t Open = 0;  // frames of this entry on the shadow stack
};
TEntryCost EntryCost[RomSize];

// The waits of the host link.
bool WaitOpen = false;
uint64_t WaitStart = 0, WaitByte = 0;
uint32_t WaitEpoch = 1;
uint32_t WaitMark[RomSize];
uint64_t WaitCount[RomSize];
uint8_t LastP1 = 0xFF;
uint64_t HostBytesTaken = 0;
std::vector<THostWait> Waits;  // longest first

// Where the machine goes on after the instruction: PC, or where the timer
// interrupt entered just now will return to.
uint16_t Continued(bool interrupted)
{
    const TCpu8050& c = *Cpu;
    if (!interrupted)
        return uint16_t(c.PC & 0xFFF);
    const uint8_t sp = (c.PSW - 1) & 7;
    return uint16_t((c.Ram[9 + 2 * sp] & 0x0F) << 8 | c.Ram[8 + 2 * sp]);
}

void Pop()
{
    if (Depth == 0)
        return;  // a RET the profile did not see called
    const TFrame& f = Frames[--Depth];
    const uint64_t instructions = TotalInstructions - f.Instructions;
    const uint64_t cycles = TotalCycles - f.Cycles;
    TEntryCost& cost = EntryCost[f.Entry];
    // A routine that is still open further out already counts this time.
    if (--cost.Open == 0) {
        cost.Instructions += instructions;
        cost.Cycles += cycles;
    }
    cost.Longest = std::max(cost.Longest, instructions);
    cost.Shortest = cost.Shortest == 0 ? instructions : std::min(cost.Shortest, instructions);
    f.Edge->Instructions += instructions;
    f.Edge->Cycles += cycles;
}

void Enter(uint16_t entry, uint16_t site)
{
    TEdge* edge = SiteEdge[site];
    if (!edge || SiteEntry[site] != entry) {
        edge = &Edges[uint32_t(site) << 12 | entry];
        SiteEdge[site] = edge;
        SiteEntry[site] = entry;
    }
    ++edge->Calls;
    TEntryCost& cost = EntryCost[entry];
    ++cost.Calls;
    if (Depth == MaxFrames) {
        // Runaway recursion: the oldest frame is given up, uncounted.
        --EntryCost[Frames[0].Entry].Open;
        std::copy(Frames + 1, Frames + MaxFrames, Frames);
        --Depth;
    }
    ++cost.Open;
    Frames[Depth++] = {entry, edge, TotalInstructions, TotalCycles};
}

std::string RoutineName(uint16_t address);

void NoteWait(uint64_t length)
{
    if (Waits.size() == ProfileWaitsKept && length <= Waits.back().Instructions)
        return;
    // Only a wait that makes the list pays for finding its routine.
    std::map<std::string, uint64_t> byRoutine;
    for (int a = 0; a < RomSize; ++a)
        if (WaitMark[a] == WaitEpoch)
            byRoutine[RoutineName(uint16_t(a))] += WaitCount[a];
    THostWait wait;
    wait.Byte = WaitByte;
    wait.Instructions = length;
    uint64_t most = 0;
    for (const auto& [name, count] : byRoutine)
        if (count > most) {
            most = count;
            wait.Routine = name;
        }
    // The HP-GL instruction the byte belongs to: from after the previous
    // terminator to the next one.
    const std::vector<uint8_t>* host = PrintJob.Attached && PrintJob.Bytes ? PrintJob.Bytes.get() : ProfileHostBytes;
    if (host && WaitByte >= 1 && WaitByte <= host->size()) {
        const std::vector<uint8_t>& bytes = *host;
        size_t first = size_t(WaitByte - 1);
        while (first > 0 && bytes[first - 1] != ';' && bytes[first - 1] != '\n' && size_t(WaitByte - 1) - first < 40)
            --first;
        size_t last = size_t(WaitByte - 1);
        while (last < bytes.size() && bytes[last] != ';' && bytes[last] != '\n' && last - first < 60)
            ++last;
        for (size_t i = first; i < last && i < bytes.size(); ++i)
            if (bytes[i] >= 0x20 && bytes[i] < 0x7F)
                wait.Command += char(bytes[i]);
    }
    const auto at = std::find_if(Waits.begin(), Waits.end(), [&](const THostWait& w) { return w.Instructions < length; });
    Waits.insert(at, wait);
    if (Waits.size() > ProfileWaitsKept)
        Waits.pop_back();
}

// A byte is taken when bit 4 of P1 rises while INT is 1; the firmware is
// ready for the next when the bit falls again. Seen on the port, so the
// print job and the Open+Print feed are measured alike.
void ObserveHost(uint16_t pc)
{
    if (WaitOpen) {
        if (WaitMark[pc] != WaitEpoch) {
            WaitMark[pc] = WaitEpoch;
            WaitCount[pc] = 0;
        }
        ++WaitCount[pc];
    }
    const uint8_t p1 = Cpu->P1;
    if (!((p1 ^ LastP1) & 0x10))
        return;
    LastP1 = p1;
    if (p1 & 0x10) {
        if (Cpu->INT) {
            ++HostBytesTaken;
            WaitOpen = true;
            WaitStart = TotalInstructions;
            ++WaitEpoch;
        }
    } else if (WaitOpen) {
        WaitOpen = false;
        WaitByte = PrintJob.Attached ? PrintJob.LastTaken : HostBytesTaken;
        NoteWait(TotalInstructions - WaitStart);
    }
}

} // namespace



namespace {

// Whether the instruction at pc can go on to 007h by itself: else a machine
// that stands at 007h after it has entered the timer interrupt.
bool ReachesVector(uint16_t pc, uint8_t op, uint8_t kind)
{
    const TCpu8050& c = *Cpu;
    const uint8_t operand = c.Rom[(pc + 1) & 0xFFF];
    if ((op & 0x0F) == 0x04)  // JMP, CALL
        return ((op >> 5) << 8 | operand) == 0x007 && c.MB == 0;
    if (kind == KindJump)
        return (pc + 2) == 0x007 || (((pc + 1) & 0xF00) | operand) == 0x007;
    if (op == 0xB3)  // JMPP @A: anywhere in its page
        return pc < 0x100;
    if (kind == KindReturn)  // a return to 007h leaves it in the slot it popped
        return (c.Ram[9 + 2 * (c.PSW & 7)] & 0x0F) == 0 && c.Ram[8 + 2 * (c.PSW & 7)] == 0x007;
    return pc + (OperandKinds[op] == 1 ? 2 : 1) == 0x007;
}

// The instruction at pc ran and the machine went on to next. Live: the
// machine stands right after it, so that its stack and ports can be read.
void Count(uint16_t pc, uint16_t next, bool live)
{
    const uint8_t op = Cpu->Rom[pc];
    const uint8_t kind = Kinds.Of[op];
    // A batch stops before 007h, so the interrupt's entry is always seen live.
    const bool interrupted = next == 0x007 && live && !ReachesVector(pc, op, kind);
    const uint16_t goesOn = interrupted ? Continued(true) : next;
    if (CoverageOn) {
        ++CoverageCount[pc];
        if (kind == KindJump)
            CoverageTakenCount[pc] += goesOn != ((pc + 2) & 0xFFF);
    }
    if (!ProfileOn)
        return;
    ++ProfileInstructions[pc];
    ++TotalInstructions;
    TotalCycles += CycleCounts[op];
    if (kind != 0 || interrupted) {
        if (kind == KindCall)
            Enter(goesOn, pc);
        else if (kind == KindReturn)
            Pop();
        if (interrupted) {
            TotalCycles += 2;
            ++InterruptsAfter[pc];
            Enter(0x007, goesOn);
        }
    }
    if (live && (WaitOpen || ((Cpu->P1 ^ LastP1) & 0x10)))
        ObserveHost(pc);
}

} // namespace

namespace {

// The instructions of a batch but its last, whose successors are the next
// ones: the plain ones counted in a few adds, calls, returns and jumps
// through Count.
template <bool Covering>
void CountBatch(const uint16_t* addresses, uint64_t last)
{
    const uint8_t* const rom = Cpu->Rom;
    // The totals in locals: the counters' stores cannot then be taken for
    // stores to them.
    uint64_t instructions = TotalInstructions, cycles = TotalCycles;
    constexpr uint8_t special = Covering ? KindCall | KindReturn | KindJump : KindCall | KindReturn;
    for (uint64_t i = 0; i < last; ++i) {
        const uint16_t pc = addresses[i] & 0xFFF;
        const uint8_t op = rom[pc];
        // A conditional jump matters to coverage alone.
        if (Kinds.Of[op] & special) [[unlikely]] {
            TotalInstructions = instructions;
            TotalCycles = cycles;
            Count(pc, addresses[i + 1] & 0xFFF, false);
            instructions = TotalInstructions;
            cycles = TotalCycles;
            continue;
        }
        if constexpr (Covering)
            ++CoverageCount[pc];
        ++ProfileInstructions[pc];
        ++instructions;
        cycles += CycleCounts[op];
    }
    TotalInstructions = instructions;
    TotalCycles = cycles;
}

} // namespace

void ProfileRan(const uint16_t* addresses, uint64_t count)
{
    if (count == 0)
        return;
    if (!ProfileOn) {
        // Coverage alone (the instructions that go one at a time): the
        // count, and the way of each conditional jump.
        for (uint64_t i = 0; i + 1 < count; ++i) {
            const uint16_t pc = addresses[i] & 0xFFF;
            ++CoverageCount[pc];
            if (CpuConditionalJump(Cpu->Rom[pc]))
                CoverageTakenCount[pc] += (addresses[i + 1] & 0xFFF) != ((pc + 2) & 0xFFF);
        }
    } else if (CoverageOn) {
        CountBatch<true>(addresses, count - 1);
    } else {
        CountBatch<false>(addresses, count - 1);
    }
    Count(addresses[count - 1] & 0xFFF, uint16_t(Cpu->PC & 0xFFF), true);
    // What runs next one at a time through ProfileAfterStep counts from here.
    ProfileSync();
}

void CoverageGuard(TRunGuard& guard)
{
    guard.Visits = CoverageCount;
    guard.Taken = CoverageTakenCount;
}

namespace {

// The instruction about to run, taken after the one before it: what
// ProfileAfterStep counts next. Steps tells whether anything ran unseen
// between.
struct TNext {
    uint16_t Pc = 0;
    uint64_t Steps = ~0ull;
} Next;

} // namespace

void ProfileAfterStep()
{
    const TNext last = Next;
    ProfileSync();
    if (MachineSteps != last.Steps + 1)
        return;  // the machine came here some other way: count from here
    if (ProfileOn || CoverageOn)
        Count(last.Pc, Next.Pc, true);
    if (TraceLogOn)
        TraceLogObserve(last.Pc);
}

namespace {
uint16_t TracePc = 0;
} // namespace

void TraceLogBefore(uint16_t pc) { TracePc = pc; }
// The log may have ended itself at its limit earlier in the same run.
void TraceLogAfterStep()
{
    if (TraceLogOn)
        TraceLogObserve(TracePc);
}

void ProfileSync()
{
    if (!Cpu)
        return;
    Next.Pc = uint16_t(Cpu->PC & 0xFFF);
    Next.Steps = MachineSteps;
}

void ProfileSetOn(bool on)
{
    if (on && !ProfileOn && Cpu) {
        LastP1 = Cpu->P1;
        WaitOpen = false;
        ProfileSync();
    }
    ProfileOn = on;
}

void ProfileReset()
{
    std::fill(std::begin(ProfileInstructions), std::end(ProfileInstructions), 0);
    std::fill(std::begin(InterruptsAfter), std::end(InterruptsAfter), 0);
    std::fill(std::begin(EntryCost), std::end(EntryCost), TEntryCost{});
    Edges.clear();
    std::fill(std::begin(SiteEdge), std::end(SiteEdge), nullptr);
    Depth = 0;
    Waits.clear();
    WaitOpen = false;
    TotalInstructions = TotalCycles = 0;
    HostBytesTaken = 0;
    LastP1 = Cpu ? Cpu->P1 : 0xFF;
}

void CoverageSetOn(bool on)
{
    if (on && !ProfileArmed())
        ProfileSync();
    CoverageOn = on;
    CoverageRecorded |= on;
}

void CoverageReset()
{
    CoverageRecorded = CoverageOn;
    std::fill(std::begin(CoverageCount), std::end(CoverageCount), 0);
    std::fill(std::begin(CoverageTakenCount), std::end(CoverageTakenCount), 0);
}

uint64_t ProfileTotalInstructions() { return TotalInstructions; }

uint64_t ProfileCyclesAt(uint16_t address)
{
    // Program memory does not change under a profile: the opcode's cycles
    // times its count, and the interrupt's entries it was followed by.
    return Cpu ? ProfileInstructions[address] * CycleCounts[Cpu->Rom[address]] + 2 * InterruptsAfter[address] : 0;
}

uint8_t CoverageAt(uint16_t address)
{
    const uint64_t n = CoverageCount[address];
    if (n == 0)
        return 0;
    uint8_t bits = CoverRan;
    if (Cpu && IsConditionalJump(Cpu->Rom[address])) {
        if (CoverageTakenCount[address] != 0)
            bits |= CoverTaken;
        if (CoverageTakenCount[address] != n)
            bits |= CoverFell;
    }
    return bits;
}

namespace {

// Routines as address ranges, from the labels loaded now.
struct TRange {
    std::string Name;
    uint16_t First, Last;
};
std::vector<TRange> Ranges()
{
    std::vector<TRange> ranges;
    if (Symbols.empty() || Symbols.front().Address != 0)
        ranges.push_back({"000", 0, 0});
    for (const TSymbol& s : Symbols) {
        if (!ranges.empty() && ranges.back().First == s.Address)
            continue;  // a second name for the same place
        ranges.push_back({s.Name, s.Address, 0});
    }
    for (size_t i = 0; i < ranges.size(); ++i)
        ranges[i].Last = uint16_t(i + 1 < ranges.size() ? ranges[i + 1].First - 1 : RomSize - 1);
    return ranges;
}

size_t RangeOf(const std::vector<TRange>& ranges, uint16_t address)
{
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), address,
                                     [](uint16_t a, const TRange& r) { return a < r.First; });
    return size_t(it - ranges.begin()) - 1;
}

std::string RoutineName(uint16_t address)
{
    const std::vector<TRange> ranges = Ranges();
    return ranges[RangeOf(ranges, address)].Name;
}

// The costs of the calls still open, as if they returned now.
std::vector<TEntryCost> OpenCosts()
{
    std::vector<TEntryCost> costs(RomSize);
    for (int i = 0; i < Depth; ++i) {
        const TFrame& f = Frames[i];
        bool nested = false;
        for (int j = 0; j < i; ++j)
            nested |= Frames[j].Entry == f.Entry;
        if (nested)
            continue;
        costs[f.Entry].Instructions += TotalInstructions - f.Instructions;
        costs[f.Entry].Cycles += TotalCycles - f.Cycles;
        costs[f.Entry].Longest = std::max(costs[f.Entry].Longest, TotalInstructions - f.Instructions);
    }
    return costs;
}

} // namespace

std::vector<TRoutineCost> ProfileRoutines()
{
    const std::vector<TRange> ranges = Ranges();
    const std::vector<TEntryCost> open = OpenCosts();
    std::vector<TRoutineCost> out;
    for (const TRange& r : ranges) {
        TRoutineCost cost;
        cost.Name = r.Name;
        cost.First = r.First;
        cost.Last = r.Last;
        for (int a = r.First; a <= r.Last; ++a) {
            cost.SelfInstructions += ProfileInstructions[a];
            cost.SelfCycles += ProfileCyclesAt(uint16_t(a));
            const TEntryCost& e = EntryCost[a];
            cost.Calls += e.Calls;
            cost.InclusiveInstructions += e.Instructions + open[a].Instructions;
            cost.InclusiveCycles += e.Cycles + open[a].Cycles;
            cost.LongestCall = std::max({cost.LongestCall, e.Longest, open[a].Longest});
            if (e.Shortest != 0)
                cost.ShortestCall = cost.ShortestCall == 0 ? e.Shortest : std::min(cost.ShortestCall, e.Shortest);
        }
        // Code reached by jumps or by running on from a routine above counts
        // in its own self cost, outside its calls: inclusive is never less.
        cost.InclusiveInstructions = std::max(cost.InclusiveInstructions, cost.SelfInstructions);
        cost.InclusiveCycles = std::max(cost.InclusiveCycles, cost.SelfCycles);
        if (cost.SelfInstructions != 0 || cost.Calls != 0)
            out.push_back(cost);
    }
    std::stable_sort(out.begin(), out.end(), [](const TRoutineCost& a, const TRoutineCost& b) {
        return a.SelfInstructions > b.SelfInstructions;
    });
    return out;
}

std::vector<THostWait> ProfileWaits() { return Waits; }

namespace {

// The source place of an address for the files others read: file number
// (0 none) and line.
TSourcePlace PlaceOf(uint16_t address)
{
    return DebugInfo.Path.empty() ? TSourcePlace{} : DebugInfo.Place[address];
}

std::string FileName(uint16_t file)
{
    if (file == 0)
        return "???";
    const std::string found = SourceFilePath(file);
    return found.empty() ? DebugInfo.Files[file - 1] : found;
}

std::string HexPos(unsigned address)
{
    return "0x" + HexText(address, 1);
}

} // namespace

void ProfileWriteCallgrind(const std::string& path, const std::string& image, const std::string& command)
{
    const std::vector<TRange> ranges = Ranges();
    const std::vector<TEntryCost> open = OpenCosts();
    std::string out;
    out += "# callgrind format\nversion: 1\ncreator: plotter8050\n";
    out += "cmd: " + command + "\n";
    out += "positions: instr line\nevents: Ir Cycles\n";
    out += "summary: " + std::to_string(TotalInstructions) + " " + std::to_string(TotalCycles) + "\n\n";
    // Names are given once with their number, then by number alone.
    std::map<std::string, int> files, functions;
    auto name = [&](std::map<std::string, int>& table, const std::string& text) {
        const auto it = table.find(text);
        if (it != table.end())
            return "(" + std::to_string(it->second) + ")";
        const int id = int(table.size()) + 1;
        table[text] = id;
        return "(" + std::to_string(id) + ") " + text;
    };
    auto position = [&](uint16_t address) {
        return HexPos(address) + " " + std::to_string(PlaceOf(address).Line);
    };
    // Call edges by call site, open calls added.
    std::multimap<uint16_t, std::pair<uint16_t, TEdge>> calls;
    std::unordered_map<uint32_t, TEdge> edges = Edges;
    for (int i = 0; i < Depth; ++i) {
        const TFrame& f = Frames[i];
        for (auto& [key, e] : edges)
            if (&Edges.at(key) == f.Edge) {
                e.Instructions += TotalInstructions - f.Instructions;
                e.Cycles += TotalCycles - f.Cycles;
            }
    }
    for (const auto& [key, edge] : edges)
        calls.insert({uint16_t(key >> 12), {uint16_t(key & 0xFFF), edge}});
    out += "ob=" + name(files, image) + "\n";
    files.clear();
    std::string currentFile;
    for (const TRange& r : ranges) {
        bool any = false;
        for (int a = r.First; a <= r.Last && !any; ++a)
            any = ProfileInstructions[a] != 0 || calls.count(uint16_t(a));
        if (!any)
            continue;
        const std::string file = FileName(PlaceOf(r.First).File);
        out += "fl=" + name(files, file) + "\n";
        out += "fn=" + name(functions, r.Name) + "\n";
        currentFile = file;
        for (int a = r.First; a <= r.Last; ++a) {
            const uint16_t address = uint16_t(a);
            if (ProfileInstructions[a] != 0) {
                const std::string here = FileName(PlaceOf(address).File);
                if (here != currentFile) {
                    out += "fi=" + name(files, here) + "\n";
                    currentFile = here;
                }
                out += position(address) + " " + std::to_string(ProfileInstructions[a]) + " "
                    + std::to_string(ProfileCyclesAt(uint16_t(a))) + "\n";
            }
            const auto [first, last] = calls.equal_range(address);
            for (auto it = first; it != last; ++it) {
                const uint16_t entry = it->second.first;
                const TEdge& edge = it->second.second;
                out += "cfi=" + name(files, FileName(PlaceOf(entry).File)) + "\n";
                out += "cfn=" + name(functions, ranges[RangeOf(ranges, entry)].Name) + "\n";
                out += "calls=" + std::to_string(edge.Calls) + " " + position(entry) + "\n";
                out += position(address) + " " + std::to_string(edge.Instructions) + " "
                    + std::to_string(edge.Cycles) + "\n";
            }
        }
        out += "\n";
    }
    out += "totals: " + std::to_string(TotalInstructions) + " " + std::to_string(TotalCycles) + "\n";
    WriteDebugFile(path, out, "profile");
}

void CoverageWriteLcov(const std::string& path)
{
    if (DebugInfo.Path.empty())
        throw EDebugError("coverage by source line needs the debug information (pltrom.dbg)");
    std::string out = "TN:plotter8050\n";
    for (uint16_t file = 1; file <= DebugInfo.Files.size(); ++file) {
        // Lines by the first byte of each statement; a line may hold several.
        std::map<uint32_t, uint64_t> lines;
        std::map<uint32_t, std::vector<uint16_t>> jumps;
        for (int a = 0; a < RomSize; ++a) {
            const TSourcePlace& p = DebugInfo.Place[a];
            if (p.File != file || DebugInfo.Start[a] != a)
                continue;
            uint64_t& count = lines[p.Line];
            count = std::max(count, CoverageCount[a]);
            if (IsConditionalJump(Cpu ? Cpu->Rom[a] : 0))
                jumps[p.Line].push_back(uint16_t(a));
        }
        if (lines.empty())
            continue;
        // lcov's readers want the file where it is, whatever the folder.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(FileName(file), error);
        out += "SF:" + (error ? FileName(file) : absolute.lexically_normal().string()) + "\n";
        int functionsFound = 0, functionsHit = 0;
        std::string fnda;
        for (const TSymbol& s : Symbols) {
            const TSourcePlace& p = DebugInfo.Place[s.Address];
            if (p.File != file)
                continue;
            out += "FN:" + std::to_string(p.Line) + "," + s.Name + "\n";
            fnda += "FNDA:" + std::to_string(CoverageCount[s.Address]) + "," + s.Name + "\n";
            ++functionsFound;
            functionsHit += CoverageCount[s.Address] != 0;
        }
        out += fnda;
        out += "FNF:" + std::to_string(functionsFound) + "\nFNH:" + std::to_string(functionsHit) + "\n";
        int branches = 0, branchesHit = 0;
        for (const auto& [line, addresses] : jumps) {
            int block = 0;
            for (uint16_t a : addresses) {
                const uint64_t taken = CoverageTakenCount[a];
                const uint64_t fell = CoverageCount[a] - taken;
                for (int way = 0; way < 2; ++way) {
                    const uint64_t n = way == 0 ? taken : fell;
                    out += "BRDA:" + std::to_string(line) + "," + std::to_string(block) + "," + std::to_string(way)
                        + "," + (CoverageCount[a] == 0 ? std::string("-") : std::to_string(n)) + "\n";
                    ++branches;
                    branchesHit += n != 0;
                }
                ++block;
            }
        }
        out += "BRF:" + std::to_string(branches) + "\nBRH:" + std::to_string(branchesHit) + "\n";
        int hit = 0;
        for (const auto& [line, count] : lines) {
            out += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
            hit += count != 0;
        }
        out += "LF:" + std::to_string(lines.size()) + "\nLH:" + std::to_string(hit) + "\nend_of_record\n";
    }
    WriteDebugFile(path, out, "coverage file");
}

namespace {

FILE* TraceFile = nullptr;
std::string TracePath;
bool TraceConditional = false;
TExpr TraceCondition;
uint64_t TraceLimit = 0, TraceWritten = 0, TraceLines = 0;

} // namespace

void TraceLogStart(const std::string& path, const std::string& condition, uint64_t limitBytes)
{
    TExpr compiled;
    if (!condition.empty())
        compiled = ExprCompile(condition);
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw EDebugError("cannot write the trace file " + path + ": " + InOutErrorText(errno));
    TraceLogStop();
    TraceFile = file;
    TracePath = path;
    TraceConditional = !condition.empty();
    TraceCondition = compiled;
    TraceLimit = limitBytes;
    TraceWritten = TraceLines = 0;
    TraceLogEnded.clear();
    if (!ProfileArmed())
        ProfileSync();
    TraceLogOn = true;
}

std::string TraceLogStop()
{
    if (!TraceFile)
        return "";
    const bool failed = std::fclose(TraceFile) != 0;
    TraceFile = nullptr;
    TraceLogOn = false;
    return "TRACE " + std::to_string(TraceLines) + " lines written to " + TracePath
        + (failed ? " (the file could not be completed)" : "");
}

void TraceLogObserve(uint16_t pc)
{
    // A condition that cannot be worked out logs the line rather than end the run.
    if (TraceConditional) {
        try {
            if (ExprEval(TraceCondition) == 0)
                return;
        } catch (const EDebugError&) {
        }
    }
    char line[StateLineCapacity + 200];
    size_t n = StateLine(line);
    char text[DasmMaxLine + 1];
    const uint8_t bytes[2] = {Cpu->Rom[pc], Cpu->Rom[(pc + 1) & 0xFFF]};
    DisassembleOne(bytes, pc, text, DasmMaxLine);
    std::string tail = std::string("  ") + text;
    const std::string label = SymbolName(pc);
    if (!label.empty())
        tail += "  " + label;
    const std::string place = SourcePlaceText(pc);
    if (!place.empty())
        tail += "  " + place;
    tail += "\n";
    if (TraceLimit != 0 && TraceWritten + n + tail.size() > TraceLimit) {
        TraceLogEnded = TraceLogStop() + ": the limit of " + std::to_string(TraceLimit) + " bytes was reached";
        return;
    }
    std::fwrite(line, 1, n, TraceFile);
    std::fwrite(tail.data(), 1, tail.size(), TraceFile);
    TraceWritten += n + tail.size();
    ++TraceLines;
}
