/*
 * Writes the whole machine as one block of bytes and takes such a block back. Saving captures the
 * machine into a TMachineState, writes header and payload, fills in the length and only then adds
 * the checksum. Loading runs the other way through Decode, which works on a state local to the
 * caller, so a refusal part way leaves nothing half loaded; Apply touches the running machine only
 * after Decode has returned. The writer and the reader must go through the fields in the same
 * order, since nothing in the payload but the parts carries a name.
 */
#include "savestate.h"

#include "debugerror.h"
#include "history.h"
#include "i8050.h"
#include "machinestate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Eight characters without a closing NUL, so sizeof Magic is exactly what goes into the file.
const char Magic[8] = {'P', '8', '0', '5', '0', 'S', 'A', 'V'};
// 8 magic + 4 version + 4 length + 8 firmware hash.
constexpr size_t HeaderSize = 24;

uint32_t Fnv1a(const uint8_t* bytes, size_t count)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

struct TWriter {
    std::vector<uint8_t>& Out;
    void U8(uint8_t v) { Out.push_back(v); }
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) Out.push_back(uint8_t(v >> 8 * i)); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Out.push_back(uint8_t(v >> 8 * i)); }
    void U64(uint64_t v) { for (int i = 0; i < 8; ++i) Out.push_back(uint8_t(v >> 8 * i)); }
    void Bytes(const uint8_t* p, size_t n) { Out.insert(Out.end(), p, p + n); }
};

// A cursor over bytes it does not own. Every read goes through Need first, so a short payload ends
// in EDebugError and not in a read past the end.
struct TReader {
    const uint8_t* P;
    size_t Left;
    bool Need(size_t n)
    {
        if (Left < n)
            throw EDebugError("corrupt: the contents end early");
        return true;
    }
    uint8_t U8() { Need(1); --Left; return *P++; }
    uint16_t U16() { uint16_t v = U8(); return uint16_t(v | U8() << 8); }
    uint32_t U32() { uint32_t v = 0; for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << 8 * i; return v; }
    uint64_t U64() { uint64_t v = 0; for (int i = 0; i < 8; ++i) v |= uint64_t(U8()) << 8 * i; return v; }
    void Bytes(uint8_t* out, size_t n) { Need(n); std::memcpy(out, P, n); P += n; Left -= n; }
};

// The byte fields of the CPU record, mechanism and prescaler, in file order.
template <typename TState, typename F>
void ForEachByteField(TState& s, F f)
{
    // This order is the file format, and encoding and decoding share the list so that they cannot
    // drift apart. The 28 fields take one byte each, which puts PC at file offset 24 + 28 = 52.
    // Adding, dropping or moving one makes existing files decode wrongly unless SavedStateVersion
    // changes too.
    for (auto* field : {&s.A, &s.PSW, &s.F1, &s.MB, &s.SavedMB, &s.RB, &s.T0, &s.T1, &s.P1, &s.P2, &s.P4, &s.P5,
                        &s.P6, &s.P7, &s.INT, &s.BUS, &s.Timer, &s.IntEnable, &s.TimerIntEnable, &s.TF,
                        &s.TimerIrq, &s.TimerRun, &s.Prescaler, &s.LastXPhase, &s.LastYPhase, &s.PenDown,
                        &s.PenChangeLatch, &s.PenIndex})
        f(*field);
}

void EncodePayload(const TMachineState& s, TWriter& w)
{
    ForEachByteField(s, [&](const uint8_t& v) { w.U8(v); });
    w.U32(uint32_t(s.PC));
    w.Bytes(s.Ram, RamSize);
    w.U32(s.InstrCounter);
    w.U64(s.Steps);
    w.U64(s.Cycles);
    w.U32(uint32_t(s.PenX));
    w.U32(uint32_t(s.PenY));
    w.U32(uint32_t(s.PaperX));
    w.U32(uint32_t(s.PaperY));
    w.U32(s.PaperColor);
    w.U32(uint32_t(MachineParts.size()));
    // The parts of the state run parallel to MachineParts by index, but the file stores names, so
    // a later run may register them in another order.
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        const std::string name = MachineParts[i].Name;
        w.U16(uint16_t(name.size()));
        w.Bytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        w.U32(uint32_t(s.Parts[i].size()));
        w.Bytes(s.Parts[i].data(), s.Parts[i].size());
    }
}

// Values the machine can never hold are corruption the checksum missed.
void CheckValues(const TMachineState& s)
{
    // Does not return: the first value out of range ends the decoding.
    auto bad = [](const char* what) { throw EDebugError(std::string("corrupt: ") + what + " out of range"); };
    // 1000h is allowed, one past the last ROM address, because PC can stand there just after the
    // top byte has been executed.
    if (s.PC < 0 || s.PC > 0x1000)
        bad("PC");
    for (uint8_t v : {s.F1, s.MB, s.SavedMB, s.RB, s.T0, s.T1, s.INT, s.IntEnable, s.TimerIntEnable, s.TF,
                      s.TimerIrq, s.TimerRun, s.PenDown, s.PenChangeLatch})
        if (v > 1)
            bad("a flag");
    // RB repeats the bank bit of PSW, so a state in which the two disagree is refused.
    if (s.RB != ((s.PSW & PswBS) ? 1 : 0))
        bad("the register bank");
    if (s.LastXPhase > 15 || s.LastYPhase > 15)
        bad("a motor phase");
    if (s.PenX < 0)
        bad("the carriage position");
}

void DecodePayload(TReader& r, TMachineState& s)
{
    ForEachByteField(s, [&](uint8_t& v) { v = r.U8(); });
    s.PC = int32_t(r.U32());
    r.Bytes(s.Ram, RamSize);
    s.InstrCounter = r.U32();
    s.Steps = r.U64();
    s.Cycles = r.U64();
    s.PenX = int32_t(r.U32());
    s.PenY = int32_t(r.U32());
    s.PaperX = int32_t(r.U32());
    s.PaperY = int32_t(r.U32());
    s.PaperColor = r.U32();
    CheckValues(s);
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
        // Checked before the resize, so that a corrupt size near 4 GiB is refused without first
        // allocating that much.
        r.Need(size);
        bytes.resize(size);
        r.Bytes(bytes.data(), size);
        size_t i = 0;
        while (i < MachineParts.size() && name != MachineParts[i].Name)
            ++i;
        if (i == MachineParts.size())
            throw EDebugError("the state holds a " + name + ", which is not attached here");
        s.Parts[i] = std::move(bytes);
        seen[i] = true;
    }
    // The parts must use up the payload exactly; leftover bytes mean that some count or size in it
    // is wrong.
    if (r.Left != 0)
        throw EDebugError("corrupt: bytes after the contents");
    // Every registered part is asked, also one the file did not name, which sees an empty vector
    // here. This waits until all parts are read, as the file may hold them in any order.
    for (size_t i = 0; i < MachineParts.size(); ++i) {
        std::string error;
        if (!MachineParts[i].Check(s.Parts[i], error))
            throw EDebugError(std::string(MachineParts[i].Name) + ": " + error);
    }
}

std::string HexText(uint64_t v)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

// Checks everything; fills state only when the bytes are a whole, sound
// state for this firmware.
void Decode(const uint8_t* data, size_t size, TMachineState& state)
{
    if (size == 0)
        throw EDebugError("empty, not a saved state");
    // Compares only as much as there is: a file holding just "P8050" passes here and is then
    // reported as truncated, not as something foreign.
    const size_t magicSeen = std::min(size, sizeof Magic);
    if (std::memcmp(data, Magic, magicSeen) != 0)
        throw EDebugError("not a saved state of plotter8050");
    if (size < HeaderSize)
        throw EDebugError("truncated: " + std::to_string(size) + " bytes, shorter than the header");
    TReader header{data + 8, HeaderSize - 8};
    const uint32_t version = header.U32();
    const uint32_t length = header.U32();
    const uint64_t firmware = header.U64();
    // Tested before the length is used, since another version may lay out the rest differently.
    if (version != SavedStateVersion)
        throw EDebugError("version " + std::to_string(version) + ", this program reads version "
                          + std::to_string(SavedStateVersion));
    // Summed in 64 bits: a length of FFFFFFFFh plus 28 would wrap to 27 in 32 bits and let a short
    // file pass as whole.
    const uint64_t whole = uint64_t(HeaderSize) + length + 4;
    if (size < whole)
        throw EDebugError("truncated: " + std::to_string(size) + " of " + std::to_string(whole) + " bytes");
    if (size > whole)
        throw EDebugError("corrupt: " + std::to_string(size - whole) + " bytes after the checksum");
    TReader tail{data + HeaderSize + length, 4};
    // The sum covers the header as well, so a damaged firmware hash shows up here as corruption
    // and not below as another firmware.
    if (tail.U32() != Fnv1a(data, HeaderSize + length))
        throw EDebugError("corrupt: the checksum does not match");
    if (firmware != FirmwareHash())
        throw EDebugError("saved for another firmware (image hash " + HexText(firmware) + ", this one "
                          + HexText(FirmwareHash()) + ")");
    TReader payload{data + HeaderSize, length};
    DecodePayload(payload, state);
}

void Apply(const TMachineState& state)
{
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
    // Holds the place, because the payload's size is known only once it has been written.
    w.U32(0);  // the length, filled in below
    w.U64(FirmwareHash());
    EncodePayload(state, w);
    const uint32_t length = uint32_t(out.size() - HeaderSize);
    // Offset 12 follows the magic and the version. Low byte first: a length of 0123h is stored as
    // 23 01 00 00. This must come before the checksum, which covers these bytes.
    for (int i = 0; i < 4; ++i)
        out[12 + i] = uint8_t(length >> 8 * i);
    // The sum is worked out before its own four bytes are appended, so it covers exactly what
    // stands before it.
    w.U32(Fnv1a(out.data(), out.size()));
    return out;
}

void StateSave(const std::string& path)
{
    const std::vector<uint8_t> bytes = StateEncode();
    // The string serves as a byte container here; built from a range, it keeps zero bytes.
    WriteDebugFile(path, std::string(bytes.begin(), bytes.end()), "state file");
}

void StateLoad(const std::string& path)
{
    const std::string text = ReadDebugFile(path, "state file");
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    TMachineState state;
    try {
        Decode(bytes.data(), bytes.size(), state);
    } catch (const EDebugError& e) {
        // Decode knows nothing of files, so the path is put in front of its reason here.
        throw EDebugError(path + ": " + e.what());
    }
    Apply(state);
}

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
