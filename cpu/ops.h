// The opcode map, eight handlers a row in opcode order: the one list of
// the 256 handlers, from which the table (OpcodeTable, for CpuStep) and the
// batch loop's blocks (CpuRun) are both made. The mark says how the batch
// loop runs each one: I on its locals; P on its locals, then it looks
// whether the stack push asked for a stop; O on *Cpu with its locals written
// back first, because the handler calls out (a port hook, a report), ticks
// the global prescaler (JTF) or writes a port (P2), after which whoever
// follows the ports (CpuAfterPortsHook) wants to see the machine.
#pragma once

#include "ops_branch.h"
#include "ops_data.h"
#include "ops_port.h"

#define P8050_OPCODE_MAP(ROW, I, P, O) \
    /* 00 */ ROW(0x00, I(Nop), O(Unknown), O(OutlBusA), I(AddAImm), I(Jmp<0>), I(EnI), O(Unknown), I(DecA)) \
    /* 08 */ ROW(0x08, O(InsABus), I(InAP1), I(InAP2), O(Unknown), I(MovdAP<4>), I(MovdAP<5>), I(MovdAP<6>), I(MovdAP<7>)) \
    /* 10 */ ROW(0x10, I(IncIndirect<0>), I(IncIndirect<1>), I(Jb<0>), I(AddcAImm), P(Call<0>), I(DisI), O(Jtf), I(IncA)) \
    /* 18 */ ROW(0x18, I(IncR<0>), I(IncR<1>), I(IncR<2>), I(IncR<3>), I(IncR<4>), I(IncR<5>), I(IncR<6>), I(IncR<7>)) \
    /* 20 */ ROW(0x20, I(XchAIndirect<0>), I(XchAIndirect<1>), O(Unknown), I(MovAImm), I(Jmp<1>), I(EnTcnti), I(Jnt0), I(ClrA)) \
    /* 28 */ ROW(0x28, I(XchAR<0>), I(XchAR<1>), I(XchAR<2>), I(XchAR<3>), I(XchAR<4>), I(XchAR<5>), I(XchAR<6>), I(XchAR<7>)) \
    /* 30 */ ROW(0x30, I(XchdAIndirect<0>), I(XchdAIndirect<1>), I(Jb<1>), O(Unknown), P(Call<1>), O(DisTcnti), I(Jt0), I(CplA)) \
    /* 38 */ ROW(0x38, O(Unknown), O(OutlP1A), O(OutlP2A), O(Unknown), I(MovdPA<4>), I(MovdPA<5>), I(MovdPA<6>), I(MovdPA<7>)) \
    /* 40 */ ROW(0x40, I(OrlAIndirect<0>), I(OrlAIndirect<1>), I(MovAT), I(OrlAImm), I(Jmp<2>), O(StrtCnt), I(Jnt1), I(SwapA)) \
    /* 48 */ ROW(0x48, I(OrlAR<0>), I(OrlAR<1>), I(OrlAR<2>), I(OrlAR<3>), I(OrlAR<4>), I(OrlAR<5>), I(OrlAR<6>), I(OrlAR<7>)) \
    /* 50 */ ROW(0x50, I(AnlAIndirect<0>), I(AnlAIndirect<1>), I(Jb<2>), I(AnlAImm), P(Call<2>), I(StrtT), I(Jt1), O(DaA)) \
    /* 58 */ ROW(0x58, I(AnlAR<0>), I(AnlAR<1>), I(AnlAR<2>), I(AnlAR<3>), I(AnlAR<4>), I(AnlAR<5>), I(AnlAR<6>), I(AnlAR<7>)) \
    /* 60 */ ROW(0x60, I(AddAIndirect<0>), I(AddAIndirect<1>), I(MovTA), O(Unknown), I(Jmp<3>), I(StopTcnt), O(Unknown), I(RrcA)) \
    /* 68 */ ROW(0x68, I(AddAR<0>), I(AddAR<1>), I(AddAR<2>), I(AddAR<3>), I(AddAR<4>), I(AddAR<5>), I(AddAR<6>), I(AddAR<7>)) \
    /* 70 */ ROW(0x70, I(AddcAIndirect<0>), I(AddcAIndirect<1>), I(Jb<3>), O(Unknown), P(Call<3>), O(Ent0Clk), I(Jf1), I(RrA)) \
    /* 78 */ ROW(0x78, I(AddcAR<0>), I(AddcAR<1>), I(AddcAR<2>), I(AddcAR<3>), I(AddcAR<4>), I(AddcAR<5>), I(AddcAR<6>), I(AddcAR<7>)) \
    /* 80 */ ROW(0x80, O(MovxAR0), O(MovxAR1), O(Unknown), I(Ret), I(Jmp<4>), I(ClrF0), I(Jni), O(Unknown)) \
    /* 88 */ ROW(0x88, O(OrlBusImm), O(OrlP1Imm), O(OrlP2Imm), O(Unknown), O(OrldP4A), O(OrldP5A), O(OrldP6A), O(OrldP7A)) \
    /* 90 */ ROW(0x90, O(MovxR0A), O(MovxR1A), I(Jb<4>), I(Retr), P(Call<4>), I(CplF0), I(Jnz), I(ClrC)) \
    /* 98 */ ROW(0x98, O(AnlBusImm), O(AnlP1Imm), O(AnlP2Imm), O(Unknown), I(AnldP4A), O(AnldP5A), O(AnldP6A), O(AnldP7A)) \
    /* A0 */ ROW(0xA0, I(MovIndirectA<0>), I(MovIndirectA<1>), O(Unknown), I(MovpAA), I(Jmp<5>), I(ClrF1), O(Unknown), I(CplC)) \
    /* A8 */ ROW(0xA8, I(MovRA<0>), I(MovRA<1>), I(MovRA<2>), I(MovRA<3>), I(MovRA<4>), I(MovRA<5>), I(MovRA<6>), I(MovRA<7>)) \
    /* B0 */ ROW(0xB0, I(MovIndirectImm<0>), I(MovIndirectImm<1>), I(Jb<5>), I(JmppA), P(Call<5>), I(CplF1), I(Jf0), O(Unknown)) \
    /* B8 */ ROW(0xB8, I(MovRImm<0>), I(MovRImm<1>), I(MovRImm<2>), I(MovRImm<3>), I(MovRImm<4>), I(MovRImm<5>), I(MovRImm<6>), I(MovRImm<7>)) \
    /* C0 */ ROW(0xC0, O(Unknown), O(Unknown), O(Unknown), O(Unknown), I(Jmp<6>), I(SelRb0), I(Jz), I(MovAPsw)) \
    /* C8 */ ROW(0xC8, I(DecR<0>), I(DecR<1>), I(DecR<2>), I(DecR<3>), I(DecR<4>), I(DecR<5>), I(DecR<6>), I(DecR<7>)) \
    /* D0 */ ROW(0xD0, I(XrlAIndirect<0>), I(XrlAIndirect<1>), I(Jb<6>), I(XrlAImm), P(Call<6>), I(SelRb1), O(Unknown), I(MovPswA)) \
    /* D8 */ ROW(0xD8, I(XrlAR<0>), I(XrlAR<1>), I(XrlAR<2>), I(XrlAR<3>), I(XrlAR<4>), I(XrlAR<5>), I(XrlAR<6>), I(XrlAR<7>)) \
    /* E0 */ ROW(0xE0, O(Unknown), O(Unknown), O(Unknown), I(Movp3AA), I(Jmp<7>), I(SelMb0), I(Jnc), I(RlA)) \
    /* E8 */ ROW(0xE8, I(Djnz<0>), I(Djnz<1>), I(Djnz<2>), I(Djnz<3>), I(Djnz<4>), I(Djnz<5>), I(Djnz<6>), I(Djnz<7>)) \
    /* F0 */ ROW(0xF0, I(MovAIndirect<0>), I(MovAIndirect<1>), I(Jb<7>), O(Unknown), P(Call<7>), I(SelMb1), I(Jc), I(RlcA)) \
    /* F8 */ ROW(0xF8, I(MovAR<0>), I(MovAR<1>), I(MovAR<2>), I(MovAR<3>), I(MovAR<4>), I(MovAR<5>), I(MovAR<6>), I(MovAR<7>))
