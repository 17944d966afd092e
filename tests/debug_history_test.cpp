// History and saved states on the demo firmware: back and forward land on the
// very states a straight run passed through, and a saved state runs on as the
// straight run does; every refused file leaves the machine as it was.
#include <algorithm>
#include "debug_fixture.h"

#include "export.h"
#include "hostfeed.h"
#include "printjob.h"
#include "record.h"
#include "savestate.h"
#include "test_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using History = DebugTest;

// Steps the demo firmware from reset one instruction at a time, keeping every
// state, with a hand-set register on the way.
TEST_F(History, BackAndForwardLandOnTheStatesPassed)
{
    LoadDemo();
    constexpr uint64_t Total = 20000, EditAt = 7000;
    std::vector<TMachineState> passed(Total + 1);
    passed[0] = Now();
    for (uint64_t i = 1; i <= Total; ++i) {
        Do("step");
        if (i == EditAt)
            Do("set R5 = 5Ah");  // an input from outside, kept as a snapshot
        passed[i] = Now();
    }
    EXPECT_EQ(HistoryOldest(), 0u);
    EXPECT_EQ(HistoryNewest(), Total);
    for (uint64_t target : {Total - 1, uint64_t(0), uint64_t(1), uint64_t(4095), uint64_t(4096),
                            EditAt - 1, EditAt, EditAt + 1, uint64_t(12345), Total}) {
        HistoryGoTo(target);
        EXPECT_TRUE(MachineEqual(Now(), passed[target])) << "step " << target;
    }
    // Through the commands, with the STOP lines' reasons.
    HistoryGoTo(Total);
    EXPECT_EQ(One("back 3").substr(0, 10), "STOP back ");
    EXPECT_TRUE(MachineEqual(Now(), passed[Total - 3]));
    EXPECT_EQ(One("forward 2").substr(0, 13), "STOP forward ");
    EXPECT_TRUE(MachineEqual(Now(), passed[Total - 1]));
    EXPECT_EQ(One("back 99999").substr(0, 10), "STOP back ");  // as far as recorded
    EXPECT_TRUE(MachineEqual(Now(), passed[0]));
    EXPECT_NE(Refusal("back").find("oldest"), std::string::npos);

    // Executing from the past drops the recorded future and records anew.
    Do("step 10");
    EXPECT_EQ(HistoryNewest(), 10u);
    EXPECT_TRUE(MachineEqual(Now(), passed[10]));
    EXPECT_NE(Refusal("forward").find("newest"), std::string::npos);
}

TEST_F(History, KeepsTheLastNInstructions)
{
    LoadDemo();
    Do("history 5000");
    Do("run 20000");
    EXPECT_EQ(HistoryNewest(), 20000u);
    EXPECT_EQ(HistoryOldest(), 15000u);
    EXPECT_THROW(HistoryGoTo(14999), EDebugError);
    Do("back 5000");
    EXPECT_EQ(MachineSteps, 15000u);
    Do("history 0");
    EXPECT_NE(Refusal("back").find("history is off"), std::string::npos);
}

// A print fed by Open+Print's feed, then the engine: the pen turns to pen 2 on
// the byte ';' handed over by hand, and stepping back from the turn reaches
// the instant the firmware took that byte.
TEST_F(History, StepBackFromAPenChangeToTheByteThatAskedForIt)
{
    LoadDemo();
    const auto print = TempPath("sp2.plt");
    std::ofstream(print) << "IN;SP1;PD100,100,200,100;SP2";
    FeedPrintFile(print.string(), TFeedControl());
    Do("set P2 = 3Bh");
    Do("set INT = 1");
    Do("watch host");
    EXPECT_EQ(One("run 100000").substr(0, 13), "STOP watch 1 ");
    Do("set INT = 0");
    const TMachineState taken = Now();
    Do("delete all");
    Do("mark");
    Do("watch pen change");
    EXPECT_EQ(One("run 1000000").substr(0, 13), "STOP watch 1 ");
    EXPECT_NE(PenIndex & 3, taken.PenIndex & 3);
    const uint64_t since = MachineSteps - Stopwatch.Steps;
    Do("back " + std::to_string(since));
    EXPECT_TRUE(MachineEqual(Now(), taken));
    EXPECT_EQ(One("print P2"), "= 3B 59");
}

// A machine part that plays an input: T0 flips every fifth instruction by
// the part's own count, which is its state; it ends a run at a set count.
uint32_t PulseCount = 0;
uint32_t PulseStopAt = 0;

void PulseSave(std::vector<uint8_t>& out)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(PulseCount >> 8 * i));
}
bool PulseCheck(const std::vector<uint8_t>& in, std::string& error)
{
    if (in.size() == 4)
        return true;
    error = "not a pulse count";
    return false;
}
void PulseLoad(const std::vector<uint8_t>& in)
{
    PulseCount = 0;
    for (int i = 0; i < 4; ++i)
        PulseCount |= uint32_t(in[i]) << 8 * i;
}
const char* PulseStep()
{
    if (++PulseCount % 5 == 0)
        Cpu->T0 ^= 1;
    return PulseCount == PulseStopAt ? "pulsed" : nullptr;
}
const TMachinePart Pulse = {"pulse", PulseSave, PulseCheck, PulseLoad, PulseStep};

TEST_F(History, PartsReplayTheirInputsSaveWithTheStateAndEndRuns)
{
    Load({0x36, 0x06,    // 000 JT0 006
          0x1F,          // 002 INC R7    counts T0 low
          0x04, 0x00,    // 003 JMP 000
          0x00,          // 005 NOP
          0x1E,          // 006 INC R6    counts T0 high
          0x04, 0x00});  // 007 JMP 000
    PulseCount = 0;
    PulseStopAt = 0;
    RegisterMachinePart(Pulse);
    std::vector<TMachineState> passed(1001);
    passed[0] = Now();
    for (int i = 1; i <= 1000; ++i) {
        Do("step");
        passed[i] = Now();
    }
    for (int target : {0, 3, 499, 500, 999}) {
        HistoryGoTo(uint64_t(target));
        EXPECT_TRUE(MachineEqual(Now(), passed[target])) << "step " << target;
    }
    HistoryGoTo(600);
    const auto file = TempPath("pulse.p8s");
    Do("save " + file.string());
    Do("run 300");
    const TMachineState straight = Now();
    Do("load " + file.string());
    EXPECT_EQ(PulseCount, 600u);
    Do("run 300");
    EXPECT_TRUE(MachineEqual(Now(), straight));

    PulseStopAt = PulseCount + 77;
    EXPECT_EQ(One("run 1000").substr(0, 12), "STOP pulsed ");
    EXPECT_EQ(PulseCount, PulseStopAt);

    UnregisterMachinePart("pulse");
    EXPECT_NE(Refusal("load " + file.string()).find("holds a pulse, which is not attached here"), std::string::npos);
}

// The strokes, pen events and port changes as text, to compare records.
std::string RecordText()
{
    std::ostringstream text;
    for (size_t i = 0; i < Strokes.size(); ++i) {
        const TStroke& s = Strokes[i];
        text << "S" << s.Step << ' ' << s.X0 << ',' << s.Y0 << '-' << s.X1 << ',' << s.Y1 << ' ' << s.Address << ' '
             << int(s.Pen) << '\n';
    }
    for (const TPenEvent& e : PenEvents)
        text << "E" << e.Step << ' ' << e.X << ',' << e.Y << ' ' << e.Address << ' ' << int(e.Kind) << '\n';
    for (const TTimelineSample& t : Timeline)
        text << "T" << t.Step << ' ' << t.Cycles << ' ' << int(t.BUS) << ' ' << int(t.P1) << '\n';
    return text.str();
}

// "" when the records agree, else the first line where they part.
std::string RecordDiffers(const std::string& now, const std::string& then)
{
    size_t at = 0;
    while (at < now.size() && at < then.size() && now[at] == then[at])
        ++at;
    if (at == now.size() && at == then.size())
        return "";
    const size_t line = then.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    return "now '" + now.substr(from, now.find('\n', from) - from) + "', the run made '" +
           then.substr(from, then.find('\n', from) - from) + "'";
}

// Back and forward again leave the record as the run made it: a replay does
// not record again what the record holds, and it fills in what a cut (the
// window's flush after going back) took away.

TEST_F(History, ReplayLeavesTheRecordAsTheRunMadeIt)
{
    Load(DashedLine);
    RecordOn = TimelineOn = true;
    Do("step 20000");
    const std::string straight = RecordText();
    ASSERT_GT(Strokes.size(), 1000u);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut when going back" : "kept when going back");
        Do("back 9000");
        if (cut) {
            EXPECT_TRUE(PaperFollowTime());
            EXPECT_LE(Strokes.back().Step, 11000u);
        } else {
            EXPECT_EQ(RecordDiffers(RecordText(), straight), "");
        }
        Do("forward 9000");
        EXPECT_EQ(MachineSteps, 20000u);
        EXPECT_EQ(RecordDiffers(RecordText(), straight), "");
    }
    RecordOn = TimelineOn = false;
    RecordReset();
}

std::string StatsText(const TPlotStats& s)
{
    return StatsLine(s, 11.0) + " start=" + std::to_string(s.StartSteps);
}

// The plot's figures are those of the machine's instant: after a step back,
// a step forward and a load; a print job attached starts them again.
TEST_F(History, PlotFiguresAreThoseOfTheInstant)
{
    Load(DashedLine);
    Do("step 11000");
    const std::string early = StatsText(PlotStatsNow());
    const auto file = TempPath("figures.p8s");
    Do("save " + file.string());
    Do("step 9000");
    const std::string late = StatsText(PlotStatsNow());
    ASSERT_NE(early, late);
    Do("back 9000");
    EXPECT_EQ(StatsText(PlotStatsNow()), early);
    Do("forward 9000");
    EXPECT_EQ(StatsText(PlotStatsNow()), late);
    Do("load " + file.string());
    EXPECT_EQ(StatsText(PlotStatsNow()), early);
    PrintJobAttachBytes("job.plt", {'I', 'N', ';'});
    EXPECT_EQ(StatsText(PlotStatsNow()), StatsText(TPlotStats{.StartSteps = 11000}));
    PrintJobDetach();
}

class SavedState : public DebugTest {
protected:
    std::vector<uint8_t> Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) { WriteFile(path, bytes); }
    static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> 8 * i);
    }
    // The checksum made good again after an edit.
    static void Reseal(std::vector<uint8_t>& b)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i + 4 < b.size(); ++i)
            hash = (hash ^ b[i]) * 16777619u;
        Put32(b, b.size() - 4, hash);
    }
};

TEST_F(SavedState, LoadThenRunEqualsRunningStraightThrough)
{
    LoadDemo();
    const auto print = TempPath("square.plt");
    std::ofstream(print) << "IN;SP2;PD400,400,800,400,800,800;";
    FeedPrintFile(print.string(), TFeedControl());
    Do("run 3000");
    const auto file = TempPath("state.p8s");
    EXPECT_EQ(One("save " + file.string()), "SAVED " + file.string());
    Do("run 50000");
    const TMachineState straight = Now();
    Do("set A = 0");
    Do("set RAM[40h] = 1");
    EXPECT_EQ(One("load " + file.string()).substr(0, 7), "LOADED ");
    Do("run 50000");
    EXPECT_TRUE(MachineEqual(Now(), straight));
}

TEST_F(SavedState, RefusedFilesChangeNothing)
{
    LoadDemo();
    Do("run 5000");
    const auto file = TempPath("good.p8s");
    Do("save " + file.string());
    const std::vector<uint8_t> good = Read(file);
    Do("run 777");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "empty, not a saved state"});
    cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a saved state"});
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "truncated"});
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.end() - 40), "truncated"});
    std::vector<uint8_t> flipped = good;
    flipped[100] ^= 0x01;
    cases.push_back({"flipped byte", flipped, "corrupt: the checksum does not match"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"trailing byte", longer, "corrupt"});
    std::vector<uint8_t> version = good;
    Put32(version, 8, 2);
    Reseal(version);
    cases.push_back({"version", version, "version 2, this program reads version 1"});
    std::vector<uint8_t> firmware = good;
    firmware[16] ^= 0xFF;
    Reseal(firmware);
    cases.push_back({"firmware", firmware, "saved for another firmware"});
    std::vector<uint8_t> pc = good;
    Put32(pc, 24 + 28, 0x2000);  // PC follows the 28 byte fields
    Reseal(pc);
    cases.push_back({"PC", pc, "corrupt: PC is 8192, outside 0-4096"});
    // Fields that are each in range but cannot stand together.
    auto edited = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(24 + at));
        Reseal(b);
        return b;
    };
    cases.push_back({"bank", edited(5, {1}), "corrupt: RB is 1 but PSW"});  // RB follows A and PSW's fields
    cases.push_back({"cycles", edited(300, {1, 0, 0, 0, 0, 0, 0, 0}), "corrupt: CYCLES 1 cannot follow from STEPS 5000"});
    cases.push_back({"paper", edited(316, {0, 0, 0, 0x40}), "corrupt: the paper's point (1073741824, "});
    const std::string statistics = "plot statistics";
    std::vector<uint8_t> twice = good;
    const auto named = std::search(twice.begin(), twice.end(), statistics.begin(), statistics.end()) - 2;
    const std::vector<uint8_t> last(named, twice.end() - 4);  // the last part, whole
    twice.insert(twice.end() - 4, last.begin(), last.end());
    twice[24 + 328] += 1;  // one part more
    Put32(twice, 12, uint32_t(twice.size() - 24 - 4));
    Reseal(twice);
    cases.push_back({"part twice", twice, "corrupt: the state holds the plot statistics twice"});

    // The plot statistics' part emptied: a part may be empty, and is then
    // the part's own to accept.
    const std::string part = "plot statistics";
    std::vector<uint8_t> empty = good;
    const auto name = std::search(empty.begin(), empty.end(), part.begin(), part.end());
    ASSERT_NE(name, empty.end());
    const size_t size = size_t(name - empty.begin()) + part.size();
    const uint32_t length = uint32_t(empty[size] | empty[size + 1] << 8);
    empty.erase(empty.begin() + long(size + 4), empty.begin() + long(size + 4 + length));
    Put32(empty, size, 0);
    Put32(empty, 12, uint32_t(empty.size() - 24 - 4));
    Reseal(empty);
    std::string emptyError;
    EXPECT_TRUE(StateLoadBytes(empty.data(), empty.size(), emptyError)) << emptyError;

    for (const Case& c : cases) {
        const auto path = TempPath(std::string("bad-") + c.name + ".p8s");
        Write(path, c.bytes);
        const TMachineState before = Now();
        const std::string message = Refusal("load " + path.string());
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_TRUE(MachineEqual(Now(), before)) << c.name;
        std::string error;
        EXPECT_FALSE(StateLoadBytes(c.bytes.data(), c.bytes.size(), error)) << c.name;
        EXPECT_TRUE(MachineEqual(Now(), before)) << c.name;
    }
    EXPECT_NE(Refusal("load " + TempPath("missing.p8s").string()).find("cannot read"), std::string::npos);
    // The good file still loads.
    std::string error;
    EXPECT_TRUE(StateLoadBytes(good.data(), good.size(), error)) << error;
    EXPECT_EQ(MachineSteps, 5000u);
}

} // namespace
