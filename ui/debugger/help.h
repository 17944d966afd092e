// Help: the Debugger window's Help menu (the keys, first steps, About with
// the version and the build), F1, and the tips on the main window's
// controls, which add nothing else to it.
#pragma once

class QMenu;
class TForm1;

// The pages of the help window.
enum class THelpPage { Keys, FirstSteps, About };

// The help window at a page, made on first use, in front.
void HelpShow(THelpPage page);
// The Help menu of the Debugger window.
void AddHelpMenuEntries(QMenu* menu);
// A tip on every control of the main window: what it does and its key.
void AddMainWindowTips(TForm1* form);
