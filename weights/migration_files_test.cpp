#include "weights/migration_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/access_list.h"
#include "testing/fault_injection.h"
#include "testing/file_size_limit.h"
#include "testing/ordinary_user.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

class MigrationFilesTest : public testing::Test {
 protected:
  // googletest builds a new fixture for each test, so files of one test are not met by the next.
  ScratchDirectory directory;
};

// A backup is written under a temporary name and takes its own, the number
// above the highest, when its step is carried out.
TEST_F(MigrationFilesTest, ABackupTakesTheNumberAboveTheHighestAndTheFilesMode) {
  fs::create_directory("jury");
  WriteFileBytes("jury/ANNA.VAL", "new");
  chmod("jury/ANNA.VAL", 0640);
  for (const char* taken : {"jury/ANNA.VAL.1", "jury/ANNA.VAL.3", "jury/ANNA.VAL.x9", "jury/anna.val.7"}) {
    WriteFileBytes(taken, "earlier");
  }
  std::string backup;
  std::string temporary;
  std::string problem;
  ASSERT_TRUE(PrepareBackup("jury/ANNA.VAL", "old bytes", backup, temporary, problem)) << problem;
  EXPECT_EQ(backup, "jury/ANNA.VAL.4");
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(temporary.rfind("jury/.ANNA.VAL.4.tmp-", 0), 0u) << temporary;
  EXPECT_EQ(ReadFileBytes(temporary), "old bytes");
  struct stat status;
  ASSERT_EQ(stat(temporary.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  fs::rename(temporary, backup);
  ASSERT_TRUE(PrepareBackup("jury/ANNA.VAL", "older", backup, temporary, problem));
  EXPECT_EQ(backup, "jury/ANNA.VAL.5");
}

TEST_F(MigrationFilesTest, ABackupThatCannotBeWrittenLeavesNothing) {
  WriteFileBytes("ANNA.VAL", "new");
  std::string backup;
  std::string temporary;
  std::string problem;
  EXPECT_FALSE(PrepareBackup("NONE.VAL", "old", backup, temporary, problem));
  EXPECT_EQ(problem, "No such file or directory");
  // The disk is full halfway through the backup.
  EXPECT_EXIT(
      {
        LimitFileSize(4096);
        std::string name;
        std::string copy;
        std::string why;
        const bool kept = PrepareBackup("ANNA.VAL", std::string(8192, 'v'), name, copy, why);
        std::fprintf(stderr, "%s", why.c_str());
        std::_Exit(kept ? 1 : 0);
      },
      testing::ExitedWithCode(0), "File too large");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(MigrationFilesTest, OnlyRegularFilesAreRead) {
  WriteFileBytes("ANNA.VAL", "values");
  ASSERT_EQ(mkfifo("FIFO.VAL", 0600), 0);
  fs::create_directory("DIR.VAL");
  symlink("ANNA.VAL", "LINK.VAL");
  ValuesFileRead file;
  std::string problem;
  // The link is followed, so the bytes are those of ANNA.VAL.
  ASSERT_TRUE(ReadValuesFile("LINK.VAL", file, problem)) << problem;
  EXPECT_EQ(file.Bytes, "values");
  // A FIFO without a writer would block a plain open; the guard ends a hang.
  EXPECT_EXIT(
      {
        alarm(20);
        ValuesFileRead fifo;
        std::string why;
        const bool read = ReadValuesFile("FIFO.VAL", fifo, why);
        std::fprintf(stderr, "%s", why.c_str());
        std::_Exit(read ? 1 : 0);
      },
      testing::ExitedWithCode(0), "not a regular file");
  // A directory can be opened for reading, so it is the type check after the open that refuses it.
  EXPECT_FALSE(ReadValuesFile("DIR.VAL", file, problem));
  EXPECT_EQ(problem, "Is a directory");

  std::vector<std::string> unreadable;
  const std::vector<ValuesFileRead> files = ValuesFilesIn("", unreadable);
  // Four names end in .VAL; the directory and the FIFO drop out, and the link counts as a file of
  // its own here.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Path, "ANNA.VAL");
  EXPECT_EQ(files[1].Path, "LINK.VAL");
  // Link and target share device and inode, and the target comes first in byte order.
  EXPECT_EQ(SameFileAs(files, 1), "ANNA.VAL");
  EXPECT_EQ(SameFileAs(files, 0), "");
  // What is no regular file is named, never opened.
  EXPECT_EQ(unreadable, (std::vector<std::string>{"DIR.VAL: it is a directory, not a regular file",
                                                  "FIFO.VAL: it is a FIFO, not a regular file"}));
}

// A directory's values files are known by their headers; only one that is
// to move is read whole, and only while it is still the file it was.
TEST_F(MigrationFilesTest, TheRestOfAFileIsReadOnlyWhileItIsTheSameFile) {
  const std::string anna = ValuesFileBytes("Anna", std::vector<std::int16_t>(5000, 7));
  WriteFileBytes("ANNA.VAL", anna);
  std::vector<std::string> unreadable;
  std::vector<ValuesFileRead> files = ValuesFilesIn("", unreadable);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Bytes, anna.substr(0, ValuesHeaderBytes));
  EXPECT_EQ(files[0].Size, anna.size());
  EXPECT_TRUE(FileFitsTree(files[0], 1, 5000));
  EXPECT_FALSE(FileFitsTree(files[0], 2, 2500 + 1));
  ValuesFileRead again = files[0];
  std::string problem;
  ASSERT_TRUE(ReadRestOf(again, problem)) << problem;
  EXPECT_EQ(again.Bytes, anna);
  // Replaced meanwhile by a save: another file under the name.
  WriteFileBytes("NEW.VAL", anna);
  fs::rename("NEW.VAL", "ANNA.VAL");
  EXPECT_FALSE(ReadRestOf(files[0], problem));
  EXPECT_EQ(problem, "it changed while it was read");
}

}  // namespace

namespace {

// What the user `user` of group `group` may do with `path`: read it or not.
bool MayRead(const std::string& path, uid_t user, gid_t group) {
  return RunInChild([&] {
           if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) return 2;
           const int descriptor = open(path.c_str(), O_RDONLY);
           return descriptor >= 0 ? 0 : 1;
         }).Status == 0;
}

// A backup is never more readable than its file: a file of mode 0600 with
// an access list that lets one other user read keeps the list on its
// backup, so that the file's group, which the mode's group bits seem to
// let in, may read neither. Where the list cannot be given, the backup is
// left to its owner alone.
// A backup prepared and given its name, as its step does.
bool BackupKept(const std::string& path, const std::string& bytes, std::string& backup, std::string& problem) {
  std::string temporary;
  return PrepareBackup(path, bytes, backup, temporary, problem) && rename(temporary.c_str(), backup.c_str()) == 0;
}

TEST_F(MigrationFilesTest, ABackupIsNeverMoreReadableThanItsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root and two other users";
  constexpr uid_t GroupMember = OrdinaryUserId - 1;
  constexpr gid_t Group = OrdinaryUserId - 1;
  ASSERT_EQ(chmod(".", 0755), 0);  // the other users may reach the files
  WriteFileBytes("ANNA.VAL", "values");
  ASSERT_EQ(chown("ANNA.VAL", 0, Group), 0);
  ASSERT_EQ(chmod("ANNA.VAL", 0600), 0);
  const std::string acl = ReadingListForOrdinaryUser();
  if (setxattr("ANNA.VAL", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr("ANNA.VAL", "user.panel", "jury 1", 6, 0) != 0) {
    GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
  }
  ASSERT_TRUE(MayRead("ANNA.VAL", OrdinaryUserId, OrdinaryUserId));
  ASSERT_FALSE(MayRead("ANNA.VAL", GroupMember, Group));

  std::string backup;
  std::string problem;
  ASSERT_TRUE(BackupKept("ANNA.VAL", "old values", backup, problem)) << problem;
  struct stat status;
  ASSERT_EQ(stat(backup.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, Group);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the list's mask in the group bits, as on the file";
  EXPECT_EQ(AttributeOf(backup, "system.posix_acl_access"), acl);
  EXPECT_EQ(AttributeOf(backup, "user.panel"), "jury 1");
  EXPECT_TRUE(MayRead(backup, OrdinaryUserId, OrdinaryUserId));
  EXPECT_FALSE(MayRead(backup, GroupMember, Group));

  InjectFaults({.FailAt = 1, .Error = EOPNOTSUPP, .Only = "FSetXattr"});
  const bool kept = BackupKept("ANNA.VAL", "old values", backup, problem);
  StopInjectingFaults();
  ASSERT_TRUE(kept) << problem;
  ASSERT_EQ(stat(backup.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(MayRead(backup, OrdinaryUserId, OrdinaryUserId));
  EXPECT_FALSE(MayRead(backup, GroupMember, Group));
}

// Another user's link in a directory that others may write is neither
// migrated nor copied: reading a values file through it, or keeping a
// backup of it, is refused and names the link, in a sticky directory and in a group's (2775), where the
// ordinary user is a member of the group and plants the link.
TEST_F(MigrationFilesTest, AnotherUsersLinkInASharedDirectoryIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root and a second user";
  ASSERT_EQ(chmod(".", 0755), 0);
  WriteFileBytes("PRIVATE.VAL", "root's own values");
  chmod("PRIVATE.VAL", 0600);
  const std::string target = fs::absolute("PRIVATE.VAL").string();
  for (const mode_t mode : {01777, 02775}) {
    SCOPED_TRACE(mode == 01777 ? "sticky" : "group-writable");
    fs::remove_all("shared");
    fs::create_directory("shared");
    ASSERT_EQ(chown("shared", 0, OrdinaryUserId), 0);
    ASSERT_EQ(chmod("shared", mode), 0);
    ASSERT_EQ(RunInChild([&] {
                BecomeOrdinaryUser();
                return symlink(target.c_str(), "shared/ZED.VAL") == 0 ? 0 : 1;
              }).Status,
              0);
    ValuesFileRead file;
    std::string problem;
    EXPECT_FALSE(ReadValuesFile("shared/ZED.VAL", file, problem, 1 << 20));
    EXPECT_EQ(problem,
              "the symbolic link shared/ZED.VAL belongs to nobody, who does not own its directory; it is not followed");
    EXPECT_TRUE(file.Bytes.empty());
    std::string backup;
    EXPECT_FALSE(BackupKept("shared/ZED.VAL", "root's own values", backup, problem));
    EXPECT_FALSE(fs::exists("shared/ZED.VAL.1")) << "no copy of the link's target";
  }
}

}  // namespace
