#include "batch/check_text.h"

#include "batch/text_wrap.h"
#include "model/text.h"
#include "platform/codepage.h"

std::string FormatValuesCheck(const ValuesCheck& check, const std::vector<Text>& optionNames) {
  std::vector<std::string> lines;
  auto add = [&](const std::string& text, int indent) {
    for (const std::string& line : WrapText(Spaces(indent) + text, 80, indent + 4)) {
      lines.push_back(line);
    }
  };
  std::size_t fitting = 0, warned = 0;
  for (const ValuesFileCheck& file : check.Files) {
    std::string head = file.File;
    if (file.Readable) head += ", owner \"" + file.Owner + "\"";
    head += ", " + Plural(file.Bytes, "byte", "bytes") + (file.Fits ? ": fits" : ":");
    add(head, 0);
    if (!file.Fits) add(file.Problem, 2);
    if (file.Fits) {
      ++fitting;
      std::string zeros = "leaves at 0:";
      for (std::size_t i = 0; i < file.Zeros.size(); ++i) {
        zeros += " " + (i < optionNames.size() ? optionNames[i] : "#" + std::to_string(i + 1)) +
                 " " + std::to_string(file.Zeros[i]) + (i + 1 < file.Zeros.size() ? "," : "");
      }
      add(zeros, 2);
    }
    if (!file.Warnings.empty()) ++warned;
    for (const std::string& warning : file.Warnings) add("warning: " + warning, 2);
  }
  const std::size_t files = check.Files.size();
  add(Plural(static_cast<std::int64_t>(files), "values file", "values files") + ": " +
          std::to_string(fitting) + " fit" + (files == 1 && fitting == 1 ? "s" : "") +
          " the weights file, " + std::to_string(files - fitting) + " do" +
          (files - fitting == 1 ? "es" : "") + " not; " +
          Plural(static_cast<std::int64_t>(warned), "file", "files") + " with warnings.",
      0);
  std::string out;
  for (const std::string& line : lines) out += CodePage437ToUtf8(TrimRight(line)) + "\n";
  return out;
}
