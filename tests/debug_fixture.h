// A machine with a few bytes of code (or the demo firmware) and the debugger
// engine at its defaults; commands run through the interpreter.
#pragma once

#include "commandlanguage.h"
#include "cpu_fixture.h"
#include "debugerror.h"
#include "debuginfo.h"
#include "engine.h"
#include "history.h"
#include "machinestate.h"
#include "numbers.h"
#include "symbols.h"

#include <string>
#include <vector>

class DebugTest : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        BreakpointsClear();
        HistorySetLimit(HistoryDefaultLimit);
        SymbolsClear();
        DebugInfoClear();
        ClockMHz = 11.0;
        Stopwatch = {};
    }
    void TearDown() override
    {
        BreakpointsClear();
        HistoryClear();
        SymbolsClear();
        DebugInfoClear();
        SourceFolders.clear();
        DebugConsoleStyle = false;
        CpuTest::TearDown();
    }
    // A machine started again gives back the memories of the one before.
    void LoadDemo()
    {
        if (Cpu == &record)
            MachineStop(&record);
        MachineStart(&record, P8050_FIRMWARE);
    }
    // Runs a command; its output lines.
    std::vector<std::string> Do(const std::string& line)
    {
        std::vector<std::string> out;
        DebugCommand(line, out);
        return out;
    }
    // The one line of a command that prints one.
    std::string One(const std::string& line)
    {
        const std::vector<std::string> out = Do(line);
        EXPECT_EQ(out.size(), 1u) << line;
        return out.empty() ? "" : out[0];
    }
    // The refusal's message.
    std::string Refusal(const std::string& line)
    {
        try {
            Do(line);
        } catch (const EDebugError& e) {
            return e.what();
        }
        ADD_FAILURE() << "not refused: " << line;
        return "";
    }
    TMachineState Now()
    {
        TMachineState state;
        MachineCapture(state);
        return state;
    }
};
