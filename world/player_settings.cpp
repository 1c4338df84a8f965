// The games' part of the player's settings: the movement keys between the file and the run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/player_settings.h"

#include "platform/settings.h"
#include "world/keyflags.h"

using namespace platform;

namespace world {

void UsePlayerSettings() {
    if (!SettingsFile()) return;
    uint8_t* const run[5] = {&KeyBindings.left, &KeyBindings.right, &KeyBindings.up, &KeyBindings.down,
                             &KeyBindings.jump};
    for (int k = 0; k < 5; ++k) {
        if (Settings.keys[k] != 0) *run[k] = Settings.keys[k];
    }
}

void KeepChosenKeys() {
    if (!SettingsFile()) return;
    const KeyBindingSet& k = KeyBindings;
    const uint8_t keys[5] = {k.left, k.right, k.up, k.down, k.jump};
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        changed = changed || Settings.keys[i] != keys[i];
        Settings.keys[i] = keys[i];
    }
    if (changed) SaveSettings();
}

}  // namespace world
