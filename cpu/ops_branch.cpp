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

// Pages for JMP and CALL, bits for JBb, registers for DJNZ: 0-7 each.
INSTANTIATE_0_7(Jmp)
INSTANTIATE_0_7(Call)
INSTANTIATE_0_7(Jb)
INSTANTIATE_0_7(Djnz)
