; Every MCS-48 instruction form with every register, port and bit,
; written as Intel writes them. The asm48 tests assemble it, check that
; it reaches all 230 defined opcodes and compare it with d48's disassembly.
; No run of two 00h bytes: d48 takes those for unused memory.

        ORG     0
START:  MOV     A,#12H
        NOP
        CLR     A

; data transfer
        MOV     A,R0
        MOV     A,R1
        MOV     A,R2
        MOV     A,R3
        MOV     A,R4
        MOV     A,R5
        MOV     A,R6
        MOV     A,R7
        MOV     A,@R0
        MOV     A,@R1
        MOV     A,#0x5A
        MOV     R0,A
        MOV     R1,A
        MOV     R2,A
        MOV     R3,A
        MOV     R4,A
        MOV     R5,A
        MOV     R6,A
        MOV     R7,A
        MOV     @R0,A
        MOV     @R1,A
        MOV     R0,#1
        MOV     R1,#0FFH
        MOV     R2,#10101010B
        MOV     R3,#0x7F
        MOV     R4,#42
        MOV     R5,#0C3H
        MOV     R6,#3
        MOV     R7,#99H
        MOV     @R0,#20H
        MOV     @R1,#255
        MOV     A,PSW
        MOV     PSW,A
        MOV     A,T
        MOV     T,A
        XCH     A,R0
        XCH     A,R1
        XCH     A,R2
        XCH     A,R3
        XCH     A,R4
        XCH     A,R5
        XCH     A,R6
        XCH     A,R7
        XCH     A,@R0
        XCH     A,@R1
        XCHD    A,@R0
        XCHD    A,@R1
        MOVP    A,@A
        MOVP3   A,@A
        MOVX    A,@R0
        MOVX    A,@R1
        MOVX    @R0,A
        MOVX    @R1,A

; arithmetic
        ADD     A,R0
        ADD     A,R1
        ADD     A,R2
        ADD     A,R3
        ADD     A,R4
        ADD     A,R5
        ADD     A,R6
        ADD     A,R7
        ADD     A,@R0
        ADD     A,@R1
        ADD     A,#0FH
        ADDC    A,R0
        ADDC    A,R1
        ADDC    A,R2
        ADDC    A,R3
        ADDC    A,R4
        ADDC    A,R5
        ADDC    A,R6
        ADDC    A,R7
        ADDC    A,@R0
        ADDC    A,@R1
        ADDC    A,#80H
        INC     A
        INC     R0
        INC     R1
        INC     R2
        INC     R3
        INC     R4
        INC     R5
        INC     R6
        INC     R7
        INC     @R0
        INC     @R1
        DEC     A
        DEC     R0
        DEC     R1
        DEC     R2
        DEC     R3
        DEC     R4
        DEC     R5
        DEC     R6
        DEC     R7
        DA      A

; logic and accumulator
        ANL     A,R0
        ANL     A,R1
        ANL     A,R2
        ANL     A,R3
        ANL     A,R4
        ANL     A,R5
        ANL     A,R6
        ANL     A,R7
        ANL     A,@R0
        ANL     A,@R1
        ANL     A,#0F0H
        ORL     A,R0
        ORL     A,R1
        ORL     A,R2
        ORL     A,R3
        ORL     A,R4
        ORL     A,R5
        ORL     A,R6
        ORL     A,R7
        ORL     A,@R0
        ORL     A,@R1
        ORL     A,#1
        XRL     A,R0
        XRL     A,R1
        XRL     A,R2
        XRL     A,R3
        XRL     A,R4
        XRL     A,R5
        XRL     A,R6
        XRL     A,R7
        XRL     A,@R0
        XRL     A,@R1
        XRL     A,#0AAH
        CLR     A
        CPL     A
        SWAP    A
        RL      A
        RLC     A
        RR      A
        RRC     A

; ports and expander
        OUTL    BUS,A
        INS     A,BUS
        ORL     BUS,#0FH
        ANL     BUS,#0F0H
        IN      A,P1
        IN      A,P2
        OUTL    P1,A
        OUTL    P2,A
        ORL     P1,#10H
        ORL     P2,#10H
        ANL     P1,#0EFH
        ANL     P2,#0EFH
        MOVD    A,P4
        MOVD    A,P5
        MOVD    A,P6
        MOVD    A,P7
        MOVD    P4,A
        MOVD    P5,A
        MOVD    P6,A
        MOVD    P7,A
        ANLD    P4,A
        ANLD    P5,A
        ANLD    P6,A
        ANLD    P7,A
        ORLD    P4,A
        ORLD    P5,A
        ORLD    P6,A
        ORLD    P7,A

; timer, interrupts, banks and flags
        STRT    T
        STRT    CNT
        STOP    TCNT
        EN      TCNTI
        DIS     TCNTI
        EN      I
        DIS     I
        ENT0    CLK
        SEL     RB0
        SEL     RB1
        SEL     MB1
        SEL     MB0
        CLR     C
        CPL     C
        CLR     F0
        CPL     F0
        CLR     F1
        CPL     F1

; conditional jumps, within the page of the next instruction
        ORG     300H
BRANCH:
        JB0     BRANCH
        JB1     BRANCH
        JB2     BRANCH
        JB3     BRANCH
        JB4     BRANCH
        JB5     BRANCH
        JB6     BRANCH
        JB7     BRANCH
        JC      HERE
        JNC     HERE
        JZ      HERE
        JNZ     HERE
        JT0     HERE
        JNT0    HERE
        JT1     HERE
        JNT1    HERE
        JF0     HERE
        JF1     HERE
        JTF     HERE
        JNI     HERE
HERE:
        DJNZ    R0,HERE
        DJNZ    R1,HERE
        DJNZ    R2,HERE
        DJNZ    R3,HERE
        DJNZ    R4,HERE
        DJNZ    R5,HERE
        DJNZ    R6,HERE
        DJNZ    R7,HERE

; long jumps and calls to each of the eight pages of bank 0
        JMP     PAGE0
        JMP     PAGE1
        JMP     PAGE2
        JMP     PAGE3
        JMP     PAGE4
        JMP     PAGE5
        JMP     PAGE6
        JMP     PAGE7
        CALL    PAGE0
        CALL    PAGE1
        CALL    PAGE2
        CALL    PAGE3
        CALL    PAGE4
        CALL    PAGE5
        CALL    PAGE6
        CALL    PAGE7
        JMPP    @A
        RET
        RETR
        ORG     0F0H
PAGE0:  RET
        ORG     1F0H
PAGE1:  RET
        ORG     2F0H
PAGE2:  RET
        ORG     4F0H
PAGE4:  RET
        ORG     5F0H
PAGE5:  RET
        ORG     6F0H
PAGE6:  RET
        ORG     7F0H
PAGE7:  RET
        ORG     3F8H
PAGE3:  RETR

; bank 1: JMP and CALL carry bits 10-8; bit 11 comes from MB
        ORG     800H
BANK1:  SEL     MB1
        JMP     FAR
        CALL    FAR
        ORG     0F80H
FAR:    RET
        END
