// The debugger engine on byte fixtures: symbols, expressions, machine time,
// breakpoints, every kind of watchpoint, over, out and runto.
#include "debug_fixture.h"

#include "dasm48.h"
#include "expression.h"
#include "ops.h"

#include <fstream>

namespace {

using Engine = DebugTest;

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

TEST_F(Engine, SymbolsBothWays)
{
    const auto path = TempPath("labels.sym");
    WriteText(path, "START 008\nLOOP 010\nALIAS 010\nTABLE 300\n");
    SymbolsLoad(path.string());
    uint16_t address = 0;
    ASSERT_TRUE(SymbolAddress("loop", address));  // case does not matter
    EXPECT_EQ(address, 0x010);
    EXPECT_FALSE(SymbolAddress("NOWHERE", address));
    EXPECT_EQ(SymbolName(0x010), "LOOP");        // the first of two at one address
    EXPECT_EQ(SymbolName(0x01F), "LOOP+F");
    EXPECT_EQ(SymbolName(0x2FF), "LOOP+2EF");
    EXPECT_EQ(SymbolName(0x300), "TABLE");
    EXPECT_EQ(SymbolName(0x007), "");            // below the first label
    EXPECT_EQ(SymbolFileFor("dir.v2/pltrom.bin"), "dir.v2/pltrom.sym");
    EXPECT_EQ(SymbolFileFor("dir.v2/image"), "dir.v2/image.sym");

    // A bad line refuses the whole file and keeps the table.
    WriteText(path, "GOOD 001\nBAD 1000\n");
    try {
        SymbolsLoad(path.string());
        ADD_FAILURE() << "accepted an address above FFF";
    } catch (const EDebugError& e) {
        EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(SymbolAddress("TABLE", address));
}

TEST_F(Engine, ExpressionsReadTheMachine)
{
    Load({0x00});
    const auto path = TempPath("expr.sym");
    WriteText(path, "SELPEN 358\n");
    SymbolsLoad(path.string());
    record.A = 0x3C;
    record.PSW = 0xC8 | 0x10 | 0x03;  // CY AC, bank 1, SP 3
    record.RB = 1;
    record.Ram[24 + 2] = 0x77;        // R2 of bank 1
    record.Ram[24 + 0] = 0x40;        // R0 of bank 1 points at 40h
    record.Ram[0x40] = 0x99;
    record.P1 = 0xED;
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"A", 0x3C},           {"a + 1", 0x3D},          {"1Fh", 31},         {"0x1F", 31},
        {"31", 31},            {"0FFh", 255},            {"C", 1},            {"AC", 1},
        {"BS", 1},             {"SP", 3},                {"F0", 0},           {"R2", 0x77},
        {"@R0", 0x99},         {"RAM[R0]", 0x99},        {"RAM[40h] == 99h", 1},
        {"P1 & 2", 0},         {"(P1 & 10h) != 0", 0},   {"~0 & 0Fh", 15},    {"!A", 0},
        {"SELPEN", 0x358},     {"selpen + 2", 0x35A},    {"1 < 2 && 2 <= 2", 1},
        {"3 > 4 || 4 >= 5", 0}, {"1 | 2 ^ 3", 1 | (2 ^ 3)}, {"1 + 2 == 3", 1},
        {"PENX", 0},           {"PENY", 10},             {"PENDOWN", 0},      {"PEN", 0},
        {"ROM[0]", 0},         {"PC", 0},                {"10 - 20", -10},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        std::string error;
        EXPECT_TRUE(ExprEvaluateText(c.text, value, error)) << c.text << ": " << error;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(Engine, BadExpressionsNameTheColumn)
{
    Load({0x00});
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"A +", "column 4: expected a value at the end"},
        {"A + + ", "column 5: unexpected '+'"},
        {"(A + 1", "column 7: expected ')' at the end"},
        {"A == FOO", "column 6: unknown name 'FOO'"},
        {"0A4", "column 1: bad number '0A4'"},
        {"A $ 1", "column 3: unexpected '$'"},
        {"RAM 3", "column 5: expected '['"},
        {"99999999999999999999", "column 1: number too large"},
        {"@R2", "column 1: expected @R0 or @R1"},
        {"2 * 3", "column 3: unexpected '*'"},
        {"", "column 1: expected a value at the end"},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        std::string error;
        EXPECT_FALSE(ExprEvaluateText(c.text, value, error)) << c.text;
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << c.text << " gave " << error;
    }
    // Ten thousand parentheses end in a refusal, not a stack overflow.
    int64_t value = 0;
    std::string error;
    EXPECT_FALSE(ExprEvaluateText(std::string(10000, '('), value, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
}

TEST_F(Engine, SetWritesRegistersFlagsPortsAndRam)
{
    Load({0x00});
    Do("set A = 12h + 1");
    Do("set BS = 1");
    Do("set R3 = 0ABh");
    Do("set RAM[30h] = 2Ch");
    Do("set C = 1");
    Do("set PC = 234h");
    Do("set P1 = 0EDh");
    EXPECT_EQ(record.A, 0x13);
    EXPECT_EQ(record.RB, 1);
    EXPECT_EQ(record.Ram[24 + 3], 0xAB);
    EXPECT_EQ(record.Ram[0x30], 0x2C);
    EXPECT_TRUE(record.PSW & PswCY);
    EXPECT_EQ(record.PC, 0x234);
    EXPECT_EQ(record.P1, 0xED);
    EXPECT_FALSE(PenDown);  // the mechanism does not see a hand-set port
    EXPECT_NE(Refusal("set PENX = 3").find("cannot set"), std::string::npos);
    EXPECT_EQ(One("print RAM[30h] + 1"), "= 2D 45");
    EXPECT_EQ(One("print 0 - 1"), "= FFFFFFFFFFFFFFFF -1");
}

// A value a field cannot hold, or a cell that is not there, is refused,
// never wrapped or cut; the machine is left as it was.
TEST_F(Engine, ValuesOutsideTheirFieldAreRefused)
{
    Load({0x00});
    const TMachineState before = Now();
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"print RAM[256]", "expression 'RAM[256]': RAM[256] is outside 00-FF"},
        {"print RAM[0 - 1]", "expression 'RAM[0 - 1]': RAM[-1] is outside 00-FF"},
        {"print ROM[4096]", "expression 'ROM[4096]': ROM[4096] is outside 000-FFF"},
        {"set RAM[300] = 1", "RAM address 300 is outside 0-255"},
        {"set RAM[30h] = 300", "value 300 is outside 0-255 for RAM[48]"},
        {"set A = 300", "value 300 is outside 0-255 for A"},
        {"set PC = 5000", "value 5000 is outside 0-4096 for PC"},
        {"set PC = 0 - 1", "value -1 is outside 0-4096 for PC"},
        {"set SP = 9", "value 9 is outside 0-7 for SP"},
        {"set T0 = 2", "value 2 is outside 0-1 for T0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.line), c.message) << c.line;
    EXPECT_TRUE(MachineEqual(Now(), before));
    // In a condition such a cell stops the run where it stands.
    Do("break 2 if RAM[R0 + 300] == 0");
    EXPECT_EQ(One("step 3").substr(0, 16), "STOP break 1 002");
}

// Cycle counts agree with the disassembler: every two-byte instruction takes
// two cycles, and so do exactly these one-byte ones. An undefined opcode runs
// as a one-byte, one-cycle instruction, whatever the listing shows for it.
TEST_F(Engine, CycleCountsFollowTheDatasheet)
{
    const std::vector<int> oneByteTwoCycles = {
        0x02, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F,  // ports
        0x80, 0x81, 0x90, 0x91, 0x83, 0x93, 0xA3, 0xE3, 0xB3,                               // MOVX RET MOVP JMPP
        0x8C, 0x8D, 0x8E, 0x8F, 0x9C, 0x9D, 0x9E, 0x9F};                                    // ORLD ANLD
    BuildOpcodeTable();
    for (int op = 0; op < 256; ++op) {
        const bool twoBytes = OperandKinds[op] == 1 && OpcodeTable[op] != Unknown;
        const bool listed = std::find(oneByteTwoCycles.begin(), oneByteTwoCycles.end(), op) != oneByteTwoCycles.end();
        EXPECT_EQ(CycleCounts[op], twoBytes || listed ? 2 : 1) << "opcode " << op;
    }
}

TEST_F(Engine, MachineTimeCountsStepsCyclesAndMicroseconds)
{
    Load({0x00,        // 000 NOP            1 cycle
          0x23, 0x05,  // 001 MOV A,#05h     2
          0x39,        // 003 OUTL P1,A      2
          0x17});      // 004 INC A          1
    Step(4);
    EXPECT_EQ(MachineSteps, 4u);
    EXPECT_EQ(MachineCycles, 6u);
    EXPECT_EQ(InstrCounter, 0u);  // CpuStep alone: InstrCounter counts only what the commands count
    EXPECT_EQ(One("counts"), "COUNTS steps=4 cycles=6 us=8.182");
    One("mark");
    Do("clock 6");
    EXPECT_EQ(Do("step 2")[0].substr(0, 9), "STOP step");
    const std::vector<std::string> counts = Do("counts");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1], "SINCE MARK steps=2 cycles=2 us=5.000");
    EXPECT_EQ(InstrCounter, 2u);  // the debugger counts as Run does
}

TEST_F(Engine, TimerInterruptEntryTakesTwoCycles)
{
    Load(TImage()
             .At(0x000, {0x23, 0xFF,    // 000 MOV A,#FFh
                         0x62,          // 002 MOV T,A
                         0x55,          // 003 STRT T
                         0x04, 0x20})   // 004 JMP 020
             .At(0x007, {0x93})         // 007 RETR
             .At(0x020, {0x04, 0x20})); // 020 JMP 020: 2 cycles, 3 ticks
    Step(4);
    const uint64_t cycles = MachineCycles;
    uint64_t steps = 0;
    while (record.PC != 0x007 && steps < 100) {
        Step();
        ++steps;
    }
    ASSERT_EQ(record.PC, 0x007);
    EXPECT_EQ(MachineCycles - cycles, 2 * steps + 2);
}

// 000 MOV R0,#30h; 002 MOV A,#05h; 004 MOV @R0,A; 005 MOV A,@R0; 006 MOV @R0,A;
// 007 INC A; 008 MOV @R0,A; 009 JMP 009
const std::vector<uint8_t> RamFixture = {0xB8, 0x30, 0x23, 0x05, 0xA0, 0xF0, 0xA0, 0x17, 0xA0, 0x04, 0x09};

TEST_F(Engine, RamWatchesStopAfterTheAccess)
{
    struct Case {
        const char* setup;  // a command before the watch, or ""
        const char* watch;
        const char* stopPc;
    } cases[] = {
        {"", "watch ram 30h", "005"},                    // written by MOV @R0,A
        {"", "watch ram 30h w", "005"},
        {"", "watch ram 30h r", "006"},                  // read by MOV A,@R0
        {"", "watch ram 2Fh-31h rw if A == 6", "009"},
        {"set RAM[30h] = 5", "watch ram 30h change", "009"},  // 004 and 006 write 5 again
        {"", "watch ram 0 r", "005"},                    // R0 read for the address
        {"", "watch ram 0 w", "002"},                    // MOV R0,#30h
        {"", "watch ram 30h hits 3", "009"},             // the third write
        {"", "watch ram 31h", "max"},
        {"", "watch ram 1", "max"},                      // R1: no instruction names it
        {"", "watch ram 18h w", "max"},                  // R0 of the other bank
    };
    for (const Case& c : cases) {
        BreakpointsClear();
        Load(RamFixture);
        if (*c.setup)
            Do(c.setup);
        Do(c.watch);
        const std::string stop = One("run 50");
        const std::string expected = std::string(c.stopPc) == "max" ? "STOP max " : "STOP watch 1 " + std::string(c.stopPc);
        EXPECT_EQ(stop.substr(0, expected.size()), expected) << c.watch;
        MachineStop(&record);
    }
}

// The stack cells written where they are written: by a CALL and by the push
// of entering the timer interrupt, which no opcode names.
TEST_F(Engine, RamWatchesSeeTheStackPushes)
{
    const struct {
        const char* watch;
        const char* stop;
    } cases[] = {
        {"watch ram 8-9 w", "STOP watch 1 007"},   // the interrupt's push at SP 0
        {"watch ram 9 change", "STOP watch 1 007"},
        {"watch ram 0Ah w", "STOP max "},          // SP 1 is never pushed
        {"watch ram 8-9 w if PC == 1", "STOP max "},
    };
    for (const auto& c : cases) {
        for (const char* run : {"run 20000", "step 20000"}) {
            SCOPED_TRACE(std::string(c.watch) + ", " + run);
            BreakpointsClear();
            Load(TImage().At(0x000, {0x55,        // 000 STRT T
                                     0x04, 0x01}) // 001 JMP 001
                         .At(0x007, {0x93}));     // 007 RETR
            Do(c.watch);
            const std::string stop = One(run);
            const std::string expected = std::string(c.stop) == "STOP max " && std::string(run) == "step 20000"
                ? "STOP step " : c.stop;
            EXPECT_EQ(stop.substr(0, expected.size()), expected);
            MachineStop(&record);
        }
    }
    // A CALL's push, in a run that goes through the batch loop between.
    BreakpointsClear();
    Load(TImage().At(0x000, {0x00, 0x00, 0x00,  // 000 NOP; NOP; NOP
                             0x14, 0x10})       // 003 CALL 010
                 .At(0x010, {0x04, 0x10}));     // 010 JMP 010
    Do("watch ram 8 w");
    EXPECT_EQ(One("run 50").substr(0, 18), "STOP watch 1 010 A");
    MachineStop(&record);
}

// 000 MOV A,#05h; 002 OUTL BUS,A (X phase 5); 003 ANL P1,#FDh (pen down);
// 005 MOV A,#09h; 007 OUTL BUS,A (5 -> 9: left against the stop, the holder
// turns); 008 MOV A,#05h; 00A OUTL BUS,A (9 -> 5: a step right);
// 00B ORL P1,#02h; 00D ANL P1,#FEh (pen up); 00F JMP 00F
const std::vector<uint8_t> PenFixture = {0x23, 0x05, 0x02, 0x99, 0xFD, 0x23, 0x09, 0x02,
                                         0x23, 0x05, 0x02, 0x89, 0x02, 0x99, 0xFE, 0x04, 0x0F};

TEST_F(Engine, PortAndPenWatches)
{
    struct Case {
        const char* watch;
        const char* stopPc;
    } cases[] = {
        {"watch pen down", "005"},
        {"watch pen change", "008"},
        {"watch pen step", "00B"},
        {"watch pen up", "00F"},
        {"watch port P1", "005"},
        {"watch port P1 mask 02", "005"},   // the solenoid bit falls
        {"watch port P1 mask 01", "00F"},   // ORL P1,#02h leaves bit 0 alone
        {"watch port BUS", "003"},
        {"watch port BUS if BUS == 9", "008"},
        {"watch port bus hits 3", "00B"},
        {"watch port P2", "max"},
    };
    for (const Case& c : cases) {
        BreakpointsClear();
        Load(PenFixture);
        LastXPhase = LastYPhase = 0;  // the mechanism's phases outlive a machine
        Do(c.watch);
        const std::string stop = One("run 50");
        const std::string expected = std::string(c.stopPc) == "max" ? "STOP max " : "STOP watch 1 " + std::string(c.stopPc);
        EXPECT_EQ(stop.substr(0, expected.size()), expected) << c.watch << ": " << stop;
        MachineStop(&record);
    }
}

TEST_F(Engine, HostByteWatchStopsWhenTheFirmwareTakesIt)
{
    Load({0x99, 0xEF,    // 000 ANL P1,#EFh  ready
          0x86, 0x06,    // 002 JNI 006
          0x04, 0x02,    // 004 JMP 002
          0x0A,          // 006 IN A,P2
          0x89, 0x10,    // 007 ORL P1,#10h  taken
          0x04, 0x09});  // 009 JMP 009
    Do("watch host");
    EXPECT_EQ(One("run 100").substr(0, 9), "STOP max ");  // INT low: nothing taken
    Do("set P2 = 41h");
    Do("set INT = 1");
    EXPECT_EQ(One("run 100").substr(0, 21), "STOP watch 1 009 A=41");
}

TEST_F(Engine, BreakpointsWithConditionsHitsAndEnable)
{
    Load(TImage().At(0x000, {0x04, 0x0A})           // 000 JMP 00A
                 .At(0x00A, {0x1F,                  // 00A loop: INC R7
                             0x04, 0x0A}));         // 00B JMP loop
    const auto path = TempPath("loop.sym");
    WriteText(path, "LOOP 00A\n");
    Do("sym " + path.string());
    Do("set R7 = 0");
    EXPECT_EQ(One("break LOOP if R7 >= 3 hits 2"), "1 break 00A LOOP if R7 >= 3 hits 0/2");
    EXPECT_EQ(One("run 1000").substr(0, 16), "STOP break 1 00A");
    EXPECT_EQ(record.Ram[7], 4);            // passes with R7 = 3 and 4
    // Resuming from the breakpoint runs its instruction first.
    EXPECT_EQ(One("run 1000").substr(0, 16), "STOP break 1 00A");
    EXPECT_EQ(record.Ram[7], 5);
    Do("disable 1");
    EXPECT_EQ(One("run 100").substr(0, 9), "STOP max ");
    EXPECT_EQ(One("list"), "1 break 00A LOOP if R7 >= 3 hits 3/2 disabled");
    Do("enable 1");
    Do("delete 1");
    EXPECT_EQ(One("list"), "no breakpoints or watchpoints");
    EXPECT_NE(Refusal("delete 1").find("no breakpoint or watchpoint 1"), std::string::npos);
    EXPECT_NE(Refusal("break LOOP if R7 >= ").find("condition: column 6: expected a value"), std::string::npos);
    EXPECT_NE(Refusal("break 1000h").find("outside 000-FFF"), std::string::npos);
    EXPECT_NE(Refusal("frobnicate").find("unknown command"), std::string::npos);
    EXPECT_EQ(One("runto LOOP").substr(0, 15), "STOP runto 00A ");
}

TEST_F(Engine, EnableAndDisableAllTakeEveryPoint)
{
    Load({0x17,         // 000 INC A
          0x04, 0x00}); // 001 JMP 000
    Do("break 0");
    Do("break 1");
    Do("disable all");
    EXPECT_EQ(Do("list"), (std::vector<std::string>{"1 break 000 hits 0 disabled", "2 break 001 hits 0 disabled"}));
    EXPECT_EQ(One("run 10").substr(0, 9), "STOP max ");
    Do("enable all");
    EXPECT_EQ(One("run 10").substr(0, 16), "STOP break 2 001");  // resumed on the one at 000
    EXPECT_NE(Refusal("enable").find("usage: enable N|all"), std::string::npos);
}

// A message shows the bytes it quotes as escapes, never raw (a NUL would cut
// it short), and quotes at most MessageLimit bytes of a huge input.
TEST_F(Engine, MessagesEscapeAndCutWhatTheyQuote)
{
    Load({0x00});  // 000 NOP
    const struct {
        std::string line, message;
    } cases[] = {
        {std::string("frob\0nicate", 11), "unknown command 'frob\\x00nicate' (help lists them)"},
        {"print A \x01", "expression 'A \\x01': column 3: unexpected '\\x01'"},
        {"print A \xff", "expression 'A \\xFF': column 3: unexpected '\\xFF'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.line), c.message);
    const std::string huge = "print " + std::string(60000, '(');
    const std::string message = Refusal(huge);
    EXPECT_LE(message.size(), MessageLimit + 40) << message.size();
    EXPECT_NE(message.find("bytes in all)"), std::string::npos) << message.substr(0, 80);
}

// Lines have a bound: a longer command, or a longer line of a command or
// symbol file, is refused saying so, the file's rest unread.
TEST_F(Engine, LinesLongerThanTheLimitAreRefused)
{
    Load({0x00});  // 000 NOP
    EXPECT_EQ(Refusal("print " + std::string(LineLimit, '1')),
              "the line is " + std::to_string(LineLimit + 6) + " bytes long; a command has at most 65536");
    const auto path = TempPath("long.txt");
    WriteText(path, "print 1\nprint " + std::string(LineLimit, '1') + "\nprint 2\n");
    for (const char* what : {"command file", "symbol file"}) {
        try {
            std::string(what) == "command file" ? (void)ReadCommandFile(path.string()) : SymbolsLoad(path.string());
            ADD_FAILURE() << what << " not refused";
        } catch (const EDebugError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the " + std::string(what) + " " + path.string() + ": line 2 is longer than 65536 bytes");
        }
    }
    WriteText(path, "print 1\r\nprint " + std::string(LineLimit - 6, '1') + "\nprint 2");
    EXPECT_EQ(ReadCommandFile(path.string()).size(), 3u);
}

// Labels that expressions can never reach are said when the file loads:
// a name given twice, and names of the machine's registers and counters.
TEST_F(Engine, SymbolFilesSayWhichLabelsExpressionsCannotReach)
{
    Load({0x00});  // 000 NOP
    const auto path = TempPath("odd.sym");
    WriteText(path, "FOO 020\nfoo 010\nA 030\nPenX 040\nRAM 050\nBAR 060\n");
    lines.clear();
    Do("sym " + path.string());
    const std::string p = path.string() + ": ";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         p + "the label A is named like the machine's A, which expressions read instead",
                         p + "the label foo is given 2 times; expressions take the first, 010h",
                         p + "the label PenX is named like the machine's PENX, which expressions read instead",
                         p + "the label RAM is named like the machine's RAM, which expressions read instead",
                     }));
    EXPECT_EQ(One("print FOO"), "= 10 16");
    lines.clear();
    WriteText(path, "FOO 020\nBAR 060\n");
    Do("sym " + path.string());
    EXPECT_TRUE(lines.empty());
}

// A point at every address: each stops where it stands, in the order made,
// also after others are deleted and disabled around it.
TEST_F(Engine, ThousandsOfPointsEachStopWhereTheyStand)
{
    Load(TImage().At(0x000, {0x04, 0x0A})           // 000 JMP 00A
                 .At(0x00A, {0x1F,                  // 00A loop: INC R7
                             0x04, 0x0A}));         // 00B JMP loop
    for (int a = 0; a < 0x1000; ++a)
        Do("break " + std::to_string(a) + " if A == 1");
    EXPECT_EQ(DebugPoints.size(), 4096u);
    EXPECT_EQ(One("run 1000").substr(0, 9), "STOP max ");
    Do("set R7 = 0");
    EXPECT_EQ(One("break 00Bh hits 3"), "4097 break 00B hits 0/3");
    EXPECT_EQ(One("run 1000").substr(0, 19), "STOP break 4097 00B");
    EXPECT_EQ(record.Ram[7], 3);
    Do("set A = 1");
    EXPECT_EQ(One("run 1000").substr(0, 18), "STOP break 11 00A ");  // 00A's point is number 11
    EXPECT_EQ(One("run 1000").substr(0, 18), "STOP break 12 00B ");  // the first made there
    Do("delete 12");
    Do("disable 11");
    EXPECT_EQ(One("run 1000").substr(0, 19), "STOP break 4097 00B");
    Do("enable 11");
    EXPECT_EQ(One("run 1000").substr(0, 18), "STOP break 11 00A ");
    EXPECT_EQ(BreakpointFind(4096).Address, 0xFFF);
    EXPECT_NE(Refusal("delete 12").find("no breakpoint or watchpoint 12"), std::string::npos);
}

// 000 CALL 010; 002 NOP; 003 JMP 003
// 010 CALL 020; 012 RET     020 NOP; 021 RET
TEST_F(Engine, OverAndOutAcrossNestedCalls)
{
    Load(TImage().At(0x000, {0x14, 0x10, 0x00, 0x04, 0x03})
                 .At(0x010, {0x14, 0x20, 0x83})
                 .At(0x020, {0x00, 0x83}));
    EXPECT_EQ(One("over").substr(0, 14), "STOP over 002 ");
    EXPECT_EQ(Sp(), 0);
    EXPECT_EQ(MachineSteps, 5u);
    EXPECT_EQ(One("over").substr(0, 14), "STOP over 003 ");  // not a call: one step
    Do("set PC = 0");
    Do("step 2");                                           // into 020, two deep
    EXPECT_EQ(record.PC, 0x020);
    EXPECT_EQ(One("out").substr(0, 13), "STOP out 012 ");
    EXPECT_EQ(One("out").substr(0, 13), "STOP out 002 ");
    EXPECT_EQ(Sp(), 0);
}

// The timer interrupt strikes inside a called subroutine; its handler sets
// R7. Over the CALL and out of the subroutine both run the handler through.
TEST_F(Engine, OverAndOutAcrossAnInterrupt)
{
    TImage image;
    image.At(0x000, {0x23, 0xFF,   // 000 MOV A,#FFh
                     0x62,         // 002 MOV T,A
                     0x55,         // 003 STRT T
                     0x04, 0x30})  // 004 JMP 030
         .At(0x007, {0x04, 0x40})  // 007 JMP 040
         .At(0x030, {0x14, 0x50,   // 030 CALL 050
                     0x04, 0x32})  // 032 JMP 032
         .At(0x040, {0xBF, 0x01,   // 040 MOV R7,#01h
                     0x93})        // 042 RETR
         .At(0x0B4, {0x83});       // 050-0B3 NOP, 0B4 RET
    for (const char* command : {"over", "out"}) {
        Load(image);
        Do("runto 030h");
        if (std::string(command) == "out")
            Do("step");  // inside the subroutine
        const std::string stop = One(command);
        EXPECT_EQ(stop.substr(0, 5 + std::string(command).size() + 5), "STOP " + std::string(command) + " 032 ") << stop;
        EXPECT_EQ(record.Ram[7], 1) << command << ": the handler ran";
        EXPECT_EQ(Sp(), 0);
        MachineStop(&record);
    }
}

TEST_F(Engine, StopFlagAndPollEndALongRun)
{
    Load({0x04, 0x00});  // 000 JMP 000
    static int polls;
    polls = 0;
    DebugPollHook = [] { return ++polls < 3; };
    EXPECT_EQ(One("run").substr(0, 13), "STOP stopped ");
    EXPECT_EQ(MachineSteps, 3 * DebugPollInterval);
    DebugPollHook = nullptr;
}

} // namespace
