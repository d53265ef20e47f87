/*
 * Takes the repeated length byte and the characters as one block of `length` + 1 bytes, from the
 * file's buffer or, when TakeBuffered gives null, through `spare`. The pointer result therefore
 * lasts no longer than the buffer's contents or `spare`; ReadStoredText copies it at once.
 */
#include "model/stored_text.h"

const std::uint8_t* ReadStoredBytes(ByteFile& file, std::uint8_t length, const char* operation,
                                    StoredTextSpare& spare, std::size_t& stored) {
  const std::uint8_t* bytes = TakeBuffered(file, length + 1u);
  if (bytes == nullptr) {
    MustReadBytes(file, spare, length + 1u, operation);
    bytes = spare;
  }
  // With `length` 5, a second byte of 2 gives 2 characters and one of 9 gives 5.
  stored = bytes[0] < length ? bytes[0] : length;
  return bytes + 1;
}

Text ReadStoredText(ByteFile& file, std::uint8_t length, const char* operation) {
  StoredTextSpare spare;
  std::size_t stored = 0;
  const std::uint8_t* text = ReadStoredBytes(file, length, operation, spare, stored);
  return Text(reinterpret_cast<const char*>(text), stored);
}

const std::uint8_t* ReadStoredBytes(ByteFile& file, std::uint8_t length, const char* operation,
                                    StoredTextSpare& spare, std::size_t& stored, RunStatus& failure) {
  stored = 0;
  // An earlier failure stands, and nothing more is read.
  if (Failed(failure)) return spare;
  const std::uint8_t* bytes = TakeBuffered(file, length + 1u);
  if (bytes == nullptr) {
    if (int error = ReadBytes(file, spare, length + 1u)) {
      failure = {error, Text(operation) + " in " + file.Name};
      return spare;
    }
    bytes = spare;
  }
  stored = bytes[0] < length ? bytes[0] : length;
  return bytes + 1;
}
