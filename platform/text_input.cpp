/*
 * Reads an input under a byte limit, with all state kept in the caller's TextInput. Opening resets
 * that state and measures regular files; each read then counts its bytes against the limit, and
 * reading whole repeats such reads until one returns 0. A problem found while reading sticks:
 * later reads return 0 at once, and only Problem tells a failure from the end.
 */
#include "platform/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_file.h"

namespace {

std::string LimitText(std::uint64_t limit) {
  std::string text = std::to_string(limit) + " bytes";
  // A whole number of GiB is given both ways: 1 << 30 becomes "1 GiB (1073741824 bytes)", while 10
  // stays "10 bytes".
  if (limit % (std::uint64_t{1} << 30) == 0) return std::to_string(limit >> 30) + " GiB (" + text + ")";
  return text;
}

bool Refuse(TextInput& input, std::string problem) {
  input.Problem = std::move(problem);
  return false;
}

}  // namespace

std::string TextInputName(const std::string& path) { return IsStandardInputPath(path) ? "<stdin>" : path; }

bool OpenTextInput(TextInput& input, const std::string& path, std::uint64_t limit) {
  // Forgets any earlier state without closing its descriptor, so a used input has to be closed
  // first.
  input = TextInput{};
  input.Limit = limit;
  input.Standard = IsStandardInputPath(path);
  if (input.Standard) {
    input.Descriptor = STDIN_FILENO;
  } else {
    input.Descriptor = OpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input.Descriptor < 0) return Refuse(input, OpenFailureText(errno, path));
  }
  // A regular file (also one on standard input) is measured before reading.
  struct stat status;
  // For a pipe Expected stays 0, and the limit is kept by ReadTextInput alone.
  if (fstat(input.Descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    input.Expected = static_cast<std::uint64_t>(status.st_size);
    if (input.Expected > limit) {
      const std::string size = std::to_string(input.Expected);
      CloseTextInput(input);
      return Refuse(input, "it holds " + size + " bytes, more than the " + LimitText(limit) + " an input may hold");
    }
  }
  return true;
}

std::size_t ReadTextInput(TextInput& input, char* buffer, std::size_t size) {
  if (!input.Problem.empty() || size == 0) return 0;
  // One byte more than the limit allows is enough to know it was passed.
  const std::uint64_t room = input.Limit + 1 - input.Size;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
  ssize_t got;
  do {
    got = read(input.Descriptor, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    input.Problem = std::strerror(errno);
    return 0;
  }
  input.Size += static_cast<std::uint64_t>(got);
  if (input.Size > input.Limit) {
    input.Problem = "it holds more than the " + LimitText(input.Limit) + " an input may hold";
    // The bytes of this read are in the buffer but are not reported, so the caller drops them.
    return 0;
  }
  return static_cast<std::size_t>(got);
}

bool ReadWholeTextInput(TextInput& input, std::string& bytes) {
  // A regular file's size is known: its bytes go straight into their place,
  // and only the read that finds its end uses the small buffer.
  bytes.reserve(bytes.size() + static_cast<std::size_t>(input.Expected));
  char small[1 << 16];
  for (;;) {
    const std::size_t at = bytes.size();
    const std::size_t spare = bytes.capacity() - at;
    std::size_t got;
    if (spare >= sizeof small) {
      // Grows the string over its spare capacity to read in place, then trims it to what came; on
      // 0 the earlier bytes remain as they were.
      bytes.resize(bytes.capacity());
      got = ReadTextInput(input, bytes.data() + at, spare);
      bytes.resize(at + got);
    } else {
      got = ReadTextInput(input, small, sizeof small);
      bytes.append(small, got);
    }
    if (got == 0) return input.Problem.empty();
  }
}

void CloseTextInput(TextInput& input) {
  if (!input.Standard && input.Descriptor >= 0) close(input.Descriptor);
  // Makes a second close harmless.
  input.Descriptor = -1;
}
