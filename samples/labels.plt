.(.I81;;17:.N;19:IN;SI0.3,0.45;
SP1;
PU400,400;PD9840,400,9840,6000,400,6000,400,400;
PU800,5300;LBHP-GL LABELS ON THE 8050
PU800,4900;PD9440,4900;
SP2;
PU800,4200;LBThe quick brown fox
jumps over the lazy dog.
SP3;
PU800,3000;LB0123456789 +-*/ = ()[]<>
!?:;,. "'#$%&@^_\
SP4;
PU800,1800;DT*;LBThis label holds a ; and
ends where DT said*
DT;
SP1;PU800,800;LBpen 1  SP2;LBpen 2  SP3;LBpen 3  SP4;LBpen 4
PU;SP0;
