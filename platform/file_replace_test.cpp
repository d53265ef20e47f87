/*
 * Saves real files through ReplaceFileWith and then looks at what the disk holds: bytes, inode,
 * owner, mode, links and leftover temporary files. The inode tells the two ways of saving apart,
 * since a rename brings a new one and a write in place keeps the old. The tests use bare relative
 * names, so they count on the scratch directory being the working directory. Saves that need a
 * lowered file-size limit or an ordinary user's rights run in a death-test child, which reports
 * through its exit code and standard error while the parent keeps its own rights and limits. Tests
 * that set up files of several users skip without root.
 */
#include "platform/file_replace.h"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/file_size_limit.h"
#include "testing/ordinary_user.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// 24 bytes against 16 in NewBytes: written in place, the new bytes must be followed by a cut, or
// the last 8 old ones would stay at the end.
const std::string OldBytes = "old contents of the file";
const std::string NewBytes = "the new contents";

// Temporary files a save left behind in `directory`.
std::vector<std::string> TemporaryFilesIn(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// Uses lstat, so a link answers for itself and not for its target. A missing file is reported with
// ADD_FAILURE, because ASSERT macros cannot be used in a function that returns a value; the caller
// then gets a zeroed status.
struct stat StatusOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "no " << path;
  return status;
}

// In a death-test child: saves, writes the outcome to standard error for
// the parent to match, and ends with the result code.
[[noreturn]] void SaveAndExit(const std::string& name, const std::string& bytes) {
  const ReplaceResult result = ReplaceFileWith(name, bytes);
  std::fprintf(stderr, "code %d operation %s\n", result.Code, result.Operation.c_str());
  // _exit skips the exit handlers the child inherited from the test process. An exit status
  // carries 8 bits, which the codes expected here (0, 101 and small errno values) fit.
  _exit(result.Code);
}

TEST(FileReplaceTest, SymbolicLinksStayAndTheFileTheyLeadToIsWritten) {
  struct Case {
    const char* Description;
    std::vector<std::pair<std::string, std::string>> Links;  // name, what it points to
    std::string Target;
    bool TargetExists;
  };
  const Case cases[] = {
      {"link beside", {{"A.VAL", "real/A.VAL"}}, "real/A.VAL", true},
      {"chain of relative links in other directories",
       {{"A.VAL", "sub/B"}, {"sub/B", "../real/C.VAL"}}, "real/C.VAL", true},
      {"absolute link", {{"A.VAL", "ABSOLUTE/real/A.VAL"}}, "real/A.VAL", true},
      {"link to a file not made yet", {{"A.VAL", "real/NEW.VAL"}}, "real/NEW.VAL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    ScratchDirectory scratch;
    fs::create_directory("real");
    fs::create_directory("sub");
    if (c.TargetExists) {
      WriteFileBytes(c.Target, OldBytes);
      // 0640 differs from the 0644 that a new file gets under the common umask 022, so the check
      // below can tell a kept mode from a fresh one.
      chmod(c.Target.c_str(), 0640);
    }
    std::vector<std::pair<std::string, std::string>> links = c.Links;
    for (auto& [name, pointsTo] : links) {
      // The scratch path is known only at run time, so the table holds the 8-letter word ABSOLUTE
      // in its place: ABSOLUTE/real/A.VAL becomes the scratch path followed by /real/A.VAL. The
      // change goes into a copy, as the table is const, and the copy is compared with the links
      // after the save.
      if (pointsTo.rfind("ABSOLUTE", 0) == 0) pointsTo.replace(0, 8, scratch.Path());
      fs::create_symlink(pointsTo, name);
    }

    const ReplaceResult result = ReplaceFileWith("A.VAL", NewBytes);
    ASSERT_EQ(result.Code, 0) << result.Operation << " errno " << result.SystemError;

    for (const auto& [name, pointsTo] : links) {
      // A rename onto A.VAL itself would have put a regular file where the link stood.
      ASSERT_TRUE(fs::is_symlink(name)) << name;
      EXPECT_EQ(fs::read_symlink(name).string(), pointsTo);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.Target)));
    EXPECT_EQ(ReadFileBytes(c.Target), NewBytes);
    // The mode of a newly made file depends on the umask of whoever runs the test, so it is
    // compared only for a target that was there before.
    if (c.TargetExists) {
      EXPECT_EQ(StatusOf(c.Target).st_mode & 07777, 0640u);
    }
    // The temporary file belongs beside the target, not beside the link, so the directories along
    // the chain are searched too.
    for (const char* directory : {".", "real", "sub"}) {
      EXPECT_EQ(TemporaryFilesIn(directory), std::vector<std::string>{}) << directory;
    }
  }
}

TEST(FileReplaceTest, LinksThatLeadNowhereWritableFailAtCreate) {
  struct Case {
    const char* Description;
    std::vector<std::pair<std::string, std::string>> Links;
    int Code;
  };
  // The two cases fail at different steps. The loop is stopped by FollowLinks itself once its
  // count of links is used up. The link into a missing directory passes FollowLinks, since the end
  // of a chain need not exist, and fails when the temporary file is to be made in that directory.
  const Case cases[] = {
      {"loop", {{"A.VAL", "B.VAL"}, {"B.VAL", "A.VAL"}}, ELOOP},
      {"into a missing directory", {{"A.VAL", "nowhere/A.VAL"}}, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    ScratchDirectory scratch;
    for (const auto& [name, pointsTo] : c.Links) fs::create_symlink(pointsTo, name);
    const ReplaceResult result = ReplaceFileWith("A.VAL", NewBytes);
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(result.SystemError, c.Code);
    EXPECT_EQ(result.Operation, "create");
    for (const auto& [name, pointsTo] : c.Links) {
      EXPECT_EQ(fs::read_symlink(name).string(), pointsTo);
    }
    EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
  }
}

// Another user's link in a directory everyone may write could point at any
// file the saving user may write: it is not followed.
TEST(FileReplaceTest, ForeignLinkInASharedStickyDirectoryIsNotFollowed) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to hand the link to another user";
  ScratchDirectory scratch;
  WriteFileBytes("PRECIOUS", OldBytes);
  fs::create_directory("shared");
  chmod("shared", 01777);
  // For the link to be refused its owner must be neither the saving user nor the directory's
  // owner. Root saves here, so directory and link go to two further users, OrdinaryUserId and the
  // number below it.
  ASSERT_EQ(chown("shared", OrdinaryUserId, OrdinaryUserId), 0);
  fs::create_symlink(scratch.Path() + "/PRECIOUS", "shared/A.VAL");
  // lchown changes the link itself; chown would follow it and give PRECIOUS away.
  ASSERT_EQ(lchown("shared/A.VAL", OrdinaryUserId - 1, OrdinaryUserId - 1), 0);

  const ReplaceResult result = ReplaceFileWith("shared/A.VAL", NewBytes);
  EXPECT_EQ(result.Code, EACCES);
  EXPECT_EQ(result.Operation, "create");
  EXPECT_EQ(ReadFileBytes("PRECIOUS"), OldBytes);
  EXPECT_TRUE(fs::is_symlink("shared/A.VAL"));
}

// The second name makes st_nlink 2, which sends Replace to WriteInPlace; a rename would leave
// B.VAL with the old bytes. Over the 24 old bytes, the 16 new ones test the cut to length and the
// 48 test growth.
TEST(FileReplaceTest, HardLinkedFileIsWrittenInPlace) {
  for (const std::string& bytes : {NewBytes, OldBytes + OldBytes}) {  // shorter, longer
    SCOPED_TRACE(bytes.size());
    ScratchDirectory scratch;
    WriteFileBytes("A.VAL", OldBytes);
    chmod("A.VAL", 0640);
    ASSERT_EQ(link("A.VAL", "B.VAL"), 0);
    const ino_t inode = StatusOf("A.VAL").st_ino;

    const ReplaceResult result = ReplaceFileWith("A.VAL", bytes);
    ASSERT_EQ(result.Code, 0) << result.Operation << " errno " << result.SystemError;

    EXPECT_EQ(ReadFileBytes("A.VAL"), bytes);
    EXPECT_EQ(ReadFileBytes("B.VAL"), bytes);
    const struct stat status = StatusOf("A.VAL");
    // The same inode with both names still on it shows that the file was overwritten and not
    // replaced.
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
  }
}

TEST(FileReplaceTest, RootSavingAnotherUsersFileKeepsItsOwnerAndGroup) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to save another user's file";
  ScratchDirectory scratch;
  WriteFileBytes("A.VAL", OldBytes);
  // A temporary file made by root would belong to root, so without the change of owner in
  // TakeOwnership a rename would take the file away from its user.
  ASSERT_EQ(chown("A.VAL", OrdinaryUserId, OrdinaryUserId), 0);
  chmod("A.VAL", 0604);

  const ReplaceResult result = ReplaceFileWith("A.VAL", NewBytes);
  ASSERT_EQ(result.Code, 0) << result.Operation << " errno " << result.SystemError;

  const struct stat status = StatusOf("A.VAL");
  EXPECT_EQ(status.st_uid, OrdinaryUserId);
  EXPECT_EQ(status.st_gid, OrdinaryUserId);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadFileBytes("A.VAL"), NewBytes);
}

// The ordinary user saves d/A.VAL where the directory or the file belongs to
// root: no temporary file can be made, or it could not take the old file's
// owner, or the sticky directory refuses the rename. A file that may not be
// written in place is replaced where the directory allows it.
TEST(FileReplaceTest, OrdinaryUserSavesWhereTheFileCannotBeReplaced) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to set up files of two users";
  enum Owner : bool { User = false, Root = true };
  // One save by the ordinary user: who owns the directory and the file, with which modes, and what
  // must come of it. FileOwner and FileMode mean nothing where FileExists is false.
  struct Case {
    const char* Description;
    Owner DirectoryOwner;
    unsigned DirectoryMode;
    bool FileExists;
    Owner FileOwner;
    unsigned FileMode;
    bool SecondLink;  // B.VAL, another name of the file
    int Code;
    Owner OwnerAfter;
  };
  // In a 0755 directory of root's no temporary file can be made, so the user's own file is opened
  // and written in place. Root's 0666 file allows a temporary file beside it, but fchown to root
  // is refused, which again leads to a write in place. A read-only file cannot be opened for that,
  // so in the user's own directory it is replaced and ends up the user's. Where neither way is
  // open, the save fails with EACCES.
  const Case cases[] = {
      {"own file, directory not writable", Root, 0755, true, User, 0644, false, 0, User},
      {"own file with a second name, directory not writable", Root, 0755, true, User, 0644, true, 0, User},
      {"root's writable file", Root, 0777, true, Root, 0666, false, 0, Root},
      {"own file, sticky directory", Root, 01777, true, User, 0644, false, 0, User},
      {"root's writable file, sticky directory", Root, 01777, true, Root, 0666, false, 0, Root},
      {"root's read-only file, own directory", User, 0755, true, Root, 0644, false, 0, User},
      {"own read-only file with a second name", User, 0755, true, User, 0444, true, 0, User},
      {"root's read-only file, directory not writable", Root, 0755, true, Root, 0644, false,
       EACCES, Root},
      {"new file, directory not writable", Root, 0755, false, Root, 0, false, EACCES, Root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    ScratchDirectory scratch;
    // Lets the ordinary user pass through the scratch directory to reach d.
    chmod(scratch.Path().c_str(), 0755);
    fs::create_directory("d");
    if (c.FileExists) {
      WriteFileBytes("d/A.VAL", OldBytes);
      if (c.FileOwner == User) GiveToOrdinaryUser("d/A.VAL");
      chmod("d/A.VAL", c.FileMode);
      if (c.SecondLink) {
        ASSERT_EQ(link("d/A.VAL", "d/B.VAL"), 0);
      }
    }
    if (c.DirectoryOwner == User) GiveToOrdinaryUser("d");
    chmod("d", c.DirectoryMode);

    // Operation stays empty after a successful save, so the text then ends after "operation ".
    const std::string outcome = "code " + std::to_string(c.Code) + " operation " +
                                (c.Code == 0 ? "" : "create");
    // The comma makes one statement of giving up root and saving. Only the child loses its rights,
    // so the parent can still check this case and set up the next.
    EXPECT_EXIT((BecomeOrdinaryUser(), SaveAndExit("d/A.VAL", NewBytes)),
                testing::ExitedWithCode(c.Code), outcome);

    EXPECT_EQ(TemporaryFilesIn("d"), std::vector<std::string>{});
    if (!c.FileExists) {
      EXPECT_FALSE(fs::exists("d/A.VAL"));
      continue;
    }
    EXPECT_EQ(ReadFileBytes("d/A.VAL"), c.Code == 0 ? NewBytes : OldBytes);
    if (c.SecondLink) {
      // Written in place where the file may be written (with no journal
      // beside it, from memory); replaced, the other name keeps the old.
      const bool inPlace = (c.FileMode & 0200) != 0;
      // 0200 is the owner's write bit. Of the two rows with a second link, 0644 has it and both
      // names show the new bytes; 0444 lacks it, so d/A.VAL gets a new inode and d/B.VAL keeps the
      // old contents.
      EXPECT_EQ(ReadFileBytes("d/B.VAL"), inPlace ? NewBytes : OldBytes);
    }
    const struct stat status = StatusOf("d/A.VAL");
    EXPECT_EQ(status.st_uid, c.OwnerAfter == Root ? 0u : OrdinaryUserId);
    EXPECT_EQ(status.st_mode & 07777, c.FileMode);
  }
}

// The 100 bytes do not fit under the limit of 50, so the write can fail after the 24 old bytes are
// already overwritten and the file has grown. Both contents and length must then be put back, for
// which the limit leaves room. The 101 is the run-time code of a failed write; the errno stands
// apart in SystemError.
TEST(FileReplaceTest, FailedWriteInPlacePutsTheOldBytesBack) {
  ScratchDirectory scratch;
  WriteFileBytes("A.VAL", OldBytes);
  ASSERT_EQ(link("A.VAL", "B.VAL"), 0);
  EXPECT_EXIT((LimitFileSize(50), SaveAndExit("A.VAL", std::string(100, 'x'))),
              testing::ExitedWithCode(101), "code 101 operation write");
  EXPECT_EQ(ReadFileBytes("A.VAL"), OldBytes);
  // One shared inode means that the old bytes went back into the same file and not into a new one
  // under A.VAL.
  EXPECT_EQ(StatusOf("B.VAL").st_ino, StatusOf("A.VAL").st_ino);
  // The journal goes once the old bytes are back; one left behind would be taken for an
  // interrupted save later.
  EXPECT_FALSE(fs::exists(".A.VAL.journal"));
  EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
}

// In a death-test child, with the file-size signal at its default action:
// a save of 100 bytes where 50 may be written, and what it came to.
[[noreturn]] void SaveBeyondTheFileSizeLimit(const std::string& name) {
  // Sets the soft and the hard limit, for the whole process, which is why this runs in a child.
  const rlimit limit{50, 50};
  setrlimit(RLIMIT_FSIZE, &limit);
  const ReplaceResult result = ReplaceFileWith(name, std::string(100, 'x'));
  struct sigaction after {};
  // With no new action given, sigaction only reads the current one. The save must survive SIGXFSZ,
  // whose default action would kill the child before it could exit with a code, and must leave the
  // default in place afterwards.
  sigaction(SIGXFSZ, nullptr, &after);
  std::fprintf(stderr, "%s %s", ReplaceFailureText(result).c_str(),
               after.sa_handler == SIG_DFL ? "default again" : "changed");
  _exit(result.Code);
}

// A directory, FIFO, device or socket is never turned into a file, named
// directly or at the end of a link; without a file-size signal a write
// beyond the limit fails as a full disk does.
TEST(FileReplaceTest, OnlyARegularFileIsWritten) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkfifo("FIFO.VAL", 0644), 0);
  fs::create_directory("DIR");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/SOCKET", scratch.Path().c_str());
  // bind itself makes the file SOCKET, which the link below leads to.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("FIFO.VAL", "TO-FIFO.VAL");
  fs::create_symlink("DIR", "TO-DIR.VAL");
  fs::create_symlink("SOCKET", "TO-SOCKET.VAL");
  fs::create_symlink("/dev/null", "TO-DEVICE.VAL");
  const struct {
    const char* Name;
    int Code;
    const char* Problem;
    fs::file_type Type;
    const char* Stands;  // what must still be there
  } cases[] = {
      {"FIFO.VAL", EINVAL, "it is a FIFO, not a regular file", fs::file_type::fifo, "FIFO.VAL"},
      {"TO-FIFO.VAL", EINVAL, "it is a FIFO, not a regular file", fs::file_type::fifo, "FIFO.VAL"},
      {"TO-DIR.VAL", EISDIR, "it is a directory, not a regular file", fs::file_type::directory, "DIR"},
      {"TO-SOCKET.VAL", EINVAL, "it is a socket, not a regular file", fs::file_type::socket, "SOCKET"},
      {"TO-DEVICE.VAL", EINVAL, "it is a character device, not a regular file", fs::file_type::character,
       "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ReplaceResult result = ReplaceFileWith(c.Name, NewBytes);
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(result.Operation, "create");
    // ReplaceFailureText puts Problem before the system's text, so the message names the kind of
    // file instead of a bare "Invalid argument".
    EXPECT_EQ(ReplaceFailureText(result), c.Problem);
    // Looks at the end of the link: a save that went through by rename would have left a regular
    // file there.
    EXPECT_EQ(fs::status(c.Stands).type(), c.Type);
  }
  close(listener);
  EXPECT_TRUE(fs::is_empty("DIR"));
  EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});

  WriteFileBytes("BIG.VAL", OldBytes);
  // BIG.VAL has a single name, so the failing write goes to the temporary file and the old bytes
  // are never touched; nothing has to be put back as it does for a hard-linked file.
  EXPECT_EXIT(SaveBeyondTheFileSizeLimit("BIG.VAL"), testing::ExitedWithCode(101), "File too large default again");
  EXPECT_EQ(ReadFileBytes("BIG.VAL"), OldBytes);
  EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
}

// A process that ended without removing its temporary file leaves it to
// the next save of the same target; that of a running process, and those
// of other targets, stay.
TEST(FileReplaceTest, LeftOverTemporaryFilesOfTheTargetAreRemoved) {
  ScratchDirectory scratch;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Needed for the number to count as gone: until its parent waits for it, an ended child remains
  // as a zombie, and kill with signal 0 still finds it.
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  // Only the first file may go: it names the target A.VAL and an ended process, closes with six
  // characters and is not locked. The others each miss one of these: a lock, a running process,
  // another target, no process number, and an ending of seven characters.
  const struct {
    std::string Name;
    bool Locked;  // held open with the writer's lock, as by a process in another namespace
    bool Stays;
  } files[] = {
      {".A.VAL.tmp-" + dead + "-Ab12Cd", false, false},
      {".A.VAL.tmp-" + dead + "-zzzzzz", true, true},
      {".A.VAL.tmp-" + alive + "-Ab12Cd", false, true},
      {".B.VAL.tmp-" + dead + "-Ab12Cd", false, true},
      {".A.VAL.tmp-Ab12Cd", false, true},  // no process named
      {".A.VAL.tmp-" + dead + "-toolong", false, true},
  };
  std::vector<int> held;
  for (const auto& file : files) {
    WriteFileBytes(file.Name, "left over");
    if (file.Locked) {
      held.push_back(open(file.Name.c_str(), O_RDWR));
      // The zeroed structure locks the whole file and leaves l_pid at 0, which F_OFD_SETLK
      // demands. Such a lock belongs to the open file description, so it also stands against
      // another open in this same process; a plain F_SETLK lock belongs to the process and would
      // not hold back the save made here.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      ASSERT_EQ(fcntl(held.back(), F_OFD_SETLK, &lock), 0);
    }
  }
  ASSERT_EQ(ReplaceFileWith("A.VAL", NewBytes).Code, 0);
  for (const auto& file : files) EXPECT_EQ(fs::exists(file.Name), file.Stays) << file.Name;
  // Closing a descriptor drops its lock, so this must wait until the save is done.
  for (int descriptor : held) close(descriptor);
  EXPECT_EQ(ReadFileBytes("A.VAL"), NewBytes);
}

// An extended attribute of the user's and an access control list, both
// on the file that a rename replaces.
TEST(FileReplaceTest, ExtendedAttributesAndTheAccessListStay) {
  ScratchDirectory scratch;
  WriteFileBytes("A.VAL", OldBytes);
  chmod("A.VAL", 0640);
  // user::rw-, user 65534:r--, group::r--, mask::r--, other::---
  const struct {
    std::uint16_t Tag, Permissions;
    std::uint32_t Id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  // The length is given because the literal holds zero bytes and would otherwise end after its
  // first byte.
  std::string acl("\x02\0\0\0", 4);
  // The fields take 2 + 2 + 4 bytes without padding, so an entry can be appended as it lies in
  // memory; 4 bytes and five entries of 8 make 44.
  for (const auto& entry : entries) acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  if (setxattr("A.VAL", "user.panel", "jury 1", 6, 0) != 0 ||
      setxattr("A.VAL", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system keeps no extended attributes or access lists: " << std::strerror(errno);
  }
  const ino_t inode = StatusOf("A.VAL").st_ino;

  ASSERT_EQ(ReplaceFileWith("A.VAL", NewBytes).Code, 0);

  // A write in place would keep the attributes without any copying. The old and the temporary file
  // exist side by side until the rename, so their inode numbers differ.
  EXPECT_NE(StatusOf("A.VAL").st_ino, inode) << "replaced, not written in place";
  EXPECT_EQ(ReadFileBytes("A.VAL"), NewBytes);
  char value[256];
  const ssize_t length = getxattr("A.VAL", "user.panel", value, sizeof value);
  // getxattr answers -1 on failure; taking 0 instead gives an empty string and a failed
  // comparison, not a huge length.
  EXPECT_EQ(std::string(value, length > 0 ? length : 0), "jury 1");
  const ssize_t aclLength = getxattr("A.VAL", "system.posix_acl_access", value, sizeof value);
  EXPECT_EQ(std::string(value, aclLength > 0 ? aclLength : 0), acl);
  // With an access list the group bits of the mode show its mask, here 4, so the list and 0640
  // agree.
  EXPECT_EQ(StatusOf("A.VAL").st_mode & 07777, 0640u);
}

// The directory that receives the new name is opened (to be flushed); for a
// link that is the directory of the file it leads to.
TEST(FileReplaceTest, DirectoryOfTheNewNameIsOpenedAfterTheRename) {
  ScratchDirectory scratch;
  fs::create_directory("real");
  WriteFileBytes("real/A.VAL", OldBytes);
  fs::create_symlink("real/A.VAL", "A.VAL");
  // Non-blocking, so that the read below returns at once when no event has come, and the test
  // fails instead of hanging.
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  const int real = inotify_add_watch(watcher, "real", IN_OPEN);
  ASSERT_GE(real, 0);

  const ReplaceResult result = ReplaceFileWith("A.VAL", NewBytes);
  ASSERT_EQ(result.Code, 0) << result.Operation << " errno " << result.SystemError;

  // The buffer is read through inotify_event pointers, so it needs that type's alignment.
  alignas(inotify_event) char events[4096];
  const ssize_t length = read(watcher, events, sizeof events);
  bool directoryOpened = false;
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    // A watch on a directory also reports files opened inside it, and those carry a name. A length
    // of 0 together with IN_ISDIR means the directory itself.
    if (event->wd == real && event->len == 0 && (event->mask & IN_ISDIR)) directoryOpened = true;
    // Events vary in size: the name, padded to len bytes, follows the fixed part. A failed read
    // leaves length at -1 and the loop does not run.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  close(watcher);
  EXPECT_TRUE(directoryOpened);
  EXPECT_EQ(ReadFileBytes("real/A.VAL"), NewBytes);
}

TEST(FileReplaceTest, KeepExistingLeavesWhateverStandsUnderTheName) {
  struct Case {
    const char* Description;
    // Sets up the file under A.VAL. It is a function so that it can run after the scratch
    // directory of its case is made.
    void (*Prepare)();
  };
  const Case cases[] = {
      {"plain file", [] { WriteFileBytes("A.VAL", OldBytes); }},
      {"hard-linked file",
       [] {
         WriteFileBytes("A.VAL", OldBytes);
         ASSERT_EQ(link("A.VAL", "B.VAL"), 0);
       }},
      {"link to a file",
       [] {
         WriteFileBytes("B.VAL", OldBytes);
         fs::create_symlink("B.VAL", "A.VAL");
       }},
      {"link to no file", [] { fs::create_symlink("B.VAL", "A.VAL"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    ScratchDirectory scratch;
    c.Prepare();
    const bool wasLink = fs::is_symlink("A.VAL");
    const ReplaceResult result = ReplaceFileWith("A.VAL", NewBytes, ReplaceMode::KeepExisting);
    // link(2) does not follow the new name, so even a link that leads to no file counts as
    // existing. The step is called "rename" although no rename is tried in this mode.
    EXPECT_EQ(result.Code, EEXIST);
    EXPECT_EQ(result.Operation, "rename");
    EXPECT_EQ(fs::is_symlink("A.VAL"), wasLink);
    for (const char* name : {"A.VAL", "B.VAL"}) {
      // exists follows links, so neither name is read in the last case. Had the save gone through
      // the link and made B.VAL, the comparison would find new bytes and fail.
      if (fs::exists(name)) {
        EXPECT_EQ(ReadFileBytes(name), OldBytes) << name;
      }
    }
    // The new contents are written out in full before link(2) refuses, so there is a temporary
    // file to remove.
    EXPECT_EQ(TemporaryFilesIn("."), std::vector<std::string>{});
  }

  ScratchDirectory scratch;
  // With the name free, the temporary file gets NEW.VAL as a second name and then loses its own.
  const ReplaceResult result = ReplaceFileWith("NEW.VAL", NewBytes, ReplaceMode::KeepExisting);
  EXPECT_EQ(result.Code, 0);
  EXPECT_EQ(ReadFileBytes("NEW.VAL"), NewBytes);
}

}  // namespace
