#include "weights/values_fit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/directory.h"

std::uintmax_t ValuesFileSize(std::size_t ownerLength, int optionCount, std::int64_t leaves) {
  return 47 + ownerLength + 2 * static_cast<std::uintmax_t>(optionCount) * static_cast<std::uintmax_t>(leaves);
}

std::vector<UnfitValuesFile> UnfitValuesFiles(const std::string& directory, int optionCount, std::int64_t leaves) {
  namespace fs = std::filesystem;
  std::vector<UnfitValuesFile> unfit;
  std::error_code fault;
  for (fs::directory_iterator entry(directory.empty() ? "." : directory, fault), end; !fault && entry != end;
       entry.increment(fault)) {
    const std::string name = entry->path().filename().string();
    if (!MatchesPattern(name, "*.VAL") || !entry->is_regular_file(fault)) continue;
    const std::uintmax_t size = entry->file_size(fault);
    if (fault) continue;
    // The owner text's length byte stands at offset 45.
    std::ifstream in(entry->path(), std::ios::binary);
    char header[46] = {};
    const bool headerRead = static_cast<bool>(in.read(header, sizeof header));
    const std::size_t owner = headerRead ? static_cast<unsigned char>(header[45]) : 0;
    const std::uintmax_t needed = ValuesFileSize(owner, optionCount, leaves);
    if (!headerRead || size != needed) unfit.push_back({name, size, needed});
  }
  std::sort(unfit.begin(), unfit.end(),
            [](const UnfitValuesFile& a, const UnfitValuesFile& b) { return a.Name < b.Name; });
  return unfit;
}
