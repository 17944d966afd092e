; ===========================================================================
; plotter8050 demo firmware: an HP-GL interpreter for the four-pen plotter
; ===========================================================================
;
; Runs on the plotter's Intel 8050 (MCS-48): 4096 bytes of ROM, 256 bytes of
; RAM. It takes HP-GL from the host one byte at a time and draws it with the
; two steppers and the pen solenoid.
;
; Host link (port 2, INT, port 1 bit 4), one byte at a time:
;   1. P1 bit 4 := 0    "ready": the host may present a byte
;   2. wait for INT = 1 (tested with JNI: INT never interrupts this CPU)
;   3. IN A,P2          the byte
;   4. P1 bit 4 := 1    "taken": the host drops INT at once
; The byte is then interpreted, which may mean drawing a line, before step 1
; comes round again: the host waits meanwhile. No byte is ever refused, and
; fewer than 25000 instructions pass between a byte's step 4 and the next
; step 1. The longest wait is SP at the right edge needing three turns of
; the holder (about 1300 steps at 17 instructions); a line across the whole
; area takes about 640 diagonal steps at 22 instructions.
;
; Mechanism:
;   BUS bits 3-0  carriage (X) stepper phase, bits 7-4 paper (Y) stepper
;                 phase. The phases 5h, 6h, 0Ah, 9h in this order move the
;                 carriage right and the paper so that the pen goes up the
;                 sheet; the reverse order moves left and down. One step is
;                 one pixel of the paper window, 0.2 mm.
;   P1 bit 1 low  lowers the pen; P1 bit 0 low lifts it (both low: down).
;   Pen holder    turns one place (black, red, green, blue, black ...) each
;                 time the carriage goes from column 20 or beyond into the
;                 pen-change zone, columns 0-19 at the left end of its travel.
;
; Coordinates: HP-GL plotter units, 40 to the millimetre, 8 to one step.
; The origin (0,0) is pixel column 24, row 420 of the paper, just right of
; the pen-change zone; X grows to the right and Y up the sheet. The
; drawable area is X 0..5120, Y 0..3200 units (640 x 400 steps: pixel
; columns 24-664, rows 420-20). Points outside it are clamped onto its edge,
; so the carriage never enters the pen-change zone while drawing.
;
; HP-GL understood (mnemonics in either case; parameters separated by commas
; or blanks; numbers may carry a sign and a fraction, which is dropped; CR
; and LF are ignored outside labels; an instruction ends with ';' or runs
; straight into the next mnemonic):
;   IN          pen up, pen 1, absolute coordinates, labels end with ETX,
;               pen to the origin
;   SP n        select pen n: 1 black, 2 blue, 3 green, 4 red; 5-8 and up
;               wrap onto 1-4. SP0 (or SP;) lifts the pen and leaves the
;               holder as it is; PD then draws nothing until the next SP n.
;   PU [x,y...] pen up, then move to each point
;   PD [x,y...] pen down, then draw to each point
;   PA [x,y...] absolute coordinates from now on, then move to each point
;   PR [x,y...] relative coordinates from now on, then move by each pair
;   LB text     label: the text up to the terminator (ETX, 03h), drawn in the
;               built-in stroke font with the pen position at the lower
;               left of the first cell. Cells are 3.6 mm (144 units) apart,
;               capitals 3.6 mm high, 2.4 mm wide; CR returns to the start
;               of the label line, LF moves one line (6 mm) down; small
;               letters are drawn as capitals; other control bytes draw
;               nothing, bytes without a glyph leave a blank cell. The pen
;               is up afterwards, at the next character cell.
;   DT t        the byte t ends labels from now on (DT; restores ETX)
;   anything else (SC, IP, DI, SR, VS ...) is skipped up to its ';' or the
;               next mnemonic.
; Device-control sequences ESC . c are skipped: c is the command character;
; for c = @ H I M N T the parameters that follow are skipped up to and with
; the ':' that ends them (a letter or ESC before the ':' ends them too, and
; is read as HP-GL). ESC followed by anything but '.' drops both bytes.
;
; Start-up (program start and Reset CPU): the pen is lifted, the carriage
; and paper are driven from the home position (column 0, row 10) to the
; origin, and the black pen is taken to be in the holder, as the mechanism
; resets it.
;
; Data memory:
;   00h-07h  bank 0 registers: scratch. R0 is the pointer of every routine.
;   08h-17h  stack (4 levels deep at most)
;   18h-1Eh  bank 1 registers: the line walk's step counter and directions
;   1Fh      bank 1 R7: phase state of both steppers (see LINE); it keeps
;            its value over Reset CPU, like the mechanism's memory of the
;            last phase it saw
;   20h-     variables, listed under "Variables" below
;
; Register use: routines say which registers they change; R0 is always free
; to change, and every routine that draws (PLOT, LINE, SELPEN, GLYPH ...)
; changes all of bank 0 and bank 1 R0-R6.
; ===========================================================================

; --- Characters -------------------------------------------------------------
ETX     EQU 03h
TAB     EQU 09h
LF      EQU 0Ah
CR      EQU 0Dh
ESC     EQU 1Bh

; --- Geometry -----------------------------------------------------------------
ORGX    EQU 24          ; pixel column of the origin
ORGY    EQU 420         ; pixel row of the origin
HOMEY   EQU 10          ; pixel row of the pen after start-up and Reset CPU
XMAXU   EQU 5120        ; drawable area in plotter units (8 units a step)
YMAXU   EQU 3200
; Pen-change trips go to column 16 and back out to column 22, not just
; across the zone's edge between 19 and 20: after a Reset CPU the carriage
; may stand one column left of where the firmware believes (see ST_WARM),
; and a trip out that stayed inside the zone would not free the holder.
ZONEIN  EQU 16-ORGX     ; X in steps inside the pen-change zone
ZONEOUT EQU 22-ORGX     ; X in steps well outside it

; --- Stepper phase state ----------------------------------------------------
; Bank 1 R7 holds the position of both motors in their phase cycle: bits 1-0
; for X and bits 5-4 for Y, each 0-3 along 5h, 6h, 0Ah, 9h. One step is an
; addition followed by ANL 33h: +1 (or +10h) goes right (or up), +3 (or
; +30h) is -1 within the two bits and goes left (or down). The gaps at bits
; 3-2 and 7-6 catch the carries, so one addition can step both motors.
XPLUS   EQU 01h
XMINUS  EQU 03h
YPLUS   EQU 10h
YMINUS  EQU 30h
PHMASK  EQU 33h

; --- Label font -----------------------------------------------------------
GRIDU   EQU 24          ; plotter units in one grid square of the font (GRID)
CELLU   EQU 6*GRIDU     ; character cell advance
LINEU   EQU 10*GRIDU    ; line feed

; --- Variables (data memory) --------------------------------------------------
SIG     EQU 20h         ; SIGVAL once bank 1 R7 holds the phases last written
SIGVAL  EQU 5Ah
HELD    EQU 21h         ; holder place in use: 0 black, 1 blue, 2 green, 3 red
FLAGS   EQU 22h         ; bit 0: relative coordinates (PR); bit 1: no pen (SP0)
PBFLG   EQU 23h         ; 1 while PBCHR holds a byte put back by PUSHB
PBCHR   EQU 24h
LBTERM  EQU 25h         ; the byte that ends a label
MN1     EQU 26h         ; first letter of the mnemonic being read
CHR     EQU 27h         ; font byte being drawn
TURNS   EQU 28h         ; pen changes still to make
CXL     EQU 2Ah         ; carriage position in steps from the origin: X, Y
CYL     EQU 2Ch         ;   (words, low byte first; TX/TY must follow them)
TXL     EQU 2Eh         ; target of LINE in steps: X, Y
TYL     EQU 30h
LXL     EQU 32h         ; pen position in plotter units, not clamped: X, Y
LYL     EQU 34h
NXL     EQU 36h         ; first number of a coordinate pair
LBXL    EQU 38h         ; X where the label line started (CR goes back)
GOXL    EQU 3Ah         ; origin of the glyph being drawn, units: X, Y
GOYL    EQU 3Ch
FPL     EQU 3Eh         ; font pointer: offset, page
SAVXL   EQU 40h         ; X to come back to after a pen change

; ===========================================================================
; Reset and start-up
; ===========================================================================
        ORG 0
        JMP START
        ORG 7
        RETR            ; timer interrupt: the timer is never started

START:  SEL RB0
        ANL P1,#0FEh    ; lift the pen; bit 4 stays high: not ready yet
        MOV R0,#SIG
        MOV A,@R0
        XRL A,#SIGVAL
        JZ ST_WARM
        ; Program start: the mechanism has seen no phase yet, so the first
        ; write steps neither motor, whatever it is.
        SEL RB1
        MOV R7,#0
        SEL RB0
        MOV @R0,#SIGVAL
        MOV R4,#LOW(-ORGX)
        MOV R5,#HIGH(-ORGX)
        JMP ST_OUT
        ; Reset CPU: the mechanism still knows the last phase it saw. R7 was
        ; saved just before each write, so that phase is R7's or, if the
        ; reset came between the two, the one before it. Writing R7's X
        ; phase moved one place right makes a step right or none, never a
        ; step left, which at column 0 would turn the pen holder. The
        ; carriage is then taken to be at column 1; in the rare case of no
        ; step it stands one column left of that (and a Y phase written
        ; late may have cost one row), which nothing else depends on.
ST_WARM: SEL RB1
        MOV A,R7
        ADD A,#XPLUS
        ANL A,#PHMASK
        MOV R7,A
        SEL RB0
        MOV R4,#LOW(1-ORGX)
        MOV R5,#HIGH(1-ORGX)
ST_OUT: SEL RB1
        MOV A,R7
        SEL RB0
        MOVP3 A,@A
        OUTL BUS,A
        MOV R0,#CXL
        CALL ST45
        MOV R4,#LOW(ORGY-HOMEY)
        MOV R5,#HIGH(ORGY-HOMEY)
        MOV R0,#CYL
        CALL ST45
        MOV R0,#HELD
        MOV @R0,#0      ; the mechanism starts with the black pen
        MOV R0,#PBFLG
        MOV @R0,#0
        CALL C_IN       ; defaults, and to the origin

; ===========================================================================
; Main loop: one instruction at a time
; ===========================================================================
MAIN:   CALL GETCH
        CALL UPPER
        XRL A,#ESC
        JZ M_ESC
        XRL A,#ESC
        CALL ISLET
        JNC MAIN        ; ';' and whatever else stands between instructions
        MOV R0,#MN1
        MOV @R0,A
        CALL GETCH
        CALL UPPER
        CALL ISLET
        JC M_PAIR
        CALL PUSHB      ; a lone letter: read its follower again
        JMP MAIN
M_ESC:  CALL ESCSEQ
        JMP MAIN

; Looks the mnemonic up in CMDTAB (in this page) and calls its handler
; through the handler's stub, also in this page.
M_PAIR: MOV R2,A        ; second letter
        MOV R0,#MN1
        MOV A,@R0
        MOV R3,A        ; first letter
        MOV R4,#LOW(CMDTAB)
M_FIND: MOV A,R4
        MOVP A,@A
        JZ M_UNK
        XRL A,R3
        JNZ M_NEXT
        MOV A,R4
        INC A
        MOVP A,@A
        XRL A,R2
        JNZ M_NEXT
        MOV A,R4
        ADD A,#2
        JMPP @A
M_NEXT: MOV A,R4
        ADD A,#3
        MOV R4,A
        JMP M_FIND
M_UNK:  MOV R3,#';'
        CALL SKIPTO
        JMP MAIN

H_IN:   CALL C_IN
        JMP MAIN
H_SP:   CALL C_SP
        JMP MAIN
H_PU:   CALL C_PU
        JMP MAIN
H_PD:   CALL C_PD
        JMP MAIN
H_PA:   CALL C_PA
        JMP MAIN
H_PR:   CALL C_PR
        JMP MAIN
H_LB:   CALL C_LB
        JMP MAIN
H_DT:   CALL C_DT
        JMP MAIN

; Two letters and the low byte of the stub, three bytes an entry; 0 ends it.
CMDTAB: DB 'P','A',LOW(H_PA)
        DB 'P','D',LOW(H_PD)
        DB 'P','U',LOW(H_PU)
        DB 'P','R',LOW(H_PR)
        DB 'L','B',LOW(H_LB)
        DB 'S','P',LOW(H_SP)
        DB 'I','N',LOW(H_IN)
        DB 'D','T',LOW(H_DT)
        DB 0

; ===========================================================================
; Host input
; ===========================================================================

; GETRAW: the next byte in A: the one put back by PUSHB, else one from the
; host. Changes R0.
GETRAW: MOV R0,#PBFLG
        MOV A,@R0
        JZ GR_HOST
        MOV @R0,#0
        INC R0
        MOV A,@R0
        RET
GR_HOST: ANL P1,#0EFh   ; ready
GR_WAIT: JNI GR_TAKE    ; INT high: a byte is on port 2
        JMP GR_WAIT
GR_TAKE: IN A,P2
        ORL P1,#10h     ; taken: the host drops INT before our next instruction
        RET

; GETCH: as GETRAW, passing over CR and LF. Changes R0.
GETCH:  CALL GETRAW
        XRL A,#CR
        JZ GETCH
        XRL A,#CR
        XRL A,#LF
        JZ GETCH
        XRL A,#LF
        RET

; PUSHB: puts A back: the next GETRAW or GETCH gives it again. Keeps A.
PUSHB:  MOV R0,#PBCHR
        MOV @R0,A
        DEC R0
        MOV @R0,#1
        RET

; SKIPSEP: the next byte that is not a blank, TAB or comma, in A and R0.
SKIPSEP: CALL GETCH
        MOV R0,A
        XRL A,#' '
        JZ SKIPSEP
        MOV A,R0
        XRL A,#','
        JZ SKIPSEP
        MOV A,R0
        XRL A,#TAB
        JZ SKIPSEP
        MOV A,R0
        RET

; SKIPTO: skips bytes up to and with the one in R3, or up to the start of the
; next mnemonic or escape sequence, which is put back. Changes R2.
SKIPTO: CALL GETCH
        MOV R2,A
        XRL A,R3
        JZ SK_RET
        MOV A,R2
        XRL A,#ESC
        JZ SK_BACK
        MOV A,R2
        CALL UPPER
        CALL ISLET
        JNC SKIPTO
SK_BACK: MOV A,R2
        JMP PUSHB
SK_RET: RET

; ESCSEQ: skips a device-control sequence; its ESC has been read.
ESCSEQ: CALL GETCH
        XRL A,#'.'
        JNZ ES_RET      ; ESC and another byte: both dropped
        CALL GETCH      ; the command character
        MOV R2,A
        MOV R3,#LOW(ESCPAR)
ES_FIND: MOV A,R3
        MOVP A,@A
        JZ ES_RET       ; no parameters: the command character ends it
        XRL A,R2
        JZ ES_PAR
        INC R3
        JMP ES_FIND
ES_PAR: MOV R3,#':'
        JMP SKIPTO
ES_RET: RET
; Device-control commands that take parameters, ended by ':'.
ESCPAR: DB '@','H','I','M','N','T',0

; ===========================================================================
; Character classes. Each keeps A and changes R0.
; ===========================================================================

; UPPER: small letters to capitals; other bytes unchanged.
UPPER:  MOV R0,A
        ADD A,#-'a'
        JNC UP_SAME
        ADD A,#-26
        JC UP_SAME
        MOV A,R0
        ADD A,#-20h
        RET
UP_SAME: MOV A,R0
        RET

; ISLET: CY set for a capital letter.
ISLET:  MOV R0,A
        ADD A,#-'A'     ; CY: at least 'A'
        JNC IL_RET
        ADD A,#-26      ; CY: beyond 'Z'
        CPL C
IL_RET: MOV A,R0
        RET

; ISDIG: CY set for a decimal digit.
ISDIG:  MOV R0,A
        ADD A,#-'0'
        JNC ID_RET
        ADD A,#-10
        CPL C
ID_RET: MOV A,R0
        RET

; ISNUM: CY set for a byte that starts a number: digit, sign or point.
ISNUM:  CALL ISDIG
        JC NU_RET
        XRL A,#'+'
        JZ NU_YES
        MOV A,R0
        XRL A,#'-'
        JZ NU_YES
        MOV A,R0
        XRL A,#'.'
        JZ NU_YES
        MOV A,R0        ; CY is still clear from ISDIG
NU_RET: RET
NU_YES: CLR C
        CPL C
        MOV A,R0
        RET

; ===========================================================================
; Numbers and 16-bit arithmetic. Words sit in register pairs, high:low.
; ===========================================================================

; PNUM: reads a number: an optional sign, digits, an optional fraction
; (dropped). Gives R5:R4, signed, its size held at 32767. The byte after the
; number is put back. Changes R2, R3, R6, R7.
PNUM:   MOV R4,#0
        MOV R5,#0
        MOV R6,#0       ; 1 after a minus sign
        CALL GETCH
        MOV R2,A
        XRL A,#'-'
        JNZ PN_PLUS
        INC R6
        JMP PN_NEXT
PN_PLUS: MOV A,R2
        XRL A,#'+'
        JZ PN_NEXT
        MOV A,R2
        JMP PN_DIG
PN_NEXT: CALL GETCH
PN_DIG: CALL ISDIG
        JNC PN_FRAC
        ADD A,#-'0'
        MOV R7,A
        CALL MUL10
        JMP PN_NEXT
PN_FRAC: XRL A,#'.'
        JNZ PN_END
PN_FR1: CALL GETCH      ; the fraction's digits are dropped
        CALL ISDIG
        JC PN_FR1
        XRL A,#'.'      ; undone below
PN_END: XRL A,#'.'
        CALL PUSHB
        MOV A,R6
        JZ PN_RET
        JMP NEG45
PN_RET: RET

; MUL10: R5:R4 := R5:R4 * 10 + R7, held at 7FFFh. Changes R2, R3.
MUL10:  MOV A,R5
        ADD A,#-0Dh     ; 0D00h and more: past 32767 once multiplied
        JC M10_MAX
        MOV A,R5
        XRL A,#0Ch
        JNZ M10_OK
        MOV A,R4
        ADD A,#100h-0CCh ; 0CCCh and more: past 32767 with the digit
        JC M10_MAX
M10_OK: CALL SHL45      ; 2x
        MOV A,R4
        MOV R2,A
        MOV A,R5
        MOV R3,A
        CALL SHL45
        CALL SHL45      ; 8x
        MOV A,R4
        ADD A,R2
        MOV R4,A
        MOV A,R5
        ADDC A,R3
        MOV R5,A        ; 10x
        MOV A,R4
        ADD A,R7
        MOV R4,A
        CLR A
        ADDC A,R5
        MOV R5,A
        RET
M10_MAX: MOV R4,#0FFh
        MOV R5,#7Fh
        RET

; SHL45: R5:R4 := R5:R4 * 2.
SHL45:  CLR C
        MOV A,R4
        RLC A
        MOV R4,A
        MOV A,R5
        RLC A
        MOV R5,A
        RET

; NEG45: R5:R4 := -R5:R4.
NEG45:  MOV A,R4
        CPL A
        ADD A,#1
        MOV R4,A
        MOV A,R5
        CPL A
        ADDC A,#0
        MOV R5,A
        RET

; NEG23: R3:R2 := -R3:R2.
NEG23:  MOV A,R2
        CPL A
        ADD A,#1
        MOV R2,A
        MOV A,R3
        CPL A
        ADDC A,#0
        MOV R3,A
        RET

; LD45: R5:R4 := the word at @R0; R0 is left on its high byte.
LD45:   MOV A,@R0
        MOV R4,A
        INC R0
        MOV A,@R0
        MOV R5,A
        RET

; ST45: the word at @R0 := R5:R4; R0 is left on its high byte.
ST45:   MOV A,R4
        MOV @R0,A
        INC R0
        MOV A,R5
        MOV @R0,A
        RET

; SUB16: R3:R2 := word at @R0 - word at @R1. The 8048 has no subtraction:
; x - y is CPL(CPL(x) + y), and the carry of that addition is the borrow.
SUB16:  MOV A,@R0
        CPL A
        ADD A,@R1
        CPL A
        MOV R2,A
        INC R0
        INC R1
        MOV A,@R0
        CPL A
        ADDC A,@R1
        CPL A
        MOV R3,A
        RET

; ADDSAT: R5:R4 := R5:R4 + R3:R2, held at -32768..32767. Changes R6, R7.
ADDSAT: MOV A,R5
        MOV R7,A        ; sign of the first operand
        XRL A,R3
        MOV R6,A        ; bit 7 set: the signs differ and cannot overflow
        MOV A,R4
        ADD A,R2
        MOV R4,A
        MOV A,R5
        ADDC A,R3
        MOV R5,A
        MOV A,R6
        JB7 AS_RET
        MOV A,R5
        XRL A,R7
        JB7 AS_OVF      ; same signs in, the other sign out
AS_RET: RET
AS_OVF: MOV A,R7
        JB7 AS_NEG
        MOV R4,#0FFh
        MOV R5,#7Fh
        RET
AS_NEG: MOV R4,#0
        MOV R5,#80h
        RET

; ADDTO: the word at @R0 += R3:R2, held as ADDSAT holds it. Changes R4-R7.
ADDTO:  CALL LD45
        CALL ADDSAT
        DEC R0
        JMP ST45

; CLAMP: R5:R4 in plotter units, held within 0..R3:R2, to steps (rounded).
; Changes R7.
CLAMP:  MOV A,R5
        JB7 CL_ZERO
        MOV A,R2        ; CPL(limit) + value carries when value > limit
        CPL A
        ADD A,R4
        MOV A,R3
        CPL A
        ADDC A,R5
        JNC CL_IN
        MOV A,R2
        MOV R4,A
        MOV A,R3
        MOV R5,A
CL_IN:  MOV A,R4
        ADD A,#4        ; half a step, to round
        MOV R4,A
        CLR A
        ADDC A,R5
        MOV R5,A
        MOV R7,#3       ; 8 units a step
CL_SH:  CLR C
        MOV A,R5
        RRC A
        MOV R5,A
        MOV A,R4
        RRC A
        MOV R4,A
        DJNZ R7,CL_SH
        RET
CL_ZERO: MOV R4,#0
        MOV R5,#0
        RET

; ===========================================================================
; Instructions
; ===========================================================================

; IN: the start-up state, also run once at start-up. The pen goes home
; before it is changed: the trips into the pen-change zone are short there.
C_IN:   MOV R0,#FLAGS
        MOV @R0,#0      ; absolute coordinates, a pen in the holder
        MOV R0,#LBTERM
        MOV @R0,#ETX
        CALL PENUP
        MOV R4,#0
        MOV R5,#0
        MOV R0,#LXL
        CALL ST45
        MOV R0,#LYL
        CALL ST45
        CALL PLOT
        MOV R4,#1
        MOV R5,#0
        JMP SELPEN

; SP n (no number: 0).
C_SP:   CALL SKIPSEP
        CALL ISNUM
        JNC C_SP0
        CALL PUSHB
        CALL PNUM
        JMP SELPEN
C_SP0:  CALL PUSHB
        MOV R4,#0
        MOV R5,#0
        JMP SELPEN

C_PU:   CALL PENUP
        JMP COORDS

C_PD:   CALL PENDN
        JMP COORDS

C_PA:   MOV R0,#FLAGS
        MOV A,@R0
        ANL A,#0FEh
        MOV @R0,A
        JMP COORDS

C_PR:   MOV R0,#FLAGS
        MOV A,@R0
        ORL A,#01h
        MOV @R0,A
        JMP COORDS

; DT t: the byte t ends labels; DT; brings back ETX.
C_DT:   CALL GETRAW
        MOV R2,A
        XRL A,#';'
        JNZ DT_SET
        MOV R2,#ETX
DT_SET: MOV R0,#LBTERM
        MOV A,R2
        MOV @R0,A
        RET

; COORDS: the coordinate pairs of PU, PD, PA and PR, each moved to at once.
; The byte that ends the list goes back to the main loop.
COORDS: CALL SKIPSEP
        CALL ISNUM
        JNC CO_END
        CALL PUSHB
        CALL PNUM
        MOV R0,#NXL
        CALL ST45
        CALL SKIPSEP
        CALL ISNUM
        JNC CO_END      ; an X without its Y is dropped
        CALL PUSHB
        CALL PNUM
        CALL MOVEPT
        JMP COORDS
CO_END: JMP PUSHB

; MOVEPT: moves to the pair (NX, R5:R4), absolute or relative.
MOVEPT: MOV R0,#FLAGS
        MOV A,@R0
        JB0 MP_REL
        MOV R0,#LYL
        CALL ST45
        MOV R0,#NXL
        CALL LD45
        MOV R0,#LXL
        CALL ST45
        JMP PLOT
MP_REL: MOV A,R4
        MOV R2,A
        MOV A,R5
        MOV R3,A
        MOV R0,#LYL
        CALL ADDTO
        MOV R0,#NXL
        MOV A,@R0
        MOV R2,A
        INC R0
        MOV A,@R0
        MOV R3,A
        MOV R0,#LXL
        CALL ADDTO
        JMP PLOT

; ===========================================================================
; Pen (in page 3, between the phase table and the glyph index)
; ===========================================================================
        ORG 340h

; PENUP: lifts the pen. Bit 1 goes high before bit 0 goes low: with both
; low the solenoid would hold the pen down.
PENUP:  ORL P1,#02h
        ANL P1,#0FEh
        RET

; PENDN: lowers the pen, unless SP0 left no pen to lower. Lowering marks the
; paper: writing the same phases again steps nothing, but the mechanism
; paints the point under the pen.
PENDN:  MOV R0,#FLAGS
        MOV A,@R0
        JB1 PD_RET      ; no pen
        IN A,P1
        JB1 PD_LOW      ; bit 1 high: the pen is up
PD_RET: RET
PD_LOW: ORL P1,#01h
        ANL P1,#0FDh
        SEL RB1
        MOV A,R7
        SEL RB0
        MOVP3 A,@A
        OUTL BUS,A
        RET

; SELPEN: selects pen R5:R4 (HP-GL number). Lifts the pen; for pen n > 0
; turns the holder to place (n - 1) mod 4 by as many trips into the
; pen-change zone as that takes, then goes back to the same point.
SELPEN: CALL PENUP
        MOV R0,#FLAGS
        MOV A,R5
        JB7 SP_NONE     ; a negative number counts as 0
        ORL A,R4
        JZ SP_NONE
        MOV A,@R0
        ANL A,#0FDh
        MOV @R0,A
        MOV A,R4        ; (n - 1) mod 4 from the low byte alone: 256 is 0 mod 4
        DEC A
        ANL A,#3
        MOV R6,A        ; place wanted
        MOV R0,#HELD
        MOV A,@R0       ; place held
        CPL A           ; each turn takes the holder one place down:
        ADD A,R6        ; held - wanted turns
        CPL A
        ANL A,#3
        XCH A,R6
        MOV @R0,A       ; HELD := place wanted
        MOV A,R6
        JZ SP_RET
        MOV R0,#TURNS
        MOV @R0,A
        MOV R0,#CXL
        CALL LD45
        MOV R0,#SAVXL
        CALL ST45
        MOV R0,#CYL     ; the trips go along the current row
        CALL LD45
        MOV R0,#TYL
        CALL ST45
SP_TURN: MOV R4,#LOW(ZONEIN)
        MOV R5,#HIGH(ZONEIN)
        CALL LINEX      ; into the zone: the holder turns
        MOV R0,#TURNS
        MOV A,@R0
        DEC A
        MOV @R0,A
        JZ SP_BACK
        MOV R4,#LOW(ZONEOUT)
        MOV R5,#HIGH(ZONEOUT)
        CALL LINEX      ; out of the zone: the next trip in turns it again
        JMP SP_TURN
SP_BACK: MOV R0,#SAVXL
        CALL LD45
        JMP LINEX
SP_NONE: MOV A,@R0
        ORL A,#02h
        MOV @R0,A
SP_RET: RET

; ===========================================================================
; Motion
; ===========================================================================
        ORG 400h

; PLOT: moves the pen, up or down as it is, to (LX, LY) clamped into the
; drawable area.
PLOT:   MOV R0,#LXL
        CALL LD45
        MOV R2,#LOW(XMAXU)
        MOV R3,#HIGH(XMAXU)
        CALL CLAMP
        MOV R0,#TXL
        CALL ST45
        MOV R0,#LYL
        CALL LD45
        MOV R2,#LOW(YMAXU)
        MOV R3,#HIGH(YMAXU)
        CALL CLAMP
        MOV R0,#TYL
        CALL ST45
        JMP LINE

; LINEX: moves along X to R5:R4 steps (TY stays).
LINEX:  MOV R0,#TXL
        CALL ST45
        ; on into LINE

; LINE: a straight line from (CX, CY) to (TX, TY), in steps, by Bresenham's
; walk: every step moves the major axis, and the minor one too whenever the
; error term goes below zero. A step of both is one write, so the mechanism
; draws it as one diagonal. (CX, CY) becomes (TX, TY).
LINE:   MOV R0,#TXL
        MOV R1,#CXL
        CALL SUB16      ; R3:R2 := dx
        MOV A,R3
        SEL RB1
        MOV R0,#XPLUS
        CPL A
        JB7 LN_XP
        MOV R0,#XMINUS
        SEL RB0
        CALL NEG23
LN_XP:  SEL RB0
        MOV A,R2
        MOV R4,A
        MOV A,R3
        MOV R5,A        ; R5:R4 := |dx|
        MOV R0,#TYL
        MOV R1,#CYL
        CALL SUB16      ; R3:R2 := dy
        MOV A,R3
        SEL RB1
        MOV R1,#YPLUS
        CPL A
        JB7 LN_YP
        MOV R1,#YMINUS
        SEL RB0
        CALL NEG23
LN_YP:  SEL RB1
        MOV A,R0
        ADD A,R1
        MOV R5,A        ; bank 1 R5: the diagonal step
        SEL RB0
        MOV R0,#TXL     ; the walk needs no position: the target is current
        MOV R1,#CXL
        MOV R6,#4
LN_CP:  MOV A,@R0
        MOV @R1,A
        INC R0
        INC R1
        DJNZ R6,LN_CP
        ; the axis with the longer way is the major one
        MOV A,R4
        CPL A
        ADD A,R2
        MOV A,R5
        CPL A
        ADDC A,R3       ; CY: |dy| > |dx|
        JNC LN_XMAJ
        MOV A,R2        ; Y major: swap, so that R5:R4 is the major way
        XCH A,R4
        MOV R2,A
        MOV A,R3
        XCH A,R5
        MOV R3,A
        SEL RB1
        MOV A,R1
        JMP LN_MAJ
LN_XMAJ: SEL RB1
        MOV A,R0
LN_MAJ: MOV R6,A        ; bank 1 R6: the major-axis step
        SEL RB0
        MOV A,R4
        ORL A,R5
        JZ LN_RET       ; nowhere to go
        ; step count in bank 1: R4 low, R3 high; R3 is one more unless the
        ; low byte is 0, as the two DJNZ below count
        MOV A,R4
        ADD A,#0FFh     ; CY: low byte not 0
        MOV A,R5
        ADDC A,#0
        SEL RB1
        MOV R3,A
        SEL RB0
        MOV A,R4
        SEL RB1
        MOV R4,A
        SEL RB0
        ; bank 0: R7:R6 major way, R5:R4 minus the minor way, R3:R2 error
        MOV A,R4
        MOV R6,A
        MOV A,R5
        MOV R7,A
        CALL NEG23
        MOV A,R2
        MOV R4,A
        MOV A,R3
        MOV R5,A
        CLR C           ; error starts at half the major way
        MOV A,R7
        RRC A
        MOV R3,A
        MOV A,R6
        RRC A
        MOV R2,A
LN_LOOP: SEL RB0
        MOV A,R2        ; error -= minor
        ADD A,R4
        MOV R2,A
        MOV A,R3
        ADDC A,R5
        MOV R3,A
        JB7 LN_DIAG
        SEL RB1
        MOV A,R7
        ADD A,R6        ; major axis only
        JMP LN_OUT
LN_DIAG: MOV A,R2       ; error += major
        ADD A,R6
        MOV R2,A
        MOV A,R3
        ADDC A,R7
        MOV R3,A
        SEL RB1
        MOV A,R7
        ADD A,R5        ; both axes
LN_OUT: ANL A,#PHMASK
        MOV R7,A        ; saved before the write: see ST_WARM
        MOVP3 A,@A
        OUTL BUS,A
        DJNZ R4,LN_LOOP
        DJNZ R3,LN_LOOP
        SEL RB0
LN_RET: RET

; ===========================================================================
; Labels
; ===========================================================================
        ORG 500h

; LB: draws the text up to the label terminator.
C_LB:   CALL PENUP
        MOV R0,#LXL
        CALL LD45
        MOV R0,#LBXL
        CALL ST45
LB_NEXT: CALL GETRAW
        MOV R2,A
        MOV R0,#LBTERM
        XRL A,@R0
        JZ LB_END
        MOV A,R2
        XRL A,#CR
        JZ LB_CR
        MOV A,R2
        XRL A,#LF
        JZ LB_LF
        MOV A,R2
        ADD A,#-20h
        JNC LB_NEXT     ; other control bytes draw nothing
        MOV A,R2
        CALL UPPER
        MOV R2,A
        ADD A,#-60h
        JNC LB_GLY
        MOV R2,#' '     ; no glyph: a blank cell
LB_GLY: MOV A,R2
        CALL GLYPH
        JMP LB_NEXT
LB_CR:  MOV R0,#LBXL
        CALL LD45
        MOV R0,#LXL
        CALL ST45
        CALL PLOT
        JMP LB_NEXT
LB_LF:  MOV R2,#LOW(-LINEU)
        MOV R3,#HIGH(-LINEU)
        MOV R0,#LYL
        CALL ADDTO
        CALL PLOT
        JMP LB_NEXT
LB_END: JMP PLOT        ; the pen waits, up, at the next cell

; GLYPH: draws character A (20h-5Fh) with its cell's lower left at (LX, LY),
; then moves LX on by one cell.
GLYPH:  MOV R3,#HIGH(FONT1)
        ADD A,#-40h
        JNC GL_IDX      ; 20h-3Fh: the first font page
        MOV R3,#HIGH(FONT2)
GL_IDX: ADD A,#LOW(GLYIDX+40h-20h)
        MOVP3 A,@A
        MOV R0,#FPL
        MOV @R0,A
        INC R0
        MOV A,R3
        MOV @R0,A
        MOV R0,#LXL
        CALL LD45
        MOV R0,#GOXL
        CALL ST45
        MOV R0,#LYL
        CALL LD45
        MOV R0,#GOYL
        CALL ST45
GL_NEXT: CALL FONTRD
        MOV R0,#CHR
        MOV @R0,A
        INC A
        JZ GL_END       ; GEND
        DEC A
        JB7 GL_UP
        CALL PENDN
        JMP GL_XY
GL_UP:  CALL PENUP
GL_XY:  MOV R0,#CHR
        MOV A,@R0
        SWAP A
        ANL A,#07h
        CALL GRID
        MOV R0,#GOXL
        CALL LD45
        CALL ADDSAT
        MOV R0,#LXL
        CALL ST45
        MOV R0,#CHR
        MOV A,@R0
        ANL A,#0Fh
        CALL GRID
        MOV R0,#GOYL
        CALL LD45
        CALL ADDSAT
        MOV R2,#LOW(-2*GRIDU)   ; font rows count from 2 below the baseline
        MOV R3,#HIGH(-2*GRIDU)
        CALL ADDSAT
        MOV R0,#LYL
        CALL ST45
        CALL PLOT
        JMP GL_NEXT
GL_END: CALL PENUP
        MOV R0,#GOXL
        CALL LD45
        MOV R2,#LOW(CELLU)
        MOV R3,#HIGH(CELLU)
        CALL ADDSAT
        MOV R0,#LXL
        CALL ST45
        MOV R0,#GOYL
        CALL LD45
        MOV R0,#LYL
        JMP ST45

; GRID: R3:R2 := A * GRIDU (A at most 10).
GRID:   RL A
        RL A
        RL A
        MOV R2,A
        ADD A,R2
        ADD A,R2
        MOV R2,A
        MOV R3,#0
        RET

; FONTRD: the font byte at FP, and FP on by one. MOVP reads only the page it
; sits in, so each font page starts with its own two-byte reader; no glyph
; crosses a page.
FONTRD: MOV R0,#FPL
        MOV A,@R0
        MOV R2,A
        INC @R0
        INC R0
        MOV A,@R0
        XRL A,#HIGH(FONT1)
        JNZ FR_2
        MOV A,R2
        JMP RDF1
FR_2:   MOV A,R2
        JMP RDF2


; ===========================================================================
; Tables in page 3, read with MOVP3
; ===========================================================================
        ORG 300h
; Phase state (bank 1 R7, Y in bits 5-4, X in bits 1-0) to BUS value: the
; phases 5h, 6h, 0Ah, 9h on each nibble. The gaps between are never read.
PHASES: DB 55h,56h,5Ah,59h
        ORG PHASES+10h
        DB 65h,66h,6Ah,69h
        ORG PHASES+20h
        DB 0A5h,0A6h,0AAh,0A9h
        ORG PHASES+30h
        DB 95h,96h,9Ah,99h

        ORG 3C0h
; Glyph offsets for the characters 20h-5Fh: 20h-3Fh in page FONT1, 40h-5Fh
; in page FONT2.
GLYIDX:
        DB LOW(G_SPC),LOW(G_EXCL),LOW(G_QUOT),LOW(G_HASH),LOW(G_DLR),LOW(G_PCT),LOW(G_AMP),LOW(G_APOS)
        DB LOW(G_LPAR),LOW(G_RPAR),LOW(G_STAR),LOW(G_PLUS),LOW(G_COMMA),LOW(G_MINUS),LOW(G_DOT),LOW(G_SLASH)
        DB LOW(G_0),LOW(G_1),LOW(G_2),LOW(G_3),LOW(G_4),LOW(G_5),LOW(G_6),LOW(G_7)
        DB LOW(G_8),LOW(G_9),LOW(G_COLON),LOW(G_SEMI),LOW(G_LESS),LOW(G_EQUAL),LOW(G_GREAT),LOW(G_QUEST)
        DB LOW(G_AT),LOW(G_A),LOW(G_B),LOW(G_C),LOW(G_D),LOW(G_E),LOW(G_F),LOW(G_G)
        DB LOW(G_H),LOW(G_I),LOW(G_J),LOW(G_K),LOW(G_L),LOW(G_M),LOW(G_N),LOW(G_O)
        DB LOW(G_P),LOW(G_Q),LOW(G_R),LOW(G_S),LOW(G_T),LOW(G_U),LOW(G_V),LOW(G_W)
        DB LOW(G_X),LOW(G_Y),LOW(G_Z),LOW(G_LBRK),LOW(G_BSL),LOW(G_RBRK),LOW(G_CARET),LOW(G_UNDER)

; ===========================================================================
; Stroke font
; ===========================================================================
; One byte a point on a grid of 5 columns (x 0-4) by 9 rows (y -2 to 6, the
; baseline at 0, capitals 6 high): bits 6-4 x, bits 3-0 y + 2. Bit 7 set
; moves to the point with the pen up, clear draws to it. GEND ends a glyph.
; The glyph's cell is 6 columns wide (CELLU); a grid step is GRIDU units.
GU      EQU 80h
GEND    EQU 0FFh
; Pxy: the point in column x, row y (PxM: row -1).
P0M     EQU 01h
P00     EQU 02h
P01     EQU 03h
P02     EQU 04h
P03     EQU 05h
P04     EQU 06h
P05     EQU 07h
P06     EQU 08h
P1M     EQU 11h
P10     EQU 12h
P11     EQU 13h
P12     EQU 14h
P13     EQU 15h
P14     EQU 16h
P15     EQU 17h
P16     EQU 18h
P2M     EQU 21h
P20     EQU 22h
P21     EQU 23h
P22     EQU 24h
P23     EQU 25h
P24     EQU 26h
P25     EQU 27h
P26     EQU 28h
P3M     EQU 31h
P30     EQU 32h
P31     EQU 33h
P32     EQU 34h
P33     EQU 35h
P34     EQU 36h
P35     EQU 37h
P36     EQU 38h
P4M     EQU 41h
P40     EQU 42h
P41     EQU 43h
P42     EQU 44h
P43     EQU 45h
P44     EQU 46h
P45     EQU 47h
P46     EQU 48h

        ORG 600h
FONT1:
RDF1:   MOVP A,@A       ; the reader of this page (see FONTRD)
        RET
G_SPC:   DB GEND                                            ; ' '
G_EXCL:  DB GU+P26,P22,GU+P21,P20,GEND                      ; !
G_QUOT:  DB GU+P16,P14,GU+P36,P34,GEND                      ; "
G_HASH:  DB GU+P16,P10,GU+P36,P30,GU+P04,P44,GU+P02,P42,GEND; #
G_DLR:   DB GU+P45,P15,P04,P13,P33,P42,P31,P01,GU+P26,P20   ; $
         DB GEND
G_PCT:   DB GU+P00,P46,GU+P06,P16,P15,P05,P06,GU+P31,P41,P40; %
         DB P30,P31,GEND
G_AMP:   DB GU+P40,P14,P15,P26,P35,P02,P01,P10,P20,P42      ; &
         DB GEND
G_APOS:  DB GU+P26,P24,GEND                                 ; '
G_LPAR:  DB GU+P36,P25,P21,P30,GEND                         ; (
G_RPAR:  DB GU+P16,P25,P21,P10,GEND                         ; )
G_STAR:  DB GU+P25,P21,GU+P04,P42,GU+P02,P44,GEND           ; *
G_PLUS:  DB GU+P25,P21,GU+P03,P43,GEND                      ; +
G_COMMA: DB GU+P21,P20,P1M,GEND                             ; ,
G_MINUS: DB GU+P03,P43,GEND                                 ; -
G_DOT:   DB GU+P21,P20,GEND                                 ; .
G_SLASH: DB GU+P00,P46,GEND                                 ; /
G_0:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,P10,GU+P01   ; 0
         DB P45,GEND
G_1:     DB GU+P15,P26,P20,GU+P10,P30,GEND                  ; 1
G_2:     DB GU+P05,P16,P36,P45,P44,P00,P40,GEND             ; 2
G_3:     DB GU+P05,P16,P36,P45,P44,P33,P13,GU+P33,P42,P41   ; 3
         DB P30,P10,P01,GEND
G_4:     DB GU+P30,P36,P02,P42,GEND                         ; 4
G_5:     DB GU+P46,P06,P03,P33,P42,P41,P30,P00,GEND         ; 5
G_6:     DB GU+P46,P26,P04,P01,P10,P30,P41,P42,P33,P03      ; 6
         DB GEND
G_7:     DB GU+P06,P46,P10,GEND                             ; 7
G_8:     DB GU+P13,P04,P05,P16,P36,P45,P44,P33,P13,P02      ; 8
         DB P01,P10,P30,P41,P42,P33,GEND
G_9:     DB GU+P00,P20,P42,P45,P36,P16,P05,P04,P13,P43      ; 9
         DB GEND
G_COLON: DB GU+P25,P24,GU+P22,P21,GEND                      ; :
G_SEMI:  DB GU+P25,P24,GU+P22,P20,P1M,GEND                  ; ;
G_LESS:  DB GU+P46,P03,P40,GEND                             ; <
G_EQUAL: DB GU+P04,P44,GU+P02,P42,GEND                      ; =
G_GREAT: DB GU+P06,P43,P00,GEND                             ; >
G_QUEST: DB GU+P05,P16,P36,P45,P44,P23,P22,GU+P21,P20,GEND  ; ?

        ORG 700h
FONT2:
RDF2:   MOVP A,@A       ; the reader of this page
        RET
G_AT:    DB GU+P32,P34,P14,P12,P42,P45,P36,P16,P05,P01      ; @
         DB P10,P40,GEND
G_A:     DB GU+P00,P04,P26,P44,P40,GU+P03,P43,GEND          ; A
G_B:     DB GU+P00,P06,P36,P45,P44,P33,P03,GU+P33,P42,P41   ; B
         DB P30,P00,GEND
G_C:     DB GU+P45,P36,P16,P05,P01,P10,P30,P41,GEND         ; C
G_D:     DB GU+P00,P06,P26,P44,P42,P20,P00,GEND             ; D
G_E:     DB GU+P40,P00,P06,P46,GU+P03,P33,GEND              ; E
G_F:     DB GU+P00,P06,P46,GU+P03,P33,GEND                  ; F
G_G:     DB GU+P45,P36,P16,P05,P01,P10,P30,P41,P43,P23      ; G
         DB GEND
G_H:     DB GU+P00,P06,GU+P40,P46,GU+P03,P43,GEND           ; H
G_I:     DB GU+P16,P36,GU+P26,P20,GU+P10,P30,GEND           ; I
G_J:     DB GU+P01,P10,P20,P31,P36,GU+P26,P46,GEND          ; J
G_K:     DB GU+P00,P06,GU+P46,P02,GU+P13,P40,GEND           ; K
G_L:     DB GU+P06,P00,P40,GEND                             ; L
G_M:     DB GU+P00,P06,P23,P46,P40,GEND                     ; M
G_N:     DB GU+P00,P06,P40,P46,GEND                         ; N
G_O:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,P10,GEND     ; O
G_P:     DB GU+P00,P06,P36,P45,P44,P33,P03,GEND             ; P
G_Q:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,P10,GU+P22   ; Q
         DB P40,GEND
G_R:     DB GU+P00,P06,P36,P45,P44,P33,P03,GU+P23,P40,GEND  ; R
G_S:     DB GU+P45,P36,P16,P05,P04,P13,P33,P42,P41,P30      ; S
         DB P10,P01,GEND
G_T:     DB GU+P06,P46,GU+P26,P20,GEND                      ; T
G_U:     DB GU+P06,P01,P10,P30,P41,P46,GEND                 ; U
G_V:     DB GU+P06,P20,P46,GEND                             ; V
G_W:     DB GU+P06,P10,P23,P30,P46,GEND                     ; W
G_X:     DB GU+P00,P46,GU+P06,P40,GEND                      ; X
G_Y:     DB GU+P06,P23,P46,GU+P23,P20,GEND                  ; Y
G_Z:     DB GU+P06,P46,P00,P40,GEND                         ; Z
G_LBRK:  DB GU+P36,P16,P10,P30,GEND                         ; [
G_BSL:   DB GU+P06,P40,GEND                                 ; \
G_RBRK:  DB GU+P16,P36,P30,P10,GEND                         ; ]
G_CARET: DB GU+P04,P26,P44,GEND                             ; ^
G_UNDER: DB GU+P0M,P4M,GEND                                 ; _

        END
