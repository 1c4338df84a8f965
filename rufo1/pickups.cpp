// Pickups under Rufo's feet, the spikes, the energy that drains every 60 frames and freezes the
// Kelthars after a capsule, and the status line below the play area.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/pickups.h"

#include <cstdio>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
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
    SetSolidFill(0);
    FillRect(220, 182, 299, 198);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05ld", static_cast<long>(GameValues.score / 10));
    SetTextStyle(FontBitmap, DirHorizontal, 2);
    SetTextJustify(JustLeft, JustBottom);
    SetDrawColor(10);
    OutTextXY(220, 198, digits);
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
