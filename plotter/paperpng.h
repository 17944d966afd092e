// The sheet as a PNG image: the runner's --png and the paper window's saves
// write it alike. Plain C++ with zlib: 8-bit RGB, tagged at the sheet's
// resolution (PaperPixelsPerMetre).
#pragma once

#include <string>

// The part of the sheet from (left, top), width x height pixels, which must
// lie on the sheet, as the bytes of a PNG file.
std::string PaperPng(int left, int top, int width, int height);
// Writes it to path as every file is written: a failure raises
// "Cannot write the PNG file <path>: <reason>" and leaves the old file.
void WritePaperPng(const std::string& path, int left, int top, int width, int height);
