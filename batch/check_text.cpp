/*
 * Turns the result of a values check into lines of at most 80 columns. FormatValuesCheck goes
 * through the files first, counting those that fit and those with warnings, then adds the recovery
 * files, the lone zeros, the unrated leaves and last the totals from these counts. Its text goes
 * through addUtf8, which wraps it, so names must be converted before they are put in.
 */
#include "batch/check_text.h"

#include "batch/text_wrap.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_name_text.h"

std::string RecoveryFileLine(const RecoveryFile& file) {
  const std::string values = NameInUtf8(file.ValuesFile);
  return NameInUtf8(file.Name) + ": recovery file of " + values +
         (file.Newer ? ", written after it; not counted, vornval " + values + " offers to take its values"
                     : ", older than it; not counted");
}

std::string FormatValuesCheck(const ValuesCheck& check, const std::vector<Text>& optionNames) {
  // Lines in UTF-8: names and texts of the files in code page 437 are turned
  // into UTF-8 first; file names and the messages are UTF-8 already.
  std::vector<std::string> lines;
  auto addUtf8 = [&](const std::string& text, int indent) {
    // Continuation lines stand 4 columns further in than the first, which sets them apart from the
    // next entry.
    for (const std::string& line : WrapText(Spaces(indent) + text, 80, indent + 4)) {
      lines.push_back(TrimRight(line));
    }
  };
  // Converts the whole text from code page 437, so it must not be given text already in UTF-8:
  // bytes above 127 would be converted twice.
  auto add = [&](const std::string& text, int indent) { addUtf8(CodePage437ToUtf8(text), indent); };
  std::size_t fitting = 0, warned = 0;
  for (const ValuesFileCheck& file : check.Files) {
    std::string head = NameInUtf8(file.File);
    if (file.Readable) head += ", owner \"" + CodePage437ToUtf8(file.Owner) + "\"";
    // A file that does not fit ends its line with a bare colon, and the problem follows on the
    // next, set in by 2.
    head += ", " + Plural(file.Bytes, "byte", "bytes") + (file.Fits ? ": fits" : ":");
    addUtf8(head, 0);
    if (!file.Fits) addUtf8(file.Problem, 2);
    if (file.Fits) {
      ++fitting;
      // Each option's name with its count stays on one line.
      std::string zeros = "leaves at 0:";
      for (std::size_t i = 0; i < file.Zeros.size(); ++i) {
        // A count without a matching name is shown by its number from 1, so index 2 becomes "#3".
        const std::string option = i < optionNames.size() ? CodePage437ToUtf8(optionNames[i]) : "#" + std::to_string(i + 1);
        zeros += ' ' + KeepTogether(option + ' ' + std::to_string(file.Zeros[i]) + (i + 1 < file.Zeros.size() ? "," : ""));
      }
      addUtf8(zeros, 2);
    }
    // Counts files, not warnings, and whether or not the file fits: three warnings in one file add
    // 1.
    if (!file.Warnings.empty()) ++warned;
    for (const std::string& warning : file.Warnings) addUtf8("warning: " + warning, 2);
  }
  for (const RecoveryFile& file : check.RecoveryFiles) addUtf8(RecoveryFileLine(file), 0);
  auto pathText = [](const std::vector<Text>& path) {
    std::string text;
    // Each name is kept whole, so a long path can break only around the " > " between names.
    for (const Text& name : path) text += (text.empty() ? "" : " > ") + KeepTogether(CodePage437ToUtf8(name));
    return text;
  };
  if (!check.LoneZeros.empty()) {
    addUtf8("Values one evaluator left at 0 where every other file holds another (" +
                std::to_string(check.LoneZeroCount) + "):",
            0);
    for (const LoneZero& zero : check.LoneZeros) {
      // Option counts from 1; the range is tested before 1 is taken off for the index, and a
      // number outside it is printed as it is.
      const std::string option = zero.Option >= 1 && static_cast<std::size_t>(zero.Option) <= optionNames.size()
                                     ? CodePage437ToUtf8(optionNames[static_cast<std::size_t>(zero.Option - 1)])
                                     : "#" + std::to_string(zero.Option);
      addUtf8(NameInUtf8(zero.File) + ": " + pathText(zero.Leaf) + ", " + KeepTogether(option), 2);
    }
    // The list may hold fewer entries than were counted: a count of 25 with 20 listed adds "and 5
    // more".
    if (check.LoneZeroCount > static_cast<std::int64_t>(check.LoneZeros.size())) {
      addUtf8("and " + std::to_string(check.LoneZeroCount - static_cast<std::int64_t>(check.LoneZeros.size())) +
                  " more",
              2);
    }
  }
  if (!check.Unrated.empty()) {
    std::string names;
    for (const std::vector<Text>& path : check.Unrated) names += (names.empty() ? "" : ", ") + pathText(path);
    addUtf8("Not yet rated (every file holds 0 for every option): " + names + ".", 0);
  }
  const std::size_t files = check.Files.size();
  // Three files of which two fit read "2 fit the weights file, 1 does not"; a single file that
  // fits reads "1 fits the weights file, 0 do not".
  add(Plural(static_cast<std::int64_t>(files), "values file", "values files") + ": " +
          std::to_string(fitting) + " fit" + (files == 1 && fitting == 1 ? "s" : "") +
          " the weights file, " + std::to_string(files - fitting) + " do" +
          (files - fitting == 1 ? "es" : "") + " not; " +
          Plural(static_cast<std::int64_t>(warned), "file", "files") + " with warnings.",
      0);
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}
