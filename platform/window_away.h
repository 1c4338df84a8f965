// The window going away and coming back: minimised or hidden, the focus lost or regained. Program
// time stands still while the window is minimised, and also while it is unfocused when the
// settings ask for it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// What the desktop did to the window.
enum class WindowChange : uint8_t { Minimised, Restored, FocusLost, FocusGained };

// The window changed: program time is held or let go as the settings ask.
void WindowChanged(WindowChange change);
// Forgets the window's state: shown and focused, time going on, nothing queued headless.
void ResetWindowState();

// Headless: queues a change for the headless backend to report at a wait, at least afterWallMs
// of wall time after the previous one was reported (or after it was queued, for the first one).
void PostHeadlessWindowChange(WindowChange change, unsigned afterWallMs);
// Headless: the program time (ns) at which each reported change was reported, in order, and
// their count.
const uint64_t* HeadlessWindowLog(int* count);
// Headless: the queue and the log emptied.
void ClearHeadlessWindowChanges();

}  // namespace platform
