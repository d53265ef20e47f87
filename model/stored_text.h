// Texts and numbers as both data files store them.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"
#include "platform/run_status.h"

// Reads a text in stored form whose first length byte, `length`, the caller
// has already read: the length byte again, then `length` characters. The
// second length byte gives the text's length, but never more characters than
// were read. A short read ends the program with the report for `operation`.
Text ReadStoredText(ByteFile& file, std::uint8_t length, const char* operation);

// The same read without a copy: the text's characters, taken from the
// file's buffer where they stand whole in it and else read into `spare`;
// `stored` := the text's length.
using StoredTextSpare = std::uint8_t[1 + MaxTextLength];
const std::uint8_t* ReadStoredBytes(ByteFile& file, std::uint8_t length, const char* operation,
                                    StoredTextSpare& spare, std::size_t& stored);

// ReadStoredBytes for a reader that carries on after a failure: a short
// read puts its code and the place into `failure` (where it holds none yet)
// and gives the empty text.
const std::uint8_t* ReadStoredBytes(ByteFile& file, std::uint8_t length, const char* operation,
                                    StoredTextSpare& spare, std::size_t& stored, RunStatus& failure);

// A 16-bit little-endian number.
inline std::int16_t DecodeWord(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}
inline void EncodeWord(std::int16_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
}
