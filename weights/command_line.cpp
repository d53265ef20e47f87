#include "weights/command_line.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "model/text.h"
#include "platform/file_replace.h"
#include "platform/text_input.h"
#include "weights/example_outline.h"
#include "weights/outline_checks.h"
#include "weights/outline_reader.h"
#include "weights/outline_writer.h"
#include "weights/values_fit.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

const char* const UsageLine =
    "usage: vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--strict] | show NAME.WGT | new";

const char* const HelpText =
    "Usage: vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--strict]\n"
    "  or:  vornwgt show NAME.WGT\n"
    "  or:  vornwgt new\n"
    "Write the weights file (.WGT) of a decision from an outline in YAML, and back.\n"
    "\n"
    "  build OUTLINE   check the outline and write its weights file, by default\n"
    "                  the outline's name in capitals with .WGT in the current\n"
    "                  directory; warnings go to standard error. OUTLINE '-'\n"
    "                  reads standard input (then -o NAME is needed)\n"
    "    -o NAME       write NAME instead\n"
    "    --force       replace NAME when it exists (otherwise it is left alone)\n"
    "    --strict      treat warnings as errors\n"
    "  show NAME       print the outline of a weights file, which build turns\n"
    "                  back into the same file; NAME '-' reads standard input\n"
    "  new             print a commented example outline to start from\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 on success (also with warnings, unless --strict); 1 when\n"
    "the outline has errors, when a file cannot be read or written, or when the\n"
    "weights file exists without --force; 2 for a wrong command line.\n"
    "\n"
    "An outline or weights file must be a regular file (not a FIFO or a device)\n"
    "of at most 1 GiB.\n";

std::string Count(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

WeightsCommand Usage(std::string problem) {
  WeightsCommand command;
  command.Problem = std::move(problem);
  return command;
}

WeightsCommand ParseBuild(const std::vector<std::string>& arguments) {
  WeightsCommand command;
  command.Kind = WeightsCommandKind::Build;
  bool operandsOnly = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      if (!command.Input.empty()) return Usage("extra operand '" + argument + "'");
      command.Input = argument;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Usage("option '" + argument + "' needs a file name");
      command.Output = arguments[++i];
    } else if (argument == "--force") {
      command.Force = true;
    } else if (argument == "--strict") {
      command.Strict = true;
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  if (command.Input.empty()) return Usage("'build' needs an outline");
  if (command.Output.empty() && IsStandardInputPath(command.Input)) {
    return Usage("an outline on standard input ('-') needs -o NAME.WGT");
  }
  if (command.Output.empty()) command.Output = DefaultWeightsFileName(command.Input);
  return command;
}

bool CannotRead(const std::string& path, const TextInput& input, std::FILE* err) {
  std::fprintf(err, "vornwgt: cannot read %s: %s\n", TextInputName(path).c_str(), input.Problem.c_str());
  return false;
}

// The whole file at `path` ("-": standard input); false, with the reason on
// `err`, when it cannot be read.
bool ReadInput(const std::string& path, std::string& bytes, std::FILE* err) {
  TextInput input;
  if (!OpenTextInput(input, path)) return CannotRead(path, input, err);
  const bool read = ReadWholeTextInput(input, bytes);
  CloseTextInput(input);
  return read || CannotRead(path, input, err);
}

std::size_t ReadPiece(void* input, char* buffer, std::size_t size) {
  return ReadTextInput(*static_cast<TextInput*>(input), buffer, size);
}

// The outline at `path`, read a piece at a time; false, with the reason on
// `err`, when it cannot be read.
bool ReadOutlineInput(const std::string& path, Outline& outline, OutlineReport& report, std::FILE* err) {
  TextInput input;
  if (!OpenTextInput(input, path)) return CannotRead(path, input, err);
  ReadOutline(YamlSource{ReadPiece, &input}, outline, report);
  CloseTextInput(input);
  return input.Problem.empty() || CannotRead(path, input, err);
}

int Print(std::FILE* out, const std::string& text, std::FILE* err) {
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return 0;
  std::fprintf(err, "vornwgt: cannot write the output: %s\n", std::strerror(errno));
  return 1;
}

// The warning about every values file beside the new weights file that does
// not fit its tree.
void WarnAboutValuesFiles(const WeightsCommand& command, const Outline& outline, std::vector<std::string>& lines) {
  const std::string directory = std::filesystem::path(command.Output).parent_path().string();
  const int options = FinalOptionCount(outline);
  const std::int64_t leaves = LeafCount(outline);
  for (const UnfitValuesFile& file : UnfitValuesFiles(directory, options, leaves)) {
    const std::string path = directory.empty() ? file.Name : directory + "/" + file.Name;
    lines.push_back(path + ": warning: " + std::to_string(file.Size) + " bytes, but the new tree needs " +
                    std::to_string(file.Needed) + " (" + Count(options, "option", "options") + " on " +
                    Count(leaves, "leaf", "leaves") + "); its values are read by position and would land "
                    "on other features");
  }
}

int Build(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  Outline outline;
  OutlineReport report;
  if (!ReadOutlineInput(command.Input, outline, report, err)) return 1;
  const std::string source = TextInputName(command.Input);
  if (!report.Errors.empty()) {
    for (const Diagnostic& error : report.Errors) {
      std::fprintf(err, "%s\n", FormatDiagnostic(source, error).c_str());
    }
    std::fprintf(err, "vornwgt: %zu error%s; nothing written\n", report.Errors.size(),
                 report.Errors.size() == 1 ? "" : "s");
    return 1;
  }
  CheckOutline(outline, report);
  std::vector<std::string> warnings;
  for (const Diagnostic& warning : report.Warnings) warnings.push_back(FormatDiagnostic(source, warning));
  WarnAboutValuesFiles(command, outline, warnings);
  for (const std::string& warning : warnings) std::fprintf(err, "%s\n", warning.c_str());
  if (command.Strict && !warnings.empty()) {
    std::fprintf(err, "vornwgt: %zu warning%s with --strict; nothing written\n", warnings.size(),
                 warnings.size() == 1 ? "" : "s");
    return 1;
  }
  const ReplaceResult result = ReplaceFile(command.Output, WriteWeightsFile, &outline,
                                           command.Force ? ReplaceMode::Replace : ReplaceMode::KeepExisting);
  if (result.Code == EEXIST && result.Operation == "rename" && !command.Force) {
    std::fprintf(err, "vornwgt: %s exists; --force replaces it\n", command.Output.c_str());
    return 1;
  }
  if (result.Code != 0) {
    std::fprintf(err, "vornwgt: cannot write %s: %s (%s)\n", command.Output.c_str(),
                 std::strerror(result.SystemError != 0 ? result.SystemError : EIO), result.Operation.c_str());
    return 1;
  }
  const std::string summary = Count(static_cast<long long>(outline.Options.size()), "option", "options") + ", " +
                              Count(static_cast<long long>(outline.Features.size()), "feature", "features") + ", " +
                              Count(LeafCount(outline), "leaf", "leaves");
  std::fprintf(out, "vornwgt: wrote %s: %s\n", command.Output.c_str(), summary.c_str());
  return std::fflush(out) == 0 ? 0 : 1;
}

int Show(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  std::string bytes;
  if (!ReadInput(command.Input, bytes, err)) return 1;
  Outline outline;
  std::string problem;
  if (!OutlineOfWeightsFile(bytes, outline, problem)) {
    std::fprintf(err, "vornwgt: %s is not a weights file the programs can read: %s\n",
                 TextInputName(command.Input).c_str(), problem.c_str());
    return 1;
  }
  return Print(out, OutlineYaml(outline), err);
}

}  // namespace

WeightsCommand ParseWeightsCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Usage("a command is needed");
  const std::string& first = arguments[0];
  WeightsCommand command;
  if (first == "--help" || first == "--version") {
    if (arguments.size() > 1) return Usage("extra operand '" + arguments[1] + "'");
    command.Kind = first == "--help" ? WeightsCommandKind::Help : WeightsCommandKind::Version;
    return command;
  }
  if (first == "build") return ParseBuild(arguments);
  if (first == "show") {
    if (arguments.size() < 2) return Usage("'show' needs a weights file");
    if (arguments.size() > 2) return Usage("extra operand '" + arguments[2] + "'");
    command.Kind = WeightsCommandKind::Show;
    command.Input = arguments[1];
    return command;
  }
  if (first == "new") {
    if (arguments.size() > 1) return Usage("extra operand '" + arguments[1] + "'");
    command.Kind = WeightsCommandKind::New;
    return command;
  }
  if (first.size() > 1 && first[0] == '-') return Usage("unrecognized option '" + first + "'");
  return Usage("unknown command '" + first + "'");
}

std::string DefaultWeightsFileName(const std::string& outline) {
  std::string stem = std::filesystem::path(outline).stem().string();
  if (stem.empty()) stem = "WEIGHTS";
  return UpperCase(stem) + ".WGT";
}

int RunWeightsCommand(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  switch (command.Kind) {
    case WeightsCommandKind::Build:
      return Build(command, out, err);
    case WeightsCommandKind::Show:
      return Show(command, out, err);
    case WeightsCommandKind::New:
      return Print(out, ExampleOutline, err);
    case WeightsCommandKind::Help:
      return Print(out, HelpText, err);
    case WeightsCommandKind::Version:
      return Print(out, "vornwgt " VORN_VERSION "\n", err);
    case WeightsCommandKind::Usage:
      std::fprintf(err, "vornwgt: %s; %s\n", command.Problem.c_str(), UsageLine);
      return 2;
  }
  return 2;
}
