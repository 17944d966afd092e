// The firmware as it was written, in the command language: breakpoints and
// runto on source lines, where and list, data names, the call stack, and the
// rule that what the Console prints reads back as it means.
#include "debug_fixture.h"

#include "asm48.h"
#include "callstack.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* Source =
    "; pens: a holder and the turns to it\n"                    // 1
    "HELD    EQU 21h         ; holder place in use\n"             // 2
    "FLAGS   EQU 22h\n"                                           // 3
    "        ORG 0\n"                                             // 4
    "START:  JMP MAIN\n"                                          // 5  000: 04 10
    "        ORG 7\n"                                             // 6
    "TIMER:  RETR\n"                                              // 7  007: 93
    "        ORG 10h\n"                                           // 8
    "MAIN:   MOV R0,#HELD\n"                                      // 9  010: B8 21
    "        MOV @R0,#2\n"                                        // 10 012: B0 02
    "LOOP:   CALL SELPEN\n"                                       // 11 014: 14 18
    "        JMP LOOP\n"                                          // 12 016: 04 14
    "\n"                                                          // 13
    "SELPEN: MOV A,#1        ; place wanted\n"                    // 14 018: 23 01
    "        MOV R0,#HELD\n"                                      // 15 01A: B8 21
    "        XCH A,@R0       ; HELD := wanted; A := held\n"       // 16 01C: 20
    "        CALL TURN\n"                                         // 17 01D: 14 20
    "        RET\n"                                               // 18 01F: 83
    "TURN:   INC A           ; held - wanted turns\n"             // 19 020: 17
    "        NOP\n"                                               // 20 021: 00
    "        RET\n";                                              // 21 022: 83

class DebugSource : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        const Asm48::TAsmResult r = Asm48::Assemble(Source, "pens.asm");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // source that did not assemble.
        ASSERT_TRUE(r.Ok());
        const fs::path dir = TempPath("source");
        fs::create_directories(dir);
        std::ofstream(dir / "pens.asm") << Source;
        // The debug file names the source without a folder, so it is looked for beside pens.dbg.
        // Each stream is a temporary and closes at its semicolon, before DebugInfoLoad opens the
        // file.
        std::ofstream(dir / "pens.dbg") << Asm48::FormatDebugFile(r, "pens.asm");
        Load(std::vector<uint8_t>(r.Image.begin(), r.Image.end()));
        DebugInfoLoad((dir / "pens.dbg").string());
        // A global switch: set again for each test here, because some of them turn it off before
        // they end.
        DebugConsoleStyle = true;
    }
};

TEST_F(DebugSource, BreakOnALineStopsWhereItsAddressDoes)
{
    EXPECT_EQ(One("break pens.asm:19"), "1 break 20h TURN pens.asm:19 hits 0");
    const std::string byLine = One("run 100");
    EXPECT_EQ(byLine.substr(0, 17), "STOP break 1 020 ");   // the state line keeps its form
    Do("delete all");
    One("break 20h");
    // The second run must start from the same place: MAIN stores 2 in HELD again, so A holds 2 at
    // TURN both times.
    CpuReset();
    // Dropping 14 characters removes "STOP break 1 0": the breakpoint's number may differ, the
    // rest of the address and the state after it may not.
    EXPECT_EQ(One("run 100").substr(14), byLine.substr(14));
    EXPECT_EQ(byLine.substr(byLine.find(" at ")), " at 20h TURN pens.asm:19: TURN: INC A ; held - wanted turns");

    Do("set PC = 0");
    EXPECT_EQ(One("runto pens.asm:16").substr(0, 16), "STOP runto 01C A");
    EXPECT_EQ(Refusal("break pens.asm:13"), "pens.asm:13 made no code; the next line that did is pens.asm:14");
    EXPECT_EQ(Refusal("break other.asm:14"), "no code from other.asm:14");
}

TEST_F(DebugSource, WhereAndListShowTheSource)
{
    One("runto SELPEN+4");
    EXPECT_EQ(One("where"), "WHERE 1Ch SELPEN+4h pens.asm:16: XCH A,@R0 ; HELD := wanted; A := held");
    EXPECT_EQ(One("where 7"), "WHERE 7h TIMER pens.asm:7: TIMER: RETR");
    const std::vector<std::string> listed = Do("list .");
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed[0], "LIST 1Ch SELPEN+4h pens.asm:16");
    EXPECT_EQ(listed[1], "    11  LOOP:   CALL SELPEN");
    EXPECT_EQ(listed[6], ">   16          XCH A,@R0       ; HELD := wanted; A := held");
    // Five lines past 20 would be 25, but the file ends at 21 and the list with it.
    EXPECT_EQ(Do("list pens.asm:20").back(), "    21          RET");
    EXPECT_EQ(Do("list")[0], "no breakpoints or watchpoints");   // without WHERE: the breakpoints

    // The old form stays where the Console's rule is not asked for.
    DebugConsoleStyle = false;
    // This form shows the opcode byte and the disassembler's text in place of the source line.
    EXPECT_EQ(One("where"), "WHERE 01C SELPEN+4: 20     XCHA,@ R0");
}

TEST_F(DebugSource, DataNamesInExpressionsAndWatches)
{
    EXPECT_EQ(One("print HELD"), "= 21h 33");
    EXPECT_EQ(One("print held + 1"), "= 22h 34");
    EXPECT_EQ(One("watch ram HELD w"), "1 watch ram HELD w hits 0");
    // MAIN's MOV @R0,#2 at 012 makes the first write to 21h. The stop comes after that
    // instruction, so the place shown is the next one, 014.
    const std::string stop = One("run 100");
    EXPECT_EQ(stop.substr(0, 12), "STOP watch 1");
    EXPECT_EQ(stop.substr(stop.find(" at ")), " at 14h LOOP pens.asm:11: LOOP: CALL SELPEN");
    EXPECT_EQ(One("print RAM[HELD]"), "= 2h 2");
    DebugConsoleStyle = false;
    EXPECT_EQ(One("print HELD"), "= 21 33");
    // Between two names the minus sign marks a range, not a difference, and w is what a watch gets
    // when no access is named.
    EXPECT_EQ(One("watch ram HELD-FLAGS"), "2 watch ram 21-22 w hits 0");
}

// Every echo, typed back, means what it said: a table of what is typed, what
// the Console answers, and the answer's form typed again.
TEST_F(DebugSource, NumbersReadBackAsTheyArePrinted)
{
    // An echo must name a place or a number so that it can be typed again: 33 comes back as HELD,
    // 34-35 as FLAGS-23h since 23h has no name, and 160 as 0A0h, whose leading zero keeps it from
    // reading as a name. A mask of 255 covers all eight bits and is left out.
    const struct {
        const char* typed;
        const char* echo;
        const char* retyped;
    } cases[] = {
        {"break 29", "break 1Dh SELPEN+5h pens.asm:17 hits 0", "break SELPEN+5h"},
        {"break 0x1D", "break 1Dh SELPEN+5h pens.asm:17 hits 0", "break 1Dh"},
        {"break pens.asm:17", "break 1Dh SELPEN+5h pens.asm:17 hits 0", "break 1Dh"},
        {"watch ram 33", "watch ram HELD w hits 0", "watch ram HELD w"},
        {"watch ram 34-35 change", "watch ram FLAGS-23h change hits 0", "watch ram FLAGS-23h change"},
        {"watch port P1 mask 255", "watch port P1 hits 0", "watch port P1"},
        {"watch port P1 mask 160", "watch port P1 mask 0A0h hits 0", "watch port P1 mask 0A0h"},
        {"break 16 if A == 10", "break 10h MAIN pens.asm:9 if A == 10 hits 0", "break 10h if A == 10"},
    };
    for (const auto& c : cases) {
        const std::string first = One(c.typed);
        // Cuts off the leading number, which may differ between the typed and the retyped command.
        EXPECT_EQ(first.substr(first.find(' ') + 1), c.echo) << c.typed;
        const std::string again = One(c.retyped);
        EXPECT_EQ(again.substr(again.find(' ') + 1), c.echo) << c.retyped;
    }
    // print's hex, typed back, gives the same value.
    for (const char* typed : {"SELPEN+15", "TURN", "HELD", "255", "0A0h"}) {
        const std::string shown = One(std::string("print ") + typed);
        // Takes the word between "= " and the next blank: "= 21h 33" gives 21h.
        const std::string hex = shown.substr(2, shown.find(' ', 2) - 2);
        EXPECT_EQ(One("print " + hex), shown) << typed;
    }
    // A bare hex word is refused with the form it probably meant.
    EXPECT_EQ(Refusal("runto 5CF"), "address '5CF': column 1: '5CF' is not a number or a name: 5CFh is the address 5CF");
    EXPECT_EQ(Refusal("print FF"), "expression 'FF': column 1: 'FF' is not a number or a name: 0FFh is the hex number FF (255)");
    EXPECT_EQ(Refusal("print NOWHERE"), "expression 'NOWHERE': column 1: unknown name 'NOWHERE'");
    DebugConsoleStyle = false;
    EXPECT_EQ(Refusal("runto 5CF"), "address '5CF': column 1: bad number '5CF'");
}

TEST_F(DebugSource, CallStackOverNestedCallsAndAnInterrupt)
{
    One("runto TURN");
    // Frame 0 is the innermost call. A CALL is two bytes, so the call address is the return
    // address less 2: 01F gives 01D.
    std::vector<std::string> frames = Do("stack");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], "FRAME #0 return 1Fh SELPEN+7h pens.asm:18 PSW 0h call 1Dh");
    EXPECT_EQ(frames[1], "FRAME #1 return 16h LOOP+2h pens.asm:12 PSW 0h call 14h");

    // The timer interrupt comes after INC A: it pushes 021h with CY saved.
    Do("set C = 1");
    // Posts a timer request by hand instead of running the timer. The step runs INC A at 020,
    // which leaves CY alone, and then the CPU enters the vector at 007.
    record.TimerIrq = 1;
    One("step");
    ASSERT_EQ(record.PC, 0x007);
    const std::vector<TCallFrame> stack = CallStackFrames(record.Ram, record.PSW, record.Rom);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_TRUE(stack[0].ByInterrupt);
    EXPECT_EQ(stack[0].ReturnAddress, 0x021);
    EXPECT_EQ(stack[0].SavedPsw, 0x80);
    EXPECT_FALSE(stack[1].ByInterrupt);
    EXPECT_EQ(stack[1].CallAddress, 0x01D);
    EXPECT_EQ(Do("stack")[0], "FRAME #0 return 21h TURN+1h pens.asm:20 PSW 80h CY interrupt");

    // RETR returns into TURN, RET twice back to the loop: no frames.
    One("step 4");
    // The four steps are RETR, NOP at 021, RET at 022 and RET at 01F, which leave PC at 016.
    EXPECT_EQ(Do("stack")[0], "no frames (SP is 0)");
}

}  // namespace
