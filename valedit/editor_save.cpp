/*
 * Saves the outline's values only while the files on disk are still those the view remembers. The
 * two Remember functions fill that memory: an identity for the values file, and an open
 * descriptor, identity and checksum for the weights file. A save tests the weights file first; if
 * it changed, the values go to the recovery file, a copy of the loaded tree is found or made, and
 * the session ends. Otherwise it tests the values file, asks if that differs, writes, and
 * remembers the new identity.
 */
#include "valedit/editor_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/notice_screen.h"
#include "console/status_line.h"
#include "platform/byte_file.h"
#include "platform/file_name_text.h"
#include "platform/migration_record.h"
#include "valedit/recovery_file.h"

namespace {

// The copies NAME.WGT.1, NAME.WGT.2, ... of the weights file beside it, and
// the highest number among them.
std::vector<Text> KeptCopies(const Text& weightsFile, unsigned long& highest) {
  std::vector<Text> copies;
  highest = 0;
  DIR* directory = opendir(".");
  if (directory == nullptr) return copies;
  const Text prefix = weightsFile + ".";
  while (const dirent* entry = readdir(directory)) {
    const Text name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const Text number = name.substr(prefix.size());
    // With TEST.WGT, the name TEST.WGT.12 leaves "12" and counts, while TEST.WGT.old is skipped.
    // Nine digits at most keep std::stoul within a 32-bit unsigned long, so it cannot throw here.
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != Text::npos) continue;
    copies.push_back(name);
    highest = std::max(highest, std::stoul(number));
  }
  closedir(directory);
  return copies;
}

// Copies the held bytes of the loaded weights file to the new file `name`,
// readable by its user alone; 0 or the errno.
int CopyLoadedTree(const OutlineView& view, const Text& name) {
  // O_EXCL makes an existing name fail with EEXIST instead of being overwritten, and that return
  // comes before the unlink below, so another program's copy stays untouched.
  const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  int error = 0;
  char buffer[65536];
  for (off_t at = 0; error == 0;) {
    // Reading at an explicit offset leaves the result independent of the descriptor's file
    // position, wherever earlier reads left it.
    const ssize_t got = pread(view.Tree.Descriptor, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the next round
    // writes the other 25536. An interrupted write changes neither put nor error and is simply
    // repeated.
    for (ssize_t put = 0; put < got && error == 0;) {
      const ssize_t wrote = write(out, buffer + put, static_cast<std::size_t>(got - put));
      if (wrote < 0 && errno != EINTR) error = errno;
      if (wrote > 0) put += wrote;
    }
    at += got;
  }
  // Errors that surface only at the flush or the close count too, so 0 is returned only after both
  // succeed; after an error the partial copy is removed.
  if (error == 0 && fsync(out) != 0) error = errno;
  if (close(out) != 0 && error == 0) error = errno;
  if (error != 0) unlink(name.c_str());
  return error;
}

// The name under which the loaded tree stands now: a copy beside the
// weights file with its bytes, or one made from the held file. Empty, with
// `problem`, when its bytes are gone (the file was rewritten in place).
Text KeepLoadedTree(const OutlineView& view, Text& problem) {
  const Text& weightsFile = view.Files.WeightsFileName;
  unsigned long highest = 0;
  for (const Text& copy : KeptCopies(weightsFile, highest)) {
    std::uint64_t sum = 0;
    if (FileChecksum(copy, sum) == 0 && sum == view.Tree.Checksum) return copy;
  }
  std::uint64_t held = 0;
  // The descriptor still reaches the loaded file after another was renamed over its name, but a
  // rewrite in place changes the very bytes it reads. The checksum tells the two apart before
  // anything is copied.
  if (view.Tree.Descriptor < 0 || DescriptorChecksum(view.Tree.Descriptor, held) != 0 || held != view.Tree.Checksum) {
    problem = "its old bytes are gone";
    return Text();
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Numbering goes on after the highest copy found: with .1 and .3 present, .4 is tried first.
    // EEXIST means the name was taken since the directory was listed, so the next number is tried,
    // up to 100 times; other errors end the search.
    const Text name = weightsFile + "." + std::to_string(++highest);
    const int error = CopyLoadedTree(view, name);
    if (error == 0) return name;
    if (error != EEXIST) {
      problem = std::strerror(error);
      return Text();
    }
  }
  problem = std::strerror(EEXIST);
  return Text();
}

// The values stay in the recovery file, for the tree they were entered for.
void KeepValuesForLoadedTree(OutlineView& view) {
  const Text& weightsFile = view.Files.WeightsFileName;
  const Text& valuesFile = view.Files.ValuesFileName;
  std::vector<Text> notice{weightsFile + " was changed by another program since these values were entered: " +
                           valuesFile + " is not written, since its values would sit on other features."};
  Text recovery;
  if (int error = WriteValuesToRecoveryFile(recovery)) {
    notice.push_back("The values cannot be kept in " + recovery + ": " + std::strerror(error) +
                     ". Values not yet saved are lost.");
  } else {
    Text problem;
    const Text tree = KeepLoadedTree(view, problem);
    notice.push_back("Every value, the unsaved ones too, is kept in " + recovery + " for the tree they were " +
                     "entered for" + (tree.empty() ? " (which cannot be kept: " + problem + ")." : ", kept as " + tree + "."));
    notice.push_back("'vornwgt migrate " + (tree.empty() ? Text("OLD.WGT") : tree) + " " + weightsFile + " " +
                     recovery + "' carries them over to the new tree; vornval " + valuesFile +
                     " then offers to take them.");
  }
  ShowNotice(notice, "The session ends");
  // Reached even when the recovery file could not be written, hence the notice's warning of loss.
  Loaded.Modified = false;
  SetQuitKey();
}

}  // namespace

void ShowSaveFailure(const OutlineView& view, const SaveResult& result) {
  ShowPressAnyKey("Cannot save " + NameOnScreen(view.Files.ValuesFileName) + ": " + ReplaceFailureText(result));
}

void RememberValuesFileOnDisk(OutlineView& view) { view.FileOnDisk = IdentityOf(view.Files.ValuesFileName); }

void RememberWeightsFile(OutlineView& view) {
  if (view.Tree.Descriptor >= 0) close(view.Tree.Descriptor);
  view.Tree = LoadedWeights{};
  const int descriptor = OpenRegularFile(view.Files.WeightsFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  view.Tree.Descriptor = descriptor;
  view.Tree.Identity = IdentityOfDescriptor(descriptor);
  // Without a checksum the identity is dropped as well, so that WeightsFileChanged does not
  // compare against an incomplete record.
  if (DescriptorChecksum(descriptor, view.Tree.Checksum) != 0) view.Tree.Identity = FileIdentity{};
}

bool WeightsFileChanged(const OutlineView& view) {
  if (!view.Tree.Identity.Exists) return false;  // nothing was loaded to compare with
  const FileIdentity now = IdentityOf(view.Files.WeightsFileName);
  // A different inode counts as a change even if the bytes are equal. The descriptor held open
  // keeps the loaded file's inode number from being reused, so a match does mean the same file.
  if (!now.Exists || now.Device != view.Tree.Identity.Device || now.Inode != view.Tree.Identity.Inode) return true;
  std::uint64_t sum = 0;
  // The same inode may have been rewritten in place, which only the bytes reveal; a file that
  // cannot be read counts as changed.
  return FileChecksum(view.Files.WeightsFileName, sum) != 0 || sum != view.Tree.Checksum;
}

EditorSave SaveInEditor(OutlineView& view) {
  // This must come before the question about the values file, so that no Y can write values under
  // a different tree.
  if (WeightsFileChanged(view)) {
    KeepValuesForLoadedTree(view);
    return EditorSave::TreeChanged;
  }
  if (!SameIdentity(IdentityOf(view.Files.ValuesFileName), view.FileOnDisk)) {
    ClearStatusLine();
    if (!AskYesNo(1, 25, NameOnScreen(view.Files.ValuesFileName) + " was changed by another program. Overwrite it")) {
      return EditorSave::Declined;
    }
  }
  const SaveResult result = SaveValuesFile(view.Files);
  if (result.Code != 0) {
    ShowSaveFailure(view, result);
    return EditorSave::Failed;
  }
  // Taking the identity from the save itself keeps the next save from mistaking the editor's own
  // write for another program's. A declined or failed save leaves the old identity, so a file that
  // differed is asked about again.
  view.FileOnDisk = result.Written;
  return EditorSave::Saved;
}
