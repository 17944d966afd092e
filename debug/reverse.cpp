// Reverse continue, over and out, and the search for the writes to a cell:
// each walks the record backwards a piece at a time (the instructions from a
// snapshot to the next), replaying the piece forward and then reading what
// it noted from its end.
#include "reverse.h"
#include "hex.h"

#include "debugerror.h"
#include "debuginfo.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"
#include "symbols.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Shared entry check. The callers read Cpu, MachineSteps and the history's bounds without checking
// them again, so it must come first in each. The firmware test precedes HistorySync, and the limit
// is read only after that call.
void NeedHistory()
{
    if (!Cpu || !FirmwareLoaded)
        throw EDebugError("no firmware is loaded");
    HistorySync(false);
    if (HistoryLimit == 0)
        throw EDebugError("history is off (history N turns it on)");
}

// Replays the pieces of the record that end at or before now, newest first:
// before(s) runs with the machine at step s, look(s, step) after the
// instruction from s has run, and done(start) after each piece, true ending
// the walk. The walk also ends below oldest and when StopFlag is set (true
// then). The machine is left wherever the replay was.
template <typename Before, typename Look, typename Done>
bool ScanBack(uint64_t oldest, uint64_t now, bool points, Before before, Look look, Done done)
{
    // One step record serves the whole walk, so look must copy whatever it wants to keep past its
    // own call.
    TReplayStep step;
    step.Before.reserve(8);
    step.After.reserve(8);
    bool stopped = false;
    uint64_t end = now;
    uint64_t replayed = 0;
    HistoryReplayBegin();
    try {
        while (end > oldest && !stopped) {
            // Asking for end - 1 rather than end makes the snapshot lie strictly before end, so
            // the walk always moves back. The snapshot may lie below oldest, so look and done can
            // be handed steps older than the record and must skip them themselves.
            const uint64_t start = HistoryRestoreAtOrBefore(end - 1);
            while (MachineSteps < end) {
                const uint64_t s = MachineSteps;
                bool counted = false;
                HistoryPcAt(s, &counted);
                before(s);
                DebugReplayStep(counted, points, step);
                look(s, step);
            }
            // The stop request is looked at only between pieces and only after DebugPollInterval
            // replayed instructions, so a piece is always finished and handed to done before the
            // walk gives up.
            replayed += end - start;
            if (done(start))
                break;
            end = start;
            if (replayed >= DebugPollInterval) {
                replayed = 0;
                stopped = StopFlag != 0;
            }
        }
    } catch (...) {
        // The replay mode has to be closed on this path too, since the callers' handlers move the
        // machine with HistoryGoTo after the exception leaves here.
        HistoryReplayEnd();
        throw;
    }
    HistoryReplayEnd();
    return stopped;
}

// Stack depth at an instant relative to the start's, -4..3 (SP counts mod 8).
int Relative(uint8_t sp, uint8_t sp0) { return int((sp - sp0 + 4) & 7) - 4; }

} // namespace

// Works in two passes over each piece: the forward replay only takes notes, then done reads them
// from the end, so the first hit is the latest one. The machine is moved to its landing after the
// walk, and hit counts are worked on in a copy until then.
TStop ReverseRun(TReverseMode mode)
{
    NeedHistory();
    const uint64_t now = MachineSteps;
    const uint64_t oldest = HistoryOldest();
    if (now <= oldest)
        throw EDebugError("at the oldest recorded instruction");
    StopFlag = 0;
    // SP is taken before the walk, because the replay overwrites Cpu.
    const uint8_t sp0 = Cpu->PSW & 7;
    const size_t points = DebugPoints.size();
    // Counts are signed copies of Hits. Since the points themselves are written only at the end, a
    // stopped or failed walk leaves their counts as they were.
    std::vector<int64_t> count(points);
    for (size_t i = 0; i < points; ++i)
        count[i] = int64_t(DebugPoints[i].Hits);
    // The pass of the breakpoint a run stopped at here was counted.
    if (DebugLastStopStep == now && DebugLastStop.Number > 0
        && (DebugLastStop.Reason == TStopReason::Break || DebugLastStop.Reason == TStopReason::RContinue))
        for (size_t i = 0; i < points; ++i)
            if (DebugPoints[i].Number == DebugLastStop.Number && DebugPoints[i].Kind == TBreakKind::Break)
                count[i] = std::max<int64_t>(0, count[i] - 1);

    // One piece's notes: per instruction, SP before it and where its passes
    // end in the flat lists.
    struct TNote {
        uint8_t Sp;
        uint32_t BeforeEnd, AfterEnd;
    };
    std::vector<TNote> notes;
    std::vector<int> before, after;
    notes.reserve(HistoryInterval);
    uint64_t pieceStart = 0;
    bool found = false;
    // When nothing is found the machine lands on the oldest step with reason Start, which is why
    // both are set up front.
    uint64_t landing = oldest;
    TStop stop;
    stop.Reason = TStopReason::Start;

    // A pass at instant m: a stop when its count reached the target; else
    // taken off the count.
    auto pass = [&](int index, uint64_t m) {
        TBreakpoint& point = DebugPoints[size_t(index)];
        // A pass at now itself never stops the run, or a reverse run could end where it began; it
        // is still taken off the count. With HitTarget 3 and a count of 4 the pass stops the run
        // and the count stays 4; with a count of 2 it becomes 1 and the walk goes on.
        if (m < now && (point.HitTarget <= 1 || count[size_t(index)] >= int64_t(point.HitTarget))) {
            // The pass landed on stays counted, just as after a forward stop, so the count is at
            // least 1. The next reverse run from here takes it back through the DebugLastStop
            // check above.
            count[size_t(index)] = std::max<int64_t>(count[size_t(index)], 1);
            stop.Reason = TStopReason::RContinue;
            stop.Number = point.Number;
            landing = m;
            return true;
        }
        count[size_t(index)] = std::max<int64_t>(0, count[size_t(index)] - 1);
        return false;
    };
    bool stopped = false;
    try {
    stopped = ScanBack(
        oldest, now, points > 0,
        [&](uint64_t s) {
            // Notes are emptied after each piece, so an empty list marks the piece's first
            // instruction, and notes[k] belongs to step pieceStart + k.
            if (notes.empty())
                pieceStart = s;
            notes.push_back({uint8_t(Cpu->PSW & 7), 0, 0});
        },
        [&](uint64_t, const TReplayStep& step) {
            before.insert(before.end(), step.Before.begin(), step.Before.end());
            after.insert(after.end(), step.After.begin(), step.After.end());
            // Only the end of each slice is kept; its start is the previous note's end. Ends of 0,
            // 2, 2, 3 give the second instruction entries 0 and 1, the third none and the fourth
            // entry 2.
            notes.back().BeforeEnd = uint32_t(before.size());
            notes.back().AfterEnd = uint32_t(after.size());
        },
        [&](uint64_t) {
            for (size_t k = notes.size(); k-- > 0 && !found;) {
                const uint64_t s = pieceStart + k;
                // The first snapshot may precede the record, and passes down there must not be
                // taken off the counts.
                if (s < oldest)
                    break;
                // After the instruction (instant s + 1): its watches.
                const uint32_t a0 = k ? notes[k - 1].AfterEnd : 0;
                // Going backwards, the instant after an instruction comes before the instant ahead
                // of it, so the watches are handled first. Within an instant the passes are read
                // in reverse too.
                for (uint32_t j = notes[k].AfterEnd; j-- > a0 && !found;)
                    found = pass(after[j], s + 1);
                if (found)
                    break;
                // Before it (instant s): its breakpoints, then the stack.
                const uint32_t b0 = k ? notes[k - 1].BeforeEnd : 0;
                for (uint32_t j = notes[k].BeforeEnd; j-- > b0 && !found;)
                    found = pass(before[j], s);
                if (found)
                    break;
                // The difference is folded into -4..3 because SP wraps: from SP 7 to 0 gives 1,
                // one level deeper, and from 1 to 7 gives -2. Over from just after a return skips
                // the routine's steps at depth 1 and lands on the CALL at depth 0. Points at the
                // same instant were tried first and win.
                const int depth = Relative(notes[k].Sp, sp0);
                if ((mode == TReverseMode::Over && depth <= 0) || (mode == TReverseMode::Out && depth < 0)) {
                    stop.Reason = mode == TReverseMode::Over ? TStopReason::ROver : TStopReason::ROut;
                    landing = s;
                    found = true;
                }
            }
            notes.clear();
            before.clear();
            after.clear();
            return found;
        });
    } catch (...) {
        // The replay has left the machine somewhere in the past, so it is put back before the
        // error goes on.
        HistoryGoTo(now);
        throw;
    }
    // A stop request gives up the whole move: the machine returns to where it was and the reduced
    // counts are dropped.
    if (stopped && !found) {
        HistoryGoTo(now);
        stop = {};
        stop.Reason = TStopReason::Stopped;
    } else {
        for (size_t i = 0; i < points; ++i)
            DebugPoints[i].Hits = uint64_t(count[i]);
        HistoryGoTo(landing);
    }
    // This is the number of instructions gone back, so it is taken after HistoryGoTo has set
    // MachineSteps; a stopped run gives 0.
    stop.Executed = now - MachineSteps;
    DebugLastStop = stop;
    // The stop and its step are stored as a pair: the next reverse run takes a pass back only if
    // the machine still stands at this step.
    DebugLastStopStep = MachineSteps;
    return stop;
}

// Fixed names are matched against a copy without blanks and in capitals. Register names are
// resolved with the machine as it is now, so the target stays the same cell even where the replay
// finds another bank or pointer in use.
TWriteTarget WriteTargetParse(const std::string& text)
{
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += char(std::toupper(static_cast<unsigned char>(c)));
    if (!Cpu || !FirmwareLoaded)
        throw EDebugError("no firmware is loaded");
    TWriteTarget target;
    auto cell = [&](uint8_t index) {
        target.Kind = TWriteKind::Ram;
        target.Index = index;
        target.Name = "RAM[" + HexText(index, 2) + "]";
        return target;
    };
    // More than 5 characters means something stands between the brackets, as "RAM[]" is exactly 5
    // long. The expression is cut from the original text, which keeps its case and blanks, from
    // the first '[' to the last ']' so that inner brackets survive.
    if (t.size() > 5 && t.compare(0, 4, "RAM[") == 0 && t.back() == ']') {
        int64_t v = 0;
        std::string error;
        if (!ExprEvaluateText(text.substr(text.find('[') + 1, text.rfind(']') - text.find('[') - 1), v, error))
            throw EDebugError("RAM address: " + error);
        if (v < 0 || v > 0xFF)
            throw EDebugError("RAM address " + std::to_string(v) + " is outside 00-FF");
        return cell(uint8_t(v));
    }
    // The second register bank starts at cell 24, so R3 is cell 03 in bank 0 and 1B in bank 1.
    if (t.size() == 2 && t[0] == 'R' && t[1] >= '0' && t[1] <= '7')
        return cell(uint8_t(Cpu->RB * 24 + (t[1] - '0')));
    if (t == "@R0" || t == "@R1")
        return cell(Reg(t[2] - '0'));
    for (int i = 0; i < PortCount; ++i)
        if (t == PortNames[i]) {
            target.Kind = TWriteKind::Port;
            target.Index = uint8_t(i);
            target.Name = PortNames[i];
            return target;
        }
    if (t == "A" || t == "PSW") {
        target.Kind = t == "A" ? TWriteKind::A : TWriteKind::PSW;
        target.Name = t;
        return target;
    }
    throw EDebugError("cannot look for writes to '" + text + "' (RAM[x], R0-R7, @R0, @R1, BUS, P1, P2, P4-P7, A, PSW)");
}

namespace {

// Reads the target from the machine as it stands. The replay callbacks call it on both sides of an
// instruction to get the old and new values.
uint8_t ValueOf(const TWriteTarget& target)
{
    const TCpu8050& c = *Cpu;
    switch (target.Kind) {
    case TWriteKind::Ram: return c.Ram[target.Index];
    case TWriteKind::A: return c.A;
    case TWriteKind::PSW: return c.PSW;
    case TWriteKind::Port: break;
    }
    // The order must match the port indexes, since WriteTargetParse stores a position in PortNames
    // and it is used here unchanged.
    const uint8_t* const ports[PortCount] = {&c.BUS, &c.P1, &c.P2, &c.P4, &c.P5, &c.P6, &c.P7};
    return *ports[target.Index];
}

// A cell or port counts as written even when the value stays the same, because the step lists the
// write itself. A and PSW are only compared, so loading A with the value it holds is not found,
// while a CALL is a write to PSW through the SP bits in it.
bool Writes(const TWriteTarget& target, const TReplayStep& step, uint8_t old)
{
    switch (target.Kind) {
    case TWriteKind::Ram:
        return std::find(step.RamWrites, step.RamWrites + step.RamWriteCount, target.Index)
               != step.RamWrites + step.RamWriteCount;
    // PortWritten is the index plus one, so 0 matches no port.
    case TWriteKind::Port: return step.PortWritten == target.Index + 1;
    case TWriteKind::A:
    case TWriteKind::PSW: return ValueOf(target) != old;
    }
    return false;
}

} // namespace

// Collects each piece's writes in forward order and then takes them from the end until n are
// found, which also ends the walk. The machine is back at now afterwards, on success and on error.
std::vector<TWrite> WritesFind(const TWriteTarget& target, size_t n)
{
    NeedHistory();
    const uint64_t now = MachineSteps;
    const uint64_t oldest = HistoryOldest();
    std::vector<TWrite> found, piece;
    if (n == 0 || now <= oldest)
        return found;
    uint8_t old = 0;
    uint16_t pc = 0;
    try {
    ScanBack(
        oldest, now, false,
        [&](uint64_t) {
            // Both are noted before the instruction runs, since it may change the value and moves
            // PC on.
            old = ValueOf(target);
            pc = uint16_t(Cpu->PC & 0xFFF);
        },
        [&](uint64_t s, const TReplayStep& step) {
            if (s >= oldest && Writes(target, step, old)) {
                // The push is the interrupt's when the instruction itself wrote elsewhere.
                bool interrupt = false;
                // The interrupt's two pushed bytes are the last two entries of RamWrites, so only
                // those are compared with the target.
                if (step.Interrupt && target.Kind == TWriteKind::Ram)
                    interrupt = std::find(step.RamWrites + step.RamWriteCount - 2, step.RamWrites + step.RamWriteCount,
                                          target.Index) != step.RamWrites + step.RamWriteCount;
                piece.push_back({s, pc, old, ValueOf(target), interrupt});
            }
        },
        [&](uint64_t) {
            for (size_t k = piece.size(); k-- > 0 && found.size() < n;)
                found.push_back(piece[k]);
            piece.clear();
            return found.size() >= n;
        });
    } catch (...) {
        HistoryGoTo(now);
        throw;
    }
    HistoryGoTo(now);
    return found;
}

std::string WriteLine(const TWrite& write)
{
    std::string line = "WRITE step=" + std::to_string(write.Step) + " at " + HexText(write.Address, 3);
    const std::string name = SymbolName(write.Address);
    if (!name.empty())
        line += " " + name;
    const std::string place = SourcePlaceText(write.Address);
    if (!place.empty())
        line += " (" + place + ")";
    line += ": " + HexText(write.Old, 2) + " -> " + HexText(write.New, 2);
    if (write.Interrupt)
        line += " (interrupt entry)";
    return line;
}

// Splits the text at its first "if" into a place and a condition, and raises on a bad part before
// anything is searched.
THistorySearch HistorySearchParse(const std::string& text)
{
    THistorySearch search;
    search.Text = text;
    std::string where = text;
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // The rfind from position 0 is a test for a leading "if ". Positions found in the lower-case
    // copy hold for the original too. In "SELPEN if A == 3" the match is at 6, so the condition
    // starts at 10 and the place is the first 6 characters.
    const size_t at = lower.rfind("if ", 0) == 0 ? 0 : lower.find(" if ");
    if (at != std::string::npos) {
        const std::string condition = text.substr(at == 0 ? 3 : at + 4);
        where = text.substr(0, at);
        try {
            search.Condition = ExprCompile(condition);
        } catch (const EDebugError& e) {
            throw EDebugError(std::string("condition: ") + e.what());
        }
        search.HasCondition = true;
    }
    while (!where.empty() && std::isspace(static_cast<unsigned char>(where.back())))
        where.pop_back();
    while (!where.empty() && std::isspace(static_cast<unsigned char>(where.front())))
        where.erase(0, 1);
    if (!where.empty()) {
        auto address = [](const std::string& part) {
            int64_t v = 0;
            std::string error;
            if (!ExprEvaluateText(part, v, error))
                throw EDebugError("address '" + part + "': " + error);
            if (v < 0 || v > 0xFFF)
                throw EDebugError("address " + part + " is outside 000-FFF");
            return uint16_t(v);
        };
        search.HasRange = true;
        // Any '-' splits a range, so an address expression here cannot hold a minus. "100h-1FFh"
        // gives 256 to 511, both ends included.
        const size_t dash = where.find('-');
        uint16_t label = 0;
        if (dash != std::string::npos) {
            search.First = address(where.substr(0, dash));
            search.Last = address(where.substr(dash + 1));
            if (search.Last < search.First)
                throw EDebugError("range " + where + " ends before it starts");
        } else if (SymbolAddress(where, label)) {
            // A label stands for its routine: up to the next label above it.
            search.First = search.Last = label;
            // The search for the next label relies on Symbols being in address order. With the
            // label at 100h and the next one at 140h, Last becomes 13Fh; other labels at the same
            // address are passed over.
            for (const TSymbol& symbol : Symbols)
                if (symbol.Address > label) {
                    search.Last = uint16_t(symbol.Address - 1);
                    break;
                }
            // Last equal to the label can also mean that the next label is one byte on, so the
            // routine is stretched to the end of memory only when no symbol lies higher.
            if (search.Last == label && !Symbols.empty() && Symbols.back().Address <= label)
                search.Last = 0xFFF;
        } else {
            search.First = search.Last = address(where);
        }
    }
    if (!search.HasRange && !search.HasCondition)
        throw EDebugError("usage: search [WHERE[-WHERE]] [if EXPR]");
    return search;
}

// A range alone is answered from the recorded addresses without moving the machine. A condition
// needs its values, so the whole record is replayed from the newest step and the machine is then
// taken back to now.
std::vector<uint64_t> HistorySearchRun(const THistorySearch& search)
{
    NeedHistory();
    const uint64_t now = MachineSteps;
    const uint64_t oldest = HistoryOldest();
    const uint64_t newest = HistoryNewest();
    std::vector<uint64_t> found;
    auto inRange = [&](uint64_t s) {
        const uint16_t pc = HistoryPcAt(s);
        return !search.HasRange || (pc >= search.First && pc <= search.Last);
    };
    if (!search.HasCondition) {
        // The record holds every address: nothing to replay.
        for (uint64_t s = oldest; s < newest; ++s)
            if (inRange(s))
                found.push_back(s);
        return found;
    }
    std::vector<uint64_t> piece;
    try {
        ScanBack(
            oldest, newest, false, [](uint64_t) {},
            [&](uint64_t s, const TReplayStep&) {
                // The cheap address test comes first, so the condition is evaluated only at
                // matching addresses. It sees the machine after the instruction has run.
                if (s >= oldest && inRange(s) && ExprEval(search.Condition) != 0)
                    piece.push_back(s);
            },
            [&](uint64_t) {
                found.insert(found.end(), piece.rbegin(), piece.rend());
                piece.clear();
                // Every match is wanted, so the walk is never ended from here.
                return false;
            });
    } catch (...) {
        HistoryGoTo(now);
        throw;
    }
    HistoryGoTo(now);
    // Pieces were added newest first with their steps reversed, so one reversal puts the entire
    // list in ascending order, which the binary searches in CmdSearch need.
    std::reverse(found.begin(), found.end());
    return found;
}

namespace {

void Reverse(TReverseMode mode, const char* name, const std::string& args, std::vector<std::string>& out)
{
    if (!args.empty())
        throw EDebugError(std::string(name) + " takes no arguments");
    out.push_back(StopLine(ReverseRun(mode)));
}

void CmdRContinue(const std::string& args, std::vector<std::string>& out) { Reverse(TReverseMode::Continue, "rcontinue", args, out); }
void CmdROver(const std::string& args, std::vector<std::string>& out) { Reverse(TReverseMode::Over, "rover", args, out); }
void CmdROut(const std::string& args, std::vector<std::string>& out) { Reverse(TReverseMode::Out, "rout", args, out); }

void ListWrites(const std::string& what, size_t n, std::vector<std::string>& out)
{
    const TWriteTarget target = WriteTargetParse(what);
    const std::vector<TWrite> writes = WritesFind(target, n);
    for (const TWrite& write : writes)
        out.push_back(WriteLine(write));
    // Falling short of n is reported after the writes that were found, so even lastwrite always
    // prints a line.
    if (writes.size() < n)
        out.push_back("NO EARLIER WRITE to " + target.Name + " in the history (back to step "
                      + std::to_string(HistoryOldest()) + ")");
}

void CmdLastWrite(const std::string& args, std::vector<std::string>& out)
{
    if (args.empty())
        throw EDebugError("usage: lastwrite RAM[x]|Rn|@Ri|PORT|A|PSW");
    ListWrites(args, 1, out);
}

void CmdWrites(const std::string& args, std::vector<std::string>& out)
{
    // The count, when given, is the last word.
    std::string what = args;
    size_t n = 10;
    const size_t blank = args.find_last_of(" \t");
    // A closing bracket means the last word belongs to the target: "RAM[20h + 1]" is kept whole,
    // while "P1 5" asks for 5 writes to P1.
    if (blank != std::string::npos && args.back() != ']') {
        int64_t v = 0;
        std::string error;
        if (!ExprEvaluateText(args.substr(blank + 1), v, error))
            throw EDebugError("count: " + error);
        if (v <= 0)
            throw EDebugError("writes needs a count above 0");
        n = size_t(std::min<int64_t>(v, 1000000));
        what = args.substr(0, blank);
    }
    if (what.empty())
        throw EDebugError("usage: writes RAM[x]|Rn|@Ri|PORT|A|PSW [n]");
    ListWrites(what, n, out);
}

// The search last set, for first, next, prev and last.
THistorySearch Search;
// Stays false until a search has run without raising; an empty Search would otherwise match every
// instruction.
bool SearchSet = false;

void CmdSearch(const std::string& args, std::vector<std::string>& out)
{
    std::string word;
    for (char c : args)
        word += char(std::tolower(static_cast<unsigned char>(c)));
    const bool move = word == "first" || word == "next" || word == "prev" || word == "last";
    if (!move) {
        if (args.empty())
            throw EDebugError("usage: search [WHERE[-WHERE]] [if EXPR] | first|next|prev|last");
        THistorySearch search = HistorySearchParse(args);
        const std::vector<uint64_t> found = HistorySearchRun(search);
        // Stored only after parsing and running have succeeded, so a mistyped search leaves the
        // previous one usable.
        Search = std::move(search);
        SearchSet = true;
        std::string line = "FOUND " + std::to_string(found.size());
        if (!found.empty())
            line += " first=" + std::to_string(found.front()) + " last=" + std::to_string(found.back());
        out.push_back(line);
        return;
    }
    if (!SearchSet)
        throw EDebugError("no search yet (search WHERE [if EXPR])");
    // The search is run again on each move, because the record may have changed since the last
    // one.
    const std::vector<uint64_t> found = HistorySearchRun(Search);
    // A match is the instruction; the machine goes to the instant after it,
    // where the condition held.
    const uint64_t now = MachineSteps;
    const uint64_t* hit = nullptr;
    if (!found.empty()) {
        if (word == "first") hit = &found.front();
        else if (word == "last") hit = &found.back();
        else if (word == "next") {
            // With matches at 10, 20 and 30 and the machine at 21, just after the second, this
            // finds 30 and the machine goes to 31.
            const auto it = std::lower_bound(found.begin(), found.end(), now);  // s + 1 > now
            if (it != found.end())
                hit = &*it;
        } else if (now > 0) {
            // From 21 the bound is 20, and the match before it is 10, so the machine goes to 11
            // and does not stay on the match it stands at. At step 0 there is nothing earlier, and
            // now - 1 would wrap.
            const auto it = std::lower_bound(found.begin(), found.end(), now - 1);  // s + 1 < now before it
            if (it != found.begin())
                hit = &*std::prev(it);
        }
    }
    if (!hit)
        throw EDebugError(found.empty() ? "no instruction in the history matches " + Search.Text
                                        : std::string("no ") + (word == "next" ? "later" : "earlier") + " match of " + Search.Text);
    HistoryGoTo(*hit + 1);
    TStop stop;
    stop.Reason = TStopReason::Found;
    // Recording Found replaces any earlier breakpoint stop, so a reverse run from here takes no
    // pass back on its account.
    DebugLastStop = stop;
    DebugLastStopStep = MachineSteps;
    out.push_back(StopLine(stop));
}

} // namespace

const TCommand ReverseCommands[] = {
    {"rcontinue", CmdRContinue, "rcontinue"},
    {"rover", CmdROver, "rover"},
    {"rout", CmdROut, "rout"},
    {"lastwrite", CmdLastWrite, "lastwrite RAM[x]|Rn|@Ri|PORT|A|PSW"},
    {"writes", CmdWrites, "writes RAM[x]|Rn|@Ri|PORT|A|PSW [n]"},
    {"search", CmdSearch, "search [WHERE[-WHERE]] [if EXPR] | first|next|prev|last"},
};
// Users of the header see an array without a size, so the count has to be worked out here, where
// the table is complete.
const size_t ReverseCommandCount = std::size(ReverseCommands);
