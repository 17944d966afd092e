// The host side of the print-data link: feeds a file to the firmware a byte at
// a time over P2 and INT, waiting for the acknowledge on bit 4 of P1. Plain
// C++ shared by the main window's Open+Print and by the runner's --print.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TFeedControl {
    // After every CpuStep of the feed, tail included. The runner traces here.
    std::function<void()> AfterStep;
    // Once after each byte's handshake: the window lets events in. False
    // breaks the feed off (the main window is closing). Empty: never pumps.
    std::function<bool()> Pump;
    // Called every StallPumpInterval instructions once a single wait has run
    // StallPumpAfter instructions without an answer, so that a stalled
    // firmware does not freeze the window. False breaks the feed off.
    // Empty: a stalled wait runs on until WaitLimit.
    std::function<bool()> StallPump;
    uint32_t StallPumpAfter = 1000000;
    uint32_t StallPumpInterval = 65536;
    // A wait that runs this many instructions without an answer raises
    // EPlatformError. 0: no limit.
    uint64_t WaitLimit = 200000000;
};

enum class TFeedWait : uint8_t {
    None,         // between bytes
    Ready,        // for bit 4 of P1 to fall before a byte is presented
    Acknowledge,  // for bit 4 of P1 to rise while the byte is on P2, INT at 1
};

struct TFeedResult {
    bool Completed = false;   // every byte taken and the tail run
    uint64_t BytesSent = 0;   // bytes the firmware acknowledged
    uint64_t Position = 0;    // bytes read from the file
    int64_t FileSize = -1;    // -1 when the size could not be taken
    // On a break-off: the 1-based position of the byte that was due or in
    // flight (BytesSent + 1), or 0 when it came between bytes; and the wait.
    uint64_t BrokenAtByte = 0;
    TFeedWait BrokenInWait = TFeedWait::None;
};

// The instructions run after the last byte so that the firmware can finish
// the drawing.
constexpr int FeedTailSteps = 10001;

// Feeds the file at path to Cpu. Opening, reading and closing raise
// EPlatformError with the platform's texts ("File not found", ...); so does a
// wait that hits WaitLimit, naming the byte. Counts nothing in InstrCounter
// and tests no breakpoints. After a break-off nothing more runs: no tail, and
// a byte broken off in its acknowledge wait stays on P2 with INT at 1, as the
// firmware last saw it.
TFeedResult FeedPrintFile(const std::string& path, const TFeedControl& control);
