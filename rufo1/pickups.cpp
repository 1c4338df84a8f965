// Pickups under Rufo's feet, the spikes, the energy that drains every 60 frames and freezes the
// Kelthars after a capsule, and the status line below the play area.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/pickups.h"

#include <cstdio>
#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tune.h"
#include "rufo1/level_screen.h"
#include "rufo1/sprites.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/level_map.h"
#include "world/tune_data.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

// The cell whose pickup Rufo takes: he stands on it with his left edge at most 4 pixels in.
// Its column and row, or false when he is not standing so.
bool PickupCell(uint8_t type, int* c, int* r) {
    const AttemptRec& s = Attempt;
    if (s.playerX % 16 > 4 || s.playerY % 16 != 8) return false;
    *c = leftColumn(s.playerX);
    *r = centreRow(s.playerY);
    return CellTypeAt(*c, *r) == type;
}

// What every pickup does after its own effect: the cell lowered by d and drawn as taken.
void TakePickup(int c, int r, uint8_t d) {
    AttemptRec& s = Attempt;
    s.picture = WalkPicture(s.playerX, s.facing);
    EraseSprite(1);
    SetCellValue(c, r, static_cast<uint8_t>(CellValue(c, r) - d));
    DrawBlock(static_cast<uint16_t>(16 * (c - 1)), static_cast<uint16_t>(16 * (r - 1)),
              s.collectedPicture);
    SaveSprite(1, s.playerX, s.playerY, CurrentPlayerPicture());
    StampFigure(s.playerX, s.playerY, CurrentPlayerPicture());
}

// The energy bar's rows.
constexpr int BarTop = 178, BarBottom = 184;

// The rows of the box that DrawScore clears, from column 220 to 299, and of its digits.
constexpr int ScoreTop = 182, ScoreBottom = 198;

// The score owed to the picture: its digits and the settings it is drawn by.
struct OwedScoreRec {
    char digits[16];
    DrawSettings settings;
};
OwedScoreRec OwedScore;

// Draws the owed score as DrawScore would have drawn it, the settings of the moment kept.
void DrawOwedScore() {
    const DrawSettings now = CurrentDrawSettings();
    RestoreDrawSettings(OwedScore.settings);
    FillRect(220, ScoreTop, 299, ScoreBottom);
    OutTextXY(220, ScoreBottom, OwedScore.digits);
    RestoreDrawSettings(now);
}

}  // namespace

void PickUpAmbrel() {
    int c, r;
    if (!PickupCell(TypeAmbrelFloor, &c, &r)) return;
    ++Attempt.ambrelCollected;
    StartJingle(JingleAmbrel);
    GameValues.score += 200;
    DrawScore();
    TakePickup(c, r, 8);
}

void PickUpCapsule() {
    int c, r;
    if (!PickupCell(TypeCapsuleFloor, &c, &r)) return;
    GameValuesRec& g = GameValues;
    StartJingle(JingleCapsule);
    g.energy = static_cast<uint16_t>(g.energy + 50);
    if (g.energy > 100) g.energy = 100;
    EnergyTick();
    g.score += 100;
    DrawScore();
    Attempt.freezeEnergy = g.energy;
    Attempt.guardsFrozen = true;
    TakePickup(c, r, 9);
}

void PickUpBonus() {
    int c, r;
    if (!PickupCell(TypeBonusFloor, &c, &r)) return;
    GameValues.score += 50;
    DrawScore();
    TakePickup(c, r, 12);
}

void SpikeTest() {
    const AttemptRec& s = Attempt;
    if (s.playerY % 16 != 8) return;
    if (s.jumping && s.jumpSpeed > 0) return;
    if (CellTypeAt(leftColumn(static_cast<uint16_t>(s.playerX + 5)), centreRow(s.playerY)) ==
        TypeSpikes)
        Die();
}

void EnergyTick() {
    AttemptRec& s = Attempt;
    GameValuesRec& g = GameValues;
    if (g.energy + ActiveGame().thawMargin < s.freezeEnergy) {
        s.guardsFrozen = false;
    }
    // Energy does not go below 0.
    if (g.energy > 0) --g.energy;
    if (g.energy != 0) {
        SetSolidFill(60);
        FillRect(50, BarTop, g.energy + 49, BarBottom);
    }
    SetSolidFill(0);
    FillRect(g.energy + 50, BarTop, g.energy + 51, BarBottom);
}

void DrawScore() {
    WaitInRetrace();
    // The digits as "%05ld" writes them, put together by hand: the count after a level draws
    // them hundreds of times.
    char digits[sizeof OwedScore.digits];
    long value = static_cast<long>(GameValues.score / 10);
    if (value < 0) {
        std::snprintf(digits, sizeof digits, "%05ld", value);
    } else {
        char reversed[16];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n < 5) reversed[n++] = '0';
        for (int k = 0; k < n; ++k) digits[k] = reversed[n - 1 - k];
        digits[n] = 0;
    }
    // The score is owed to the picture and drawn when something looks (or draws over its
    // rows), so that the count after a level draws only the last of its steps. A score owed
    // before is simply replaced when all it drew lies in the box this one clears.
    if (OwedPicture && !(OwedPicture == DrawOwedScore && std::strlen(OwedScore.digits) <= 5))
        SettlePicture();
    std::memcpy(OwedScore.digits, digits, sizeof digits);
    SetSolidFill(0);
    SetTextStyle(FontBitmap, DirHorizontal, 2);
    SetTextJustify(JustLeft, JustBottom);
    SetDrawColor(10);
    OwedScore.settings = CurrentDrawSettings();
    OwePicture(DrawOwedScore, ScoreTop, ScoreBottom);
}

void DrawStatusLine() {
    SetDrawColor(11);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustBottom);
    OutTextXY(0, 185, "Energy");
    SetTextStyle(FontTriplex, DirHorizontal, 3);
    OutTextXY(160, 195, "Score");
    DrawScore();
    // In the colour DrawScore left: 10.
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    OutTextXY(4, 195, "Lives");
    for (int i = 1; i < GameValues.lives; ++i)
        StampPicture(static_cast<uint16_t>(9 * i + 35), 184, PlayerPicture(7));
    SetTextStyle(FontBitmap, DirHorizontal, 2);
    SetTextJustify(JustLeft, JustBottom);
    SetDrawColor(10);
    OutTextXY(300, 198, "0");
}

}  // namespace rufo1
