// Data transfer, arithmetic, logic and accumulator instructions.
#include "ops.h"

// Moves, combines and rotates bytes between A, the registers, data memory and program memory.
// Registers are reached through Reg and @Ri cells through Indirect, so both follow the bank
// currently selected, while immediate forms take their byte with FetchByte, which also moves PC
// and ticks the timer. ADD and ADDC are handed on to AddA and AddcA. The other handlers that touch
// the carry here are RLC, RRC and the move to PSW.
void Nop() {}

template <int r> void MovAR() { Cpu->A = Reg(r); }
template <int i> void MovAIndirect() { Cpu->A = Indirect(i); }
void MovAImm() { Cpu->A = FetchByte(); }
template <int r> void MovRA() { Reg(r) = Cpu->A; }
template <int i> void MovIndirectA() { Indirect(i) = Cpu->A; }
template <int r> void MovRImm() { uint8_t v = FetchByte(); Reg(r) = v; }
template <int i> void MovIndirectImm() { uint8_t v = FetchByte(); Indirect(i) = v; }
void MovAPsw() { Cpu->A = Cpu->PSW; }

void MovPswA()
{
    // Bit 3 of PSW has no function and is kept at 1, so moving 00h to PSW leaves 08h there.
    Cpu->PSW = Cpu->A | 0x08;
    // PSW already holds the new bank bit, but Reg goes by RB, which must follow. With A = 10h, PSW
    // becomes 18h and RB 1, so R0 is now Ram[24].
    SelectBank((Cpu->A & PswBS) ? 1 : 0);
}

template <int r> void XchAR() { XchAReg(r); }

// The address is read from Ri once, so @Ri naming Ri itself swaps with Ri.
template <int i> void XchAIndirect() { XchA(Indirect(i)); }

template <int i> void XchdAIndirect()
{
    // Only the low nibbles change places. With A = 12h and a cell of 34h, A becomes 14h and the
    // cell 32h; the old A is kept because A is overwritten first.
    uint8_t& cell = Indirect(i);
    uint8_t a = Cpu->A;
    Cpu->A = uint8_t((a & 0xF0) | (cell & 0x0F));
    cell = uint8_t((cell & 0xF0) | (a & 0x0F));
}

// The page is that of the byte after the MOVP; table reads do not tick.
void MovpAA() { Cpu->A = RomAt((uint32_t(Cpu->PC) & 0xF00) | Cpu->A); }
void Movp3AA() { Cpu->A = RomAt(0x300 | Cpu->A); }

void MovxAR0() { ReportMessage("MOVX A,@R0 instruction is not finished."); }
void MovxAR1() { ReportMessage("MOVX A,@R1 instruction is not finished."); }
void MovxR0A() { ReportMessage("MOVX @R0,A instruction is not finished."); }
void MovxR1A() { ReportMessage("MOVX @R1,A instruction is not finished."); }

template <int r> void AddAR() { AddA(Reg(r)); }
template <int i> void AddAIndirect() { AddA(Indirect(i)); }
void AddAImm() { AddA(FetchByte()); }
template <int r> void AddcAR() { AddcA(Reg(r)); }
template <int i> void AddcAIndirect() { AddcA(Indirect(i)); }
void AddcAImm() { AddcA(FetchByte()); }

// INC and DEC wrap within eight bits (FFh to 00h and back) and leave PSW alone, so no carry shows
// the wrap.
void IncA() { ++Cpu->A; }
template <int r> void IncR() { ++Reg(r); }
template <int i> void IncIndirect() { ++Indirect(i); }
void DecA() { --Cpu->A; }
template <int r> void DecR() { --Reg(r); }
void DaA() { ReportMessage("Oh shit, DAA A instruction is not finished."); }

template <int r> void AnlAR() { Cpu->A &= Reg(r); }
template <int i> void AnlAIndirect() { Cpu->A &= Indirect(i); }
void AnlAImm() { Cpu->A &= FetchByte(); }
template <int r> void OrlAR() { Cpu->A |= Reg(r); }
template <int i> void OrlAIndirect() { Cpu->A |= Indirect(i); }
void OrlAImm() { Cpu->A |= FetchByte(); }
template <int r> void XrlAR() { Cpu->A ^= Reg(r); }
template <int i> void XrlAIndirect() { Cpu->A ^= Indirect(i); }
void XrlAImm() { Cpu->A ^= FetchByte(); }

void ClrA() { Cpu->A = 0; }
void CplA() { Cpu->A = uint8_t(~Cpu->A); }
// The shifts are done in int and the cast drops what passes bit 7: 3Ch gives 3C0h | 03h = 3C3h,
// stored as C3h.
void SwapA() { Cpu->A = uint8_t(Cpu->A << 4 | Cpu->A >> 4); }
void RlA() { Cpu->A = uint8_t(Cpu->A << 1 | Cpu->A >> 7); }
void RrA() { Cpu->A = uint8_t(Cpu->A >> 1 | Cpu->A << 7); }

void RlcA()
{
    // The old A is needed twice, for the shifted value and for the new carry. A = 81h with carry
    // clear gives A = 02h and carry set. CY is bit 7 of PSW, so the bit leaving A needs no shift.
    uint8_t a = Cpu->A;
    Cpu->A = uint8_t(a << 1 | ((Cpu->PSW & PswCY) ? 1 : 0));
    Cpu->PSW = uint8_t((Cpu->PSW & ~PswCY) | (a & 0x80));
}

void RrcA()
{
    uint8_t a = Cpu->A;
    // PswCY is 80h, so the masked carry already stands where bit 7 of A needs it. A = 01h with
    // carry set gives A = 80h, and the 1 shifted out keeps the carry set.
    Cpu->A = uint8_t(a >> 1 | (Cpu->PSW & PswCY));
    Cpu->PSW = uint8_t((Cpu->PSW & ~PswCY) | (a & 0x01) << 7);
}

INSTANTIATE_0_7(MovAR)
INSTANTIATE_0_7(MovRA)
INSTANTIATE_0_7(MovRImm)
INSTANTIATE_0_7(XchAR)
INSTANTIATE_0_7(AddAR)
INSTANTIATE_0_7(AddcAR)
INSTANTIATE_0_7(IncR)
INSTANTIATE_0_7(DecR)
INSTANTIATE_0_7(AnlAR)
INSTANTIATE_0_7(OrlAR)
INSTANTIATE_0_7(XrlAR)
INSTANTIATE_0_1(MovAIndirect)
INSTANTIATE_0_1(MovIndirectA)
INSTANTIATE_0_1(MovIndirectImm)
INSTANTIATE_0_1(XchAIndirect)
INSTANTIATE_0_1(XchdAIndirect)
INSTANTIATE_0_1(AddAIndirect)
INSTANTIATE_0_1(AddcAIndirect)
INSTANTIATE_0_1(IncIndirect)
INSTANTIATE_0_1(AnlAIndirect)
INSTANTIATE_0_1(OrlAIndirect)
INSTANTIATE_0_1(XrlAIndirect)
