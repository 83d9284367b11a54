/*
 * One file-scope flag, set by LockExecutable and cleared by UnlockExecutable; it starts unlocked.
 */
#include "gui/shell/executable_lock.h"

namespace tsw {
namespace {
bool locked = false;
} // namespace

bool ExecutableLocked() { return locked; }
void LockExecutable() { locked = true; }
void UnlockExecutable() { locked = false; }

} // namespace tsw
