// Help: the Debugger window's Help menu (the keys, first steps, About with
// the version and the build) and F1.
#pragma once

class QMenu;

// The pages of the help window.
enum class THelpPage { Keys, FirstSteps, About };

// The help window at a page, made on first use, in front.
void HelpShow(THelpPage page);
// The Help menu of the Debugger window.
void AddHelpMenuEntries(QMenu* menu);
