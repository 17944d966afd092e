// The opcode handlers. A handler that serves eight registers (or the two
// @Ri forms, eight pages, eight bits, four expander ports) is a template on
// that number, instantiated in its own file with the macros below.
#pragma once

#include "i8050.h"

#define INSTANTIATE_0_7(name)                                                    \
    template void name<0>(); template void name<1>(); template void name<2>(); \
    template void name<3>(); template void name<4>(); template void name<5>(); \
    template void name<6>(); template void name<7>();
// Only R0 and R1 can hold a data memory address, so the @Ri handlers exist for 0 and 1 alone.
#define INSTANTIATE_0_1(name) template void name<0>(); template void name<1>();
// The expander ports keep their chip numbers, P4 to P7, so the template number is the port itself
// and not an index from zero.
#define INSTANTIATE_4_7(name)                                                    \
    template void name<4>(); template void name<5>(); template void name<6>(); \
    template void name<7>();

// Data transfer, arithmetic, logic
void Nop();
template <int r> void MovAR();
template <int i> void MovAIndirect();
void MovAImm();
template <int r> void MovRA();
template <int i> void MovIndirectA();
template <int r> void MovRImm();
template <int i> void MovIndirectImm();
void MovAPsw();
void MovPswA();
template <int r> void XchAR();
template <int i> void XchAIndirect();
template <int i> void XchdAIndirect();
void MovpAA();
void Movp3AA();
void MovxAR0();
void MovxAR1();
void MovxR0A();
void MovxR1A();
template <int r> void AddAR();
template <int i> void AddAIndirect();
void AddAImm();
template <int r> void AddcAR();
template <int i> void AddcAIndirect();
void AddcAImm();
void IncA();
template <int r> void IncR();
template <int i> void IncIndirect();
void DecA();
template <int r> void DecR();
void DaA();
template <int r> void AnlAR();
template <int i> void AnlAIndirect();
void AnlAImm();
template <int r> void OrlAR();
template <int i> void OrlAIndirect();
void OrlAImm();
template <int r> void XrlAR();
template <int i> void XrlAIndirect();
void XrlAImm();
void ClrA();
void CplA();
void SwapA();
void RlA();
void RlcA();
void RrA();
void RrcA();

// Branch, call, return
template <int page> void Jmp();
// page is bits 8-10 of the target. MB supplies bit 11 and the operand byte bits 0-7: with MB 1,
// page 2 and operand 34h the call goes to A34h.
template <int page> void Call();
void JmppA();
void Ret();
void Retr();
template <int bit> void Jb();
void Jc();
void Jnc();
void Jz();
void Jnz();
void Jt0();
void Jnt0();
void Jt1();
void Jnt1();
void Jf0();
void Jf1();
void Jtf();
void Jni();
template <int r> void Djnz();

// Ports, expander, timer, control
void OutlBusA();
void InsABus();
void OrlBusImm();
void AnlBusImm();
void InAP1();
void OutlP1A();
void OrlP1Imm();
void AnlP1Imm();
void InAP2();
void OutlP2A();
void OrlP2Imm();
void AnlP2Imm();
template <int port> void MovdAP();
template <int port> void MovdPA();
void AnldP4A();
void AnldP5A();
void AnldP6A();
void AnldP7A();
void OrldP4A();
void OrldP5A();
void OrldP6A();
void OrldP7A();
void StrtT();
void StrtCnt();
void StopTcnt();
void MovAT();
void MovTA();
void EnTcnti();
void DisTcnti();
void EnI();
void DisI();
void Ent0Clk();
void SelRb0();
void SelRb1();
void SelMb0();
void SelMb1();
void ClrC();
void CplC();
void ClrF0();
void CplF0();
void ClrF1();
void CplF1();
void Unknown();
