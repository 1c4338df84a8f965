// The overview map, the quit prompt and the pause: each stops the game while it waits; the
// timer tick and its jingles go on.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/prompts.h"

#include <cstdio>

#include "frontend/screen_utils.h"
#include "frontend/status_prompts.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "rufo2/level_state.h"
#include "rufo2/pickups.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/level_map.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo2 {

namespace {

// The colour of a cell on the overview map: ambrel green, capsules red, anything solid or
// climbable blue, the rest black.
uint8_t OverviewColour(uint8_t type) {
    if (type == TypeAmbrelFloor) return 10;
    if (type == TypeCapsuleFloor) return 12;
    switch (type) {
        case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
        case 15: case 16: case 17:
            return 1;
        default:
            return 0;
    }
}

// Waits until the Jump flag is as wanted, throwing away typed characters meanwhile (both change
// only at the keyboard interrupt).
void WaitForJump(bool held) {
    while (KeyHeld(GameKey::Jump) != held) {
        DrainTypedKeys();
        IdleToEvent();
    }
    DrainTypedKeys();
}

}  // namespace

void OverviewMap() {
    SettlePicture();
    SetSolidFill(0);
    FillRect(16, 16, 303, 159);
    for (int c = LevelMap.shape.firstColumn; c <= LastColumn(); ++c) {
        for (int r = LevelMap.shape.firstRow; r <= LastRow(); ++r) {
            const uint8_t colour = OverviewColour(CellTypeAt(c, r));
            if (colour != 0) VisiblePicture[PictureWidth * (20 + r) + 100 + c] = colour;
        }
    }
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustBottom);
    SetDrawColor(1);
    OutTextXY(160, 100, "\xDB - Wall/floor/ladder");
    SetDrawColor(10);
    OutTextXY(160, 110, "\xDB - Ambrel");
    SetDrawColor(12);
    OutTextXY(160, 120, "\xDB - Energy capsule");
    char line[64];
    std::snprintf(line, sizeof line, "%u collected out of %u!",
                  static_cast<unsigned>(Level.ambrelCollected),
                  static_cast<unsigned>(Level.ambrelTotal));
    SetDrawColor(13);
    OutTextXY(160, 135, line);
    SetDrawColor(9);
    OutTextXY(160, 150, "Press Jump to return to game");
    WaitForJump(true);
    WaitForJump(false);
}

void QuitPrompt() {
    if (!AskToQuit(DrawStatusLine)) return;
    Attempt.result = ResultQuit;
    Attempt.quit = true;
}

void Pause() { PauseGame(DrawStatusLine); }

}  // namespace rufo2
