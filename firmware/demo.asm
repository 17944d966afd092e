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
; The byte is then interpreted, which may mean drawing a line, a circle or a
; label, before step 1 comes round again: the host waits meanwhile. No byte
; is ever refused. The README gives the longest wait, measured.
;
; Mechanism:
;   BUS bits 3-0  carriage (X) stepper phase, bits 7-4 paper (Y) stepper
;                 phase. The phases 5h, 6h, 0Ah, 9h in this order move the
;                 carriage right and the paper so that the pen goes up the
;                 sheet; the reverse order moves left and down. One step is
;                 one pixel of the paper window.
;   P1 bit 1 low  lowers the pen; P1 bit 0 low lifts it (both low: down).
;   Pen holder    turns one place (black, red, green, blue, black ...) each
;                 time the carriage goes from column 20 or beyond into the
;                 pen-change zone, columns 0-19 at the left end of its travel.
;
; The page: an A4 sheet across, as a desktop pen plotter takes it. Plotter
; units are 40 to the millimetre; one step is 20 units (0.5 mm). The hard
; clip limits are X 0..11040, Y 0..7721 units (552 x 386 steps): pixel
; columns 24-576, rows 420 up to 34, just right of the pen-change zone.
; P1 and P2 start at (430, 200) and (10430, 7400). A line is cut at the
; window (the page, or less after IW): the pen lifts where it leaves and
; comes down where it comes back, so the carriage never enters the
; pen-change zone while drawing. Coordinates are held within -16383..16383.
;
; Start-up (program start and Reset CPU): the pen is lifted, the carriage
; and paper are driven from the home position (column 0, row 10) to the
; origin, and the black pen is taken to be in the holder, as the mechanism
; resets it.
;
; Program memory: bank 0 (000h-7FFh) holds the interpreter, bank 1
; (800h-0FFFh) the set-up of scaling and labels, the labels and the font.
; Code in bank 1 runs with MB1 selected and selects MB0 around each call
; into bank 0 (and bank 0 the other way round); the bank-0 routines that
; bank 1 calls most are reached through short stubs in bank 1 (ST45F and
; the like). Each routine has its own ORG: firmware/pack.py places them so
; that each lies wholly inside one 256-byte page where its conditional
; jumps and MOVPs require it, filling the gaps that the fixed tables leave,
; and says how many bytes are left; run it after a routine grows. asm48
; rejects a jump out of its page and code written over other code.
; HP-GL understood: IN, SP, PU, PD, PA, PR, IP, SC, IW, SI, SR, DI, LO, LB,
; DT, CI, EA, ER, RA, RR; everything else is skipped (README: The demo
; firmware).
; Data memory:
;   00h-07h  bank 0 registers: scratch. R0 is the pointer of every routine.
;   08h-17h  stack (8 levels; the deepest paths, a label's stroke or a
;            circle's point cut at the window, use all of them)
;   18h-1Eh  bank 1 registers: the line walk's steps (both axes, the major
;            one)
;   1Fh      bank 1 R7: phase state of both steppers (see LINE); it keeps
;            its value over Reset CPU, like the mechanism's memory of the
;            last phase it saw
;   20h-     variables, listed under "Variables" below; 0D0h-0FFh the label
;            line being gathered
;
; Register use: routines say which registers they change; R0 is always free
; to change, and every routine that draws changes all of bank 0 and bank 1
; R0-R6, and the flags F0 and F1.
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
XMAXU   EQU 11040       ; hard clip limits in plotter units
YMAXU   EQU 7721
P1XDEF  EQU 430         ; P1 and P2 after IN and IP;
P1YDEF  EQU 200
P2XDEF  EQU 10430
P2YDEF  EQU 7400
; Units to steps: (u + 10) * STEPMUL / 65536 is u / 20 rounded, exactly so
; for every u of the page (the error stays below 1/20 of a step).
STEPMUL EQU 3277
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

; --- Labels -------------------------------------------------------------------
LBMAX   EQU 48          ; characters gathered before a label line is drawn

; --- Variables (data memory) --------------------------------------------------
; Words are low byte first. Points are an X word then a Y word at an address
; divisible by 4, so that XOR 2 goes from one coordinate to the other.
SIG     EQU 20h         ; SIGVAL once bank 1 R7 holds the phases last written
SIGVAL  EQU 5Ah
HELD    EQU 21h         ; holder place in use: 0 black, 1 blue, 2 green, 3 red
FLAGS   EQU 22h         ; bit 0: relative coordinates (PR); bit 1: no pen (SP0);
                        ; bit 2: pen down (PD); bit 3: user units (SC); bit 4:
                        ; fine user units: SC's numbers and the coordinates
                        ; in 256ths (all four of SC's numbers below 100)
PBCNT   EQU 23h         ; bytes put back by PUSHB (0-2); PBC1 comes out first
ZERO4   EQU 24h         ; four bytes kept 0: the point (0, 0)
CHR     EQU 28h         ; font byte being drawn
TURNS   EQU 29h         ; pen changes still to make
CXL     EQU 2Ah         ; carriage position in steps from the origin: X, Y
CYL     EQU 2Ch         ;   (TX/TY must follow them)
TXL     EQU 2Eh         ; target of LINE in steps: X, Y
TYL     EQU 30h
SAVXL   EQU 32h         ; X to come back to after a pen change
LXL     EQU 34h         ; pen position, plotter units: X, Y
LYL     EQU 36h
NXL     EQU 38h         ; the next point, plotter units
NYL     EQU 3Ah
AXL     EQU 3Ch         ; a segment being cut at the window: A, B
AYL     EQU 3Eh
BXL     EQU 40h
BYL     EQU 42h
WXL     EQU 44h         ; the window: lower left, upper right
WYL     EQU 46h
WXH     EQU 48h
WYH     EQU 4Ah
P1XL    EQU 4Ch         ; P1, P2
P1YL    EQU 4Eh
P2XL    EQU 50h
P2YL    EQU 52h
SCX     EQU 54h         ; user units to plotter units, X: origin, user origin,
SCY     EQU 5Ch         ;   numerator, denominator (4 words); then Y
SXMIN   EQU 64h         ; SC's numbers: xmin, xmax, ymin, ymax
ESSL    EQU 6Ch         ; ES: extra cells and lines, 256ths
ESLL    EQU 6Eh
MDDL    EQU 70h         ; divisor of MULDIV
NFL     EQU 72h         ; PNUM: fraction (65536ths), sign
NNEG    EQU 74h
UPTR    EQU 78h         ; UCONV: the word, the axis record, the base
URPTR   EQU 79h
ULPTR   EQU 7Ah
ISP     EQU 7Ch         ; ISECT: P's other coordinate; SSAX: its three pointers
ISQ     EQU 7Dh
ISE     EQU 7Eh
CLIPN   EQU 7Fh         ; cuts left before a segment is given up
PINT    EQU 80h         ; PARAMS: the numbers read (7 words) ...
PFIX    EQU 8Eh         ;   and the first four in 256ths
SZMODE  EQU 96h         ; label size: 0 relative (SR), 1 absolute (SI)
SZW     EQU 97h         ;   width and height in 256ths (% or cm)
SZH     EQU 99h
SCTYP   EQU 9Bh         ; SC's type, left and bottom (percent)
SCLEFT  EQU 9Ch
SCBOT   EQU 9Dh
NSINV   EQU 9Eh         ; label direction: -sine, cosine, sine (256 is 1)
COSV    EQU 0A0h
SINV    EQU 0A2h
PBC1    EQU 0A4h        ; the bytes PUSHB put back (PBCNT counts them)
PBC2    EQU 0A5h
LBTERM  EQU 0A6h        ; the byte that ends a label
UX8     EQU 0A8h        ; font vectors, eighths of a unit: a grid column,
VX8     EQU 0ACh        ;   a grid row, the advance, the line feed (down);
ADX8    EQU 0B0h        ;   X then Y each
FX8     EQU 0B4h
ANXL    EQU 0B8h        ; where CR goes back to: X, Y
LBN     EQU 0BCh        ; characters gathered
LBI     EQU 0BDh        ; the one being drawn
LOH     EQU 0BEh        ; LO: 0 left, 1 centre, 2 right; 0 bottom, 1 middle,
LOV     EQU 0BFh        ;   2 top; +3 each for LO 11-19
; 0C0h-0CFh are shared by routines that never run at once:
GOXL    EQU 0C0h        ; labels: origin of the glyph being drawn, units
GOYL    EQU 0C2h
LOXL    EQU 0C4h        ;   origin of the label line being drawn
LOYL    EQU 0C6h
FPL     EQU 0C8h        ;   font pointer: offset, page (0 the first, 1 the second)
CEXL    EQU 0C0h        ; shapes: the centre or the first corner, units
CEYL    EQU 0C2h
V0XL    EQU 0C4h        ;   from the centre to the arc's start
V0YL    EQU 0C6h
ANGL    EQU 0C8h        ;   angle reached, sweep, chord (degrees)
SWPL    EQU 0CAh
CHDL    EQU 0CCh
SAVFL   EQU 0CEh        ;   FLAGS before the shape
SQN     EQU 0C0h        ; DI: the product ATEST compares (3 bytes)
LBBUF   EQU 0D0h        ; the label line (LBMAX bytes, up to the end of data memory)
ROTV    EQU LBBUF       ; shapes: -sine, cosine, sine of the angle drawn
WSIDE   EQU LBBUF+6     ;   the wedge's sides drawn (04h) or not (0)

; ===========================================================================
; Reset and start-up
; ===========================================================================
        ORG 0
        JMP START
        ORG 7
        RETR            ; timer interrupt: the timer is never started

START:  ANL P1,#0FEh    ; lift the pen; bit 4 stays high: not ready yet
        ; (reset has selected RB0 and MB0)
        MOV R4,#LOW(1-ORGX)
        MOV R5,#HIGH(1-ORGX)
        MOV R0,#SIG
        MOV A,@R0
        XRL A,#SIGVAL
        JZ ST_WARM
        ; Program start: the mechanism has seen no phase yet, so the first
        ; write steps neither motor, whatever it is.
        CLR A
        SEL RB1
        MOV R7,A
        SEL RB0
        MOV @R0,#SIGVAL
        DEC R4          ; column 0: -ORGX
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
ST_OUT: MOVP3 A,@A      ; A: bank 1 R7
        OUTL BUS,A
        MOV R0,#CXL
        CALL ST45
        MOV R4,#LOW(ORGY-HOMEY)
        MOV R5,#HIGH(ORGY-HOMEY)
        INC R0          ; CYL
        CALL ST45
        MOV R0,#HELD    ; HELD (the mechanism starts with the black pen),
        MOV R6,#7       ;   FLAGS, PBCNT and ZERO4 := 0
        CLR A
ST_ZERO: MOV @R0,A
        INC R0
        DJNZ R6,ST_ZERO
        SEL MB1
        CALL C_IN       ; defaults, and to the origin
        SEL MB0
        JMP MAIN


        ORG 07CBh       ; placed by pack.py
; ===========================================================================
; Host input
; ===========================================================================

; GETRAW: the next byte in A: the last one put back by PUSHB, else one from
; the host. Changes R0.
GETRAW: MOV R0,#PBCNT
        MOV A,@R0
        JZ GR_HOST
        DEC A
        MOV @R0,A
        MOV R0,#PBC2
        MOV A,@R0
        DEC R0
        XCH A,@R0       ; PBC1 := PBC2, A := PBC1
        RET
GR_HOST: ANL P1,#0EFh   ; ready
GR_WAIT: JNI GR_TAKE    ; INT high: a byte is on port 2
        JMP GR_WAIT
GR_TAKE: IN A,P2
        ORL P1,#10h     ; taken: the host drops INT before our next instruction
        RET

        ORG 037Eh       ; placed by pack.py
; GETCH: as GETRAW, passing over CR and LF. Changes R0.
GETCH:  CALL GETRAW
        XRL A,#CR
        JZ GETCH
        XRL A,#07h      ; CR XOR LF
        JZ GETCH
        XRL A,#LF
        RET

        ORG 00EFh       ; placed by pack.py
; SKIPSEP: the next byte that is not a blank, TAB or comma, in A and R0.
SKIPSEP: CALL GETCH
        MOV R0,A
        XRL A,#' '
        JZ SKIPSEP
        XRL A,#0Ch      ; ' ' XOR ',' (asm48 has no XOR operator)
        JZ SKIPSEP
        XRL A,#25h      ; ',' XOR TAB
        JZ SKIPSEP
        MOV A,R0
        RET

        ORG 0600h       ; placed by pack.py
; ESCSEQ: skips a device-control sequence; its ESC has been read.
ESCSEQ: CALL GETCH
        XRL A,#'.'
        JNZ SK_RET      ; ESC and another byte: both dropped
        CALL GETCH      ; the command character
        MOV R2,A
        MOV R3,#LOW(ESCPAR)
ES_FIND: MOV A,R3
        MOVP3 A,@A
        JZ SK_RET       ; no parameters: the command character ends it
        XRL A,R2
        JZ ES_PAR
        INC R3
        JMP ES_FIND
ES_PAR: MOV R3,#':'
        ; on into SKIPTO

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
        JNC SKIPTO
SK_BACK: MOV A,R2
; PUSHB: puts A back: the next GETRAW or GETCH gives it again. Two bytes can
; wait, so that "E" after a number can be looked past. Keeps A and CY.
PUSHB:  MOV R0,#PBC1
        XCH A,@R0
        INC R0
        MOV @R0,A       ; PBC2 := PBC1
        DEC R0
        MOV A,@R0
        MOV R0,#PBCNT
        INC @R0
SK_RET: RET


        ORG 06B1h       ; placed by pack.py
; ===========================================================================
; Character classes. Each keeps A and changes R0.
; ===========================================================================

; UPPER: small letters to capitals, other bytes unchanged; then as ISLET.
UPPER:  MOV R0,A
        ADD A,#-'a'
        JNC UP_SAME
        ADD A,#-26
        JC UP_SAME
        ADD A,#'a'+26-20h ; back, and 20h down
        MOV R0,A
UP_SAME: MOV A,R0
; ISLET: CY set for a capital letter.
ISLET:  MOV R0,A
        ADD A,#-'A'     ; CY: at least 'A'
        JNC IL_RET
        ADD A,#-26      ; CY: beyond 'Z'
        CPL C
IL_RET: MOV A,R0
        RET

        ORG 06C8h       ; placed by pack.py
; ISNUM: CY set for a byte that starts a number: sign, point or digit.
ISNUM:  MOV R0,A
        XRL A,#'+'
        JZ NU_YES
        XRL A,#06h      ; '+' XOR '-'
        JZ NU_YES
        XRL A,#03h      ; '-' XOR '.'
        JZ NU_YES
        MOV A,R0
; ISDIG: CY set for a decimal digit.
ISDIG:  MOV R0,A
        ADD A,#-'0'
        JNC ID_RET
        ADD A,#-10
        CPL C
ID_RET: MOV A,R0
        RET
NU_YES: MOV A,R0
        CLR C
        CPL C
        RET

        ORG 0200h       ; placed by pack.py
; ===========================================================================
; Numbers
; ===========================================================================

; NEXTNUM: the next parameter: CY set and the number in R5:R4 (as PNUM
; gives it), or CY clear at the end of the list, whose byte is put back.
; Changes R2, R6, R7; keeps R1 and R3.
NEXTNUM: CALL SKIPSEP
        CALL ISNUM
        JNC NN_END
        ; on into PNUM with the number's first byte
; PNUM: reads a number whose first byte is in A: an optional sign, digits,
; a fraction, an exponent (E or e with a sign or digits: 1.5e-3, 2E+02).
; R5:R4: its integer part, toward zero, held at +-32767; NFL/NFH: the
; fraction of its size in 65536ths; NNEG: 1 when it is negative. The byte
; after it is put back. CY set. Changes R2, R6, R7; keeps R1 and R3.
PNUM:   MOV R2,A
        CALL PN_ZERO
        MOV A,R2
        XRL A,#'-'
        JNZ PN_PLUS
        INC @R0         ; NNEG
        JMP PN_NEXT
PN_PLUS: XRL A,#06h     ; '-' XOR '+'
        JZ PN_NEXT
        MOV A,R2
PN_DIG: CALL ISDIG
        JNC PN_FRAC
        ADD A,#-'0'     ; R5:R4 := R5:R4 * 10 + the digit, by ten additions,
        XCH A,R4        ;   held at 7FFFh
        MOV R2,A
        MOV A,R5
        MOV R6,A        ; R6:R2 := the number
        MOV R5,#0
        MOV R7,#10
PN_M10: MOV A,R4
        ADD A,R2
        MOV R4,A
        MOV A,R5
        ADDC A,R6
        MOV R5,A
        JB7 PN_BIG      ; past 32767 (no sum reaches 65536 first)
        DJNZ R7,PN_M10
PN_NEXT: CALL GETCH
        JMP PN_DIG
PN_BIG: MOV R4,#0FFh
        MOV R5,#7Fh
        JMP PN_NEXT
PN_FRAC: XRL A,#'.'
        JNZ PN_EXP      ; A is the byte XOR '.'
        MOV R6,#LOW(FRACW)
PN_FD:  CALL GETCH
        CALL ISDIG
        JNC PN_EXPF
        ADD A,#-'0'
        JZ PN_FNX
        MOV R7,A        ; the digit times its weight, by additions
PN_FADD: MOV R0,#NFL
        MOV A,R6
        MOVP3 A,@A
        ADD A,@R0
        MOV @R0,A
        INC R0
        MOV A,R6
        INC A           ; (keeps CY)
        MOVP3 A,@A
        ADDC A,@R0
        MOV @R0,A
        DJNZ R7,PN_FADD
PN_FNX: MOV A,R6
        MOVP3 A,@A
        JZ PN_FD        ; past the fourth digit: weight 0, the rest dropped
        INC R6
        INC R6
        JMP PN_FD
PN_EXPF: XRL A,#'.'
PN_EXP: XRL A,#'.'      ; the byte after the digits
        MOV R2,A
        ANL A,#0DFh
        XRL A,#'E'
        JNZ PN_END
        CALL GETCH      ; an exponent needs a sign or digit after the E
        CALL ISNUM
        CALL PUSHB      ; (keeps CY)
        JNC PN_END      ; not one: both bytes go back, E first out
; Programs write an exponent (%g) only for sizes below 1e-4 or from 1e6 on:
; a negative one makes the number 0, a positive one the largest.
        CALL GETCH      ; the sign, if any
        MOV R6,A
PE_NX:  CALL GETCH      ; the digits are passed over
        CALL ISDIG
        JC PE_NX
        CALL PUSHB
        MOV A,R6
        XRL A,#'-'
        JNZ PN_MAX
        CALL PN_ZERO
        JMP PN_CY
PN_END: MOV A,R2         ; the byte after the number goes back
        CALL PUSHB
PN_SIGN: MOV R0,#NNEG
        MOV A,@R0
        JZ PN_CY
        CALL NEG45
PN_CY:  CLR C
        CPL C
        RET
NN_END: JMP PUSHB       ; CY is clear

; FIXNUM: R5:R4 := the number PNUM read last, in 256ths, held at +-32767
; (sizes, directions, spaces: up to 127.99). Keeps R1.
FIXNUM: CALL ABS45      ; the size
        MOV A,R5
        JNZ PN_MAX
        MOV A,R4
        JB7 PN_MAX
        MOV R5,A
        MOV R0,#NFL+1
        MOV A,@R0
        MOV R4,A
        JMP PN_SIGN
PN_MAX: MOV R4,#0FFh
        MOV R5,#7Fh
        JMP PN_SIGN

; COORDS: the coordinate pairs of PU, PD, PA and PR, each gone to at once;
; after a fine SC (FLAGS bit 4) in 256ths of a user unit. The byte that ends
; the list goes back to the main loop.
COORDS: CALL NEXTNUM
        JNC PN_CY
        CALL FINEN
        MOV R0,#NXL
        CALL ST45
        CALL NEXTNUM
        JNC PN_CY       ; an X without its Y is dropped
        CALL FINEN
        MOV R0,#NYL
        CALL ST45
        CALL MOVEPT
        JMP COORDS
; FINEN: after a fine SC, R5:R4 := the number in 256ths, as FIXNUM gives it.
FINEN:  MOV R0,#FLAGS
        MOV A,@R0
        JB4 FIXNUM
        RET

; PN_ZERO: R5:R4, NFL, NFH and NNEG := 0; R0 is left on NNEG.
PN_ZERO: CLR A
        MOV R4,A
        MOV R5,A
        MOV R0,#NFL
        MOV @R0,A
        INC R0
        MOV @R0,A
        INC R0
        MOV @R0,A
        RET

        ORG 02D3h       ; placed by pack.py
; PARAMS: reads up to R3 numbers (7 at most) into PINT, the first four
; also into PFIX in 256ths; numbers not given are 0. A := how many were
; read. Changes all of bank 0.
PARAMS: MOV R0,#PINT
        MOV R6,#22
        CLR A
PA_CLR: MOV @R0,A
        INC R0
        DJNZ R6,PA_CLR
        MOV R1,#PINT    ; where the next number goes: NEXTNUM keeps R1,
PA_LOOP: MOV A,R3       ;   and R3, how many more may come
        JZ PA_END
        DEC R3
        CALL NEXTNUM
        JNC PA_END
        MOV A,R4
        MOV @R1,A
        INC R1
        MOV A,R5
        MOV @R1,A
        INC R1
        MOV A,R1
        ADD A,#LOW(-(PINT+9))
        JC PA_LOOP      ; past the fourth
        CALL FIXNUM
        MOV A,R1
        ADD A,#PFIX-PINT-2
        MOV R0,A
        CALL ST45
        JMP PA_LOOP
PA_END: MOV A,R1
        ADD A,#LOW(-PINT)
        RR A
        RET



; ===========================================================================
; Motion
; ===========================================================================

        ORG 0747h       ; placed by pack.py
; STEPSP: (TX, TY) := the point at @R0 (plotter units, on the page) in
; steps. Changes R1-R7.
STEPSP: CALL TOSTEPS
        MOV R1,#TXL
        CALL ST67
        INC R0          ; TOSTEPS left R0 on X's high byte: Y
        CALL TOSTEPS
        MOV R1,#TYL
; ST67: the word at @R1 := R7:R6.
ST67:   MOV A,R6
        MOV @R1,A
        INC R1
        MOV A,R7
        MOV @R1,A
        RET

        ORG 0042h       ; placed by pack.py
; DRAWTO: from (LX, LY) to (NX, NY), plotter units; (LX, LY) := (NX, NY).
; With the pen down (and a pen in the holder) the part inside the window is
; drawn: the pen comes down where the line enters and lifts where it
; leaves. With the pen up the carriage goes to the point if it is inside,
; and otherwise waits for the next point inside.
DRAWTO: MOV R0,#LXL
        MOV R1,#AXL
        MOV R6,#8       ; A := L, B := N
        CALL COPY
        MOV R0,#NXL
        MOV R1,#LXL
        CALL COPY4
        MOV R0,#FLAGS
        MOV A,@R0
        ANL A,#06h
        XRL A,#04h
        JNZ SYNC        ; pen up or no pen
        CALL CLIP
        JC DR_LIFT      ; nothing of it inside
        MOV R0,#AXL
        CALL STEPSP
        IN A,P1
        JB1 DR_JUMP     ; the pen is up
        MOV R0,#TXL     ; down already, and the carriage at A: go on
        MOV R1,#CXL
        MOV R6,#4
DR_CMP: MOV A,@R0
        XRL A,@R1
        JNZ DR_JUMP
        INC R0
        INC R1
        DJNZ R6,DR_CMP
        JMP DR_DRAW
DR_JUMP: CALL PENUP
        CALL GOLINE
        CALL PHDN
DR_DRAW: MOV R0,#BXL
        CALL STLINE
        MOV R0,#LXL     ; the end was cut off: the pen lifts at the edge
        CALL OUTC
        JZ DR_RET
DR_LIFT: JMP PENUP
DR_RET: RET

; IW xll,yll,xur,yur: the window, plotter units, cut to the page; IW; is the whole page. The pen lifts.
C_IW:   MOV R3,#4
        CALL PARAMS
        XRL A,#4
        JZ IW_SET
        CALL IWDEF
        JMP SYNC
IW_SET: MOV R0,#PINT
        MOV R1,#WXL
IW_ONE: CALL LD45       ; each number held within the page
        INC R0
        MOV R2,#LOW(YMAXU)
        MOV R3,#HIGH(YMAXU)
        MOV A,R1
        JB1 IW_LX       ; the Y words sit at WYL and WYH
        MOV R2,#LOW(XMAXU)
        MOV R3,#HIGH(XMAXU)
IW_LX:  CALL CLAMP0
        MOV A,R4
        MOV @R1,A
        INC R1
        MOV A,R5
        MOV @R1,A
        INC R1
        MOV A,R1
        XRL A,#WXL+8
        JNZ IW_ONE
        ; on into SYNC

; SYNC: lifts the pen and, if (LX, LY) is inside the window, takes the
; carriage there.
SYNC:   CALL PENUP
        MOV R0,#LXL
        CALL OUTC
        JNZ DR_RET
        MOV R0,#LXL
; STLINE: the carriage to the point at @R0 (plotter units, on the page).
STLINE: CALL STEPSP
; GOLINE: LINE, called from bank 0.
GOLINE: SEL MB1
        CALL LINE
        SEL MB0
        RET

; PDDOT: PD without a point: the pen comes down where it is, if that is
; inside the window and a pen is in the holder, marking a dot.
PDDOT:  MOV R0,#FLAGS
        MOV A,@R0
        JB1 DR_RET
        MOV R0,#LXL
        CALL OUTC
        JNZ DR_RET
        IN A,P1
        JB1 PD_LOW
        RET
PD_LOW: CALL SYNC       ; the carriage is there already; lift, then lower
; PHDN: lowers the pen where the carriage stands. Lowering marks the paper:
; writing the same phases again steps nothing, but the mechanism paints the
; point under the pen.
PHDN:   ORL P1,#01h
        ANL P1,#0FDh
        SEL RB1
        MOV A,R7
        SEL RB0
        MOVP3 A,@A
        OUTL BUS,A
        RET


        ORG 0662h       ; placed by pack.py

; ===========================================================================
; Arithmetic. Words sit in register pairs, high:low; four-byte products in
; R7:R6:R5:R4.
; ===========================================================================

; TOSTEPS: R7:R6 := the word at @R0, plotter units from 0 to 16383, in steps,
; rounded (see STEPMUL); R0 is left on its high byte. Changes R1-R5.
TOSTEPS: MOV A,@R0
        ADD A,#10
        MOV R4,A
        INC R0
        MOV A,@R0
        ADDC A,#0
        MOV R5,A
        MOV R2,#LOW(STEPMUL)
        MOV R3,#HIGH(STEPMUL)
        ; on into MULU: the steps are the product's high word
; MULU: R7:R6:R5:R4 := R5:R4 * R3:R2, unsigned, by shifts and additions
; (16 rounds of about 20 instructions). Changes R1.
MULU:   CLR A
        MOV R7,A
        MOV R6,A
        MOV R1,#16
MU_LOOP: MOV A,R4
        RRC A           ; CY := the low bit
        JNC MU_SH       ; the shift takes in this clear CY
        MOV A,R6
        ADD A,R2
        MOV R6,A
        MOV A,R7
        ADDC A,R3
        MOV R7,A
MU_SH:  MOV A,R7
        RRC A
        MOV R7,A
        MOV A,R6
        RRC A
        MOV R6,A
        MOV A,R5
        RRC A
        MOV R5,A
        MOV A,R4
        RRC A
        MOV R4,A
        DJNZ R1,MU_LOOP
        RET

        ORG 068Dh       ; placed by pack.py
; MSIGN: R5:R4 := |R5:R4|, R3:R2 := |R3:R2|; F0 set when their signs
; differ.
MSIGN:  CLR F0
        MOV A,R5
        CPL A
        JB7 MS_A
        CALL NEG45
        CPL F0
MS_A:   MOV A,R3
        CPL A
        JB7 MS_RET
        CALL NEG23
        CPL F0
MS_RET: RET

; MULS: R7:R6:R5:R4 := R5:R4 * R3:R2, signed. Changes R1-R3, F0.
MULS:   CALL MSIGN
        CALL MULU
        JF0 NEG32
        RET

; NEG32: R7:R6:R5:R4 := -R7:R6:R5:R4.
NEG32:  CALL NEG45
        MOV A,R6
        CPL A
        ADDC A,#0
        MOV R6,A
        MOV A,R7
        CPL A
        ADDC A,#0
        MOV R7,A
        RET

        ORG 0400h       ; placed by pack.py
; URP: R3:R2 := the word A bytes into the axis record at URPTR.
URP:    MOV R0,#URPTR
        ADD A,@R0
        MOV R0,A
; LD23: R3:R2 := the word at @R0; R0 is left on its high byte.
LD23:   MOV A,@R0
        MOV R2,A
        INC R0
        MOV A,@R0
        MOV R3,A
        RET

; USCALE: R5:R4, a distance in user units, to plotter units through the
; axis record at URPTR: times the numerator, over the denominator. Without
; SC it stays.
USCALE: MOV R0,#FLAGS
        MOV A,@R0
        JB3 US_ON
        RET
US_ON:  MOV A,#6
        CALL URP
        CALL SETMDD
        MOV A,#4
        CALL URP
        ; on into MULDIV
; MULDIV: R5:R4 := R5:R4 * R3:R2 / the word at MDDL, signed, rounded, held
; at +-32767: the sizes multiplied, the product divided by shifts and
; subtractions (16 rounds), the sign set last. Changes R1-R3, R6, R7, F0.
MULDIV: CALL MSIGN
        CALL MULU
        MOV R0,#MDDL
        CALL LD23
        CPL A
        JB7 MD_DP
        CALL NEG23
        CPL F0
MD_DP:  MOV A,R3        ; + half the divisor, to round
        CLR C
        RRC A
        MOV R1,A
        MOV A,R2
        RRC A
        ADD A,R4
        MOV R4,A
        MOV A,R1
        ADDC A,R5
        MOV R5,A
        CLR A
        ADDC A,R6
        MOV R6,A
        CLR A
        ADDC A,R7
        MOV R7,A
        ; R5:R4 := R7:R6:R5:R4 / R3:R2, the remainder in R7:R6; a quotient
        ; of more than 16 bits (a divisor of 0 included) is held
        MOV A,R6
        CPL A
        ADD A,R2
        MOV A,R7
        CPL A
        ADDC A,R3
        JNC MD_MAX      ; R7:R6 >= divisor
        MOV R1,#16
DV_LOOP: CLR C
        MOV A,R4
        RLC A
        MOV R4,A
        MOV A,R5
        RLC A
        MOV R5,A
        MOV A,R6
        RLC A
        MOV R6,A
        MOV A,R7
        RLC A
        MOV R7,A
        JC DV_SUB       ; 17 bits: more than the divisor
        MOV A,R6
        CPL A
        ADD A,R2
        MOV A,R7
        CPL A
        ADDC A,R3
        JC DV_NEXT      ; borrow: less than the divisor
DV_SUB: MOV A,R6
        CPL A
        ADD A,R2
        CPL A
        MOV R6,A
        MOV A,R7
        CPL A
        ADDC A,R3
        CPL A
        MOV R7,A
        INC R4
DV_NEXT: DJNZ R1,DV_LOOP
        MOV A,R5
        JB7 MD_MAX
        JMP MD_SGN
MD_MAX: MOV R4,#0FFh
        MOV R5,#7Fh
MD_SGN: JF0 NEG45
        RET

; HOLDC: R5:R4 held within -16384..16383 (beyond: to +-16383), the range
; of coordinates, so that the difference of two always fits a word.
HOLDC:  MOV A,R5
        ADD A,#40h      ; bit 7: beyond, either way; bit 6 then: below
        JB7 HC_OUT
        RET
HC_OUT: MOV R4,#0FFh
        MOV R5,#3Fh
        JB6 NEG45
        RET

; ABS45: R5:R4 := |R5:R4|.
ABS45:  MOV A,R5
        JB7 NEG45
        RET
; NEG45: R5:R4 := -R5:R4 (CY set only for 0).
NEG45:  MOV A,R4
        CPL A
        ADD A,#1
        MOV R4,A
        MOV A,R5
        CPL A
        ADDC A,#0
        MOV R5,A
        RET

        ORG 01E3h       ; placed by pack.py
; SETMDD: the word at MDDL := R3:R2.
SETMDD: MOV R0,#MDDL
        MOV A,R2
        MOV @R0,A
        INC R0
        MOV A,R3
        MOV @R0,A
        RET


        ORG 07AFh       ; placed by pack.py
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

        ORG 0339h       ; placed by pack.py
; LD45: R5:R4 := the word at @R0; R0 is left on its high byte.
LD45:   MOV A,@R0
        MOV R4,A
        INC R0
        MOV A,@R0
        MOV R5,A
        RET

        ORG 078Ah       ; placed by pack.py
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

        ORG 0503h       ; placed by pack.py
; ADDSAT: R5:R4 := R5:R4 + R3:R2, held at -32768..32767. Changes R6, R7.
ADDSAT: MOV A,R5
        MOV R7,A        ; sign of the first operand
        MOV A,R4
        ADD A,R2
        MOV R4,A
        MOV A,R5
        ADDC A,R3
        MOV R5,A
        XRL A,R7
        MOV R6,A
        MOV A,R5
        XRL A,R3
        ANL A,R6
        JB7 AS_OVF      ; the sum's sign differs from both operands'
        RET
AS_OVF: MOV A,R7        ; 7FFFh, or 8000h for a negative sign
        RL A
        ANL A,#1
        DEC A
        MOV R4,A
        XRL A,#80h
        MOV R5,A
        RET

        ORG 0797h       ; placed by pack.py
; ADDTO: the word at @R0 += R3:R2, held as ADDSAT holds it. Changes R4-R7.
ADDTO:  CALL LD45
        CALL ADDSAT
        DEC R0
; ST45: the word at @R0 := R5:R4; R0 is left on its high byte.
ST45:   MOV A,R4
        MOV @R0,A
        INC R0
        MOV A,R5
        MOV @R0,A
        RET


        ORG 07BAh       ; placed by pack.py
; ===========================================================================
; The window
; ===========================================================================

; SLT: CY set when the word at @R0 is less than the word at @R1, signed.
; Changes R7; leaves R0 and R1 on the high bytes.
SLT:    MOV A,@R0
        CPL A
        ADD A,@R1
        INC R0
        INC R1
        MOV A,@R1
        XRL A,#80h      ; signed order as unsigned: flip the sign bits
        MOV R7,A
        MOV A,@R0
        CPL A
        XRL A,#80h
        ADDC A,R7
        RET

        ORG 0758h       ; placed by pack.py
; OUTC: the point at @R0 against the window, in A: bit 0 left of it, bit 1
; right, bit 2 below, bit 3 above; 0 inside. CY clear. Changes R1-R3, R7.
OUTC:   MOV A,R0
        MOV R2,A
        MOV R3,#0
        ADD A,#2
        MOV R1,A        ; above: WYH < P.y
        MOV R0,#WYH
        CALL OC_BIT
        MOV A,R2        ; below: P.y < WYL
        ADD A,#2
        MOV R0,#WYL
        CALL OC_YX
        MOV A,R2        ; right: WXH < P.x
        MOV R1,A
        MOV R0,#WXH
        CALL OC_BIT
        MOV R0,#WXL     ; left: P.x < WXL
        MOV A,R2
OC_YX:  XCH A,R0        ; R0 := the point's word, R1 := the window's
        MOV R1,A
; OC_BIT: the code in R3 and A shifted up, SLT's answer as its bit 0.
OC_BIT: CALL SLT
        MOV A,R3
        RLC A
        MOV R3,A
        RET

        ORG 048Fh       ; placed by pack.py
; CLIP's answers (CY clear from OUTC: inside, set: outside).
CP_IN:  RET
CP_OUT: CPL C
        RET
; CLIP: cuts the segment from A to B at the window (Cohen and Sutherland):
; an end outside is moved along the line onto the edge it lies beyond, until
; both are inside. CY set when no part of the segment is inside.
CLIP:   MOV R0,#CLIPN
        MOV @R0,#-9     ; each cut settles one edge: 8 are plenty
CP_LOOP: MOV R0,#AXL
        CALL OUTC
        MOV R6,A        ; A's code (OUTC keeps R6)
        MOV R0,#BXL
        CALL OUTC
        MOV R2,A        ; B's code
        ORL A,R6
        JZ CP_IN
        MOV A,R2
        ANL A,R6
        JNZ CP_OUT      ; both beyond the same edge
        MOV R0,#CLIPN
        INC @R0
        MOV A,@R0
        JZ CP_OUT
        MOV R0,#AXL     ; the end to move: A if it is outside, else B
        MOV R1,#BXL
        MOV A,R6
        JNZ CP_CUT
        MOV A,R0
        XCH A,R1
        MOV R0,A
        MOV A,R2
CP_CUT: MOV R6,#WXL     ; A: its code
        JB0 CP_GO
        MOV R6,#WXH
        JB1 CP_GO
        INC R0          ; beyond a horizontal edge: Y is the coordinate set
        INC R0
        INC R1
        INC R1
        MOV R6,#WYL
        JB2 CP_GO
        MOV R6,#WYH
CP_GO:                  ; on into ISECT, not a call: the stack is full here
; ISECT: moves the end P (its coordinate across the edge at @R0) onto the
; edge whose value is at @R6, along the line to the other end Q (@R1):
; P.other += (Q.other - P.other) * (E - P.main) / (Q.main - P.main). The
; other coordinate of a point is at the address XOR 2. Goes on with CLIP.
ISECT:  MOV A,R0        ; R0 := Q, R1 := P
        XCH A,R1
        MOV R0,A
        CALL SUB16      ; Q.main - P.main
        MOV A,R0        ; on Q's high byte: (Q + 1) XOR 3 is Q XOR 2
        XRL A,#3
        MOV R7,A        ; Q.other
        CALL SETMDD
        MOV A,R6
        MOV R0,A
        DEC R1
        CALL SUB16      ; E - P.main
        MOV A,R2
        MOV R4,A
        MOV A,R3
        MOV R5,A
        DEC R0          ; P.main := E: it is not needed any more
        DEC R1
        MOV A,@R0
        MOV @R1,A
        INC R0
        INC R1
        MOV A,@R0
        MOV @R1,A
        MOV A,R1        ; on P's high byte
        XRL A,#3
        MOV R1,A        ; P.other
        MOV R0,#ISP
        MOV @R0,A
        MOV A,R7
        MOV R0,A
        CALL SUB16      ; Q.other - P.other
        CALL MULDIV
        MOV A,R4
        MOV R2,A
        MOV A,R5
        MOV R3,A
        MOV R0,#ISP
        MOV A,@R0
        MOV R0,A
        CALL ADDTO
        JMP CP_LOOP

        ORG 07E2h       ; placed by pack.py
; MOVEPT: goes to (NX, NY), user units or plotter units, absolute or
; relative as PA and PR left it.
MOVEPT: CALL TOPLOT
        CALL DRAWTO
; SETANC: the point CR goes back to := (LX, LY).
SETANC: MOV R0,#LXL
        MOV R1,#ANXL
; COPY4: 4 bytes from @R0 on to @R1 on; COPY: R6 bytes.
COPY4:  MOV R6,#4
COPY:   MOV A,@R0
        MOV @R1,A
        INC R0
        INC R1
        DJNZ R6,COPY
        RET

        ORG 077Bh       ; placed by pack.py
; SETPTR: UPTR, URPTR, ULPTR := R0, R1, R6; R0 is kept.
SETPTR: MOV A,R0
        MOV R0,#UPTR
        MOV @R0,A
        INC R0
        MOV A,R1
        MOV @R0,A
        INC R0
        MOV A,R6
        MOV @R0,A
        MOV R0,#UPTR
        MOV A,@R0
        MOV R0,A
        RET

        ORG 051Dh       ; placed by pack.py
; TOPLOT: (NX, NY) to plotter units in place, as MOVEPT takes it: TP_GO
; with F1 set by PA and PR (set: relative). Changes F1.
TOPLOT: CLR F1
        MOV R0,#FLAGS
        MOV A,@R0
        CPL A
        JB0 TP_GO
        CPL F1          ; F1: relative
TP_GO:  MOV R0,#NXL
        MOV R1,#SCX
        MOV R6,#LXL
        CALL UCONV
        MOV R0,#NYL
        MOV R1,#SCY
        MOV R6,#LYL
; UCONV: the word at @R0, an X or Y in user units, to plotter units in its
; place, through the axis record at R1 (see SCX); held to the coordinate
; range. With F1 set a relative move: the word at @R6 plus it, scaled.
; Else absolute; without SC the number is plotter units already.
UCONV:  JF1 UC_GO
        MOV A,R1
        MOV R6,A        ; absolute: the base is the record's origin
UC_GO:  CALL SETPTR
        CALL LD45
        JF1 UR_GO
        MOV R0,#FLAGS
        MOV A,@R0
        CPL A
        JB3 UT_END      ; no SC
        MOV A,#2
        CALL URP
        CALL NEG23
        CALL ADDSAT     ; - user origin
UR_GO:  CALL USCALE
        MOV R0,#ULPTR
        MOV A,@R0
        MOV R0,A
        CALL LD23
        CALL ADDSAT     ; + the base
UT_END: CALL HOLDC
        MOV R0,#UPTR
        MOV A,@R0
        MOV R0,A
        JMP ST45

        ORG 07F3h       ; placed by pack.py
; BIG: CY set when the word at @R0 is 100 or more in size.
BIG:    CALL LD45
        CALL ABS45
        MOV A,R5
        ADD A,#0FFh
        JC BG_RET
        MOV A,R4
        ADD A,#-100
BG_RET: RET

        ORG 00DEh       ; placed by pack.py

; IPDEF: P1 and P2 as IN leaves them.
IPDEF:  MOV R0,#P1XL
        JMP ID_8
; IWDEF: the window is the whole page.
IWDEF:  MOV R0,#WXL
ID_8:   MOV R6,#8
RD_L:   MOV A,R0        ; DEFWIN and DEFP1 lie as WXL to P2YL do
        ADD A,#LOW(DEFWIN-WXL)
        MOVP3 A,@A
        MOV @R0,A
        INC R0
        DJNZ R6,RD_L
        RET

        ORG 06E4h       ; placed by pack.py
; CLAMP0: R5:R4 held within 0..R3:R2.
CLAMP0: MOV A,R5
        JB7 C0_ZERO
        MOV A,R2        ; CPL(limit) + value carries when value > limit
        CPL A
        ADD A,R4
        MOV A,R3
        CPL A
        ADDC A,R5
        JNC C0_RET
        MOV A,R2
        MOV R4,A
        MOV A,R3
        MOV R5,A
C0_RET: RET
C0_ZERO: CLR A
        MOV R4,A
        MOV R5,A
        RET

        ORG 055Dh       ; placed by pack.py
; SP n (no number: 0).
C_SP:   CALL NEXTNUM
        JC SELPEN
        CLR A
        MOV R4,A
        MOV R5,A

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
        ANL A,#3        ; place wanted
        MOV R0,#HELD
        XCH A,@R0       ; HELD := place wanted; A := place held
        CPL A           ; each turn takes the holder one place down:
        ADD A,@R0       ; held - wanted turns
        CPL A
        ANL A,#3
        JZ SP_RET
        MOV R0,#TURNS
        MOV @R0,A
        MOV R0,#CXL     ; the trips go along the current row: TY is CY,
        MOV R1,#SAVXL   ;   as every LINE leaves them
        MOV R6,#2
        CALL COPY
SP_TURN: MOV A,#LOW(ZONEIN)
        CALL SP_GO      ; into the zone: the holder turns
        MOV R0,#TURNS
        MOV A,@R0
        DEC A
        MOV @R0,A
        JZ SP_BACK
        MOV A,#LOW(ZONEOUT)
        CALL SP_GO      ; out of the zone: the next trip in turns it again
        JMP SP_TURN
SP_BACK: MOV R0,#SAVXL
        CALL LD45
        JMP GOLX
SP_GO:  MOV R4,A        ; ZONEIN and ZONEOUT share their high byte
        MOV R5,#HIGH(ZONEIN)
; GOLX: LINEX, called from bank 0.
GOLX:   SEL MB1
        CALL LINEX
        SEL MB0
        RET
SP_NONE: MOV A,@R0
        ORL A,#02h
        MOV @R0,A
SP_RET: RET


; ===========================================================================
; Main loop: one instruction at a time
; ===========================================================================
        ORG 100h
MAIN:   CALL M_ONE
        SEL MB0         ; handlers in bank 1 return with MB1 selected
        JMP MAIN
M_ONE:  CALL GETCH
        CALL UPPER
        JC M_LET
        XRL A,#ESC
        JNZ M_RET       ; ';' and whatever else stands between instructions
        JMP ESCSEQ
M_LET:  MOV R3,A        ; first letter: GETCH and UPPER keep R3
        CALL GETCH
        CALL UPPER
        JC M_PAIR
        JMP PUSHB       ; a lone letter: read its follower again

; Looks the mnemonic up in CMDTAB (in this page) and jumps to its handler
; through the handler's stub, also in this page: the handler returns to
; MAIN.
M_PAIR: MOV R2,A        ; second letter
        MOV R4,#LOW(CMDTAB)
M_FIND: MOV A,R4
        MOVP A,@A
        JZ M_UNK
        INC R4
        XRL A,R3
        JNZ M_N2
        MOV A,R4
        MOVP A,@A
        INC R4
        XRL A,R2
        JNZ M_N1
        MOV A,R4        ; JMPP jumps to the byte this points at
        JMPP @A
M_N2:   INC R4
M_N1:   INC R4
        JMP M_FIND
M_UNK:  MOV R3,#';'     ; anything else is skipped (PW, LT, VS, OE, ...)
        JMP SKIPTO

H_IN:   SEL MB1
        JMP C_IN
H_SP:
        JMP C_SP
; The handlers short enough to sit in this page themselves.
; PDDOT reads only the no-pen bit of FLAGS: it may come before the pen bit.
C_PU:   CALL PENUP
        MOV A,#0FBh
        JMP PU_AND
C_PA:   MOV A,#0FEh
PU_AND: MOV R0,#FLAGS
        ANL A,@R0
        JMP PU_ST
C_PD:   CALL PDDOT
        MOV A,#04h
        JMP PU_OR
C_PR:   MOV A,#01h
PU_OR:  MOV R0,#FLAGS
        ORL A,@R0
PU_ST:  MOV @R0,A
        JMP COORDS
; DT t: the byte t ends labels; DT; brings back ETX.
C_DT:   CALL GETRAW
        MOV R0,#LBTERM
        MOV @R0,A
        XRL A,#';'
        JNZ M_RET
        MOV @R0,#ETX
M_RET:  RET
H_IP:   SEL MB1
        JMP C_IP
H_SC:   SEL MB1
        JMP C_SC
H_IW:
        JMP C_IW
H_SI:   SEL MB1
        JMP C_SI
H_SR:   SEL MB1
        JMP C_SR
H_DI:   SEL MB1
        JMP C_DI

H_LO:   JMP C_LO
H_LB:   SEL MB1
        JMP C_LB
H_CI:   SEL MB1
        JMP C_CI
H_EA:   SEL MB1
        JMP C_EA
H_ER:   SEL MB1
        JMP C_ER
H_AA:   SEL MB1
        JMP C_AA
H_AR:   SEL MB1
        JMP C_AR
H_EW:   SEL MB1
        JMP C_EW
H_CP:   SEL MB1
        JMP C_CP
H_ES:   JMP C_ES
H_DR:   SEL MB1
        JMP C_DR

; Two letters and the low byte of the stub, three bytes an entry; 0 ends it.
CMDTAB: DB 'P','A',LOW(C_PA)
        DB 'P','D',LOW(C_PD)
        DB 'P','U',LOW(C_PU)
        DB 'P','R',LOW(C_PR)
        DB 'L','B',LOW(H_LB)
        DB 'S','P',LOW(H_SP)
        DB 'L','O',LOW(H_LO)
        DB 'I','N',LOW(H_IN)
        DB 'D','T',LOW(C_DT)
        DB 'I','P',LOW(H_IP)
        DB 'S','C',LOW(H_SC)
        DB 'I','W',LOW(H_IW)
        DB 'S','I',LOW(H_SI)
        DB 'S','R',LOW(H_SR)
        DB 'D','I',LOW(H_DI)
        DB 'C','I',LOW(H_CI)
        DB 'E','A',LOW(H_EA)
        DB 'R','A',LOW(H_EA)    ; filled: drawn as the outline
        DB 'E','R',LOW(H_ER)
        DB 'R','R',LOW(H_ER)
        DB 'A','A',LOW(H_AA)
        DB 'A','R',LOW(H_AR)
        DB 'E','W',LOW(H_EW)
        DB 'W','G',LOW(H_EW)    ; filled: drawn as the outline
        DB 'C','P',LOW(H_CP)
        DB 'E','S',LOW(H_ES)
        DB 'D','R',LOW(H_DR)
        DB 0

; ===========================================================================
; Tables in page 3, read with MOVP3 from anywhere
; ===========================================================================
        ORG 300h
; Phase state (bank 1 R7, Y in bits 5-4, X in bits 1-0) to BUS value: the
; phases 5h, 6h, 0Ah, 9h on each nibble. Other tables fill the gaps.
PHASES: DB 55h,56h,5Ah,59h
; Weights of the first four fraction digits in 65536ths; 0 ends them.
FRACW:  DB LOW(6554),HIGH(6554),LOW(655),HIGH(655),66,0,7,0,0,0
        ORG PHASES+10h
        DB 65h,66h,6Ah,69h
; Device-control commands that take parameters, ended by ':'.
ESCPAR: DB '@','H','I','M','N','T',0
        ORG PHASES+20h
        DB 0A5h,0A6h,0AAh,0A9h
; Label origins (LO): half grid columns by LOH (left, centre, right; then
; the same for LO 11-19, half a character further out), half rows by LOV.
LOCOL:  DB 0,-4,-8,4,0,-12
LOROW:  DB 0,-6,-12,6,0,-18
        ORG PHASES+30h
        DB 95h,96h,9Ah,99h

; PENUP: lifts the pen. Bit 1 goes high before bit 0 goes low: with both
; low the solenoid would hold the pen down.
PENUP:  ORL P1,#02h
        ANL P1,#0FEh
        RET

        ORG 340h
; sin(d) for d = 0, 2, .. 90 degrees, 256 for 1 (255 at most; SINE gives 90
; itself, and takes an odd angle halfway between its neighbours).
SINTAB:
        DB 0,9,18,27,36,44,53,62,71,79,88,96,104,112,120,128
        DB 136,143,150,158,165,171,178,184,190,196,202,207,212,217,222,226
        DB 230,234,237,241,243,246,248,250,252,254,255,255,255,255
; The window and P1, P2 after IN (WXL to P2YL in data memory).
DEFWIN: DB 0,0,0,0,LOW(XMAXU),HIGH(XMAXU),LOW(YMAXU),HIGH(YMAXU)
DEFP1:  DB LOW(P1XDEF),HIGH(P1XDEF),LOW(P1YDEF),HIGH(P1YDEF)
        DB LOW(P2XDEF),HIGH(P2XDEF),LOW(P2YDEF),HIGH(P2YDEF)


        ORG 0B88h       ; placed by pack.py

; LINEX: moves along X to R5:R4 steps (TY stays).
LINEX:  MOV R0,#TXL
        CALL ST45F
        ; on into LINE
; LINE: a straight line from (CX, CY) to (TX, TY), in steps, by Bresenham's
; walk: every step moves the major axis, and the minor one too whenever the
; error term goes below zero. A step of both is one write, so the mechanism
; draws it as one diagonal. (CX, CY) becomes (TX, TY).
LINE:   MOV R0,#TXL     ; X, then Y: the way along it and its step
        MOV R1,#CXL
        MOV R6,#2
        MOV R7,#0       ; the diagonal step, built up: X's code, then Y's
        SEL MB0
LN_AX:  CALL SUB16      ; R3:R2 := T - C; R0, R1 are left on the high bytes
        INC R0          ; (on to Y)
        INC R1
        MOV A,R3
        CPL A
        JB7 LN_FWD
        INC R7          ; back: 3 (XMINUS)
        INC R7
        CALL NEG23
LN_FWD: INC R7          ; forward: 1 (XPLUS); X's code moves up to bits 5-4
        MOV A,R7        ;   as Y's comes in below it
        SWAP A
        MOV R7,A
        MOV A,R2        ; R5:R4 := |d|; the way before (|dx|) to R3:R2
        XCH A,R4
        MOV R2,A
        MOV A,R3
        XCH A,R5
        MOV R3,A
        DJNZ R6,LN_AX
        MOV R0,#TXL     ; C := T: the walk needs no position, the target is
        MOV R1,#CXL     ;   current
        CALL COPY4
        ; the axis with the longer way is the major one
        MOV A,R2
        CPL A
        ADD A,R4
        MOV A,R3
        CPL A
        ADDC A,R5       ; CY: |dy| > |dx|
        JC LN_STEP
        MOV A,R2        ; X major: swap, so that R5:R4 is the major way
        XCH A,R4
        MOV R2,A
        MOV A,R3
        XCH A,R5
        MOV R3,A
LN_STEP: MOV A,R7
        SEL RB1
        MOV R5,A        ; bank 1 R5: the diagonal step
        ANL A,#0Fh      ; X's step
        JNC LN_MAJ
        XRL A,R5        ; the diagonal less X's step: Y's
LN_MAJ: MOV R6,A        ; bank 1 R6: the major-axis step
        SEL RB0
        MOV A,R4        ; step count: R0 low, R1 high; R1 is one more unless
        MOV R0,A        ;   the low byte is 0, as the two DJNZ below count
        ADD A,#0FFh     ; CY: low byte not 0
        MOV A,R5
        ADDC A,#0
        JZ LN_RET       ; nowhere to go
        MOV R1,A
        ; bank 0: R5:R4 major way, R3:R2 minus the minor way, R7:R6 error
        CALL NEG23
        SEL MB1
        CLR C           ; error starts at half the major way
        MOV A,R5
        RRC A
        MOV R7,A
        MOV A,R4
        RRC A
        MOV R6,A
LN_LOOP: MOV A,R6       ; error -= minor
        ADD A,R2
        MOV R6,A
        MOV A,R7
        ADDC A,R3
        MOV R7,A
        JB7 LN_DIAG
        SEL RB1
        MOV A,R7
        ADD A,R6        ; major axis only
        JMP LN_OUT
LN_DIAG: MOV A,R6       ; error += major
        ADD A,R4
        MOV R6,A
        MOV A,R7
        ADDC A,R5
        MOV R7,A
        SEL RB1
        MOV A,R7
        ADD A,R5        ; both axes
LN_OUT: ANL A,#PHMASK
        MOV R7,A        ; saved before the write: see ST_WARM
        MOVP3 A,@A
        OUTL BUS,A
        SEL RB0
        DJNZ R0,LN_LOOP
        DJNZ R1,LN_LOOP
LN_RET: RET

        ORG 0D0Ch       ; placed by pack.py
; IN: the start-up state, also run once at start-up. The pen goes home
; before it is changed: the trips into the pen-change zone are short there.
C_IN:   MOV R0,#FLAGS
        MOV @R0,#0      ; absolute plotter units, a pen, pen up
        MOV R0,#LBTERM
        MOV @R0,#ETX
        SEL MB0
        CALL IPDEF
        CALL IWDEF
        SEL MB1
        CLR A           ; LO 1
        MOV R0,#LOH
        MOV @R0,A
        INC R0
        MOV @R0,A
        MOV R0,#ZERO4   ; no extra space
        MOV R1,#ESSL
        CALL COPY4F
        CALL SRDEF
        CALL DI_D       ; along X; the font vectors
        MOV R0,#ZERO4   ; the pen at the origin
        MOV R1,#LXL
        CALL COPY4F
        SEL MB0
        CALL SETANC
        CALL SYNC
        MOV R4,#1
        MOV R5,#0
        CALL SELPEN
        SEL MB1
        RET

        ORG 0EC3h       ; placed by pack.py
; ===========================================================================
; Instructions: scaling and the window
; ===========================================================================

; IP [p1x,p1y[,p2x,p2y]]: P1 and P2; with P1 alone P2 moves with it; IP;
; brings back the defaults.
C_IP:   MOV R3,#4
        CALL PARAMSF
        JZ IP_D
        ADD A,#-2
        JNC IP_RET      ; a lone number: nothing
        MOV R6,#8
        JB1 IP_CP       ; four (A 2); two or three (A 0, 1): P1 alone
        MOV R0,#PINT
        MOV R1,#P1XL
        CALL IP_AX
        MOV R0,#PINT+2
        INC R1          ; (left on P1X's high byte)
        CALL IP_AX
        MOV R6,#4
IP_CP:  MOV R0,#PINT
        MOV R1,#P1XL
        CALL COPYF
        JMP IP_SET
IP_D:   SEL MB0
        CALL IPDEF
        SEL MB1
IP_SET: CALL SCSET
        JMP LBSET
; IP_AX: on one axis, P2 += the number at @R0 - the word of P1 at @R1.
IP_AX:  CALL SUB16F
        MOV A,R1        ; on P1's high byte: P2 is 3 bytes on
        ADD A,#3
        MOV R0,A
        SEL MB0
        CALL ADDTO
        SEL MB1
IP_RET: RET

        ORG 0A00h       ; placed by pack.py
; SC xmin,xmax,ymin,ymax[,type[,left,bottom]]: user units, P1 being (xmin,
; ymin) and P2 (xmax, ymax); type 1 makes a unit as long on Y as on X, the
; axis with room to spare placed left (bottom) percent into it, 50 when not
; given. SC xmin,xfactor,ymin,yfactor,2: P1 is (xmin, ymin), a unit factor
; plotter units. SC; goes back to plotter units.
C_SC:   MOV R0,#FLAGS
        MOV A,@R0
        ANL A,#0E7h
        MOV @R0,A
        MOV R3,#7
        CALL PARAMSF
        ADD A,#-4
        JNC SC_RET
        MOV R0,#PINT+12 ; left and bottom not given: 50
        ADD A,#-3
        JC SC_LB
        MOV @R0,#50
        INC A
        JZ SC_LB        ; six numbers: the left one given
        MOV R0,#PINT+10
        MOV @R0,#50
SC_LB:  MOV R0,#PINT
        MOV R1,#SXMIN
        MOV R6,#8
        CALL COPYF
        MOV R1,#SCTYP   ; type, left and bottom, a byte each (R0 is on the type)
        MOV R6,#3
SC_B:   MOV A,@R0
        MOV @R1,A
        INC R0
        INC R0
        INC R1
        DJNZ R6,SC_B
SC_2:   MOV R7,#08h     ; FLAGS' user-unit bits
        MOV R0,#SCTYP   ; type 2: the factors in 256ths
        MOV A,@R0
        XRL A,#2
        JNZ SC_FINE
        MOV R0,#PFIX+2
        MOV R1,#SXMIN+2
        MOV R6,#2
        CALL COPYF
        MOV R0,#PFIX+6
        MOV R1,#SXMIN+6
        MOV R6,#2
        CALL COPYF
        JMP SC_ON
        ; Types 0 and 1 with all four numbers below 100 in size: fine user
        ; units, SC's numbers and the coordinates in 256ths, so that their
        ; fractions count.
SC_FINE: MOV R0,#PINT
        MOV R6,#4
SC_F:   SEL MB0
        CALL BIG
        SEL MB1
        JC SC_ON
        INC R0
        DJNZ R6,SC_F
        MOV R0,#PFIX
        MOV R1,#SXMIN
        MOV R6,#8
        CALL COPYF
        MOV R7,#18h
SC_ON:  MOV R0,#FLAGS
        MOV A,@R0
        ORL A,R7
        MOV @R0,A
        JMP SCSET
SC_RET: RET

        ORG 0982h       ; placed by pack.py
; SCSET: the axis records from SC's numbers and P1, P2.
SCSET:  MOV R0,#FLAGS
        MOV A,@R0
        JB3 SS_ON
        RET
SS_ON:  MOV R0,#SCX
        MOV R1,#SXMIN
        MOV R6,#P1XL
        CALL SSAX
        MOV R0,#SCY
        MOV R1,#SXMIN+4
        MOV R6,#P1YL
        CALL SSAX
        MOV R0,#SCTYP
        MOV A,@R0
        XRL A,#1
        JNZ SS_RET
        SEL MB0
        CALL ISO
        SEL MB1
SS_RET: RET
; SSAX: one axis record (at R0) from SC's minimum and maximum (at R1) and
; P1 (at R6; P2 4 bytes on): origin P1, user origin the minimum, scale
; (P2 - P1) / (max - min).
SSAX:   MOV A,R0
        MOV R2,A
        MOV R0,#ISP
        MOV @R0,A
        INC R0
        MOV A,R1
        MOV @R0,A
        INC R0
        MOV A,R6
        MOV @R0,A
        MOV R0,A
        MOV A,R2
        MOV R1,A
        MOV R6,#2
        CALL COPYF       ; origin := P1
        MOV R0,#ISQ
        MOV A,@R0
        MOV R0,A
        MOV R6,#2
        CALL COPYF       ; user origin := min
        MOV R0,#SCTYP   ; type 2: the factor given, over 256
        MOV A,@R0
        XRL A,#2
        JNZ SA_T0
        MOV R0,#ISQ
        MOV A,@R0
        ADD A,#2
        MOV R0,A
        MOV R6,#2
        CALL COPYF       ; (R1 is on the numerator)
        MOV R2,#0
        MOV R3,#1
        JMP SA_DEN
SA_T0:
        MOV R0,#ISE
        MOV A,@R0
        MOV R1,A
        ADD A,#4
        MOV R0,A
        CALL SUB16F      ; P2 - P1
        MOV R0,#ISP
        MOV A,@R0
        ADD A,#4
        MOV R0,A
        CALL ST23
        MOV R0,#ISQ
        MOV A,@R0
        MOV R1,A
        ADD A,#2
        MOV R0,A
        CALL SUB16F      ; max - min
        MOV A,R2
        ORL A,R3
        JNZ SA_DEN
        INC R2          ; max = min: one unit, not a division by 0
SA_DEN: MOV R0,#ISP
        MOV A,@R0
        ADD A,#6
        MOV R0,A
ST23:   MOV A,R2        ; the word at @R0 := R3:R2
        MOV @R0,A
        INC R0
        MOV A,R3
        MOV @R0,A
        RET

        ORG 0633h       ; placed by pack.py
; LO n: where the label stands to its start point: 1-9 (1 lower left,
; 2 middle left, 3 upper left, 4-6 centred, 7-9 right), 11-19 the same
; half a character further out. Anything else is 1.
C_LO:   CALL NEXTNUM
        JNC LO_1        ; no number
        MOV A,R5
        JNZ LO_1        ; 256 and more, or below 0
        MOV A,R4
        DEC A           ; n - 1
        MOV R2,A
        ADD A,#-19      ; CY: 0, or 20 and more
        MOV A,R2
        JNC LO_T
LO_1:   CLR A
LO_T:   ADD A,#LOW(LOTAB)
        MOVP A,@A
        MOV R0,#LOV     ; LOV from the low nibble, LOH from the high one
        MOV @R0,#0
        XCHD A,@R0
        SWAP A
        DEC R0
        MOV @R0,A
        RET
; By n - 1: along (0 left, 1 centre, 2 right) and up (0 bottom, 1 middle,
; 2 top), 3 more each for 11-19; 10 is as 1.
LOTAB:  DB 00h,01h,02h,10h,11h,12h,20h,21h,22h,00h
        DB 33h,34h,35h,43h,44h,45h,53h,54h,55h


        ORG 0FE6h       ; placed by pack.py

; ===========================================================================
; Instructions: label size, direction, spacing and origin
; ===========================================================================

; SI w,h: characters w cm wide and h cm high; SI; as after IN.
C_SI:   MOV A,#1
        JMP SZ_RD

; SR w,h: characters w percent of P2 - P1 across and h percent up; SR; as
; after IN (0.75, 1.5).
C_SR:   CLR A
SZ_RD:  MOV R0,#SZMODE
        MOV @R0,A
        CALL PARAMS2F
        XRL A,#2
        JNZ SR_D
        MOV R0,#PFIX
        MOV R1,#SZW
        CALL COPY4F
        JMP LBSET
SR_D:   CALL SRDEF
        JMP LBSET

        ORG 0C89h       ; placed by pack.py
; CP cells,lines: the pen moved that many character cells along the label
; direction and lines up (down when negative), lifted; CP; a carriage
; return and a line feed, as in a label.
C_CP:   CALL PARAMS2F
        JNZ CP_MV
        CALL CRET
        CALL LFEED
        JMP CP_END
CP_MV:  MOV R2,#0       ; 256ths times eighths of a unit
        MOV R3,#8
        CALL SETMDDF
        MOV R0,#PFIX
        CALL LD45F
        MOV R6,#ADX8
        CALL CP_ADD
        MOV R0,#PFIX+2
        CALL LD45F
        SEL MB0
        CALL NEG45      ; the line feed goes down
        SEL MB1
        MOV R6,#FX8
        CALL CP_ADD
CP_END: SEL MB0
        JMP SYNC
CP_ADD: MOV R0,#LXL
        MOV R1,#LXL
        JMP VSCALE


        ORG 0DE4h       ; placed by pack.py
; SRDEF: the size after IN. Changes A.
SRDEF:  MOV R0,#SZMODE
        CLR A
        MOV @R0,A
        INC R0
        MOV @R0,#LOW(192)       ; 0.75
        INC R0
        MOV @R0,A               ; HIGH(192)
        INC R0
        MOV @R0,#LOW(384)       ; 1.5
        INC R0
        MOV @R0,#HIGH(384)
        RET

        ORG 0C46h       ; placed by pack.py
; DI run,rise: labels along that direction; DI; along X.
C_DR:   CLR F0
        CPL F0
        JMP DI_GO
C_DI:   CLR F0          ; (F0 outlasts PARAMS)
DI_GO:  CALL PARAMS2F
        XRL A,#2
        JNZ DI_D
        MOV R0,#PINT    ; the numbers as they are if one is 100 or more,
        SEL MB0
        CALL BIG        ; else in 256ths, for the fraction's sake
        SEL MB1
        JC DI_SET
        MOV R0,#PINT+2
        SEL MB0
        CALL BIG
        SEL MB1
        JC DI_SET
        MOV R0,#PFIX
        MOV R1,#PINT
        CALL COPY4F
DI_SET: JF0 DR_SET
DI_AT:  SEL MB0
        CALL ATAN
        SEL MB1
        JMP DI_ST
DI_D:   CLR A
        MOV R4,A
        MOV R5,A
DI_ST:  MOV R0,#NSINV
        CALL TRIG
        JMP LBSET
; DR run,rise: as DI, the numbers taken as percentages of P2 - P1: the
; direction follows the page's proportions. DR; along X.
DR_SET: MOV R2,#0       ; the numbers times P2 - P1, over 16384
        MOV R3,#40h
        SEL MB0
        CALL SETMDD
        CLR A
        CALL DRAX
        MOV A,#2
        CALL DRAX
        SEL MB1
        JMP DI_AT


        ORG 0904h       ; placed by pack.py
; LBSET: the font vectors (eighths of a unit) from size, direction, P1
; and P2: a grid column (a quarter of the width) along the direction, a
; grid row (a sixth of the height) across it, the advance and the line feed.
LBSET:  MOV R0,#SZMODE
        MOV A,@R0
        JZ LS_REL
        MOV A,#2        ; SI: cm in 256ths * 400 * 8 / 256
        CALL SETMDA
        MOV R2,#25
        MOV R3,#0
        MOV R0,#SZW
        CALL LS_SZ
        MOV R0,#PINT+8
        CALL ST45F
        MOV R2,#25
        MOV R3,#0
        JMP LS_H
LS_REL: MOV R2,#LOW(3200)       ; SR: percent in 256ths * 8 / 25600
        MOV R3,#HIGH(3200)
        CALL SETMDDF
        MOV R0,#P2XL
        MOV R1,#P1XL
        CALL SUB16F
        MOV R0,#SZW
        CALL LS_SZ
        MOV R0,#PINT+8
        CALL ST45F
        MOV R0,#P2YL
        MOV R1,#P1YL
        CALL SUB16F
LS_H:   MOV R0,#SZH
        CALL LS_SZ
        MOV R6,#6       ; a row: a sixth of the height
        CALL LS_DIV
        MOV R6,#NSINV
        MOV R0,#VX8
        CALL VMUL8
        MOV R0,#PINT+8  ; a column: a quarter of the width
        CALL LD45F
        MOV R6,#4
        CALL LS_DIV
        MOV R6,#COSV
        MOV R0,#UX8
        CALL VMUL8
        MOV R4,#6       ; the advance: 6 columns
        MOV R5,#0
        MOV R6,#UX8
        MOV R0,#ADX8
        CALL VMUL1
        MOV R4,#LOW(-12)        ; the line feed: 12 rows down
        MOV R5,#HIGH(-12)
        MOV R6,#VX8
        MOV R0,#FX8
        CALL VMUL1
        MOV R0,#ESSL    ; both stretched by ES: times 1 + the extra
        MOV R6,#ADX8
        CALL LS_ES
        MOV R0,#ESLL
        MOV R6,#FX8
LS_ES:  CALL LD45F
        INC R5
        MOV A,R6
        MOV R0,A
        JMP VMUL8
VMUL1:  MOV R2,#1       ; the vector at @R0 := R5:R4 times the one at @R6
        MOV R3,#0
        MOV R1,#ZERO4
        JMP VSC_D

        ORG 0FD4h       ; placed by pack.py
; VMUL8: the vector at @R0 := R5:R4 times the vector at @R6 / 256: a length
; times (cosine, sine).
; V256: VSCALE over 256.
VMUL8:  MOV R1,#ZERO4
V256:   MOV R2,#0
        MOV R3,#1
        JMP VSC_D

        ORG 0AFAh       ; placed by pack.py
; LS_SZ: R5:R4 := the word at @R0 times R3:R2 over MDDL, held: a size in
; eighths of a unit.
LS_SZ:  CALL LD45F
LS_MD:  SEL MB0
        CALL MULDIV
        CALL HOLDC
        SEL MB1
        RET

        ORG 0EF9h       ; placed by pack.py
; LS_DIV: R5:R4 := R5:R4 / R6, rounded and held as LS_SZ holds it.
LS_DIV: MOV A,R6
        CALL SETMDA
        MOV R2,#1
        JMP LS_MD

        ORG 0B47h       ; placed by pack.py

; ===========================================================================
; Vectors, circles and arcs
; ===========================================================================

; LF_OFF: the line origin moved by the entry at A + @R0 of LO's tables
; (page 3) halves of the vector at @R6.
LF_OFF: ADD A,@R0
        MOVP3 A,@A
        MOV R0,#LOXL
; VMOVE: the point at @R0 moved by A (signed) times the vector at @R6;
; VSEXT: VSCALE with R5:R4 := A (signed).
VMOVE:  XCH A,R0
        MOV R1,A
        XCH A,R0
VSEXT:  MOV R4,A
        MOV R5,#0
        CPL A
        JB7 VSCALE
        DEC R5
; VSCALE: the point at @R0 := the point at @R1 + R5:R4 times the vector at
; @R6 (eighths of a unit) over the word at MDDL, held to the coordinate
; range. @R0 is a point, at an address divisible by 4 (see Variables): the
; loop ends as its pointer passes from the Y word to the next point.
; Changes R1-R7, F0, F1.
VSCALE: SEL MB0
        CALL SETPTR
VS_GO:  SEL MB0
        MOV R0,#PINT+12
        CALL ST45       ; the factor
VS_ONE: MOV R0,#ULPTR
        MOV A,@R0
        MOV R0,A
        CALL LD23
        MOV R0,#PINT+12
        CALL LD45
        CALL MULDIV
        MOV R0,#URPTR
        MOV A,@R0
        MOV R0,A
        CALL LD23
        CALL ADDSAT
        CALL HOLDC
        MOV R0,#UPTR
        MOV A,@R0
        MOV R0,A
        CALL ST45
        MOV R0,#ULPTR   ; on to the Y of all three
        INC @R0
        INC @R0
        DEC R0
        INC @R0
        INC @R0
        DEC R0
        INC @R0
        INC @R0
        MOV A,@R0
        JB1 VS_ONE      ; from X to Y
        SEL MB1
        RET

        ORG 0D67h       ; placed by pack.py
; CRET: the pen back to the line start (ANX, ANY).
CRET:   MOV R0,#ANXL
        MOV R1,#LXL
        JMP COPY4F
; LFEED: the line start (ANX, ANY) and the pen one line down.
LFEED:  MOV R0,#ANXL
        CALL LF_ONE
        MOV R0,#LXL
LF_ONE: MOV R6,#FX8     ; the point at @R0 += the line feed
        MOV A,R0
        MOV R1,A
        MOV R4,#1
        JMP VS8
; LF_ADV: the point at @R0 := the line origin + A advances.
LF_ADV: MOV R4,A
        MOV R1,#LOXL
        MOV R6,#ADX8
; VS8: VSCALE with R5:R4 := R4 (0-255) and MDDL := 8.
VS8:    CLR A
        MOV R5,A
        MOV R3,A
        MOV R2,#8
; VSC_D: VSCALE with MDDL := R3:R2.
VSC_D:  SEL MB0
        CALL SETPTR
        CALL SETMDD
        SEL MB1
        JMP VS_GO

        ORG 0B03h       ; placed by pack.py
; SINE: R5:R4 := sin(R5:R4 degrees) * 256, from the quarter-wave table.
; Changes R2, R6.
SINE:   MOV R6,#0       ; R6 counts the half turns taken off or put on:
        MOV A,R5        ;   odd, and the sine changes sign
        JB7 SN_ADD
SN_SUB: INC R6          ; 180 less until below 0,
        MOV A,R4
        ADD A,#LOW(-180)
        MOV R4,A
        MOV A,R5
        ADDC A,#HIGH(-180)
        MOV R5,A
        CPL A
        JB7 SN_SUB
SN_ADD: INC R6          ; then 180 more until 0 or above: 0-179
        MOV A,R4
        ADD A,#180
        MOV R4,A
        MOV A,R5
        ADDC A,#0
        MOV R5,A
        JB7 SN_ADD
        MOV A,R4        ; 91-179: as 180 - angle
        ADD A,#-91
        JNC SN_T
        CPL A
        ADD A,#90
        MOV R4,A
SN_T:   MOV R5,#1       ; 90 degrees: 256, one more than a byte holds
        MOV A,R4
        XRL A,#90
        JZ SN_90
        DEC R5
        MOV A,R4        ; the entries of the even angles at and above it,
        CLR C           ;   halved and added: the entry itself when even,
        RRC A           ;   halfway to the next when odd
        MOV R2,A
        ADDC A,#LOW(SINTAB)
        MOVP3 A,@A
        XCH A,R2
        ADD A,#LOW(SINTAB)
        MOVP3 A,@A
        ADD A,R2
        RRC A
SN_90:  MOV R4,A
        MOV A,R6
        CPL A
        JB0 SN_RET
        SEL MB0
        CALL NEG45
        SEL MB1
SN_RET: RET

        ORG 0C00h       ; placed by pack.py

; ===========================================================================
; Labels (bank 1: runs with MB1, selects MB0 around each call into bank 0)
; ===========================================================================

; LB text: a label. Each line of it (up to CR, LF, the terminator, or
; LBMAX characters) is gathered, then drawn at once, placed by LO. CR goes
; back to the start of the line the label began on (or of the last LF),
; LF one line down; small letters are drawn as capitals, printable bytes
; without a glyph as blank cells, other control bytes not at all. The pen
; is left up at the next cell.
C_LB:   MOV R0,#LBN
        MOV @R0,#0
LB_NEXT:SEL MB0
        CALL GETRAW
        MOV R0,#LBTERM
        XRL A,@R0
        JZ LB_END
        XRL A,@R0
        CALL UPPER      ; (the terminator may be a small letter)
        SEL MB1
        MOV R1,A
        XRL A,#CR
        JZ LB_CR
        XRL A,#07h      ; CR XOR LF
        JZ LB_LF
        MOV A,R1
        ADD A,#-20h
        JNC LB_NEXT
        ADD A,#-40h     ; CY: 60h and above
        JNC LB_KEEP
        MOV R1,#' '
LB_KEEP: MOV R0,#LBN
        MOV A,@R0
        INC @R0
        ADD A,#LBBUF
        XCH A,R1
        MOV @R1,A
        INC R1          ; LBBUF + LBMAX is 100h: the buffer is full when
        MOV A,R1        ;   this wraps to 0
        JNZ LB_NEXT
        CALL LBFLUSH    ; full: what it holds is drawn
        JMP LB_NEXT
LB_CR:  CALL LBFLUSH
        CALL CRET
        JMP LB_NEXT
LB_LF:  CALL LBFLUSH
        CALL LFEED
        JMP LB_NEXT
LB_END: SEL MB1
        CALL LBFLUSH
        SEL MB0
        JMP SYNC

        ORG 0800h       ; placed by pack.py
; GLYPH: draws character A (20h-5Fh) with its cell's lower left at (GOX,
; GOY), scaled and turned by the font vectors. The glyph is found by
; passing over the ones before it in its page.
GLYPH:  ADD A,#-40h     ; CY: 40h-5Fh, the second font page
        ANL A,#1Fh      ; glyphs to pass over: each page holds 32 in order
        MOV R3,A
        INC R3
        CLR A
        RLC A
        MOV R0,#FPL+1
        MOV @R0,A       ; the page: 0 the first, 1 the second
        DEC R0
        MOV @R0,#LOW(G_SPC)     ; the first glyph of either page
        JMP GL_SK
GL_PASS: CALL FONTRD
        CPL A
        JB3 GL_PASS     ; up to its last point
GL_SK:  DJNZ R3,GL_PASS
GL_NEXT: CALL FONTRD
        MOV R0,#CHR
        MOV @R0,A
        MOV R1,A
        SWAP A          ; pen down (FLAGS bit 2) as bit 7 says
        RR A
        MOV R0,#FLAGS
        XRL A,@R0
        ANL A,#04h
        XRL A,@R0
        MOV @R0,A
        MOV A,R1
        SWAP A          ; N := G + x columns (MDDL := 8)
        ANL A,#07h
        MOV R4,A
        MOV R0,#NXL
        MOV R1,#GOXL
        MOV R6,#UX8
        CALL VS8
        MOV R0,#CHR     ; + y rows
        MOV A,@R0
        ANL A,#07h
        DEC A           ; font rows count from 1 below the baseline
        MOV R6,#VX8
        MOV R0,#NXL     ; (MDDL is 8)
        CALL VMOVE
        SEL MB0         ; not through DRAWTOF: a stroke cut at the
        CALL DRAWTO     ;   window fills the stack as it is
        SEL MB1
        MOV R0,#CHR
        MOV A,@R0
        CPL A
        JB3 GL_NEXT     ; not yet the glyph's last point
        MOV R0,#FLAGS
        MOV A,@R0
        ANL A,#0FBh
        MOV @R0,A
GL_RET: RET

; LBFLUSH: draws the characters gathered from the pen position placed by
; LO, empties the buffer and leaves the pen at the next cell.
LBFLUSH: MOV R0,#LBN
        MOV A,@R0
        JZ GL_RET
        CPL A           ; 1 - N
        INC A
        INC A
        MOV R7,A
        MOV A,#16       ; LO's offsets, in halves of the vectors
        CALL SETMDA
        MOV R0,#LOH     ; along: (N - 1) half advances back per step right
        MOV A,@R0
        ADD A,#-3
        JC LF_H
        ADD A,#3
LF_H:   MOV R6,A        ; 0, 1, 2
        INC R6
        CLR A
        JMP LF_KE
LF_K:   ADD A,R7
LF_KE:  DJNZ R6,LF_K    ; A := (1 - N) * (0, 1, 2)
        MOV R0,#LOXL
        MOV R1,#LXL
        MOV R6,#ADX8
        CALL VSEXT
        MOV R0,#LOH     ; then half columns and half rows from the tables
        MOV A,#LOW(LOCOL)
        MOV R6,#UX8
        CALL LF_OFF
        MOV R0,#LOV
        MOV A,#LOW(LOROW)
        MOV R6,#VX8
        CALL LF_OFF
        MOV R0,#LBI
        MOV @R0,#0
LF_CH:  MOV R0,#LBI     ; glyph origin := line origin + i advances
        MOV A,@R0
        MOV R0,#GOXL
        CALL LF_ADV
        MOV R0,#LBI
        MOV A,@R0
        ADD A,#LBBUF
        MOV R0,A
        MOV A,@R0
        CALL GLYPH
        MOV R0,#LBI
        INC @R0
        MOV A,@R0
        MOV R1,#LBN
        XRL A,@R1
        JNZ LF_CH
        XCH A,@R1       ; the buffer emptied; the pen at the next cell
        MOV R0,#LXL
        JMP LF_ADV

; ===========================================================================
; Stroke font
; ===========================================================================
; One byte a point on a grid of 5 columns (x 0-4) by 8 rows (y -1 to 6, the
; baseline at 0, capitals 6 high): bits 6-4 x, bits 2-0 y + 1. Bit 7 set
; draws to the point, clear moves to it with the pen up (GU takes it off
; the point); bit 3 marks a glyph's last point. A grid column is a quarter
; of the character width, a row a sixth of its height; the cell is 6
; columns wide.
GU      EQU -80h
GL      EQU 08h
; Pxy: the point in column x, row y (PxM: row -1), drawn to.
P0M     EQU 080h
P00     EQU 081h
P01     EQU 082h
P02     EQU 083h
P03     EQU 084h
P04     EQU 085h
P05     EQU 086h
P06     EQU 087h
P1M     EQU 090h
P10     EQU 091h
P11     EQU 092h
P12     EQU 093h
P13     EQU 094h
P14     EQU 095h
P15     EQU 096h
P16     EQU 097h
P2M     EQU 0A0h
P20     EQU 0A1h
P21     EQU 0A2h
P22     EQU 0A3h
P23     EQU 0A4h
P24     EQU 0A5h
P25     EQU 0A6h
P26     EQU 0A7h
P3M     EQU 0B0h
P30     EQU 0B1h
P31     EQU 0B2h
P32     EQU 0B3h
P33     EQU 0B4h
P34     EQU 0B5h
P35     EQU 0B6h
P36     EQU 0B7h
P4M     EQU 0C0h
P40     EQU 0C1h
P41     EQU 0C2h
P42     EQU 0C3h
P43     EQU 0C4h
P44     EQU 0C5h
P45     EQU 0C6h
P46     EQU 0C7h

        ORG 0E00h
FONT1:
G_SPC:   DB GL+GU+P00                                       ; ' '
G_EXCL:  DB GU+P26,P22,GU+P21,GL+P20                        ; !
G_QUOT:  DB GU+P16,P14,GU+P36,GL+P34                        ; "
G_HASH:  DB GU+P16,P10,GU+P36,P30,GU+P04,P44,GU+P02,GL+P42  ; #
G_DLR:   DB GU+P45,P15,P04,P13,P33,P42,P31,P01,GU+P26,GL+P20 ; $
G_PCT:   DB GU+P00,P46,GU+P06,P16,P15,P05,P06,GU+P31,P41,P40 ; %
         DB P30,GL+P31
G_AMP:   DB GU+P40,P14,P15,P26,P35,P02,P01,P10,P20,GL+P42   ; &
G_APOS:  DB GU+P26,GL+P24                                   ; '
G_LPAR:  DB GU+P36,P25,P21,GL+P30                           ; (
G_RPAR:  DB GU+P16,P25,P21,GL+P10                           ; )
G_STAR:  DB GU+P25,P21,GU+P04,P42,GU+P02,GL+P44             ; *
G_PLUS:  DB GU+P25,P21,GU+P03,GL+P43                        ; +
G_COMMA: DB GU+P21,P20,GL+P1M                               ; ,
G_MINUS: DB GU+P03,GL+P43                                   ; -
G_DOT:   DB GU+P21,GL+P20                                   ; .
G_SLASH: DB GU+P00,GL+P46                                   ; /
G_0:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,P10,GU+P01   ; 0
         DB GL+P45
G_1:     DB GU+P15,P26,P20,GU+P10,GL+P30                    ; 1
G_2:     DB GU+P05,P16,P36,P45,P44,P00,GL+P40               ; 2
G_3:     DB GU+P05,P16,P36,P45,P44,P33,P13,GU+P33,P42,P41   ; 3
         DB P30,P10,GL+P01
G_4:     DB GU+P30,P36,P02,GL+P42                           ; 4
G_5:     DB GU+P46,P06,P03,P33,P42,P41,P30,GL+P00           ; 5
G_6:     DB GU+P46,P26,P04,P01,P10,P30,P41,P42,P33,GL+P03   ; 6
G_7:     DB GU+P06,P46,GL+P10                               ; 7
G_8:     DB GU+P13,P04,P05,P16,P36,P45,P44,P33,P13,P02      ; 8
         DB P01,P10,P30,P41,P42,GL+P33
G_9:     DB GU+P00,P20,P42,P45,P36,P16,P05,P04,P13,GL+P43   ; 9
G_COLON: DB GU+P25,P24,GU+P22,GL+P21                        ; :
G_SEMI:  DB GU+P25,P24,GU+P22,P20,GL+P1M                    ; ;
G_LESS:  DB GU+P46,P03,GL+P40                               ; <
G_EQUAL: DB GU+P04,P44,GU+P02,GL+P42                        ; =
G_GREAT: DB GU+P06,P43,GL+P00                               ; >
G_QUEST: DB GU+P05,P16,P36,P45,P44,P23,P22,GU+P21,GL+P20    ; ?
RDF1:   MOVP A,@A       ; the reader of this page (see FONTRD)
        RET

        ORG 0F00h
FONT2:
G_AT:    DB GU+P32,P34,P14,P12,P42,P45,P36,P16,P05,P01      ; @
         DB P10,GL+P40
G_A:     DB GU+P00,P04,P26,P44,P40,GU+P03,GL+P43            ; A
G_B:     DB GU+P00,P06,P36,P45,P44,P33,P03,GU+P33,P42,P41   ; B
         DB P30,GL+P00
G_C:     DB GU+P45,P36,P16,P05,P01,P10,P30,GL+P41           ; C
G_D:     DB GU+P00,P06,P26,P44,P42,P20,GL+P00               ; D
G_E:     DB GU+P40,P00,P06,P46,GU+P03,GL+P33                ; E
G_F:     DB GU+P00,P06,P46,GU+P03,GL+P33                    ; F
G_G:     DB GU+P45,P36,P16,P05,P01,P10,P30,P41,P43,GL+P23   ; G
G_H:     DB GU+P00,P06,GU+P40,P46,GU+P03,GL+P43             ; H
G_I:     DB GU+P16,P36,GU+P26,P20,GU+P10,GL+P30             ; I
G_J:     DB GU+P01,P10,P20,P31,P36,GU+P26,GL+P46            ; J
G_K:     DB GU+P00,P06,GU+P46,P02,GU+P13,GL+P40             ; K
G_L:     DB GU+P06,P00,GL+P40                               ; L
G_M:     DB GU+P00,P06,P23,P46,GL+P40                       ; M
G_N:     DB GU+P00,P06,P40,GL+P46                           ; N
G_O:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,GL+P10       ; O
G_P:     DB GU+P00,P06,P36,P45,P44,P33,GL+P03               ; P
G_Q:     DB GU+P10,P01,P05,P16,P36,P45,P41,P30,P10,GU+P22   ; Q
         DB GL+P40
G_R:     DB GU+P00,P06,P36,P45,P44,P33,P03,GU+P23,GL+P40    ; R
G_S:     DB GU+P45,P36,P16,P05,P04,P13,P33,P42,P41,P30      ; S
         DB P10,GL+P01
G_T:     DB GU+P06,P46,GU+P26,GL+P20                        ; T
G_U:     DB GU+P06,P01,P10,P30,P41,GL+P46                   ; U
G_V:     DB GU+P06,P20,GL+P46                               ; V
G_W:     DB GU+P06,P10,P23,P30,GL+P46                       ; W
G_X:     DB GU+P00,P46,GU+P06,GL+P40                        ; X
G_Y:     DB GU+P06,P23,P46,GU+P23,GL+P20                    ; Y
G_Z:     DB GU+P06,P46,P00,GL+P40                           ; Z
G_LBRK:  DB GU+P36,P16,P10,GL+P30                           ; [
G_BSL:   DB GU+P06,GL+P40                                   ; \
G_RBRK:  DB GU+P16,P36,P30,GL+P10                           ; ]
G_CARET: DB GU+P04,P26,GL+P44                               ; ^
G_UNDER: DB GU+P0M,GL+P4M                                   ; _

; FONTRD: the font byte at FP, and FP on by one. MOVP reads only the page it
; sits in: this routine reads the second font page, the first has a reader
; of its own after its glyphs; no glyph crosses a page.
FONTRD: MOV R0,#FPL+1
        MOV A,@R0
        DEC R0
        JZ FR_1
        MOV A,@R0
        INC @R0
        MOVP A,@A
        RET
FR_1:   MOV A,@R0
        INC @R0
        JMP RDF1



        ORG 0DACh       ; placed by pack.py
; TRIG: the words at @R0 on := -sine, cosine and sine of R5:R4 degrees (256
; is 1). Changes R2-R7; R0 is left on the cosine's high byte.
TRIG:   MOV A,R4        ; the angle kept in R3:R7, as SINE keeps them and R0
        MOV R7,A
        MOV A,R5
        MOV R3,A
        CALL SINE
        SEL MB0
        CALL NEG45
        CALL ST45       ; -sine (R0 is left on each word's high byte)
        CALL NEG45
        INC R0
        INC R0
        INC R0
        CALL ST45       ; sine
        SEL MB1
        MOV A,R7        ; the cosine: the sine of 90 degrees more
        ADD A,#90
        MOV R4,A
        MOV A,R3
        ADDC A,#0
        MOV R5,A
        CALL SINE
        DEC R0
        DEC R0
        DEC R0
        JMP ST45F

; ===========================================================================
; Instructions: circles, arcs, wedges and rectangles
; ===========================================================================
; A shape is drawn through DRAWTO, so that it is cut at the window like a
; line. C is its centre (or the corner it starts from), V the vector from C
; to the arc's start (or the opposite corner); the arc's points are C + V
; turned by whole multiples of the chord angle, and the last one by the
; sweep itself, each worked out from V afresh so that no error builds up.

        ORG 0A6Ah       ; placed by pack.py
; CI r[,chord]: a circle of radius r (user units along X after SC) round
; the pen: to its start lifted, round it, and back to the centre lifted.
C_CI:   CALL PARAMS2F
        JZ CI_RET       ; no radius: nothing
        MOV R0,#PINT+2
        SEL MB0
        CALL CHORD
        SEL MB1
        CALL SHC
        MOV R0,#SWPL
        MOV @R0,#LOW(360)
        INC R0
        MOV @R0,#HIGH(360)
        MOV R0,#PINT+2  ; from angle 0
        MOV @R0,#0
        INC R0
        MOV @R0,#0
        CLR A           ; the sides of the wedge lifted: a circle
        JMP WEDGE
; EW r,start,sweep[,chord] and WG (drawn as its outline): a wedge round the
; pen: out along the start angle to the radius (the other way when r is
; negative), round the arc and back to the centre, the pen down; then
; FLAGS as before and the pen lifted. Fewer than three numbers: nothing.
C_EW:   CALL SH_RD
        JNC CI_RET
        MOV A,#04h
; WEDGE: from C out along PINT+2 degrees to the radius PINT, round the arc
; with the pen down and back to C; the two sides drawn when A is 04h,
; passed over lifted when it is 0. Then FLAGS as before, the pen lifted.
WEDGE:  MOV R0,#WSIDE
        MOV @R0,A
        CALL UNITSRC    ; V := (r, 0), r a length in user units along X
        MOV R1,#URPTR
        MOV @R1,#SCX
        CALL LD45F
        SEL MB0
        CALL USCALE
        SEL MB1
        MOV R0,#V0XL
        CALL ST45F      ; (R0 is left on V's X high byte)
        INC R0
        MOV @R0,#0
        INC R0
        MOV @R0,#0
        MOV R0,#PINT+2  ; N := C + V turned to the start
        CALL LD45F
        CALL ARCPT
        MOV R0,#NXL     ; the arc starts there
        CALL VFROM
        CALL WG_SIDE
        MOV A,#04h
        CALL SETPEN
        CALL ARC
        MOV R0,#CEXL
        MOV R1,#NXL
        CALL COPY4F
        CALL WG_SIDE
; SHEND: FLAGS as before the shape; the pen lifted.
SHEND:  MOV R0,#SAVFL
        MOV A,@R0
        MOV R0,#FLAGS
        MOV @R0,A
        SEL MB0
        JMP PENUP
; WG_SIDE: to N, the pen as WEDGE was told.
WG_SIDE: MOV R0,#WSIDE
        MOV A,@R0
        CALL SETPEN
        JMP DRAWTOF
; SETPEN: FLAGS := SAVFL with the pen bit (04h) from A.
SETPEN: MOV R1,A
        MOV R0,#SAVFL
        MOV A,@R0
        ANL A,#0FBh
        ORL A,R1
        MOV R0,#FLAGS
        MOV @R0,A
CI_RET: RET

        ORG 0ADBh       ; placed by pack.py
; AA x,y,sweep[,chord] / AR dx,dy,sweep[,chord]: an arc round the centre
; (x, y), or (dx, dy) from the pen, from the pen through the sweep in
; degrees (counterclockwise when positive), drawn or not as the pen is;
; the pen stays at the arc's end. Fewer than three numbers: nothing.
C_AR:   CLR F1
        CPL F1          ; relative (F1 outlasts SH_RD)
        JMP AA_RD
C_AA:   CLR F1          ; absolute
AA_RD:  CALL SH_RD      ; (not from a routine of its own: PARAMS needs 6 levels)
        JNC AA_RET
        CALL MIRROR
        SEL MB0
        CALL TP_GO      ; the centre to plotter units
        SEL MB1
        MOV R0,#NXL     ; C := the centre
        MOV R1,#CEXL
        CALL COPY4F
        MOV R0,#LXL     ; V := from the centre to the pen
        CALL VFROM
        CALL ARC
        SEL MB0
        JMP SETANC
AA_RET: RET

        ORG 0D8Dh       ; placed by pack.py
; SH_RD: the numbers of AA, AR and EW (four at most): N := the first two,
; SWP := the third, CHD := the fourth as CHORD takes it, C := the pen's
; point, SAVFL := FLAGS. CY set when there are three or more.
SH_RD:  MOV R3,#4
        CALL PARAMSF
        MOV R7,A        ; how many (CHORD, SHC and COPY keep R7)
        MOV R0,#PINT+4
        MOV R1,#SWPL
        MOV R6,#2
        CALL COPYF
        MOV R0,#PINT+6
        SEL MB0
        CALL CHORD
        SEL MB1
        CALL SHC
        CALL UNITSRC
        MOV R1,#NXL
        CALL COPY4F
        MOV A,R7
        ADD A,#-3
        RET

        ORG 0FDCh       ; placed by pack.py
; UNITSRC: R0 := where a shape's numbers in user units are: PFIX after a
; fine SC, PINT else.
UNITSRC: MOV R0,#FLAGS
        MOV A,@R0
        MOV R0,#PFIX
        JB4 UN_RET
        MOV R0,#PINT
UN_RET: RET

        ORG 0CB6h       ; placed by pack.py
; MIRROR: the sweep the other way round when SC mirrors one axis (a scale
; below 0 on X or on Y, not on both), so that an arc mirrors as lines do.
MIRROR: MOV R0,#FLAGS
        MOV A,@R0
        CPL A
        JB3 MI_RET      ; plotter units
        MOV R0,#SCX+5   ; the signs of both numerators and denominators
        MOV A,@R0
        MOV R0,#SCX+7
        XRL A,@R0
        MOV R0,#SCY+5
        XRL A,@R0
        MOV R0,#SCY+7
        XRL A,@R0
        CPL A
        JB7 MI_RET
        MOV R0,#ZERO4   ; SWP := 0 - SWP
        MOV R1,#SWPL
        CALL SUB16F
        MOV R0,#SWPL
        JMP ST23
MI_RET: RET

        ORG 0DCEh       ; placed by pack.py
; VFROM: V := the point at @R0 - C.
VFROM:  MOV A,R0
        MOV R7,A
        MOV R1,#CEXL
        CALL SUB16F
        MOV R0,#V0XL
        CALL ST23
        MOV A,R7
        ADD A,#2
        MOV R0,A
        MOV R1,#CEYL
        CALL SUB16F
        MOV R0,#V0YL
        JMP ST23

        ORG 0CD6h       ; placed by pack.py
; EA x,y / ER dx,dy, and RA, RR (drawn as their outlines): a rectangle from
; the pen to the opposite corner (x, y), or (dx, dy) from the pen, whatever
; PA or PR said; the pen goes round it and is back where it was, lifted,
; FLAGS as before.
C_EA:   CLR F1          ; absolute (F1 outlasts PARAMS, COPY and SHC)
        JMP EA_RD
C_ER:   CLR F1
        CPL F1          ; relative
; EA_RD: N := the two numbers; C := the pen's point; the pen down, unless
; a number is missing: then nothing is drawn.
EA_RD:  CALL PARAMS2F
        ANL A,#2        ; how many: 2 for both
        RL A
        MOV R7,A        ; 04h or 0
        CALL UNITSRC
        MOV R1,#NXL
        CALL COPY4F
        CALL SHC
        MOV A,R7
        CALL SETPEN
        SEL MB0
        CALL TP_GO      ; N to plotter units, absolute or relative as F1 says
        SEL MB1
        CALL EA_Y       ; N, the opposite corner, and C swap a coordinate
        CALL EA_Y       ;   before each side
        MOV R0,#NXL
        MOV R1,#CEXL
        CALL EA_SW
        CALL EA_Y
        JMP SHEND
EA_Y:   MOV R0,#NYL
        MOV R1,#CEYL
; EA_SW: swaps the words at @R0 and @R1, then draws to N.
EA_SW:  MOV A,@R0
        XCH A,@R1
        MOV @R0,A
        INC R0
        INC R1
        MOV A,@R0
        XCH A,@R1
        MOV @R0,A
        JMP DRAWTOF

        ORG 08A8h       ; placed by pack.py
; ARC: from C + V round C through SWP degrees, a point every CHD degrees
; and the last at SWP, each drawn to as FLAGS says.
ARC:    CLR A
        MOV R0,#ANGL
        MOV @R0,A
        INC R0
        MOV @R0,A
        MOV R0,#SWPL+1  ; a sweep clockwise: the chord angle too
        MOV A,@R0
        CPL A
        JB7 AC_NX
        MOV R0,#ANGL    ; CHD := 0 - CHD
        MOV R1,#CHDL
        CALL SUB16F
        MOV R0,#CHDL
        CALL ST23
AC_NX:  MOV R0,#CHDL
        SEL MB0
        CALL LD23
        MOV R0,#ANGL
        CALL ADDTO
        SEL MB1
        MOV R0,#SWPL
        MOV R1,#ANGL
        CALL SUB16F     ; SWP - angle: the sweep's sign, or 0, while not past it
        MOV A,R3
        MOV R0,#SWPL+1
        XRL A,@R0
        JB7 AC_END
        MOV A,R2
        ORL A,R3
        JZ AC_END
        CALL AC_PT
        JMP AC_NX
AC_END: MOV R0,#SWPL     ; the last point: at the sweep itself
        JMP AC_LD
AC_PT:  MOV R0,#ANGL     ; (a point cut at the window: all 8 stack levels)
AC_LD:  CALL LD45F
        CALL ARCPT
        JMP DRAWTOF

        ORG 08E8h       ; placed by pack.py
; ARCPT: N := C + V turned by R5:R4 degrees.
ARCPT:  MOV R0,#ROTV
        CALL TRIG
        MOV R0,#V0XL
        CALL LD45F
        MOV R0,#NXL
        MOV R1,#CEXL
        MOV R6,#ROTV+2  ; x (cos, sin)
        CALL V256
        MOV R0,#V0YL
        CALL LD45F
        MOV R0,#NXL
        MOV R1,#NXL
        MOV R6,#ROTV    ; + y (-sin, cos)
        JMP VSCALE

        ORG 01EDh       ; placed by pack.py
; CHORD: CHD := the word at @R0 in whole degrees held within 1..180; 0 is 5.
CHORD:  CALL LD45
        CALL ABS45
        MOV R2,#180
        MOV R3,#0
        CALL CLAMP0
        MOV A,R4
        JNZ CD_ST
        MOV R4,#5
CD_ST:  MOV R0,#CHDL
        JMP ST45

        ORG 0DF4h       ; placed by pack.py
; SHC: C := the pen's point; SAVFL := FLAGS.
SHC:    MOV R0,#FLAGS
        MOV A,@R0
        MOV R0,#SAVFL
        MOV @R0,A
        MOV R0,#LXL
        MOV R1,#CEXL
        JMP COPY4F

        ORG 0D3Dh       ; placed by pack.py
; Bank 1's ways into the bank-0 routines it calls most: a call here costs
; two bytes where SEL MB0, CALL and SEL MB1 cost four.
LD45F:  SEL MB0
        CALL LD45
        SEL MB1
        RET
DRAWTOF: SEL MB0
        CALL DRAWTO
        SEL MB1
        RET
ST45F:  SEL MB0
        CALL ST45
        SEL MB1
        RET
SUB16F: SEL MB0
        CALL SUB16
        SEL MB1
        RET
; COPY4F: COPYF of 4 bytes (a point).
COPY4F: MOV R6,#4
COPYF:  SEL MB0
        CALL COPY
        SEL MB1
        RET
; SETMDA: MDDL := A.
SETMDA: MOV R2,A
        MOV R3,#0
SETMDDF: SEL MB0
        CALL SETMDD
        SEL MB1
        RET
; PARAMS2F: PARAMSF of two numbers at most.
PARAMS2F: MOV R3,#2
PARAMSF: SEL MB0
        CALL PARAMS
        SEL MB1
        RET

        ORG 038Bh       ; placed by pack.py
; ISO: SC type 1: the axis with more plotter units to the user unit takes
; the other's, and its drawing is placed SCLEFT (X) or SCBOT (Y) percent
; into the room this leaves. Changes all of bank 0, F0 and F1.
ISO:    MOV R0,#SCX
        MOV R1,#SCY
        MOV R6,#SCLEFT
        CALL ISAX
        MOV R0,#SCY
        MOV R1,#SCX
        MOV R6,#SCBOT
; ISAX: the axis record at @R0 (numerator N, denominator D), against the
; other's at @R1 (N', D'), the percentage at @R6. When the room the other's
; scale needs, |D| |N'| / |D'|, is less than |N|, N becomes that room with
; its own sign, and the origin moves by the percentage of what is left.
ISAX:   CALL SETPTR     ; UPTR, URPTR, ULPTR := R0, R1, R6
        MOV A,#6
        CALL ISBABS
        CALL ISMDD      ; MDDL := |D'|
        MOV A,#4
        CALL ISBABS
        CALL IS23       ; |N'|
        MOV A,#6
        CALL ISAABS     ; |D|
        CALL MULDIV
        CALL IS23       ; R3:R2 := the room
        MOV A,#4
        CALL ISAABS     ; |N|
        MOV A,R2        ; CPL(room) + |N| carries when |N| is more
        CPL A
        ADD A,R4
        MOV A,R3
        CPL A
        ADDC A,R5
        JNC IS_RET
        CALL ISMDD      ; N * room / |N|: the room with N's sign
        CALL ISAN
        CALL MULDIV
        CALL IS23
        CALL ISAN
        DEC R0
        MOV A,R2
        MOV @R0,A
        INC R0
        MOV A,R3
        MOV @R0,A       ; N := it
        CALL NEG23
        CALL ADDSAT     ; what is left, signed
        MOV R2,#100
        MOV R3,#0
        CALL SETMDD
        MOV R0,#ULPTR
        MOV A,@R0
        MOV R0,A
        MOV A,@R0
        MOV R2,A        ; (R3 is still 0)
        CALL MULDIV     ; the percentage of it
        CALL IS23
        MOV R0,#UPTR
        MOV A,@R0
        MOV R0,A
        JMP ADDTO       ; the origin moves
; ISAABS, ISBABS: R5:R4 := |the word A bytes into the record at UPTR or
; at URPTR|; ISAN: R5:R4 := N, R0 on its high byte.
ISBABS: MOV R0,#URPTR
        JMP IS_ABS
ISAABS: MOV R0,#UPTR
IS_ABS: CALL IS_LD
        JMP ABS45
ISAN:   MOV R0,#UPTR
        MOV A,#4
IS_LD:  ADD A,@R0
        MOV R0,A
        JMP LD45
ISMDD:  MOV R0,#MDDL
        JMP ST45
IS23:   MOV A,R4
        MOV R2,A
        MOV A,R5
        MOV R3,A
IS_RET: RET

        ORG 05AFh       ; placed by pack.py
; ATAN: R5:R4 := the direction of (PINT, PINT+2) in whole degrees, 0-359:
; the largest angle of the first quarter not past it, then its quarter;
; (0, 0) is 0. Changes all of bank 0, F0, F1.
ATAN:   MOV R0,#PINT
        CALL LD45
        CALL ABS45
        MOV R0,#PINT+4
        CALL ST45
        MOV R0,#PINT+2
        CALL LD45
        CALL ABS45
        MOV R0,#PINT+6
        CALL ST45
        MOV R0,#PINT+8  ; the angle, counted up while not past the direction
        MOV @R0,#0
        MOV R0,#PINT+4
        MOV A,@R0
        INC R0
        ORL A,@R0
        INC R0
        ORL A,@R0
        INC R0
        ORL A,@R0
        MOV R0,#PINT+8
        JZ AT_Q         ; (0, 0)
AT_L:   MOV A,@R0
        XRL A,#90
        JZ AT_Q
        XRL A,#90
        INC A
        CALL ATEST
        MOV R0,#PINT+8
        JC AT_Q
        INC @R0
        JMP AT_L
AT_Q:   MOV A,@R0
        MOV R4,A
        MOV R5,#0
        MOV R0,#PINT+1  ; X negative: 180 - angle
        MOV A,@R0
        CPL A
        JB7 AT_Y
        CALL NEG45
        MOV R2,#180
        MOV R3,#0
        CALL ADDSAT
AT_Y:   MOV R0,#PINT+3  ; Y negative: the negative angle
        MOV A,@R0
        CPL A
        JB7 AT_RET
        JMP NEG45
AT_RET: RET

        ORG 06F8h       ; placed by pack.py
; ATEST: CY set when the angle A is past the direction: sin * |x| > cos * |y|.
ATEST:  MOV R0,#PINT+11
        MOV @R0,A
        MOV R0,#PINT+4
        CALL AT_P       ; sin * |x|
        MOV R0,#SQN
        MOV A,R4
        MOV @R0,A
        INC R0
        MOV A,R5
        MOV @R0,A
        INC R0
        MOV A,R6
        MOV @R0,A
        MOV R0,#PINT+11
        MOV A,@R0
        ADD A,#90
        MOV R0,#PINT+6
        CALL AT_P       ; cos * |y|
        MOV R0,#SQN     ; CPL(cos * |y|) + sin * |x| carries when it is more
        MOV A,R4
        CPL A
        ADD A,@R0
        INC R0
        MOV A,R5
        CPL A
        ADDC A,@R0
        INC R0
        MOV A,R6
        CPL A
        ADDC A,@R0
        RET
; AT_P: R6:R5:R4 := sin(A degrees, 0-180) * 256 times the word at @R0.
AT_P:   MOV R4,A
        MOV R5,#0
        SEL MB1
        CALL SINE       ; (keeps R0)
        SEL MB0
        CALL LD23
        JMP MULS

        ORG 072Bh       ; placed by pack.py
; DRAX: on the axis at offset A (0 X, 2 Y), PINT's number := itself times
; (P2 - P1) over MDDL.
DRAX:   MOV R0,#ISP
        MOV @R0,A
        ADD A,#P2XL
        MOV R0,A
        ADD A,#-4
        MOV R1,A
        CALL SUB16
        CALL DRPTR
        CALL LD45
        CALL MULDIV
        CALL DRPTR
        JMP ST45
DRPTR:  MOV R0,#ISP
        MOV A,@R0
        ADD A,#PINT
        MOV R0,A
        RET

        ORG 07A2h       ; placed by pack.py
; ES cells,lines: that much more space (less when negative) from one
; character to the next, in cells, and from one line to the next, in
; lines; ES; none.
C_ES:   MOV R3,#2
        CALL PARAMS
        MOV R0,#PFIX
        MOV R1,#ESSL
        CALL COPY4
        SEL MB1
        JMP LBSET

        END
