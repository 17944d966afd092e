// The main window's views: the cells that TForm1::ShowState rewrites.
#pragma once

#include <QString>
#include <cstdint>

#include "cells.h"
#include "i8050.h"

class QListWidgetItem;
class QTableWidgetItem;

constexpr int ListingLinesShown = 25;
constexpr int RegisterRows = 11;
extern const char* const RegisterLabels[RegisterRows];

// The cells the refresh writes, set when the window is built.
extern QListWidgetItem* ListingItem[ListingLinesShown];
extern QTableWidgetItem* RamCell[RamSize];
extern QTableWidgetItem* RegisterCell[RegisterRows];

// Forgets what the cells show, so that the next refresh writes every one.
void ForgetShown();
