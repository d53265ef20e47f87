/*
 * Runs the three calls over a panel directory: rank, explain and check. Each one empties its
 * record, loads the weights file into shapes and a scoring plan, lists the values files and hands
 * both on to be summed, explained or checked. Loading and listing return a PanelStatus, and the
 * first that is not Done goes straight back to the caller, so a missing weights file is reported
 * before values files are looked for. The directory travels as a descriptor inside the plan.
 */
#include "engine/panel_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/explain.h"
#include "engine/ranking.h"
#include "engine/scoring.h"
#include "model/weights_file.h"
#include "platform/directory.h"

namespace {

PanelStatus FailedWith(const RunStatus& failure) { return {PanelEnd::Failed, failure}; }

// The weights file the call reads: the one named, or the first "*.WGT".
PanelStatus FindWeights(const PanelFiles& files, Text& name) {
  // A name that was given is taken as it stands, so NoWeightsFile can come only from the search
  // below.
  name = files.WeightsFile;
  if (!name.empty()) return {};
  std::vector<Text> found;
  if (int error = ListMatchingEntries(files.Directory, "*.WGT", found)) return FailedWith({error, "FindFirst in *.WGT"});
  if (found.empty()) return {PanelEnd::NoWeightsFile, {}};
  name = found.front();
  return {};
}

// A list that is present but empty is used as it is and does not fall back to the search. Finding
// no names is not an end here; the callers decide that from the files actually processed.
PanelStatus ListValues(const PanelFiles& files, std::vector<Text>& names) {
  if (files.ValuesFiles) {
    names = *files.ValuesFiles;
    return {};
  }
  const RunStatus listed = ListValuesFiles(files.Directory, names);
  return Failed(listed) ? FailedWith(listed) : PanelStatus{};
}

// Reads the weights file into the shapes and the scoring plan.
PanelStatus LoadPanel(const PanelFiles& files, const PanelSettings& settings, bool withNames, Text& weightsFile,
                      WeightsShapes& weights, ScoringPlan& plan) {
  if (PanelStatus found = FindWeights(files, weightsFile); found.End != PanelEnd::Done) return found;
  const RunStatus read = ReadWeightsShapes(files.Directory, weightsFile, withNames, weights);
  if (Failed(read)) return FailedWith(read);
  plan = MakeScoringPlan(weights.Shapes, weights.OptionCount);
  // Set after the assignment above, which replaces the whole plan and would wipe both fields.
  plan.Directory = files.Directory;
  plan.ThreadLimit = settings.ThreadLimit;
  return {};
}

std::vector<Text> OptionNamesOf(const WeightsShapes& weights) {
  std::vector<Text> names;
  // OptionNames counts from 1 and the result from 0, so option 1 lands in names[0].
  for (int i = 1; i <= weights.OptionCount; ++i) names.push_back(weights.OptionNames[i]);
  return names;
}

// The path of each leaf from the features' shapes and names in pre-order,
// the names from the top-level feature down.
struct LeafPaths {
  // Only references, so the shapes and names must outlive this object and stay unmoved.
  const FeatureShapes& Shapes;
  const FeatureNames& Names;

  // Walks from the first feature on each call, cutting the path back to the feature's depth before
  // adding its name. With A (depth 0), leaves B and C (depth 1) below it, leaf 1 gives A, B, then
  // a cut to A, then A, C. A number past the last leaf gives an empty path.
  std::vector<Text> operator()(std::int64_t leaf) const {
    std::vector<Text> path;
    const char* name = Names.data();
    std::int64_t leaves = 0;
    for (const FeatureShape& shape : Shapes) {
      path.resize(static_cast<std::size_t>(shape.Depth));
      path.push_back(PackedName(name));
      // Names lie packed behind a length byte; the cast keeps a length above 127 from stepping
      // backwards.
      name += 1 + static_cast<unsigned char>(*name);
      if (shape.Leaf && leaves++ == leaf) return path;
    }
    return {};
  }
};

}  // namespace

int OpenPanelDirectory(const std::string& path, FileDescriptor& directory) {
  // O_PATH asks for no read permission on the directory itself, and O_DIRECTORY makes a plain file
  // fail.
  FileDescriptor opened(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!opened.Open()) return errno;
  // Reading the panel's files needs what entering the directory needs.
  if (faccessat(opened.Fd, ".", X_OK, AT_EACCESS) != 0) return errno;
  // Handed over only after both checks, so on an error the caller's descriptor keeps what it held.
  directory = std::move(opened);
  return 0;
}

PanelStatus RankPanel(const PanelFiles& files, const PanelSettings& settings, PanelRanking& ranking) {
  ranking = PanelRanking{};
  WeightsShapes weights;
  ScoringPlan plan;
  if (PanelStatus loaded = LoadPanel(files, settings, false, ranking.WeightsFile, weights, plan);
      loaded.End != PanelEnd::Done) {
    return loaded;
  }
  std::vector<Text> names;
  if (PanelStatus listed = ListValues(files, names); listed.End != PanelEnd::Done) return listed;
  PanelTotals totals;
  // The surplus list is written straight into the record, so a failure empties the record again.
  if (const RunStatus summed = SumValuesFiles(plan, names, totals, &ranking.Surplus); Failed(summed)) {
    ranking = PanelRanking{};
    return FailedWith(summed);
  }
  ranking.ValuesFileCount = totals.ValuesFileCount;
  if (totals.ValuesFileCount == 0) return {PanelEnd::NoValuesFiles, {}};
  AverageScoreTotals(plan, totals);
  const RankedScores ranked = RankOptions(plan, totals);
  for (int k = 1; k <= weights.OptionCount; ++k) {
    // Order and Scores go by place, names and exact averages by option number: if option 2 wins,
    // Order[1] is 2 and its score is Scores[1].
    const int option = ranked.Order[k];
    ranking.Options.push_back({weights.OptionNames[option], ranked.Scores[k], ExactAverage(plan, totals, option)});
  }
  return {};
}

PanelStatus ExplainPanel(const PanelFiles& files, const ExplainSettings& settings, Explanation& explanation) {
  explanation = Explanation{};
  ExplainInput input;
  WeightsShapes weights;
  if (PanelStatus loaded = LoadPanel(files, settings.Panel, true, input.WeightsFile, weights, input.Plan);
      loaded.End != PanelEnd::Done) {
    return loaded;
  }
  if (PanelStatus listed = ListValues(files, input.Files); listed.End != PanelEnd::Done) return listed;
  input.OptionNames = OptionNamesOf(weights);
  // Moved, not copied: the plan and the option names are already made, and nothing below reads
  // weights.
  input.Shapes = std::move(weights.Shapes);
  input.Names = std::move(weights.Names);
  const RunStatus explained = ExplainRanking(std::move(input), settings.Depth, explanation, settings.Statistics,
                                             settings.Sampling, settings.LineEnds);
  if (Failed(explained)) {
    explanation = Explanation{};
    return FailedWith(explained);
  }
  // Asked of the explanation, since input has been moved away.
  if (explanation.Files.empty()) return {PanelEnd::NoValuesFiles, {}};
  return {};
}

PanelStatus CheckPanel(const PanelFiles& files, const PanelSettings& settings, PanelCheck& check) {
  check = PanelCheck{};
  WeightsShapes weights;
  ScoringPlan plan;
  if (PanelStatus loaded = LoadPanel(files, settings, true, check.WeightsFile, weights, plan);
      loaded.End != PanelEnd::Done) {
    return loaded;
  }
  check.OptionNames = OptionNamesOf(weights);
  std::vector<Text> names;
  if (PanelStatus listed = ListValues(files, names); listed.End != PanelEnd::Done) return listed;
  // Refers into weights, which therefore stays whole here instead of being moved out as in
  // ExplainPanel.
  const LeafPaths paths{weights.Shapes, weights.Names};
  check.Check = CheckValuesFiles(plan, names, paths, check.WeightsFile);
  if (check.Check.Files.empty()) return {PanelEnd::NoValuesFiles, {}};
  return {};
}
