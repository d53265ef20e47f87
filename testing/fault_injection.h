// Test support: faults in the system calls of the paths that write files
// (platform/system_calls.h). Every call through the table is counted; call
// N can be made to fail with a chosen errno, or the process ended at call N
// with SIGKILL, as a power cut or a kill -9 would end it.
//
// A kill must end a process of its own, so every run of an operation goes
// through RunInChild, which forks, runs the body in the child and hands back
// how the child ended:
//
//   const CallCount count = CountCalls([] { return SaveSomething(); });
//   for (long n = 1; n <= count.Calls; ++n) {
//     RestoreTheFiles();
//     const ChildEnd end = RunInChild([n] {
//       InjectFaults({.KillAt = n});            // or {.FailAt = n, .Error = ENOSPC}
//       return SaveSomething() ? 0 : 1;         // the child's exit status
//     });
//     // end.Killed: the process died at call n (count.Names[n - 1] names it);
//     // otherwise end.Status is what the body answered.
//     CheckTheFiles(end);
//   }
//
// With Only set, only the calls of that entry are counted and faulted
// ({.FailAt = 2, .Error = EIO, .Only = "Close"}: the second close fails).
// Names are the table's field names ("Write", "FSync", "Unlink").
// InjectFaults in the test process itself (no kill) is fine too; call
// StopInjectingFaults at the end.
//
// Most loops need only ForEachFault: `setUp` lays the files out afresh,
// `operation` is the whole command as a program runs it, answering its exit
// status (a save, an import, a build or a migration with its output going
// to a file or /dev/null), and `check` looks at the files after each run.
// A useful check first does what the next start of a program does
// (RollBackInterruptedSaves, or finishing what the command left), then
// compares every file with its old and its new bytes, and runs the command
// once more without a fault. Each run is a fork of the test, so the state
// the operation changes is the child's own; the operation must still begin
// from a known state (call ResetSharedState or the like inside it).
// A trace line names the fault of a failing run: "kill at call 7 (FSync)".
#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

struct FaultPlan {
  long FailAt = 0;  // the call (1 for the first) that fails with Error; 0: none
  int Error = EIO;
  long KillAt = 0;  // the call at which the process is killed; 0: none
  const char* Only = nullptr;  // count only the calls of this entry; null: every call
};

// Puts counting (and failing) calls into the table, the count at 0.
void InjectFaults(const FaultPlan& plan = {});
// Puts the system's own calls back.
void StopInjectingFaults();
// The calls counted since InjectFaults, and their names in order.
long CallsCounted();
const std::vector<const char*>& CallsMade();

struct ChildEnd {
  bool Killed = false;  // ended by a signal (the injected kill, or another)
  int Signal = 0;
  int Status = -1;      // the body's answer when it was not killed
};

// Runs `body` in a forked child and waits for it; the body's answer is the
// child's exit status (0 to 255).
ChildEnd RunInChild(const std::function<int()>& body);

struct CallCount {
  long Calls = 0;
  std::vector<std::string> Names;  // of each call, in order
  int Status = -1;                 // the body's answer
};

// Runs `body` in a forked child with every call counted and none faulted.
CallCount CountCalls(const std::function<int()>& body, const char* only = nullptr);

// One fault of a loop over every call of an operation.
struct InjectedFault {
  long Call = 0;         // 1 for the first call
  std::string CallName;  // "FSync"
  bool Kill = false;     // killed at the call, else the call failed with Error
  int Error = 0;
};

// "kill at call 7 (FSync)", "ENOSPC at call 7 (Write)", for a trace.
std::string Describe(const InjectedFault& fault);

// Runs `operation` in a child once without faults, to count its calls, and
// then once for every call and fault: killed there, and failed with each of
// `errors` (EIO and ENOSPC unless told; {} for kills only). `setUp` puts the
// files back as they were before each run; `check` looks at what the run
// left, told the fault and how the child ended. The runs stop at the first
// check that records a failure.
void ForEachFault(const std::function<void()>& setUp, const std::function<int()>& operation,
                  const std::function<void(const InjectedFault&, const ChildEnd&)>& check,
                  const std::vector<int>& errors = {EIO, ENOSPC});
