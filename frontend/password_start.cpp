// The password start of both games: the typed line is stripped of its blanks, upper-cased and
// compared with every level's password; the game then starts at the level found.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/password_start.h"

#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/screen_utils.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace frontend {

namespace {

// The texts: yellow to magenta down their rows.
uint8_t PasswordTint(int, int y) { return static_cast<uint8_t>(128 + (y - 30)); }

}  // namespace

int PasswordLevel(const char* typed) {
    char word[21];
    int n = 0;
    for (const char* p = typed; *p && n < 20; ++p) {
        if (*p == ' ') continue;
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        word[n++] = c;
    }
    word[n] = 0;
    if (n == 0) return 0;
    int level = 1;
    for (int l = 1; l <= FrontEnd().maps.levels; ++l)
        if (std::strcmp(word, FrontEnd().password(l)) == 0) level = l;
    return level;
}

void PasswordStart() {
    if (FrontEnd().backdrop) FrontEnd().backdrop();
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 2);
    OutTextXY(160, 40, "START WITH PASSWORD!");
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(160, 70, "Enter level password:");
    for (int i = 0; i < 64; ++i)
        SetRampEntry(i, 63, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i));
    LoadPaletteBlock(128, 64);
    TintMarked(30, 30, 289, 100, PasswordTint);

    DrainTypedKeys();
    char typed[21];
    EnterText(typed);
    const int level = PasswordLevel(typed);
    DissolveToBlack();
    if (level == 0) return;
    GameValues.startLevel = static_cast<uint16_t>(level);
    FrontEnd().playGame();
}

}  // namespace frontend
