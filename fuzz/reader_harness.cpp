/*
 * Runs the weights and values readers on files in a temporary directory and holds their results
 * against each other. The first call of Files makes the directory and sets a hook that throws;
 * Read catches what it throws and returns it as a ReadOutcome. ReadWeightsInput reads a file
 * alone, with bytes added, and without building a tree. ReadValuesInput adds a values file and
 * compares two readers, the scores and a saved copy. The tree lives in the process-wide Loaded, so
 * checks on it must finish before the next StartInput.
 */
#include "fuzz/reader_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/scoring.h"
#include "model/feature_tree.h"
#include "model/values_file.h"
#include "model/weights_file.h"
#include "platform/run_error.h"

namespace {

// What the hook throws: the run-time error the program would have ended
// with. Throwing, unlike a jump, unwinds the readers' frames, so their
// texts and buffers are released; only their descriptors stay open (a
// ByteFile does not close itself), and EndRead closes those.
struct RunErrorExit {
  int Code;
  // A string of its own, since the text handed to the hook may go with the frames that are
  // unwound.
  std::string Place;
};

void ThrowRunError(int code, const Text& place) { throw RunErrorExit{code, place}; }

struct HarnessFiles {
  std::string Directory;
  std::string Weights;
  std::string Values;
  std::string Saved;
};

// Declared here because Files registers it and it calls Files in turn.
void RemoveHarnessFiles();

// Made on first use and kept to the end (the clean-up at exit needs it).
const HarnessFiles& Files() {
  static const HarnessFiles* const files = [] {
    // On Linux /dev/shm is a file system in memory, which spares the disk a write for each input.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/vorn-fuzz-XXXXXX";
    // Fills in the X characters in place, so the file paths can be built only after it.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("vorn fuzz: mkdtemp");
      std::abort();
    }
    SetRunErrorHook(ThrowRunError);
    std::atexit(RemoveHarnessFiles);
    return new HarnessFiles{pattern, pattern + "/FUZZ.WGT", pattern + "/FUZZ.VAL", pattern + "/SAVED.VAL"};
  }();
  return *files;
}

void RemoveHarnessFiles() {
  const HarnessFiles& files = Files();
  // The three files must go first: rmdir removes only an empty directory.
  for (const std::string& name : {files.Weights, files.Values, files.Saved}) unlink(name.c_str());
  rmdir(files.Directory.c_str());
}

void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // Truncation matters: a short input after a long one would otherwise keep the old tail.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool written = descriptor >= 0;
  while (written && size > 0) {
    // One call may take fewer bytes than asked, hence the loop; an empty input leaves an empty
    // file.
    const ssize_t count = write(descriptor, data, size);
    written = count > 0;
    if (written) {
      data += count;
      size -= static_cast<std::size_t>(count);
    }
  }
  if (descriptor >= 0) close(descriptor);
  if (!written) {
    std::perror("vorn fuzz: writing the input");
    std::abort();
  }
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  const int descriptor = open(path.c_str(), O_RDONLY);
  // A missing file reads as empty, which cannot equal the expected saved copy, since that begins
  // with a length byte.
  if (descriptor < 0) return bytes;
  char buffer[4096];
  for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, count);
  close(descriptor);
  return bytes;
}

// Open descriptors of this process that refer to the file at `path`.
std::vector<int> DescriptorsOf(const std::string& path) {
  std::vector<int> found;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return found;
  // Listing the directory opens a descriptor itself, which is left out. The numbers are only
  // gathered here; closing is left to the caller.
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    const int descriptor = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || descriptor == own) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // The link text comes without a closing zero, so its length is passed on.
    if (length > 0 && std::string(target, length) == path) found.push_back(descriptor);
  }
  closedir(directory);
  return found;
}

// Runs one reader. A reader that ends normally must have closed its file.
ReadOutcome Read(const std::string& path, const std::function<void()>& reader, InputResult& result) {
  try {
    reader();
  } catch (const RunErrorExit& exit) {
    // The reader was left midway, perhaps with its file open; without this, repeated failures
    // would use up the process's descriptors.
    for (int descriptor : DescriptorsOf(path)) close(descriptor);
    return ReadOutcome{exit.Code, exit.Place};
  }
  if (!DescriptorsOf(path).empty()) result.Faults.push_back("the reader left " + path + " open");
  return ReadOutcome{};
}

void Expect(bool condition, const std::string& fault, InputResult& result) {
  if (!condition) result.Faults.push_back(fault);
}

// A read that fails must fail at one of the reader's steps, on its file,
// with a code the format gives.
void ExpectKnownFailure(const ReadOutcome& outcome, const std::vector<std::string>& steps,
                        const std::string& path, InputResult& result) {
  if (outcome.Code == 0) return;
  const std::string report = "run-time error " + std::to_string(outcome.Code) + " at " + outcome.Place;
  for (const std::string& step : steps) {
    // The place must match in full, as step, " in " and path, so an error on another file is
    // unexpected too.
    const std::string place = step + " in " + path;
    if (outcome.Place != place) continue;
    // The range code is accepted from ReadOptionList alone; the other steps may end only with the
    // read fault.
    Expect(outcome.Code == ReadFaultCode || (outcome.Code == RangeFaultCode && step == "ReadOptionList"),
           "unexpected " + report, result);
    return;
  }
  result.Faults.push_back("unexpected " + report);
}

std::string Describe(const FeatureNode* node) {
  return "node '" + node->Name + "' at level " + std::to_string(node->Level);
}

// The links the reader must build: lists begin with a null PrevSibling, share
// parent and level, are linked both ways and end at their parent's
// LastChild; children lie one level below their parent; MaxLevel is the
// deepest level below the top one (0 for a flat tree).
void CheckTree(InputResult& result) {
  Expect(Loaded.OptionCount <= MaxOptions, "option count above 9", result);
  const FeatureNode* root = Loaded.TreeRoot;
  if (root == nullptr) return;
  Expect(root->Parent == nullptr && root->PrevSibling == nullptr && root->Level == 1,
         "the root is not a first top-level node", result);
  std::int32_t deepest = 1;
  // Ends at the first fault, as a walk over broken links might not end.
  for (const FeatureNode* node = root; node != nullptr && result.Faults.empty(); node = NextInPreorder(node)) {
    deepest = std::max(deepest, node->Level);
    // Only a weights file has been read at this point; values and scores come later.
    Expect(node->Values == nullptr && node->Scores == nullptr, Describe(node) + " has values or scores", result);
    Expect(node->Name.size() <= MaxTextLength && node->Notes.size() <= MaxTextLength,
           Describe(node) + " holds an overlong text", result);
    if (node->NextSibling != nullptr) {
      const FeatureNode* next = node->NextSibling;
      // Each sibling is held against the one before it, so from the root's null parent and level 1
      // the whole top-level list is covered.
      Expect(next->PrevSibling == node && next->Parent == node->Parent && next->Level == node->Level,
             Describe(next) + " is linked wrongly to its previous sibling", result);
    }
    if (node->FirstChild == nullptr) continue;
    const FeatureNode* child = node->FirstChild;
    Expect(child->PrevSibling == nullptr, Describe(child) + " begins a list after a sibling", result);
    while (child->NextSibling != nullptr) child = child->NextSibling;
    Expect(node->LastChild == child, Describe(node) + " names the wrong last child", result);
    for (child = node->FirstChild; child != nullptr; child = child->NextSibling) {
      Expect(child->Parent == node && child->Level == node->Level + 1,
             Describe(child) + " is not a child of " + Describe(node), result);
    }
  }
  Expect(Loaded.MaxLevel == (deepest > 1 ? deepest : 0),
         "MaxLevel " + std::to_string(Loaded.MaxLevel) + " for a deepest level of " + std::to_string(deepest),
         result);
}

// Everything the reader took from the file, for comparing two readings.
std::string TreeText(const Workspace& workspace) {
  std::string text = "options " + std::to_string(Loaded.OptionCount) + " max " + std::to_string(Loaded.MaxLevel);
  // Covers the slots above OptionCount too, so text left in them shows as a difference.
  for (int option = 1; option <= MaxOptions; ++option) text += "|" + workspace.OptionNames[option];
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    text += "\n" + std::to_string(node->Level) + " " + node->Name + "|" + node->Notes + "|" +
            std::to_string(node->Weight);
    if (node->OptionTexts != nullptr) {
      for (int option = 1; option <= MaxOptions; ++option) text += "|" + (*node->OptionTexts)[option];
    }
  }
  return text;
}

// Clears the process-wide state that the readers fill. Results needed from the last tree have to
// be copied out first, as CheckShapes does.
void StartInput() {
  Files();
  ResetLoadedData();
  ResetValuesFileState();
}

// The scoring's reading without a tree must end as the tree's reading of
// the same weights file ended and, where that one read the whole file, give
// the shapes of the tree it built (and its names, where they are kept), its
// option names and its OptionCount.
// Leaves the state of the reading without a tree behind.
void CheckShapes(const Workspace& treeWorkspace, const ReadOutcome& treeOutcome, InputResult& result) {
  // Taken from the tree before StartInput resets it. After a failed reading these stay empty and
  // are not compared.
  const FeatureShapes expected = treeOutcome.Code == 0 ? TreeShapes(Loaded.TreeRoot) : FeatureShapes{};
  const FeatureNames expectedNames = treeOutcome.Code == 0 ? TreeNames(Loaded.TreeRoot) : FeatureNames{};
  const int optionCount = Loaded.OptionCount;
  StartInput();
  const std::string& path = Files().Weights;
  Workspace workspace;
  workspace.WeightsFileName = path;
  FeatureShapes shapes;
  const ReadOutcome outcome = Read(path, [&] { LoadWeightsShapes(workspace, shapes); }, result);
  Expect(outcome.Code == treeOutcome.Code && outcome.Place == treeOutcome.Place,
         "reading only the shapes ends with " + std::to_string(outcome.Code) + " at " + outcome.Place, result);
  // Again with the names kept beside the shapes.
  Workspace named;
  named.WeightsFileName = path;
  FeatureShapes namedShapes;
  FeatureNames names;
  const ReadOutcome namedOutcome =
      Read(path, [&] { LoadWeightsShapes(named, namedShapes, &names); }, result);
  Expect(namedOutcome.Code == treeOutcome.Code && namedOutcome.Place == treeOutcome.Place,
         "reading the shapes and names ends with " + std::to_string(namedOutcome.Code) + " at " +
             namedOutcome.Place,
         result);
  // A failed reading has only its code and place to compare.
  if (outcome.Code != 0 || treeOutcome.Code != 0) return;
  Expect(shapes == expected, "the shapes read differ from the tree's", result);
  Expect(namedShapes == expected, "the shapes read with the names differ from the tree's", result);
  Expect(names == expectedNames, "the names read differ from the tree's", result);
  bool sameOptions = Loaded.OptionCount == optionCount;
  for (int option = 1; option <= MaxOptions; ++option) {
    sameOptions = sameOptions && workspace.OptionNames[option] == treeWorkspace.OptionNames[option];
  }
  Expect(sameOptions, "reading only the shapes gives other options", result);
  Expect(Loaded.TreeRoot == nullptr, "reading only the shapes built a tree", result);
}

// Callers run StartInput first. The tree is checked only after a whole reading, as a failed one
// may have left it half linked.
ReadOutcome LoadWeights(Workspace& workspace, const std::uint8_t* data, std::size_t size,
                        InputResult& result) {
  const std::string& path = Files().Weights;
  WriteInput(path, data, size);
  workspace.WeightsFileName = path;
  const ReadOutcome outcome = Read(path, [&] { LoadWeightsFile(workspace); }, result);
  ExpectKnownFailure(outcome, {"LoadWeightsFile", "ReadNode", "ReadOptionList"}, path, result);
  if (outcome.Code == 0) CheckTree(result);
  return outcome;
}

std::vector<const FeatureNode*> Leaves() {
  std::vector<const FeatureNode*> leaves;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    if (IsLeaf(node)) leaves.push_back(node);
  }
  return leaves;
}

// Own scores the plain way: a leaf's value x weight / 100, an inner
// feature's weight x the sum of its children / 100, every list summed from
// its last feature to its first.
double OwnScore(const FeatureNode* node, int option);

// The list must have a feature, since back is taken at once. For a, b, c it gives a + (b + c);
// rounding depends on that order, and CheckScores compares bit by bit.
double ListSum(const FeatureNode* first, int option) {
  std::vector<const FeatureNode*> list;
  for (const FeatureNode* node = first; node != nullptr; node = node->NextSibling) list.push_back(node);
  double sum = OwnScore(list.back(), option);
  for (std::size_t i = list.size() - 1; i-- > 0;) sum = OwnScore(list[i], option) + sum;
  return sum;
}

double OwnScore(const FeatureNode* node, int option) {
  // Multiplies before dividing, so value 50 at weight 30 gives 1500 / 100 = 15; the other order
  // could round differently.
  if (IsLeaf(node)) return static_cast<std::int32_t>((*node->Values)[option]) * node->Weight / 100.0;
  return (ListSum(node->FirstChild, option) * node->Weight) / 100.0;
}

// Stricter than ==, in that 0.0 and -0.0 differ, and looser in that two NaNs match whatever their
// bits.
bool SameNumber(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckScores(const ScoringPlan& plan, ScoringScratch& scratch, InputResult& result) {
  // Without a tree ListSum would have no list to start from.
  if (!plan.TreePresent || plan.OptionCount == 0) return;
  const ScoreArray scores = ScoreChain(plan, scratch.Values.data(), scratch);
  for (int option = 1; option <= plan.OptionCount; ++option) {
    const double expected = ListSum(Loaded.TreeRoot, option);
    char numbers[200];
    // 17 significant digits tell two different doubles apart.
    std::snprintf(numbers, sizeof numbers, "%.17g, not %.17g", scores[option], expected);
    Expect(SameNumber(scores[option], expected),
           "the score of option " + std::to_string(option) + " is " + numbers, result);
  }
}

// The values file as the editor writes it back: the program's banner, then
// the owner text and the values it read, in the same order.
void CheckSavedCopy(Workspace& workspace, const std::string& input, std::size_t valueCount,
                    InputResult& result) {
  workspace.ValuesFileName = Files().Saved;
  const SaveResult saved = SaveValuesFile(workspace);
  if (saved.Code != 0) {
    result.Faults.push_back("saving the values failed with code " + std::to_string(saved.Code));
    return;
  }
  const std::size_t ownerLength = static_cast<std::uint8_t>(input[45]);
  // The text kept is the smaller of the two lengths, but the values start after the full owner
  // length: with 10 and 4 in these bytes, 4 characters are kept and the values begin at offset 57.
  const std::size_t storedLength = std::min<std::size_t>(static_cast<std::uint8_t>(input[46]), ownerLength);
  const std::string owner = input.substr(47, storedLength);
  std::string expected;
  expected += static_cast<char>(ValuesFileBanner.size());
  expected += ValuesFileBanner;
  expected += static_cast<char>(HeaderSeparator);
  // Both length bytes carry the kept length, so the copy can be shorter than the input.
  expected += static_cast<char>(owner.size());
  expected += static_cast<char>(owner.size());
  expected += owner;
  // Bytes after the last value are not carried over.
  expected += input.substr(47 + ownerLength, 2 * valueCount);
  Expect(ReadWhole(Files().Saved) == expected, "the saved copy differs from the values read", result);
}

}  // namespace

// If nothing has asked for the files yet, this makes the directory and sets the error hook.
std::string WeightsInputPath() { return Files().Weights; }
std::string ValuesInputPath() { return Files().Values; }

InputResult ReadWeightsInput(const std::uint8_t* data, std::size_t size) {
  StartInput();
  InputResult result;
  result.Values.Code = -1;
  Workspace workspace;
  result.Weights = LoadWeights(workspace, data, size, result);
  // A refused file still goes through CheckShapes, where the other readings must fail with the
  // same code at the same place.
  if (result.Weights.Code != 0 || !result.Faults.empty()) {
    CheckShapes(workspace, result.Weights, result);
    return result;
  }

  // The reader stops at the end of the top-level chain.
  const std::string first = TreeText(workspace);
  std::vector<std::uint8_t> longer(data, data + size);
  // A reader that went on past the end would meet these bytes and could give another tree or an
  // error.
  longer.insert(longer.end(), 64, 0xFF);
  StartInput();
  Workspace again;
  const ReadOutcome second = LoadWeights(again, longer.data(), longer.size(), result);
  Expect(second.Code == 0 && TreeText(again) == first, "bytes after the file change what is read", result);
  // Comes last, because it replaces the tree in Loaded.
  CheckShapes(again, second, result);
  return result;
}

// Leaves the tree in Loaded and the option names in workspace for the caller; ReadWeightsInput
// ends with the state of a shapes reading instead.
InputResult LoadWeightsBytes(const std::string& bytes, Workspace& workspace) {
  StartInput();
  InputResult result;
  result.Values.Code = -1;
  result.Weights = LoadWeights(workspace, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), result);
  return result;
}

InputResult ReadValuesInput(const std::uint8_t* data, std::size_t size) {
  StartInput();
  InputResult result;
  result.Values.Code = -1;
  if (size < 2) return result;
  // A length beyond the input is cut to what is left, so the values part may be empty.
  const std::size_t weightsSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  Workspace workspace;
  result.Weights = LoadWeights(workspace, data + 2, weightsSize, result);
  // The values code is still -1 here, which tells callers that the values were not tried.
  if (result.Weights.Code != 0 || !result.Faults.empty()) return result;

  const std::uint8_t* values = data + 2 + weightsSize;
  const std::size_t valuesSize = size - 2 - weightsSize;
  const std::string& path = Files().Values;
  WriteInput(path, values, valuesSize);
  workspace.ValuesFileName = path;
  result.Values = Read(path, [&] { LoadValuesFile(workspace, FileAccess::ReadOnly); }, result);
  ExpectKnownFailure(result.Values, {"LoadValuesFile", "ReadTreeValues"}, path, result);

  // The plan is made from the tree in Loaded, so both readers work from the same weights.
  const ScoringPlan plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
  ScoringScratch scratch;
  const FileFailure calculator = ReadValuesFile(path, plan, scratch);
  // Failures count as well: both readers must stop with the same code at the same place.
  Expect(calculator.Code == result.Values.Code && calculator.Place == result.Values.Place,
         "the calculator's reader ends with " + std::to_string(calculator.Code) + " at " + calculator.Place,
         result);
  if (result.Values.Code != 0 || !result.Faults.empty()) return result;

  const std::vector<const FeatureNode*> leaves = Leaves();
  Expect(plan.LeafCount == static_cast<std::int64_t>(leaves.size()), "the scoring plan miscounts the leaves",
         result);
  const int options = Loaded.OptionCount;
  std::vector<std::int16_t> editorValues;
  for (const FeatureNode* leaf : leaves) {
    // Leaf by leaf, options from 1 upwards, to line up with the flat list in scratch.
    for (int option = 1; option <= options; ++option) editorValues.push_back((*leaf->Values)[option]);
  }
  // Takes both ends, so lists of different length are unequal rather than read too far.
  const bool sameValues = std::equal(editorValues.begin(), editorValues.end(), scratch.Values.begin(),
                                     scratch.Values.end());
  Expect(sameValues || (!TreePresent() && scratch.Values.empty()),
         "the two readers find different values", result);
  if (!result.Faults.empty()) return result;
  CheckScores(plan, scratch, result);
  CheckSavedCopy(workspace, std::string(reinterpret_cast<const char*>(values), valuesSize),
                 editorValues.size(), result);
  return result;
}

// The weights must stay below 65536 bytes to fit the length field.
std::string ValuesInput(const std::string& weights, const std::string& values) {
  std::string input;
  input += static_cast<char>(weights.size() & 0xFF);
  input += static_cast<char>(weights.size() >> 8);
  return input + weights + values;
}

void AbortOnFaults(const InputResult& result) {
  if (result.Faults.empty()) return;
  for (const std::string& fault : result.Faults) std::fprintf(stderr, "vorn fuzz: %s\n", fault.c_str());
  // abort skips the exit handlers, so the directory with the failing input stays behind.
  std::abort();
}
