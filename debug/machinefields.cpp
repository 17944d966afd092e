// The table of the machine's fields. The Stored ones stand in the order of
// the saved-state file: the byte fields, PC, data memory, the counters, the
// mechanism and the paper's point.
#include "machinefields.h"

#include "paperimage.h"
#include "plotter.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <type_traits>

namespace {

using TEdit = TFieldEdit;

// Bank 0 starts at Ram[0] and bank 1 at Ram[24], so register 3 of bank 1 is Ram[27]. The result is
// a reference, which lets BANK_REG read and write through the same expression. Neither argument is
// checked: bank must be 0 or 1 and r 0 to 7.
uint8_t& Bank(int bank, int r) { return Cpu->Ram[bank * 24 + r]; }
// Only the lowest bit of value counts: 3 sets the flag, 2 clears it. The other seven bits of PSW
// stay as they are, so setting one flag cannot disturb the stack pointer or the bank.
void SetPswBit(uint8_t bit, int64_t value) { Cpu->PSW = uint8_t((value & 1) ? (Cpu->PSW | bit) : (Cpu->PSW & ~bit)); }

// A stored field: live is where it lives in the running machine, member its
// place in a TMachineState; write is how set writes it (nullptr: never).
#define STORED(name, label, corrupt, edit, bytes, digits, min, max, live, member, write)                        \
    {name, label, corrupt, TFieldKind::Stored, edit, bytes, digits, min, max, [] { return int64_t(live); }, write, \
     [](int64_t v) { live = std::remove_reference_t<decltype(live)>(v); },                                      \
     [](const TMachineState& s) { return int64_t(s.member); },                                                  \
     [](TMachineState& s, int64_t v) { s.member = decltype(s.member)(v); }}
// The same for the byte fields of the CPU record.
#define CPU_BYTE(name, label, corrupt, edit, max, field, write) \
    STORED(name, label, corrupt, edit, 1, max == 1 ? 1 : 2, 0, max, Cpu->field, field, write)
// A part of other fields, read and written through them.
#define VIEW(name, label, edit, digits, max, read, write) \
    {name, label, nullptr, TFieldKind::View, edit, 0, digits, 0, max, read, write, nullptr, nullptr, nullptr}
// The number is pasted into the name, so CURRENT_REG(3) answers to "R3". Reg(n) is evaluated at
// each call, not when the table is built. The null label keeps these rows out of the pane, where
// the BANK_REG rows show the registers of both banks.
#define CURRENT_REG(n) \
    VIEW("R" #n, nullptr, TEdit::Settable, 2, 0xFF, [] { return int64_t(Reg(n)); }, [](int64_t v) { Reg(n) = uint8_t(v); })
// The reverse of CURRENT_REG: a label but no name. BANK_REG(1, 3) is captioned "R3 b1" and stays
// on Ram[27] whichever bank is selected.
#define BANK_REG(b, n)                                                                                   \
    VIEW(nullptr, "R" #n " b" #b, TEdit::Settable, 2, 0xFF, [] { return int64_t(Bank(b, n)); }, \
         [](int64_t v) { Bank(b, n) = uint8_t(v); })
// Keeps the low eight bits, so 1FFh is written as FFh. The lambda captures nothing, which it must
// not if it is to convert to the plain function pointer in the table.
#define BYTE_WRITE(field) [](int64_t v) { Cpu->field = uint8_t(v); }
// Keeps the lowest bit, so 2 writes 0. PENDOWN has its own writer instead, where any value but 0
// counts as 1.
#define BIT_WRITE(field) [](int64_t v) { Cpu->field = uint8_t(v & 1); }

// Moving, adding or removing a Stored row changes the layout of the saved-state file. The Ram row
// and the views have null LoadLive, FromState and IntoState, so a loop must test Kind before it
// calls them. SetLive cuts a value where LoadLive keeps it: a PC of 1000h is set as 0 but loaded
// as 1000h. PENY is cut through uint32_t, so FFFFFFFFh becomes -1. C and CY name the same bit, and
// only C has a pane row.
const TMachineField FieldTable[] = {
    CPU_BYTE("A", "A", nullptr, TEdit::Settable, 0xFF, A, BYTE_WRITE(A)),
    // Bit 3 always reads 1, as MOV PSW,A leaves it; the bank follows BS.
    CPU_BYTE("PSW", "PSW", nullptr, TEdit::Settable, 0xFF, PSW, [](int64_t v) { WritePsw(uint8_t(v)); }),
    CPU_BYTE("F1", "F1", "F1", TEdit::Settable, 1, F1, BIT_WRITE(F1)),
    CPU_BYTE("MB", "MB", "MB", TEdit::Settable, 1, MB, BIT_WRITE(MB)),
    CPU_BYTE(nullptr, nullptr, "the saved memory bank SMB", TEdit::ReadOnly, 1, SavedMB, nullptr),
    CPU_BYTE(nullptr, nullptr, "RB", TEdit::ReadOnly, 1, RB, nullptr),
    CPU_BYTE("T0", "T0", "T0", TEdit::Settable, 1, T0, BIT_WRITE(T0)),
    CPU_BYTE("T1", "T1", "T1", TEdit::Settable, 1, T1, BIT_WRITE(T1)),
    CPU_BYTE("P1", "P1", nullptr, TEdit::Settable, 0xFF, P1, BYTE_WRITE(P1)),
    CPU_BYTE("P2", "P2", nullptr, TEdit::Settable, 0xFF, P2, BYTE_WRITE(P2)),
    CPU_BYTE("P4", "P4", nullptr, TEdit::Settable, 0xFF, P4, BYTE_WRITE(P4)),
    CPU_BYTE("P5", "P5", nullptr, TEdit::Settable, 0xFF, P5, BYTE_WRITE(P5)),
    CPU_BYTE("P6", "P6", nullptr, TEdit::Settable, 0xFF, P6, BYTE_WRITE(P6)),
    CPU_BYTE("P7", "P7", nullptr, TEdit::Settable, 0xFF, P7, BYTE_WRITE(P7)),
    CPU_BYTE("INT", "INT", "INT", TEdit::Settable, 1, INT, BIT_WRITE(INT)),
    CPU_BYTE("BUS", "BUS", nullptr, TEdit::Settable, 0xFF, BUS, BYTE_WRITE(BUS)),
    CPU_BYTE("T", "Timer", nullptr, TEdit::Settable, 0xFF, Timer, BYTE_WRITE(Timer)),
    CPU_BYTE(nullptr, nullptr, "the interrupt enable", TEdit::ReadOnly, 1, IntEnable, nullptr),
    CPU_BYTE(nullptr, nullptr, "the timer interrupt enable", TEdit::ReadOnly, 1, TimerIntEnable, nullptr),
    CPU_BYTE("TF", "TF", "TF", TEdit::Settable, 1, TF, BIT_WRITE(TF)),
    CPU_BYTE(nullptr, nullptr, "the timer interrupt request", TEdit::ReadOnly, 1, TimerIrq, nullptr),
    CPU_BYTE(nullptr, "Timer run", "the timer's run flag", TEdit::PaneOnly, 1, TimerRun, BIT_WRITE(TimerRun)),
    STORED(nullptr, nullptr, nullptr, TEdit::ReadOnly, 1, 2, 0, 0xFF, Prescaler, Prescaler, nullptr),
    STORED(nullptr, nullptr, "the X motor phase", TEdit::ReadOnly, 1, 1, 0, 15, LastXPhase, LastXPhase, nullptr),
    STORED(nullptr, nullptr, "the Y motor phase", TEdit::ReadOnly, 1, 1, 0, 15, LastYPhase, LastYPhase, nullptr),
    STORED("PENDOWN", "Pen down", "PENDOWN", TEdit::PaneOnly, 1, 1, 0, 1, PenDown, PenDown,
           [](int64_t v) { PenDown = v != 0; }),
    STORED(nullptr, nullptr, "the pen change latch", TEdit::ReadOnly, 1, 1, 0, 1, PenChangeLatch, PenChangeLatch, nullptr),
    STORED(nullptr, nullptr, nullptr, TEdit::ReadOnly, 1, 2, 0, 0xFF, PenIndex, PenIndex, nullptr),
    // 1000h: where PC stands after an instruction in the top byte.
    STORED("PC", "PC", "PC", TEdit::Settable, 4, 3, 0, 0x1000, Cpu->PC, PC,
           [](int64_t v) { Cpu->PC = int32_t(v & 0xFFF); }),
    {nullptr, nullptr, nullptr, TFieldKind::Ram, TEdit::ReadOnly, 0, 2, 0, 0xFF, nullptr, nullptr, nullptr, nullptr, nullptr},
    STORED("COUNTER", nullptr, nullptr, TEdit::ReadOnly, 4, 8, 0, UINT32_MAX, InstrCounter, InstrCounter, nullptr),
    STORED("STEPS", nullptr, "STEPS", TEdit::ReadOnly, 8, 16, 0, INT64_MAX, MachineSteps, Steps, nullptr),
    STORED("CYCLES", nullptr, "CYCLES", TEdit::ReadOnly, 8, 16, 0, INT64_MAX, MachineCycles, Cycles, nullptr),
    STORED("PENX", "Pen X", "the carriage position PENX", TEdit::PaneOnly, 4, 0, 0, INT32_MAX, PenX, PenX,
           [](int64_t v) { PenX = int32_t(v); }),
    STORED("PENY", "Pen Y", nullptr, TEdit::PaneOnly, 4, 0, INT32_MIN, INT32_MAX, PenY, PenY,
           [](int64_t v) { PenY = int32_t(uint32_t(v)); }),
    STORED(nullptr, nullptr, nullptr, TEdit::ReadOnly, 4, 8, INT32_MIN, INT32_MAX, Paper.CurX, PaperX, nullptr),
    STORED(nullptr, nullptr, nullptr, TEdit::ReadOnly, 4, 8, INT32_MIN, INT32_MAX, Paper.CurY, PaperY, nullptr),
    STORED(nullptr, nullptr, nullptr, TEdit::ReadOnly, 4, 8, 0, UINT32_MAX, Paper.Color, PaperColor, nullptr),

    VIEW("C", "C", TEdit::Settable, 1, 1, [] { return int64_t(Cpu->PSW >> 7 & 1); }, [](int64_t v) { SetPswBit(PswCY, v); }),
    VIEW("CY", nullptr, TEdit::Settable, 1, 1, [] { return int64_t(Cpu->PSW >> 7 & 1); }, [](int64_t v) { SetPswBit(PswCY, v); }),
    VIEW("AC", "AC", TEdit::Settable, 1, 1, [] { return int64_t(Cpu->PSW >> 6 & 1); }, [](int64_t v) { SetPswBit(PswAC, v); }),
    VIEW("F0", "F0", TEdit::Settable, 1, 1, [] { return int64_t(Cpu->PSW >> 5 & 1); }, [](int64_t v) { SetPswBit(PswF0, v); }),
    VIEW("BS", "BS", TEdit::Settable, 1, 1, [] { return int64_t(Cpu->PSW >> 4 & 1); }, [](int64_t v) { SelectBank(uint8_t(v & 1)); }),
    VIEW("SP", "SP", TEdit::Settable, 1, 7, [] { return int64_t(Cpu->PSW & 7); },
         [](int64_t v) { Cpu->PSW = uint8_t((Cpu->PSW & 0xF8) | (v & 0x07)); }),
    CURRENT_REG(0), CURRENT_REG(1), CURRENT_REG(2), CURRENT_REG(3),
    CURRENT_REG(4), CURRENT_REG(5), CURRENT_REG(6), CURRENT_REG(7),
    VIEW("@R0", nullptr, TEdit::Settable, 2, 0xFF, [] { return int64_t(Indirect(0)); }, [](int64_t v) { Indirect(0) = uint8_t(v); }),
    VIEW("@R1", nullptr, TEdit::Settable, 2, 0xFF, [] { return int64_t(Indirect(1)); }, [](int64_t v) { Indirect(1) = uint8_t(v); }),
    BANK_REG(0, 0), BANK_REG(0, 1), BANK_REG(0, 2), BANK_REG(0, 3), BANK_REG(0, 4), BANK_REG(0, 5), BANK_REG(0, 6), BANK_REG(0, 7),
    BANK_REG(1, 0), BANK_REG(1, 1), BANK_REG(1, 2), BANK_REG(1, 3), BANK_REG(1, 4), BANK_REG(1, 5), BANK_REG(1, 6), BANK_REG(1, 7),
    VIEW("PEN", "Pen", TEdit::PaneOnly, 1, 3, [] { return int64_t(PenIndex & 3); }, [](int64_t v) { PenIndex = uint8_t(v & 3); }),
};
}  // namespace

// The span refers to FieldTable without copying it and takes its length from the array, so a new
// row reaches every loop over MachineFields with no count to update.
const std::span<const TMachineField> MachineFields(FieldTable);

// Searches one column of the table, Label or Name, and never both: "T" finds the timer by name,
// but by label only "Timer" does. The pointer returned leads into the static table, so it stays
// valid for the whole run and is not the caller's to free.
const TMachineField* FindMachineField(const std::string& word, bool byLabel)
{
    // A copy, because word is const and may have to be changed to upper case.
    std::string upper = word;
    // Names in the table are upper case, so "psw" is raised to "PSW" before comparing. Labels are
    // mixed case, as in "Pen down", and must be given exactly.
    if (!byLabel)
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const TMachineField& f : MachineFields) {
        const char* name = byLabel ? f.Label : f.Name;
        // The null test has to come first: many rows lack a name or a label, and comparing a
        // std::string with a null pointer is undefined.
        if (name && upper == name)
            return &f;
    }
    // An empty word ends here too, since no row has an empty name or label.
    return nullptr;
}
