// Saved states: the whole machine (TMachineState with its parts) in a file.
//   0  magic "P8050SAV"
//   8  version, u32 little-endian (1)
//  12  payload length, u32
//  16  firmware hash, u64 (FirmwareHash of the image it was saved with)
//  24  payload: the state's fields in a fixed order, little-endian, then the
//      parts, each as name and bytes
//  24+length  checksum, u32: FNV-1a over everything before it
// Everything is checked before anything in the running machine changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t SavedStateVersion = 1;
// Where the payload starts.
constexpr size_t StateHeaderSize = 24;

std::vector<uint8_t> StateEncode();
// Raises EDebugError when the file cannot be written (a partial file is
// removed).
void StateSave(const std::string& path);
// Raises EDebugError saying why a file is refused: unreadable, not a saved
// state, truncated, corrupt (checksum or contents), of another version, for
// another firmware, or refused by a part. The machine is then unchanged.
void StateLoad(const std::string& path);
// Bytes in: true and the machine loaded, or false with the reason and the
// machine untouched. For fuzzing; never raises.
bool StateLoadBytes(const uint8_t* data, size_t size, std::string& error);
// Writes the checksum of an encoded state, its last four bytes, again over
// everything before it: for fuzzing, after the payload has been changed.
void StateReseal(std::vector<uint8_t>& state);
