// The debugger's keys and menu entries.
#include "actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "command.h"
#include "toolwindow.h"

bool DebuggerKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    if (key == Qt::Key_F12) {
        ToolWindowShow();
        return true;
    }
    return false;
}

void AddMainWindowEntries(QMenu* menu)
{
    QAction* open = menu->addAction(QStringLiteral("Debugger…"), [] { RunCommand([] { ToolWindowShow(); }); });
    open->setShortcut(QKeySequence(Qt::Key_F12));
}
