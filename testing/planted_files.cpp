/*
 * Gets its files by going through the real steps: BeginJournal records the target while it briefly
 * holds the wanted bytes, and a child process under the other user id creates the planted file.
 */
#include "testing/planted_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/save_journal.h"
#include "testing/fault_injection.h"
#include "testing/ordinary_user.h"
#include "testing/weights_writer.h"

void ForgeJournal(const std::string& target, const std::string& bytes, const std::string& recordedAs) {
  const std::string kept = ReadFileBytes(target);
  const int file = open(target.c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  ASSERT_EQ(pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  // Cuts off what a longer old file leaves: "abc" over "012345" would otherwise read "abc345".
  ASSERT_EQ(ftruncate(file, static_cast<off_t>(bytes.size())), 0);
  const std::string as = recordedAs.empty() ? target : recordedAs;
  SaveJournal journal;
  ASSERT_EQ(BeginJournal(journal, as, file), 0);
  close(journal.Descriptor);
  // Restored through the same descriptor, so the file keeps the inode it had when the journal was
  // made.
  ASSERT_EQ(pwrite(file, kept.data(), kept.size(), 0), static_cast<ssize_t>(kept.size()));
  ASSERT_EQ(ftruncate(file, static_cast<off_t>(kept.size())), 0);
  close(file);
  if (as != target) {
    ASSERT_EQ(std::rename(("." + as + ".journal").c_str(), ("." + target + ".journal").c_str()), 0);
  }
}

void PlantAsOrdinaryUser(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  // Writing over the old file would keep its owner; a new one belongs to its creator.
  ASSERT_EQ(unlink(path.c_str()), 0);
  const ChildEnd end = RunInChild([&] {
    BecomeOrdinaryUser();
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return file >= 0 && write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
  });
  ASSERT_EQ(end.Status, 0);
}
