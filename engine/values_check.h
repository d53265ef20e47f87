// What the coordinator checks in the values files before the ranking: each
// file's owner, whether its size fits the weights file, the values still at
// 0, values outside 0 to 100 and files that repeat an earlier file's values.
// The same findings head the explanation of a ranking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scoring.h"
#include "model/feature_tree.h"
#include "model/recovery_files.h"
#include "platform/function_ref.h"
#include "platform/text_type.h"

// The leaves of the loaded tree in file order.
std::vector<const FeatureNode*> LeavesInFileOrder(const FeatureNode* root);

// The names from the top-level feature down to `node`.
std::vector<Text> PathOf(const FeatureNode* node);
// The path as one text, "Cost > Price".
Text PathText(const std::vector<Text>& path);

// One file's values (leaf by leaf in file order, option 1 first) looked at
// on their own.
struct ValuesScan {
  std::vector<std::int64_t> Zeros;  // per option
  std::int64_t OutOfRange = 0;      // values below 0 or above 100
  std::int64_t FirstOutOfRange = -1;  // index into the values of the first one
  std::int16_t FirstValue = 0;        // and that value
};
ValuesScan ScanValues(const std::int16_t* values, std::int64_t leafCount, int options);

// A fingerprint of the values, for finding copies (equal values, equal
// fingerprint; a match is then confirmed value by value).
std::uint64_t ValuesFingerprint(const std::int16_t* values, std::size_t count);

// The warnings a scan of `leafCount` leaves gives, in UTF-8 (as every
// message about the files, which name files): values outside 0 to 100 (with
// the first of them, whose leaf's path is `outOfRangeLeaf`, PathText's
// "Cost > Price"; read only where there is such a value), a file at least
// half of whose values are 0.
std::vector<std::string> ScanWarnings(const ValuesScan& scan, std::int64_t leafCount, const Text& outOfRangeLeaf,
                                      int options);
std::string CopyWarning(const std::string& earlierFile);
// "4 bytes more than CARS.WGT needs: made with another weights file?", in
// UTF-8 like every message about the files.
std::string SurplusWarning(std::int64_t bytes, const std::string& weightsFile);

// What is known of one values file besides its values.
struct FileFindings {
  std::int64_t SurplusBytes = 0;  // bytes after the values the weights file needs
  std::string WeightsFile;        // its name, for the message
  std::string CopyOf;             // the earliest file with the same values, or empty
};

// Every warning of one values file, in the order that --check, the text and
// the page all list them: more bytes than the weights file needs, the scan's
// warnings, a copy of an earlier file.
std::vector<std::string> FileWarnings(const FileFindings& findings, const ValuesScan& scan, std::int64_t leafCount,
                                      const Text& outOfRangeLeaf, int options);

// The header of a values file and its size; Error is 0, or why the header
// cannot be read (an open error, or ReadFaultCode for a short header).
struct ValuesFileHeader {
  int Error = 0;
  Text Owner;
  std::int64_t ValuesStart = 0;  // offset of the first value
  std::int64_t Bytes = 0;
};
ValuesFileHeader ReadValuesFileHeader(int directory, const std::string& name);

struct ValuesFileCheck {
  std::string File;
  Text Owner;
  bool Readable = false;       // the header could be read
  bool Fits = false;           // it holds every value the weights file needs
  std::int64_t Bytes = 0;      // the file's size
  std::int64_t NeededBytes = 0;
  std::string Problem;         // why it does not fit or cannot be read (UTF-8)
  std::vector<std::int64_t> Zeros;  // per option (only for a file that fits)
  std::vector<std::string> Warnings;  // UTF-8
};

// A value one file left at 0 where every other file that fits holds
// another.
struct LoneZero {
  std::string File;
  std::vector<Text> Leaf;  // its path
  int Option = 0;
};

struct ValuesCheck {
  std::vector<ValuesFileCheck> Files;  // in directory order
  std::vector<RecoveryFile> RecoveryFiles;  // beside them, never counted
  // Among two or more files that fit: the first LoneZerosKept lone zeros by
  // leaf, then option, and how many there are in all.
  std::vector<LoneZero> LoneZeros;
  std::int64_t LoneZeroCount = 0;
  // The leaves every file that fits holds at 0 for every option: nobody has
  // rated them yet (a leaf added to the tree since, say).
  std::vector<std::vector<Text>> Unrated;
  bool AllFit = true;       // every file read and fits
  bool AnyWarning = false;
};

constexpr std::size_t LoneZerosKept = 20;

// The path of a leaf (by its index in file order), from the top-level
// feature down, as PathOf gives it.
using LeafPath = FunctionRef<std::vector<Text>(std::int64_t leaf)>;

// Looks at the values files `names` of plan.Directory against the plan's
// weights file (named `weightsFile` in the messages). Ends nothing: a file
// that cannot be read or is too short is reported as such; a longer one fits
// and is warned of, as the calculator reads its first values.
ValuesCheck CheckValuesFiles(const ScoringPlan& plan, const std::vector<Text>& names, LeafPath leafPath,
                             const std::string& weightsFile);
