// What the panes share when a value is shown or typed: the colour of a value
// that changed at the last stop, the parsing of what the user types into a
// cell, and the refresh after an edit.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// The background of a value that changed at the last stop.
inline QColor ChangedColour() { return QColor(255, 236, 140); }

// Typed text to a value: hex ("1F", "1Fh", "0x1F") or decimal, as the column
// shows it. False for anything else or a value above max.
bool ParseTypedHex(const QString& text, uint32_t max, uint32_t& value);
bool ParseTypedDecimal(const QString& text, uint32_t max, uint32_t& value);

// After a value was edited in a pane: the main window and every pane show it.
void MachineEdited();
