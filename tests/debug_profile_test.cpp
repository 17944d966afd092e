// The profiler, coverage and the trace log on small fixtures whose counts are
// known by hand: calls, self and inclusive costs through CALL/RET and the
// timer interrupt, the ways of conditional jumps, the trace's condition.
#include "debug_fixture.h"
#include "profile.h"
#include "profilecommands.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

// A loop that calls SUB, with the timer set to overflow once early on.
//   START 000  MOV A,#0FEh; MOV T,A; STRT T; JMP LOOP
//   VEC   007  JMP ISR
//   LOOP  009  CALL SUB; JMP LOOP
//   SUB   020  NOP; NOP; RET
//   ISR   030  NOP; RETR
const std::vector<uint8_t> CallsAndInterrupt = [] {
    std::vector<uint8_t> code(0x40, 0x00);
    const uint8_t start[] = {0x23, 0xFE,   // MOV A,#0FEh
                             0x62,         // MOV T,A
                             0x55,         // STRT T
                             0x04, 0x09};  // JMP 009
    std::copy(std::begin(start), std::end(start), code.begin());
    code[0x07] = 0x04; code[0x08] = 0x30;  // JMP 030
    code[0x09] = 0x14; code[0x0A] = 0x20;  // CALL 020
    code[0x0B] = 0x04; code[0x0C] = 0x09;  // JMP 009
    code[0x20] = 0x00; code[0x21] = 0x00;  // NOP; NOP
    code[0x22] = 0x83;                     // RET
    code[0x30] = 0x00;                     // NOP
    code[0x31] = 0x93;                     // RETR
    return code;
}();

void Label(const char* name, uint16_t address) { Symbols.push_back({name, address}); }

// The fixture's routines, each a label to the next.
void LabelCallsAndInterrupt()
{
    Label("START", 0x000);
    Label("VEC", 0x007);
    Label("LOOP", 0x009);
    Label("SUB", 0x020);
    Label("ISR", 0x030);
}

class ProfileTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        ProfileRegisterCommands();
        ProfileReset();
        CoverageReset();
    }
    void TearDown() override
    {
        ProfileSetOn(false);
        CoverageSetOn(false);
        TraceLogStop();
        DebugTest::TearDown();
    }
    // n instructions by one command (in batches) or by n commands of one.
    void StepBy(bool batched, int n)
    {
        if (batched)
            Do("step " + std::to_string(n));
        else
            for (int i = 0; i < n; ++i)
                Do("step");
    }
    std::map<std::string, TRoutineCost> Routines()
    {
        std::map<std::string, TRoutineCost> byName;
        for (const TRoutineCost& r : ProfileRoutines())
            byName[r.Name] = r;
        return byName;
    }
};

TEST_F(ProfileTest, CountsCallsSelfAndInclusiveThroughAnInterrupt)
{
    Load(CallsAndInterrupt);
    LabelCallsAndInterrupt();
    Do("profile on");
    // 4 to reach LOOP, 3 in the interrupt, 20 turns of CALL, NOP, NOP, RET, JMP.
    Do("step 107");
    std::map<std::string, TRoutineCost> r = Routines();
    EXPECT_EQ(ProfileTotalInstructions(), 107u);
    // The timer overflows once: FEh and FFh take 64 ticks each of which a
    // one-byte instruction gives two, a two-byte one three.
    EXPECT_EQ(r["VEC"].Calls, 1u);
    EXPECT_EQ(r["VEC"].SelfInstructions, 1u);
    EXPECT_EQ(r["VEC"].InclusiveInstructions, 3u);  // JMP ISR, NOP, RETR
    EXPECT_EQ(r["ISR"].SelfInstructions, 2u);
    EXPECT_EQ(r["ISR"].Calls, 0u);
    EXPECT_EQ(r["START"].SelfInstructions, 4u);
    EXPECT_EQ(r["SUB"].Calls, 20u);
    EXPECT_EQ(r["LOOP"].SelfInstructions, 40u);
    EXPECT_EQ(r["SUB"].SelfInstructions, 60u);
    // The overflow comes after SUB's second NOP of its first call: that call
    // holds the interrupt's three instructions.
    EXPECT_EQ(r["SUB"].InclusiveInstructions, 63u);
    EXPECT_EQ(r["SUB"].LongestCall, 6u);
    // Cycles: CALL, JMP and RET take two each; entering the interrupt two
    // more, counted where it came.
    EXPECT_EQ(r["SUB"].SelfCycles, 82u);
    EXPECT_EQ(r["LOOP"].SelfCycles, 80u);
}

TEST_F(ProfileTest, OffCountsNothingAndResetForgets)
{
    Load(CallsAndInterrupt);
    Do("step 10");
    EXPECT_EQ(ProfileTotalInstructions(), 0u);
    Do("profile on");
    Do("step 10");
    EXPECT_EQ(ProfileTotalInstructions(), 10u);
    // Going back in history and forward again runs nothing new: the replay
    // is not counted twice, and counting goes on from where the machine is.
    Do("back 5");
    Do("forward 5");
    Do("step 2");
    EXPECT_EQ(ProfileTotalInstructions(), 12u);
    Do("profile reset");
    EXPECT_EQ(ProfileTotalInstructions(), 0u);
    EXPECT_TRUE(ProfileRoutines().empty());
}

TEST_F(ProfileTest, CoverageSeesBothWaysOfAJump)
{
    // 000 MOV R2,#3; 002 DJNZ R2,002; 004 JZ 008; 006 JMP 006; 008 JMP 008
    Load({0xBA, 0x03,   // MOV R2,#3
          0xEA, 0x02,   // DJNZ R2,002: taken twice, then falls through
          0xC6, 0x08,   // JZ 008: A is 0, taken
          0x04, 0x06,   // JMP 006: never runs
          0x04, 0x08}); // JMP 008
    Do("coverage on");
    Do("step 8");
    EXPECT_EQ(CoverageAt(0x002), CoverRan | CoverTaken | CoverFell);
    EXPECT_EQ(CoverageAt(0x004), CoverRan | CoverTaken);
    EXPECT_EQ(CoverageAt(0x006), 0);
    EXPECT_EQ(CoverageAt(0x008), CoverRan);
    EXPECT_EQ(One("coverage"), "COVERAGE on ran=4 jumps=2 both_ways=1");
}

// Coverage counted inside the batch loop equals coverage counted one
// instruction at a time, an interrupt arriving in a jump's loop included.
TEST_F(ProfileTest, CoverageInBatchesEqualsOneAtATime)
{
    std::vector<uint8_t> code(0x40, 0x00);
    const uint8_t start[] = {0x23, 0xFE,   // MOV A,#0FEh
                             0x62,         // MOV T,A
                             0x55,         // STRT T
                             0x04, 0x09};  // JMP 009
    std::copy(std::begin(start), std::end(start), code.begin());
    code[0x07] = 0x04; code[0x08] = 0x30;  // JMP 030: the interrupt
    code[0x09] = 0xEA; code[0x0A] = 0x09;  // DJNZ R2,009
    code[0x0B] = 0xC6; code[0x0C] = 0x09;  // JZ 009
    code[0x0D] = 0x04; code[0x0E] = 0x09;  // JMP 009
    code[0x30] = 0x17;                     // INC A
    code[0x31] = 0x93;                     // RETR
    auto counts = [&](bool batched) {
        Load(code);
        CoverageReset();
        Do("coverage on");
        StepBy(batched, 20000);
        Do("coverage off");
        std::vector<uint64_t> c(CoverageCount, CoverageCount + 0x40);
        c.insert(c.end(), CoverageTakenCount, CoverageTakenCount + 0x40);
        return c;
    };
    const std::vector<uint64_t> single = counts(false);
    EXPECT_EQ(counts(true), single);
    EXPECT_GT(single[0x30], 1u);          // the interrupt came more than once
    EXPECT_GT(single[0x40 + 0x0B], 0u);   // JZ went both ways
    EXPECT_LT(single[0x40 + 0x0B], single[0x0B]);
}

// The profile from the addresses a batch ran equals the profile taken one
// instruction at a time, through calls and the interrupt.
TEST_F(ProfileTest, ProfileInBatchesEqualsOneAtATime)
{
    auto profile = [&](bool batched) {
        Load(CallsAndInterrupt);
        SymbolsClear();
        LabelCallsAndInterrupt();
        ProfileReset();
        Do("profile on");
        StepBy(batched, 30000);
        Do("profile off");
        std::vector<uint64_t> figures;
        for (const TRoutineCost& r : ProfileRoutines())
            figures.insert(figures.end(), {r.First, r.Calls, r.SelfInstructions, r.SelfCycles,
                                           r.InclusiveInstructions, r.InclusiveCycles, r.LongestCall, r.ShortestCall});
        return figures;
    };
    const std::vector<uint64_t> single = profile(false);
    EXPECT_EQ(profile(true), single);
    EXPECT_EQ(single.size(), 5u * 8u);  // every routine ran
}

TEST_F(ProfileTest, TraceWritesOnlyTheMatchingLinesUpToItsLimit)
{
    Load(CallsAndInterrupt);
    Label("SUB", 0x020);
    const std::string path = TempPath("trace.txt").string();
    Do("trace " + path + " if PC == 21h");
    Do("step 30");
    EXPECT_EQ(TraceLogStop().substr(0, 14), "TRACE 5 lines ");
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // The state after the instruction, then the instruction that ran.
        EXPECT_EQ(line.substr(0, 4), "021 ") << line;
        EXPECT_NE(line.find("NOP  SUB"), std::string::npos) << line;
    }
    EXPECT_EQ(n, 5);
    // A limit ends the log by itself and says so.
    Do("trace " + path + " limit 300");
    Do("step 30");
    EXPECT_FALSE(TraceLogOn);
    EXPECT_NE(TraceLogEnded.find("the limit of 300 bytes was reached"), std::string::npos) << TraceLogEnded;
    EXPECT_LE(std::filesystem::file_size(path), 300u);
}

TEST_F(ProfileTest, RefusesWhatItCannotDo)
{
    Load(CallsAndInterrupt);
    const std::pair<const char*, const char*> cases[] = {
        {"profile sideways", "profile on|off|reset|top [n]|waits [n]|save FILE"},
        {"profile top 0", "the count must be at least 1"},
        {"coverage maybe", "coverage on|off|reset|save FILE"},
        {"coverage save c.info", "coverage by source line needs the debug information"},
        {"trace", "trace FILE [if EXPR] [limit BYTES] | trace off"},
        {"trace /nonexistent/dir/t.txt", "cannot write the trace file /nonexistent/dir/t.txt"},
        {"trace t.txt when A", "trace FILE [if EXPR] [limit BYTES]: 'when A' is neither"},
    };
    for (const auto& [command, message] : cases)
        EXPECT_NE(Refusal(command).find(message), std::string::npos) << command;
}

} // namespace
