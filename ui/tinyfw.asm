; A tiny stand-in firmware for trying the program: it draws a square, then
; takes print bytes from the host over P2 / INT / P1 bit 4 and plots them.
; Print byte: bit 7 pen down (else up), bits 6-5 direction (0 right, 1 down,
; 2 left, 3 up), bits 4-0 a count of 4-pixel steps (0: only set the pen).
; R2, R3: phase index of the X and Y motor; R4 steps to go; R5 the byte.

        ORG     0
        JMP     START
        ORG     7
        RETR                    ; timer interrupt: the timer is never started

START:  MOV     A,#0FEH         ; pen up, P1 bit 4 high: busy
        OUTL    P1,A
        MOV     R2,#0
        MOV     R3,#0
        MOV     A,#05H          ; both motors to phase 5 before the first step
        OUTL    BUS,A
        MOV     A,#50H
        OUTL    BUS,A
        MOV     R4,#40          ; to (40, 40)
TOX:    CALL    RIGHT
        DJNZ    R4,TOX
        MOV     R4,#30
TOY:    CALL    DOWN
        DJNZ    R4,TOY
        ANL     P1,#0FDH        ; pen down
        MOV     R4,#100
SQ1:    CALL    RIGHT
        DJNZ    R4,SQ1
        MOV     R4,#100
SQ2:    CALL    DOWN
        DJNZ    R4,SQ2
        MOV     R4,#100
SQ3:    CALL    LEFT
        DJNZ    R4,SQ3
        MOV     R4,#100
SQ4:    CALL    UP
        DJNZ    R4,SQ4
        ORL     P1,#03H
        ANL     P1,#0FEH        ; pen up

HOST:   ANL     P1,#0EFH        ; bit 4 low: ready for a byte
WAITI:  JNI     GOT
        JMP     WAITI
GOT:    IN      A,P2
        MOV     R5,A
        ORL     P1,#10H         ; bit 4 high: byte taken
WAITR:  JNI     WAITR           ; until the host drops INT
        ORL     P1,#03H
        MOV     A,R5
        JB7     PDOWN
        ANL     P1,#0FEH        ; pen up
        JMP     COUNT
PDOWN:  ANL     P1,#0FDH        ; pen down
COUNT:  MOV     A,R5
        ANL     A,#1FH
        JZ      HOST
        RL      A
        RL      A
        MOV     R4,A
        MOV     A,R5
        SWAP    A
        RR      A
        ANL     A,#03H
        JZ      GORIGHT
        DEC     A
        JZ      GODOWN
        DEC     A
        JZ      GOLEFT
GOUP:   CALL    UP
        DJNZ    R4,GOUP
        JMP     HOST
GORIGHT: CALL   RIGHT
        DJNZ    R4,GORIGHT
        JMP     HOST
GODOWN: CALL    DOWN
        DJNZ    R4,GODOWN
        JMP     HOST
GOLEFT: CALL    LEFT
        DJNZ    R4,GOLEFT
        JMP     HOST

; One motor step: the phase index moves one place along the cycle 5, 9, A, 6
; (forward is left for X, down for Y) and the new phase goes out on BUS, with
; the other motor's nibble 0 so that it does not move.
RIGHT:  MOV     A,#3
        JMP     STEPX
LEFT:   MOV     A,#1
STEPX:  ADD     A,R2
        ANL     A,#03H
        MOV     R2,A
        MOVP3   A,@A
        OUTL    BUS,A
        RET
DOWN:   MOV     A,#1
        JMP     STEPY
UP:     MOV     A,#3
STEPY:  ADD     A,R3
        ANL     A,#03H
        MOV     R3,A
        ORL     A,#04H
        MOVP3   A,@A
        OUTL    BUS,A
        RET

        ORG     300H
PHASES: DB      05H, 09H, 0AH, 06H      ; X motor
        DB      50H, 90H, 0A0H, 60H     ; Y motor
