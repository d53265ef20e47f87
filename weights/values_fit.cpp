/*
 * Works out how long a values file must be for a given tree, and compares that with its real
 * length.
 */
#include "weights/values_fit.h"

#include "model/values_layout.h"

std::uintmax_t ValuesFileSize(std::size_t ownerLength, int optionCount, std::int64_t leaves) {
  return ValuesStartFor(static_cast<std::uint8_t>(ownerLength)) +
         ValuesByteCount(optionCount, static_cast<std::uint64_t>(leaves));
}

std::uintmax_t NeededSize(const std::string& bytes, int options, std::int64_t leaves) {
  const std::uint8_t owner = bytes.size() > OwnerLengthAt ? static_cast<std::uint8_t>(bytes[OwnerLengthAt]) : 0;
  return ValuesFileSize(owner, options, leaves);
}

bool FitsTree(const std::string& bytes, int options, std::int64_t leaves) {
  // The length test comes first: NeededSize counts a missing owner length as 0, but such a file
  // must not fit.
  return bytes.size() > OwnerLengthAt && bytes.size() == NeededSize(bytes, options, leaves);
}
