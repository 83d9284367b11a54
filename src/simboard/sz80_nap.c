/* Loaded into the Z180 simulator (sz80) ahead of the C library. While the
 * simulation stands, the simulator's console looks at its input and, when it
 * finds none, naps for 100 ms before it looks again: every command that
 * waited for the answer to the one before it paid a whole nap, and a step on
 * the board takes a dozen of those. Here a nap ends as soon as the console
 * (standard input) has something to read; a nap without input lasts as long
 * as it was asked to. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <time.h>

enum { kConsole = 0, kNanosPerMilli = 1000000, kMillisPerSecond = 1000, kNanosPerSecond = 1000000000 };

int nanosleep(const struct timespec *requested, struct timespec *remaining) {
  if (!requested || requested->tv_sec < 0 || requested->tv_nsec < 0 || requested->tv_nsec >= kNanosPerSecond) {
    errno = EINVAL;
    return -1;
  }
  /* Rounded up: a nap never ends early for want of input. */
  const long long millis =
      (long long)requested->tv_sec * kMillisPerSecond + (requested->tv_nsec + kNanosPerMilli - 1) / kNanosPerMilli;
  struct pollfd console = {kConsole, POLLIN, 0};
  const int waited = poll(&console, 1, millis > INT_MAX ? INT_MAX : (int)millis);
  if (waited > 0 && !(console.revents & POLLIN)) {
    /* A console closed or in error reads as ready at once: the nap is
     * taken whole, as the C library would. */
    const int failure = clock_nanosleep(CLOCK_MONOTONIC, 0, requested, remaining);
    errno = failure;
    return failure ? -1 : 0;
  }
  if (remaining) {
    remaining->tv_sec = 0;
    remaining->tv_nsec = 0;
  }
  /* A signal's handler interrupts a nap as it would the C library's. */
  return waited < 0 && errno == EINTR ? -1 : 0;
}
