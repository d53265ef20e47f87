/*
 * Swaps the global table Sys for one whose entries first ask Fault, which counts the call, notes
 * its name and lets it pass, fail or kill. Plan, count and names live in one State; a forked child
 * changes only its own copy, so the parent learns the names through a pipe and the ending through
 * waitpid. ForEachFault ties this together: a counted run without faults tells how many calls
 * there are, then each is faulted in a new child after a new setUp.
 */
#include "testing/fault_injection.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/system_calls.h"

namespace {

struct InjectionState {
  FaultPlan Plan;
  // Raised before it is compared, so the first call is 1 and a plan's 0 matches no call.
  long Counted = 0;
  // Holds bare pointers, which is enough because the table passes string literals.
  std::vector<const char*> Names;
};

InjectionState State;

// Counts a call of `name`: true when it is to fail (errno set); a call that
// is to kill does not return.
bool Fault(const char* name) {
  // Calls of other entries leave before the count. With Only "Close" and FailAt 2, the run Write,
  // Close, Write, Close fails at its fourth call, the second Close.
  if (State.Plan.Only != nullptr && std::strcmp(State.Plan.Only, name) != 0) return false;
  ++State.Counted;
  State.Names.push_back(name);
  if (State.Counted == State.Plan.KillAt) {
    kill(getpid(), SIGKILL);
    // Keeps the call from returning into the operation, whatever moment the signal takes effect.
    for (;;) pause();
  }
  if (State.Counted != State.Plan.FailAt) return false;
  // Set last, after the list has grown, so that nothing in between can change what the caller
  // reads.
  errno = State.Plan.Error;
  return true;
}

// The entries below must go through this and not through Sys, which holds the counting table by
// then and would call itself without end.
const SystemCalls& Real() { return RealSystemCalls(); }

// A faulted call does not reach the system, Close excepted, so it leaves no partial effect. The
// string given to Fault must equal the field's name, since Only is compared with it and the traces
// print it.
const SystemCalls Counting{
    .Open = [](const char* path, int flags, mode_t mode) { return Fault("Open") ? -1 : Real().Open(path, flags, mode); },
    .OpenAt = [](int directory, const char* path, int flags, mode_t mode) {
      return Fault("OpenAt") ? -1 : Real().OpenAt(directory, path, flags, mode);
    },
    .MakeUnique = [](char* pattern, int flags) { return Fault("MakeUnique") ? -1 : Real().MakeUnique(pattern, flags); },
    .Read = [](int descriptor, void* bytes, std::size_t count) -> ssize_t {
      return Fault("Read") ? -1 : Real().Read(descriptor, bytes, count);
    },
    .PRead = [](int descriptor, void* bytes, std::size_t count, off_t offset) -> ssize_t {
      return Fault("PRead") ? -1 : Real().PRead(descriptor, bytes, count, offset);
    },
    .Write = [](int descriptor, const void* bytes, std::size_t count) -> ssize_t {
      return Fault("Write") ? -1 : Real().Write(descriptor, bytes, count);
    },
    .PWrite = [](int descriptor, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
      return Fault("PWrite") ? -1 : Real().PWrite(descriptor, bytes, count, offset);
    },
    .Seek = [](int descriptor, off_t offset, int whence) -> off_t {
      return Fault("Seek") ? -1 : Real().Seek(descriptor, offset, whence);
    },
    .FSync = [](int descriptor) { return Fault("FSync") ? -1 : Real().FSync(descriptor); },
    .FTruncate = [](int descriptor, off_t length) {
      return Fault("FTruncate") ? -1 : Real().FTruncate(descriptor, length);
    },
    // A close that fails still closes, as close(2) does on Linux.
    .Close = [](int descriptor) {
      if (!Fault("Close")) return Real().Close(descriptor);
      // The real close may set errno itself, so the injected error is kept across it.
      const int error = errno;
      Real().Close(descriptor);
      errno = error;
      return -1;
    },
    .FStat = [](int descriptor, struct stat* status) { return Fault("FStat") ? -1 : Real().FStat(descriptor, status); },
    .Rename = [](const char* from, const char* to) { return Fault("Rename") ? -1 : Real().Rename(from, to); },
    .RenameAt = [](int fromDirectory, const char* from, int toDirectory, const char* to) {
      return Fault("RenameAt") ? -1 : Real().RenameAt(fromDirectory, from, toDirectory, to);
    },
    .Link = [](const char* existing, const char* name) { return Fault("Link") ? -1 : Real().Link(existing, name); },
    .Unlink = [](const char* path) { return Fault("Unlink") ? -1 : Real().Unlink(path); },
    .UnlinkAt = [](int directory, const char* path, int flags) {
      return Fault("UnlinkAt") ? -1 : Real().UnlinkAt(directory, path, flags);
    },
    .FChown = [](int descriptor, uid_t owner, gid_t group) {
      return Fault("FChown") ? -1 : Real().FChown(descriptor, owner, group);
    },
    .FChmod = [](int descriptor, mode_t mode) { return Fault("FChmod") ? -1 : Real().FChmod(descriptor, mode); },
    .LListXattr = [](const char* path, char* list, std::size_t size) -> ssize_t {
      return Fault("LListXattr") ? -1 : Real().LListXattr(path, list, size);
    },
    .FListXattr = [](int descriptor, char* list, std::size_t size) -> ssize_t {
      return Fault("FListXattr") ? -1 : Real().FListXattr(descriptor, list, size);
    },
    .LGetXattr = [](const char* path, const char* name, void* value, std::size_t size) -> ssize_t {
      return Fault("LGetXattr") ? -1 : Real().LGetXattr(path, name, value, size);
    },
    .FGetXattr = [](int descriptor, const char* name, void* value, std::size_t size) -> ssize_t {
      return Fault("FGetXattr") ? -1 : Real().FGetXattr(descriptor, name, value, size);
    },
    .FSetXattr = [](int descriptor, const char* name, const void* value, std::size_t size, int flags) {
      return Fault("FSetXattr") ? -1 : Real().FSetXattr(descriptor, name, value, size, flags);
    },
    .FRemoveXattr = [](int descriptor, const char* name) {
      return Fault("FRemoveXattr") ? -1 : Real().FRemoveXattr(descriptor, name);
    },
};

// Writes all of `bytes` to a pipe; a child's report to its parent.
void WriteAll(int descriptor, const std::string& bytes) {
  // A pipe may take fewer bytes than offered; each round goes on from what was taken.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

void InjectFaults(const FaultPlan& plan) {
  // Replaces the whole state, so counts and names of an earlier plan do not leak into this one.
  State = InjectionState{plan, 0, {}};
  Sys = Counting;
}

void StopInjectingFaults() {
  Sys = RealSystemCalls();
  // Only the plan is cleared. The count and names stay readable, and CountCalls collects them
  // after this call.
  State.Plan = FaultPlan{};
}

long CallsCounted() { return State.Counted; }

const std::vector<const char*>& CallsMade() { return State.Names; }

ChildEnd RunInChild(const std::function<int()>& body) {
  // Output still buffered at the fork would be copied into the child and could appear twice if the
  // body flushes it.
  std::fflush(nullptr);
  const pid_t child = fork();
  // _exit skips exit handlers and static destructors, which belong to the parent's test run. The
  // mask keeps the low eight bits: -1 arrives as 255, but 256 arrives as 0 and looks like success.
  if (child == 0) _exit(body() & 0xff);
  ChildEnd end;
  int status = 0;
  // A failed fork or wait answers the defaults, not killed and Status -1, a value no exit status
  // can take.
  if (child < 0 || waitpid(child, &status, 0) != child) return end;
  if (WIFSIGNALED(status)) {
    end.Killed = true;
    end.Signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    end.Status = WEXITSTATUS(status);
  }
  return end;
}

CallCount CountCalls(const std::function<int()>& body, const char* only) {
  int channel[2];
  CallCount count;
  if (pipe(channel) != 0) return count;
  const ChildEnd end = RunInChild([&] {
    close(channel[0]);
    InjectFaults({.Only = only});
    const int status = body();
    StopInjectingFaults();
    std::string names;
    for (const char* name : CallsMade()) names += std::string(name) + "\n";
    WriteAll(channel[1], names);
    close(channel[1]);
    return status;
  });
  // While the parent holds a write end too, the read loop below would never see the end of the
  // pipe.
  close(channel[1]);
  std::string names;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) names.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  // Every name ends in a line break, so find succeeds each round: "Open\nWrite\n" is cut at 0 and
  // 5, and the loop ends at 11, the size.
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\n', at);
    count.Names.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  count.Calls = static_cast<long>(count.Names.size());
  count.Status = end.Status;
  return count;
}

std::string Describe(const InjectedFault& fault) {
  // strerrorname_np answers null for a number it does not know; the text of strerror then stands
  // in.
  const char* name = fault.Kill ? "kill" : strerrorname_np(fault.Error);
  const std::string what = name != nullptr ? name : std::strerror(fault.Error);
  return what + " at call " + std::to_string(fault.Call) + " (" + fault.CallName + ")";
}

void ForEachFault(const std::function<void()>& setUp, const std::function<int()>& operation,
                  const std::function<void(const InjectedFault&, const ChildEnd&)>& check,
                  const std::vector<int>& errors) {
  setUp();
  const CallCount count = CountCalls(operation);
  // The numbering below rests on this run, so an operation that already fails, or was killed and
  // has Status -1, ends the loop before it begins.
  ASSERT_EQ(count.Status, 0) << "the operation fails without a fault";
  ASSERT_GT(count.Calls, 0) << "the operation makes no call through the table";
  for (long call = 1; call <= count.Calls; ++call) {
    // The kill comes first, then one run per error: two calls with the default EIO and ENOSPC make
    // six runs. Names counts from 0, calls from 1.
    std::vector<InjectedFault> faults = {InjectedFault{call, count.Names[call - 1], true, 0}};
    for (const int error : errors) faults.push_back(InjectedFault{call, count.Names[call - 1], false, error});
    for (const InjectedFault& fault : faults) {
      SCOPED_TRACE(Describe(fault));
      setUp();
      const ChildEnd end = RunInChild([&] {
        // Set inside the child, so the test process keeps its own table, and setUp and check run
        // without faults.
        InjectFaults(fault.Kill ? FaultPlan{.KillAt = fault.Call} : FaultPlan{.FailAt = fault.Call, .Error = fault.Error});
        return operation();
      });
      if (fault.Kill) {
        // A call that is not reached (the run took another way) ends normally.
        EXPECT_TRUE(!end.Killed || end.Signal == SIGKILL) << "signal " << end.Signal;
      } else {
        EXPECT_FALSE(end.Killed) << "signal " << end.Signal;
      }
      check(fault, end);
      // Leaves at the first failure so the files stay as that run left them; the next setUp would
      // lay them out anew.
      if (testing::Test::HasFailure()) return;
    }
  }
}
