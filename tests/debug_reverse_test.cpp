// Running backwards: rcontinue lands on the very instants, with the very hit
// counts, that forward runs stopped at, for every kind of point; rover and
// rout across nested calls and the timer interrupt; lastwrite and writes on
// a fixture whose writes include the interrupt's stack push.
#include "debug_fixture.h"

#include "export.h"
#include "hostfeed.h"
#include "jobcommands.h"
#include "record.h"
#include "printjob.h"
#include "reverse.h"

#include <regex>

namespace {

using Reverse = DebugTest;

std::string Reason(const std::string& stop)
{
    std::smatch m;
    return std::regex_search(stop, m, std::regex("^STOP ((?:break|watch|rcontinue) \\d+|\\w+) ")) ? m[1].str() : stop;
}

std::vector<uint64_t> Hits()
{
    std::vector<uint64_t> hits;
    for (const TBreakpoint& point : DebugPoints)
        hits.push_back(point.Hits);
    return hits;
}

// Forward runs on the demo firmware printing a sample stop at a few
// instants; rcontinue from the last visits them all backwards, then the
// history's start.
TEST_F(Reverse, ContinueLandsWhereRunsStopped)
{
    PrintJobDebugInit();
    const char* const cases[][2] = {
        {"break SELPEN", nullptr},
        {"break GR_TAKE if P2 == 2Ch", nullptr},
        {"break GR_TAKE hits 5", nullptr},
        {"watch ram 30h change", nullptr},
        {"watch ram 8-9 w hits 3", nullptr},
        {"watch port P1 mask 2", nullptr},
        {"watch pen down", nullptr},
        {"watch pen up if PENX > 100", nullptr},
        {"watch pen change", nullptr},
        {"watch pen step hits 40", nullptr},
        {"watch host if P2 == 3Bh", nullptr},
        {"break SELPEN", "watch pen down hits 2"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c[0]) + (c[1] ? std::string(", ") + c[1] : "");
        PrintJobDetach();
        BreakpointsClear();
        LoadDemo();
        SymbolsLoad(P8050_SYMBOLS);
        HistorySetLimit(HistoryDefaultLimit);
        Do("attach " + std::string(P8050_SAMPLES) + "/colours.plt");
        const TMachineState start = Now();  // the history begins here
        for (const char* point : c)
            if (point)
                Do(point);
        struct TStopSeen {
            std::string Reason;
            TMachineState State;
            std::vector<uint64_t> Hits;
        };
        std::vector<TStopSeen> seen;
        bool atLast = false;  // else the last run went on past the last stop
        while (seen.size() < 5 && MachineSteps - start.Steps < 900000) {
            const std::string reason = Reason(One("run 100000"));
            atLast = reason.rfind("break", 0) == 0 || reason.rfind("watch", 0) == 0;
            if (atLast)
                seen.push_back({reason.substr(reason.find(' ') + 1), Now(), Hits()});
        }
        ASSERT_GE(seen.size(), 2u) << name;
        for (size_t k = seen.size() - (atLast ? 1 : 0); k-- > 0;) {
            EXPECT_EQ(Reason(One("rcontinue")), "rcontinue " + seen[k].Reason) << name << ", stop " << k;
            EXPECT_TRUE(MachineEqual(Now(), seen[k].State)) << name << ", stop " << k;
            EXPECT_EQ(Hits(), seen[k].Hits) << name << ", stop " << k;
        }
        EXPECT_EQ(Reason(One("rcontinue")), "start") << name;
        EXPECT_TRUE(MachineEqual(Now(), start)) << name;
        EXPECT_NE(Refusal("rcontinue").find("oldest"), std::string::npos);
        // And forward again, the first stop comes back with its count.
        if (seen[0].Hits.size() == 1) {
            Do("run 900000");
            EXPECT_TRUE(MachineEqual(Now(), seen[0].State)) << name;
            EXPECT_EQ(Hits(), seen[0].Hits) << name;
        }
    }
    PrintJobDetach();
}

// The timer interrupt comes about 50 instructions in, then every 256 counts.
const std::vector<uint8_t> Nested = {
    0x04, 0x10,  // 000 JMP 010
    0, 0, 0, 0, 0,
    0x1F,        // 007 INC R7       the timer's interrupt
    0x93,        // 008 RETR
    0, 0, 0, 0, 0, 0, 0,
    0x23, 0xFE,  // 010 MOV A,#0FEh
    0x62,        // 012 MOV T,A
    0x55,        // 013 STRT T
    0x14, 0x30,  // 014 loop: CALL 030
    0x00,        // 016 NOP
    0x04, 0x14,  // 017 JMP 014
};
TImage NestedImage()
{
    return TImage().At(0, Nested).At(0x30, {
        0x14, 0x40,  // 030 outer: CALL 040
        0x00,        // 032 NOP
        0x83,        // 033 RET
    }).At(0x40, {
        0x00,        // 040 inner: NOP
        0x00,        // 041 NOP
        0x83,        // 042 RET
    });
}

TEST_F(Reverse, OverAndOutAcrossNestedCallsAndTheInterrupt)
{
    Load(NestedImage());
    std::vector<TMachineState> at(1, Now());
    for (int i = 0; i < 100; ++i) {
        Do("step");
        at.push_back(Now());
    }
    // From reset: 0 JMP, 1-3 the timer, 4 CALL outer, 5 CALL inner, 6-7 NOP,
    // 8 RET, 9 NOP, 10 RET, 11 NOP, 12 JMP, 13 CALL outer ...
    ASSERT_EQ(at[5].PC, 0x030);
    ASSERT_EQ(at[9].PC, 0x032);
    ASSERT_EQ(at[11].PC, 0x016);
    size_t entry = 0;  // the interrupt's first instruction
    while (entry < at.size() && at[entry].PC != 0x007)
        ++entry;
    ASSERT_LT(entry + 2, at.size());
    const size_t interrupted = entry - 1;
    ASSERT_EQ(at[interrupted].PC, 0x014);  // it comes at the end of CALL outer
    size_t back = entry;  // outer has returned
    while (back < at.size() && at[back].PC != 0x016)
        ++back;
    ASSERT_LT(back, at.size());
    struct Case {
        size_t from;
        const char* command;
        const char* reason;
        size_t to;
    } cases[] = {
        {6, "rout", "rout", 5},    {6, "rover", "rover", 5},  // a routine's first line: its CALL
        {8, "rover", "rover", 7},  {9, "rover", "rover", 5},  // back over inner's call
        {9, "rout", "rout", 4},    {11, "rover", "rover", 4},
        {11, "rout", "start", 0},  // the loop's level has no caller
        {entry, "rout", "rout", interrupted},      {entry, "rover", "rover", interrupted},
        {entry + 1, "rout", "rout", interrupted},  {entry + 2, "rover", "rover", interrupted},
        {back, "rover", "rover", interrupted},  // back over the call and the interrupt
    };
    for (const Case& c : cases) {
        HistoryGoTo(at[c.from].Steps);
        EXPECT_EQ(Reason(One(c.command)), c.reason) << c.command << " from " << c.from;
        EXPECT_TRUE(MachineEqual(Now(), at[c.to])) << c.command << " from " << c.from;
    }
    // A point on the way ends them too.
    Do("break 041h");
    HistoryGoTo(at[11].Steps);
    EXPECT_EQ(Reason(One("rout")), "rcontinue 1");
    EXPECT_TRUE(MachineEqual(Now(), at[7]));
    // over mirrors rover: from the CALL it runs the interrupt and the call through.
    Do("delete all");
    HistoryGoTo(at[interrupted].Steps);
    EXPECT_EQ(Reason(One("over")), "over");
    EXPECT_TRUE(MachineEqual(Now(), at[back]));
}

// The history searched by address, by a label's routine and by a condition
// replayed after each instruction; first, next, prev and last go there.
TEST_F(Reverse, SearchFindsByAddressLabelAndCondition)
{
    Load(NestedImage());
    const auto sym = TempPath("nested.sym");
    std::ofstream(sym) << "START 000\nISR 007\nMAIN 010\nOUTER 030\nINNER 040\n";
    SymbolsLoad(sym.string());
    std::vector<uint16_t> pcs;
    for (int i = 0; i < 100; ++i) {
        pcs.push_back(uint16_t(Cpu->PC));
        Do("step");
    }
    auto expected = [&](auto match) {
        std::vector<uint64_t> steps;
        for (size_t s = 0; s < pcs.size(); ++s)
            if (match(s))
                steps.push_back(s);
        return steps;
    };
    const auto inner = expected([&](size_t s) { return pcs[s] >= 0x040 && pcs[s] <= 0x042; });
    const auto ret = expected([&](size_t s) { return pcs[s] == 0x042; });
    const size_t isr = size_t(std::find(pcs.begin(), pcs.end(), 0x007) - pcs.begin());
    ASSERT_LT(isr, pcs.size());
    EXPECT_EQ(HistorySearchRun(HistorySearchParse("inner")), inner);  // the label's routine
    EXPECT_EQ(HistorySearchRun(HistorySearchParse("040h-042h")), inner);
    EXPECT_EQ(HistorySearchRun(HistorySearchParse("42h")), ret);
    // R7 counts the interrupts from FFh (data memory's power-on value): after
    // the first INC R7 it is 0, through the interrupt's RETR.
    EXPECT_EQ(HistorySearchRun(HistorySearchParse("isr if R7 == 0")), (std::vector<uint64_t>{isr, isr + 1}));
    EXPECT_EQ(HistorySearchRun(HistorySearchParse("if PC == 7")), std::vector<uint64_t>{isr - 1});

    const TMachineState now = Now();
    EXPECT_EQ(One("search 42h"), "FOUND " + std::to_string(ret.size()) + " first=" + std::to_string(ret.front()) +
                                     " last=" + std::to_string(ret.back()));
    EXPECT_TRUE(MachineEqual(Now(), now));  // searching moves nothing
    EXPECT_EQ(Reason(One("search first")), "found");
    EXPECT_EQ(MachineSteps, ret[0] + 1);  // just after the matching instruction
    EXPECT_EQ(Cpu->PC, 0x032);
    Do("search next");
    EXPECT_EQ(MachineSteps, ret[1] + 1);
    Do("search next");
    Do("search prev");
    EXPECT_EQ(MachineSteps, ret[1] + 1);
    Do("search last");
    EXPECT_EQ(MachineSteps, ret.back() + 1);
    EXPECT_NE(Refusal("search next").find("no later match of 42h"), std::string::npos);
    EXPECT_NE(Refusal("search if A +").find("condition: "), std::string::npos);
    EXPECT_NE(Refusal("search 50h-40h").find("ends before it starts"), std::string::npos);
}

// A stroke's colour traced to its cause on the demo firmware: the SP byte
// of the print and the holder turn that brought the pen.
TEST_F(Reverse, AStrokeAfterSP4NamesThatByteAndTheTurn)
{
    LoadDemo();
    RecordReset();
    RecordOn = true;
    const std::string text = "IN;SP1;PD800,800,1600,800;SP4;PD1600,1600;";
    const auto path = TempPath("sp4.plt");
    std::ofstream(path) << text;
    FeedPrintFile(path.string(), TFeedControl());
    RecordOn = false;
    ASSERT_GT(Strokes.size(), 2u);
    long turn = -1;
    for (size_t i = 0; i < PenEvents.size(); ++i)
        if (PenEvents[i].Kind == TPenEventKind::Turn)
            turn = long(i);
    ASSERT_GE(turn, 0);
    const TPenEvent& t = PenEvents[size_t(turn)];
    EXPECT_EQ(PenNumber(t.NewPen), 4);
    EXPECT_EQ(t.HostByte, text.find("SP4;") + 3);  // the turn comes once the ';' is taken

    const TStroke& red = Strokes[Strokes.size() - 1];
    const TPenCause cause = StrokePenCause(red);
    EXPECT_EQ(cause.SpByte, text.find("SP4"));
    EXPECT_EQ(cause.Turn, turn);
    EXPECT_GT(cause.SpTaken, 0u);
    EXPECT_LT(cause.SpTaken, t.Step);
    EXPECT_NE(StrokeDescribe(red, "").find("; its pen chosen by byte 27 `SP4;` and brought by the holder turn at step "
                                           + GroupedNumber(t.Step) + " (pen 1 → 4)"),
              std::string::npos)
        << StrokeDescribe(red, "");
    // Before SP4: SP1 chose the black pen, which was in the holder from the start.
    const TPenCause black = StrokePenCause(Strokes[0]);
    EXPECT_EQ(black.SpByte, text.find("SP1"));
    EXPECT_EQ(black.Turn, -1);
    EXPECT_EQ(PenCauseText(black), "; its pen chosen by byte 4 `SP1;`");
    RecordReset();
}

// Writes to RAM 08h: two by instructions, the interrupt's stack push, one
// after it that leaves the value as it was; a port and A beside.
TEST_F(Reverse, LastWriteSeesEveryWriteAndTheInterruptsPush)
{
    Load(TImage().At(0, {
        0x04, 0x10,  // 000 JMP 010
    }).At(7, {
        0x93,        // 007 RETR
    }).At(0x10, {
        0x23, 0xFF,  // 010 MOV A,#0FFh
        0x62,        // 012 MOV T,A
        0xB8, 0x08,  // 013 MOV R0,#08h
        0xB0, 0x11,  // 015 MOV @R0,#11h
        0x23, 0x22,  // 017 MOV A,#22h
        0xA0,        // 019 MOV @R0,A
        0x55,        // 01A STRT T      overflows after one count
        0xBA, 0x28,  // 01B MOV R2,#40
        0xEA, 0x1D,  // 01D DJNZ R2,01D  (interrupted in here)
        0x65,        // 01F STOP TCNT
        0xB0, 0x33,  // 020 MOV @R0,#33h
        0xB0, 0x33,  // 022 MOV @R0,#33h   the same value again
        0x39,        // 024 OUTL P1,A
        0x04, 0x25,  // 025 JMP 025
    }));
    Do("runto 025h");
    Do("step 5");
    const TMachineState now = Now();
    const std::vector<std::string> writes = Do("writes RAM[8] 6");
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[5], "NO EARLIER WRITE to RAM[08] in the history (back to step 0)");
    const std::regex line("WRITE step=(\\d+) at ([0-9A-F]{3}): ([0-9A-F]{2}) -> ([0-9A-F]{2})( \\(interrupt entry\\))?");
    struct Expect {
        const char* at;
        const char* old;
        const char* now;
        bool interrupt;
    } expected[] = {{"022", "33", "33", false}, {"020", "1D", "33", false}, {"01D", "22", "1D", true}, {"019", "11", "22", false},
                    {"015", "FF", "11", false}};
    uint64_t later = MachineSteps;
    for (size_t i = 0; i < 5; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(writes[i], m, line)) << writes[i];
        const uint64_t step = std::stoull(m[1]);
        EXPECT_LT(step, later) << writes[i];  // newest first
        later = step;
        if (*expected[i].at)
            EXPECT_EQ(m[2], expected[i].at) << writes[i];
        if (*expected[i].old)
            EXPECT_EQ(m[3], expected[i].old) << writes[i];
        if (*expected[i].now)
            EXPECT_EQ(m[4], expected[i].now) << writes[i];
        EXPECT_EQ(m[5].matched, expected[i].interrupt) << writes[i];
    }
    // Asking moved nothing.
    EXPECT_TRUE(MachineEqual(Now(), now));
    EXPECT_EQ(One("lastwrite RAM[8]"), writes[0]);
    // The push's high byte, a register by its name, a port, A.
    EXPECT_NE(One("lastwrite RAM[9]").find("(interrupt entry)"), std::string::npos);
    EXPECT_EQ(One("lastwrite @R0"), writes[0]);
    EXPECT_NE(One("lastwrite R0").find(" at 013: "), std::string::npos);
    EXPECT_NE(One("lastwrite P1").find(" at 024: FF -> 22"), std::string::npos);
    EXPECT_NE(One("lastwrite A").find(" at 017: FF -> 22"), std::string::npos);
    EXPECT_EQ(One("lastwrite RAM[30h]"), "NO EARLIER WRITE to RAM[30] in the history (back to step 0)");
    EXPECT_NE(Refusal("lastwrite T0").find("cannot look for writes"), std::string::npos);
    EXPECT_NE(Refusal("writes RAM[8] 0").find("above 0"), std::string::npos);
    // Beyond the history: what it no longer holds is not there.
    Do("history 20");
    Do("step 30");
    EXPECT_EQ(One("lastwrite RAM[8]"), "NO EARLIER WRITE to RAM[08] in the history (back to step " +
                                           std::to_string(MachineSteps - 20) + ")");
    Do("history 0");
    EXPECT_NE(Refusal("lastwrite RAM[8]").find("history is off"), std::string::npos);
}

} // namespace
