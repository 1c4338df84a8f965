// The two games' tables of rules and limits, and the choice of the one in force.
#include "world/rules.h"

#include "platform/gamepad.h"
#include <cstring>

#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/keyflags.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "world/tune_data.h"

using namespace platform;

namespace world {

namespace {
const GameRules* active = &Rufo2Rules;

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
        case PadAction::Escape: return {1, false};
        case PadAction::Pause: return {25, false};
        case PadAction::F1: return {static_cast<uint8_t>(active->functionKeys ? 59 : 0), false};
        case PadAction::F2: return {static_cast<uint8_t>(active->functionKeys ? 60 : 0), false};
        case PadAction::F3: return {static_cast<uint8_t>(active->functionKeys ? 61 : 0), false};
        default: return {0, false};
    }
}
}  // namespace

const GameRules& ActiveRules() { return *active; }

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

void UseGameRules(const GameRules& rules) {
    active = &rules;
    FrozenLookColour = FrozenColour;
    SetTuneTracks(GameTune);
    SetDisplayRefusal(DisplayRefusal, 4);
    SetMapShape(rules.map);
    SetPadKeyLookup(GamePadKey);
}

}  // namespace world
