// The print file as the host side names it: the dialog that chooses one, for
// Open+Print and for a print job alike, and its name as the InfoBox says it.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Replaces the print-file dialog in tests: a path, or empty for cancel.
extern std::function<std::string()> OpenDialogHook;

// The print-file dialog: no filter; a typed name need not exist (opening it
// then fails with the platform's text). Empty on cancel.
std::string ChoosePrintFile(QWidget* parent);
// The file's name without its folder.
std::string FileName(const std::string& path);
