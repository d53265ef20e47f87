/*
 * Reads and builds the bytes of a values file: a header of 45 bytes, the owner's length twice, the
 * owner text, then two bytes for each value, low byte first. ReadServedValues takes a file only
 * when its size fits the tree's number of values exactly, and ValuesFileBytesOf writes the same
 * layout.
 */
#include "web/values_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/values_file.h"
#include "platform/byte_file.h"
#include "platform/file_name_text.h"
#include "web/tokens.h"

namespace {

constexpr std::size_t OwnerAt = 45;  // the owner text's two length bytes

bool ReadDescriptor(int descriptor, std::size_t limit, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // One read past the limit is enough for the size check to refuse the file, so a huge file does
    // not fill the memory.
    if (bytes.size() > limit) return true;
  }
}

}  // namespace

std::string ValuesVersion(const std::string& bytes) { return Sha256Hex(bytes).substr(0, 16); }

bool ReadServedValues(const std::string& name, std::size_t values, ServedValues& read, std::string& error) {
  read = ServedValues();
  read.Values.assign(values, 0);
  const std::string shown = NameInUtf8(name);
  const int descriptor = OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) {
      // A missing file is no error: the values stay zero, and the version marks that there was no
      // file.
      read.Version = NoFileVersion;
      return true;
    }
    error = "cannot open " + shown + ": " + OpenFailureText(errno, name);
    return false;
  }
  std::string bytes;
  // No values file is longer than a header with 255 owner characters.
  const std::size_t largest = OwnerAt + 2 + 255 + 2 * values;
  const bool whole = ReadDescriptor(descriptor, largest, bytes);
  close(descriptor);
  if (!whole) {
    error = "cannot read " + shown + ": " + std::strerror(errno);
    return false;
  }
  // The size is tested first, so both length bytes exist when they are compared.
  if (bytes.size() < OwnerAt + 2 || bytes[OwnerAt] != bytes[OwnerAt + 1]) {
    error = shown + " is not a values file";
    return false;
  }
  const std::size_t ownerLength = static_cast<unsigned char>(bytes[OwnerAt]);
  // With 6 values and an owner of 4 characters this is 45 + 2 + 4 + 12 = 63 bytes; a file one byte
  // shorter or longer is refused.
  const std::size_t needed = OwnerAt + 2 + ownerLength + 2 * values;
  if (bytes.size() != needed) {
    error = shown + " is not a values file of this weights file (" + std::to_string(bytes.size()) +
            " bytes, where this tree needs " + std::to_string(needed) + ")";
    return false;
  }
  read.Exists = true;
  read.Owner = bytes.substr(OwnerAt + 2, ownerLength);
  const std::size_t first = OwnerAt + 2 + ownerLength;
  for (std::size_t i = 0; i < values; ++i) {
    const auto low = static_cast<unsigned char>(bytes[first + 2 * i]);
    const auto high = static_cast<unsigned char>(bytes[first + 2 * i + 1]);
    // The cast restores the sign: bytes FE FF make 65534, which becomes -2.
    read.Values[i] = static_cast<std::int16_t>(low | (high << 8));
  }
  read.Version = ValuesVersion(bytes);
  read.Checksum = Sha256Hex(bytes);
  return true;
}

std::string ValuesFileBytesOf(const std::string& owner, const std::vector<std::int16_t>& values) {
  // The length has a single byte, so a longer owner is cut; 256 characters would otherwise be
  // recorded as 0.
  const std::string text = owner.substr(0, 255);
  std::string bytes;
  bytes.reserve(OwnerAt + 2 + text.size() + 2 * values.size());
  // The banner's length byte, the banner and the separator must fill exactly the bytes before
  // OwnerAt, or the reader looks for the owner in the wrong place.
  bytes += static_cast<char>(ValuesFileBanner.size());
  bytes += ValuesFileBanner;
  bytes += static_cast<char>(HeaderSeparator);
  bytes += static_cast<char>(text.size());
  bytes += static_cast<char>(text.size());
  bytes += text;
  for (const std::int16_t value : values) {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes += static_cast<char>(bits & 0xFF);
    bytes += static_cast<char>(bits >> 8);
  }
  return bytes;
}
