// Jumps, calls and returns.
#pragma once

#include "i8050.h"

// Long jumps take bit 11 from MB; nothing else does.
template <int page, class C> P8050_INLINE void Jmp(C& c)
{
    uint8_t operand = FetchByte(c);
    c.PC = c.MB * 0x800 + page * 0x100 + operand;
}

// The return address is pushed while PC still stands on the operand byte.
template <int page, class C> P8050_INLINE void Call(C& c)
{
    PushCallReturn(c);
    uint8_t operand = FetchByte(c);
    c.PC = c.MB * 0x800 + page * 0x100 + operand;
}

// The condition is decided before the operand fetch; the target lies in the
// page of the byte after the instruction, so a jump at xFEh or xFFh lands in
// the next page.
template <class C> P8050_INLINE void JumpIf(C& c, bool condition)
{
    uint8_t operand = FetchByte(c);
    if (condition)
        c.PC = (c.PC & 0xF00) | operand;
}

template <class C> P8050_INLINE void JmppA(C& c)
{
    uint32_t page = uint32_t(c.PC) & 0xF00;
    c.PC = int32_t(page | RomAt(c, page | c.A));
}

template <class C> P8050_INLINE void Ret(C& c) { PopReturn(c); }

template <class C> P8050_INLINE void Retr(C& c)
{
    c.MB = c.SavedMB;
    PopReturnRestore(c);
}

template <int bit, class C> P8050_INLINE void Jb(C& c) { JumpIf(c, c.A >> bit & 1); }
template <class C> P8050_INLINE void Jc(C& c) { JumpIf(c, c.PSW & PswCY); }
template <class C> P8050_INLINE void Jnc(C& c) { JumpIf(c, !(c.PSW & PswCY)); }
template <class C> P8050_INLINE void Jz(C& c) { JumpIf(c, c.A == 0); }
template <class C> P8050_INLINE void Jnz(C& c) { JumpIf(c, c.A != 0); }
template <class C> P8050_INLINE void Jt0(C& c) { JumpIf(c, c.T0 == 1); }
template <class C> P8050_INLINE void Jnt0(C& c) { JumpIf(c, c.T0 == 0); }
template <class C> P8050_INLINE void Jt1(C& c) { JumpIf(c, c.T1 == 1); }
template <class C> P8050_INLINE void Jnt1(C& c) { JumpIf(c, c.T1 == 0); }
template <class C> P8050_INLINE void Jf0(C& c) { JumpIf(c, c.PSW & PswF0); }
template <class C> P8050_INLINE void Jf1(C& c) { JumpIf(c, c.F1 == 1); }
template <class C> P8050_INLINE void Jni(C& c) { JumpIf(c, c.INT == 1); }

// TF is read before the operand's tick and cleared after it, so an overflow
// on that tick is lost to JTF (the interrupt it requested is still entered).
// The tick is on the global prescaler: the batch loop runs JTF on *Cpu.
inline void Jtf(TCpu8050& c)
{
    bool set = c.TF != 0;
    TimerTicks(c, Prescaler, 1);
    JumpIf(c, set);
    c.TF = 0;
}

template <int r, class C> P8050_INLINE void Djnz(C& c) { JumpIf(c, --Reg(c, r) != 0); }

