// The machine's fields, declared once: each with its name, where it lives
// (in the running machine and in a TMachineState), its width and range, and
// whether it may be set. Capture, restore and equality, the saved-state file
// and its range checks, the names of the expression language and set, and
// the Registers pane are all made from this table.
//
//   const TMachineField* f = FindMachineField("PSW");  // by name, any case
//   f->SetLive(0x10);       // with PSW's rule: bit 3 reads 1, bank 1 selected
//   for (const TMachineField& f : MachineFields) if (f.Kind == TFieldKind::Stored) ...
#pragma once

#include "machinestate.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class TFieldKind : uint8_t {
    Stored,  // captured, restored, compared and saved, in the table's order
    Ram,     // data memory: a block of RamSize bytes at its place in that order
    View,    // a part of a stored field (a flag, a register of a bank): named only
};

enum class TFieldEdit : uint8_t {
    ReadOnly,
    PaneOnly,  // the Registers pane edits it; set leaves the mechanism to the firmware
    Settable,  // set and the Registers pane
};

struct TMachineField {
    const char* Name;     // the expression language's name, upper case; null: it has none
    const char* Label;    // the Registers pane's caption; null: no row there
    const char* Corrupt;  // a saved state out of range names it so ("the X motor phase"); null: its width holds nothing else
    TFieldKind Kind;
    TFieldEdit Edit;
    uint8_t FileBytes;    // bytes in the saved-state file, little-endian (Stored)
    uint8_t Digits;       // hex digits the Registers pane shows; 0: decimal only
    int64_t Min, Max;     // what the machine can hold
    int64_t (*ReadLive)();              // from the running machine
    void (*SetLive)(int64_t value);     // as set writes it: cut to the width, with the field's rule; null: never
    void (*LoadLive)(int64_t value);    // Stored: the value as it was, no rule applied
    int64_t (*FromState)(const TMachineState& state);
    void (*IntoState)(TMachineState& state, int64_t value);
};

extern const std::span<const TMachineField> MachineFields;

// The field the expression language names word (any case), or the one the
// Registers pane captions so with byLabel; null when there is none.
const TMachineField* FindMachineField(const std::string& word, bool byLabel = false);
