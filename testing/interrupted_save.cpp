/*
 * Starts a journal for the file, overwrites part of the file and drops the journal's descriptor,
 * leaving the journal unfinished.
 */
#include "testing/interrupted_save.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/save_journal.h"

bool LeaveInterruptedSave(const std::string& name, long offset, const std::string& bytes) {
  const int file = open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return false;
  SaveJournal journal;
  const bool made = BeginJournal(journal, name, file) == 0;
  if (made) {
    const bool written = pwrite(file, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
    // Closing drops the lock, as the death of a process would.
    close(journal.Descriptor);
    if (!written) return false;
  }
  close(file);
  return made;
}
