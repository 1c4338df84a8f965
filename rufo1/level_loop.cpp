// The level loop of a single screen: an attempt runs in passes, each reading the keys once,
// moving Rufo and the Kelthars, then running eight frames. A frame is paced by its own waits: the
// retrace waits of every erase, the 3 ms extras for figures near the top, and a frame wait of
// 9 ms (18 ms on low energy) less those extras.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/level_loop.h"

#include <cstring>

#include "frontend/level_screens.h"
#include "frontend/screen_utils.h"
#include "frontend/status_prompts.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "rufo1/guards.h"
#include "rufo1/level_screen.h"
#include "rufo1/movement.h"
#include "rufo1/pickups.h"
#include "rufo1/screen.h"
#include "rufo1/sprites.h"
#include "rufo1/trace.h"
#include "world/attempt.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/tune_data.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

// Steps of Rufo's rise off the screen after a death, 10 pixels each.
constexpr int DeathRiseSteps = 33;

// One frame of the pass; frame is its number, 1..8.
void RunFrame(int& frame) {
    AttemptRec& s = Attempt;
    GameValuesRec& g = GameValues;

    // The glow of palette entry 72 swings there and back in 240 frames.
    if (s.frameCount % 8 == 0) PulseGlow(&s.glowLevel, &s.glowStep);
    CatchTest();
    PickUpAmbrel();
    PickUpCapsule();
    PickUpBonus();
    if (s.frameCount % 2 == 0 && s.jumping) JumpStep();
    if (s.frameCount % ActiveGame().energyFrames == 0) EnergyTick();
    if (g.energy == 0) {
        Die();
        EndPass(frame);
    }
    // In the air the lifts move every seventh frame, otherwise every eighth.
    if (s.jumping || s.falling) {
        if (s.frameCount % 7 == 0) MoveLifts();
    } else if (s.frameCount % 8 == 0) {
        MoveLifts();
    }
    if (s.frameCount % 2 == 0 && !s.jumping) Fall();
    // Dropped off the bottom of the screen: playerY of 164 or more.
    if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > ScreenRows) {
        Die();
        EndPass(frame);
    }
    if (s.ambrelCollected == s.ambrelTotal) {
        s.result = ResultCompleted;
        s.completed = true;
        EndPass(frame);
    }
    const int frameMs = g.energy < 10 ? 18 : 9;
    if (s.elapsed < frameMs) Delay(static_cast<unsigned>(frameMs - s.elapsed));
    s.elapsed = 0;
    SpikeTest();
    if (s.dead) EndPass(frame);
    ++s.frameCount;
    AwardExtraLife(DrawStatusLine);
    TraceFrame();
}

// Rufo rises off the top of the screen, 10 pixels a step.
void DeathRise() {
    const AttemptRec& s = Attempt;
    for (int j = 1; j <= DeathRiseSteps; ++j) {
        const uint16_t y = static_cast<uint16_t>(s.playerY - 10 * j);
        EraseSprite(1);
        SaveSprite(1, s.playerX, y, CurrentPlayerPicture());
        StampFigure(s.playerX, y, CurrentPlayerPicture());
        Delay(6);
    }
}

void SetUpFields() {
    AttemptRec& s = Attempt;
    // Every field afresh: the record of an attempt is new each time (saved backgrounds zero).
    std::memset(&s, 0, sizeof s);
    s.result = ResultCompleted;

    s.frameCount = 0;
    DrawStatusLine();
    if (!OpenBlockFile("BLOCKS")) FatalDiskError("BLOCKS");
    SetUpLifts();
    CountAmbrel();
    CloseBlockFile();
    SetUpGuards();
    PlacePlayer();
    s.glowStep = 1;
    s.glowLevel = 15;
    s.elapsed = 0;
}

// "Quit game (Y/N)?": yes ends the attempt with result 2.
void QuitPrompt() {
    if (!AskToQuit(DrawStatusLine)) return;
    Attempt.result = ResultQuit;
    Attempt.quit = true;
}

// The keys' part of a pass: Rufo's moves, the quit prompt and the pause from the pass's flags
// (rufo2 reads its prompt keys as they stand when their turn comes), then the Kelthars.
bool PassStart(const KeyFlagSet& k) {
    MoveByKeys(k);
    if (k.Has(GameKey::Esc)) QuitPrompt();
    if (k.Has(GameKey::P)) PauseGame(DrawStatusLine);
    MoveGuards();
    return !Attempt.quit;
}

// The game's end of the attempt: Rufo rising off the screen after a death, or the level's
// completion.
void End() {
    const AttemptRec& s = Attempt;
    if (s.dead) {
        StartJingle(JingleDeath);
        Delay(1000);
        DeathRise();
        Delay(500);
    }
    if (s.completed) LevelCompleteSequence(PlayingLevel, DrawScore);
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

void MoveByKeys(const KeyFlagSet& k) {
    AttemptRec& s = Attempt;
    if (!s.jumping) s.jumpDir = 0;
    if (k.Has(GameKey::Left) != k.Has(GameKey::Right) && !s.falling && !s.jumping) {
        if (k.Has(GameKey::Left))
            StepLeft();
        else
            StepRight();
        s.jumpDir = s.facing;
    }
    // A jump in the same pass as a step carries Rufo in that step's direction.
    if (k.Has(GameKey::Jump) && !s.falling && !s.jumping)
        StartJump();
    else if (!s.jumping)
        s.jumpDir = 0;
    if (k.Has(GameKey::Up) != k.Has(GameKey::Down) && !s.falling && !s.jumping) {
        if (k.Has(GameKey::Up))
            ClimbUp();
        else
            ClimbDown();
    }
}

void SetUpAttempt(int level) { world::SetUpAttempt(Steps, level); }

void RunPass() { world::RunPass(Steps); }

bool AttemptOver() { return Attempt.completed || Attempt.dead || Attempt.quit; }

void EndAttempt() { world::EndAttempt(Steps); }

uint16_t PlayLevel(int level) { return PlayAttempt(Steps, level); }

}  // namespace rufo1
