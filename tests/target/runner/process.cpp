#include "runner/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace tsw::target {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Attempts at a run the machine keeps refusing before its refusal is the
// outcome.
constexpr int kAttempts = 4;
constexpr milliseconds kFirstPause{250};
// How many times its processor-time limit a program may take on the clock:
// the bound for one that waits on something instead of running.
constexpr int kClockLimitFactor = 4;

// The steps of starting a program, named in the message when one fails.
enum class StartStep : int { Pipe, Fork, Input, Redirect, ChangeDirectory, Exec };

const char *StartStepName(StartStep step) {
  switch (step) {
  case StartStep::Pipe: return "pipe";
  case StartStep::Fork: return "fork";
  case StartStep::Input: return "open /dev/null";
  case StartStep::Redirect: return "redirect the output";
  case StartStep::ChangeDirectory: return "change directory";
  case StartStep::Exec: return "exec";
  }
  return "?";
}

// What the child sends back through the status pipe when it cannot exec;
// an exec that succeeds closes the pipe without a word.
struct StartFailure {
  StartStep step;
  int error;
};

// Errors of a start that may well pass a moment later: the machine out of
// memory, processes or files, or the program being written by another
// process that has just forked.
bool MayPassLater(int error) {
  switch (error) {
  case EAGAIN:
  case ENOMEM:
  case EMFILE:
  case ENFILE:
  case ETXTBSY:
  case EINTR: return true;
  default: return false;
  }
}

[[noreturn]] void FailStart(int statusFd, StartStep step) {
  StartFailure failure{step, errno};
  ssize_t written = ::write(statusFd, &failure, sizeof failure);
  (void)written; // nothing more to be done about it here
  ::_exit(EXIT_FAILURE);
}

// Only async-signal-safe calls here: the parent may have threads.
[[noreturn]] void ExecChild(char *const *args, const char *workingDir, int outFd, int statusFd) {
  ::setpgid(0, 0);
  int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull < 0)
    FailStart(statusFd, StartStep::Input);
  if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(outFd, STDERR_FILENO) < 0)
    FailStart(statusFd, StartStep::Redirect);
  if (*workingDir != '\0' && ::chdir(workingDir) != 0)
    FailStart(statusFd, StartStep::ChangeDirectory);
  ::execvp(args[0], args);
  FailStart(statusFd, StartStep::Exec);
}

// The processor time a process and the children it has waited for have
// used, while it runs.
std::optional<milliseconds> ProcessorTimeOf(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat(std::istreambuf_iterator<char>(in), {});
  // The fields after the command name, which may hold anything but ends
  // at the last parenthesis: the state first, and from the 11th on utime,
  // stime, cutime and cstime, in clock ticks.
  constexpr int kFirstTimeField = 11, kLastTimeField = 14;
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos)
    return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  long long ticks = 0;
  for (int i = 0; i <= kLastTimeField && fields >> field; ++i)
    if (i >= kFirstTimeField)
      ticks += std::atoll(field.c_str());
  if (!fields)
    return std::nullopt;
  return milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

milliseconds ToMilliseconds(const timeval &time) {
  return milliseconds(static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000);
}

struct Attempt {
  ProcessOutcome outcome;
  bool refused = false; // the machine's doing, not the program's
};

Attempt StartFailed(StartStep step, int error) {
  Attempt attempt;
  attempt.outcome.startError = fmt::format("{}: {}", StartStepName(step), std::strerror(error));
  attempt.refused = MayPassLater(error);
  return attempt;
}

// Reads the program's output until every writer has closed it, or until
// the program has used its limit; whether it was stopped.
bool ReadUntilEnd(pid_t pid, int outFd, milliseconds limit, std::string &output) {
  const auto begin = steady_clock::now();
  const auto clockLimit = begin + limit * kClockLimitFactor;
  auto deadline = begin + limit;
  char buffer[4096];
  for (;;) {
    auto now = steady_clock::now();
    if (now >= deadline) {
      // The program may only have been kept waiting for a processor: it
      // gets the rest of its time, up to the bound on the clock.
      milliseconds used = ProcessorTimeOf(pid).value_or(limit);
      if (used >= limit || now >= clockLimit)
        return true;
      deadline = std::min(clockLimit, now + (limit - used));
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - now);
    pollfd pfd{outFd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
    if (ready <= 0)
      continue; // interrupted, or the deadline check above decides
    ssize_t got = ::read(outFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (got <= 0)
      return false; // every writer closed: the program has ended
    output.append(buffer, static_cast<size_t>(got));
  }
}

Attempt RunOnce(char *const *args, const std::string &workingDir, milliseconds limit) {
  int out[2], status[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    return StartFailed(StartStep::Pipe, errno);
  if (::pipe2(status, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return StartFailed(StartStep::Pipe, error);
  }
  pid_t pid = ::fork();
  if (pid == 0)
    ExecChild(args, workingDir.c_str(), out[1], status[1]);
  int forkError = errno;
  ::close(out[1]);
  ::close(status[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(status[0]);
    return StartFailed(StartStep::Fork, forkError);
  }
  // Set here too: the child may not have run setpgid yet when we kill.
  ::setpgid(pid, pid);

  StartFailure failure{};
  ssize_t got;
  while ((got = ::read(status[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  Attempt attempt;
  if (got == static_cast<ssize_t>(sizeof failure))
    attempt = StartFailed(failure.step, failure.error);
  else
    attempt.outcome.started = true;
  ProcessOutcome &outcome = attempt.outcome;
  const auto begin = steady_clock::now();
  if (outcome.started)
    outcome.timedOut = ReadUntilEnd(pid, out[0], limit, outcome.output);
  ::close(out[0]);
  if (outcome.timedOut)
    ::kill(-pid, SIGKILL);
  int waitStatus = 0;
  rusage usage{};
  while (::wait4(pid, &waitStatus, 0, &usage) < 0 && errno == EINTR) {
  }
  if (!outcome.started)
    return attempt;
  outcome.elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - begin);
  outcome.processorTime = ToMilliseconds(usage.ru_utime) + ToMilliseconds(usage.ru_stime);
  if (WIFEXITED(waitStatus))
    outcome.exitCode = WEXITSTATUS(waitStatus);
  else if (WIFSIGNALED(waitStatus))
    outcome.signal = WTERMSIG(waitStatus);
  // We send SIGKILL only at the time limit; any other is the machine's.
  attempt.refused = outcome.signal == SIGKILL && !outcome.timedOut;
  return attempt;
}

std::string DescribeAttempt(const ProcessOutcome &outcome) {
  if (!outcome.started)
    return "could not start (" + outcome.startError + ")";
  if (outcome.timedOut)
    return fmt::format("was stopped at its time limit, having used {:.2f} s of processor time in {:.2f} s",
                       outcome.processorTime.count() / 1000.0, outcome.elapsed.count() / 1000.0);
  if (outcome.signal != 0)
    return fmt::format("was killed by signal {} ({})", outcome.signal, ::strsignal(outcome.signal));
  return fmt::format("exited with status {}", outcome.exitCode);
}

} // namespace

void PauseBeforeRetry(int attempts) { std::this_thread::sleep_for(kFirstPause * (1 << (attempts - 1))); }

ProcessOutcome RunProcess(const std::vector<std::string> &argv, milliseconds limit, const std::string &workingDir,
                          const RetryPause &pause) {
  ProcessOutcome outcome;
  if (argv.empty()) {
    outcome.startError = "no program named";
    return outcome;
  }
  // Made before the fork: the child may not allocate.
  std::vector<char *> args;
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> refusals;
  for (int attempts = 1;; ++attempts) {
    Attempt attempt = RunOnce(args.data(), workingDir, limit);
    if (!attempt.refused || attempts == kAttempts) {
      attempt.outcome.refusals = std::move(refusals);
      return attempt.outcome;
    }
    refusals.push_back(DescribeAttempt(attempt.outcome));
    pause(attempts);
  }
}

std::string DescribeEnd(const ProcessOutcome &outcome) {
  std::string text = DescribeAttempt(outcome);
  if (!outcome.refusals.empty())
    text += fmt::format("; the machine refused {} attempt{} before: the program {}", outcome.refusals.size(),
                        outcome.refusals.size() == 1 ? "" : "s", fmt::join(outcome.refusals, "; then "));
  return text;
}

std::string OutputTail(const std::string &output, size_t lines) {
  size_t at = output.size();
  // A final line break ends the last line rather than starting another.
  if (at > 0 && output[at - 1] == '\n')
    --at;
  size_t begin = output.size();
  for (size_t count = 0; count < lines; ++count) {
    size_t lineBreak = at == 0 ? std::string::npos : output.rfind('\n', at - 1);
    if (lineBreak == std::string::npos)
      return output;
    begin = lineBreak + 1;
    at = lineBreak;
  }
  return output.substr(begin);
}

} // namespace tsw::target
