/*
 * Turns the machine into a self-checking block of bytes and back. Saving captures the state,
 * writes a header, the fields and the attached parts, and closes with a checksum over all of it.
 * Loading runs the other way through Decode, which checks the bytes into a separate TMachineState,
 * and only then does Apply touch the machine, so a refused state leaves it as it was. Both
 * directions walk the MachineFields table in the same order, so a change to that table changes the
 * format.
 */
#include "savestate.h"

#include "bytes.h"
#include "debugerror.h"
#include "hash.h"
#include "hex.h"
#include "history.h"
#include "i8050.h"
#include "machinefields.h"
#include "machinestate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exactly eight characters with no closing zero; the header offsets 8 and 12 used below count on
// that length.
const char Magic[8] = {'P', '8', '0', '5', '0', 'S', 'A', 'V'};

// Appends to a vector it only refers to, so StateEncode can patch and measure the same bytes
// between writes.
struct TWriter {
    std::vector<uint8_t>& Out;
    void U8(uint8_t v) { Out.push_back(v); }
    void U16(uint16_t v) { PutLittleEndian(Out, v, 2); }
    void U32(uint32_t v) { PutLittleEndian(Out, v, 4); }
    void U64(uint64_t v) { PutLittleEndian(Out, v, 8); }
    void Bytes(const uint8_t* p, size_t n) { Out.insert(Out.end(), p, p + n); }
};

// A cursor over bytes it does not own. Every read goes through Need first, so a length taken from
// the data cannot carry it past the end.
struct TReader {
    const uint8_t* P;
    size_t Left;
    bool Need(size_t n)
    {
        if (Left < n)
            throw EDebugError("corrupt: the contents end early");
        return true;
    }
    uint64_t Number(int count)
    {
        Need(size_t(count));
        const uint64_t v = GetLittleEndian(P, count);
        P += count;
        Left -= size_t(count);
        return v;
    }
    uint8_t U8() { return uint8_t(Number(1)); }
    uint16_t U16() { return uint16_t(Number(2)); }
    uint32_t U32() { return uint32_t(Number(4)); }
    uint64_t U64() { return Number(8); }
    void Bytes(uint8_t* out, size_t n)
    {
        Need(n);
        if (n == 0)
            return;  // an empty part has no memory to copy into
        std::memcpy(out, P, n);
        P += n;
        Left -= n;
    }
};

// The state's fields as the table orders them, each in its width.
void EncodePayload(const TMachineState& s, TWriter& w)
{
    // Fields of any other kind are left out here and skipped in DecodeFields; the two loops must
    // agree or every later field shifts.
    for (const TMachineField& f : MachineFields) {
        if (f.Kind == TFieldKind::Stored)
            PutLittleEndian(w.Out, uint64_t(f.FromState(s)), f.FileBytes);
        else if (f.Kind == TFieldKind::Ram)
            w.Bytes(s.Ram, RamSize);
    }
    // Parts[i] belongs to MachineParts[i]. Each is written with its name and length, so that
    // loading does not depend on the order of registration.
    w.U32(uint32_t(MachineParts.size()));
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        const std::string name = MachineParts[i].Name;
        w.U16(uint16_t(name.size()));
        w.Bytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        w.U32(uint32_t(s.Parts[i].size()));
        w.Bytes(s.Parts[i].data(), s.Parts[i].size());
    }
}

// What no machine reaches, whatever each field holds alone: the bank RB and
// PSW name together, a cycle count that no run of that many instructions
// takes (one to four cycles each: two, and two more entering the interrupt),
// and a paper point so far from the pen that the next stroke would walk
// billions of pixels.
constexpr int64_t PaperPointReach = 65536;

void CheckFieldsTogether(const TMachineState& s)
{
    if (s.RB != ((s.PSW & PswBS) ? 1 : 0))
        throw EDebugError("corrupt: RB is " + std::to_string(s.RB) + " but PSW (" + HexText(s.PSW, 2) + "h) selects bank "
                          + std::to_string((s.PSW & PswBS) ? 1 : 0));
    // Dividing the cycles instead of multiplying the steps keeps a huge STEPS from wrapping. With
    // STEPS 10, both 9 and 44 cycles are refused.
    if (s.Cycles < s.Steps || s.Cycles / 4 > s.Steps)
        throw EDebugError("corrupt: CYCLES " + std::to_string(s.Cycles) + " cannot follow from STEPS "
                          + std::to_string(s.Steps) + " (one to four cycles an instruction)");
    // Widened to 64 bits before subtracting, since two far-apart coordinates could overflow an
    // int.
    if (std::llabs(int64_t(s.PaperX) - s.PenX) > PaperPointReach || std::llabs(int64_t(s.PaperY) - s.PenY) > PaperPointReach)
        throw EDebugError("corrupt: the paper's point (" + std::to_string(s.PaperX) + ", " + std::to_string(s.PaperY)
                          + ") is more than " + std::to_string(PaperPointReach) + " steps from the pen ("
                          + std::to_string(s.PenX) + ", " + std::to_string(s.PenY) + ")");
}

// Values the machine can never hold are corruption the checksum missed: each
// field against its range, then the fields against each other.
void DecodeFields(TReader& r, TMachineState& s)
{
    for (const TMachineField& f : MachineFields) {
        if (f.Kind == TFieldKind::Ram) {
            r.Bytes(s.Ram, RamSize);
            continue;
        }
        if (f.Kind != TFieldKind::Stored)
            continue;
        const uint64_t bits = r.Number(f.FileBytes);
        // A field that may go negative was written in two's complement.
        const int64_t v = f.Min < 0 && f.FileBytes == 4 ? int64_t(int32_t(uint32_t(bits))) : int64_t(bits);
        // Corrupt is the name used in the message; a field without one is taken without a range
        // check.
        if (f.Corrupt && (v < f.Min || v > f.Max))
            throw EDebugError(std::string("corrupt: ") + f.Corrupt + " is " + std::to_string(v) + ", outside "
                              + std::to_string(f.Min) + "-" + std::to_string(f.Max));
        f.IntoState(s, v);
    }
    // Has to wait for the end of the loop, as it compares fields that are read at different
    // points.
    CheckFieldsTogether(s);
}

void DecodePayload(TReader& r, TMachineState& s)
{
    DecodeFields(r, s);
    // Parts by name; a registered part the file lacks gets no bytes and says
    // itself whether that is acceptable.
    s.Parts.assign(MachineParts.size(), {});
    std::vector<bool> seen(MachineParts.size(), false);
    const uint32_t count = r.U32();
    for (uint32_t k = 0; k < count; ++k) {
        std::string name(r.U16(), '\0');
        r.Bytes(reinterpret_cast<uint8_t*>(name.data()), name.size());
        std::vector<uint8_t> bytes(0);
        const uint32_t size = r.U32();
        // Checked before the resize, so a damaged length raises an error and does not first
        // allocate up to 4 GB.
        r.Need(size);
        bytes.resize(size);
        r.Bytes(bytes.data(), size);
        size_t i = 0;
        while (i < MachineParts.size() && name != MachineParts[i].Name)
            ++i;
        if (i == MachineParts.size())
            throw EDebugError("the state holds a " + PrintableText(name, 64) + ", which is not attached here");
        // The flag is needed because a part may be empty, so its bytes cannot show whether it was
        // already read.
        if (seen[i])
            throw EDebugError(std::string("corrupt: the state holds the ") + MachineParts[i].Name + " twice");
        s.Parts[i] = std::move(bytes);
        seen[i] = true;
    }
    if (r.Left != 0)
        throw EDebugError("corrupt: bytes after the contents");
    // Runs over the registered parts and not those in the file, so a part that was left out is
    // checked with its empty bytes.
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        std::string error;
        if (!MachineParts[i].Check(s.Parts[i], error))
            throw EDebugError(std::string(MachineParts[i].Name) + ": " + error);
    }
}

// Checks everything; fills state only when the bytes are a whole, sound
// state for this firmware.
void Decode(const uint8_t* data, size_t size, TMachineState& state)
{
    if (size == 0)
        throw EDebugError("empty, not a saved state");
    // Comparing only the bytes present lets a file cut off inside the magic be reported as
    // truncated, while other short files are called no saved state.
    const size_t magicSeen = std::min(size, sizeof Magic);
    if (std::memcmp(data, Magic, magicSeen) != 0)
        throw EDebugError("not a saved state of plotter8050");
    if (size < StateHeaderSize)
        throw EDebugError("truncated: " + std::to_string(size) + " bytes, shorter than the header");
    TReader header{data + 8, StateHeaderSize - 8};
    const uint32_t version = header.U32();
    const uint32_t length = header.U32();
    const uint64_t firmware = header.U64();
    // The version is judged before the length and checksum, whose meaning it decides.
    if (version != SavedStateVersion)
        throw EDebugError("version " + std::to_string(version) + ", this program reads version "
                          + std::to_string(SavedStateVersion));
    // Added in 64 bits, so a length near the 32-bit limit cannot wrap to a small total. The 4 is
    // the checksum.
    const uint64_t whole = uint64_t(StateHeaderSize) + length + 4;
    if (size < whole)
        throw EDebugError("truncated: " + std::to_string(size) + " of " + std::to_string(whole) + " bytes");
    if (size > whole)
        throw EDebugError("corrupt: " + std::to_string(size - whole) + " bytes after the checksum");
    TReader tail{data + StateHeaderSize + length, 4};
    // The sum covers the header too and is tested before the firmware hash, so a damaged hash is
    // reported as damage and not as another firmware.
    if (tail.U32() != Fnv1a32(data, StateHeaderSize + length))
        throw EDebugError("corrupt: the checksum does not match");
    if (firmware != FirmwareHash())
        throw EDebugError("saved for another firmware (image hash " + HexText(firmware, 16) + ", this one "
                          + HexText(FirmwareHash(), 16) + ")");
    TReader payload{data + StateHeaderSize, length};
    DecodePayload(payload, state);
}

void Apply(const TMachineState& state)
{
    // The restore comes first, because the new record has to begin with the loaded machine.
    MachineRestore(state);
    // The machine jumped: the record starts again from here.
    HistoryClear();
    HistoryNoteMachine();
}

} // namespace

std::vector<uint8_t> StateEncode()
{
    TMachineState state;
    MachineCapture(state);
    std::vector<uint8_t> out(Magic, Magic + sizeof Magic);
    TWriter w{out};
    w.U32(SavedStateVersion);
    w.U32(0);  // the length, filled in below
    w.U64(FirmwareHash());
    EncodePayload(state, w);
    const uint32_t length = uint32_t(out.size() - StateHeaderSize);
    // Bytes 12 to 15 follow the magic and the version. The length must be in place before the
    // checksum below is taken, as the sum covers it.
    for (int i = 0; i < 4; ++i)
        out[12 + i] = uint8_t(length >> (8 * i));
    w.U32(Fnv1a32(out.data(), out.size()));
    return out;
}

// Recomputes the closing checksum after the bytes before it were changed. The length in the header
// is not adjusted, so the size has to stay the same; fewer than 4 bytes are left alone.
void StateReseal(std::vector<uint8_t>& state)
{
    if (state.size() < 4)
        return;
    const uint32_t sum = Fnv1a32(state.data(), state.size() - 4);
    for (int i = 0; i < 4; ++i)
        state[state.size() - 4 + i] = uint8_t(sum >> (8 * i));
}

void StateSave(const std::string& path)
{
    const std::vector<uint8_t> bytes = StateEncode();
    WriteDebugFile(path, std::string(bytes.begin(), bytes.end()), "state file");
}

void StateLoad(const std::string& path)
{
    const std::string text = ReadDebugFile(path, "state file");
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    // Decoding fills this local copy, which may be half written when a late check fails.
    TMachineState state;
    try {
        Decode(bytes.data(), bytes.size(), state);
    } catch (const EDebugError& e) {
        throw EDebugError(path + ": " + e.what());
    }
    // Outside the try block, so only decoding errors get the path put in front.
    Apply(state);
}

// The same load from memory, with an EDebugError turned into false and its text; error is not
// touched on success.
bool StateLoadBytes(const uint8_t* data, size_t size, std::string& error)
{
    try {
        TMachineState state;
        Decode(data, size, state);
        Apply(state);
        return true;
    } catch (const EDebugError& e) {
        error = e.what();
        return false;
    }
}
