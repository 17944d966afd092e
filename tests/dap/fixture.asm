; The adapter tests' firmware: a loop that calls a routine counting in data
; memory, and the timer interrupt counting its overflows in another byte.
COUNT   EQU 30h         ; BUMP's count
TICKS   EQU 31h         ; the timer interrupt's count

        ORG 0
        JMP START
        ORG 7
TIMER:  MOV R0,#TICKS   ; the loop leaves R0 to the interrupt
        INC @R0
        RETR

START:  MOV R1,#COUNT
        MOV @R1,#0
        MOV R0,#TICKS
        MOV @R0,#0
        STRT T          ; an overflow every 256 counts
LOOP:   CALL BUMP
        MOV A,@R1       ; after the call
        JMP LOOP

BUMP:   INC @R1         ; COUNT + 1
        MOV A,@R1
        RET
