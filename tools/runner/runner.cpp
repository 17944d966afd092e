// plotter8050-run: the emulator without windows, for scripts. Loads a
// firmware image, optionally feeds a print file, runs more instructions and
// debugger commands, and reports the state, a trace, the listing and the
// paper as a PNG.
#include "commandlanguage.h"
#include "jobcommands.h"
#include "dasm48.h"
#include "engine.h"
#include "stepparts.h"
#include "export.h"
#include "hostfeed.h"
#include "hostline.h"
#include "printjob.h"
#include "i8050.h"
#include "machine.h"
#include "pacing.h"
#include "platform.h"
#include "paperimage.h"
#include "paperpng.h"
#include "plotter.h"
#include "profile.h"
#include "profilecommands.h"
#include "record.h"
#include "debuginfo.h"
#include "numbers.h"
#include "symbols.h"
#include "traceline.h"
#include "version.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const char Usage[] =
    "Usage: plotter8050-run [options]\n"
    "Runs the plotter firmware without windows and prints its final state.\n"
    "\n"
    "  --firmware FILE     firmware image to load (default: pltrom.bin)\n"
    "  --t0 L, --t1 L      level 0 or 1 of the T0 and T1 inputs after reset (default 1)\n"
    "  --print FILE        feed FILE to the firmware as Open+Print does\n"
    "  --wait-limit N      give up a print handshake wait after N instructions\n"
    "                      (default 200000000; 0: wait for ever)\n"
    "  --steps N           then run N more instructions, counted as Run counts them\n"
    "  --trace             print the state after every instruction\n"
    "  --listing N         print N listing lines from the final PC\n"
    "  --png FILE          write the paper as a PNG image\n"
    "  --png-size WxH      write only the top-left WxH of the paper\n"
    "                      (default: all of it, 1920x1080)\n"
    "  --png-page FILE     write the demo firmware's page alone as a PNG image\n"
    "                      (553x387, pixels 24-576 across and 34-420 down)\n"
    "  --strokes FILE      write every stroke the pen drew as CSV: step, address,\n"
    "                      x0, y0, x1, y1, pen, host byte index\n"
    "  --events FILE       write the pen events (down, up, holder turns) as CSV\n"
    "  --vcd FILE          write the ports, motor phases and steps over machine\n"
    "                      time as a VCD file for a waveform viewer\n"
    "  --svg FILE          write the paper as SVG, a path per pen-down run\n"
    "  --svg-scale S       size of the SVG canvas in sheet pixels (default 1)\n"
    "  --stats             print the plot's figures as one STATS line, and a NOTE\n"
    "                      line when nothing of the --print file landed on the sheet\n"
    "  --real-time         run at the speed of the crystal (11 MHz, or what a\n"
    "                      clock command sets)\n"
    "  --profile FILE      count every instruction and call and write them in the\n"
    "                      callgrind format (callgrind_annotate, KCachegrind)\n"
    "  --coverage FILE     write which source lines ran and which way each\n"
    "                      conditional jump went as an lcov trace file (genhtml)\n"
    "  --waits N           print the N longest waits of the host link as WAIT\n"
    "                      lines (and the longest in the STATS line)\n"
    "  --serial PATH       then take a print from a host on a serial line: a\n"
    "                      pseudo-terminal that PATH links to, until the host\n"
    "                      closes it and the tail has run\n"
    "  --listen [HOST:]PORT  the same from a TCP connection (HOST 127.0.0.1 unless\n"
    "                      given; port 0: a free one); prints 'listening on ...'\n"
    "  --connections N     take N connections one after another (default 1)\n"
    "  --commands FILE     then run the debugger commands in FILE, one a line\n"
    "  -e 'CMD; CMD'       then run these debugger commands (after --commands\n"
    "                      and other -e given before it)\n"
    "  --sym FILE          labels for the commands (default: the image's .sym\n"
    "                      file beside it, when there is one)\n"
    "  --console-style     write the commands' lines as the window's Console does:\n"
    "                      hex with its h, data names, source lines in STOP\n"
    "                      and WHERE lines\n"
    "  --dbg FILE          debug information (source lines, data names) for the\n"
    "                      commands (default: the image's .dbg file beside it)\n"
    "  --help              print this text\n"
    "  --version           print the version\n"
    "\n"
    "Output: 'MSG <line>' for every core message, a state line per instruction\n"
    "with --trace, then 'FINAL <state>' and the listing. Exit status 0 on\n"
    "success, 1 when loading, feeding or writing fails, 2 on bad arguments\n"
    "or an output that would replace an input, 130 after Ctrl+C.\n"
    "Debugger commands print their own lines (STOP ..., = ..., ERROR n: ...)\n"
    "before FINAL; a refused command ends them with exit status 1.\n";

struct TOptions {
    std::string Firmware = "pltrom.bin";
    uint8_t T0 = 1;
    uint8_t T1 = 1;
    std::optional<std::string> Print;
    uint64_t WaitLimit = TFeedControl().WaitLimit;
    uint64_t Steps = 0;
    bool Trace = false;
    int Listing = 0;
    std::optional<std::string> Png;
    std::optional<std::string> PngPage;
    std::optional<std::string> Strokes;
    std::optional<std::string> Events;
    std::optional<std::string> Vcd;
    std::optional<std::string> Svg;
    double SvgScale = 1.0;
    bool Stats = false;
    bool RealTime = false;
    int PngWidth = TPaperImage::Width;
    int PngHeight = TPaperImage::Height;
    // Debugger command sources in order: a file (true) or an -e text.
    std::vector<std::pair<bool, std::string>> Commands;
    std::optional<std::string> Symbols;
    std::optional<std::string> DebugInfo;
    bool ShowVersion = false;
    std::optional<std::string> Profile;
    std::optional<std::string> Coverage;
    uint64_t Waits = 0;
    std::optional<std::string> Serial;
    std::optional<std::string> Listen;
    uint64_t Connections = 1;
};

// Thrown by ParseArguments and caught in main, which turns it into exit status 2. It does not
// derive from std::exception, so a handler for that type would not catch it.
struct EUsage {
    std::string What;
};

// Accepts decimal digits and nothing else: an empty text, a sign or a space is refused. The limit
// max is inclusive, and value is written only on success, so callers can pass an option field
// directly and keep its default on failure.
bool ParseUnsigned(const char* text, uint64_t max, uint64_t& value)
{
    if (!*text)
        return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const uint64_t digit = uint64_t(*p - '0');
        // Tests before multiplying, so v * 10 + digit can neither wrap nor pass max, even when max
        // is UINT64_MAX. With max 1, "1" passes as 0 > (1 - 1) / 10 is false; in "10" the second
        // digit fails because 1 > (1 - 0) / 10. Checking digit > max first keeps the subtraction
        // from wrapping.
        if (digit > max || v > (max - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// Splits at the first 'x': "800x600" gives "800" and "600". A second 'x' ends up in the height and
// fails there as a non-digit. Both results are set together or not at all.
bool ParseSize(const char* text, int& width, int& height)
{
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    const std::string w(text, x);
    uint64_t wv = 0, hv = 0;
    // The upper limits keep the cropped area within the paper. Zero passes ParseUnsigned, so it
    // has to be refused separately.
    if (!ParseUnsigned(w.c_str(), TPaperImage::Width, wv) || !ParseUnsigned(x + 1, TPaperImage::Height, hv)
        || wv == 0 || hv == 0)
        return false;
    width = int(wv);
    height = int(hv);
    return true;
}

// Returns false for --help and --version (ShowVersion set).
bool ParseArguments(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help")
            return false;
        if (name == "--version") {
            options.ShowVersion = true;
            return false;
        }
        if (name == "--console-style") {
            DebugConsoleStyle = true;
            continue;
        }
        if (name == "--trace" || name == "--stats" || name == "--real-time") {
            (name == "--trace" ? options.Trace : name == "--stats" ? options.Stats : options.RealTime) = true;
            continue;
        }
        static const char* const valued[] = {"--firmware", "--t0",    "--t1",      "--print",
                                             "--wait-limit", "--steps", "--listing", "--png", "--png-size", "--png-page",
                                             "--strokes", "--events", "--vcd", "--svg", "--svg-scale",
                                             "--commands", "-e", "--sym", "--dbg", "--profile", "--coverage",
                                             "--waits", "--serial", "--listen", "--connections"};
        if (std::find(std::begin(valued), std::end(valued), name) == std::end(valued))
            throw EUsage{(name.rfind("--", 0) == 0 ? "unknown option '" : "unexpected argument '") + name + "'"};
        if (i + 1 >= argc)
            throw EUsage{name + " needs a value"};
        const char* value = argv[++i];
        auto bad = [&]() { return EUsage{"bad value '" + std::string(value) + "' for " + name}; };
        uint64_t number = 0;
        if (name == "--firmware") {
            options.Firmware = value;
        } else if (name == "--serial" || name == "--listen") {
            if (!*value)
                throw bad();
            (name == "--serial" ? options.Serial : options.Listen) = value;
        } else if (name == "--connections") {
            if (!ParseUnsigned(value, UINT32_MAX, options.Connections) || options.Connections == 0)
                throw bad();
        } else if (name == "--t0" || name == "--t1") {
            if (!ParseUnsigned(value, 1, number))
                throw bad();
            (name == "--t0" ? options.T0 : options.T1) = uint8_t(number);
        } else if (name == "--print") {
            options.Print = value;
        } else if (name == "--wait-limit") {
            if (!ParseUnsigned(value, UINT64_MAX, options.WaitLimit))
                throw bad();
        } else if (name == "--steps") {
            if (!ParseUnsigned(value, UINT64_MAX, options.Steps))
                throw bad();
        } else if (name == "--listing") {
            if (!ParseUnsigned(value, 1000000, number))
                throw bad();
            options.Listing = int(number);
        } else if (name == "--png") {
            options.Png = value;
        } else if (name == "--png-page") {
            options.PngPage = value;
        } else if (name == "--commands" || name == "-e") {
            options.Commands.emplace_back(name == "--commands", value);
        } else if (name == "--sym") {
            options.Symbols = value;
        } else if (name == "--dbg") {
            options.DebugInfo = value;
        } else if (name == "--strokes") {
            options.Strokes = value;
        } else if (name == "--events") {
            options.Events = value;
        } else if (name == "--vcd") {
            options.Vcd = value;
        } else if (name == "--profile") {
            options.Profile = value;
        } else if (name == "--coverage") {
            options.Coverage = value;
        } else if (name == "--waits") {
            if (!ParseUnsigned(value, ProfileWaitsKept, options.Waits) || options.Waits == 0)
                throw bad();
        } else if (name == "--svg") {
            options.Svg = value;
        } else if (name == "--svg-scale") {
            char* end = nullptr;
            const double scale = std::strtod(value, &end);
            if (end == value || *end || !(scale > 0 && scale <= 100))
                throw bad();
            options.SvgScale = scale;
        } else {  // --png-size
            if (!ParseSize(value, options.PngWidth, options.PngHeight))
                throw bad();
        }
    }
    return true;
}

void PrintLine(const char* prefix, const char* text, size_t length)
{
    std::fputs(prefix, stdout);
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
}

void PrintState(const char* prefix)
{
    // The extra room past StateLineCapacity lets the newline be added in place, so a trace line
    // goes out in a single fwrite.
    char line[StateLineCapacity + 2];
    const size_t n = StateLine(line);
    if (*prefix) {
        PrintLine(prefix, line, n);
    } else {
        line[n] = '\n';
        std::fwrite(line, 1, n + 1, stdout);
    }
}

void TraceStep() { PrintState(""); }

void PrintMessage(const std::string& line) { PrintLine("MSG ", line.data(), line.size()); }

// The runner's parts of the per-instruction path: the trace and the pacing.
// The timeline is the engine's own part, on with TimelineOn.
bool Traced = false;
bool Paced = false;
bool TraceArmed() { return Traced; }
bool PaceArmed() { return Paced; }

void RegisterRunnerParts()
{
    RegisterStepPart({"trace", TraceArmed, nullptr, TraceStep});
    TStepPart pacing{"pacing", PaceArmed};
    pacing.Interval = PacerInterval;
    pacing.Every = PacerWait;
    RegisterStepPart(pacing);
}

// After every instruction of the print feed: what the parts would see.
void FeedAfterStep()
{
    if (ProfileArmed())
        ProfileAfterStep();
    for (TStepPart& part : StepParts) {
        if (!part.Every || !part.Armed())
            continue;
        if (part.Due == 0)
            part.Due = part.Interval;
        if (--part.Due == 0) {
            part.Due = part.Interval;
            part.Every();
        }
    }
    if (Traced)
        TraceStep();
}

void PrintCommandLine(const std::string& line) { PrintLine("", line.data(), line.size()); }


volatile std::sig_atomic_t Interrupted = 0;
constexpr int InterruptedStatus = 130;

// The first Ctrl+C stops the command that runs and the commands after it;
// a second one ends the program as the signal does.
void OnInterrupt(int)
{
    if (Interrupted) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    Interrupted = 1;
}

bool NotInterrupted() { return Interrupted == 0; }

// With a host line open: the first Ctrl+C stops the run as a host's close
// would not, a second one ends the program; either way the link goes.
void OnLineInterrupt(int)
{
    if (Interrupted) {
        HostLineRemoveLinkNow();
        _exit(130);
    }
    Interrupted = 1;
}

void OnLineTerminate(int signal)
{
    HostLineRemoveLinkNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct THostLineScope {
    ~THostLineScope() { HostLineClose(); }
};

// --serial, --listen: opens the line and attaches a streaming job; without
// commands runs each connection until the host closes it and the tail has
// run (or --steps instructions in all, or Ctrl+C). Gives the exit status.
int StreamFromHost(const TOptions& options)
{
    std::signal(SIGINT, OnLineInterrupt);
    std::signal(SIGTERM, OnLineTerminate);
    std::signal(SIGHUP, OnLineTerminate);
    if (options.Serial)
        HostLineOpenSerial(*options.Serial);
    else
        HostLineListen(*options.Listen);
    const std::string where = HostLine.Where;
    PrintLine("listening on ", where.data(), where.size());
    std::fflush(stdout);
    // Without --real-time the machine stands still while it waits for the
    // host, so a streamed file ends as the same file printed; with it the
    // firmware idles at the crystal's pace, as the plotter would.
    HostLineBlocking = !Paced;
    HostLineMayWait = NotInterrupted;
    DebugPollHook = NotInterrupted;
    PrintJobDebugInit();
    const std::string name = (options.Serial ? "serial " : "network ") + where;
    PrintJobAttachStream(name);
    if (!options.Commands.empty())
        return 0;  // the commands drive the job
    uint64_t left = options.Steps;
    for (uint64_t c = 0; c < options.Connections; ++c) {
        if (c > 0)
            PrintJobAttachStream(name);
        const TStop stop = DebugRun({TRunMode::Run, left, 0});
        const std::string job = PrintJobSummary();
        PrintLine("JOB ", job.data(), job.size());
        if (Interrupted) {
            std::fflush(stdout);
            std::fprintf(stderr, "Interrupted: %s\n", job.c_str());
            return 130;
        }
        if (stop.Reason != TStopReason::Part || stop.PartReason != PrintedReason)
            break;
        if (options.Steps != 0 && (left -= std::min(left, stop.Executed)) == 0)
            break;
    }
    const THostLine& l = HostLine;
    const std::string figures = "LINE connections=" + std::to_string(l.Connections) + " bytes="
        + std::to_string(l.BytesIn) + " xoff=" + std::to_string(l.XoffCount) + " xon=" + std::to_string(l.XonCount)
        + " answers=" + std::to_string(l.AnswerCount);
    PrintLine("", figures.data(), figures.size());
    return 0;
}

// The debugger commands after everything else has run: false when one was
// refused (its ERROR line printed).
bool RunCommands(const TOptions& options)
{
    if (options.Symbols) {
        SymbolsLoad(*options.Symbols);
    } else {
        const std::string beside = SymbolFileFor(options.Firmware);
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error))
            SymbolsLoad(beside);
    }
    if (options.DebugInfo) {
        DebugInfoLoad(*options.DebugInfo);
    } else {
        const std::string beside = DebugInfoFileFor(options.Firmware);
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error))
            DebugInfoLoad(beside);
    }
    // Ctrl+C stops a command that runs on (run, out, runto) at its next poll
    // with "STOP stopped"; a second one ends the program as usual.
    if (HostLine.Kind == TLineKind::None)
        std::signal(SIGINT, OnInterrupt);
    DebugPollHook = NotInterrupted;
    PacerWaitHook = NotInterrupted;
    PrintJobDebugInit();
    ProfileRegisterCommands();
    for (const auto& [isFile, text] : options.Commands) {
        const std::vector<std::string> lines = isFile ? ReadCommandFile(text) : SplitCommands(text);
        if (!DebugScript(lines, PrintCommandLine, NotInterrupted))
            return false;
        if (Interrupted)
            return false;
    }
    return true;
}

// Runs count instructions, each counted in InstrCounter as Run counts them,
// through the engine's loop as a window's Eval n would, unrecorded.
void RunSteps(uint64_t count)
{
    if (count == 0)
        return;
    TRunRequest request;
    request.Count = count;
    request.Stops = false;
    request.Polled = false;
    request.Recorded = false;
    DebugRun(request);
}

// The part of the sheet from (left, top), width x height pixels, tagged at
// the sheet's resolution.
void WritePng(const std::string& path, int left, int top, int width, int height)
{
    WritePaperPng(path, left, top, width, height);
}

// Every file the run reads is guarded, and every output is checked against
// them and against the outputs before it, before anything is read or written:
// an output that would replace an input or another output is refused naming
// both. The outputs are guarded too, so that a save command cannot take one.
bool GuardFiles(const TOptions& options)
{
    GuardedFiles.clear();
    GuardFile("the firmware", options.Firmware);
    if (options.Print)
        GuardFile("the print file", *options.Print);
    for (const auto& [isFile, text] : options.Commands)
        if (isFile)
            GuardedFiles.push_back({"the command file", text, false});
    if (options.Symbols) {
        GuardFile("the symbol file", *options.Symbols);
    } else if (!options.Commands.empty()) {
        const std::string beside = SymbolFileFor(options.Firmware);
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error))
            GuardFile("the symbol file", beside);
    }
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--png", &options.Png}, {"--strokes", &options.Strokes}, {"--events", &options.Events},
        {"--vcd", &options.Vcd}, {"--svg", &options.Svg},
    };
    for (const auto& [role, path] : outputs) {
        if (!*path)
            continue;
        if (const TGuardedFile* other = GuardedFileAt(**path, true)) {
            const std::string name = std::string(role) + " '" + PrintableText(**path) + "'";
            std::fprintf(stderr, "plotter8050-run: %s; nothing written\n",
                         (other->Output ? name + " and " + GuardedFileText(*other) + " are the same file"
                                        : name + " would overwrite " + GuardedFileText(*other)).c_str());
            return false;
        }
        GuardFile(role, **path, true);
    }
    return true;
}

// "Cannot read the firmware rom.bin: File not found"; an image shorter than
// the program memory says how short.
std::string ReadFailure(const std::string& what, const std::string& path, const std::exception& e)
{
    std::string text = "Cannot read " + what + " " + PrintableText(path, 1024) + ": " + e.what();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && what == "the firmware" && size < RomSize)
        text += " (an image has " + std::to_string(RomSize) + " bytes, this one " + std::to_string(size) + ")";
    return text;
}

int Run(const TOptions& options)
{
    if (!GuardFiles(options))
        return 2;
    TCpu8050 cpu{};
    RefreshHook = nullptr;
    AppendLineHook = PrintMessage;
    try {
        MachineStart(&cpu, options.Firmware);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", ReadFailure("the firmware", options.Firmware, e).c_str());
        AppendLineHook = nullptr;
        MachineStop(&cpu);
        return 1;
    }
    cpu.T0 = options.T0;
    cpu.T1 = options.T1;
    // Commands may go back in time: the PNG then shows the sheet rebuilt from
    // the strokes as it stood at that instant.
    RecordOn = options.Strokes || options.Events || options.Svg || (options.Png && !options.Commands.empty());
    TimelineOn = options.Vcd.has_value();
    Paced = options.RealTime;
    Traced = options.Trace;
    RegisterRunnerParts();
    if (TimelineOn)
        TimelineAfterStep();
    if (Paced)
        PacerStart();
    if (options.Profile || options.Coverage || options.Waits) {
        // Source lines for both, when the image has its debug information.
        const std::string beside = options.DebugInfo ? *options.DebugInfo : DebugInfoFileFor(options.Firmware);
        std::error_code missing;
        if (std::filesystem::is_regular_file(beside, missing)) {
            try {
                DebugInfoLoad(beside);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
        if (options.Symbols || Symbols.empty()) {
            const std::string sym = options.Symbols ? *options.Symbols : SymbolFileFor(options.Firmware);
            if (std::filesystem::is_regular_file(sym, missing)) {
                try {
                    SymbolsLoad(sym);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                }
            }
        }
    }
    std::vector<uint8_t> printBytes;
    if (options.Profile || options.Waits) {
        ProfileReset();
        ProfileSetOn(true);
        if (options.Print) {
            // For the commands the waits name; a file that cannot be read is
            // reported by the feed.
            try {
                printBytes = ReadFileBytes(*options.Print);
            } catch (const std::exception&) {
            }
            ProfileHostBytes = &printBytes;
        }
    }
    if (options.Coverage) {
        CoverageReset();
        CoverageSetOn(true);
    }

    // A failed feed or PNG still leaves a defined state: report it all, then fail.
    int status = 0;
    std::string nothingDrawn;  // the note on a print that drew nothing
    auto fail = [&](const std::exception& e) {
        std::fflush(stdout);
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        std::fprintf(stderr, "%s\n", memory ? "plotter8050-run: out of memory" : PrintableText(e.what(), 1024).c_str());
        status = 1;
    };
    try {
        if (options.Print) {
            // Opened once first, so that a file that cannot be read is named.
            try {
                TByteFile(*options.Print).Close();
            } catch (const EPlatformError& e) {
                throw EPlatformError(ReadFailure("the print file", *options.Print, e));
            }
            TFeedControl control;
            if (Paced || ProfileArmed())
                control.AfterStep = FeedAfterStep;
            else if (options.Trace)
                control.AfterStep = TraceStep;
            control.WaitLimit = options.WaitLimit;
            if (FeedPrintFile(*options.Print, control).Completed)
                nothingDrawn = NothingDrawnNote(PlotStatsNow(), std::filesystem::path(*options.Print).filename().string());
        }
        const THostLineScope lineScope;
        if (options.Serial || options.Listen)
            status = StreamFromHost(options);
        else
            RunSteps(options.Steps);
        // Ctrl+C ends the commands with the status a shell gives a program
        // that SIGINT ended, after the state and the outputs are written.
        if (!options.Commands.empty() && !RunCommands(options))
            status = Interrupted ? InterruptedStatus : 1;
        // A trace log still open ends with the commands; say how it ended.
        const std::string traced = TraceLogEnded.empty() ? TraceLogStop() : TraceLogEnded;
        if (!traced.empty())
            PrintLine("", traced.data(), traced.size());
    } catch (const std::exception& e) {
        fail(e);
    }
    // The sheet as it stood at the machine's instant, should time have gone back.
    PaperFollowTime();
    PrintState("FINAL ");
    if (options.Listing > 0)
        for (const std::string& line : ListingLines(cpu.Rom, cpu.PC, options.Listing))
            PrintLine("", line.data(), line.size());
    const std::vector<THostWait> waits = options.Waits ? ProfileWaits() : std::vector<THostWait>();
    if (options.Stats) {
        std::string stats = StatsLine(PlotStatsNow(), ClockMHz);
        if (options.Waits)
            stats += " longest_wait=" + std::to_string(waits.empty() ? 0 : waits[0].Instructions)
                + " longest_wait_byte=" + std::to_string(waits.empty() ? 0 : waits[0].Byte);
        PrintLine("", stats.data(), stats.size());
        if (!nothingDrawn.empty())
            PrintLine("NOTE ", nothingDrawn.data(), nothingDrawn.size());
    }
    for (size_t i = 0; i < waits.size() && i < options.Waits; ++i) {
        const std::string line = "WAIT " + std::to_string(waits[i].Instructions) + " after byte "
            + std::to_string(waits[i].Byte) + " '" + waits[i].Command + "' in " + waits[i].Routine;
        PrintLine("", line.data(), line.size());
    }
    if (options.Profile) {
        try {
            ProfileWriteCallgrind(*options.Profile, options.Firmware, "plotter8050-run --firmware " + options.Firmware
                                  + (options.Print ? " --print " + *options.Print : std::string()));
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    if (options.Coverage) {
        try {
            CoverageWriteLcov(*options.Coverage);
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    ProfileHostBytes = nullptr;
    if (options.Png) {
        try {
            WritePng(*options.Png, 0, 0, options.PngWidth, options.PngHeight);
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    if (options.PngPage) {
        try {
            WritePng(*options.PngPage, DemoPageLeft, DemoPageTop, DemoPageRight - DemoPageLeft + 1,
                     DemoPageBottom - DemoPageTop + 1);
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    const std::pair<const std::optional<std::string>*, std::string (*)()> records[] = {
        {&options.Strokes, StrokesCsv},
        {&options.Events, PenEventsCsv},
        {&options.Vcd, []() { return TimelineVcd(ClockMHz); }},
    };
    for (const auto& [path, text] : records) {
        if (!*path)
            continue;
        try {
            WriteTextFile(**path, text());
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    if (options.Svg) {
        try {
            WriteTextFile(*options.Svg, PaperSvg(options.SvgScale));
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    std::fflush(stdout);
    AppendLineHook = nullptr;
    MachineStop(&cpu);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Traces run to gigabytes: write them in large blocks.
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    TOptions options;
    try {
        if (!ParseArguments(argc, argv, options)) {
            if (options.ShowVersion)
                std::printf("plotter8050-run %s\n", P8050Version);
            else
                std::fputs(Usage, stdout);
            return 0;
        }
    } catch (const EUsage& e) {
        std::fprintf(stderr, "plotter8050-run: %s\n\n%s", e.What.c_str(), Usage);
        return 2;
    }
    return Run(options);
}
