// Running backwards through the history and asking it who wrote a value.
// Nothing is undone: each search replays the record a snapshot interval at a
// time, newest piece first, with the run loop's own point checks
// (DebugReplayStep), and then takes the machine to the instant it found.
//
//   ReverseRun(TReverseMode::Continue);   // back to the last point a run would have stopped at
//   WritesFind(WriteTargetParse("RAM[21h]"), 1, writes);   // the last write before now
//
// A point's hit count moves back with the machine: every pass a reverse run
// goes back over is taken off the count, so that afterwards the counts are
// those a forward run would have left at that instant, and a point with
// "hits N" stops a reverse run only on a pass whose count reached N (the
// passes a forward run would have stopped at). A run that stopped at a
// breakpoint counted that pass, so going back from it takes that pass back
// too.
#pragma once

#include "commandlanguage.h"
#include "engine.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TReverseMode : uint8_t {
    Continue,  // to the latest earlier instant where a point would have stopped a run
    Over,      // to the latest earlier instant at the same stack depth or shallower
    Out,       // to the latest earlier instant one level shallower: the CALL or the interrupted instruction
};

// Moves the machine back as the mode says, stopping also at any point on the
// way (Over and Out), or at the history's start (reason Start). Raises
// EDebugError without firmware, with history off, or at the oldest instant.
TStop ReverseRun(TReverseMode mode);

// What lastwrite and writes look for: a data memory cell (RAM[x], R0-R7 and
// @R0/@R1 as they name a cell now), a port the instructions write (BUS, P1,
// P2, P4-P7), or A or PSW, for which a write is an instruction that changed it.
enum class TWriteKind : uint8_t { Ram, Port, A, PSW };
struct TWriteTarget {
    TWriteKind Kind = TWriteKind::Ram;
    uint8_t Index = 0;  // the cell, or the port's index (TPortIndex)
    std::string Name;   // "RAM[21]", "P1", "A"
};
// Raises EDebugError for anything else.
TWriteTarget WriteTargetParse(const std::string& text);

struct TWrite {
    uint64_t Step;       // the writing instruction ran from this step
    uint16_t Address;    // its address
    uint8_t Old, New;
    bool Interrupt;      // the timer interrupt's stack push at the end of that step
};
// Up to n writes before now, newest first, within the history (fewer when
// the history begins before n are found).
std::vector<TWrite> WritesFind(const TWriteTarget& target, size_t n);
// "WRITE step=55512 at 5C3 SELPEN+8: 03 -> 04", with the source line when the
// debug information gives one and " (interrupt entry)" for the push.
std::string WriteLine(const TWrite& write);

// A search of the history: the recorded instructions whose address lies in
// a range (a label alone: its routine, up to the next label) and after which
// a condition holds, evaluated by replay. Both parts are optional.
struct THistorySearch {
    bool HasRange = false;
    uint16_t First = 0, Last = 0xFFF;
    bool HasCondition = false;
    TExpr Condition;
    std::string Text;
};
// "SELPEN", "100h-1FFh", "if RAM[21h] == 2", "SELPEN if A == 3"; raises
// EDebugError for anything else.
THistorySearch HistorySearchParse(const std::string& text);
// The steps s (the instruction that ran from s) in the whole recorded range,
// the recorded future included, oldest first; the machine stays where it is.
std::vector<uint64_t> HistorySearchRun(const THistorySearch& search);

// The commands: rcontinue, rover, rout, lastwrite TARGET, writes TARGET [n],
// search [WHERE[-WHERE]] [if EXPR], search first|next|prev|last.
extern const TCommand ReverseCommands[];
extern const size_t ReverseCommandCount;
