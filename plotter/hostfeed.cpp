// The print feed: the host's side of the P2 / INT / P1 bit 4 handshake.
#include "hostfeed.h"

#include "i8050.h"
#include "platform.h"
#include "record.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr uint8_t AckBit = 0x10;  // P1 bit 4: 0 ready for a byte, 1 byte taken

enum class TWaitEnd { Answered, BrokenOff };

// The timeline, when on, notes the ports after every instruction, as the
// debugger's loop does: the host's writes show after the next one.
void Step(const TFeedControl& control)
{
    CpuStep();
    if (TimelineOn)
        TimelineAfterStep();
    if (control.AfterStep)
        control.AfterStep();
}

[[noreturn]] void RaiseNoAnswer(TFeedWait wait, uint64_t byteNumber, uint64_t limit)
{
    const std::string n = std::to_string(byteNumber);
    const std::string what = wait == TFeedWait::Ready
        ? "The firmware was not ready for byte " + n + " of the print file: bit 4 of P1 stayed 1"
        : "The firmware did not take byte " + n + " of the print file: bit 4 of P1 stayed 0";
    throw EPlatformError(what + " for " + std::to_string(limit) + " instructions");
}

// Nothing to call after each instruction: the feed runs in the core's batch
// loop. The timeline still sees every instruction that can change the ports:
// the first one after each of the host's writes goes on its own (a wait and
// the tail begin there), the others in the batch write ports themselves.
bool Batched(const TFeedControl& control) { return !control.AfterStep; }

// The level of bit 4 of P1 the wait waits to change; 2 for none (the tail).
uint8_t WaitLevel = 0;

// After a port write in the batch loop: the timeline, and the answer ends
// the batch.
void AnswerSeen()
{
    if (TimelineOn)
        TimelineAfterStep();
    if (WaitLevel != 2 && (Cpu->P1 & AckBit) != WaitLevel)
        CpuBreakRequest = true;
}

// Up to room instructions, the first one alone while the timeline is on.
uint64_t RunBatch(const TFeedControl& control, uint64_t done, uint64_t room)
{
    if (done == 0 && TimelineOn) {
        Step(control);
        return 1;
    }
    CpuBreakRequest = false;
    const TAfterPortsScope ports(AnswerSeen);
    return CpuRun(room);
}

// The batch loop's form of the wait: only a write to P1 can answer, so the
// bit is tested after port writes alone; each batch ends at the answer or at
// the next instant the limit or a stall pump is due.
TWaitEnd BatchWait(const TFeedControl& control, TFeedWait wait, uint64_t byteNumber)
{
    const uint8_t level = wait == TFeedWait::Ready ? AckBit : 0;
    WaitLevel = level;
    const bool pumps = control.StallPump && control.StallPumpInterval != 0;
    for (uint64_t n = 0;;) {
        uint64_t room = control.WaitLimit != 0 ? control.WaitLimit - n : UINT64_MAX;
        if (pumps) {
            const uint64_t after = control.StallPumpAfter, every = control.StallPumpInterval;
            const uint64_t due = n + 1 <= after ? after : after + (n + 1 - after + every - 1) / every * every;
            room = std::min(room, due - n);
        }
        n += RunBatch(control, n, room);
        if ((Cpu->P1 & AckBit) != level)
            return TWaitEnd::Answered;
        if (control.WaitLimit != 0 && n >= control.WaitLimit)
            RaiseNoAnswer(wait, byteNumber, control.WaitLimit);
        if (pumps && n >= control.StallPumpAfter && (n - control.StallPumpAfter) % control.StallPumpInterval == 0
            && !control.StallPump())
            return TWaitEnd::BrokenOff;
    }
}

// Runs at least one instruction, then more while bit 4 of P1 still shows
// level. Nothing is pumped unless the wait stalls.
TWaitEnd Wait(const TFeedControl& control, TFeedWait wait, uint64_t byteNumber)
{
    if (Batched(control))
        return BatchWait(control, wait, byteNumber);
    const uint8_t level = wait == TFeedWait::Ready ? AckBit : 0;
    for (uint64_t n = 1;; ++n) {
        Step(control);
        if ((Cpu->P1 & AckBit) != level)
            return TWaitEnd::Answered;
        if (control.WaitLimit != 0 && n >= control.WaitLimit)
            RaiseNoAnswer(wait, byteNumber, control.WaitLimit);
        if (control.StallPump && n >= control.StallPumpAfter && control.StallPumpInterval != 0
            && (n - control.StallPumpAfter) % control.StallPumpInterval == 0 && !control.StallPump())
            return TWaitEnd::BrokenOff;
    }
}

} // namespace

// Strokes drawn during the print name it and the byte last taken.
struct THostPrintScope {
    explicit THostPrintScope(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        if (RecordOn) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        HostPrintBegin(std::filesystem::path(path).filename().string(),
                       RecordOn ? std::make_shared<const std::vector<uint8_t>>(std::move(bytes)) : nullptr);
    }
    ~THostPrintScope() { HostPrintEnd(); }
};

TFeedResult FeedPrintFile(const std::string& path, const TFeedControl& control)
{
    TFeedResult result;
    TByteFile file(path);
    const THostPrintScope recordScope(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error)
        result.FileSize = int64_t(size);

    // On a break-off the caller may already have released the CPU: touch
    // nothing of it, only close the file.
    auto brokenOff = [&](TFeedWait wait) {
        result.BrokenInWait = wait;
        result.BrokenAtByte = wait == TFeedWait::None ? 0 : result.BytesSent + 1;
        file.Close();
        return result;
    };

    while (!file.Eof()) {
        const uint64_t byteNumber = result.Position + 1;
        if (Wait(control, TFeedWait::Ready, byteNumber) == TWaitEnd::BrokenOff)
            return brokenOff(TFeedWait::Ready);
        const uint8_t byte = file.ReadByte();
        result.Position = byteNumber;
        Cpu->P2 = byte;
        Cpu->INT = 1;
        if (Wait(control, TFeedWait::Acknowledge, byteNumber) == TWaitEnd::BrokenOff)
            return brokenOff(TFeedWait::Acknowledge);
        Cpu->INT = 0;
        HostByteTake(uint32_t(byteNumber - 1));
        result.BytesSent = byteNumber;
        if (control.Pump && !control.Pump())
            return brokenOff(TFeedWait::None);
    }
    if (Batched(control)) {
        WaitLevel = 2;
        for (uint64_t done = 0; done != FeedTailSteps;)
            done += RunBatch(control, done, FeedTailSteps - done);
    } else {
        for (int i = 0; i < FeedTailSteps; ++i)
            Step(control);
    }
    file.Close();
    result.Completed = true;
    return result;
}
