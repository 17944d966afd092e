// Ports, expander ports, timer, interrupt enables, bank selection and flags.
// Writes to BUS and port 1 reach the plotter at once, changed value or not.
#include "ops.h"

void OutlBusA() { Cpu->BUS = Cpu->A; CallBusChanged(1); }
// The read strobes the bus on the chip, so the mechanism hears it too: with
// BUS unchanged no stepper moves, but the pen paints (or moves to) its point.
void InsABus() { Cpu->A = Cpu->BUS; CallBusChanged(1); }
void OrlBusImm() { uint8_t v = FetchByte(); Cpu->BUS |= v; CallBusChanged(2); }
void AnlBusImm() { uint8_t v = FetchByte(); Cpu->BUS &= v; CallBusChanged(2); }

void InAP1() { Cpu->A = Cpu->P1; }
void OutlP1A() { Cpu->P1 = Cpu->A; CallPortP1Changed(1); }
void OrlP1Imm() { uint8_t v = FetchByte(); Cpu->P1 |= v; CallPortP1Changed(2); }
void AnlP1Imm() { uint8_t v = FetchByte(); Cpu->P1 &= v; CallPortP1Changed(2); }

void InAP2() { Cpu->A = Cpu->P2; }
void OutlP2A() { Cpu->P2 = Cpu->A; }
void OrlP2Imm() { uint8_t v = FetchByte(); Cpu->P2 |= v; }
void AnlP2Imm() { uint8_t v = FetchByte(); Cpu->P2 &= v; }

static uint8_t& ExpanderPort(int port)
{
    switch (port) {
    case 4: return Cpu->P4;
    case 5: return Cpu->P5;
    case 6: return Cpu->P6;
    default: return Cpu->P7;
    }
}

template <int port> void MovdAP() { Cpu->A = ExpanderPort(port); }
template <int port> void MovdPA() { ExpanderPort(port) = Cpu->A; }

void AnldP4A() { Cpu->P4 &= Cpu->A & 0x0F; }
void AnldP5A() { ReportMessage("ANLD P5,A instruction is not finished."); }
void AnldP6A() { ReportMessage("ANLD P6,A instruction is not finished."); }
void AnldP7A() { ReportMessage("ANLD P7,A instruction is not finished."); }
void OrldP4A() { ReportMessage("ORLD P4,A instruction is not finished."); }
void OrldP5A() { ReportMessage("ORLD P5,A instruction is not finished."); }
void OrldP6A() { ReportMessage("ORLD P6,A instruction is not finished."); }
void OrldP7A() { ReportMessage("ORLD P7,A instruction is not finished."); }

void StrtT() { Cpu->TimerRun = 1; }
void StrtCnt() { ReportMessage("STRT CNT"); }
void StopTcnt() { Cpu->TimerRun = 0; }
void MovAT() { Cpu->A = Cpu->Timer; }
void MovTA() { Cpu->Timer = Cpu->A; }
void EnTcnti() { Cpu->TimerIntEnable = 1; }
void DisTcnti()
{
    Cpu->TimerIntEnable = 0;
    ReportMessage("DIS TCNTI");
}
void EnI() { Cpu->IntEnable = 1; }
void DisI() { Cpu->IntEnable = 0; }
void Ent0Clk() { ReportMessage("ENT0 CLK not finished"); }

void SelRb0() { SelectBank(0); }
void SelRb1() { SelectBank(1); }
void SelMb0() { Cpu->MB = 0; }
void SelMb1() { Cpu->MB = 1; }
void ClrC() { Cpu->PSW &= ~PswCY; }
void CplC() { Cpu->PSW ^= PswCY; }
void ClrF0() { Cpu->PSW &= ~PswF0; }
void CplF0() { Cpu->PSW ^= PswF0; }
void ClrF1() { Cpu->F1 = 0; }
void CplF1() { Cpu->F1 = Cpu->F1 == 0 ? 1 : 0; }

void Unknown() { ReportMessage("Unknown opcode"); }

INSTANTIATE_4_7(MovdAP)
INSTANTIATE_4_7(MovdPA)
