// The table of the machine's fields drives capture, restore, equality, the
// saved-state file and the names: each field flipped in turn must be seen by
// all of them, so that a field left out anywhere would fail here.
#include "debug_fixture.h"

#include "expression.h"
#include "machinefields.h"
#include "hash.h"
#include "savestate.h"

#include <string>

namespace {

class Fields : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        Load({0x23, 0x5A,  // 000 MOV A,#5Ah
              0x55,        // 002 STRT T
              0x04, 0x03}); // 003 JMP 003
        Do("step 40");     // a little of everything moves: PC, A, timer, counters
    }

    // A value the field can hold that differs from v.
    static int64_t Other(const TMachineField& f, int64_t v) { return v < f.Max ? v + 1 : v - 1; }

    // A state with the field changed, and, where the file demands it, what
    // goes with it (RB names the bank PSW's BS names).
    TMachineState Flipped(const TMachineField& f)
    {
        TMachineState s = Now();
        f.IntoState(s, Other(f, f.FromState(s)));
        if (s.RB != ((s.PSW & PswBS) ? 1 : 0))
            s.PSW = uint8_t(s.PSW ^ PswBS);
        return s;
    }
};

TEST_F(Fields, EachStoredFieldIsComparedRestoredAndSaved)
{
    int stored = 0;
    for (const TMachineField& f : MachineFields) {
        if (f.Kind != TFieldKind::Stored)
            continue;
        ++stored;
        const std::string name = f.Name ? f.Name : f.Label ? f.Label : "field " + std::to_string(stored);
        SCOPED_TRACE(name);
        const TMachineState before = Now();
        const TMachineState flipped = Flipped(f);
        ASSERT_FALSE(MachineEqual(before, flipped)) << "equality misses it";
        MachineRestore(flipped);
        ASSERT_TRUE(MachineEqual(Now(), flipped)) << "capture or restore misses it";
        const std::vector<uint8_t> saved = StateEncode();
        MachineRestore(before);
        std::string error;
        ASSERT_TRUE(StateLoadBytes(saved.data(), saved.size(), error)) << error;
        EXPECT_TRUE(MachineEqual(Now(), flipped)) << "the saved state misses it";
        MachineRestore(before);
    }
    EXPECT_GT(stored, 30);
    // Data memory too.
    const TMachineState before = Now();
    TMachineState flipped = before;
    flipped.Ram[0x7F] ^= 0x01;
    EXPECT_FALSE(MachineEqual(before, flipped));
}

TEST_F(Fields, TheFileKeepsItsLayout)
{
    // Saved states written before the table still load: the byte fields, PC
    // after them, data memory, then the counters and the pen, in that order.
    size_t offset = 0, pcAt = 0, ramAt = 0;
    for (const TMachineField& f : MachineFields) {
        if (f.Kind == TFieldKind::Stored && f.Name && std::string(f.Name) == "PC")
            pcAt = offset;
        if (f.Kind == TFieldKind::Ram)
            ramAt = offset;
        offset += f.Kind == TFieldKind::Ram ? RamSize : f.Kind == TFieldKind::Stored ? f.FileBytes : 0;
    }
    EXPECT_EQ(pcAt, 28u);
    EXPECT_EQ(ramAt, 32u);
    EXPECT_EQ(offset, 32u + RamSize + 4 + 8 + 8 + 5 * 4);
}

TEST_F(Fields, AValueOutOfItsRangeIsRefusedNamingIt)
{
    int refused = 0;
    size_t offset = 24;  // after the header
    for (const TMachineField& f : MachineFields) {
        if (f.Kind == TFieldKind::Ram) {
            offset += RamSize;
            continue;
        }
        if (f.Kind != TFieldKind::Stored)
            continue;
        if (f.Corrupt) {
            SCOPED_TRACE(f.Corrupt);
            ++refused;
            std::vector<uint8_t> bytes = StateEncode();
            const uint64_t bad = uint64_t(f.Max) + 1;
            for (int i = 0; i < f.FileBytes; ++i)
                bytes[offset + size_t(i)] = uint8_t(bad >> (8 * i));
            const size_t sum = bytes.size() - 4;
            const uint32_t check = Fnv1a32(bytes.data(), sum);
            for (int i = 0; i < 4; ++i)
                bytes[sum + size_t(i)] = uint8_t(check >> (8 * i));
            const TMachineState before = Now();
            std::string error;
            EXPECT_FALSE(StateLoadBytes(bytes.data(), bytes.size(), error));
            // As the file holds it: two's complement where the field may go negative.
            const int64_t seen = f.Min < 0 && f.FileBytes == 4 ? int64_t(int32_t(uint32_t(bad))) : int64_t(bad);
            EXPECT_EQ(error, std::string("corrupt: ") + f.Corrupt + " is " + std::to_string(seen) + ", outside "
                                 + std::to_string(f.Min) + "-" + std::to_string(f.Max));
            EXPECT_TRUE(MachineEqual(Now(), before));
        }
        offset += f.FileBytes;
    }
    EXPECT_EQ(refused, 20);  // 14 flags, the two motor phases, PC, the two counts and the carriage
}

TEST_F(Fields, TheLanguageNamesReadTheFieldsAndSetWritesOnlyTheSettable)
{
    for (const TMachineField& f : MachineFields) {
        if (!f.Name)
            continue;
        SCOPED_TRACE(f.Name);
        const std::string name = f.Name;
        EXPECT_EQ(ExprEval(ExprCompile(name)), f.ReadLive());
        const int64_t was = f.ReadLive();
        if (f.Edit == TFieldEdit::Settable) {
            const int64_t other = Other(f, was);
            ExprAssign(name, other);
            EXPECT_EQ(f.ReadLive(), other);
            ExprAssign(name, was);
        } else {
            EXPECT_THROW(ExprAssign(name, Other(f, was)), EDebugError);
            EXPECT_EQ(f.ReadLive(), was);
        }
    }
    // PSW's rule, wherever PSW is written: bit 3 reads 1 and the bank follows.
    ExprAssign("PSW", 0x10);
    EXPECT_EQ(Cpu->PSW, 0x18);
    EXPECT_EQ(Cpu->RB, 1);
}

}  // namespace
