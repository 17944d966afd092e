// Data transfer, arithmetic, logic and accumulator instructions.
#include "ops.h"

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
    Cpu->PSW = Cpu->A | 0x08;
    Cpu->RB = (Cpu->A & PswBS) ? 1 : 0;
}

template <int r> void XchAR() { XchAReg(r); }

// The address is read from Ri once, so @Ri naming Ri itself swaps with Ri.
template <int i> void XchAIndirect()
{
    uint8_t& cell = Indirect(i);
    uint8_t t = Cpu->A;
    Cpu->A = cell;
    cell = t;
}

template <int i> void XchdAIndirect()
{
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
void SwapA() { Cpu->A = uint8_t(Cpu->A << 4 | Cpu->A >> 4); }
void RlA() { Cpu->A = uint8_t(Cpu->A << 1 | Cpu->A >> 7); }
void RrA() { Cpu->A = uint8_t(Cpu->A >> 1 | Cpu->A << 7); }

void RlcA()
{
    uint8_t a = Cpu->A;
    Cpu->A = uint8_t(a << 1 | ((Cpu->PSW & PswCY) ? 1 : 0));
    Cpu->PSW = uint8_t((Cpu->PSW & ~PswCY) | (a & 0x80));
}

void RrcA()
{
    uint8_t a = Cpu->A;
    Cpu->A = uint8_t(a >> 1 | (Cpu->PSW & PswCY));
    Cpu->PSW = uint8_t((Cpu->PSW & ~PswCY) | (a & 0x01) << 7);
}

#define FOR_REGISTERS(name)                                                                  \
    template void name<0>(); template void name<1>(); template void name<2>();               \
    template void name<3>(); template void name<4>(); template void name<5>();               \
    template void name<6>(); template void name<7>();
#define FOR_INDIRECT(name) template void name<0>(); template void name<1>();

FOR_REGISTERS(MovAR)
FOR_REGISTERS(MovRA)
FOR_REGISTERS(MovRImm)
FOR_REGISTERS(XchAR)
FOR_REGISTERS(AddAR)
FOR_REGISTERS(AddcAR)
FOR_REGISTERS(IncR)
FOR_REGISTERS(DecR)
FOR_REGISTERS(AnlAR)
FOR_REGISTERS(OrlAR)
FOR_REGISTERS(XrlAR)
FOR_INDIRECT(MovAIndirect)
FOR_INDIRECT(MovIndirectA)
FOR_INDIRECT(MovIndirectImm)
FOR_INDIRECT(XchAIndirect)
FOR_INDIRECT(XchdAIndirect)
FOR_INDIRECT(AddAIndirect)
FOR_INDIRECT(AddcAIndirect)
FOR_INDIRECT(IncIndirect)
FOR_INDIRECT(AnlAIndirect)
FOR_INDIRECT(OrlAIndirect)
FOR_INDIRECT(XrlAIndirect)
