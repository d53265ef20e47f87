// A command's text input (an outline, a sheet): a regular file named by its
// path, or standard input for "-". A named entry is opened without waiting,
// so that a FIFO or a device is refused instead of holding the program up,
// and every input is bounded: a file larger than the limit is refused before
// its first byte is read, standard input as soon as it passes the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint64_t TextInputLimit = std::uint64_t{1} << 30;  // 1 GiB

struct TextInput {
  int Descriptor = -1;
  bool Standard = false;               // standard input, which stays open
  std::uint64_t Limit = TextInputLimit;
  std::uint64_t Size = 0;              // bytes read so far
  std::uint64_t Expected = 0;          // a regular file's size when opened
  std::string Problem;                 // why it cannot be read; empty while all is well
};

// The path that stands for standard input.
inline bool IsStandardInputPath(const std::string& path) { return path == "-"; }

// What messages call the input: its path, or "<stdin>".
std::string TextInputName(const std::string& path);

// Opens the input; false with input.Problem set ("it is a FIFO, not a
// regular file", "No such file or directory", ...).
bool OpenTextInput(TextInput& input, const std::string& path, std::uint64_t limit = TextInputLimit);

// Reads up to `size` bytes; 0 at the end of the input, and also when reading
// fails or the input passes its limit, with input.Problem set.
std::size_t ReadTextInput(TextInput& input, char* buffer, std::size_t size);

// Appends the rest of the input to `bytes`; false with input.Problem set.
bool ReadWholeTextInput(TextInput& input, std::string& bytes);

// Closes a named file; standard input is left open.
void CloseTextInput(TextInput& input);
