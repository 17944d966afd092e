// The main window's I/O port panel and Open+Print: the host side of the
// print-data link, driven by hand or from a file.
#include "hostlink.h"

#include <QDialog>

#include "commandprotocol.h"
#include "export.h"
#include "hostfeed.h"
#include "i8050.h"
#include "pacing.h"
#include "paper.h"
#include "platform.h"
#include "printfile.h"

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
        const std::string note = NothingDrawnNote(PlotStatsNow(), FileName(path));
        if (!note.empty())
            InfoLine(note);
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
