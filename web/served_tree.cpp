/*
 * Loads a weights file into an outline that the pages can share, and finds a file to load.
 * LoadOutline opens the file once, lets a forked child try the reader on it, then hashes and loads
 * it in this process through the same descriptor. The reader fills the global Loaded, which
 * OutlineOfTree walks into plain vectors, so LoadLock is held from the opening to the last reset.
 */
#include "web/served_tree.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "model/feature_tree.h"
#include "model/weights_file.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/file_name_text.h"
#include "web/tokens.h"

namespace {

// The model's reader fills the program-wide tree: one load at a time.
std::mutex LoadLock;

// The whole file behind `descriptor`, from its start; false on a read error.
bool ReadAll(int descriptor, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    // pread takes its own offset, so the descriptor's shared position stays where it was.
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

// Reads the file in a child process; the exit status is the run-time error
// the reader ended with, 0 when it read the file whole.
int CheckInChild(const std::string& path) {
  const pid_t child = fork();
  if (child < 0) return errno;
  if (child == 0) {
    Workspace workspace;
    workspace.WeightsFileName = path;
    LoadWeightsFile(workspace);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which could
    // otherwise be run or flushed twice.
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal still gives a nonzero code: signal 11 becomes 139.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::vector<Text> OptionTextsOf(const FeatureNode* node, int options) {
  std::vector<Text> texts;
  if (node->OptionTexts == nullptr) return texts;
  // The file's options count from 1 and the vector from 0, so option 1 lands at index 0.
  for (int option = 1; option <= options; ++option) texts.push_back((*node->OptionTexts)[option]);
  return texts;
}

// The loaded tree as the pages show it.
std::shared_ptr<ServedOutline> OutlineOfTree(const Workspace& workspace) {
  auto outline = std::make_shared<ServedOutline>();
  for (int option = 1; option <= Loaded.OptionCount; ++option) outline->Options.push_back(workspace.OptionNames[option]);
  std::int32_t depth = 0;
  for (const FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node, depth)) {
    PageFeature feature;
    // The walk starts at depth 0, so the root shows as level 1.
    feature.Level = depth + 1;
    feature.Name = node->Name;
    feature.Notes = node->Notes;
    feature.OptionTexts = OptionTextsOf(node, Loaded.OptionCount);
    feature.Leaf = IsLeaf(node);
    if (feature.Leaf) ++outline->LeafCount;
    outline->Features.push_back(std::move(feature));
  }
  return outline;
}

}  // namespace

bool LoadOutline(const std::string& name, std::shared_ptr<const ServedOutline>& outline, FileIdentity& identity,
                 std::string& error) {
  std::lock_guard<std::mutex> lock(LoadLock);
  const int descriptor = OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = "cannot open the weights file " + NameInUtf8(name) + ": " + OpenFailureText(errno, name);
    return false;
  }
  // This path names the open descriptor and not the directory entry, so a file renamed over `name`
  // meanwhile is not picked up. The child inherits the same number, so the path works there too.
  const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
  std::string bytes;
  const int code = CheckInChild(path);
  if (code != 0 || !ReadAll(descriptor, bytes)) {
    close(descriptor);
    error = "the weights file " + NameInUtf8(name) + " cannot be read" +
            (code != 0 ? " (run-time error " + std::to_string(code) + ")" : "");
    return false;
  }
  // Neither output is written before this point, so a failed load leaves the caller's outline and
  // identity as they were.
  identity = IdentityOfDescriptor(descriptor);
  ResetLoadedData();
  Workspace workspace;
  workspace.WeightsFileName = path;
  LoadWeightsFile(workspace);
  close(descriptor);
  std::shared_ptr<ServedOutline> loaded = OutlineOfTree(workspace);
  ResetLoadedData();
  loaded->WeightsFile = NameInUtf8(name);
  loaded->Version = Sha256Hex(bytes).substr(0, 16);
  outline = std::move(loaded);
  return true;
}

bool FirstWeightsFile(std::string& name) {
  DirectorySearch search;
  Text found;
  if (!FindFirst(search, "*.WGT", found)) return false;
  name = found;
  return true;
}
