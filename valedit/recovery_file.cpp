
#include "valedit/recovery_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/values_file.h"
#include "platform/system_calls.h"
#include "platform/terminal.h"
#include "valedit/outline_view.h"

namespace {

constexpr int MostRecoveryFiles = 10;  // .save, then .save.1 to .save.9

// A line built in a caller's buffer without taking memory.
struct Line {
  char* Bytes;
  std::size_t Room;
  std::size_t Length = 0;
};

void Append(Line& line, const char* text) {
  for (; *text != '\0' && line.Length < line.Room; ++text) line.Bytes[line.Length++] = *text;
}

// "NAME.save" or "NAME.save.N" for attempt N.
void RecoveryName(char* name, std::size_t room, const char* valuesFile, int attempt) {
  Line line{name, room - 1};
  Append(line, valuesFile);
  Append(line, ".save");
  if (attempt > 0) {
    const char number[3] = {'.', static_cast<char>('0' + attempt), '\0'};
    Append(line, number);
  }
  name[line.Length] = '\0';
}

// Creates the first recovery name that is free and writes the values into
// it; 0, with `name` set, or the errno of the failure.
int WriteToFreeName(char* name, std::size_t room, const char* valuesFile) {
  int error = EEXIST;
  for (int attempt = 0; attempt < MostRecoveryFiles && error == EEXIST; ++attempt) {
    RecoveryName(name, room, valuesFile, attempt);
    const int descriptor = Sys.Open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      error = errno;
      continue;
    }
    error = WriteValuesFileTo(descriptor);
    if (error == 0 && Sys.FSync(descriptor) != 0) error = errno;
    if (Sys.Close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) Sys.Unlink(name);
    return error;
  }
  return error;
}

}  // namespace

void RescueUnsavedValuesOnSignals() { SetEndSignalHook(WriteRecoveryFile); }

std::size_t WriteRecoveryFile(int, char* message, std::size_t room) {
  const Text& valuesFile = View.Files.ValuesFileName;
  if (!Loaded.Modified || valuesFile.empty()) return 0;
  // A write beyond the file-size limit fails instead of ending the handler.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  char name[MaxTextLength + 16];
  const int error = WriteToFreeName(name, sizeof name, valuesFile.c_str());
  Line line{message, room};
  if (error == 0) {
    Append(line, "vornval: unsaved values kept in ");
    Append(line, name);
    Append(line, " (rename it to ");
    Append(line, valuesFile.c_str());
    Append(line, ")\n");
  } else {
    Append(line, "vornval: cannot keep the unsaved values in ");
    Append(line, name);
    Append(line, ": ");
    const char* reason = strerrordesc_np(error);
    Append(line, reason != nullptr ? reason : "error");
    Append(line, "\n");
  }
  return line.Length;
}

int WriteValuesToRecoveryFile(Text& name) {
  char written[MaxTextLength + 16];
  const int error = WriteToFreeName(written, sizeof written, View.Files.ValuesFileName.c_str());
  name = written;
  return error;
}
