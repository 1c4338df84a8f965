// rufo1 as the player bot plays it: each operation of the planner's rules record done by the
// game's own functions on the attempt's record, the game values and the screen's map.
#include "tools/playbot_rufo1.h"

#include <cstring>

#include "platform/tune.h"
#include "rufo1/guards.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "rufo1/movement.h"
#include "rufo1/pickups.h"
#include "rufo1/screen.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace rufo1;

namespace tools::playbot {

namespace {

// Frames in a pass, and between two moves of a lift while Rufo stands.
constexpr int PassFrames = 8;
constexpr int LiftFrames = 8;
// Rows of the map as it is stored (the row above the screen included) and the offset of cell
// (1, 1) in it: the planner numbers cells from (1, 1) with this many rows a column.
constexpr int StoredRows = ScreenRows + 1;
constexpr int FirstCell = StoredRows * 1 + 1;

// What PlayGame does before the first attempt at a level of a new game: the game's values, the
// level's map and the build-up of its screen (whose random draws come before the lifts'), then
// the attempt's set-up.
void SetUpFirstAttempt(int level) {
    GameValuesRec& g = GameValues;
    g.lives = Rufo1Rules.startLives;
    g.score = 0;
    g.lastLifeScore = 0;
    InGame = true;
    g.energy = 100;
    LoadLevelMap(level + 1);  // record 1 is the front end's frame
    BuildScreen();
    SetUpAttempt(level);
}

// The bot's key bits as the set of game keys held.
KeyFlagSet HeldKeys(uint8_t keys) {
    KeyFlagSet held{0};
    held.Set(GameKey::Left, (keys & KeyLeft) != 0);
    held.Set(GameKey::Right, (keys & KeyRight) != 0);
    held.Set(GameKey::Up, (keys & KeyUp) != 0);
    held.Set(GameKey::Down, (keys & KeyDown) != 0);
    held.Set(GameKey::Jump, (keys & KeyJump) != 0);
    return held;
}

// One pass of the game with the key flags as the keyboard handler would leave them with these
// keys held.
void Pass(uint8_t keys) {
    WriteKeyFlags(HeldKeys(keys));
    RunPass();
}

// One pass of Rufo's own rules: the keys' moves as RunPass makes them, then the frames without
// the Kelthars, the energy and the pickups themselves; notes the ambrel and capsule cells he
// stands on. False when he dies (spikes, the bottom of the screen). A pass begins at a frame
// count that is a multiple of 8, so the frame's number in the pass stands for the count's
// parity; in the air the lifts move every seventh frame, which the frame in the pass only
// approximates.
bool OwnMovesPass(uint8_t keys, int16_t pick[2]) {
    LevelScreenRec& s = LevelScreen;
    pick[0] = pick[1] = -1;
    MoveByKeys(HeldKeys(keys));
    for (int f = 0; f < PassFrames; ++f) {
        if (s.playerX % 16 <= 4 && s.playerY % 16 == 8) {
            const int c = leftColumn(s.playerX), r = centreRow(s.playerY);
            const uint8_t t = CellTypeAt(c, r);
            if ((t == TypeAmbrelFloor || t == TypeCapsuleFloor) && c >= 1 && c <= ScreenColumns && r >= 1 &&
                r <= ScreenRows) {
                const int16_t i = static_cast<int16_t>(StoredRows * (c - 1) + (r - 1));
                if (pick[0] < 0)
                    pick[0] = i;
                else if (pick[0] != i && pick[1] < 0)
                    pick[1] = i;
            }
        }
        if (f % 2 == 0 && s.jumping) JumpStep();
        if (s.liftCount > 0 && (s.jumping || s.falling ? f % 7 == 0 : f == 0)) MoveLifts();
        if (f % 2 == 0 && !s.jumping) Fall();
        if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > ScreenRows) return false;
        SpikeTest();
        if (s.dead) return false;
    }
    return true;
}

PlayStatus Status() {
    const LevelScreenRec& s = LevelScreen;
    PlayStatus p;
    p.frameCount = s.frameCount;
    p.dead = s.dead;
    p.completed = s.completed;
    p.energy = GameValues.energy;
    p.lives = GameValues.lives;
    p.score = GameValues.score;
    p.ambrel = s.ambrelCollected;
    p.ambrelTotal = s.ambrelTotal;
    p.guardsFrozen = s.guardsFrozen;
    p.freezeEnergy = s.freezeEnergy;
    return p;
}

// Rufo's state as the attempt holds it after a pass: the jump's fields only in a jump, the
// lift only when he stands on it.
Micro Player() {
    const LevelScreenRec& s = LevelScreen;
    Micro m;
    m.x = s.playerX;
    m.y = s.playerY;
    m.falling = s.falling;
    m.climbing = s.climbing;
    m.jumping = s.jumping;
    m.jumpSpeed = s.jumping ? s.jumpSpeed : 0;
    m.jumpDir = s.jumping ? static_cast<int8_t>(s.jumpDir) : 0;
    m.jumpPhase = 0;
    m.lift = (s.climbing || s.jumping || s.falling) ? 0 : s.ridingLift;
    return m;
}

void PlacePlayer(const Micro& m) {
    LevelScreenRec& s = LevelScreen;
    s.playerX = m.x;
    s.playerY = m.y;
    s.falling = m.falling;
    s.climbing = m.climbing;
    s.jumping = m.jumping;
    s.jumpSpeed = m.jumpSpeed;
    s.jumpDir = m.jumpDir;
    s.ridingLift = m.lift;
    s.facing = 1;
    s.dead = false;
}

int LiftCount() { return LevelScreen.liftCount; }

BotLift ReadLift(int i) {
    const Lift& l = LevelScreen.lifts[i];
    BotLift b;
    b.x = l.x;
    b.y = l.y;
    b.topY = l.topY;
    b.bottomY = l.bottomY;
    b.speed = l.speed;
    return b;
}

void SetLift(int i, const BotLift& b) {
    Lift& l = LevelScreen.lifts[i];
    l.x = b.x;
    l.y = b.y;
    l.topY = b.topY;
    l.bottomY = b.bottomY;
    l.speed = b.speed;
}

int GuardCount() { return LevelScreen.guardCount; }

BotGuard ReadGuard(int i) {
    const Guard& g = LevelScreen.guards[i];
    BotGuard b;
    b.x = g.x;
    b.y = g.y;
    b.step = g.step;
    return b;
}

// The saved state: the attempt as it saves itself, then the game values.
size_t StateBytes() { return LevelScreenSavedBytes() + sizeof(GameValuesRec); }

void SaveState(uint8_t* out) {
    SaveLevelScreen(out);
    std::memcpy(out + LevelScreenSavedBytes(), &GameValues, sizeof(GameValuesRec));
}

void RestoreState(const uint8_t* in) {
    RestoreLevelScreen(in);
    std::memcpy(&GameValues, in + LevelScreenSavedBytes(), sizeof(GameValuesRec));
}

uint8_t GoalKind(uint8_t value) {
    const uint8_t t = CellType(value);
    if (t == TypeAmbrelFloor) return GoalAmbrel;
    if (t == TypeCapsuleFloor) return GoalCapsule;
    return GoalNone;
}

int LeftColumn(uint16_t x) { return leftColumn(x); }
int TopRow(uint16_t y) { return topRow(y); }
int CentreColumn(uint16_t x) { return centreColumn(x); }
int CentreRow(uint16_t y) { return centreRow(y); }

// The cell by its type ('!' for the top of a lift's track).
char CellGlyph(int c, int r) {
    static const char glyph[18] = {'.', '.', '^', 'u', 'H', '=', '+', 'F', '|',
                                   '#', '#', 'S', '+', 'a', 'e', '#', '#', 'b'};
    if (CellValue(c, r) == LiftStopValue) return '!';
    const uint8_t t = CellTypeAt(c, r);
    return t < sizeof glyph ? glyph[t] : '?';
}

}  // namespace

const PlayRules Rufo1PlayRules = {
    .passFrames = PassFrames,
    .liftFrames = LiftFrames,
    .columns = ScreenColumns,
    .rows = StoredRows,
    .cells = LevelMap.cells + FirstCell,
    .setUpAttempt = SetUpFirstAttempt,
    .pass = Pass,
    .ownMovesPass = OwnMovesPass,
    .attemptOver = AttemptOver,
    .status = Status,
    .player = Player,
    .placePlayer = PlacePlayer,
    .liftCount = LiftCount,
    .lift = ReadLift,
    .setLift = SetLift,
    .moveLifts = MoveLifts,
    .guardCount = GuardCount,
    .guard = ReadGuard,
    .stateBytes = StateBytes,
    .saveState = SaveState,
    .restoreState = RestoreState,
    .goalKind = GoalKind,
    .leftColumn = LeftColumn,
    .topRow = TopRow,
    .centreColumn = CentreColumn,
    .centreRow = CentreRow,
    .cellGlyph = CellGlyph,
};

}  // namespace tools::playbot
