// The bytes of a values file, for every reader and writer of one.
//
// Header: the banner in stored form (its length byte, 43, and 43
// characters), the separator 0x1A, then the owner text with two length
// bytes and its characters. Where the two length bytes differ, the first
// one says where the values begin (after that many characters) and the
// owner text is the shorter of the two counts. Then the values: per leaf in
// pre-order, one 16-bit little-endian number per option, option 1 first.
// The banner and the separator are never examined.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_file.h"
#include "platform/text_type.h"

extern const Text ValuesFileBanner;  // 43 characters, "VORNVAL data file." first

// Bytes before the owner text's characters: banner length and banner,
// separator, the two length bytes.
constexpr std::size_t ValuesHeaderFixedBytes = 47;
constexpr std::size_t OwnerLengthAt = 45;  // the first length byte; the second follows
constexpr std::size_t MaxValuesHeaderBytes = ValuesHeaderFixedBytes + 255;

// A header as read.
struct ValuesHeader {
  Text Owner;
  std::uint64_t ValuesStart = 0;  // the offset of the first value
};

// Where the values begin in a file whose first owner-text length byte is
// `firstLength`.
inline std::uint64_t ValuesStartFor(std::uint8_t firstLength) { return ValuesHeaderFixedBytes + firstLength; }

// The bytes of the values of `leaves` leaves with `options` options.
inline std::uint64_t ValuesByteCount(int options, std::uint64_t leaves) {
  return 2 * static_cast<std::uint64_t>(options) * leaves;
}

// The header from a file's first `count` bytes; false when they do not hold
// all of it (the first 47, then the owner text's characters).
bool ParseValuesHeader(const std::uint8_t* bytes, std::size_t count, ValuesHeader& header);

// Whether the first bytes are a values file's banner length (43) and
// separator. The readers never look at them; only the editor's and the
// sheets' refusal of a file that is no values file at all does.
bool HasValuesBanner(const std::uint8_t* bytes, std::size_t count);

// Reads the header from an open file's first byte up to the first value.
// Answers 0 or ReadBytes' code: ReadFaultCode for a file that ends inside it.
int ReadValuesHeader(ByteFile& file, ValuesHeader& header);

// The header for `owner` (cut to 255 characters) into `out`; answers its
// length. Takes no memory, for a signal handler.
std::size_t EncodeValuesHeader(const char* owner, std::size_t length, std::uint8_t (&out)[MaxValuesHeaderBytes]);
inline std::size_t EncodeValuesHeader(const Text& owner, std::uint8_t (&out)[MaxValuesHeaderBytes]) {
  return EncodeValuesHeader(owner.data(), owner.size(), out);
}

// A leaf's values into `out` (2 bytes each) and back, `count` of them.
void EncodeValues(const std::int16_t* values, int count, std::uint8_t* out);
void DecodeValues(const std::uint8_t* bytes, int count, std::int16_t* values);
