// libFuzzer target: whole saved states with a print job in the middle of a
// print, on the demo firmware. The first byte chooses: 1 a state file as it
// is; else the rest patches a valid state, whose checksum is then made to
// match again (anyone can), so that every field reaches the checks. A state
// that loads is run on with its job, stepped back and saved again.
#include "commandlanguage.h"
#include "engine.h"
#include "history.h"
#include "i8050.h"
#include "jobcommands.h"
#include "machine.h"
#include "printjob.h"
#include "savestate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Run(uint64_t count)
{
    TRunRequest request;
    request.Mode = TRunMode::Step;
    request.Count = count;
    DebugRun(request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    MachineStart(&cpu, P8050_DEMO_FIRMWARE);
    PrintJobDebugInit();
    HistoryClear();
    const std::string text = "IN;SP1;PA400,400;PD800,800;SP2;LBAB\x03;PU;";
    PrintJobAttachBytes("job.plt", std::vector<uint8_t>(text.begin(), text.end()));
    Run(60000);
    std::vector<uint8_t> state = StateEncode();
    if (data[0] == 1) {
        state.assign(data + 1, data + size);
    } else if (state.size() >= StateHeaderSize + 4) {
        // Patches over the payload: a two-byte place, a length, the bytes.
        // Values the checks compare with land in a field as they are, so
        // the fuzzer's comparison hints reach exact values (a next byte
        // equal to the byte count).
        const size_t payload = state.size() - 4 - StateHeaderSize;
        for (size_t i = 1; i + 3 <= size;) {
            const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % payload;
            const size_t length = data[i + 2] % 17;
            i += 3;
            for (size_t k = 0; k < length && i < size; ++k, ++i)
                state[StateHeaderSize + (at + k) % payload] = data[i];
        }
        StateReseal(state);
    }
    std::string error;
    if (StateLoadBytes(state.data(), state.size(), error)) {
        Run(20000);
        std::vector<std::string> out;
        try {
            DebugCommand("back 5000", out);
        } catch (const std::exception&) {
        }
        Run(20000);
        StateEncode();
        PrintJobSummary();
    }
    PrintJobDetach();
    HistoryClear();
    MachineStop(&cpu);
    return 0;
}
