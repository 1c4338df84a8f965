// The headless display: no window and no SDL. The picture lives only in memory and is seen
// through screenshots; tones are heard through the sound log and the WAV file. The window's
// changes (minimised, focus) come from a queue that tests fill, reported at the waits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <chrono>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window_away.h"

namespace platform {

namespace {

// A window change waiting in the queue, and the wall time after the previous report it waits.
struct QueuedChange {
    WindowChange change;
    unsigned afterWallMs;
};
constexpr int MaxChanges = 64;
QueuedChange queue[MaxChanges];
int queued = 0, reported = 0;  // changes queued and reported so far (the queue's head)
uint64_t reportedAt[MaxChanges];
std::chrono::steady_clock::time_point lastReport;

bool Open() { return true; }
void Present() {}

void Pump() {
    if (reported == queued) return;
    const auto now = std::chrono::steady_clock::now();
    const QueuedChange& next = queue[reported];
    if (now - lastReport < std::chrono::milliseconds(next.afterWallMs)) return;
    lastReport = now;
    reportedAt[reported++] = MachineTimeNs();
    WindowChanged(next.change);
}

void Sleep(uint64_t) {}
void Tone(uint64_t, unsigned) {}
void Close() {}
const DisplayBackend headlessBackend = {Open, Present, Pump, Sleep, Tone, Close};
}  // namespace

const DisplayBackend* HeadlessBackend() { return &headlessBackend; }

void PostHeadlessWindowChange(WindowChange change, unsigned afterWallMs) {
    if (queued == MaxChanges) return;
    if (reported == queued) lastReport = std::chrono::steady_clock::now();
    queue[queued++] = {change, afterWallMs};
}

const uint64_t* HeadlessWindowLog(int* count) {
    *count = reported;
    return reportedAt;
}

void ClearHeadlessWindowChanges() { queued = reported = 0; }

}  // namespace platform
