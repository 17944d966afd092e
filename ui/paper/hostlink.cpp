// The main window's I/O port panel and Open+Print: the host side of the
// print-data link, driven by hand or from a file.
#include "hostlink.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include "commandprotocol.h"
#include "engine.h"
#include "hostfeed.h"
#include "hostwindow.h"
#include "jobcommands.h"
#include "i8050.h"
#include "pacing.h"
#include "paper.h"
#include "platform.h"
#include "printjob.h"

std::function<std::string()> OpenDialogHook;

namespace {

// The P2 entry's text as a decimal integer; text that is not one counts as 0.
int32_t P2EntryValue(const std::string& text)
{
    try {
        return StrToInt(text);
    } catch (const EPlatformError&) {
        return 0;
    }
}

// The print-file dialog: no filter; a typed name need not exist (opening it then fails
// with the platform's text). Empty on cancel.
std::string ChoosePrintFile(QWidget* parent)
{
    if (OpenDialogHook)
        return OpenDialogHook();
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::string FileName(const std::string& path)
{
    return QFileInfo(QFile::decodeName(path.c_str())).fileName().toStdString();
}

const char* WaitText(TFeedWait wait)
{
    return wait == TFeedWait::Ready ? "for the firmware to be ready for it"
                                    : "for the firmware to take it";
}

}  // namespace

void HostSetT0(bool checked)
{
    if (!Cpu)
        return;
    Cpu->T0 = checked ? 0 : 1;
    RefreshAll();
}

void HostSetT1(bool checked)
{
    if (!Cpu)
        return;
    Cpu->T1 = checked ? 0 : 1;
    RefreshAll();
}

void HostShowPaper()
{
    if (!Form2)
        return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void HostSetResetInt(const std::string& p2Text)
{
    if (!Cpu)
        return;
    Cpu->P2 = uint8_t(P2EntryValue(p2Text));
    Cpu->INT = Cpu->INT == 0 ? 1 : 0;
    RefreshAll();
}

void HostOpenPrint(QWidget* dialogParent)
{
    if (!CanExecute("Open+Print"))
        return;
    const std::string path = ChoosePrintFile(dialogParent);
    if (path.empty() || !CanExecute("Open+Print"))
        return;
    TCommandFrame frame;
    // Stop breaks off a stalled handshake only if pressed since the last byte:
    // a Stop meant for an earlier Run, or pressed between bytes, does not.
    uint32_t stopsSeen = StopRequests;
    uint64_t bytesSent = 0;  // the feed pumps once after each byte taken
    const uint64_t stepsBefore = MachineSteps;
    TFeedControl control;
    if (RealSpeed)
        PacerStart();
    control.Pump = [&stopsSeen, &bytesSent] {
        ++bytesSent;
        // Real speed holds the print back once a byte: often enough to pace it.
        if (RealSpeed)
            PacerWait();
        PumpEvents();
        stopsSeen = StopRequests;
        return !ClosePending;
    };
    control.StallPump = [&stopsSeen] {
        PumpEvents();
        return !ClosePending && StopRequests == stopsSeen;
    };
    // What it did, in one InfoBox line at its end, whichever way it ended.
    auto did = [&] {
        return ": " + FileName(path) + ", " + std::to_string(bytesSent) + (bytesSent == 1 ? " byte" : " bytes")
            + " sent, " + std::to_string(MachineSteps - stepsBefore) + " instructions";
    };
    TFeedResult result;
    try {
        result = FeedPrintFile(path, control);
    } catch (const std::exception& e) {
        if (!ClosePending)
            InfoLine("Open+Print stopped" + did() + " (" + e.what() + ")");
        throw;
    }
    if (ClosePending)
        return;
    if (result.Completed) {
        InfoLine("Open+Print done" + did());
        return;
    }
    std::string line = "Open+Print stopped";
    if (result.BrokenAtByte != 0) {
        line += " at byte " + std::to_string(result.BrokenAtByte);
        if (result.FileSize >= 0)
            line += " of " + std::to_string(result.FileSize);
        line += std::string(", waiting ") + WaitText(result.BrokenInWait);
    }
    InfoLine(line + did());
}

// ---------------------------------------------------------------------------
// Print and debug

std::function<bool(const std::string&)> AskHook;

namespace {

bool Ask(QWidget* parent, const std::string& question)
{
    if (AskHook)
        return AskHook(question);
    return QMessageBox::question(parent, QStringLiteral("plotter8050"), QString::fromStdString(question))
        == QMessageBox::Yes;
}

// The InfoBox line for a run that the job ended, or that ended in the job.
void SayJobStop(const TStop& stop)
{
    const char* part = stop.Reason == TStopReason::Part ? stop.PartReason : nullptr;
    if (part == PrintedReason)
        InfoLine(HostJobPrintedLine());
    else if (part == SentReason)
        InfoLine("Sent: " + PrintJobSummary());
    else
        InfoLine("Stopped (" + std::string(StopReasonText(stop.Reason)) + "): " + PrintJobSummary());
}

bool PollEvents()
{
    PumpEvents();
    return !ClosePending;
}

}  // namespace

std::string HostJobPrintedLine()
{
    return "Printed " + FileName(PrintJob.Name) + ": " + std::to_string(PrintJobTotal()) + " bytes, "
        + std::to_string(PrintJob.Executed) + " instructions";
}

void HostAttachDialog(QWidget* parent)
{
    const std::string path = ChoosePrintFile(parent);
    if (!path.empty())
        HostAttach(path, parent);
}

bool HostAttach(const std::string& path, QWidget* parent)
{
    if (PrintJobActive()
        && !Ask(parent, "A print job is attached: " + PrintJobSummary() + ".\n\nCancel it and attach "
                            + FileName(path) + " instead?"))
        return false;
    const bool replacing = PrintJobActive();
    const std::string before = PrintJobSummary();
    PrintJobAttach(path);  // a file that cannot be read raises and leaves the job
    if (replacing)
        InfoLine("Print job cancelled: " + before);
    InfoLine("Print job attached: " + FileName(path) + ", " + std::to_string(PrintJobTotal())
             + " bytes; Step, Run, Eval n and Fast Run feed it");
    HostLinkShow();
    RefreshAll();
    return true;
}

bool HostCanDrop(const QMimeData* data)
{
    return data && data->hasUrls() && data->urls().size() == 1 && data->urls().first().isLocalFile();
}

void HostDrop(const QMimeData* data, QWidget* parent)
{
    if (!HostCanDrop(data))
        return;
    const QString file = data->urls().first().toLocalFile();
    RunCommand([file, parent] { HostAttach(QFile::encodeName(file).toStdString(), parent); });
}

void HostAddJobActions(QMenu* menu, QWidget* parent)
{
    QAction* attach = menu->addAction(QStringLiteral("Print and debug…"));
    attach->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    QObject::connect(attach, &QAction::triggered, menu, [parent] { RunCommand([parent] { HostAttachDialog(parent); }); });
    QAction* window = menu->addAction(QStringLiteral("Host link…"));
    window->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    QObject::connect(window, &QAction::triggered, menu, [] { HostLinkShow(); });
    QAction* cancel = menu->addAction(QStringLiteral("Cancel print job"));
    cancel->setEnabled(PrintJob.Attached);
    QObject::connect(cancel, &QAction::triggered, menu, [] { RunCommand(HostJobCancel); });
}

void HostJobPause(bool paused)
{
    if (!PrintJobActive() || PrintJob.Paused == paused)
        return;
    PrintJob.Paused = paused;
    InfoLine(std::string(paused ? "Print job paused: " : "Print job resumed: ") + PrintJobSummary());
    HostLinkRefresh();
}

void HostJobCancel()
{
    if (!PrintJob.Attached)
        return;
    const std::string summary = PrintJobSummary();
    PrintJobDetach();
    InfoLine("Print job cancelled: " + summary);
    RefreshAll();
}

void HostJobSend(bool toLineEnd)
{
    if (!PrintJobActive() || PrintJob.Next >= PrintJobTotal() || !CanExecute("Send"))
        return;
    TCommandFrame frame;
    PrintJobSendUntil(toLineEnd ? PrintJobLineCount() : 1);
    bool (*const poll)() = DebugPollHook;
    DebugPollHook = PollEvents;
    TStop stop;
    try {
        stop = DebugRun({TRunMode::Run, 0, 0});
    } catch (...) {
        DebugPollHook = poll;
        PrintJob.SendUntil = 0;
        throw;
    }
    DebugPollHook = poll;
    PrintJob.SendUntil = 0;
    if (ClosePending)
        return;
    SayJobStop(stop);
    RefreshAll();
}

void HostJobType(const std::string& text)
{
    const std::vector<uint8_t> bytes = ParseTypedText(text);
    if (bytes.empty())
        return;
    PrintJobType(bytes);
    HostLinkRefresh();
}
