// Values files are read by position: one value per leaf and option, so a
// values file written for another tree puts its values on other features.
// These say whether a values file fits a tree.
#pragma once

#include <cstdint>
#include <string>

// The size of a values file with an owner text of `ownerLength` bytes.
std::uintmax_t ValuesFileSize(std::size_t ownerLength, int optionCount, std::int64_t leaves);

// Whether `bytes` are a values file for a tree of `options` options on
// `leaves` leaves: the size its header's owner text and those values need.
bool FitsTree(const std::string& bytes, int options, std::int64_t leaves);

// The size a tree needs with the owner text of `bytes` (none when the file
// is too short to hold its length).
std::uintmax_t NeededSize(const std::string& bytes, int options, std::int64_t leaves);
