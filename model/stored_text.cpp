#include "model/stored_text.h"

Text ReadStoredText(ByteFile& file, std::uint8_t length, const char* operation) {
  std::uint8_t spare[1 + MaxTextLength];
  const std::uint8_t* bytes = TakeBuffered(file, length + 1u);
  if (bytes == nullptr) {
    MustReadBytes(file, spare, length + 1u, operation);
    bytes = spare;
  }
  const std::size_t stored = bytes[0] < length ? bytes[0] : length;
  return Text(reinterpret_cast<const char*>(bytes + 1), stored);
}
