// The debugger's commands as the windows offer them: keys that work from
// every program window, menu entries, and the main window's context menus.
#pragma once

#include <Qt>

class QMenu;
class QPoint;

// The extra keys, whichever program window has the focus: F12 the tool
// window, and the run keys beside the main window's F7 to F10. True when the
// key was one of them.
bool DebuggerKeyDown(int key, Qt::KeyboardModifiers modifiers);
// The entries of the main window's context menu.
void AddMainWindowEntries(QMenu* menu);
