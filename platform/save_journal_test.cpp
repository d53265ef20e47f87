#include "platform/save_journal.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/byte_file.h"
#include "platform/file_replace.h"
#include "platform/run_error.h"
#include "testing/entry_watch.h"
#include "testing/fault_injection.h"
#include "testing/ordinary_user.h"
#include "testing/planted_files.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string OldBytes = std::string(200000, 'o') + "the old end";

// A save in place that died between its journal and its end: the journal
// is made, the file half overwritten, and the journal's lock given up as a
// process that ends gives it up.
void TearWithJournal(const std::string& name) {
  const int file = open(name.c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  SaveJournal journal;
  ASSERT_EQ(BeginJournal(journal, name, file), 0);
  ASSERT_EQ(pwrite(file, "NEW NEW NEW", 11, 100), 11);
  ASSERT_EQ(ftruncate(file, 150000), 0);
  close(file);
  close(journal.Descriptor);
}

TEST(SaveJournalTest, ALeftOverJournalPutsTheOldBytesBack) {
  ScratchDirectory scratch;
  fs::create_directory("d");
  WriteFileBytes("d/A.VAL", OldBytes);
  TearWithJournal("d/A.VAL");
  ASSERT_TRUE(fs::exists("d/.A.VAL.journal"));
  ASSERT_NE(ReadFileBytes("d/A.VAL"), OldBytes);

  const std::vector<RolledBackSave> undone = RollBackJournalsIn("d");
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0].File, "d/A.VAL");
  EXPECT_EQ(undone[0].Outcome, RollBackOutcome::Restored);
  EXPECT_EQ(RollBackNotice(undone[0]), "d/A.VAL: an interrupted save was undone.");
  EXPECT_EQ(ReadFileBytes("d/A.VAL"), OldBytes);
  EXPECT_EQ(std::distance(fs::directory_iterator("d"), fs::directory_iterator()), 1) << "the journal is gone";
  EXPECT_TRUE(RollBackJournalsIn("d").empty());
}

// A journal whose save still runs is left to it; a damaged one is not
// applied and stays; one of a file replaced since is removed.
TEST(SaveJournalTest, JournalsThatMustNotBeApplied) {
  ScratchDirectory scratch;

  WriteFileBytes("LIVE.VAL", OldBytes);
  const int live = open("LIVE.VAL", O_RDWR);
  SaveJournal running;
  ASSERT_EQ(BeginJournal(running, "LIVE.VAL", live), 0);
  ASSERT_EQ(pwrite(live, "half", 4, 0), 4);
  SaveJournal second;
  EXPECT_EQ(BeginJournal(second, "LIVE.VAL", live), EBUSY);
  bool busy = false;
  EXPECT_EQ(RollBackInterruptedSave("LIVE.VAL", &busy).Outcome, RollBackOutcome::NothingToDo);
  EXPECT_TRUE(busy);
  EXPECT_EQ(ReadFileBytes("LIVE.VAL").substr(0, 4), "half");
  EndJournal(running);
  close(live);
  EXPECT_FALSE(fs::exists(".LIVE.VAL.journal"));

  WriteFileBytes("DAMAGED.VAL", OldBytes);
  TearWithJournal("DAMAGED.VAL");
  const std::string torn = ReadFileBytes("DAMAGED.VAL");
  {
    const int journal = open(".DAMAGED.VAL.journal", O_RDWR);
    ASSERT_EQ(pwrite(journal, "x", 1, 5000), 1);
    close(journal);
  }
  const RolledBackSave damaged = RollBackInterruptedSave("DAMAGED.VAL");
  EXPECT_EQ(damaged.Outcome, RollBackOutcome::Failed);
  EXPECT_EQ(damaged.Error, EBADMSG);
  EXPECT_EQ(RollBackNotice(damaged), "DAMAGED.VAL may be half written by an interrupted save: its journal is damaged");
  EXPECT_EQ(ReadFileBytes("DAMAGED.VAL"), torn);
  EXPECT_TRUE(fs::exists(".DAMAGED.VAL.journal"));

  WriteFileBytes("REPLACED.VAL", OldBytes);
  TearWithJournal("REPLACED.VAL");
  WriteFileBytes("OTHER", "a file put in its place");
  fs::rename("OTHER", "REPLACED.VAL");
  EXPECT_EQ(RollBackInterruptedSave("REPLACED.VAL").Outcome, RollBackOutcome::NothingToDo);
  EXPECT_EQ(ReadFileBytes("REPLACED.VAL"), "a file put in its place");
  EXPECT_FALSE(fs::exists(".REPLACED.VAL.journal"));
}

}  // namespace

namespace {

// The contents of a large values file before and after a save: they differ
// in every stretch and in length, so that a torn file is neither.
std::string Pattern(char first, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 23);
  return bytes;
}

const std::string BigOld = Pattern('a', 3 << 20);
const std::string BigNew = Pattern('A', 4 << 20);

// The whole file at once (the stream iterator is slow for megabytes).
std::string Contents(const char* name) {
  std::string bytes;
  if (std::FILE* file = std::fopen(name, "rb")) {
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
    std::fclose(file);
  }
  return bytes;
}

int WriteHalfThenDie(ByteFile& file) {
  if (WriteBytes(file, BigNew.data(), BigNew.size() / 2) == 0 && FlushFile(file) == 0) raise(SIGKILL);
  return WriteFaultCode;
}

// Starts a child that saves BigNew over A.VAL with `writer` (null: as it
// stands) and answers its process id.
pid_t StartSave(int (*writer)(ByteFile& file)) {
  const pid_t child = fork();
  if (child == 0) {
    const ReplaceResult result =
        writer == nullptr ? ReplaceFileWith("A.VAL", BigNew) : ReplaceFile("A.VAL", writer);
    _exit(result.Code == 0 ? 0 : 1);
  }
  return child;
}

void PrepareOld(bool hardLinked) {
  fs::remove("A.VAL");
  fs::remove("B.VAL");
  WriteFileBytes("A.VAL", BigOld);
  if (hardLinked) fs::create_hard_link("A.VAL", "B.VAL");
}

std::vector<std::string> HiddenEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// The file after the next start: whole, old or new, with its other name
// still the same file, and nothing hidden left once the next save ran.
// Counts the roll-backs, and the files found new.
void ExpectWholeAfterTheNextStart(bool hardLinked, int& rolledBack, int& foundNew) {
  for (const RolledBackSave& save : RollBackJournalsIn(".")) {
    EXPECT_EQ(save.Outcome, RollBackOutcome::Restored) << RollBackNotice(save);
    ++rolledBack;
  }
  const std::string now = Contents("A.VAL");
  EXPECT_TRUE(now == BigOld || now == BigNew) << "torn: " << now.size() << " bytes";
  if (now == BigNew) ++foundNew;
  if (hardLinked) {
    EXPECT_EQ(fs::equivalent("A.VAL", "B.VAL"), true);
  }
  ASSERT_EQ(ReplaceFileWith("A.VAL", BigOld).Code, 0);
  EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
}

// SIGKILL in the middle of a write in place tears the file; the next start
// puts the old bytes back. Killed in the middle of a save that renames, the
// file is whole and the next save removes the temporary file left.
TEST(SaveJournalTest, AKillInTheMiddleOfASave) {
  for (const bool hardLinked : {true, false}) {
    SCOPED_TRACE(hardLinked ? "in place" : "renamed");
    ScratchDirectory scratch;
    PrepareOld(hardLinked);
    const pid_t child = StartSave(WriteHalfThenDie);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string torn = Contents("A.VAL");
    EXPECT_EQ(torn == BigOld, !hardLinked) << "the kill tears only a file written in place";
    EXPECT_EQ(HiddenEntries().size(), 1u) << (hardLinked ? "the journal" : "the temporary file");
    int rolledBack = 0, foundNew = 0;
    ExpectWholeAfterTheNextStart(hardLinked, rolledBack, foundNew);
    EXPECT_EQ(rolledBack, hardLinked ? 1 : 0);
    EXPECT_EQ(foundNew, 0);
  }
}

// SIGKILL, SIGHUP and SIGTERM at random moments of saves of a large file,
// renamed and written in place: each comes within half a save's time after the
// save made its first file (the temporary file, or the journal before the
// file is written over). After each, once the next start has run, the file
// is whole. SIGHUP and SIGTERM wait for the save, so they leave no
// temporary file even before the next save.
TEST(SaveJournalTest, SignalsAtRandomMomentsOfASave) {
  ScratchDirectory scratch;
  std::srand(static_cast<unsigned>(getpid()));
  for (const bool hardLinked : {false, true}) {
    PrepareOld(hardLinked);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ReplaceFileWith("A.VAL", BigNew).Code, 0);
    const long saveMicroseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    int rolledBack = 0, foundNew = 0, runs = 0;
    for (const int signal : {SIGKILL, SIGHUP, SIGTERM}) {
      for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(std::string(hardLinked ? "in place, " : "renamed, ") + strsignal(signal) + ", run " +
                     std::to_string(run));
        PrepareOld(hardLinked);
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watcher, ".", IN_CREATE), 0);
        const pid_t child = StartSave(nullptr);
        EXPECT_TRUE(WaitForEntry(watcher, hardLinked ? ".journal" : ".tmp-", 2000));
        close(watcher);
        usleep(static_cast<useconds_t>(std::rand() % (saveMicroseconds / 2 + 1)));
        kill(child, signal);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        if (signal != SIGKILL) {
          EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
        }
        ExpectWholeAfterTheNextStart(hardLinked, rolledBack, foundNew);
        ++runs;
      }
    }
    std::printf("%s: a save takes %ld us; of %d runs %d ended new, %d torn saves were rolled back\n",
                hardLinked ? "in place" : "renamed", saveMicroseconds, runs, foundNew, rolledBack);
  }
}

}  // namespace

namespace {

const std::string RootsValues = "root's own values";
const std::string AttackersValues = "the attacker's values";

// Journals that the program must not take at its word, in a sticky
// directory that everyone may write and in a group-writable one: each is
// set aside with a notice that names it, the file keeps its bytes, the
// journal stays where it stands, and a save in place of the file goes on
// as if it were not there.
TEST(SaveJournalTest, AJournalThatIsNotTheProgramsOwnIsSetAside) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another user's file takes root";
  struct Case {
    const char* Description;
    std::function<void()> Plant;  // puts .ANNA.VAL.journal there
    const char* Problem;
  };
  const Case cases[] = {
      {"a valid journal of another user",
       [] {
         ForgeJournal("ANNA.VAL", AttackersValues);
         PlantAsOrdinaryUser(".ANNA.VAL.journal");
       },
       "it belongs to nobody"},
      {"a link to a journal",
       [] {
         ForgeJournal("ANNA.VAL", AttackersValues);
         fs::rename(".ANNA.VAL.journal", "elsewhere");
         fs::create_symlink("elsewhere", ".ANNA.VAL.journal");
       },
       "it is a symbolic link"},
      {"garbage of another user",
       [] {
         WriteFileBytes(".ANNA.VAL.journal", "garbage");
         PlantAsOrdinaryUser(".ANNA.VAL.journal");
       },
       "it belongs to nobody"},
      {"a journal of a weights file under a values file's name",
       [] {
         WriteFileBytes("ANNA.WGT", "");
         ForgeJournal("ANNA.VAL", AttackersValues, "ANNA.WGT");
       },
       "it is for another kind of file"},
      {"a journal of the file when it had another owner",
       [] {
         ASSERT_EQ(chown("ANNA.VAL", OrdinaryUserId, OrdinaryUserId), 0);
         ForgeJournal("ANNA.VAL", AttackersValues);
         ASSERT_EQ(chown("ANNA.VAL", 0, 0), 0);
       },
       "the file's owner has changed"},
  };
  for (const mode_t directoryMode : {01777, 02775}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Description) + (directoryMode == 01777 ? ", sticky" : ", group-writable"));
      ScratchDirectory scratch;
      ASSERT_EQ(chown(".", 0, OrdinaryUserId), 0);  // the ordinary user is of the directory's group
      ASSERT_EQ(chmod(".", directoryMode), 0);
      WriteFileBytes("ANNA.VAL", RootsValues);
      c.Plant();
      ASSERT_TRUE(fs::is_symlink(".ANNA.VAL.journal") || fs::exists(".ANNA.VAL.journal"));

      const std::vector<RolledBackSave> start = RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"});
      ASSERT_EQ(start.size(), 1u);
      EXPECT_EQ(start[0].Outcome, RollBackOutcome::SetAside);
      EXPECT_EQ(RollBackNotice(start[0]), "ANNA.VAL: .ANNA.VAL.journal set aside: " + std::string(c.Problem) + ".");
      EXPECT_EQ(ReadFileBytes("ANNA.VAL"), RootsValues);

      ASSERT_EQ(link("ANNA.VAL", "ANNA2.VAL"), 0);  // written in place, behind a journal
      const ReplaceResult saved = ReplaceFileWith("ANNA.VAL", "new values");
      EXPECT_EQ(saved.Code, 0) << ReplaceFailureText(saved);
      EXPECT_EQ(ReadFileBytes("ANNA2.VAL"), "new values");
      EXPECT_TRUE(fs::is_symlink(".ANNA.VAL.journal") || fs::exists(".ANNA.VAL.journal")) << "not ours to remove";
      EXPECT_EQ(RollBackInterruptedSaves(".", {"*.VAL"}).size(), 1u);
      EXPECT_EQ(ReadFileBytes("ANNA.VAL"), "new values");
    }
  }
}

}  // namespace
