// The choice of the game in force and the steps both games share.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/rules.h"

#include "platform/gamepad.h"
#include <cstring>

#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/key_codes.h"
#include "platform/options.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "world/tune_data.h"

using namespace platform;

namespace world {

namespace {
const GameDef* active = nullptr;

// The pad's keys in a game: the movement keys chosen for the run, Esc, P, and the function keys
// where the rules have them.
PadKey GamePadKey(PadAction action) {
    const KeyBindingSet& k = KeyBindings;
    switch (action) {
        case PadAction::Left: return {k.left, false};
        case PadAction::Right: return {k.right, false};
        case PadAction::Up: return {k.up, false};
        case PadAction::Down: return {k.down, false};
        case PadAction::Jump: return {k.jump, false};
        case PadAction::Escape: return {KeyEsc, false};
        case PadAction::Pause: return {KeyP, false};
        case PadAction::F1: return {static_cast<uint8_t>(active->functionKeys ? KeyF1 : 0), false};
        case PadAction::F2: return {static_cast<uint8_t>(active->functionKeys ? KeyF2 : 0), false};
        case PadAction::F3: return {static_cast<uint8_t>(active->functionKeys ? KeyF3 : 0), false};
        default: return {0, false};
    }
}
}  // namespace

const GameDef& ActiveGame() { return *active; }

void EndGameDevices() {
    if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    if (TunePlayerInstalled()) RemoveTunePlayer();
    NoSound();
    if (GraphOpen()) CloseGraph();
}

bool GameSwitchGiven(const char* a, const char* b) {
    for (int i = 1; i <= 2; ++i) {
        const char* arg = ProgramArg(i);
        if (arg && (std::strcmp(arg, a) == 0 || std::strcmp(arg, b) == 0)) return true;
    }
    return false;
}

void UseGame(const GameDef& game) {
    active = &game;
    SetTuneTracks(GameTune);
    SetDisplayRefusal(DisplayRefusal, 4);
    SetMapShape(game.map);
    SetPadKeyLookup(GamePadKey);
}

}  // namespace world
