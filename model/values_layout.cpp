/*
 * Converts between the bytes of a values file and its owner text, start offset and 16-bit numbers.
 * Reading an open file takes the fixed part first, because a length byte there tells how much more
 * to read, then uses the same parser as bytes already in memory. Encoding fills buffers the caller
 * owns.
 */
#include "model/values_layout.h"

#include <algorithm>
#include <cstring>

#include "model/stored_text.h"
#include "model/weights_file.h"

const Text ValuesFileBanner = "VORNVAL data file. Values of the evaluator.";

bool ParseValuesHeader(const std::uint8_t* bytes, std::size_t count, ValuesHeader& header) {
  if (count < ValuesHeaderFixedBytes) return false;
  const std::uint8_t first = bytes[OwnerLengthAt];
  const std::uint8_t second = bytes[OwnerLengthAt + 1];
  if (count < ValuesStartFor(first)) return false;
  // The shorter count keeps the copy inside the bytes checked above: lengths 2 and 5 give two
  // characters and a start of 49.
  header.Owner.assign(reinterpret_cast<const char*>(bytes + ValuesHeaderFixedBytes), std::min(first, second));
  header.ValuesStart = ValuesStartFor(first);
  return true;
}

bool HasValuesBanner(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t separatorAt = 1 + ValuesFileBanner.size();
  return count > separatorAt && bytes[0] == ValuesFileBanner.size() && bytes[separatorAt] == HeaderSeparator;
}

int ReadValuesHeader(ByteFile& file, ValuesHeader& header) {
  std::uint8_t bytes[MaxValuesHeaderBytes];
  if (int error = ReadBytes(file, bytes, ValuesHeaderFixedBytes)) return error;
  const std::size_t owner = bytes[OwnerLengthAt];
  if (int error = ReadBytes(file, bytes + ValuesHeaderFixedBytes, owner)) return error;
  // Cannot fail, as exactly the bytes the first length byte calls for were read.
  ParseValuesHeader(bytes, ValuesHeaderFixedBytes + owner, header);
  return 0;
}

std::size_t EncodeValuesHeader(const char* owner, std::size_t length, std::uint8_t (&out)[MaxValuesHeaderBytes]) {
  // A length byte holds at most 255: 300 characters become 255, filling all 302 bytes of `out`.
  const std::size_t cut = std::min<std::size_t>(length, 255);
  out[0] = static_cast<std::uint8_t>(ValuesFileBanner.size());
  std::memcpy(out + 1, ValuesFileBanner.data(), ValuesFileBanner.size());
  out[1 + ValuesFileBanner.size()] = HeaderSeparator;
  out[OwnerLengthAt] = static_cast<std::uint8_t>(cut);
  out[OwnerLengthAt + 1] = static_cast<std::uint8_t>(cut);
  std::memcpy(out + ValuesHeaderFixedBytes, owner, cut);
  return ValuesHeaderFixedBytes + cut;
}

// `out` must hold 2 * count bytes; 80 is stored as 50 00.
void EncodeValues(const std::int16_t* values, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) EncodeWord(values[i], out + 2 * i);
}

void DecodeValues(const std::uint8_t* bytes, int count, std::int16_t* values) {
  for (int i = 0; i < count; ++i) values[i] = DecodeWord(bytes + 2 * i);
}
