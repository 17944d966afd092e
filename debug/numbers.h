// How the engine writes numbers, places and data addresses for people: the
// one rule that whatever a command's echo, a description or a STOP line says
// can be typed back and means the same. Hex goes out with its h ("5CFh",
// "0A4h": a leading digit, as the expressions read it), offsets from labels
// too ("SELPEN+15h"), a data address by its name ("HELD").
//
// The runner's lines were fixed before the rule: they keep the old form
// (bare hex, no names, no source lines) unless it is started with
// --console-style; the windows' Console always writes the new one.
#pragma once

#include <cstdint>
#include <string>

#include "hex.h"

// True: the rule above. False (the runner's default): the old lines.
extern bool DebugConsoleStyle;

// A program address with what is known of it, in the new form always:
// "5CFh SP_TURN+4h demo.asm:1324" (the label and the line where there are).
std::string PlaceText(uint16_t address);
// A label and offset in the current form: "SP_TURN+4h" (new), "SP_TURN+4"
// (old), "" without a label below the address.
std::string LabelText(uint16_t address);
// A program address in the current form: "5CFh" or "5CF".
std::string AddressText(uint16_t address);
// A data memory address in the current form: its name where the debug
// information gives one ("HELD"), else "21h"; old form "21".
std::string DataAddressText(uint8_t address);
// The instruction at address as the disassembler shows it, a long jump's or
// call's target named after it: "CALL 0A4 (SELPEN)". Bare hex, as the views.
std::string InstructionText(uint16_t address);
// A place and what is there, in the new form: "5CFh SP_TURN+4h demo.asm:1324:
// INC A ; held - wanted turns", the source line where it is found, else the
// instruction.
std::string WhereText(uint16_t address);
// For a word that is neither a number nor a name, the form it probably meant:
// "5CFh is the address 5CF" for "5CF"; "" when there is none.
std::string NumberHint(const std::string& word);
