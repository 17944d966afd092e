// The print job in the debugger, through the command language on the demo
// firmware: a breakpoint in the middle of a print and Run to the end giving
// the state of a print without stops, Stop and resume, the STOP line's
// BYTE=, the host watch naming the byte, history and saved states with the
// job, and the commands' refusals.
#include "debug_fixture.h"

#include "export.h"
#include "hostline.h"
#include "hostfeed.h"
#include "jobcommands.h"
#include "printjob.h"
#include "record.h"
#include "savestate.h"
#include "traceline.h"

#include <filesystem>
#include <regex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string Labels = std::string(P8050_SAMPLES) + "/labels.plt";
// The sample's length in bytes, as text.
std::string Total() { return std::to_string(fs::file_size(Labels)); }

std::string State()
{
    char line[StateLineCapacity + 1];
    return std::string(line, StateLine(line));
}

class DebugJob : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        PrintJobDetach();
        PrintJobDebugInit();
        LoadDemo();
        SymbolsLoad(P8050_SYMBOLS);
    }
    void TearDown() override
    {
        PrintJobDetach();
        DebugPollHook = nullptr;
        DebugTest::TearDown();
    }
    // A streaming job from the network port, read without waiting as the
    // window reads it, and a host connected to it: its socket, or -1.
    int AttachNetworkHost()
    {
        HostLineBlocking = false;
        HostLineListen("0");
        const uint16_t port = uint16_t(std::stoi(HostLine.Where.substr(HostLine.Where.rfind(':') + 1)));
        const int host = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(host, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(host);
            return -1;
        }
        PrintJobAttachStream("network " + HostLine.Where);
        return host;
    }
    // The state line and step count of labels.plt printed by Open+Print's feed.
    std::pair<std::string, uint64_t> Fed()
    {
        const uint64_t before = MachineSteps;
        FeedPrintFile(Labels, {});
        return {State(), MachineSteps - before};
    }
};

TEST_F(DebugJob, RunToTheEndEqualsOpenPrint)
{
    const auto [fedState, fedSteps] = Fed();
    MachineStop(&record);
    LastXPhase = LastYPhase = 0;
    LoadDemo();

    EXPECT_EQ(One("attach " + Labels), "JOB " + Labels + ", 0 of " + Total() + " bytes sent, waiting for the firmware to be ready for byte 1");
    const uint64_t before = MachineSteps;
    EXPECT_EQ(One("run"), "STOP printed " + fedState + " BYTE=" + Total() + "/" + Total());
    EXPECT_EQ(MachineSteps - before, fedSteps);
    // Done: a run goes on without it, and another file may be attached.
    const std::string stepped = One("step");
    EXPECT_EQ(stepped, "STOP step " + State() + " BYTE=" + Total() + "/" + Total());
    EXPECT_NO_THROW(Do("attach " + Labels));
}

// The timeline of a job run to its end, in the batch loop, is the feed's:
// each of the host's writes stamped after the instruction that follows it.
TEST_F(DebugJob, RunToTheEndRecordsTheFeedsTimeline)
{
    auto samples = [] {
        std::vector<std::string> out;
        for (const TTimelineSample& s : Timeline)
            out.push_back(std::to_string(s.Step) + ":" + std::to_string(s.BUS) + ":" + std::to_string(s.P1) + ":"
                          + std::to_string(s.P2) + ":" + std::to_string(s.INT));
        return out;
    };
    // The spirograph: its firmware answers a byte in every way there is.
    const std::string print = std::string(P8050_SAMPLES) + "/spirograph.plt";
    const std::string total = std::to_string(fs::file_size(print));
    RecordReset();
    TimelineOn = true;
    FeedPrintFile(print, {});
    const std::string fedState = State();
    const std::vector<std::string> fed = samples();
    MachineStop(&record);
    LastXPhase = LastYPhase = 0;
    LoadDemo();
    RecordReset();
    Do("attach " + print);
    const std::string stop = One("run");
    TimelineOn = false;
    EXPECT_EQ(stop, "STOP printed " + fedState + " BYTE=" + total + "/" + total);
    const std::vector<std::string> job = samples();
    ASSERT_GT(fed.size(), 1000u);
    ASSERT_EQ(job.size(), fed.size());
    for (size_t i = 0; i < fed.size(); ++i)
        ASSERT_EQ(job[i], fed[i]) << "sample " << i;
    RecordReset();
}

TEST_F(DebugJob, BreakInTheMiddleThenRunEndsAsWithoutTheStop)
{
    const auto [fedState, fedSteps] = Fed();
    MachineStop(&record);
    LastXPhase = LastYPhase = 0;
    LoadDemo();

    Do("attach " + Labels);
    Do("break GR_TAKE hits 10");
    const std::string hit = One("run");
    EXPECT_TRUE(std::regex_match(hit, std::regex("STOP break 1 .* BYTE=10/" + Total()))) << hit;
    EXPECT_EQ(Cpu->INT, 1);
    EXPECT_EQ(Cpu->P2, (*PrintJob.Bytes)[9]);
    Do("over");  // the byte handler's IN A,P2 and on
    Do("delete all");
    EXPECT_EQ(One("run"), "STOP printed " + fedState + " BYTE=" + Total() + "/" + Total());
}

TEST_F(DebugJob, StopAndResumeCarryOnWithTheSameByte)
{
    const auto [fedState, fedSteps] = Fed();
    MachineStop(&record);
    LastXPhase = LastYPhase = 0;
    LoadDemo();
    Do("attach " + Labels);
    // Stop pressed during the run: the poll ends it.
    DebugPollHook = [] { return false; };
    const std::string stopped = One("run");
    EXPECT_TRUE(stopped.starts_with("STOP stopped ")) << stopped;
    const uint64_t at = PrintJobIndex();
    EXPECT_LT(at, fs::file_size(Labels));
    EXPECT_NE(stopped.find(" BYTE=" + std::to_string(at) + "/" + Total()), std::string::npos);
    DebugPollHook = nullptr;
    EXPECT_EQ(One("run"), "STOP printed " + fedState + " BYTE=" + Total() + "/" + Total());
}

TEST_F(DebugJob, HostWatchNamesTheByteTaken)
{
    Do("attach " + Labels);
    Do("watch host hits 3");
    const std::string line = One("run");
    const std::string third = [] {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", (*PrintJob.Bytes)[2]);
        return std::string(hex);
    }();
    EXPECT_TRUE(line.starts_with("STOP watch 1 ")) << line;
    EXPECT_TRUE(line.ends_with(" BYTE=4/" + Total() + " TAKEN=3:" + third)) << line;
}

TEST_F(DebugJob, SendStopsOnceTheBytesAreTaken)
{
    Do("attach " + Labels);
    EXPECT_TRUE(One("send").ends_with(" BYTE=2/" + Total() + " TAKEN=1:1B"));  // ESC, the first byte
    EXPECT_EQ(PrintJob.Next, 1u);
    One("send line");
    EXPECT_EQ((*PrintJob.Bytes)[PrintJob.Next - 1], '\n');
    EXPECT_EQ(One("send 3").substr(0, 10), "STOP sent ");
}

TEST_F(DebugJob, BackAndForwardAcrossBytesLandOnIdenticalStates)
{
    Do("attach " + Labels);
    Do("break GR_TAKE hits 5");
    Do("run");
    const TMachineState there = Now();
    const TPrintJob job = PrintJob;
    Do("back 200000");
    EXPECT_LT(PrintJob.Next, job.Next);
    Do("forward 200000");
    EXPECT_TRUE(MachineEqual(Now(), there));
    EXPECT_EQ(PrintJob.Next, job.Next);
    EXPECT_EQ(PrintJob.Phase, job.Phase);
}

// Strokes drawn under a print job name its file and the byte last taken, as
// Open+Print's do, and still do when history replays them.
TEST_F(DebugJob, StrokesNameTheJobsByteAlsoAfterAReplay)
{
    auto provenance = [] {
        std::string text;
        for (size_t i = 0; i < Strokes.size(); ++i)
            text += std::to_string(Strokes[i].Step) + ":" + std::to_string(Strokes[i].HostByte) + " ";
        return text;
    };
    RecordOn = true;
    Do("attach " + Labels);
    EXPECT_EQ(One("run").substr(0, 13), "STOP printed ");
    ASSERT_GT(Strokes.size(), 100u);
    const TStroke last = Strokes[Strokes.size() - 1];
    EXPECT_NE(last.HostByte, NoHostByte);
    EXPECT_NE(StrokeDescribe(last, "").find(" of labels.plt: `"), std::string::npos) << StrokeDescribe(last, "");
    const std::string straight = provenance();
    Do("back 300000");
    PaperFollowTime();  // the window's flush cuts the record here
    ASSERT_LT(Strokes.size() * 2, straight.size());
    Do("forward 300000");
    EXPECT_EQ(provenance(), straight);
    RecordOn = false;
    RecordReset();
}

TEST_F(DebugJob, SavedStateCarriesTheJobsPlace)
{
    const fs::path file = TempPath("job.state");
    Do("attach " + Labels);
    Do("break GR_TAKE hits 20");
    Do("run");
    Do("delete all");
    Do("save " + file.string());
    const std::string straight = One("run");

    Do("load " + file.string());
    EXPECT_EQ(PrintJobIndex(), 20u);
    EXPECT_EQ(One("run"), straight);

    // In a new session without the file attached, the state is refused and
    // nothing changes; attached again, it loads.
    PrintJobDetach();
    PrintJobForgetContents();
    const TMachineState before = Now();
    const std::string refusal = Refusal("load " + file.string());
    EXPECT_NE(refusal.find("print job: saved with " + Labels + " (" + Total() + " bytes) attached: attach that file first"),
              std::string::npos)
        << refusal;
    EXPECT_TRUE(MachineEqual(Now(), before));
    Do("attach " + Labels);
    Do("load " + file.string());
    EXPECT_EQ(One("run"), straight);
    fs::remove(file);
}

TEST_F(DebugJob, CommandsRefuseWhatCannotBeDone)
{
    EXPECT_EQ(Refusal("detach"), "no print job is attached");
    EXPECT_EQ(Refusal("send"), "send: no print job is attached (attach FILE)");
    EXPECT_EQ(Refusal("attach /no/such.plt"), "cannot attach /no/such.plt: File not found");
    EXPECT_EQ(Refusal("type \\q"), "unknown escape \\q at column 1 (known: \\n \\r \\t \\\\ \\xNN)");
    Do("attach " + Labels);
    EXPECT_EQ(Refusal("attach " + Labels),
              "a print job is attached (" + Labels
                  + ", 0 of " + Total() + " bytes sent, waiting for the firmware to be ready for byte 1): detach it first");
    EXPECT_EQ(Refusal("send 0"), "usage: send [N|line], N above 0");
    EXPECT_EQ(One("detach"), "JOB detached: " + Labels + ", 0 of " + Total() + " bytes sent, waiting for the firmware to be ready for byte 1");
    EXPECT_EQ(One("attach"), "JOB no print job");
}

TEST_F(DebugJob, TypedTextGoesThroughTheHandshake)
{
    Do("run 200000");  // the firmware has started and waits for a byte
    EXPECT_EQ(One("type IN\\x3BPA400,400\\x3BPD\\x3BPA800,400\\x3BPU\\x3B"),
              "JOB typed text, 0 of 29 bytes sent, waiting for the firmware to be ready for byte 1");
    const std::string line = One("run");
    EXPECT_TRUE(line.starts_with("STOP printed ")) << line;
    EXPECT_EQ(PenDown, false);
}

} // namespace

// A streaming job from the network port, read without waiting as the window
// reads it, so its bytes come late: the firmware waits for the host, and back
// and forward across the wait land where the run did, each byte presented at
// the instant it first came.
TEST_F(DebugJob, StreamedBytesReplayAtTheInstantsTheyCame)
{
    const int host = AttachNetworkHost();
    ASSERT_GE(host, 0);
    const std::string first = "IN;SP1;PU800,800;", rest = "PD1600,800;PU;";
    ASSERT_EQ(send(host, first.data(), first.size(), 0), ssize_t(first.size()));
    Do("run 400000");
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Host);
    EXPECT_EQ(PrintJobPhaseText(), "waiting for the host to send byte " + std::to_string(first.size() + 1));
    ASSERT_EQ(send(host, rest.data(), rest.size(), 0), ssize_t(rest.size()));
    close(host);
    // Just past the late byte's arrival: the replay from before it must wait as the run did.
    Do("step 3000");
    EXPECT_GT(PrintJob.Next, first.size());
    const TMachineState there = Now();
    Do("back 3000");
    EXPECT_EQ(PrintJob.Next, first.size());
    Do("forward 3000");
    EXPECT_TRUE(MachineEqual(Now(), there));
    EXPECT_EQ(Do("run").back().rfind("STOP printed", 0), 0u);
    EXPECT_EQ(PrintJobTotal(), first.size() + rest.size());
    EXPECT_EQ(PrintJob.Phase, TJobPhase::Done);
    PrintJobDetach();
    HostLineClose();
}

// A host that leaves in the middle of an instruction: its job is printed, the
// next one waits for a host and says the firmware is mid-instruction.
TEST_F(DebugJob, AHostLeavingMidInstructionIsShownInTheNextJobsPhase)
{
    const int host = AttachNetworkHost();
    ASSERT_GE(host, 0);
    const std::string part = "IN;SP1;PD800,";
    ASSERT_EQ(send(host, part.data(), part.size(), 0), ssize_t(part.size()));
    close(host);
    EXPECT_EQ(Do("run").back().rfind("STOP printed", 0), 0u);
    EXPECT_EQ(PrintJobTotal(), part.size());
    PrintJobAttachStream("network " + HostLine.Where);
    Do("run 100000");
    EXPECT_EQ(PrintJobPhaseText(),
              "waiting for the host to connect, byte 1 (the last host left in the middle of an instruction)");
    PrintJobDetach();
    HostLineClose();
}
