// The level loop: an attempt runs in passes, each reading the keys once, moving Rufo and the
// Kelthars, then running eight frames of gravity, jumps, lifts, pickups, hazards and energy,
// with one view per pass paced by the timer tick.
#include "rufo2/level_loop.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/tune_data.h"
#include "rufo2/guards.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/pickups.h"
#include "rufo2/prompts.h"
#include "rufo2/trace.h"
#include "rufo2/view.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/level_map.h"
#include "frontend/level_screens.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo2 {

int PlayingLevel = 0;
KeyFlagSet PassKeys = {0};
bool PaceByTick = true;

namespace {

// Frames in a pass.
constexpr int FramesPerPass = 8;

// Ends the attempt in the frame: the frame runs to its end and no further frame follows.
void EndPass(int& frame) { frame = FramesPerPass; }

// A hazard that kills Rufo.
void Die() {
    LevelState.result = ResultDied;
    LevelState.dead = true;
    TakeLife();
}

// One frame of the pass; frame is its number, 1..8.
void RunFrame(int& frame) {
    LevelStateRec& s = LevelState;
    GameValuesRec& g = GameValues;

    // The glow of palette entry 72 swings every 30 passes.
    if (s.frameCount % 8 == 0) PulseGlow(&s.glowLevel, &s.glowStep);
    CatchTest();
    PickUpAmbrel();
    PickUpCapsule();
    PickUpBonus();
    if (s.frameCount % 2 == 0 && s.jumping) JumpStep();
    if (s.frameCount % 300 == 0) EnergyTick();
    if (g.energy == 0) {
        Die();
        EndPass(frame);
    }
    if (s.frameCount % 6 == 0) MoveLifts();
    if (s.frameCount % 2 == 0 && !s.jumping) Fall();
    // Dropped off the bottom of the map: playerY of 1044 or more.
    if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > LastRow()) {
        Die();
        EndPass(frame);
    }
    if (s.ambrelCollected == s.ambrelTotal) {
        s.result = ResultCompleted;
        s.completed = true;
        EndPass(frame);
    }
    if (frame == 1) {
        if (PaceByTick) {
            while (TickCount() < 2) Idle();
        }
        ResetTickCount();
        RenderView();
    }
    SpikeTest();
    if (s.dead) EndPass(frame);
    ++s.frameCount;
    AwardExtraLife();
    TraceFrame();
}

}  // namespace

void SetUpAttempt(int level) {
    LevelStateRec& s = LevelState;
    PlayingLevel = level;
    InstallKeyboardHandler();
    ClearKeyFlags();
    DrainTypedKeys();

    s.result = ResultCompleted;
    s.falling = s.climbing = s.jumping = false;
    s.guardsFrozen = false;
    s.dead = s.completed = s.quit = false;
    FrozenLook = false;
    s.animPhase = false;
    s.suppressPresent = false;
    s.freezeEnergy = 0;
    s.jumpDir = 0;
    s.jumpSpeed = 0;
    s.jumpPhase = 0;
    s.ridingLift = 0;
    for (int i = 1; i <= EffectSlots; ++i) s.effects[i].free = true;

    SetKeyRepeat(0, 0);  // 250 ms, 30 a second
    s.frameCount = 0;
    DrawStatusLine();
    DrawFrameBorder();
    if (!s.restart) {
        SetUpLifts();
        CountAmbrel();
        SetUpGuards();
        PlacePlayer();
    }
    ClearShiftState();
    s.glowLevel = 15;
    s.glowStep = 1;
}

void MoveByKeys(const KeyFlagSet& keys) {
    LevelStateRec& s = LevelState;
    if (!s.jumping) s.jumpDir = 0;
    if (keys.Has(GameKey::Left) != keys.Has(GameKey::Right) && !s.falling && !s.jumping) {
        if (keys.Has(GameKey::Left))
            StepLeft();
        else
            StepRight();
        s.jumpDir = s.facing;
    }
    // A jump in the same pass as a step carries Rufo in that step's direction.
    if (keys.Has(GameKey::Jump) && !s.falling && !s.jumping)
        StartJump();
    else if (!s.jumping)
        s.jumpDir = 0;
    const bool up = keys.Has(GameKey::Up), down = keys.Has(GameKey::Down);
    if (up && !down && !s.falling && !s.jumping) ClimbUp();
    if (down && !up && !s.falling && !s.jumping) ClimbDown();
}

void RunPass() {
    LevelStateRec& s = LevelState;
    DrainTypedKeys();
    PassKeys = ReadKeyFlags();
    MoveByKeys(PassKeys);
    // The other keys are read as they stand when their turn comes: a teleport or a prompt before
    // them lets time pass, in which keys may be pressed or released.
    if (KeyHeld(GameKey::F2) && s.teleportAvailable) SetTeleportPoint();
    if (KeyHeld(GameKey::F3) && s.teleportX != 0 && s.teleportY != 0) Teleport();
    if (KeyHeld(GameKey::F1)) OverviewMap();
    if (KeyHeld(GameKey::Esc)) QuitPrompt();
    if (KeyHeld(GameKey::P)) Pause();
    MoveGuards();
    if (s.quit) return;
    for (int frame = 1; frame <= FramesPerPass; ++frame) RunFrame(frame);
}

bool AttemptOver() { return LevelState.completed || LevelState.dead || LevelState.quit; }

void EndAttempt() {
    LevelStateRec& s = LevelState;
    RemoveKeyboardHandler();
    if (s.dead) {
        // Rufo is seen where he was caught, then vanishes.
        StartJingle(JingleDeath);
        s.dead = false;
        RenderView();
        Delay(700);
        s.dead = true;
        RenderView();
        Delay(1200);
    }
    if (s.completed) LevelCompleteSequence(PlayingLevel, DrawScore);
    SetKeyRepeat(1, 11);  // 500 ms, about 10.9 a second
    TraceAttemptEnd();
}

uint16_t PlayLevel(int level) {
    SetUpAttempt(level);
    do {
        RunPass();
    } while (!AttemptOver());
    EndAttempt();
    return LevelState.result;
}

}  // namespace rufo2
