// Starting and stopping the assembled machine.
#include "machine.h"

#include "paperimage.h"
#include "platform.h"
#include "plotter.h"
#include "record.h"

#include <exception>

// Brings the CPU core, the mechanism's hooks and the paper up as a unit and takes them down again,
// holding back a load failure until the rest has started.
void MachineStart(TCpu8050* cpu, const std::string& romPath)
{
    Cpu = cpu;
    // The hooks are joined before CpuInit because its reset already writes bus 0 through
    // BusChanged.
    BusChangedHook = BusChanged;
    PortP1ChangedHook = PortP1Changed;
    MechanismReports = RecordReports;
    std::exception_ptr loadFailure;
    try {
        CpuInit(cpu, romPath);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    PlotterStart();
    PaperCreate();
    RecordReset();
    if (loadFailure)
        std::rethrow_exception(loadFailure);
    // No output of the program may replace the image it runs.
    GuardFile("the firmware", romPath);
}

void MachineStop(TCpu8050* cpu)
{
    PaperDestroy();
    CpuDone(cpu);
    BusChangedHook = nullptr;
    PortP1ChangedHook = nullptr;
    MechanismReports = {};
    if (Cpu == cpu)
        Cpu = nullptr;
    UnguardFile("the firmware");
}
