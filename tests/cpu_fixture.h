// A CPU loaded with a few bytes of code, through the real image loader.
#pragma once

#include "i8050.h"
#include "machine.h"
#include "paperimage.h"
#include "plotter.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Gives tests a CPU running from an image file. SetUp resets shared globals and installs the
// hooks, Load writes the bytes to a temporary file and starts the machine from it, and TearDown
// stops it and clears the hooks.
inline std::filesystem::path TempPath(const std::string& name)
{
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("p8050-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

class CpuTest : public ::testing::Test {
protected:
    TCpu8050 record{};
    std::vector<std::string> lines;
    int refreshes = 0;

    static CpuTest* current;

    void Load(const TImage& image)
    {
        auto path = TempPath("image.bin");
        WriteFile(path, image.bytes);
        // A test may load repeatedly, so a machine still running on this record is stopped first.
        if (Cpu == &record)
            MachineStop(&record);
        MachineStart(&record, path.string());
    }
    void Load(std::vector<uint8_t> code) { Load(TImage().At(0, std::move(code))); }

    void SetUp() override
    {
        current = this;
        InstrCounter = 0;
        PlotterStart();
        LastXPhase = LastYPhase = 0;
        // The lambdas capture nothing and reach the running test through current, which must be
        // set before they fire.
        RefreshHook = [] { ++current->refreshes; };
        AppendLineHook = [](const std::string& line) { current->lines.push_back(line); };
    }
    void TearDown() override
    {
        if (Cpu == &record)
            MachineStop(&record);
        Cpu = nullptr;
        RefreshHook = nullptr;
        AppendLineHook = nullptr;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            CpuStep();
    }
    // The stack pointer is the low three bits, so PSW DBh gives 3.
    uint8_t Sp() const { return record.PSW & 0x07; }
};
inline CpuTest* CpuTest::current = nullptr;
