// The level loop: an attempt runs in passes, each reading the keys once, moving Rufo and the
// Kelthars, then running eight frames of gravity, jumps, lifts, pickups, hazards and energy,
// with one view per pass paced by the timer tick.
// SPDX-License-Identifier: GPL-2.0-or-later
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
#include "world/attempt.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/level_map.h"
#include "frontend/level_screens.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo2 {

bool PaceByTick = true;

namespace {

// A hazard that kills Rufo.
void Die() {
    Attempt.result = ResultDied;
    Attempt.dead = true;
    TakeLife();
}

// One frame of the pass; frame is its number, 1..8.
void RunFrame(int& frame) {
    LevelRec& s = Level;
    GameValuesRec& g = GameValues;

    // The glow of palette entry 72 swings every 30 passes.
    if (Attempt.frameCount % 8 == 0) PulseGlow(&Attempt.glowLevel, &Attempt.glowStep);
    CatchTest();
    PickUpAmbrel();
    PickUpCapsule();
    PickUpBonus();
    if (Attempt.frameCount % 2 == 0 && Attempt.jumping) JumpStep();
    if (Attempt.frameCount % ActiveGame().energyFrames == 0) EnergyTick();
    if (g.energy == 0) {
        Die();
        EndPass(frame);
    }
    if (Attempt.frameCount % 6 == 0) MoveLifts();
    if (Attempt.frameCount % 2 == 0 && !Attempt.jumping) Fall();
    // Dropped off the bottom of the map: playerY of 1044 or more.
    if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > LastRow()) {
        Die();
        EndPass(frame);
    }
    if (s.ambrelCollected == s.ambrelTotal) {
        Attempt.result = ResultCompleted;
        Attempt.completed = true;
        EndPass(frame);
    }
    if (frame == 1) {
        if (PaceByTick) {
            while (TickCount() < 2) IdleToEvent();
        }
        ResetTickCount();
        RenderView();
    }
    SpikeTest();
    if (Attempt.dead) EndPass(frame);
    ++Attempt.frameCount;
    AwardExtraLife(DrawStatusLine);
    TraceFrame();
}

void SetUpFields() {
    LevelRec& s = Level;
    Attempt = AttemptRec{};  // every field afresh, the glow at its start and every effect slot free
    DrawStatusLine();
    DrawFrameBorder();
    // A restart after a death keeps the lifts, the ambrel, the Kelthars and Rufo's place.
    if (!s.restart) {
        SetUpLifts();
        CountAmbrel();
        SetUpGuards();
        PlacePlayer();
    }
}

// The keys' part of a pass: Rufo's moves, then the other keys as they stand when their turn
// comes (a teleport or a prompt before them lets time pass, in which keys may be pressed or
// released; rufo1 reads its two from the pass's flags), then the Kelthars.
bool PassStart(const KeyFlagSet& keys) {
    LevelRec& s = Level;
    MoveByKeys(keys);
    if (KeyHeld(GameKey::F2) && s.teleportAvailable) SetTeleportPoint();
    if (KeyHeld(GameKey::F3) && s.teleportX != 0 && s.teleportY != 0) Teleport();
    if (KeyHeld(GameKey::F1)) OverviewMap();
    if (KeyHeld(GameKey::Esc)) QuitPrompt();
    if (KeyHeld(GameKey::P)) Pause();
    MoveGuards();
    return !Attempt.quit;
}

// The game's end of the attempt: Rufo seen where he was caught, then vanishing; or the level's
// completion.
void End() {
    if (Attempt.dead) {
        StartJingle(JingleDeath);
        Attempt.dead = false;
        RenderView();
        Delay(700);
        Attempt.dead = true;
        RenderView();
        Delay(1200);
    }
    SettlePicture();  // no view is owed beyond the attempt
    if (Attempt.completed) LevelCompleteSequence(PlayingLevel, DrawScore);
}

uint16_t Result() { return Attempt.result; }

const AttemptRules Steps = {
    .setUp = SetUpFields,
    .passStart = PassStart,
    .frame = RunFrame,
    .over = AttemptOver,
    .end = End,
    .result = Result,
};

}  // namespace

void MoveByKeys(const KeyFlagSet& keys) {
    LevelRec& s = Level;
    if (!Attempt.jumping) Attempt.jumpDir = 0;
    if (keys.Has(GameKey::Left) != keys.Has(GameKey::Right) && !Attempt.falling && !Attempt.jumping) {
        if (keys.Has(GameKey::Left))
            StepLeft();
        else
            StepRight();
        Attempt.jumpDir = s.facing;
    }
    // A jump in the same pass as a step carries Rufo in that step's direction.
    if (keys.Has(GameKey::Jump) && !Attempt.falling && !Attempt.jumping)
        StartJump();
    else if (!Attempt.jumping)
        Attempt.jumpDir = 0;
    const bool up = keys.Has(GameKey::Up), down = keys.Has(GameKey::Down);
    if (up && !down && !Attempt.falling && !Attempt.jumping) ClimbUp();
    if (down && !up && !Attempt.falling && !Attempt.jumping) ClimbDown();
}

void SetUpAttempt(int level) { world::SetUpAttempt(Steps, level); }

void RunPass() { world::RunPass(Steps); }

bool AttemptOver() { return Attempt.completed || Attempt.dead || Attempt.quit; }

void EndAttempt() { world::EndAttempt(Steps); }

uint16_t PlayLevel(int level) { return PlayAttempt(Steps, level); }

}  // namespace rufo2
