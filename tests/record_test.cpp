// What the pen did, recorded: provenance of strokes and pen events on byte
// fixtures, the paper rebuilt from the record, and the runner's files (CSV,
// VCD, SVG, STATS) on the demo firmware with the samples.
#include "cpu_fixture.h"
#include "export.h"
#include "hostfeed.h"
#include "pacing.h"
#include "paperimage.h"
#include "plotter.h"
#include "record.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

class Record : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        RecordOn = true;
    }
    void TearDown() override
    {
        RecordOn = false;
        CpuTest::TearDown();
    }
    // The pen at (100, 100) with the paper's current point there too.
    static void PenAt100()
    {
        PenX = PenY = 100;
        PaperMoveTo(100, 100);
    }
};

TEST_F(Record, StrokesAndEventsNameThePortWritingInstruction)
{
    Load({
        0x99, 0xFD,  // 000 ANL P1,#FDh   pen down              step 1
        0x23, 0x55,  // 002 MOV A,#55h
        0x02,        // 004 OUTL BUS,A    a dot at (100,100)    step 3
        0x23, 0x50,  // 005 MOV A,#50h
        0x02,        // 007 OUTL BUS,A    the same dot again: nothing new
        0x88, 0x06,  // 008 ORL BUS,#06h  X 5 -> 6: right       step 6
        0x23, 0x5A,  // 00A MOV A,#5Ah
        0x02,        // 00C OUTL BUS,A    X 6 -> A: right       step 8
        0x23, 0xFE,  // 00D MOV A,#FEh
        0x39,        // 00F OUTL P1,A     pen up                step 10
    });
    PenAt100();
    Step(10);
    ASSERT_EQ(Strokes.size(), 3u);
    const struct {
        uint64_t step;
        uint16_t address;
        int32_t x0, x1;
        bool runStart;
    } expected[] = {{3, 0x004, 100, 100, true}, {6, 0x008, 100, 101, false}, {8, 0x00C, 101, 102, false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Strokes[i].Step, expected[i].step);
        EXPECT_EQ(Strokes[i].Address, expected[i].address);
        EXPECT_EQ(Strokes[i].X0, expected[i].x0);
        EXPECT_EQ(Strokes[i].X1, expected[i].x1);
        EXPECT_EQ(Strokes[i].Y0, 100);
        EXPECT_EQ(Strokes[i].Y1, 100);
        EXPECT_EQ((Strokes[i].Pen & StrokeRunStart) != 0, expected[i].runStart);
        EXPECT_EQ(Strokes[i].HostByte, NoHostByte);
    }
    ASSERT_EQ(PenEvents.size(), 2u);
    EXPECT_EQ(PenEvents[0].Kind, TPenEventKind::Down);
    EXPECT_EQ(PenEvents[0].Address, 0x000);
    EXPECT_EQ(PenEvents[0].Step, 1u);
    EXPECT_EQ(PenEvents[1].Kind, TPenEventKind::Up);
    EXPECT_EQ(PenEvents[1].Address, 0x00F);
    EXPECT_EQ(PenEvents[1].X, 102);
    // The nearest stroke to a point just above the last one is the last one.
    EXPECT_EQ(StrokeNearest(101.8, 98.5, 5), 2);
    EXPECT_EQ(StrokeNearest(300, 300, 5), -1);
    EXPECT_EQ(StrokeDescribe(Strokes[2], "DRAW+3"), "drawn by 00C (DRAW+3) at step 8, pen 1 (black)");
}

TEST_F(Record, StatsOfASquareAreExact)
{
    std::vector<uint8_t> code = {0x99, 0xFD};  // ANL P1,#FDh   pen down
    // MOV A,#v; OUTL BUS,A for each phase pair: X right three, Y down three,
    // X left three, Y up three.
    for (uint8_t v : {0x55, 0x56, 0x5A, 0x59, 0x99, 0xA9, 0x69, 0x6A, 0x66, 0x65, 0xA5, 0x95, 0x55})
        code.insert(code.end(), {0x23, v, 0x02});
    code.insert(code.end(), {0x23, 0xFE, 0x39});  // MOV A,#FEh; OUTL P1,A   pen up
    code.insert(code.end(), {0x23, 0x56, 0x02});  // MOV A,#56h; OUTL BUS,A  X right, pen up
    Load(code);
    PenAt100();
    const TPlotStats start = PlotStatsNow();
    Step(2 + 13 * 2 + 2 + 2);
    const TPlotStats s = PlotStatsSince(start);
    EXPECT_EQ(PenDownLength(s), 12.0);
    EXPECT_EQ(PenUpLength(s), 1.0);
    EXPECT_EQ(s.XSteps, 7u);
    EXPECT_EQ(s.YSteps, 6u);
    EXPECT_EQ(s.PenDowns, 1u);
    EXPECT_EQ(s.HolderTurns, 0u);
    EXPECT_EQ(s.Steps, 32u);
    EXPECT_EQ(PenX, 101);
    EXPECT_EQ(PenY, 100);
    EXPECT_EQ(StatsLine(s, 11.0).substr(0, 72), "STATS pen_down=12.00 pen_up=1.00 pen_downs=1 turns=0 x_steps=7 y_steps=6");
}

// The figures are the print's: they begin again when a print begins and at
// a reset, machine time included.
TEST_F(Record, StatsBeginAgainWithAPrintAndAtReset)
{
    std::vector<uint8_t> code = {0x99, 0xFD};  // ANL P1,#FDh   pen down
    for (uint8_t v : {0x55, 0x56, 0x5A, 0x59})  // MOV A,#v; OUTL BUS,A: X right three
        code.insert(code.end(), {0x23, v, 0x02});
    code.insert(code.end(), {0x23, 0xFE, 0x39});  // MOV A,#FEh; OUTL P1,A   pen up
    code.insert(code.end(), {0x23, 0x55, 0x02});  // MOV A,#55h; OUTL BUS,A  X right, pen up
    const struct {
        const char* what;
        void (*restart)();
    } cases[] = {
        {"a print begins", [] { HostPrintBegin("square.plt", {}); }},
        {"a reset", PlotterReset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(code);
        PenAt100();
        Step(1 + 4 * 2);
        ASSERT_EQ(PlotStatsNow().DownStraight, 3u);
        c.restart();
        const TPlotStats zero = PlotStatsNow();
        EXPECT_EQ(zero.XSteps + zero.DownStraight + zero.PenDowns + zero.Steps + zero.Cycles, 0u);
        Step(4);
        const TPlotStats s = PlotStatsNow();
        EXPECT_EQ(s.XSteps, 1u);
        EXPECT_EQ(s.UpStraight, 1u);
        EXPECT_EQ(s.DownStraight, 0u);
        EXPECT_EQ(s.Steps, 4u);
        EXPECT_EQ(s.Cycles, 8u);  // MOV A,#n and OUTL take two cycles each
        HostPrintEnd();
        MachineStop(&record);
    }
}

// Real speed and the plot's time follow the crystal the clock command sets;
// a new frequency counts from the pacer's next wait.
TEST_F(Record, PacingFollowsTheCrystal)
{
    Load(TImage().bytes);
    const double saved = ClockMHz;
    ClockMHz = 1.5;
    PacerStart();
    MachineCycles += 100000;  // 1.5 M crystal periods: one second at 1.5 MHz
    EXPECT_DOUBLE_EQ(PacerMachineSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(CyclesToSeconds(100000), 1.0);
    ClockMHz = 3.0;
    PacerWait();
    EXPECT_DOUBLE_EQ(PacerMachineSeconds(), 0.0);
    MachineCycles += 200000;
    EXPECT_DOUBLE_EQ(PacerMachineSeconds(), 1.0);
    ClockMHz = saved;
}

// Every record stops at its bound and says so once; the machine runs on.
TEST_F(Record, EveryRecordStopsAtItsBoundAndSaysSoOnce)
{
    Load({
        0x23, 0x55,  // 000 MOV A,#55h
        0x02,        // 002 OUTL BUS,A
        0x23, 0xFD,  // 003 MOV A,#FDh
        0x39,        // 005 OUTL P1,A     pen down
        0x23, 0x56,  // 006 MOV A,#56h
        0x02,        // 008 OUTL BUS,A    right
        0x23, 0x5A,  // 009 MOV A,#5Ah
        0x02,        // 00B OUTL BUS,A    right
        0x23, 0x59,  // 00C MOV A,#59h
        0x02,        // 00E OUTL BUS,A    right
        0x23, 0x55,  // 00F MOV A,#55h
        0x02,        // 011 OUTL BUS,A    right
        0x23, 0xFE,  // 012 MOV A,#FEh
        0x39,        // 014 OUTL P1,A     pen up
        0x04, 0x03,  // 015 JMP 003
    });
    PenAt100();
    TimelineOn = true;
    StrokeLimit = 100;
    PenEventLimit = 50;
    TimelineLimit = 70;
    Step(20000);
    TimelineOn = false;
    const struct {
        size_t size, limit;
        bool full;
        const char* line;
    } records[] = {
        {Strokes.size(), 100, StrokesFull, "The record is full: 100 strokes, the most it keeps; later ones are not recorded"},
        {PenEvents.size(), 50, PenEventsFull, "The record is full: 50 pen events, the most it keeps; later ones are not recorded"},
        {Timeline.size(), 70, TimelineFull,
         "The record is full: 70 port changes of the timeline, the most it keeps; later ones are not recorded"},
    };
    StrokeLimit = PenEventLimit = TimelineLimit = RecordLimitDefault;
    for (const auto& r : records) {
        EXPECT_EQ(r.size, r.limit) << r.line;
        EXPECT_TRUE(r.full) << r.line;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), r.line), 1) << r.line;
    }
    EXPECT_EQ(lines.size(), 3u);
    RecordReset();
    EXPECT_FALSE(StrokesFull || PenEventsFull || TimelineFull);
}

TEST_F(Record, HolderTurnIsAnEventWithOldAndNewPen)
{
    Load({
        0x23, 0x55,  // 000 MOV A,#55h
        0x02,        // 002 OUTL BUS,A
        0x23, 0x59,  // 003 MOV A,#59h
        0x02,        // 005 OUTL BUS,A    X 5 -> 9: left, into the pen-change zone
    });
    PenX = 10;
    Step(4);
    ASSERT_EQ(PenEvents.size(), 1u);
    EXPECT_EQ(PenEvents[0].Kind, TPenEventKind::Turn);
    EXPECT_EQ(PenEvents[0].Address, 0x005);
    EXPECT_EQ(PenNumber(PenEvents[0].OldPen), 1);
    EXPECT_EQ(PenNumber(PenEvents[0].NewPen), 4);
    EXPECT_EQ(PenEvents[0].X, 9);
    EXPECT_EQ(PlotStats.HolderTurns, 1u);
}

TEST_F(Record, StrokesNameTheHostByteLastTaken)
{
    Load({
        0x99, 0xFD,  // 000 ANL P1,#FDh   pen down
        0x99, 0xEF,  // 002 ANL P1,#EFh   ready: bit 4 low
        0x86, 0x08,  // 004 JNI 008
        0x04, 0x04,  // 006 JMP 004
        0x0A,        // 008 IN A,P2
        0x89, 0x10,  // 009 ORL P1,#10h   taken: bit 4 high
        0x02,        // 00B OUTL BUS,A    the byte drives the motors
        0x86, 0x0C,  // 00C JNI 00C
        0x04, 0x02,  // 00E JMP 002
    });
    PenAt100();
    const fs::path print = TempPath("bytes.plt");
    WriteFile(print, {0x55, 0x56, 0x5A, 0x59});  // X right, right, right
    FeedPrintFile(print.string(), TFeedControl());
    ASSERT_EQ(Strokes.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Strokes[i].HostByte, i);
        EXPECT_EQ(Strokes[i].Address, 0x00B);
        EXPECT_EQ(Strokes[i].Print, 1);
    }
    EXPECT_EQ(HostPrints.at(0).Name, "bytes.plt");
    EXPECT_EQ(HostPrint, 0);  // the print has ended
    EXPECT_NE(StrokeDescribe(Strokes[1], "").find("byte 2 of bytes.plt"), std::string::npos);
}

TEST(RecordText, TheCommandAroundAByteIsWholeUpToItsLimit)
{
    THostPrint print;
    const std::string file = "IN;SP1;PD7420,1400,7420,3400,5420,3400,5420,1400;PU;\nPA1,2\nLB" + std::string(100, 'A')
        + ";";
    print.Bytes = std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end());
    const struct {
        uint32_t Index;
        std::string Command;
    } cases[] = {
        {0, "IN;"},
        {2, "IN;"},                                                // the ';' belongs to its command
        {48, "PD7420,1400,7420,3400,5420,3400,5420,1400;"},        // longer than 40, whole
        {7, "PD7420,1400,7420,3400,5420,3400,5420,1400;"},
        {52, "PU;"},                                               // the line end after it too
        {55, "PA1,2"},                                             // ended by a line end, not cut
        {uint32_t(file.size() - 1), "…" + std::string(64, 'A') + ";"},
        {63, "LB" + std::string(62, 'A') + "…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostCommandAt(print, c.Index), c.Command) << "byte " << c.Index;
    EXPECT_EQ(HostCommandAt(print, uint32_t(file.size())), "");
}

TEST_F(Record, PaperRebuiltFromTheRecordEqualsThePaperAtThatStep)
{
    Load(TImage().bytes);
    TCpu8050 demo{};
    MachineStop(&record);
    MachineStart(&demo, P8050_FIRMWARE);
    const std::vector<uint64_t> instants = {60000, 150000, 400000};
    std::map<uint64_t, std::vector<uint32_t>> papers;
    TFeedControl control;
    control.AfterStep = [&]() {
        if (std::find(instants.begin(), instants.end(), MachineSteps) != instants.end())
            papers[MachineSteps].assign(Paper.Pixels, Paper.Pixels + size_t(TPaperImage::Width) * TPaperImage::Height);
    };
    FeedPrintFile(std::string(P8050_SAMPLES) + "/colours.plt", control);
    ASSERT_EQ(papers.size(), instants.size());
    const uint64_t end = MachineSteps;
    const std::vector<uint32_t> final(Paper.Pixels, Paper.Pixels + size_t(TPaperImage::Width) * TPaperImage::Height);
    PaperRebuild();
    EXPECT_TRUE(std::equal(final.begin(), final.end(), Paper.Pixels)) << "rebuilt at the end";
    // Going back in time: the record is cut there and the sheet repainted.
    for (auto it = papers.rbegin(); it != papers.rend(); ++it) {
        MachineSteps = it->first;
        EXPECT_TRUE(PaperFollowTime());
        EXPECT_TRUE(std::equal(it->second.begin(), it->second.end(), Paper.Pixels)) << "at step " << it->first;
        EXPECT_LE(Strokes.back().Step, it->first);
    }
    EXPECT_LT(MachineSteps, end);
    MachineStop(&demo);
    Cpu = nullptr;
}

TEST_F(Record, NewSheetIsWhiteAndKeepsTheRecord)
{
    Load({
        0x99, 0xFD,  // 000 ANL P1,#FDh   pen down
        0x23, 0x55,  // 002 MOV A,#55h
        0x02,        // 004 OUTL BUS,A    a dot at (100,100)
    });
    PenAt100();
    Step(3);
    ASSERT_EQ(Strokes.size(), 1u);
    PaperNewSheet();
    EXPECT_EQ(Paper.Pixels[100 * TPaperImage::Width + 100], 0xFFFFFFFFu);
    EXPECT_EQ(Strokes.size(), 1u);
    EXPECT_EQ(SheetFirstStroke(), 1u);
    EXPECT_EQ(StrokeNearest(100, 100, 5), -1);  // not on this sheet
    PaperRebuild();
    EXPECT_EQ(Paper.Pixels[100 * TPaperImage::Width + 100], 0xFFFFFFFFu);
}

// --- The runner's files ---------------------------------------------------

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::vector<std::string>> Csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream fields(line);
        while (std::getline(fields, cell, ','))
            cells.push_back(cell);
        if (!line.empty() && line.back() == ',')
            cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

class RunnerFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("p8050-rec-" + std::to_string(getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The runner's stdout by line; fails the test on a non-zero status.
    std::vector<std::string> Run(std::vector<std::string> args)
    {
        const fs::path out = dir / "stdout.txt";
        args.insert(args.begin(), P8050_RUNNER);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || chdir(dir.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(P8050_RUNNER, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> lines;
        std::istringstream text(Slurp(out));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Sample(const std::string& name) { return std::string(P8050_SAMPLES) + "/" + name; }
};

TEST_F(RunnerFiles, StatsOfASquareAreExact)
{
    const fs::path print = dir / "square.plt";
    std::ofstream(print) << "IN;SP1;PU400,400;PD2400,400,2400,2400,400,2400,400,400;PU;";
    const auto lines = Run({"--firmware", P8050_FIRMWARE, "--print", print.string(), "--stats", "--strokes", "s.csv"});
    ASSERT_GE(lines.size(), 2u);
    const std::string stats = lines.back();
    EXPECT_EQ(stats.rfind("STATS ", 0), 0u);
    // The square's side in steps, whatever the firmware's scale: the
    // strokes' extent.
    const auto rows = Csv(Slurp(dir / "s.csv"));
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (size_t i = 1; i < rows.size(); ++i)
        for (int c : {2, 4}) {
            left = std::min(left, std::stoi(rows[i][c]));
            right = std::max(right, std::stoi(rows[i][c]));
            top = std::min(top, std::stoi(rows[i][c + 1]));
            bottom = std::max(bottom, std::stoi(rows[i][c + 1]));
        }
    ASSERT_GT(right - left, 10);
    EXPECT_EQ(right - left, bottom - top);
    const std::string down = "pen_down=" + std::to_string(4 * (right - left)) + ".00 ";
    for (const std::string& field : {down, std::string("pen_downs=1 "), std::string("turns=0 ")})
        EXPECT_NE(stats.find(field), std::string::npos) << field << " in " << stats;
}

// The STATS line's time is at the crystal the clock command sets, 11 MHz
// without one.
TEST_F(RunnerFiles, StatsTimeFollowsTheClock)
{
    const struct {
        std::vector<std::string> commands;
        double mhz;
    } cases[] = {{{}, 11.0}, {{"-e", "clock 5.5"}, 5.5}, {{"-e", "clock 0.75"}, 0.75}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--firmware", P8050_FIRMWARE, "--steps", "5000", "--stats"};
        args.insert(args.end(), c.commands.begin(), c.commands.end());
        const auto lines = Run(args);
        ASSERT_FALSE(lines.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines.back(), m, std::regex(" cycles=(\\d+) seconds=([0-9.]+)$"))) << lines.back();
        const double cycles = std::stod(m[1]);
        ASSERT_GT(cycles, 5000);
        EXPECT_NEAR(std::stod(m[2]), cycles * 15 / (c.mhz * 1e6), 1e-6) << c.mhz << " MHz";
    }
}

TEST_F(RunnerFiles, StrokesPointIntoThePrintFile)
{
    Run({"--firmware", P8050_FIRMWARE, "--print", Sample("square_star.plt"), "--strokes", "s.csv"});
    const auto rows = Csv(Slurp(dir / "s.csv"));
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"step", "address", "x0_px", "y0_px", "x1_px", "y1_px", "pen",
                                                 "host_byte_index", "x0_plu", "y0_plu", "x1_plu", "y1_plu"}));
    const std::string print = Slurp(Sample("square_star.plt"));
    // The square's first side is drawn once its corner "2400,400" has come.
    const size_t command = print.find("PD2400,400");
    const size_t index = std::stoul(rows[2][7]);
    EXPECT_GE(index, command + 9);
    EXPECT_LE(index, print.find(';', command));
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_GE(std::stoull(rows[i][0]), std::stoull(rows[i - 1][0]));
}

TEST_F(RunnerFiles, SvgOfTheFourPenSampleHasEveryColourAndAPathPerRun)
{
    Run({"--firmware", P8050_FIRMWARE, "--print", Sample("colours.plt"), "--svg", "p.svg", "--events", "e.csv",
         "--strokes", "s.csv"});
    const std::string svg = Slurp(dir / "p.svg");
    for (const char* colour : {"#000000", "#0000FF", "#008000", "#FF0000"})
        EXPECT_NE(svg.find(std::string("stroke=\"") + colour), std::string::npos) << colour;
    size_t paths = 0;
    for (size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1))
        ++paths;
    // Pen-down runs that drew something: a down event with a stroke before
    // the next up.
    const auto events = Csv(Slurp(dir / "e.csv"));
    const auto strokes = Csv(Slurp(dir / "s.csv"));
    std::vector<uint64_t> strokeSteps;
    for (size_t i = 1; i < strokes.size(); ++i)
        strokeSteps.push_back(std::stoull(strokes[i][0]));
    size_t runs = 0;
    for (size_t i = 1; i < events.size(); ++i) {
        if (events[i][2] != "down")
            continue;
        uint64_t until = UINT64_MAX;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (events[j][2] == "up") {
                until = std::stoull(events[j][0]);
                break;
            }
        const auto first = std::upper_bound(strokeSteps.begin(), strokeSteps.end(), std::stoull(events[i][0]));
        runs += first != strokeSteps.end() && *first < until;
    }
    EXPECT_GT(runs, 4u);
    EXPECT_EQ(paths, runs);
}

TEST_F(RunnerFiles, VcdParsesAndItsBusFollowsTheTrace)
{
    const auto lines = Run({"--firmware", P8050_FIRMWARE, "--print", Sample("square_star.plt"), "--trace",
                            "--vcd", "t.vcd"});
    // BUS after each instruction, changes only.
    std::vector<unsigned> traceBus;
    const std::regex busField(" BUS=([0-9A-F]{2}) ");
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.rfind("FINAL", 0) != 0 && std::regex_search(line, m, busField)) {
            const unsigned v = unsigned(std::stoul(m[1], nullptr, 16));
            if (traceBus.empty() || traceBus.back() != v)
                traceBus.push_back(v);
        }
    }
    std::istringstream vcd(Slurp(dir / "t.vcd"));
    std::vector<std::string> tokens;
    for (std::string t; vcd >> t;)
        tokens.push_back(t);
    int depth = 0;
    bool definitions = false, timescale = false;
    std::map<std::string, std::string> names;  // id -> name
    size_t i = 0;
    for (; i < tokens.size() && !definitions; ++i) {
        if (tokens[i] == "$timescale")
            timescale = true;
        else if (tokens[i] == "$scope")
            ++depth;
        else if (tokens[i] == "$upscope")
            --depth;
        else if (tokens[i] == "$var")
            names[tokens[i + 3]] = tokens[i + 4];
        else if (tokens[i] == "$enddefinitions")
            definitions = true;
    }
    EXPECT_TRUE(timescale);
    EXPECT_TRUE(definitions);
    EXPECT_EQ(depth, 0);
    for (const char* wanted : {"BUS", "P1", "P2", "INT", "x_phase", "y_phase", "x_step", "y_step"})
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](auto& n) { return n.second == wanted; })) << wanted;
    long long lastTime = -1;
    bool ordered = true;
    std::vector<unsigned> vcdBus;
    for (; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t[0] == '#') {
            const long long time = std::stoll(t.substr(1));
            ordered = ordered && time > lastTime;
            lastTime = time;
        } else if (t[0] == 'b') {
            if (names[tokens[i + 1]] == "BUS")
                vcdBus.push_back(unsigned(std::stoul(t.substr(1), nullptr, 2)));
            ++i;
        }
    }
    EXPECT_TRUE(ordered);
    ASSERT_FALSE(vcdBus.empty());
    // The dump starts with BUS as it stood before the first instruction, as
    // the first trace lines still show it.
    EXPECT_EQ(vcdBus.front(), 0u);
    EXPECT_GT(vcdBus.size(), 1000u);
    EXPECT_EQ(vcdBus, traceBus);
}

// Rising edges per variable name in a VCD text, by the format's own rules:
// scalar changes are a value and an identifier, vector changes "b..." and one.
std::map<std::string, uint64_t> RisingEdges(const std::string& text)
{
    std::istringstream vcd(text);
    std::map<std::string, std::string> names;
    std::map<std::string, char> level;
    std::map<std::string, uint64_t> edges;
    bool definitions = true;
    for (std::string t; vcd >> t;) {
        if (definitions) {
            if (t == "$var") {
                std::string type, width, id, name;
                vcd >> type >> width >> id >> name;
                names[id] = name;
            }
            definitions = t != "$enddefinitions";
        } else if (t[0] == 'b' || t[0] == 'r') {
            vcd >> t;  // a vector's identifier
        } else if (t[0] == '0' || t[0] == '1') {
            const std::string& name = names[t.substr(1)];
            if (level[name] == '0' && t[0] == '1')
                ++edges[name];
            level[name] = t[0];
        }
    }
    return edges;
}

// A viewer counts a step as a rising edge of x_step or y_step: as many as
// --stats counts motor steps per axis, also where the motor steps the same
// way many times running. Counted in the file, and in what GTKWave's own
// reader makes of it (vcd2fst, then fst2vcd writes it out again).
TEST_F(RunnerFiles, VcdStepEdgesEqualTheStatsSteps)
{
    for (const char* sample : {"square_star.plt", "colours.plt"}) {
        const auto lines = Run({"--firmware", P8050_FIRMWARE, "--print", Sample(sample), "--stats", "--vcd", "t.vcd"});
        std::smatch m;
        const std::string stats = lines.empty() ? "" : lines.back();
        ASSERT_TRUE(std::regex_search(stats, m, std::regex(" x_steps=(\\d+) y_steps=(\\d+) "))) << stats;
        auto edges = RisingEdges(Slurp(dir / "t.vcd"));
        EXPECT_EQ(std::to_string(edges["x_step"]), m[1].str()) << sample;
        EXPECT_EQ(std::to_string(edges["y_step"]), m[2].str()) << sample;
        EXPECT_GT(edges["x_step"], 1000u) << sample;
        const std::string cd = "cd '" + dir.string() + "' && ";
        ASSERT_EQ(std::system((cd + "vcd2fst t.vcd t.fst >/dev/null 2>&1 && fst2vcd t.fst > back.vcd 2>/dev/null").c_str()), 0)
            << "GTKWave's vcd2fst and fst2vcd (Debian gtkwave)";
        edges = RisingEdges(Slurp(dir / "back.vcd"));
        EXPECT_EQ(std::to_string(edges["x_step"]), m[1].str()) << sample << " through GTKWave";
        EXPECT_EQ(std::to_string(edges["y_step"]), m[2].str()) << sample << " through GTKWave";
    }
}

} // namespace
