// The call stack as the firmware left it in data memory 08h-17h: one frame
// per entry below SP, innermost first. The chip does not mark an entry the
// timer interrupt pushed; a return address that no CALL precedes is taken as
// one (the interrupt comes between any two instructions, a CALL's return
// address always follows its two bytes).
//
//   for (const TCallFrame& f : CallStackFrames(Cpu->Ram, Cpu->PSW, Cpu->Rom))
//       puts(CallFrameText(f).c_str());   // "#0 return 5D4h SP_TURN+6 ..."
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TCallFrame {
    uint8_t Slot;            // stack entry 0-7: data memory 08h + 2 * Slot
    uint16_t ReturnAddress;  // where RET or RETR goes on
    uint8_t SavedPsw;        // the PSW bits the entry holds: CY AC F0 BS (bits 7-4)
    bool ByInterrupt;        // entered by the timer interrupt, not by a CALL
    uint16_t CallAddress;    // the CALL; for an interrupt, ReturnAddress
};

// The frames of the stack below SP (PSW bits 2-0), innermost first; rom is
// the 4096 bytes of program memory.
std::vector<TCallFrame> CallStackFrames(const uint8_t* ram, uint8_t psw, const uint8_t* rom);
// "#0 return 5D4h SP_TURN+6 demo.asm:1326 PSW 0C0h CY AC call 5D2h" or
// "... interrupt": the frame for a person, numbers as the commands write them.
std::string CallFrameText(const TCallFrame& frame, size_t depth);
