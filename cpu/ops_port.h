// Ports, expander ports, timer, interrupt enables, bank selection and flags.
// Writes to BUS and port 1 reach the plotter at once, changed value or not.
#pragma once

#include "i8050.h"

// Executes the port, timer, interrupt enable, bank and flag instructions, mostly by setting one
// field of c that other handlers or the timer later read. The BUS and port 1 hooks get no
// reference to c, so the field is stored before the call and these handlers take TCpu8050 rather
// than the batch loop's locals.
inline void OutlBusA(TCpu8050& c) { c.BUS = c.A; CallBusChanged(1); }
// The read strobes the bus on the chip, so the mechanism hears it too: with
// BUS unchanged no stepper moves, but the pen paints (or moves to) its point.
inline void InsABus(TCpu8050& c) { c.A = c.BUS; CallBusChanged(1); }
// The operand is fetched first, so its tick is over before the port is changed and the hook runs.
inline void OrlBusImm(TCpu8050& c) { uint8_t v = FetchByte(c); c.BUS |= v; CallBusChanged(2); }
inline void AnlBusImm(TCpu8050& c) { uint8_t v = FetchByte(c); c.BUS &= v; CallBusChanged(2); }

template <class C> P8050_INLINE void InAP1(C& c) { c.A = c.P1; }
inline void OutlP1A(TCpu8050& c) { c.P1 = c.A; CallPortP1Changed(1); }
inline void OrlP1Imm(TCpu8050& c) { uint8_t v = FetchByte(c); c.P1 |= v; CallPortP1Changed(2); }
inline void AnlP1Imm(TCpu8050& c) { uint8_t v = FetchByte(c); c.P1 &= v; CallPortP1Changed(2); }

template <class C> P8050_INLINE void InAP2(C& c) { c.A = c.P2; }
// Port 2 writes call no hook here. They rely on their O mark in the opcode map to run on *Cpu; on
// the locals, a port follower could miss the new value.
template <class C> P8050_INLINE void OutlP2A(C& c) { c.P2 = c.A; }
template <class C> P8050_INLINE void OrlP2Imm(C& c) { uint8_t v = FetchByte(c); c.P2 |= v; }
template <class C> P8050_INLINE void AnlP2Imm(C& c) { uint8_t v = FetchByte(c); c.P2 &= v; }

// Returning a reference lets one helper serve both reads and writes. Any number other than 4 to 6
// selects P7, so callers must keep to 4 to 7.
template <class C> P8050_INLINE uint8_t& ExpanderPort(C& c, int port)
{
    switch (port) {
    case 4: return c.P4;
    case 5: return c.P5;
    case 6: return c.P6;
    default: return c.P7;
    }
}

template <int port, class C> P8050_INLINE void MovdAP(C& c) { c.A = ExpanderPort(c, port); }
template <int port, class C> P8050_INLINE void MovdPA(C& c) { ExpanderPort(c, port) = c.A; }

// The mask also clears the upper half of P4: P4=0x0B with A=0xF6 gives 0x02.
template <class C> P8050_INLINE void AnldP4A(C& c) { c.P4 &= c.A & 0x0F; }
inline void AnldP5A(TCpu8050&) { ReportMessage("ANLD P5,A instruction is not finished."); }
inline void AnldP6A(TCpu8050&) { ReportMessage("ANLD P6,A instruction is not finished."); }
inline void AnldP7A(TCpu8050&) { ReportMessage("ANLD P7,A instruction is not finished."); }
inline void OrldP4A(TCpu8050&) { ReportMessage("ORLD P4,A instruction is not finished."); }
inline void OrldP5A(TCpu8050&) { ReportMessage("ORLD P5,A instruction is not finished."); }
inline void OrldP6A(TCpu8050&) { ReportMessage("ORLD P6,A instruction is not finished."); }
inline void OrldP7A(TCpu8050&) { ReportMessage("ORLD P7,A instruction is not finished."); }

// Starting and stopping change only the run flag, so the count in Timer is kept across a stop.
template <class C> P8050_INLINE void StrtT(C& c) { c.TimerRun = 1; }
inline void StrtCnt(TCpu8050&) { ReportMessage("STRT CNT"); }
template <class C> P8050_INLINE void StopTcnt(C& c) { c.TimerRun = 0; }
template <class C> P8050_INLINE void MovAT(C& c) { c.A = c.Timer; }
template <class C> P8050_INLINE void MovTA(C& c) { c.Timer = c.A; }
template <class C> P8050_INLINE void EnTcnti(C& c) { c.TimerIntEnable = 1; }
inline void DisTcnti(TCpu8050& c)
{
    // Cleared before the report, so whoever handles the message finds the enable already off.
    c.TimerIntEnable = 0;
    ReportMessage("DIS TCNTI");
}
template <class C> P8050_INLINE void EnI(C& c) { c.IntEnable = 1; }
template <class C> P8050_INLINE void DisI(C& c) { c.IntEnable = 0; }
inline void Ent0Clk(TCpu8050&) { ReportMessage("ENT0 CLK not finished"); }

template <class C> P8050_INLINE void SelRb0(C& c) { SelectBank(c, 0); }
template <class C> P8050_INLINE void SelRb1(C& c) { SelectBank(c, 1); }
// MB has no effect until the next JMP or CALL adds it in: with MB=1, Jmp<2> with operand 0x34 goes
// to 0xA34.
template <class C> P8050_INLINE void SelMb0(C& c) { c.MB = 0; }
template <class C> P8050_INLINE void SelMb1(C& c) { c.MB = 1; }
template <class C> P8050_INLINE void ClrC(C& c) { c.PSW &= ~PswCY; }
template <class C> P8050_INLINE void CplC(C& c) { c.PSW ^= PswCY; }
template <class C> P8050_INLINE void ClrF0(C& c) { c.PSW &= ~PswF0; }
template <class C> P8050_INLINE void CplF0(C& c) { c.PSW ^= PswF0; }
template <class C> P8050_INLINE void ClrF1(C& c) { c.F1 = 0; }
// F1 is a field of its own, outside PSW, and must stay 0 or 1 because JF1 compares it with 1.
template <class C> P8050_INLINE void CplF1(C& c) { c.F1 = c.F1 == 0 ? 1 : 0; }

// Fetches no operand, so PC is left on the byte after the opcode.
inline void Unknown(TCpu8050&) { ReportMessage("Unknown opcode"); }

