// Jumps, calls and returns.
#include "ops.h"

// Long jumps take bit 11 from MB; nothing else does.
template <int page> void Jmp()
{
    uint8_t operand = FetchByte();
    Cpu->PC = Cpu->MB * 0x800 + page * 0x100 + operand;
}

// The return address is pushed while PC still stands on the operand byte.
template <int page> void Call()
{
    PushCallReturn();
    uint8_t operand = FetchByte();
    Cpu->PC = Cpu->MB * 0x800 + page * 0x100 + operand;
}

// The condition is decided before the operand fetch; the target lies in the
// page of the byte after the instruction, so a jump at xFEh or xFFh lands in
// the next page.
static void JumpIf(bool condition)
{
    uint8_t operand = FetchByte();
    if (condition)
        Cpu->PC = (Cpu->PC & 0xF00) | operand;
}

void JmppA()
{
    uint32_t page = uint32_t(Cpu->PC) & 0xF00;
    Cpu->PC = int32_t(page | RomAt(page | Cpu->A));
}

void Ret() { PopReturn(); }

void Retr()
{
    Cpu->MB = Cpu->SavedMB;
    PopReturnRestore();
}

template <int bit> void Jb() { JumpIf(Cpu->A >> bit & 1); }
void Jc() { JumpIf(Cpu->PSW & PswCY); }
void Jnc() { JumpIf(!(Cpu->PSW & PswCY)); }
void Jz() { JumpIf(Cpu->A == 0); }
void Jnz() { JumpIf(Cpu->A != 0); }
void Jt0() { JumpIf(Cpu->T0 == 1); }
void Jnt0() { JumpIf(Cpu->T0 == 0); }
void Jt1() { JumpIf(Cpu->T1 == 1); }
void Jnt1() { JumpIf(Cpu->T1 == 0); }
void Jf0() { JumpIf(Cpu->PSW & PswF0); }
void Jf1() { JumpIf(Cpu->F1 == 1); }
void Jni() { JumpIf(Cpu->INT == 1); }

// TF is cleared after the fetch, so an overflow on the operand's own tick is
// lost to JTF (the interrupt it requested is still entered).
void Jtf()
{
    bool set = Cpu->TF != 0;
    JumpIf(set);
    Cpu->TF = 0;
}

template <int r> void Djnz() { JumpIf(--Reg(r) != 0); }

template void Jmp<0>(); template void Jmp<1>(); template void Jmp<2>(); template void Jmp<3>();
template void Jmp<4>(); template void Jmp<5>(); template void Jmp<6>(); template void Jmp<7>();
template void Call<0>(); template void Call<1>(); template void Call<2>(); template void Call<3>();
template void Call<4>(); template void Call<5>(); template void Call<6>(); template void Call<7>();
template void Jb<0>(); template void Jb<1>(); template void Jb<2>(); template void Jb<3>();
template void Jb<4>(); template void Jb<5>(); template void Jb<6>(); template void Jb<7>();
template void Djnz<0>(); template void Djnz<1>(); template void Djnz<2>(); template void Djnz<3>();
template void Djnz<4>(); template void Djnz<5>(); template void Djnz<6>(); template void Djnz<7>();
