/*
 * Turns the arguments of vornwgt into a WeightsCommand and carries that command out. Parsing
 * touches no file: a fault on the command line becomes a command of kind Usage with its Problem
 * set, which RunWeightsCommand prints with exit status 2. Build, Show and Migrate read their
 * inputs whole or in pieces, turn them into an Outline, and pass it to the writers, to the YAML
 * printer or to the code that moves values files. Helpers print their own reason on `err` and
 * answer false, so a caller just returns 1. Build and Migrate first settle what an interrupted
 * migration left in the directories concerned, before they read the values files there.
 */
#include "weights/command_line.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include <unistd.h>

#include "model/text.h"
#include "platform/file_paths.h"
#include "platform/file_replace.h"
#include "platform/migration_record.h"
#include "platform/system_calls.h"
#include "platform/text_input.h"
#include "weights/example_outline.h"
#include "weights/migration_run.h"
#include "weights/outline_checks.h"
#include "weights/outline_reader.h"
#include "weights/outline_writer.h"
#include "weights/weights_file_outline.h"
#include "weights/weights_file_writer.h"

namespace {

// Printed on one line after the problem when the command line is wrong. It is kept by hand beside
// the parser, so an option added to ParseBuild has to be entered here and in HelpText too.
const char* const UsageLine =
    "usage: vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--no-migrate] [--strict] | show NAME.WGT | "
    "migrate OLD.WGT NEW.WGT FILE.VAL... | new";

// The exit statuses promised here are the values Build, Show, Migrate and RunWeightsCommand
// return, so a new failure path must return 1, and 2 stays for a wrong command line.
const char* const HelpText =
    "Usage: vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--no-migrate] [--strict]\n"
    "  or:  vornwgt show NAME.WGT\n"
    "  or:  vornwgt migrate OLD.WGT NEW.WGT FILE.VAL...\n"
    "  or:  vornwgt new\n"
    "Write the weights file (.WGT) of a decision from an outline in YAML, and back.\n"
    "\n"
    "  build OUTLINE   check the outline and write its weights file, by default\n"
    "                  the outline's name in capitals with .WGT in the current\n"
    "                  directory; warnings go to standard error. OUTLINE '-'\n"
    "                  reads standard input (then -o NAME is needed)\n"
    "    -o NAME       write NAME instead\n"
    "    --force       replace NAME when it exists (otherwise it is left alone);\n"
    "                  the values of the values files beside it then follow\n"
    "                  the new tree, each file kept first as FILE.VAL.1 (the\n"
    "                  next free number)\n"
    "    --no-migrate  leave the values files beside NAME as they are\n"
    "    --strict      treat warnings as errors\n"
    "  show NAME       print the outline of a weights file, which build turns\n"
    "                  back into the same file; NAME '-' reads standard input\n"
    "  migrate OLD NEW FILE...\n"
    "                  move the values of the values files FILE, written for\n"
    "                  the weights file OLD, to the tree of NEW: a weights\n"
    "                  file, or an outline whose 'was' keys carry renamed and\n"
    "                  moved features\n"
    "  new             print a commented example outline to start from\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 on success (also with warnings, unless --strict); 1 when\n"
    "the outline has errors, when a file cannot be read or written, when the\n"
    "weights file exists without --force, when values cannot follow the new\n"
    "tree, or when migrate leaves a file as it is for a fault; 2 for a wrong\n"
    "command line.\n"
    "\n"
    "An outline or weights file must be a regular file (not a FIFO or a device)\n"
    "of at most 1 GiB.\n";

// One takes the singular and any other number the plural: Count(1, "leaf", "leaves") gives "1
// leaf", and a count of 0 gives "0 leaves".
std::string Count(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Kind is not set here because a fresh WeightsCommand already has the kind Usage. The parsers
// return this at the first fault, so whatever they had gathered is dropped.
WeightsCommand Usage(std::string problem) {
  WeightsCommand command;
  command.Problem = std::move(problem);
  return command;
}

// Options and the outline may come in any order. A repeated -o is accepted and the last one holds,
// while a second operand is an error.
WeightsCommand ParseBuild(const std::vector<std::string>& arguments) {
  WeightsCommand command;
  command.Kind = WeightsCommandKind::Build;
  bool operandsOnly = false;
  // Starts at 1 because arguments[0] is the command word itself.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is shorter than two characters and so counts as an operand, the name of standard
    // input. After "--" even "-x.yaml" is taken as an outline.
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      if (!command.Input.empty()) return Usage("extra operand '" + argument + "'");
      command.Input = argument;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Usage("option '" + argument + "' needs a file name");
      // The argument after -o is taken whatever it looks like, so "-o --force" names a file
      // "--force" and does not set Force. The check above keeps the step forward within the list.
      command.Output = arguments[++i];
    } else if (argument == "--force") {
      command.Force = true;
    } else if (argument == "--no-migrate") {
      command.NoMigrate = true;
    } else if (argument == "--strict") {
      command.Strict = true;
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  if (command.Input.empty()) return Usage("'build' needs an outline");
  // The default name is made from the outline's name, and standard input has none to offer. This
  // must come before the default is filled in below.
  if (command.Output.empty() && IsStandardInputPath(command.Input)) {
    return Usage("an outline on standard input ('-') needs -o NAME.WGT");
  }
  if (command.Output.empty()) command.Output = DefaultWeightsFileName(command.Input);
  return command;
}

// Operands are gathered first and given their roles by position afterwards, since the number of
// values files is open.
WeightsCommand ParseMigrate(const std::vector<std::string>& arguments) {
  WeightsCommand command;
  command.Kind = WeightsCommandKind::Migrate;
  std::vector<std::string> operands;
  bool operandsOnly = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!operandsOnly && argument == "--") {
      // Just the first "--" ends the options; a second one is an operand like any other.
      operandsOnly = true;
    } else if (!operandsOnly && argument.size() > 1 && argument[0] == '-') {
      return Usage("unrecognized option '" + argument + "'");
    } else {
      operands.push_back(argument);
    }
  }
  // Three is the least that makes sense: the old tree, the new tree and one values file.
  if (operands.size() < 3) return Usage("'migrate' needs the old weights file, the new one and values files");
  command.Input = operands[0];
  command.NewTree = operands[1];
  // With OLD.WGT NEW.WGT A.VAL B.VAL the first two operands are the trees, and ValuesFiles gets
  // A.VAL and B.VAL in the order given.
  command.ValuesFiles.assign(operands.begin() + 2, operands.end());
  return command;
}

// Answers false in every case, so that a reader can end with `return read || CannotRead(...)` and
// print the message just when the read failed.
bool CannotRead(const std::string& path, const TextInput& input, std::FILE* err) {
  std::fprintf(err, "vornwgt: cannot read %s: %s\n", TextInputName(path).c_str(), input.Problem.c_str());
  return false;
}

// The whole file at `path` ("-": standard input) in place of what `bytes`
// held; false, with the reason on `err`, when it cannot be read.
bool ReadInput(const std::string& path, std::string& bytes, std::FILE* err) {
  bytes.clear();
  TextInput input;
  if (!OpenTextInput(input, path)) return CannotRead(path, input, err);
  const bool read = ReadWholeTextInput(input, bytes);
  CloseTextInput(input);
  // Problem is read after the input was closed, here and in ReadOutlineInput, so CloseTextInput
  // must leave it in place.
  return read || CannotRead(path, input, err);
}

// The outline at `path`, read a piece at a time; false, with the reason on
// `err`, when it cannot be read.
bool ReadOutlineInput(const std::string& path, Outline& outline, OutlineReport& report, std::FILE* err) {
  TextInput input;
  if (!OpenTextInput(input, path)) return CannotRead(path, input, err);
  // The lambda holds `input` by reference, so the input has to stay open until ReadOutline has
  // returned.
  auto read = [&input](char* buffer, std::size_t size) { return ReadTextInput(input, buffer, size); };
  ReadOutline(YamlSource{read}, outline, report);
  CloseTextInput(input);
  // A read that fails midway is looked for in the input's Problem and not in the report. Without
  // this check an outline cut short by a read fault could pass for a complete one.
  return input.Problem.empty() || CannotRead(path, input, err);
}

int Print(std::FILE* out, const std::string& text, std::FILE* err) {
  // The flush belongs to the test: stdio may hold the text in its buffer, and a full disk or a
  // closed pipe then shows only when the buffer is written out.
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return 0;
  std::fprintf(err, "vornwgt: cannot write the output: %s\n", std::strerror(errno));
  return 1;
}

// Prints the errors of an outline; false when there were any.
bool ReportErrors(const std::string& input, const OutlineReport& report, std::FILE* err) {
  if (report.Errors.empty()) return true;
  for (const Diagnostic& error : report.Errors) std::fprintf(err, "%s\n", FormatDiagnostic(input, error).c_str());
  std::fprintf(err, "vornwgt: %zu error%s; nothing written\n", report.Errors.size(),
               report.Errors.size() == 1 ? "" : "s");
  return false;
}

// What becomes of the values files beside the weights file: with --force,
// where they are and the file replaced is one the programs read, its tree
// is what they may follow. False when they cannot follow (or that file
// cannot be read), with the reason on `err`.
bool PlanValuesFiles(const WeightsCommand& command, const Outline& outline, BuildMigration& migration,
                     std::vector<std::string>& warnings, std::FILE* err) {
  // Has to come before the values files are read, or the plan would be made from a state that
  // finishing the old migration then changes.
  if (!FinishInterruptedMigrations({DirectoryName(command.Output)}, err)) return false;
  ReadValuesFilesBeside(migration, warnings);
  Outline old;  // held only while the plan is made
  bool haveOld = false;
  std::error_code fault;
  // The old tree is read only when it can matter: with --force, with values files present and with
  // a file to replace. The error code keeps exists() from throwing; a path that cannot be looked
  // at counts as absent.
  if (command.Force && !migration.Files.empty() && std::filesystem::exists(command.Output, fault)) {
    if (ReadInput(command.Output, migration.OldWeights, err)) {
      std::string problem;
      // A file that is readable but no weights file is no error here. haveOld stays false, and the
      // plan is made without an old tree.
      haveOld = OutlineOfWeightsFile(migration.OldWeights, old, problem);
    } else if (!command.NoMigrate) {
      std::fprintf(err, "vornwgt: the values files beside %s cannot follow the new tree; --no-migrate replaces "
                   "it and leaves them as they are\n", command.Output.c_str());
      return false;
    }
  }
  // A null pointer stands for "no old tree". `old` ends with this function, so the plan must not
  // keep the pointer.
  return PlanValuesFilesBeside(haveOld ? &old : nullptr, outline, !command.NoMigrate, migration, warnings, err);
}

// What an existing regular file under the name of a weights file to be
// built is, when it is not a weights file: ", and it is not a weights file
// the programs can read (REASON)". Empty for a weights file.
std::string WhatStandsThere(const std::string& name) {
  // A file that cannot be read, or too large to be looked at, is not judged.
  std::string bytes;
  TextInput input;
  const bool read = OpenTextInput(input, name) && ReadWholeTextInput(input, bytes);
  CloseTextInput(input);
  if (!read) return "";
  // The outline is parsed just to learn whether the bytes form a weights file; it is dropped, and
  // `problem` supplies the reason.
  Outline outline;
  std::string problem;
  if (OutlineOfWeightsFile(bytes, outline, problem)) return "";
  return ", and it is not a weights file the programs can read (" + problem + ")";
}

// Checks come first and writing last: read the outline, report errors, gather warnings, plan the
// values files, apply --strict, then write by one of two ways. Without moves ReplaceFile writes
// the tree alone; with moves WriteTreeAndValues takes over both the tree and the values files.
int Build(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  Outline outline;
  OutlineReport report;
  if (!ReadOutlineInput(command.Input, outline, report, err)) return 1;
  const std::string source = TextInputName(command.Input);
  if (!ReportErrors(source, report, err)) return 1;
  CheckOutline(outline, report);
  std::vector<std::string> warnings;
  for (const Diagnostic& warning : report.Warnings) warnings.push_back(FormatDiagnostic(source, warning));
  // The braces fill the members by position, so a member put into BuildMigration ahead of these
  // would shift them.
  BuildMigration migration{command.Output, {}, command.Input, {}, {}};
  // Adds its own warnings to the same list, so it has to run before the --strict test below, which
  // counts those of the outline and those of the values files together.
  if (!PlanValuesFiles(command, outline, migration, warnings, err)) return 1;
  for (const std::string& warning : warnings) std::fprintf(err, "%s\n", warning.c_str());
  if (command.Strict && !warnings.empty()) {
    std::fprintf(err, "vornwgt: %zu warning%s with --strict; nothing written\n", warnings.size(),
                 warnings.size() == 1 ? "" : "s");
    return 1;
  }
  // Stands ahead of both ways of writing, so that a directory or a device under the output name is
  // refused whether or not values move.
  const Text kind = NotARegularFile(command.Output);
  if (!kind.empty()) {
    std::fprintf(err, "vornwgt: %s: %s; a weights file is written only as a regular file\n", command.Output.c_str(),
                 kind.c_str());
    return 1;
  }
  const std::string summary = Count(static_cast<long long>(outline.Options.size()), "option", "options") + ", " +
                              Count(static_cast<long long>(FeatureCount(outline)), "feature", "features") + ", " +
                              Count(LeafCount(outline), "leaf", "leaves");
  const std::string wrote = "vornwgt: wrote " + command.Output + ": " + summary;
  // `wrote` is handed over and not printed here, because at this point nothing has been written
  // yet.
  if (AnyMoves(migration)) return WriteTreeAndValues(migration, WeightsFileBytesOf(outline), wrote, out, err);
  const ReplaceResult result = ReplaceFile(command.Output, [&outline](ByteFile& file) { return WriteWeightsFile(file, outline); },
                                           command.Force ? ReplaceMode::Replace : ReplaceMode::KeepExisting);
  // EEXIST from the rename step means that the name was already taken. EEXIST from another step,
  // or with --force, is reported below as an ordinary write failure.
  if (result.Code == EEXIST && result.Operation == "rename" && !command.Force) {
    std::fprintf(err, "vornwgt: %s exists%s; --force replaces it\n", command.Output.c_str(),
                 WhatStandsThere(command.Output).c_str());
    return 1;
  }
  if (result.Code != 0) {
    std::fprintf(err, "vornwgt: cannot write %s: %s (%s)\n", command.Output.c_str(),
                 ReplaceFailureText(result).c_str(), result.Operation.c_str());
    return 1;
  }
  std::fprintf(out, "%s\n", wrote.c_str());
  return ReportValuesFiles(migration, out);
}

// The name alone decides, in any case of letters: "plan.Yml" is an outline. The name "-" has no
// extension, so a new tree on standard input is read as a weights file.
bool IsOutlineName(const std::string& path) {
  const std::string extension = UpperCase(std::filesystem::path(path).extension().string());
  return extension == ".YAML" || extension == ".YML";
}

// Compares device and inode and not the text, so "A.VAL", "./A.VAL" and a hard link to it match.
// Both must exist: a name that leads nowhere matches nothing, not even itself.
bool SameFile(const Text& a, const Text& b) {
  const FileIdentity first = IdentityOf(a);
  const FileIdentity second = IdentityOf(b);
  return first.Exists && second.Exists && first.Device == second.Device && first.Inode == second.Inode;
}

// Whether a migration left stuck in the directories of the files allows
// this one: only one that takes the stuck files from the old tree the stuck
// move kept. `stuck` gets the records it finishes.
bool MayMigrate(const WeightsCommand& command, std::vector<Text>& stuck, std::FILE* err) {
  std::vector<Text> directories;
  for (const std::string& file : command.ValuesFiles) {
    const Text directory = DirectoryName(file);
    // Two values files in one directory must have it rolled forward once, or its notices could be
    // printed twice.
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
  }
  bool may = true;
  for (const Text& directory : directories) {
    for (const RolledForwardMigration& migration : RollForwardMigrations(directory, {"*.WGT"})) {
      // This run may take over an unfinished move if its kept old tree is the very file given as
      // OLD and each of its stuck files is named on the command line. One stuck file left out is
      // enough to refuse.
      bool finishes = migration.Outcome == MigrationOutcome::Unfinished && !migration.OldTree.empty() &&
                      SameFile(migration.OldTree, command.Input);
      for (const Text& file : migration.Stuck) {
        finishes = finishes && std::any_of(command.ValuesFiles.begin(), command.ValuesFiles.end(),
                                           [&file](const std::string& named) { return SameFile(file, named); });
      }
      if (finishes) {
        stuck.push_back(migration.Record);
        continue;
      }
      std::fprintf(err, "vornwgt: %s\n", MigrationNotice(migration).c_str());
      // A migration that was rolled forward to its end gives a notice and does not block. The loop
      // goes on after a refusal, so that the user sees all the notices at once.
      may = may && migration.Outcome != MigrationOutcome::Unfinished;
    }
  }
  return may;
}

// `vornwgt migrate OLD.WGT NEW FILE.VAL...`: NEW is a weights file, or an
// outline, whose `was` keys only it holds.
int MigrateNamedFiles(const WeightsCommand& command, std::FILE* out, std::FILE* err);

int Migrate(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  std::vector<Text> stuck;
  if (!MayMigrate(command, stuck, err)) return 1;
  const int status = MigrateNamedFiles(command, out, err);
  // The stuck move these files finish is over once they have moved.
  if (status == 0) {
    for (const Text& record : stuck) Sys.Unlink(record.c_str());
  }
  return status;
}

// Both trees are read and checked before MigrateValuesFiles is called, so a fault in either one
// leaves the values files untouched by this function.
int MigrateNamedFiles(const WeightsCommand& command, std::FILE* out, std::FILE* err) {
  std::string bytes;
  std::string problem;
  Outline old;
  if (!ReadInput(command.Input, bytes, err)) return 1;
  if (!OutlineOfWeightsFile(bytes, old, problem)) {
    std::fprintf(err, "vornwgt: %s is not a weights file the programs can read: %s\n", command.Input.c_str(),
                 problem.c_str());
    return 1;
  }
  const NewTreeSource source{command.NewTree, IsOutlineName(command.NewTree)};
  Outline now;
  // Reuses `bytes`, which ReadInput clears first; the old outline must therefore be parsed before
  // this line.
  if (!ReadInput(command.NewTree, bytes, err)) return 1;
  if (source.IsOutline) {
    OutlineReport report;
    ReadOutline(bytes, now, report);
    if (!ReportErrors(command.NewTree, report, err)) return 1;
  } else if (!OutlineOfWeightsFile(bytes, now, problem)) {
    std::fprintf(err, "vornwgt: %s is not a weights file the programs can read: %s\n", command.NewTree.c_str(),
                 problem.c_str());
    return 1;
  }
  return MigrateValuesFiles(command.Input, old, source, now, command.ValuesFiles, out, err);
}

// The bytes must parse as a weights file before anything goes to `out`, so a bad file yields no
// partial outline.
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

// The first argument alone picks the command, so --help and --version work just in that place and
// without further arguments: "build --help" is an unrecognized option of build.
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
  if (first == "migrate") return ParseMigrate(arguments);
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
  // Affects the wording only. A lone "-" is not an option and is reported as an unknown command.
  if (first.size() > 1 && first[0] == '-') return Usage("unrecognized option '" + first + "'");
  return Usage("unknown command '" + first + "'");
}

std::string DefaultWeightsFileName(const std::string& outline) {
  // stem() drops the directory and the last extension: "plans/my.plan.yaml" gives "my.plan" and so
  // MY.PLAN.WGT. A path that ends in a slash has no stem and gives WEIGHTS.WGT.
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
    case WeightsCommandKind::Migrate:
      return Migrate(command, out, err);
    case WeightsCommandKind::New:
      return Print(out, ExampleOutline, err);
    case WeightsCommandKind::Help:
      return Print(out, HelpText, err);
    case WeightsCommandKind::Version:
      // The pieces are joined by the compiler, so VORN_VERSION has to be a string literal.
      return Print(out, "vornwgt " VORN_VERSION "\n", err);
    case WeightsCommandKind::Usage:
      std::fprintf(err, "vornwgt: %s; %s\n", command.Problem.c_str(), UsageLine);
      return 2;
  }
  // Reached only with a Kind outside the enumeration, since every case above returns.
  return 2;
}
