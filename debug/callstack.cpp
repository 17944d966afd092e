/*
 * Turns the stack in data memory into frames and each frame into a line of text. CallStackFrames
 * splits every entry into return address and flags, then looks in rom two bytes before that
 * address for a CALL; CallFrameText only formats the result. Nothing is kept between calls.
 */
#include "callstack.h"

#include "debuginfo.h"
#include "numbers.h"

namespace {

// CALL addr: the opcode's low five bits are 14h, bits 7-5 the address's 10-8.
bool IsCall(uint8_t opcode) { return (opcode & 0x1F) == 0x14; }

}  // namespace

std::vector<TCallFrame> CallStackFrames(const uint8_t* ram, uint8_t psw, const uint8_t* rom)
{
    std::vector<TCallFrame> frames;
    // SP names the next free entry: SP 3 gives slots 2, 1 and 0, SP 0 none.
    for (int slot = (psw & 0x07) - 1; slot >= 0; --slot) {
        const uint8_t low = ram[0x08 + 2 * slot];
        const uint8_t high = ram[0x09 + 2 * slot];
        TCallFrame frame;
        frame.Slot = uint8_t(slot);
        // Bytes D4h and C5h give return address 5D4h and PSW bits C0h.
        frame.ReturnAddress = uint16_t((high & 0x0F) << 8 | low);
        frame.SavedPsw = uint8_t(high & 0xF0);
        // The return address has only 12 bits: a CALL at FFEh returns to 000h.
        const uint16_t call = uint16_t((frame.ReturnAddress - 2) & 0xFFF);
        const uint8_t opcode = rom[call];
        frame.ByInterrupt = !IsCall(opcode);
        frame.CallAddress = frame.ByInterrupt ? frame.ReturnAddress : call;
        frames.push_back(frame);
    }
    return frames;
}

std::string CallFrameText(const TCallFrame& frame, size_t depth)
{
    std::string text = "#";
    text += std::to_string(depth);
    text += " return ";
    text += PlaceText(frame.ReturnAddress);
    text += " PSW " + HexNumber(frame.SavedPsw);
    static const char* const bits[] = {"CY", "AC", "F0", "BS"};
    for (int i = 0; i < 4; ++i)
        if (frame.SavedPsw & (0x80 >> i))
            text.append(" ").append(bits[i]);
    if (frame.ByInterrupt)
        text += " interrupt";
    else
        text += " call " + HexNumber(frame.CallAddress);
    return text;
}
