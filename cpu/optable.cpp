// The opcode map, eight handlers a row in opcode order.
#include "ops.h"

// Maps each opcode to the function that carries it out, with the opcode itself as the index: 2Bh
// is row 28, column 3, so XchAR<3>. The register, bit or page number coded in the opcode is
// thereby settled at compile time and no handler has to decode it. Column 4 shows this for the
// long jumps: 24h is Jmp<1> and 34h is Call<1>, the page being the top three bits.
// BuildOpcodeTable copies the map into OpcodeTable, the table other files can see. Opcodes without
// an instruction hold Unknown and not null, so every entry can be called.
static const TOpHandler OpcodeMap[256] = {
    /* 00 */ Nop,              Unknown,          OutlBusA,      AddAImm,   Jmp<0>,   EnI,      Unknown,  DecA,
    /* 08 */ InsABus,          InAP1,            InAP2,         Unknown,   MovdAP<4>, MovdAP<5>, MovdAP<6>, MovdAP<7>,
    /* 10 */ IncIndirect<0>,   IncIndirect<1>,   Jb<0>,         AddcAImm,  Call<0>,  DisI,     Jtf,      IncA,
    /* 18 */ IncR<0>,          IncR<1>,          IncR<2>,       IncR<3>,   IncR<4>,  IncR<5>,  IncR<6>,  IncR<7>,
    /* 20 */ XchAIndirect<0>,  XchAIndirect<1>,  Unknown,       MovAImm,   Jmp<1>,   EnTcnti,  Jnt0,     ClrA,
    /* 28 */ XchAR<0>,         XchAR<1>,         XchAR<2>,      XchAR<3>,  XchAR<4>, XchAR<5>, XchAR<6>, XchAR<7>,
    /* 30 */ XchdAIndirect<0>, XchdAIndirect<1>, Jb<1>,         Unknown,   Call<1>,  DisTcnti, Jt0,      CplA,
    /* 38 */ Unknown,          OutlP1A,          OutlP2A,       Unknown,   MovdPA<4>, MovdPA<5>, MovdPA<6>, MovdPA<7>,
    /* 40 */ OrlAIndirect<0>,  OrlAIndirect<1>,  MovAT,         OrlAImm,   Jmp<2>,   StrtCnt,  Jnt1,     SwapA,
    /* 48 */ OrlAR<0>,         OrlAR<1>,         OrlAR<2>,      OrlAR<3>,  OrlAR<4>, OrlAR<5>, OrlAR<6>, OrlAR<7>,
    /* 50 */ AnlAIndirect<0>,  AnlAIndirect<1>,  Jb<2>,         AnlAImm,   Call<2>,  StrtT,    Jt1,      DaA,
    /* 58 */ AnlAR<0>,         AnlAR<1>,         AnlAR<2>,      AnlAR<3>,  AnlAR<4>, AnlAR<5>, AnlAR<6>, AnlAR<7>,
    /* 60 */ AddAIndirect<0>,  AddAIndirect<1>,  MovTA,         Unknown,   Jmp<3>,   StopTcnt, Unknown,  RrcA,
    /* 68 */ AddAR<0>,         AddAR<1>,         AddAR<2>,      AddAR<3>,  AddAR<4>, AddAR<5>, AddAR<6>, AddAR<7>,
    /* 70 */ AddcAIndirect<0>, AddcAIndirect<1>, Jb<3>,         Unknown,   Call<3>,  Ent0Clk,  Jf1,      RrA,
    /* 78 */ AddcAR<0>,        AddcAR<1>,        AddcAR<2>,     AddcAR<3>, AddcAR<4>, AddcAR<5>, AddcAR<6>, AddcAR<7>,
    /* 80 */ MovxAR0,          MovxAR1,          Unknown,       Ret,       Jmp<4>,   ClrF0,    Jni,      Unknown,
    /* 88 */ OrlBusImm,        OrlP1Imm,         OrlP2Imm,      Unknown,   OrldP4A,  OrldP5A,  OrldP6A,  OrldP7A,
    /* 90 */ MovxR0A,          MovxR1A,          Jb<4>,         Retr,      Call<4>,  CplF0,    Jnz,      ClrC,
    /* 98 */ AnlBusImm,        AnlP1Imm,         AnlP2Imm,      Unknown,   AnldP4A,  AnldP5A,  AnldP6A,  AnldP7A,
    /* A0 */ MovIndirectA<0>,  MovIndirectA<1>,  Unknown,       MovpAA,    Jmp<5>,   ClrF1,    Unknown,  CplC,
    /* A8 */ MovRA<0>,         MovRA<1>,         MovRA<2>,      MovRA<3>,  MovRA<4>, MovRA<5>, MovRA<6>, MovRA<7>,
    /* B0 */ MovIndirectImm<0>, MovIndirectImm<1>, Jb<5>,       JmppA,     Call<5>,  CplF1,    Jf0,      Unknown,
    /* B8 */ MovRImm<0>,       MovRImm<1>,       MovRImm<2>,    MovRImm<3>, MovRImm<4>, MovRImm<5>, MovRImm<6>, MovRImm<7>,
    /* C0 */ Unknown,          Unknown,          Unknown,       Unknown,   Jmp<6>,   SelRb0,   Jz,       MovAPsw,
    /* C8 */ DecR<0>,          DecR<1>,          DecR<2>,       DecR<3>,   DecR<4>,  DecR<5>,  DecR<6>,  DecR<7>,
    /* D0 */ XrlAIndirect<0>,  XrlAIndirect<1>,  Jb<6>,         XrlAImm,   Call<6>,  SelRb1,   Unknown,  MovPswA,
    /* D8 */ XrlAR<0>,         XrlAR<1>,         XrlAR<2>,      XrlAR<3>,  XrlAR<4>, XrlAR<5>, XrlAR<6>, XrlAR<7>,
    /* E0 */ Unknown,          Unknown,          Unknown,       Movp3AA,   Jmp<7>,   SelMb0,   Jnc,      RlA,
    /* E8 */ Djnz<0>,          Djnz<1>,          Djnz<2>,       Djnz<3>,   Djnz<4>,  Djnz<5>,  Djnz<6>,  Djnz<7>,
    /* F0 */ MovAIndirect<0>,  MovAIndirect<1>,  Jb<7>,         Unknown,   Call<7>,  SelMb1,   Jc,       RlcA,
    /* F8 */ MovAR<0>,         MovAR<1>,         MovAR<2>,      MovAR<3>,  MovAR<4>, MovAR<5>, MovAR<6>, MovAR<7>,
};

// Must run before anything is dispatched through OpcodeTable, which has no handlers from this map
// until then; CpuInit does it as part of its setup. It depends on neither the CPU record nor the
// image, and running it again is harmless to the map: it merely puts back any entry of OpcodeTable
// that was changed in between.
void BuildOpcodeTable()
{
    // int and not uint8_t, because an eight-bit counter would wrap from 255 to 0 and never reach
    // 256.
    for (int op = 0; op < 256; ++op)
        OpcodeTable[op] = OpcodeMap[op];
}
