/*
 * Computes the exact size a values file must have for a tree and accepts a file only when its size
 * matches.
 */
#include "weights/values_fit.h"

std::uintmax_t ValuesFileSize(std::size_t ownerLength, int optionCount, std::int64_t leaves) {
  // Owner length 5, 2 options and 3 leaves give 47 + 5 + 2 * 2 * 3 = 64.
  return 47 + ownerLength + 2 * static_cast<std::uintmax_t>(optionCount) * static_cast<std::uintmax_t>(leaves);
}

std::uintmax_t NeededSize(const std::string& bytes, int options, std::int64_t leaves) {
  // The owner text's length byte stands at offset 45.
  return ValuesFileSize(bytes.size() > 45 ? static_cast<unsigned char>(bytes[45]) : 0, options, leaves);
}

bool FitsTree(const std::string& bytes, int options, std::int64_t leaves) {
  return bytes.size() > 45 && bytes.size() == NeededSize(bytes, options, leaves);
}
