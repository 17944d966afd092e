// Where the tool windows open: wholly on the screen the main window is on,
// clear of the paper window where there is room (it stays on top of them),
// and where and as large as they were last left.
#pragma once

class QWidget;
class QString;

// The window the tool windows keep clear of (the paper window, which stays on
// top of them), set while it exists.
extern QWidget* OnTopWindow;
// Fits window on the main window's screen and, when it would lie under the
// shown paper window, moves it beside the paper. Called before it is shown.
void PlaceToolWindow(QWidget* window);
// The window's geometry as last left, from the settings (nothing the first
// time), then placed as above.
void RestoreWindowPlace(QWidget* window, const QString& name);
// Keeps the window's geometry for the next start.
void SaveWindowPlace(QWidget* window, const QString& name);
