// Data transfer, arithmetic, logic and accumulator instructions.
#pragma once

#include "i8050.h"

// Each handler works on the machine state passed as c, so one template serves both *Cpu and the
// batch loop's locals; the handlers that report take TCpu8050 itself. Operands come through
// FetchByte, Reg or Indirect, and results go back into A or the referenced cell. Sums and PSW
// writes are left to shared helpers, while the rotates through carry edit PSW here.
template <class C> P8050_INLINE void Nop(C&) {}

template <int r, class C> P8050_INLINE void MovAR(C& c) { c.A = Reg(c, r); }
template <int i, class C> P8050_INLINE void MovAIndirect(C& c) { c.A = Indirect(c, i); }
template <class C> P8050_INLINE void MovAImm(C& c) { c.A = FetchByte(c); }
template <int r, class C> P8050_INLINE void MovRA(C& c) { Reg(c, r) = c.A; }
template <int i, class C> P8050_INLINE void MovIndirectA(C& c) { Indirect(c, i) = c.A; }
// The operand has its own statement so that the fetch, which moves PC and ticks, is over before
// the destination is looked up.
template <int r, class C> P8050_INLINE void MovRImm(C& c) { uint8_t v = FetchByte(c); Reg(c, r) = v; }
template <int i, class C> P8050_INLINE void MovIndirectImm(C& c) { uint8_t v = FetchByte(c); Indirect(c, i) = v; }
template <class C> P8050_INLINE void MovAPsw(C& c) { c.A = c.PSW; }

template <class C> P8050_INLINE void MovPswA(C& c)
{
    // On this chip family PSW also holds the bank select and the stack pointer, so a write can
    // change which cells Reg names; hence the helper, not a plain store.
    WritePsw(c, c.A);
}

template <int r, class C> P8050_INLINE void XchAR(C& c) { XchAReg(c, r); }

// The address is read from Ri once, so @Ri naming Ri itself swaps with Ri.
template <int i, class C> P8050_INLINE void XchAIndirect(C& c) { XchA(c, Indirect(c, i)); }

template <int i, class C> P8050_INLINE void XchdAIndirect(C& c)
{
    // Holding the reference fixes the address before the cell changes, which matters when Ri
    // points at itself. With A=0x12 and the cell 0x34, A becomes 0x14 and the cell 0x32.
    uint8_t& cell = Indirect(c, i);
    uint8_t a = c.A;
    c.A = uint8_t((a & 0xF0) | (cell & 0x0F));
    cell = uint8_t((cell & 0xF0) | (a & 0x0F));
}

// The page is that of the byte after the MOVP; table reads do not tick.
template <class C> P8050_INLINE void MovpAA(C& c) { c.A = RomAt(c, (uint32_t(c.PC) & 0xF00) | c.A); }
template <class C> P8050_INLINE void Movp3AA(C& c) { c.A = RomAt(c, 0x300 | c.A); }

inline void MovxAR0(TCpu8050&) { ReportMessage("MOVX A,@R0 instruction is not finished."); }
inline void MovxAR1(TCpu8050&) { ReportMessage("MOVX A,@R1 instruction is not finished."); }
inline void MovxR0A(TCpu8050&) { ReportMessage("MOVX @R0,A instruction is not finished."); }
inline void MovxR1A(TCpu8050&) { ReportMessage("MOVX @R1,A instruction is not finished."); }

template <int r, class C> P8050_INLINE void AddAR(C& c) { AddA(c, Reg(c, r)); }
template <int i, class C> P8050_INLINE void AddAIndirect(C& c) { AddA(c, Indirect(c, i)); }
template <class C> P8050_INLINE void AddAImm(C& c) { AddA(c, FetchByte(c)); }
template <int r, class C> P8050_INLINE void AddcAR(C& c) { AddcA(c, Reg(c, r)); }
template <int i, class C> P8050_INLINE void AddcAIndirect(C& c) { AddcA(c, Indirect(c, i)); }
template <class C> P8050_INLINE void AddcAImm(C& c) { AddcA(c, FetchByte(c)); }

// Increments and decrements wrap and leave PSW alone: 0xFF goes to 0x00 with the carry as it was.
template <class C> P8050_INLINE void IncA(C& c) { ++c.A; }
template <int r, class C> P8050_INLINE void IncR(C& c) { ++Reg(c, r); }
template <int i, class C> P8050_INLINE void IncIndirect(C& c) { ++Indirect(c, i); }
template <class C> P8050_INLINE void DecA(C& c) { --c.A; }
template <int r, class C> P8050_INLINE void DecR(C& c) { --Reg(c, r); }
inline void DaA(TCpu8050&) { ReportMessage("Oh shit, DAA A instruction is not finished."); }

// The logic handlers keep no zero flag, because JZ and JNZ test A itself.
template <int r, class C> P8050_INLINE void AnlAR(C& c) { c.A &= Reg(c, r); }
template <int i, class C> P8050_INLINE void AnlAIndirect(C& c) { c.A &= Indirect(c, i); }
template <class C> P8050_INLINE void AnlAImm(C& c) { c.A &= FetchByte(c); }
template <int r, class C> P8050_INLINE void OrlAR(C& c) { c.A |= Reg(c, r); }
template <int i, class C> P8050_INLINE void OrlAIndirect(C& c) { c.A |= Indirect(c, i); }
template <class C> P8050_INLINE void OrlAImm(C& c) { c.A |= FetchByte(c); }
template <int r, class C> P8050_INLINE void XrlAR(C& c) { c.A ^= Reg(c, r); }
template <int i, class C> P8050_INLINE void XrlAIndirect(C& c) { c.A ^= Indirect(c, i); }
template <class C> P8050_INLINE void XrlAImm(C& c) { c.A ^= FetchByte(c); }

template <class C> P8050_INLINE void ClrA(C& c) { c.A = 0; }
template <class C> P8050_INLINE void CplA(C& c) { c.A = uint8_t(~c.A); }
// The cast drops what the shift pushes above bit 7: 0xA5 gives 0xA5A, then 0x5A.
template <class C> P8050_INLINE void SwapA(C& c) { c.A = uint8_t(c.A << 4 | c.A >> 4); }
template <class C> P8050_INLINE void RlA(C& c) { c.A = uint8_t(c.A << 1 | c.A >> 7); }
template <class C> P8050_INLINE void RrA(C& c) { c.A = uint8_t(c.A >> 1 | c.A << 7); }

template <class C> P8050_INLINE void RlcA(C& c)
{
    // The old A is kept because its bit 7 becomes the new carry after A is overwritten.
    uint8_t a = c.A;
    // The old carry must be used before the next line replaces it: A=0x81 with carry clear gives
    // A=0x02 and carry set.
    c.A = uint8_t(a << 1 | ((c.PSW & PswCY) ? 1 : 0));
    c.PSW = uint8_t((c.PSW & ~PswCY) | (a & 0x80));
}

template <class C> P8050_INLINE void RrcA(C& c)
{
    uint8_t a = c.A;
    // The carry mask is bit 7, exactly where RRC needs it, so no shift is required: A=0x01 with
    // carry set gives 0x80, and carry stays set.
    c.A = uint8_t(a >> 1 | (c.PSW & PswCY));
    c.PSW = uint8_t((c.PSW & ~PswCY) | (a & 0x01) << 7);
}

