// What each opcode does to data memory and the ports, for the watchpoints
// and the history's write log: decoded from the opcode before it runs. One
// table, tied by the opcode-map test to the disassembler's texts.
#pragma once

#include "engine.h"

#include <cstdint>

// What an opcode does to data memory. Register forms name Rr by op & 7; the
// @Ri forms read Ri (op & 1, the same bits) for the address.
inline constexpr uint8_t RdReg = 1, WrReg = 2, RdInd = 4, WrInd = 8, WrStack = 16, RdStack = 32;
inline constexpr uint8_t RegRw = RdReg | WrReg;
inline constexpr uint8_t IndRd = RdReg | RdInd, IndWr = RdReg | WrInd, IndRw = RdReg | RdInd | WrInd;

struct TOpAccessTable {
    uint8_t Ram[256] = {};
    uint8_t Port[256] = {};  // port index + 1, 0 for none
    constexpr TOpAccessTable()
    {
        for (int r = 0; r < 8; ++r) {
            Ram[0xF8 + r] = RdReg;   // MOV A,Rr
            Ram[0xA8 + r] = WrReg;   // MOV Rr,A
            Ram[0xB8 + r] = WrReg;   // MOV Rr,#d
            Ram[0x28 + r] = RegRw;   // XCH A,Rr
            Ram[0x68 + r] = RdReg;   // ADD A,Rr
            Ram[0x78 + r] = RdReg;   // ADDC A,Rr
            Ram[0x18 + r] = RegRw;   // INC Rr
            Ram[0xC8 + r] = RegRw;   // DEC Rr
            Ram[0x58 + r] = RdReg;   // ANL A,Rr
            Ram[0x48 + r] = RdReg;   // ORL A,Rr
            Ram[0xD8 + r] = RdReg;   // XRL A,Rr
            Ram[0xE8 + r] = RegRw;   // DJNZ Rr,a
            Ram[0x14 + 0x20 * r] = WrStack;  // CALL
        }
        for (int i = 0; i < 2; ++i) {
            Ram[0xF0 + i] = IndRd;   // MOV A,@Ri
            Ram[0xA0 + i] = IndWr;   // MOV @Ri,A
            Ram[0xB0 + i] = IndWr;   // MOV @Ri,#d
            Ram[0x20 + i] = IndRw;   // XCH A,@Ri
            Ram[0x30 + i] = IndRw;   // XCHD A,@Ri
            Ram[0x60 + i] = IndRd;   // ADD A,@Ri
            Ram[0x70 + i] = IndRd;   // ADDC A,@Ri
            Ram[0x10 + i] = IndRw;   // INC @Ri
            Ram[0x50 + i] = IndRd;   // ANL A,@Ri
            Ram[0x40 + i] = IndRd;   // ORL A,@Ri
            Ram[0xD0 + i] = IndRd;   // XRL A,@Ri
        }
        Ram[0x83] = RdStack;  // RET
        Ram[0x93] = RdStack;  // RETR
        Port[0x02] = Port[0x88] = Port[0x98] = PortBUS + 1;  // OUTL, ORL, ANL BUS
        Port[0x39] = Port[0x89] = Port[0x99] = PortP1 + 1;
        Port[0x3A] = Port[0x8A] = Port[0x9A] = PortP2 + 1;
        for (int p = 0; p < 4; ++p)  // MOVD Pp,A, ORLD, ANLD
            Port[0x3C + p] = Port[0x8C + p] = Port[0x9C + p] = uint8_t(PortP4 + p + 1);
    }
};
inline constexpr TOpAccessTable OpAccess;
