// The main window's I/O port panel and Open+Print: the host side of the
// print-data link, driven by hand or from a file. The panel's controls belong
// to the main window, which calls these with what the controls show.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Replaces the print-file dialog in tests: a path, or empty for cancel.
extern std::function<std::string()> OpenDialogHook;

// T0 (pen change) and T1 (paper feed): a checked box is the key pressed,
// logical 0.
void HostSetT0(bool checked);
void HostSetT1(bool checked);
// Show paper: the paper window in front, where it was.
void HostShowPaper();
// SET/RESet INT: the P2 entry's text onto P2 (anything but a decimal integer
// counts as 0), then INT toggled.
void HostSetResetInt(const std::string& p2Text);
// Open+Print: a file chosen in the dialog, fed to the firmware byte by byte;
// one InfoBox line then says how it went.
void HostOpenPrint(QWidget* dialogParent);

// Print and debug: a file attached as a print job that goes on with every
// command that runs the CPU (plotter/printjob.h).
// Asks a yes/no question; tests set AskHook to answer instead.
extern std::function<bool(const std::string& question)> AskHook;
// Print and debug…: the print-file dialog, then HostAttach.
void HostAttachDialog(QWidget* parent);
// Attaches the file, asking first when another job is still active, and
// opens the host-link window. False when nothing was attached.
bool HostAttach(const std::string& path, QWidget* parent);
// A drop of one local file attaches it.
class QMimeData;
bool HostCanDrop(const QMimeData* data);
void HostDrop(const QMimeData* data, QWidget* parent);
// The actions of the Open+Print button's and the paper window's context
// menus: Print and debug…, Host link…, Cancel print job.
class QMenu;
void HostAddJobActions(QMenu* menu, QWidget* parent);
// "Printed <file>: <n> bytes, <m> instructions", when the job has run its tail.
std::string HostJobPrintedLine();
// The host-link window's buttons.
void HostJobPause(bool paused);
void HostJobCancel();
// Runs the CPU until the job's next byte, or every byte to the end of the
// line, has been taken.
void HostJobSend(bool toLineEnd);
// Text typed to the plotter, with escapes, through the same handshake; a bad
// escape raises with its column.
void HostJobType(const std::string& text);
