// The record's lifecycle, the instruction cycle, the timer, the stack, the
// addition routines and the report line.
#include "cpu_fixture.h"
#include "platform.h"

#include <cstring>
#include <random>
#include <sys/stat.h>

namespace {

using CpuCore = CpuTest;

// One image file to build and the outcome expected of it. The name also ends up in the file's path
// and in the test's name, so it must be unique and made of characters that GoogleTest accepts
// there.
struct LoadCase {
    const char* name;
    int size;           // -1: no file, -2: a directory
    const char* error;  // nullptr: loads
};

class ImageLoad : public CpuTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ImageLoad, LoadsFirst4096BytesOrFailsWithPlatformText)
{
    const LoadCase& c = GetParam();
    auto path = TempPath(std::string("load-") + c.name);
    // The missing case needs the path to be free, and create_directory needs no plain file in its
    // way, so whatever stands there goes first.
    std::filesystem::remove_all(path);
    if (c.size >= 0) {
        std::vector<uint8_t> bytes(size_t(c.size));
        // i * 7 alone repeats every 256 bytes; adding the page number makes the pages differ.
        // Address 000h holds 00h and 100h holds 01h, so a page loaded to the wrong place is
        // noticed.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 256);
        WriteFile(path, bytes);
    } else if (c.size == -2) {
        std::filesystem::create_directory(path);
    }
    // CpuInit is called directly here, so the test points Cpu at the record itself. This also
    // makes TearDown stop the machine, whether the load succeeded or not.
    Cpu = &record;
    if (!c.error) {
        CpuInit(&record, path.string());
        EXPECT_TRUE(FirmwareLoaded);
        for (int i = 0; i < RomSize; ++i)
            ASSERT_EQ(record.Rom[i], uint8_t(i * 7 + i / 256)) << "address " << i;
        return;
    }
    try {
        CpuInit(&record, path.string());
        // FAIL returns from the test, so the check of FirmwareLoaded below runs only after the
        // expected exception.
        FAIL() << "no error";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_FALSE(FirmwareLoaded);
}

// The sizes sit on both sides of the limit: 4095 bytes is one too few, 4096 just enough, and of
// 5000 the first 4096 are compared.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageLoad,
    ::testing::Values(LoadCase{"exact", 4096, nullptr}, LoadCase{"longer", 5000, nullptr},
                      LoadCase{"short", 4095, "Read beyond end of file"}, LoadCase{"empty", 0, "Read beyond end of file"},
                      LoadCase{"missing", -1, "File not found"}, LoadCase{"directory", -2, "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuCore, UnreadableImageIsAccessDenied)
{
    // File permissions do not stop root from reading, so chmod to 0 would not make the load fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    auto path = TempPath("unreadable.bin");
    WriteFile(path, std::vector<uint8_t>(RomSize));
    chmod(path.c_str(), 0);
    Cpu = &record;
    // The inner handler checks the text and then rethrows, because EXPECT_THROW has to see the
    // exception leave the statement.
    EXPECT_THROW(
        try { CpuInit(&record, path.string()); } catch (const EPlatformError& e) {
            EXPECT_STREQ(e.what(), "File access denied");
            throw;
        },
        EPlatformError);
}

TEST_F(CpuCore, FailedLoadLeavesDefinedFields)
{
    Cpu = &record;
    // The fixture's record starts out zeroed, which would hide a field that CpuInit leaves alone.
    // After this fill, a zero below must have been written by the call.
    std::memset(&record, 0xA5, sizeof record);
    EXPECT_THROW(CpuInit(&record, TempPath("nothing-here").string()), EPlatformError);
    EXPECT_EQ(record.PC, 0);
    EXPECT_EQ(record.PSW, 0);
    EXPECT_EQ(record.Timer, 0);
    EXPECT_EQ(record.INT, 0);
    // This one is an ASSERT since the next line reads through Rom.
    ASSERT_NE(record.Rom, nullptr);
    EXPECT_EQ(record.Rom[0], 0);
}

TEST_F(CpuCore, StateAfterInit)
{
    Load(TImage());
    for (int i = 0; i < RamSize; ++i)
        ASSERT_EQ(record.Ram[i], 0xFF);
    EXPECT_EQ(record.PC, 0x000);
    EXPECT_EQ(record.PSW, 0x08);
    EXPECT_EQ(record.A, 0x00);
    EXPECT_EQ(record.P1, 0xFF);
    EXPECT_EQ(record.P2, 0xFF);
    EXPECT_EQ(record.T0, 1);
    EXPECT_EQ(record.T1, 1);
    EXPECT_EQ(record.BUS, 0x00);
    EXPECT_EQ(record.TimerRun, 0);
    EXPECT_EQ(record.SavedMB, 0);
    // The OR is 0 only when every field in it is 0.
    EXPECT_EQ(record.P4 | record.P5 | record.P6 | record.P7 | record.INT | record.Timer, 0);
}

TEST_F(CpuCore, ResetKeepsWhatItDoesNotWrite)
{
    // The fields get values other than those a reset writes, so a kept field and a rewritten one
    // can be told apart. PSW F5h has bit 4 set, which goes with RB = 1.
    Load(TImage());
    record.Ram[0x40] = 0x12;
    record.Timer = 0x34;
    record.P4 = 1; record.P5 = 2; record.P6 = 3; record.P7 = 4;
    record.INT = 1; record.SavedMB = 1; record.IntEnable = 1; record.TimerIntEnable = 1;
    record.PC = 0x345; record.PSW = 0xF5; record.RB = 1; record.MB = 1; record.F1 = 1;
    record.TF = 1; record.TimerIrq = 1; record.TimerRun = 1; record.A = 9; record.BUS = 0x55;
    record.P1 = record.P2 = 0; record.T0 = record.T1 = 0;
    // The prescaler is a global outside the record, yet CpuReset has to clear it as well.
    Prescaler = 0x20;
    CpuReset();
    EXPECT_EQ(record.Ram[0x40], 0x12);
    EXPECT_EQ(record.Timer, 0x34);
    // The four ports hold 1, 2, 3 and 4, so the sum is 10 if all are kept. The next line adds up
    // four ones in the same way.
    EXPECT_EQ(record.P4 + record.P5 + record.P6 + record.P7, 10);
    EXPECT_EQ(record.INT + record.SavedMB + record.IntEnable + record.TimerIntEnable, 4);
    EXPECT_EQ(record.PC, 0);
    EXPECT_EQ(record.PSW, 0x08);
    EXPECT_EQ(record.RB + record.MB + record.F1 + record.TF + record.TimerIrq + record.TimerRun + record.A, 0);
    EXPECT_EQ(record.BUS, 0);
    EXPECT_EQ(record.P1 & record.P2, 0xFF);
    EXPECT_EQ(record.T0 & record.T1, 1);
    EXPECT_EQ(Prescaler, 0);
}

TEST_F(CpuCore, TimerAdvancesOncePer32OneByteInstructions)
{
    Load({0x55});  // STRT T, then NOPs
    Step();
    EXPECT_EQ(Prescaler, 0);  // counting starts with the next instruction
    // A one-byte instruction gives two ticks, so 32 of them make the 64 ticks of one timer count.
    Step(32);
    EXPECT_EQ(record.Timer, 1);
    Step(32);
    EXPECT_EQ(record.Timer, 2);
    EXPECT_EQ(record.TF, 0);
}

TEST_F(CpuCore, TwoByteInstructionTicksThreeTimes)
{
    Load({0x23, 0x00});  // MOV A,#00h
    record.TimerRun = 1;
    // The opcode accounts for two ticks and the operand fetch for the third.
    Step();
    EXPECT_EQ(Prescaler, 3);
}

TEST_F(CpuCore, OverflowEntersInterruptAtEndOfStep)
{
    Load(TImage().At(0x120, {0x00}));  // NOP
    record.PC = 0x120;
    record.MB = 1;
    record.PSW = 0xC9;  // CY AC, SP 1
    record.TimerRun = 1;
    record.Timer = 0xFF;
    // The timer advances when the prescaler reaches 3Fh, one tick away from here, and Timer goes
    // from FFh to 00h.
    Prescaler = 0x3E;  // the step's first tick overflows
    Step();
    // The interrupt is taken within the same step, after the NOP has moved PC to 121h. MB is saved
    // and cleared, and the request is used up while TF stays set.
    EXPECT_EQ(record.PC, 0x007);
    EXPECT_EQ(record.MB, 0);
    EXPECT_EQ(record.SavedMB, 1);
    EXPECT_EQ(record.TF, 1);
    EXPECT_EQ(record.TimerIrq, 0);
    EXPECT_EQ(Sp(), 2);
    // With SP 1 the entry lies at 08h + 2 * 1 = 0Ah. It takes the low byte of 121h first, then
    // C1h: the upper half of PSW and address bits 8 to 11.
    EXPECT_EQ(record.Ram[0x0A], 0x21);
    EXPECT_EQ(record.Ram[0x0B], 0xC1);
}

TEST_F(CpuCore, OverflowDuringCallResumesAtCallTarget)
{
    Load(TImage()
             .At(0x007, {0x93})         // RETR
             .At(0x050, {0x34, 0x80}));  // CALL 180h
    record.PC = 0x050;
    record.TimerRun = 1;
    record.Timer = 0xFF;
    // The opcode's two ticks bring 3Ch to 3Eh, and the operand's tick reaches 3Fh.
    Prescaler = 0x3C;  // overflow on the operand fetch
    Step();
    EXPECT_EQ(record.PC, 0x007);
    EXPECT_EQ(Sp(), 2);
    EXPECT_EQ(record.Ram[0x08], 0x52);  // CALL's return
    EXPECT_EQ(record.Ram[0x0A], 0x80);  // the interrupt's return: the CALL target
    // The upper half of this byte holds PSW flags, so only the address bits are compared.
    EXPECT_EQ(record.Ram[0x0B] & 0x0F, 0x01);
    Step();  // RETR
    EXPECT_EQ(record.PC, 0x180);
    EXPECT_EQ(Sp(), 1);
}

TEST_F(CpuCore, InterruptEnteredWhateverTheEnableSays)
{
    // DIS TCNTI whose own ticks overflow the timer still leads to 007h.
    Load(TImage().At(0x040, {0x35}));  // DIS TCNTI
    record.PC = 0x040;
    record.TimerRun = 1;
    record.Timer = 0xFF;
    // Two ticks take 3Dh to 3Fh, so the request is raised by the instruction that clears the
    // enable, and it is still served.
    Prescaler = 0x3D;
    Step();
    EXPECT_EQ(record.PC, 0x007);
    EXPECT_EQ(record.TimerIntEnable, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "DIS TCNTI Address:041, after 0");
}

TEST_F(CpuCore, StackWrapsModulo8)
{
    Load(TImage());
    record.PC = 0x345;
    record.PSW = 0xA8;  // CY F0
    // Eight pushes fill entries 0 to 7, and the ninth goes back to entry 0 and leaves SP at 1.
    // PushCallReturn stores PC + 1, which is 346h here, because it expects PC to be still on the
    // operand of the CALL.
    for (int i = 0; i < 9; ++i)
        PushCallReturn();
    EXPECT_EQ(Sp(), 1);
    EXPECT_EQ(record.Ram[0x08], 0x46);
    EXPECT_EQ(record.Ram[0x09], 0xA3);
    EXPECT_EQ(record.PSW & 0xF8, 0xA8);

    // Popping with SP 0 steps back to entry 7, at 08h + 2 * 7 = 16h. Its flags, Fh, are ignored by
    // PopReturn.
    record.PSW = 0x08;
    record.Ram[0x16] = 0x34;
    record.Ram[0x17] = 0xF2;
    PopReturn();
    EXPECT_EQ(Sp(), 7);
    EXPECT_EQ(record.PC, 0x234);
    EXPECT_EQ(record.PSW, 0x0F);  // RET keeps bits 7-4
}

TEST_F(CpuCore, PopReturnRestoreTakesFlagsAndBank)
{
    Load(TImage());
    record.PSW = 0x09;  // SP 1
    record.Ram[0x08] = 0x10;
    record.Ram[0x09] = 0xF3;
    // Unlike PopReturn, this takes the upper half of PSW from the stack: F3h gives the flags Fh
    // and address bits 3h. RB has to follow bit 4 of the new PSW.
    PopReturnRestore();
    EXPECT_EQ(record.PC, 0x310);
    EXPECT_EQ(record.PSW, 0xF8);
    EXPECT_EQ(record.RB, 1);
}

struct AddCase {
    bool withCarry;
    uint8_t carryIn, a, v, result, cy, ac;
};

TEST_F(CpuCore, AdditionFlags)
{
    // The fourth row shows that ADD ignores the carry: 01h + 0Fh stays 10h with CY set. In the
    // last, the low halves give Fh + Fh + 1 = 1Fh, so AC is set although the sum FFh leaves CY
    // clear.
    const AddCase cases[] = {
        {false, 0, 0x0F, 0x01, 0x10, 0, 1}, {false, 0, 0xF0, 0x10, 0x00, 1, 0},
        {false, 0, 0x88, 0x88, 0x10, 1, 1}, {false, 1, 0x01, 0x0F, 0x10, 0, 1},
        {false, 0, 0x80, 0x80, 0x00, 1, 0}, {true, 1, 0xFF, 0x00, 0x00, 1, 1},
        {true, 1, 0x0E, 0x01, 0x10, 0, 1},  {true, 0, 0xFF, 0x00, 0xFF, 0, 0},
        {true, 1, 0x7F, 0x7F, 0xFF, 0, 1},
    };
    Load(TImage());
    for (const AddCase& c : cases) {
        record.A = c.a;
        // AC is set beforehand so that an addition without a half carry has to clear it.
        record.PSW = uint8_t(0x2D | (c.carryIn ? PswCY : 0) | PswAC);  // F0, SP 5, stale AC
        c.withCarry ? AddcA(c.v) : AddA(c.v);
        SCOPED_TRACE(testing::Message() << (c.withCarry ? "ADDC " : "ADD ") << int(c.a) << "+" << int(c.v));
        EXPECT_EQ(record.A, c.result);
        EXPECT_EQ(record.PSW >> 7, c.cy);
        EXPECT_EQ(record.PSW >> 6 & 1, c.ac);
        // The six bits below CY and AC must come through unchanged.
        EXPECT_EQ(record.PSW & 0x3F, 0x2D);
    }
}

TEST_F(CpuCore, ReportLineQuotesAddressAfterOpcodeAndCounter)
{
    Load(TImage().At(0x123, {0x01}));  // undefined
    record.PC = 0x123;
    InstrCounter = 57;
    Step();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Unknown opcode Address:124, after 57");
    EXPECT_EQ(record.PC, 0x124);
    EXPECT_EQ(refreshes, 1);  // views refreshed before the line
}

TEST_F(CpuCore, ReportCounterIsUnsigned)
{
    Load({0x01});
    // This is the largest 32-bit value; printed as a signed number it would read -1.
    InstrCounter = 0xFFFFFFFFu;
    Step();
    EXPECT_EQ(lines.at(0), "Unknown opcode Address:001, after 4294967295");
}

TEST_F(CpuCore, ReportDepthMarksTheHooks)
{
    Load({0x01});
    static int seen;
    // The -1 tells a hook that never ran from one that saw a depth of 0. A static variable can be
    // written by a lambda that captures nothing.
    seen = -1;
    RefreshHook = [] { seen = ReportDepth; };
    Step();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ReportDepth, 0);
}

TEST_F(CpuCore, FetchPastTopOfMemoryWraps)
{
    Load(TImage().At(0xFFF, {0x00}).At(0x000, {0x23, 0x42}));  // NOP; MOV A,#42h at 000h
    record.PC = 0xFFF;
    Step();
    EXPECT_EQ(record.PC, 0x1000);  // the increment itself does not wrap
    Step();
    EXPECT_EQ(record.A, 0x42);
    EXPECT_EQ(record.PC, 0x002);
}

TEST_F(CpuCore, TwoByteInstructionAtTopTakesOperandFromZero)
{
    Load(TImage().At(0xFFF, {0x23}).At(0x000, {0x99}));  // MOV A,# at FFFh
    record.PC = 0xFFF;
    Step();
    EXPECT_EQ(record.A, 0x99);
    EXPECT_EQ(record.PC, 0x001);
}

// Any byte sequence is some instruction: every opcode from random states
// keeps the record consistent (the sanitizer build catches stray accesses).
TEST_F(CpuCore, EveryOpcodeFromRandomStatesStaysInBounds)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(8050);
    TImage image;
    for (auto& b : image.bytes)
        b = uint8_t(rng());
    Load(image);
    RefreshHook = nullptr;
    AppendLineHook = nullptr;
    for (int round = 0; round < 40; ++round) {
        for (int op = 0; op < 256; ++op) {
            for (int i = 0; i < RamSize; ++i)
                record.Ram[i] = uint8_t(rng());
            record.A = uint8_t(rng());
            record.PSW = uint8_t(rng() | 0x08);
            // RB mirrors bit 4 of PSW, and bit 3 of PSW is set. The random state has to respect
            // both, as the checks after the step demand them.
            record.RB = record.PSW >> 4 & 1;
            record.MB = rng() & 1;
            record.SavedMB = rng() & 1;
            record.TimerRun = rng() & 1;
            record.Timer = uint8_t(rng());
            Prescaler = uint8_t(rng());
            // The range includes 1000h, since PC really holds that after a one-byte instruction at
            // FFFh.
            record.PC = int32_t(rng() % 0x1001);
            // The mask puts the opcode where the fetch will look: for PC 1000h that is address
            // 000h.
            record.Rom[record.PC & 0xFFF] = uint8_t(op);
            CpuStep();
            ASSERT_LE(record.PC, 0x1000) << "opcode " << op;
            ASSERT_EQ(record.PSW & 0x08, 0x08) << "opcode " << op;
            ASSERT_EQ(record.RB, record.PSW >> 4 & 1) << "opcode " << op;
            // A request raised during the step must have been served by its end.
            ASSERT_EQ(record.TimerIrq, 0) << "opcode " << op;
            ASSERT_LE(record.F1 | record.MB | record.TF, 1) << "opcode " << op;
        }
    }
}

TEST(Platform, StrToIntAcceptsDecimalAndRaisesThePlatformText)
{
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("  -15"), -15);
    EXPECT_EQ(StrToInt("+2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    // Leading blanks and a sign are accepted above, but a trailing blank is not, nor is
    // 2147483648, one past the largest int.
    for (const char* bad : {"", "abc", "12a", "2147483648", " ", "-", "1 ", "0x10"}) {
        try {
            StrToInt(bad);
            // ADD_FAILURE does not leave the test, so the remaining strings are still tried.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EPlatformError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(Platform, ByteFileReadsToEnd)
{
    auto path = TempPath("three.bin");
    WriteFile(path, {1, 2, 3});
    TByteFile f(path.string());
    std::vector<uint8_t> got;
    // Eof must turn true right after the last byte, without a failed read first; reading on then
    // throws.
    while (!f.Eof())
        got.push_back(f.ReadByte());
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_THROW(f.ReadByte(), EPlatformError);
    f.Close();
}

}  // namespace
