.(.I81;;17:.N;19:IN;
SP1;
PU200,200;PD4920,200,4920,3000,200,3000,200,200;
PU400,2650;LBHP-GL LABELS ON THE 8050
PU400,2450;PD4720,2450;
SP2;
PU400,2100;LBThe quick brown fox
jumps over the lazy dog.
SP3;
PU400,1500;LB0123456789 +-*/ = ()[]<>
!?:;,. "'#$%&@^_\
SP4;
PU400,900;DT*;LBThis label holds a ; and
ends where DT said*
DT;
SP1;PU400,400;LBpen 1  SP2;LBpen 2  SP3;LBpen 3  SP4;LBpen 4
PU;SP0;
