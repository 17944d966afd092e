// The debugger's keys, menu entries and the lines they run.
#include "actions.h"
#include "hex.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <sstream>

#include "commandprotocol.h"
#include "commandlanguage.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "engine.h"
#include "firmware.h"
#include "help.h"
#include "history.h"
#include "hostwindow.h"
#include "i8050.h"
#include "numbers.h"
#include "paper.h"
#include "reverse.h"
#include "settings.h"
#include "symbols.h"
#include "toolwindow.h"

// Turns keys, menu entries and picks in the listings into text lines for RunDebuggerLine, which
// checks that the CPU may run, hands the line to DebugCommand, sends the output to ConsoleSink and
// reports stops in the main window's memo. GoToStep picks the line that reaches a given step from
// the history's bounds, and GoToLastWrite looks up such a step first. RunDebuggerLine holds a
// command frame of its own, so a close during the line releases the CPU only after it has
// returned. The hooks below may be empty and are tested before each call; without a dialog hook
// the Qt file dialog is used.
std::function<void(const std::string&)> ConsoleSink;
std::function<int()> CodeCursorHook;
std::function<void(uint16_t)> CodeShowHook;
std::function<QString()> FirmwareDialogHook;
std::function<QString()> SourceFolderDialogHook;

namespace {

std::string Hex3(unsigned v) { return HexText(v & 0xFFF, 3); }

// An address as the command language reads it: a leading digit, so that
// A00h is not taken for a label.
std::string Number(unsigned v)
{
    // Only the low 12 bits count: both A00h and 1A00h come out as 0A00h.
    std::string text = "0";
    text += HexText(v & 0xFFF, 3);
    text += 'h';
    return text;
}

// The commands that run the CPU: refused, as Step is, when nothing may run.
bool Executes(const std::string& word)
{
    // The match is exact and in lower case, so the caller lowers the word first. A new command
    // that executes instructions must be added here, or it gets past CanExecute. Words such as
    // set, break and mark are left out and work without firmware.
    static const char* const words[] = {"step", "over", "out", "run", "runto", "back", "forward", "load",
                                        "rcontinue", "rover", "rout", "search"};
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

void Show(const std::string& line)
{
    if (ConsoleSink)
        ConsoleSink(line);
}

// Invalid until the first poll, which therefore refreshes at once; kept between runs.
QElapsedTimer SincePoll;

}  // namespace

// Builds the memo's line for a stop at the point with this number, or an empty string when no
// point has it. The caller says whether it was a watchpoint; the rest comes from the point and the
// current PC.
std::string HitLine(int number, bool watch)
{
    for (const TBreakpoint& point : DebugPoints)
        if (point.Number == number) {
            std::string what = PointCommand(point);
            // A watched byte with a data name is named ("watch ram HELD w").
            if (point.Kind == TBreakKind::WatchRam && !DataNameAt(point.First).empty()) {
                std::string range = DataNameAt(point.First);
                if (point.Last != point.First) {
                    range += '-';
                    range += DataAddressText(point.Last);
                }
                // "watch ram " is 10 characters long, so the search starts at the address and
                // finds the space after it. In "watch ram 20 w" that is index 12, and " w" is kept
                // behind the name. PointCommand must put a space there, since substr throws when
                // find gives npos.
                what = "watch ram " + range + what.substr(what.find(' ', 10));
            }
            // Where it stopped, by its source line when the debug file gives one.
            const std::string line = SourcePlaceText(uint16_t(Cpu->PC & 0xFFF));
            return std::string(watch ? "Watchpoint " : "Breakpoint ") + std::to_string(number) + " hit at " +
                   Hex3(uint32_t(Cpu->PC)) + ": " + what + (line.empty() ? "" : " (" + line + ")");
        }
    return {};
}

namespace {

// A reverse run that stopped at a point: which one, and that it was backwards.
std::string ReachedBackLine(int number)
{
    // Unlike HitLine, this takes the word Breakpoint or Watchpoint from the point's own kind,
    // because the STOP line of a reverse run has "rcontinue" where the kind would stand.
    for (const TBreakpoint& point : DebugPoints)
        if (point.Number == number)
            return std::string(point.Kind == TBreakKind::Break ? "Breakpoint " : "Watchpoint ") + std::to_string(number) +
                   " reached back at " + Hex3(uint32_t(Cpu->PC)) + ", step " + std::to_string(MachineSteps) + ": " +
                   PointCommand(point);
    return {};
}

}  // namespace

bool WindowPoll()
{
    // The views every tenth of a second; events at every poll, so that Stop
    // and the close get through.
    if (!SincePoll.isValid() || SincePoll.elapsed() >= 100) {
        // Restarted before the refresh, so the refresh's own time counts: one that takes 30 ms
        // leaves 70 ms until the next.
        SincePoll.start();
        // The raised depth marks a refresh in the middle of a run, as in CountedStep, and must be
        // back down before the poll returns.
        ++RunLoopDepth;
        RefreshAll();
        --RunLoopDepth;
    } else
        PumpEvents();
    // False tells the running loop to end, since the window is closing.
    return !ClosePending;
}

void RunDebuggerLine(const std::string& line)
{
    if (!Cpu || ClosePending)
        return;
    std::istringstream words(line);
    std::string word;
    words >> word;
    // Only this copy is lowered, for the tests here; DebugCommand gets the line as it was typed.
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A refused line is not echoed to the console; CanExecute has put the reason in the memo,
    // except when closing.
    if (Executes(word) && !CanExecute(word.c_str()))
        return;
    TCommandFrame frame;
    Show("> " + line);
    std::vector<std::string> out;
    try {
        DebugCommand(line, out);
    } catch (const std::exception& e) {
        // What the command put out before it failed is still shown, ahead of the error. As the
        // exception ends here, RunCommand's error box does not come up.
        for (const std::string& o : out)
            Show(o);
        Show(std::string("ERROR: ") + e.what());
        RefreshAll();
        return;
    }
    // The command may have pumped events and let the close in; its output is then dropped.
    if (ClosePending)
        return;
    for (const std::string& o : out) {
        Show(o);
        // "STOP break 2 ..." / "STOP watch 3 ...": the InfoBox says which.
        int number = 0;
        // 15 characters and the terminating zero, matching the %15s below.
        char kind[16] = {};
        // "STOP watch 3 ..." gives kind "watch" and number 3, hence a watchpoint line; "STOP
        // rcontinue 2 ..." goes to ReachedBackLine. A line without a positive number in third
        // place falls through to the test for the history's start.
        if (std::sscanf(o.c_str(), "STOP %15s %d", kind, &number) == 2 && number > 0)
            InfoLine(std::string(kind) == "rcontinue" ? ReachedBackLine(number) : HitLine(number, kind[0] == 'w'));
        else if (o.rfind("STOP start ", 0) == 0)
            InfoLine("Back at the start of the history, step " + std::to_string(MachineSteps));
    }
    if (word == "break" || word == "watch" || word == "delete" || word == "enable" || word == "disable")
        DebugPointsChanged();
    RefreshAll();
}

void ToggleBreakpointAt(uint16_t address)
{
    for (const TBreakpoint& point : DebugPoints)
        if (point.Kind == TBreakKind::Break && point.Address == address) {
            // The return must follow at once: the command may change DebugPoints, which the loop
            // is still walking. Watchpoints at the same address are passed over.
            RunDebuggerLine("delete " + std::to_string(point.Number));
            return;
        }
    RunDebuggerLine("break " + Number(address));
}

void RunToAddress(uint16_t address)
{
    RunDebuggerLine("runto " + Number(address));
}

void SetPcTo(uint16_t address)
{
    RunDebuggerLine("set PC = " + Number(address));
}

void ShowInCode(uint16_t address)
{
    ToolWindowShow();
    if (CodeShowHook)
        CodeShowHook(address);
}

// Brings the machine to an absolute step count by a relative command. Steps the history holds are
// replayed with back or forward; a later one is reached by executing.
void GoToStep(uint64_t step)
{
    if (!Cpu)
        return;
    const uint64_t now = MachineSteps;
    if (step == now) {
        InfoLine("The machine is at step " + std::to_string(step) + " already");
        return;
    }
    // Comes before HistoryOldest and HistoryNewest are asked, so that the tests below use the
    // bounds it leaves.
    if (HistoryLimit > 0)
        HistorySync(false);
    if (step < now) {
        if (HistoryLimit == 0) {
            InfoLine("Cannot go back to step " + std::to_string(step) + ": history is off (history N turns it on)");
            return;
        }
        if (step < HistoryOldest()) {
            InfoLine("Cannot go back to step " + std::to_string(step) + ": the history reaches back to step " +
                     std::to_string(HistoryOldest()) + " only");
            return;
        }
        RunDebuggerLine("back " + std::to_string(now - step));
    } else if (HistoryLimit > 0 && step <= HistoryNewest()) {
        // At step 480 with the newest at 500, going to 495 runs "forward 15", while 510 lies
        // beyond the history and runs "step 30". The order of the tests keeps both unsigned
        // differences above zero.
        RunDebuggerLine("forward " + std::to_string(step - now));
    } else {
        RunDebuggerLine("step " + std::to_string(step - now));
    }
}

void GoToLastWrite(const std::string& target)
{
    if (!Cpu || !CanExecute("Go to the last write"))
        return;
    try {
        const TWriteTarget what = WriteTargetParse(target);
        // One write is enough, so the search is limited to 1 and only the first entry is read.
        const std::vector<TWrite> writes = WritesFind(what, 1);
        if (writes.empty()) {
            InfoLine("No earlier write to " + what.Name + " in the history (back to step " +
                     std::to_string(HistoryOldest()) + ")");
            return;
        }
        InfoLine(what.Name + ": " + WriteLine(writes[0]));
        GoToStep(writes[0].Step);
    } catch (const EDebugError& e) {
        // Only debugger errors, such as those about the target, become a memo line; other
        // exceptions go on to RunCommand's error box.
        InfoLine(std::string("Go to the last write: ") + e.what());
    }
}

void AddLastWriteEntry(QMenu* menu, const std::string& target)
{
    // Both lambdas copy the target, because the entry is chosen after this function has returned
    // and the reference may be gone.
    menu->addAction(QStringLiteral("Go to the last write of %1").arg(QString::fromStdString(target)),
                    [target] { RunCommand([target] { GoToLastWrite(target); }); });
}

void ConnectPaperToDebugger()
{
    PaperShowAddressHook = ShowInCode;
    PaperGoToStepHook = GoToStep;
    PaperLabelHook = SymbolName;
}

// True means the key is used up, false leaves it to the caller. Ctrl turns F5 and F6 into their
// reverse-run forms, and Ctrl+Shift+F5 is not taken.
bool DebuggerKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_F12: ToolWindowShow(); return true;
    case Qt::Key_F1: HelpShow(THelpPage::Keys); return true;
    case Qt::Key_F6: RunDebuggerLine(ctrl ? (shift ? "rout" : "rover") : shift ? "out" : "over"); return true;
    case Qt::Key_F5:
        if (ctrl && shift)
            return false;
        RunDebuggerLine(ctrl ? "rcontinue" : shift ? "forward" : "back");
        return true;
    case Qt::Key_F4:
        // A negative cursor means there is no line to run to; the key still counts as handled.
        if (CodeCursorHook && CodeCursorHook() >= 0)
            RunToAddress(uint16_t(CodeCursorHook()));
        return true;
    default: return false;
    }
}

void AddMainWindowEntries(QMenu* menu)
{
    menu->addAction(QStringLiteral("Debugger…\tF12"), [] { RunCommand([] { ToolWindowShow(); }); });
    menu->addAction(QStringLiteral("Reload firmware"), [] { RunCommand([] { FirmwareReload(); }); });
}

// The part after each tab is only text in the menu's shortcut column. No shortcut is set on these
// actions, so the keys must be handled elsewhere, F4 to F6 in DebuggerKeyDown.
void AddDebugMenuEntries(QMenu* menu)
{
    menu->addAction(QStringLiteral("Step over\tF6"), [] { RunCommand([] { RunDebuggerLine("over"); }); });
    menu->addAction(QStringLiteral("Step out\tShift+F6"), [] { RunCommand([] { RunDebuggerLine("out"); }); });
    menu->addAction(QStringLiteral("Step back\tF5"), [] { RunCommand([] { RunDebuggerLine("back"); }); });
    menu->addAction(QStringLiteral("Step forward\tShift+F5"), [] { RunCommand([] { RunDebuggerLine("forward"); }); });
    menu->addAction(QStringLiteral("Run back to a breakpoint\tCtrl+F5"), [] { RunCommand([] { RunDebuggerLine("rcontinue"); }); });
    menu->addAction(QStringLiteral("Step back over\tCtrl+F6"), [] { RunCommand([] { RunDebuggerLine("rover"); }); });
    menu->addAction(QStringLiteral("Step back out\tCtrl+Shift+F6"), [] { RunCommand([] { RunDebuggerLine("rout"); }); });
    menu->addAction(QStringLiteral("Run to cursor\tF4"), [] {
        // Goes through the key's handler so that the cursor test stays in one place.
        RunCommand([] { DebuggerKeyDown(Qt::Key_F4, Qt::NoModifier); });
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Step\tF7"), [] { RunCommand([] { MainCommand(TMainCommand::Step); }); });
    menu->addAction(QStringLiteral("Run\tF9"), [] { RunCommand([] { MainCommand(TMainCommand::Run); }); });
    menu->addAction(QStringLiteral("Stop\tF8"), [] { RunCommand([] { MainCommand(TMainCommand::Stop); }); });
    menu->addAction(QStringLiteral("Reset CPU\tF10"), [] { RunCommand([] { MainCommand(TMainCommand::ResetCpu); }); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Set stopwatch mark"), [] { RunCommand([] { RunDebuggerLine("mark"); }); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Print and debug…\tCtrl+P"), [menu] { RunCommand([menu] { HostAttachDialog(menu); }); });
    menu->addAction(QStringLiteral("Host link…\tCtrl+H"), [] { HostLinkShow(); });
}

void AddFirmwareMenuEntries(QMenu* menu)
{
    menu->addAction(QStringLiteral("Reload firmware\tCtrl+R"), [] { RunCommand([] { FirmwareReload(); }); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menu->addAction(QStringLiteral("Load firmware…\tCtrl+O"), [menu] {
        // The dialog runs outside RunCommand, so no command frame is held while it is open, and a
        // choice made after a close has begun is dropped. An empty path means it was cancelled.
        const QString path = FirmwareDialogHook ? FirmwareDialogHook()
                                                : QFileDialog::getOpenFileName(menu, QStringLiteral("Load firmware"), QString(),
                                                                               QStringLiteral("Firmware images (*.bin);;All files (*)"));
        if (!path.isEmpty())
            RunCommand([path] { FirmwareLoad(QFile::encodeName(path).toStdString(), false); });
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Choose source folder…"), [menu] {
        const QString folder = SourceFolderDialogHook
                                   ? SourceFolderDialogHook()
                                   : QFileDialog::getExistingDirectory(menu, QStringLiteral("The folder of the firmware's source"));
        if (!folder.isEmpty())
            RunCommand([folder] { ChooseSourceFolder(QFile::encodeName(folder).toStdString()); });
    });
}

void ChooseSourceFolder(const std::string& folder)
{
    // Replaces the whole list, and must come before the loop below, which reports where each
    // source is found now.
    SourceFolders.assign(1, folder);
    if (DebugInfo.Path.empty())
        InfoLine("Source folder " + folder + " kept for this image; it has no debug file (.dbg) yet");
    // Source files are numbered from 1, so number 1 is Files[0].
    for (uint16_t f = 1; f <= DebugInfo.Files.size(); ++f)
        InfoLine(SourceFilePath(f).empty() ? "Source " + DebugInfo.Files[f - 1u] + " is not in " + folder
                                           : "Source " + SourceFilePath(f));
    SaveFirmwareSettings();
    RefreshAll();
}

// Each entry keeps its own copy of the address, so the listing may scroll or change before one is
// chosen.
void AddListingEntries(QMenu* menu, uint16_t address)
{
    menu->addAction(QStringLiteral("Toggle breakpoint"), [address] { RunCommand([address] { ToggleBreakpointAt(address); }); });
    menu->addAction(QStringLiteral("Run to here"), [address] { RunCommand([address] { RunToAddress(address); }); });
    menu->addAction(QStringLiteral("Open in Code"), [address] { RunCommand([address] { ShowInCode(address); }); });
}

// Gives the first local file among the dropped ones that passes IsFirmwareFile. Null data, a drop
// without URLs or one with no match gives an empty string.
std::string DroppedFirmware(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) {
            const std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
            if (IsFirmwareFile(path))
                return path;
        }
    return {};
}
