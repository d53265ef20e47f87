/*
 * Judges every values file of a directory against the loaded weights file and turns what it finds
 * into problems, warnings and findings per leaf. CheckValuesFiles drives the rest: the header
 * settles whether the size fits, then the values are loaded, scanned, fingerprinted to spot copies
 * and tallied per cell. The tallies are read only after the last file, since a lone zero or an
 * unrated leaf depends on all the files that fit. A cell is one leaf and option, at leaf * options
 * + option with the option counted from 0, while messages and results count options from 1.
 */
#include "engine/values_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/scoring.h"
#include "model/feature_tree.h"
#include "model/text.h"
#include "model/values_layout.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"
#include "platform/run_status.h"

// The position of a leaf in this list is its row in a values file, so the order of the walk
// matters. A null root gives an empty list.
std::vector<const FeatureNode*> LeavesInFileOrder(const FeatureNode* root) {
  std::vector<const FeatureNode*> leaves;
  for (const FeatureNode* node = root; node != nullptr; node = NextInPreorder(node)) {
    if (IsLeaf(node)) leaves.push_back(node);
  }
  return leaves;
}

// Climbs to the top twice, first to count the names and then to fill them in from the back, so
// nothing needs reversing. For Price under Cost the depth is 2: path[1] becomes Price, then
// path[0] Cost. A null node gives an empty path.
std::vector<Text> PathOf(const FeatureNode* node) {
  std::size_t depth = 0;
  for (const FeatureNode* above = node; above != nullptr; above = above->Parent) ++depth;
  std::vector<Text> path(depth);
  for (; node != nullptr; node = node->Parent) path[--depth] = node->Name;
  return path;
}

Text PathText(const std::vector<Text>& path) {
  Text text;
  for (const Text& name : path) text += (text.empty() ? "" : " > ") + name;
  return text;
}

// Reads leafCount * options values, so the caller must hold at least that many. Counting adds the
// comparisons' 0 or 1; the place of the first bad value is searched for only when there is one.
ValuesScan ScanValues(const std::int16_t* values, std::int64_t leafCount, int options) {
  ValuesScan scan;
  scan.Zeros.assign(static_cast<std::size_t>(options), 0);
  for (std::int64_t leaf = 0; leaf < leafCount; ++leaf) {
    const std::int16_t* row = values + leaf * options;
    for (int i = 0; i < options; ++i) {
      scan.Zeros[static_cast<std::size_t>(i)] += row[i] == 0;
      scan.OutOfRange += row[i] < 0 || row[i] > 100;
    }
  }
  if (scan.OutOfRange > 0) {
    const std::int16_t* end = values + leafCount * options;
    // The count above is not 0, so the search ends at a real value and reading *first is valid.
    const std::int16_t* first =
        std::find_if(values, end, [](std::int16_t v) { return v < 0 || v > 100; });
    scan.FirstOutOfRange = first - values;
    scan.FirstValue = *first;
  }
  return scan;
}

// Eight running sums and eight sums of running sums (Fletcher's checksum in
// eight lanes, which the compiler can keep in vector registers).
std::uint64_t ValuesFingerprint(const std::int16_t* values, std::size_t count) {
  constexpr std::size_t Lanes = 8;
  std::uint64_t sums[Lanes] = {}, sumsOfSums[Lanes] = {};
  std::size_t k = 0;
  for (; k + Lanes <= count; k += Lanes) {
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
      // The unsigned cast keeps distinct values distinct and positive: -1 is added as 65535.
      sums[lane] += static_cast<std::uint16_t>(values[k + lane]);
      // Adding the running sum after each value makes the order count. In one lane 1 then 2 gives
      // 3 and 1 + 3 = 4, while 2 then 1 gives 3 and 2 + 3 = 5.
      sumsOfSums[lane] += sums[lane];
    }
  }
  // At most seven values are left here, so the lane stays below Lanes.
  for (std::size_t lane = 0; k < count; ++k, ++lane) {
    sums[lane] += static_cast<std::uint16_t>(values[k]);
    sumsOfSums[lane] += sums[lane];
  }
  // The count is mixed in because the lanes alone cannot tell 8 zeros from 16: all their sums are
  // 0.
  std::uint64_t hash = 14695981039346656037ull ^ count;  // FNV-1a over the lanes
  for (std::size_t lane = 0; lane < Lanes; ++lane) {
    hash = (hash ^ sums[lane]) * 1099511628211ull;
    hash = (hash ^ sumsOfSums[lane]) * 1099511628211ull;
  }
  return hash;
}

std::vector<std::string> ScanWarnings(const ValuesScan& scan, std::int64_t leafCount, const Text& outOfRangeLeaf,
                                      int options) {
  std::vector<std::string> warnings;
  if (scan.OutOfRange > 0) {
    // The index gives the option by its remainder: with 3 options, index 7 is leaf 2 (counted from
    // 0), option 7 % 3 + 1 = 2.
    const std::int64_t k = scan.FirstOutOfRange;
    warnings.push_back(std::to_string(scan.OutOfRange) +
                       (scan.OutOfRange == 1 ? " value" : " values") +
                       " outside 0 to 100; the first: " + std::to_string(scan.FirstValue) + " for " +
                       CodePage437ToUtf8(outOfRangeLeaf) + ", option " + std::to_string(k % options + 1));
  }
  std::int64_t zeros = 0;
  for (std::int64_t z : scan.Zeros) zeros += z;
  const std::int64_t all = leafCount * options;
  // Doubling avoids a fraction: 5 zeros of 10 warn, 4 do not. Without the test for all > 0, a
  // panel with no values would warn too, as 0 >= 0.
  if (all > 0 && 2 * zeros >= all) {
    warnings.push_back(std::to_string(zeros) + " of " + std::to_string(all) +
                       " values are still 0: unfinished?");
  }
  return warnings;
}

std::string CopyWarning(const std::string& earlierFile) {
  return "the same values as " + NameInUtf8(earlierFile) + ": a stray copy?";
}

std::string SurplusWarning(std::int64_t bytes, const std::string& weightsFile) {
  return Plural(bytes, "byte", "bytes") + " more than " + NameInUtf8(weightsFile) +
         " needs: made with another weights file?";
}

std::vector<std::string> FileWarnings(const FileFindings& findings, const ValuesScan& scan, std::int64_t leafCount,
                                      const Text& outOfRangeLeaf, int options) {
  std::vector<std::string> warnings;
  if (findings.SurplusBytes > 0) {
    warnings.push_back(SurplusWarning(findings.SurplusBytes, findings.WeightsFile));
  }
  for (std::string& warning : ScanWarnings(scan, leafCount, outOfRangeLeaf, options)) {
    warnings.push_back(std::move(warning));
  }
  if (!findings.CopyOf.empty()) warnings.push_back(CopyWarning(findings.CopyOf));
  return warnings;
}

ValuesFileHeader ReadValuesFileHeader(int directory, const std::string& name) {
  ValuesFileHeader header;
  ByteFile file;
  // A failed open returns before CloseFile; once the file is open, the path below closes it
  // whether or not the header parses.
  if ((header.Error = OpenFileAt(file, directory, name, FileAccess::ReadOnly)) != 0) return header;
  struct stat status {};
  // Taken before the header is parsed, so a file with a broken header still reports its size.
  if (fstat(file.Descriptor, &status) == 0) header.Bytes = status.st_size;
  ValuesHeader parsed;
  if ((header.Error = ReadValuesHeader(file, parsed)) == 0) {
    header.Owner = parsed.Owner;
    header.ValuesStart = static_cast<std::int64_t>(parsed.ValuesStart);
  }
  CloseFile(file);
  return header;
}

namespace {

std::string ErrorText(int directory, int error, const std::string& name) {
  // This code stands for a file that ended early, not for a failed open, so it gets its own words.
  if (error == ReadFaultCode) return "it ends too soon";
  return OpenFailureTextAt(directory, error, name);
}

// "values for 5 leaves" from the bytes after the header.
std::string HeldLeaves(std::int64_t valueBytes, int options) {
  if (options == 0) return Plural(valueBytes, "byte", "bytes") + " of values";
  // Each value takes two bytes. With 3 options a leaf takes 6, so 32 bytes read as 5 leaves and 2
  // bytes. The return above keeps this from being a division by 0.
  const std::int64_t perLeaf = 2 * options;
  std::string text = "values for " + Plural(valueBytes / perLeaf, "leaf", "leaves");
  if (valueBytes % perLeaf != 0) text += " and " + Plural(valueBytes % perLeaf, "byte", "bytes");
  return text;
}

}  // namespace

ValuesCheck CheckValuesFiles(const ScoringPlan& plan, const std::vector<Text>& names, LeafPath leafPath,
                             const std::string& weightsFile) {
  ValuesCheck check;
  const std::int64_t leafCount = plan.TreePresent ? plan.LeafCount : 0;
  const int options = plan.OptionCount;
  const int directory = plan.Directory;
  check.RecoveryFiles = RecoveryFilesIn(directory);
  // In bytes: 5 leaves with 3 options need 5 * 2 * 3 = 30. Without a tree it is 0.
  const std::int64_t needed = leafCount * 2 * options;
  std::unordered_multimap<std::uint64_t, std::size_t> seen;  // fingerprint, file index
  // Two buffers, because an earlier file is read again while the current one's values are still
  // being compared.
  ScoringScratch scratch, earlier;
  // Per cell: how many files that fit hold 0 there, and the last of them.
  std::vector<std::uint32_t> zeroFiles(static_cast<std::size_t>(needed / 2), 0);
  std::vector<std::uint32_t> zeroFile(zeroFiles.size(), 0);
  std::uint32_t fitting = 0;
  for (const Text& name : names) {
    ValuesFileCheck file;
    file.File = name;
    const ValuesFileHeader header = ReadValuesFileHeader(directory, name);
    file.Bytes = header.Bytes;
    file.NeededBytes = header.ValuesStart + needed;
    if (header.Error != 0) {
      file.Problem = "cannot be read: " + ErrorText(directory, header.Error, name);
    } else {
      file.Readable = true;
      file.Owner = header.Owner;
      const std::int64_t held = header.Bytes - header.ValuesStart;
      if (held < needed) {
        file.Problem = "made with another weights file: " + HeldLeaves(held, options) + ", " +
                       NameInUtf8(weightsFile) + " has " + Plural(leafCount, "leaf", "leaves");
      } else if (int error = ReadValuesFile(name, plan, scratch).Code) {
        // The header was readable but the values were not, so the flag set above is taken back.
        file.Readable = false;
        file.Problem = "cannot be read: " + ErrorText(directory, error, name);
      } else {
        file.Fits = true;
        const std::int16_t* values = scratch.Values.data();
        const std::size_t count = static_cast<std::size_t>(needed / 2);
        const ValuesScan scan = ScanValues(values, leafCount, options);
        file.Zeros = scan.Zeros;
        // The place this file takes when it is pushed at the end of the loop; every file is
        // pushed, also one with a problem, so the indexes in zeroFile and `seen` stay right.
        const std::uint32_t index = static_cast<std::uint32_t>(check.Files.size());
        for (std::size_t c = 0; c < count; ++c) {
          if (values[c] != 0) continue;
          ++zeroFiles[c];
          zeroFile[c] = index;
        }
        ++fitting;
        FileFindings findings{held - needed, weightsFile, ""};
        // Only the first file of equal values is kept, so that a copy names
        // the earliest file with its values; files whose fingerprints merely
        // collide differ in their values, and at most one of them matches.
        const std::uint64_t print = ValuesFingerprint(values, count);
        auto [first, last] = seen.equal_range(print);
        // With no values at all, every file would equal every other, so count > 0 keeps them from
        // being called copies.
        for (auto match = first; match != last && count > 0; ++match) {
          const std::string& other = check.Files[match->second].File;
          // Only fingerprints are kept, so the earlier file is loaded again to compare. If that
          // read fails, it does not count as a match.
          if (ReadValuesFile(other, plan, earlier).Code == 0 &&
              std::equal(earlier.Values.begin(), earlier.Values.begin() + count, values)) {
            findings.CopyOf = other;
            break;
          }
        }
        if (findings.CopyOf.empty()) seen.emplace(print, check.Files.size());
        // The path is asked for only where a bad value exists; otherwise the index is -1 and names
        // no leaf.
        const Text outOfRange = scan.OutOfRange > 0 ? PathText(leafPath(scan.FirstOutOfRange / options)) : Text();
        file.Warnings = FileWarnings(findings, scan, leafCount, outOfRange, options);
      }
    }
    check.AllFit = check.AllFit && file.Fits;
    check.AnyWarning = check.AnyWarning || !file.Warnings.empty();
    check.Files.push_back(std::move(file));
  }
  // With no file that fits, or no options, the loop below would find no rated cell and list every
  // leaf as unrated.
  if (fitting == 0 || options == 0) return check;
  for (std::size_t leaf = 0; leaf < static_cast<std::size_t>(leafCount); ++leaf) {
    bool rated = false;
    for (int o = 0; o < options; ++o) {
      const std::size_t c = leaf * static_cast<std::size_t>(options) + static_cast<std::size_t>(o);
      // One file with another value than 0 in one cell is enough. With three files, zero counts of
      // 3 and 3 leave the leaf unrated, 3 and 2 make it rated. This must come before the
      // `continue`, or cells without a lone zero would be missed.
      rated = rated || zeroFiles[c] != fitting;
      // A single file's zeros have nothing to stand out from. With a count of exactly 1, zeroFile
      // was written once and so names the right file.
      if (fitting < 2 || zeroFiles[c] != 1) continue;
      if (check.LoneZeros.size() < LoneZerosKept) {
        check.LoneZeros.push_back({check.Files[zeroFile[c]].File, leafPath(static_cast<std::int64_t>(leaf)), o + 1});
      }
      // Counted past the limit as well, so the total stays true when the list is cut.
      ++check.LoneZeroCount;
    }
    if (!rated) check.Unrated.push_back(leafPath(static_cast<std::int64_t>(leaf)));
  }
  return check;
}
