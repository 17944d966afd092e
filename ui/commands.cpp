// The commands and their loops: how every handler runs (RunCommand, the
// command frames and the close that waits for them), the pump, the refresh,
// and Step, Run, Stop, Eval n, CLR, Fast Run and Reset CPU.
#include "command.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "breakpoints.h"
#include "i8050.h"
#include "pacing.h"
#include "machine.h"
#include "paper.h"
#include "platform.h"
#include "plotter.h"
#include "pmain.h"
#include "toolwindow.h"

std::function<void(const std::string&)> ErrorBoxHook;
std::function<void()> PumpHook;
int CommandDepth = 0;
uint32_t StopRequests = 0;
bool ClosePending = false;
bool StateReleased = false;
std::string FirmwareError;

namespace {

// The close's second half: once no command is left on the stack the state is
// released and the program ends.
void FinishClose()
{
    ReleaseState();
    StateReleased = true;
    QCoreApplication::quit();
}

// One instruction of Run or Eval n: counted, a refresh after every 2048th of
// the command, and the breakpoint test. False when the window is closing.
bool CountedStep(uint32_t& runCount)
{
    CpuStep();
    ++InstrCounter;
    if (ClosePending)
        return false;
    if (RealSpeed) {
        // Paced at the crystal from the command's first instruction.
        if (runCount == 0)
            PacerStart(RealSpeedMHz);
        else if ((runCount & 0x7FF) == 0)
            PacerWait();
    }
    if ((runCount & 0x7FF) == 0x7FF) {
        // A refresh in the middle of a run: the tool window's panes follow at their own pace.
        ++RunLoopDepth;
        RefreshAll();
        --RunLoopDepth;
        if (ClosePending)
            return false;
    }
    ++runCount;
    if (AtBreakpoint())
        StopFlag = 1;
    return true;
}

}  // namespace

void ReleaseState()
{
    if (Cpu) {
        TCpu8050* cpu = Cpu;
        MachineStop(cpu);
        delete cpu;
    }
    RefreshHook = nullptr;
    AppendLineHook = nullptr;
}

TCommandFrame::TCommandFrame()
{
    ++CommandDepth;
}

TCommandFrame::~TCommandFrame()
{
    if (--CommandDepth == 0 && ClosePending && !StateReleased)
        FinishClose();
}

void ShowErrorBox(const std::string& text)
{
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QWidget* parent = Form1 && Form1->isVisible() ? Form1 : nullptr;
    QMessageBox::critical(parent, QStringLiteral("plotter8050"), QString::fromStdString(text));
}

void RunCommand(const std::function<void()>& command)
{
    if (ClosePending || StateReleased)
        return;
    {
        TCommandFrame frame;
        try {
            command();
        } catch (const std::exception& e) {
            ShowErrorBox(e.what());
        }
    }
    // Whatever ended the command (its end, an error, a break-off, a Stop),
    // what it drew since its last pump must reach the screen.
    FlushPaper();
}

void PumpEvents()
{
    TCommandFrame frame;
    FlushPaper();
    if (PumpHook)
        PumpHook();
    QCoreApplication::processEvents();
}

void InfoLine(const std::string& text)
{
    if (Form1)
        Form1->Memo1->appendPlainText(QString::fromStdString(text));
}

bool CanExecute(const char* command)
{
    if (!Cpu || ClosePending)
        return false;
    if (!FirmwareLoaded) {
        InfoLine(std::string("No firmware loaded: pltrom.bin could not be read (") + FirmwareError +
                 "); " + command + " does nothing");
        return false;
    }
    if (ReportDepth > 0) {
        InfoLine(std::string(command) + " ignored: an instruction is still being executed");
        return false;
    }
    return true;
}

void RefreshAll()
{
    if (!Form1 || !Cpu || ClosePending)
        return;
    TCommandFrame frame;
    Form1->ShowState();
    ToolWindowRefresh();
    PumpEvents();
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
    CpuStep();
    ++InstrCounter;
    if (ClosePending)
        return;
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
    do {
        if (!CountedStep(runCount))
            return;
    } while (StopFlag != 1);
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
    uint32_t runCount = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!CountedStep(runCount))
            return;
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
    for (;;) {
        for (int i = 0; i < 65536; ++i) {
            CpuStep();
            if (ClosePending)
                return;
        }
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
    InstrCounter = 0;
    Cpu->T0 = CheckBox1->isChecked() ? 0 : 1;
    Cpu->T1 = CheckBox2->isChecked() ? 0 : 1;
    RefreshAll();
    PlotterReset();
}
