// Values files are read by position: one value per leaf and option, so a
// values file written for another tree puts its values on other features.
// This finds the values files of a directory whose size does not fit a tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnfitValuesFile {
  std::string Name;          // as the directory lists it
  std::uintmax_t Size;
  std::uintmax_t Needed;     // the size the tree needs, with this file's owner text
};

// The size of a values file with an owner text of `ownerLength` bytes.
std::uintmax_t ValuesFileSize(std::size_t ownerLength, int optionCount, std::int64_t leaves);

// The *.VAL files of `directory` (any case) whose size is not what
// `optionCount` options on `leaves` leaves need.
std::vector<UnfitValuesFile> UnfitValuesFiles(const std::string& directory, int optionCount, std::int64_t leaves);
