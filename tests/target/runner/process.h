#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tsw::target {

struct ProcessOutcome {
  bool started = false;                       // false when the program could not be run at all
  std::string startError;                     // why not: the step that failed and the system's error
  bool timedOut = false;                      // killed at the time limit
  int exitCode = -1;                          // valid when the program exited by itself
  int signal = 0;                             // the signal that ended it, when one did
  std::chrono::milliseconds processorTime{0}; // what the program itself used
  std::chrono::milliseconds elapsed{0};       // on the clock, from its start to its end
  std::string output;                         // standard output and standard error, interleaved
  std::vector<std::string> refusals;          // how each earlier attempt that the machine refused ended
};

// Called before another attempt at a run the machine refused, with the
// number of attempts made so far.
using RetryPause = std::function<void(int attempts)>;

// Waits a little longer after each refusal, for the memory or the processes
// the machine lacked to come free.
void PauseBeforeRetry(int attempts);

// Runs `argv` (argv[0] looked up on PATH) with standard input from
// /dev/null, in its own process group so that a compiler driver's helpers
// die with it, and kills the group once the program has used `limit` of
// processor time, or has run a few times `limit` on the clock: a test never
// waits on a hung tool, and a busy machine, which gives the program less of
// a processor, does not end it early.
// What the machine refused is tried again, a few times, after `pause`: a
// start it had no memory, processes or files for, and a program killed by
// SIGKILL that we did not send (the out-of-memory killer's); the outcome
// keeps how those attempts ended.
ProcessOutcome RunProcess(const std::vector<std::string> &argv, std::chrono::milliseconds limit,
                          const std::string &workingDir = {}, const RetryPause &pause = PauseBeforeRetry);

// How the run ended, for failure messages: "exited with status 2", "was
// killed by signal 11 (Segmentation fault)", "could not start (exec: ...)",
// with the attempts the machine refused before it.
std::string DescribeEnd(const ProcessOutcome &outcome);

// The last `lines` lines of a program's output.
std::string OutputTail(const std::string &output, size_t lines);

} // namespace tsw::target
