#include "model/stored_text.h"

Text ReadStoredText(ByteFile& file, std::uint8_t length, const char* operation) {
  std::uint8_t bytes[1 + MaxTextLength];
  MustReadBytes(file, bytes, length + 1u, operation);
  const std::size_t stored = bytes[0] < length ? bytes[0] : length;
  return Text(reinterpret_cast<const char*>(bytes + 1), stored);
}
