// The main window's commands and their loops: Refresh all, Step, Run, Stop,
// Eval n, CLR, Fast Run and Reset CPU, the close, and the release of the
// state it ends in.
#include "commandprotocol.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <algorithm>

#include "actions.h"
#include "breakpoints.h"
#include "engine.h"
#include "hostlink.h"
#include "hostwindow.h"
#include "jobcommands.h"
#include "printjob.h"
#include "settings.h"
#include "i8050.h"
#include "pacing.h"
#include "machine.h"
#include "paper.h"
#include "platform.h"
#include "plotter.h"
#include "pmain.h"
#include "toolwindow.h"

namespace {

// Every command that executes runs the CPU through the debugger's loop, so
// that history, the engine's breakpoints and watchpoints and whatever moves
// with the machine (a print job) see each instruction. The main window's own
// rules stay: its list is tested after each instruction as before, Run and
// Eval n refresh after every 2048th instruction of the command and only then
// test that instruction, Fast Run counts nothing and stops for nothing.
TStop EngineSteps(uint64_t count, bool counted, bool stops, bool resume, bool (*after)())
{
    TRunRequest request;
    request.Mode = TRunMode::Step;
    request.Count = count;
    request.Counted = counted;
    request.Stops = stops;
    request.Resume = resume;
    request.Polled = false;
    request.After = after;
    // The main list's test turns true only where the list has an address or
    // after a report: the rest runs in the core's batch loop.
    request.AfterAt = BreakpointAt;
    return DebugRun(request);
}

// Run's test after an instruction: the main list, and Stop or a close that
// came in through a report's refresh.
bool RunTail()
{
    if (AtBreakpoint())
        StopFlag = 1;
    return StopFlag == 1 || ClosePending;
}

// Eval n's: the main list sets StopFlag and the count goes on.
bool EvalTail()
{
    if (AtBreakpoint())
        StopFlag = 1;
    return ClosePending;
}

// One of the engine's breakpoints or watchpoints ended the command: the
// InfoBox says which, and the console shows the stop.
bool EnginePointHit(const TStop& stop)
{
    if ((stop.Reason != TStopReason::Break && stop.Reason != TStopReason::Watch) || stop.Number == 0)
        return false;
    InfoLine(HitLine(stop.Number, stop.Reason == TStopReason::Watch));
    if (ConsoleSink)
        ConsoleSink(StopLine(stop));
    return true;
}

// A part of the machine (a print job at its end) ended the run: said in the
// InfoBox and in the console.
bool PartStop(const TStop& stop)
{
    if (stop.Reason != TStopReason::Part)
        return false;
    InfoLine(stop.PartReason == PrintedReason ? HostJobPrintedLine()
                                              : std::string("Run ended: ") + (stop.PartReason ? stop.PartReason : "part"));
    if (ConsoleSink)
        ConsoleSink(StopLine(stop));
    return true;
}

// The refresh in the middle of Run or Eval n: the tool window's panes follow
// at their own pace.
void MidRunRefresh()
{
    ++RunLoopDepth;
    RefreshAll();
    --RunLoopDepth;
}

// While Run or Eval n waits for the clock at Real speed, the windows go on
// answering, however slow the crystal: Stop ends Run's wait, a close either's.
bool RunWaitGoesOn()
{
    PumpEvents();
    return StopFlag == 0 && !ClosePending;
}

bool EvalWaitGoesOn()
{
    PumpEvents();
    return !ClosePending;
}

struct TPacedWaitPumps {
    explicit TPacedWaitPumps(bool (*goOn)()) { PacerWaitHook = goOn; }
    ~TPacedWaitPumps() { PacerWaitHook = nullptr; }
};

}  // namespace

void ReleaseState()
{
    DebugPollHook = nullptr;
    if (Cpu) {
        SaveFirmwareSettings();
        TCpu8050* cpu = Cpu;
        MachineStop(cpu);
        delete cpu;
    }
    RefreshHook = nullptr;
    AppendLineHook = nullptr;
}

void TForm1::FormClose()
{
    Button5Click();
    // The state goes when the last active command has returned (TCommandFrame).
    ClosePending = true;
    hide();
    if (Form2)
        Form2->hide();
    if (ToolWindow)
        ToolWindow->hide();
}

void TForm1::Button1Click()
{
    RefreshAll();
}

void TForm1::Button2Click()
{
    if (!CanExecute("Step"))
        return;
    TCommandFrame frame;
    const TStop stop = EngineSteps(1, true, true, true, nullptr);
    if (ClosePending)
        return;
    EnginePointHit(stop);  // a watch on the instruction: said, nothing else
    RefreshAll();
    if (ClosePending)
        return;
    PumpEvents();
}

void TForm1::Button4Click()
{
    if (!CanExecute("Run"))
        return;
    TCommandFrame frame;
    StopFlag = 0;
    uint32_t runCount = 0;
    bool resume = true;  // the first instruction runs even on an engine breakpoint
    TPacedWaitPumps pumps(RunWaitGoesOn);
    if (RealSpeed)
        PacerStart();  // paced at the crystal from the command's first instruction
    for (;;) {
        if (RealSpeed && runCount != 0 && (runCount & 0x7FF) == 0)
            PacerWait();
        // Up to the instruction that refreshes, each one tested.
        const uint32_t untested = 0x7FF - (runCount & 0x7FF);
        if (untested > 0) {
            const TStop stop = EngineSteps(untested, true, true, resume, RunTail);
            resume = false;
            runCount += uint32_t(stop.Executed);
            if (ClosePending)
                return;
            if (EnginePointHit(stop) || PartStop(stop)) {
                StopFlag = 1;
                break;
            }
            if (StopFlag == 1)
                break;
        }
        // The 2048th: executed, the views refreshed, then tested.
        const TStop stop = EngineSteps(1, true, true, resume, nullptr);
        resume = false;
        if (ClosePending)
            return;
        if (EnginePointHit(stop) || PartStop(stop)) {
            StopFlag = 1;
            break;
        }
        MidRunRefresh();
        if (ClosePending)
            return;
        ++runCount;
        if (AtBreakpoint())
            StopFlag = 1;
        if (StopFlag == 1)
            break;
    }
    RefreshAll();
}

void TForm1::Button5Click()
{
    StopFlag = 1;
    ++StopRequests;
}

void TForm1::Button6Click()
{
    if (!CanExecute("Eval n"))
        return;
    const int32_t count = StrToInt(Edit2->text().toStdString());
    if (count < 0) {
        // Taken as unsigned it would be billions of instructions that Stop cannot end.
        InfoLine("Eval n: " + std::to_string(count) + " is negative; nothing is run");
        return;
    }
    TCommandFrame frame;
    // The engine's breakpoints and watchpoints do not end Eval n: it runs its
    // count, as it does past the main list's addresses.
    uint32_t runCount = 0;
    uint64_t left = uint64_t(count);
    TPacedWaitPumps pumps(EvalWaitGoesOn);
    if (RealSpeed)
        PacerStart();
    while (left > 0) {
        if (RealSpeed && runCount != 0 && (runCount & 0x7FF) == 0)
            PacerWait();
        const uint64_t untested = std::min<uint64_t>(left, 0x7FF - (runCount & 0x7FF));
        if (untested > 0) {
            const TStop stop = EngineSteps(untested, true, false, true, EvalTail);
            runCount += uint32_t(stop.Executed);
            left -= stop.Executed;
            if (ClosePending)
                return;
            continue;
        }
        EngineSteps(1, true, false, true, nullptr);
        --left;
        if (ClosePending)
            return;
        MidRunRefresh();
        if (ClosePending)
            return;
        ++runCount;
        if (AtBreakpoint())
            StopFlag = 1;
    }
    RefreshAll();
}

void TForm1::Button7Click()
{
    InstrCounter = 0;
    RefreshAll();
}

void TForm1::Button9Click()
{
    if (!CanExecute("Fast Run"))
        return;
    TCommandFrame frame;
    StopFlag = 0;
    // Batches of 65536 that count nothing, stop for no breakpoint or
    // watchpoint and are not recorded for stepping back: the record starts
    // again where Fast Run ends. A print job still sees every instruction. A
    // close that comes in through a report's refresh ends it at the batch's
    // end: a test after each instruction would cost a third of its speed.
    TRunRequest batch;
    batch.Mode = TRunMode::Step;
    batch.Count = 65536;
    batch.Counted = false;
    batch.Stops = false;
    batch.Polled = false;
    batch.Recorded = false;
    for (;;) {
        DebugRun(batch);
        if (ClosePending)
            return;
        PumpEvents();
        if (ClosePending)
            return;
        if (StopFlag == 1)
            break;
    }
}

void TForm1::Button3Click()
{
    if (!CanExecute("Reset CPU"))
        return;
    TCommandFrame frame;
    CpuReset();
    // An attached print job stays where it is; a byte it was presenting goes
    // again once the restarted firmware is ready.
    const std::string jobLine = PrintJobAfterReset();
    InstrCounter = 0;
    Cpu->T0 = CheckBox1->isChecked() ? 0 : 1;
    Cpu->T1 = CheckBox2->isChecked() ? 0 : 1;
    RefreshAll();
    PlotterReset();
    if (!jobLine.empty())
        InfoLine(jobLine);
}
