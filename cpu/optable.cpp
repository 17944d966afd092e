// The handler table, made from the opcode map.
#include "ops.h"

namespace {

#define P8050_ENTRY(h) h,
#define P8050_TABLE_ROW(base, h0, h1, h2, h3, h4, h5, h6, h7) h0 h1 h2 h3 h4 h5 h6 h7
const TOpHandler OpcodeMap[256] = {P8050_OPCODE_MAP(P8050_TABLE_ROW, P8050_ENTRY, P8050_ENTRY, P8050_ENTRY)};
#undef P8050_TABLE_ROW
#undef P8050_ENTRY

} // namespace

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
