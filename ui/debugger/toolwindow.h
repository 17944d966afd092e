// The "Debugger" tool window: panes docked in a window of their own beside
// the main window, which keeps its layout. Opened from the main window's
// context menu, F12 and --tools. Other windows add their panes here.
#pragma once

#include <QMainWindow>
#include <functional>
#include <vector>

class QDockWidget;
class QMenu;

class TToolWindow : public QMainWindow {
    Q_OBJECT
public:
    TToolWindow();
    ~TToolWindow() override;

    QMenu* PanesMenu;  // one entry a pane: show it
    QMenu* DebugMenu;  // run, step and breakpoint commands
    QMenu* FirmwareMenu;
    QMenu* HelpMenu;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TToolWindow* ToolWindow;

// Adds a pane under title, which also names it in the saved layout. refresh,
// when set, brings the pane up to date from the machine: after every command
// while the window is shown, and a few times a second while a run goes on.
// The window is made (hidden) on the first call. Gives the pane's dock.
QDockWidget* ToolWindowAddPane(QWidget* pane, const QString& title, std::function<void()> refresh = {});
// Fills the window the first time it is shown (the debugger's panes, menus
// and remembered layout); set by whoever builds the program's windows.
extern void (*ToolWindowFillHook)();
// Makes the window if needed, shows it and brings it to the front.
void ToolWindowShow();
// The window has been filled: its layout is the debugger's, worth keeping.
bool ToolWindowFilled();
// The window shown with the pane of that title in front (of its tabs).
void ToolWindowShowPane(const QString& title);
// Brings the shown panes up to date: every one when no run is going on,
// otherwise only when the last refresh is a while ago.
void ToolWindowRefresh();
// Forgets the window and its panes (the main window's teardown).
void ToolWindowDestroy();
// The first layout: Code left, the tables right, console and history below,
// each group tabbed; a remembered layout replaces it.
void ArrangePanes();
// Above zero while a run loop (Run, Eval n, Fast Run, an engine run) is active:
// refreshes then come from inside the loop.
extern int RunLoopDepth;
