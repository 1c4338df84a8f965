// What Rufo collects and what it gives him, the energy that drains, the status line under the
// view, and the teleport with its closing and opening wipes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/pickups.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/tune_data.h"
#include "rufo2/level_state.h"
#include "rufo2/run_buffers.h"
#include "world/blocks.h"
#include "rufo2/view.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace rufo2 {

namespace {

// Effect blocks of the three pickups.
constexpr uint8_t AmbrelEffect = 14, CapsuleEffect = 13, BonusEffect = 15;

// True when Rufo stands roughly aligned with a column on a cell of the given type.
bool OnPickup(uint8_t type) {
    const LevelRec& s = Level;
    if (s.playerX % 16 > 4 || s.playerY % 16 != 8) return false;
    return CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)) == type;
}

// Lowers the value of the cell under Rufo's feet.
void LowerCell(uint8_t by) {
    const LevelRec& s = Level;
    const int c = leftColumn(s.playerX), r = centreRow(s.playerY);
    SetCellValue(c, r, static_cast<uint8_t>(CellValue(c, r) - by));
}

// Starts a rising picture where Rufo took something; with every slot busy none is shown.
void StartEffect(uint8_t block) {
    LevelRec& s = Level;
    const int slot = FindFreeEffect();
    if (slot == 0) return;
    PickupEffect& e = Attempt.effects[slot];
    e.free = false;
    e.x = s.playerX;
    e.y = s.playerY;
    e.age = 0;
    e.block = block;
}

// One row of the picture from x 16 to 303 in one colour.
void FillViewRow(int y, uint8_t colour) {
    SettlePicture();
    std::memset(VisiblePicture + PictureWidth * y + 16, colour, 288);
}

// One row of the view from BackBuffer to the picture, x 16 to 303.
void CopyViewRow(int y) {
    SettlePicture();
    std::memcpy(VisiblePicture + PictureWidth * y + 16, BackBuffer + PictureWidth * y + 16, 288);
}

// A tone unless the sound is off.
void Tone(unsigned hz) {
    if (!SoundOff()) Sound(hz);
}

// The closing wipe in one colour: rows from the view's top and bottom edges to its middle.
void CloseWipe(uint8_t colour, int base) {
    for (int k = 72; k >= 0; --k) {
        FillViewRow(88 - k, colour);
        FillViewRow(87 + k, colour);
        Tone(static_cast<unsigned>((base - k) * 2));
        Delay(6);
    }
}

}  // namespace

int FindFreeEffect() {
    for (int i = 1; i <= EffectSlots; ++i)
        if (Attempt.effects[i].free) return i;
    return 0;
}

void PickUpAmbrel() {
    if (!OnPickup(TypeAmbrelFloor)) return;
    StartEffect(AmbrelEffect);
    ++Level.ambrelCollected;
    StartJingle(JingleAmbrel);
    GameValues.score += 200;
    DrawScore();
    LowerCell(8);
}

void PickUpCapsule() {
    if (!OnPickup(TypeCapsuleFloor)) return;
    LevelRec& s = Level;
    GameValuesRec& g = GameValues;
    StartEffect(CapsuleEffect);
    StartJingle(JingleCapsule);
    s.teleportAvailable = true;
    DrawStatusLine();
    g.energy = static_cast<uint16_t>(g.energy + 50);
    if (g.energy > 100) g.energy = 100;
    EnergyTick();
    g.score += 100;
    DrawScore();
    Attempt.freezeEnergy = g.energy;
    Attempt.guardsFrozen = true;
    LowerCell(9);
}

void PickUpBonus() {
    if (!OnPickup(TypeBonusFloor)) return;
    StartEffect(BonusEffect);
    GameValues.score += 50;
    DrawScore();
    LowerCell(12);
}

void EnergyTick() {
    GameValuesRec& g = GameValues;
    if (g.energy + ActiveGame().thawMargin < Attempt.freezeEnergy) {
        Attempt.guardsFrozen = false;
    }
    // Energy stops at 0 (setting the teleport point at energy 1 must not wrap it round); the
    // level loop notices 0 in the same frame.
    if (g.energy > 0) --g.energy;
    if (g.energy > 0) {
        SetSolidFill(60);
        FillRect(50, 178, g.energy + 49, 184);
    }
    SetSolidFill(0);
    FillRect(g.energy + 50, 178, g.energy + 51, 184);
}

void DrawScore() {
    WaitInRetrace();
    SetSolidFill(0);
    FillRect(220, 182, 299, 198);
    SetTextStyle(FontBitmap, DirHorizontal, 2);
    SetTextJustify(JustLeft, JustBottom);
    SetDrawColor(10);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05ld", static_cast<long>(GameValues.score / 10));
    OutTextXY(220, 198, digits);
}

void DrawStatusLine() {
    SetSolidFill(0);
    FillRect(153, 187, 160, 195);
    SetTextJustify(JustLeft, JustBottom);
    if (Level.teleportAvailable) {
        SetTextStyle(FontBitmap, DirHorizontal, 1);
        SetDrawColor(15);
        OutTextXY(153, 195, "T");
    }
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetDrawColor(11);
    OutTextXY(0, 185, "Energy");
    SetTextStyle(FontTriplex, DirHorizontal, 3);
    SetDrawColor(11);
    OutTextXY(160, 195, "Score");
    DrawScore();
    // In the colour DrawScore left: 10.
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustBottom);
    OutTextXY(4, 195, "Lives");
    for (int i = 1; i < GameValues.lives; ++i)
        StampPicture(static_cast<uint16_t>(9 * i + 35), 184, PlayerPicture(7));
    SetTextStyle(FontBitmap, DirHorizontal, 2);
    OutTextXY(300, 198, "0");
}

void SetTeleportPoint() {
    LevelRec& s = Level;
    s.teleportAvailable = false;
    DrawStatusLine();
    EnergyTick();
    s.teleportX = s.playerX;
    s.teleportY = s.playerY;
    StartJingle(JingleAmbrel);
}

void Teleport() {
    LevelRec& s = Level;
    s.playerX = s.teleportX;
    s.playerY = s.teleportY;
    SetSpeakerHeld(true);
    CloseWipe(15, 73);
    CloseWipe(7, 146);
    Attempt.suppressPresent = true;
    RenderView();
    Attempt.suppressPresent = false;
    for (int k = 72; k >= 0; --k) {
        CopyViewRow(88 - k);
        CopyViewRow(87 + k);
        Tone(static_cast<unsigned>((219 - k) * 2));
        Delay(6);
    }
    SetSpeakerHeld(false);
    NoSound();
}

}  // namespace rufo2
