#include "valedit/sheet_commands.h"

#include <cerrno>
#include <cstring>

#include "model/values_file.h"
#include "model/weights_file.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/byte_file.h"
#include "platform/file_replace.h"
#include "platform/migration_record.h"
#include "platform/run_error.h"
#include "platform/text_input.h"
#include "valedit/file_refusal.h"
#include "valedit/owner_text.h"
#include "valedit/values_sheet.h"

namespace {

// What is being read when a read fails: the readers end the program through
// RunError, which here gives one line instead of the run-time error report.
struct ReadingState {
  std::FILE* Err = stderr;
  Text File;         // empty once nothing is read
  Text WeightsFile;  // for a values file: the weights file it must fit
};

ReadingState Reading;

std::string ReadFailureReason(int code, const Text& place) {
  if (code == MemoryFaultCode) return "out of memory";
  if (code == RangeFaultCode) return "it gives more than 9 options";
  if (code == ReadFaultCode) {
    if (place.rfind("ReadTreeValues", 0) == 0) {
      return "it holds fewer values than the weights file " + Reading.WeightsFile +
             " needs (was it written for another one?)";
    }
    return "it ends too soon";
  }
  return OpenFailureText(code, Reading.File);
}

[[noreturn]] void ReportReadFailure(int code, const Text& place) {
  const std::string reason = ReadFailureReason(code, place);
  if (Reading.File.empty()) {
    std::fprintf(Reading.Err, "vornval: %s\n", reason.c_str());
  } else {
    std::fprintf(Reading.Err, "vornval: cannot read %s: %s\n", Reading.File.c_str(), reason.c_str());
  }
  EndProgram(1);
}

// In force for one command: a failed read or memory request ends the
// program with status 1 and its line on `err`.
class ReadFailuresEndTheCommand {
 public:
  explicit ReadFailuresEndTheCommand(std::FILE* err) {
    Reading = ReadingState{err, "", ""};
    SetRunErrorHook(ReportReadFailure);
  }
  ~ReadFailuresEndTheCommand() {
    SetRunErrorHook(nullptr);
    Reading = ReadingState{};
  }
  ReadFailuresEndTheCommand(const ReadFailuresEndTheCommand&) = delete;
  ReadFailuresEndTheCommand& operator=(const ReadFailuresEndTheCommand&) = delete;
};

int Fail(std::FILE* err, const std::string& message) {
  std::fprintf(err, "vornval: %s\n", message.c_str());
  return 1;
}

enum class WeightsLoad : unsigned char { Loaded, NoneFound, MigrationUnfinished };

// The first weights file of the directory, loaded, once interrupted saves
// are undone and interrupted migrations finished.
WeightsLoad LoadFirstWeightsFile(Workspace& files) {
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    std::fprintf(Reading.Err, "vornval: %s\n", RollBackNotice(save).c_str());
  }
  if (!FinishMigrationsBeforeReading("vornval", Reading.Err)) return WeightsLoad::MigrationUnfinished;
  Loaded.TreeRoot = nullptr;
  DirectorySearch search;
  if (!FindFirst(search, "*.WGT", files.WeightsFileName)) return WeightsLoad::NoneFound;
  Reading.File = files.WeightsFileName;
  LoadWeightsFile(files);
  Reading.File.clear();
  return WeightsLoad::Loaded;
}

// Loads the weights file; false, after the message, when there is nothing to
// read.
bool LoadWeightsOrSay(Workspace& files, std::FILE* err) {
  const WeightsLoad load = LoadFirstWeightsFile(files);
  if (load == WeightsLoad::NoneFound) std::fprintf(err, "vornval: No .WGT file found.\n");
  return load == WeightsLoad::Loaded;
}

// The values file that `name` names, letter case aside, or without a name
// the first of the directory; true when it exists. `file` is set to the
// entry found, or else to `name`.
bool NamedOrFirstValuesFile(const Text& name, Text& file) {
  DirectorySearch search;
  if (name.empty()) return FindFirst(search, "*.VAL", file);
  if (FindEntryByName(name, file)) return true;
  file = name;
  return false;
}

void LoadValues(Workspace& files) {
  Reading.File = files.ValuesFileName;
  Reading.WeightsFile = files.WeightsFileName;
  LoadValuesFile(files, FileAccess::ReadOnly);
  Reading.File.clear();
}

// The whole sheet ("-": standard input); false with the reason when it
// cannot be read.
bool ReadSheetText(const std::string& path, std::string& csv, std::string& problem) {
  TextInput input;
  const bool read = OpenTextInput(input, path) && ReadWholeTextInput(input, csv);
  CloseTextInput(input);
  problem = input.Problem;
  return read;
}

}  // namespace

int ExportValues(const Text& valuesFile, std::FILE* out, std::FILE* err) {
  const ReadFailuresEndTheCommand failures(err);
  Workspace files;
  if (!LoadWeightsOrSay(files, err)) return 1;
  const bool values = NamedOrFirstValuesFile(valuesFile, files.ValuesFileName) || !valuesFile.empty();
  if (values) {
    // A file of another tree would be read by position, every value on
    // another leaf.
    const ValuesFileCheck check = CheckValuesFile(files.ValuesFileName);
    if (check.Fit == ValuesFileFit::OtherTree || check.Fit == ValuesFileFit::NotValuesFile) {
      return Fail(err, ValuesFileRefusal(files.ValuesFileName, check, files.WeightsFileName, false, nullptr));
    }
    LoadValues(files);
  } else {
    std::fputs("vornval: No .VAL file found; the sheet's value cells are empty.\n", err);
  }
  const std::string sheet = SheetText(files.OptionNames, values);
  errno = 0;
  const bool written = std::fwrite(sheet.data(), 1, sheet.size(), out) == sheet.size();
  if (std::fflush(out) != 0 || !written) {
    return Fail(err, std::string("cannot write the sheet: ") + std::strerror(errno != 0 ? errno : EIO));
  }
  return 0;
}

int ImportValues(const std::string& sheetPath, const Text& valuesFile,
                 const std::optional<std::string>& owner, bool force, std::FILE* err) {
  const ReadFailuresEndTheCommand failures(err);
  Text newOwner = OwnerText;  // the program's, for a new file
  std::string problem;
  if (owner && !OwnerTextFromUtf8(*owner, newOwner, problem)) return Fail(err, problem);

  Workspace files;
  if (!LoadWeightsOrSay(files, err)) return 1;
  const bool exists = NamedOrFirstValuesFile(valuesFile, files.ValuesFileName);
  if (valuesFile.empty() && !exists) {
    return Fail(err, "No .VAL file found; name the values file to write: vornval --import " + sheetPath +
                         " NAME.VAL");
  }
  const Text& name = files.ValuesFileName;
  const ValuesFileCheck check = exists ? CheckValuesFile(name) : ValuesFileCheck{};
  const Text refusal = ValuesFileRefusal(name, check, files.WeightsFileName, force, "replaces it");
  if (!refusal.empty()) return Fail(err, refusal);
  // A file with a whole header has an owner text; one that is no values
  // file (replaced with --force), or a link that leads nowhere yet, is new.
  const bool hasOwner = check.Fit == ValuesFileFit::Fits || check.Fit == ValuesFileFit::OtherTree ||
                        check.Fit == ValuesFileFit::Unreadable;
  if (hasOwner) {
    Reading.File = name;
    LoadValuesOwner(files, FileAccess::ReadOnly);
    Reading.File.clear();
  }
  // An existing file keeps its owner text unless --owner asks for another.
  const Text oldOwner = OwnerText;
  if (!hasOwner || owner) OwnerText = newOwner;

  const std::string sheetName = TextInputName(sheetPath);
  std::string csv;
  if (!ReadSheetText(sheetPath, csv, problem)) return Fail(err, "cannot read " + sheetName + ": " + problem);
  const SheetReading sheet = ReadSheet(csv, files.OptionNames);
  if (sheet.ReadAsWindows1252) {
    std::fprintf(err, "%s: warning: the sheet is not UTF-8 text; it is read as Windows-1252\n", sheetName.c_str());
  }
  for (const SheetFault& fault : sheet.Faults) {
    std::fprintf(err, "%s:%lld:%lld: %s\n", sheetName.c_str(), static_cast<long long>(fault.Row),
                 static_cast<long long>(fault.Column), fault.Message.c_str());
  }
  if (!sheet.Faults.empty()) {
    if (sheet.Faults.size() >= MaxSheetFaults) {
      std::fprintf(err, "vornval: %s: stopped after %zu faults\n", sheetName.c_str(), MaxSheetFaults);
    }
    return Fail(err, name + " is not written");
  }

  PutSheetValues(sheet.Values);
  const SaveResult saved = SaveValuesFile(files);
  if (saved.Code != 0) return Fail(err, "cannot write " + name + ": " + ReplaceFailureText(saved));
  if (hasOwner && OwnerText != oldOwner) {
    std::fprintf(err, "vornval: %s: the owner text \"%s\" is now \"%s\"\n", name.c_str(),
                 CodePage437ToUtf8(oldOwner).c_str(), CodePage437ToUtf8(OwnerText).c_str());
  }
  return 0;
}
