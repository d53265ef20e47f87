// A values file as the server reads and writes it: its bytes built from an
// owner text and values, and read back, refusing in words what does not
// fit the served tree (the server never ends on a file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ServedValues {
  bool Exists = false;
  std::string Owner;                 // code page 437, as stored
  std::vector<std::int16_t> Values;  // leaves x options, each leaf's options in turn
  std::string Version;               // of the bytes read; NoFileVersion when there is no file
  std::string Checksum;              // SHA-256 of the bytes
};

constexpr const char* NoFileVersion = "none";

// The version a page carries for these bytes.
std::string ValuesVersion(const std::string& bytes);

// Reads `name`. No file gives all values 0 and Exists false. False with
// `error` in words for an entry that is no regular file, cannot be read, or
// is not a values file of exactly the size `values` (leaves x options) needs.
bool ReadServedValues(const std::string& name, std::size_t values, ServedValues& read, std::string& error);

// The bytes of a values file: banner, separator, owner text (at most 255
// characters), then each value as 16 bits, little-endian.
std::string ValuesFileBytesOf(const std::string& owner, const std::vector<std::int16_t>& values);
