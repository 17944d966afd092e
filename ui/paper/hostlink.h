// The main window's I/O port panel and Open+Print: the host side of the
// print-data link, driven by hand or from a file. The panel's controls belong
// to the main window, which calls these with what the controls show.
#pragma once

#include <functional>
#include <string>

#include "printfile.h"

class QWidget;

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
