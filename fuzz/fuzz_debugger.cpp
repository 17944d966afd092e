// libFuzzer target: the debugger's expression parser and its saved-state
// loader, on a machine running the demo firmware. The first byte chooses:
// 0 an expression text; 1 a state file as it is; else the rest is laid over
// the payload of a valid state whose checksum is then made to match again, so
// that most inputs reach the checks behind the header.
#include "expression.h"
#include "i8050.h"
#include "machine.h"
#include "savestate.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TCpu8050 cpu{};
    AppendLineHook = nullptr;
    RefreshHook = nullptr;
    MachineStart(&cpu, P8050_DEMO_FIRMWARE);
    for (int i = 0; i < 100; ++i)
        CpuStep();
    std::string error;
    if (data[0] == 0) {
        int64_t value = 0;
        ExprEvaluateText(std::string(reinterpret_cast<const char*>(data + 1), size - 1), value, error);
    } else {
        std::vector<uint8_t> state = StateEncode();
        if (data[0] == 1) {
            state.assign(data + 1, data + size);
        } else if (state.size() >= StateHeaderSize + 4) {
            for (size_t i = 1; i < size && StateHeaderSize + i - 1 < state.size() - 4; ++i)
                state[StateHeaderSize + i - 1] ^= data[i];
            StateReseal(state);
        }
        if (StateLoadBytes(state.data(), state.size(), error)) {
            for (int i = 0; i < 1000; ++i)
                CpuStep();
            StateEncode();
        }
    }
    MachineStop(&cpu);
    return 0;
}
