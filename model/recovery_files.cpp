/*
 * Finds recovery files by their names and compares their modification times with those of the
 * values files they belong to. RecoveryFilesIn lists a directory, lets ValuesFileOf sort out the
 * names, and marks each file as newer or not. NewerRecoveryFile filters that list for one values
 * file and takes the latest.
 */
#include "model/recovery_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr const char* Suffix = ".save";

// The values file that `name` is a recovery file of, or empty.
Text ValuesFileOf(const Text& name) {
  Text base = name;
  const std::size_t dot = base.rfind('.');
  // Takes off one digit ending: "A.VAL.save.3" becomes "A.VAL.save", while ".save.10" keeps its
  // ending and is refused below.
  if (dot != Text::npos && base.size() == dot + 2 && base[dot + 1] >= '1' && base[dot + 1] <= '9') base.erase(dot);
  const std::size_t suffix = Text(Suffix).size();
  if (base.size() <= suffix || base.compare(base.size() - suffix, suffix, Suffix) != 0) return Text();
  return base.substr(0, base.size() - suffix);
}

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

std::vector<RecoveryFile> RecoveryFilesHere() { return RecoveryFilesIn(AT_FDCWD); }

std::vector<RecoveryFile> RecoveryFilesIn(int at) {
  std::vector<RecoveryFile> files;
  // Opened anew, so closedir ends this descriptor and leaves the caller's `at` open.
  const int listed = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return files;
  DIR* directory = fdopendir(listed);
  if (directory == nullptr) {
    close(listed);
    return files;
  }
  while (const dirent* entry = readdir(directory)) {
    const Text name = entry->d_name;
    const Text valuesFile = ValuesFileOf(name);
    struct stat status;
    if (valuesFile.empty() || fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
      continue;
    }
    struct stat values;
    // The values file is looked up through links; a failed look-up counts as newer.
    const bool newer = fstatat(at, valuesFile.c_str(), &values, 0) != 0 || Later(status.st_mtim, values.st_mtim);
    files.push_back({name, valuesFile, newer});
  }
  closedir(directory);
  std::sort(files.begin(), files.end(),
            [](const RecoveryFile& a, const RecoveryFile& b) { return a.Name < b.Name; });
  return files;
}

Text NewerRecoveryFile(const Text& valuesFile) {
  Text newest;
  timespec newestTime{};
  for (const RecoveryFile& file : RecoveryFilesHere()) {
    struct stat status;
    if (file.ValuesFile != valuesFile || !file.Newer || stat(file.Name.c_str(), &status) != 0) continue;
    // With equal times the first name in byte order stays.
    if (newest.empty() || Later(status.st_mtim, newestTime)) {
      newest = file.Name;
      newestTime = status.st_mtim;
    }
  }
  return newest;
}
