// The version every program prints for --version: "0.1.0", or
// "0.1.0 (git 3d7259f1a2b3)" when built from a git checkout. One number, the
// project's version in the top CMakeLists.txt.
#pragma once

extern const char P8050Version[];
