// Whether program time stands still: the window's state (minimised, focused) against the
// settings' choice.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window_away.h"

#include "platform/clock.h"
#include "platform/settings.h"

namespace platform {

namespace {
bool minimised = false;
bool unfocused = false;
}  // namespace

void WindowChanged(WindowChange change) {
    switch (change) {
        case WindowChange::Minimised: minimised = true; break;
        case WindowChange::Restored: minimised = false; break;
        case WindowChange::FocusLost: unfocused = true; break;
        case WindowChange::FocusGained: unfocused = false; break;
    }
    HoldTime(minimised || (unfocused && Settings.standStill == StandStill::Unfocused));
}

void ResetWindowState() {
    minimised = unfocused = false;
    HoldTime(false);
    ClearHeadlessWindowChanges();
}

}  // namespace platform
