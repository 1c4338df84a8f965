// The title show of both games. rufo2 prepares every banner unseen in its work picture, reveals
// it from the centre outwards and wipes it from the edges inwards, with the logo rising from the
// bottom between the banners; rufo1 shows the maker's label with the four portraits and then
// its title, whose upper half ripples from side to side. A key in any of the show's waits ends
// it: the key is used up, the picture dissolves and the start palette comes back.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/title.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "world/portraits.h"

using namespace platform;
using namespace world;

namespace frontend {

const char* const BannerRoles[5] = {"Programming", "Level design", "Graphics", "Graphics",
                                    "Graphics"};
// The first contributor programmed and laid out the levels; the other three drew.
const int BannerContributors[5] = {1, 1, 2, 3, 4};

namespace {

// Rows of the banner band in the work picture, and the picture rows it is shown at.
constexpr int BandRows = 81;
constexpr int BandTop = 60;
// Picture rows 40..94 of rufo1's title, saved whole for the ripple.
constexpr int RippleTop = 40, RippleRows = 55;
uint8_t rippleRows[RippleRows * PictureWidth];

uint8_t SkyTint(int, int y) { return static_cast<uint8_t>(128 + SkyColour(y)); }

// Every pixel of rows 0..last gets the sky colour of its row.
void PaintSky(int last) {
    SettlePicture();
    for (int y = 0; y <= last; ++y)
        std::memset(VisiblePicture + PictureWidth * y, SkyColour(y), PictureWidth);
}

// Palette entries 0..254 black and entry 255 black: nothing drawn now is seen.
void BlackPalette() {
    std::memset(RampTable, 0, sizeof RampTable);
    LoadPaletteBlock(0, 255);
    SetPaletteEntry(255, 0, 0, 0);
}

// Entries 1..63 a red scale (entry k = (k - 1, 0, 0)) for the sky, entries 128..191 a grey
// scale for the tinted texts; entry 0 stays black.
void BannerPalette() {
    for (int k = 1; k <= 63; ++k) SetRampEntry(k - 1, static_cast<uint8_t>(k - 1), 0, 0);
    LoadPaletteBlock(1, 63);
    for (int i = 0; i < 64; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        SetRampEntry(i, v, v, v);
    }
    LoadPaletteBlock(128, 64);
}

// A wait of the show: n times m ms, true as soon as a key is waiting.
bool KeyDuring(int n, unsigned m) {
    for (int i = 0; i < n; ++i) {
        if (KeyWaiting()) return true;
        Delay(m);
    }
    return false;
}

// The end of a show that a key cut short.
void EndShow() {
    ReadWholeKey();
    DissolveToBlack();
    RestoreStartPalette();
}

// One banner prepared, revealed and held for two seconds; true when a key ended the show.
bool ShowBanner(const char* text) {
    PrepareBanner(text);
    RevealBanner();
    return KeyDuring(100, 20);
}

// The logo built unseen, then risen from the bottom and held; true when a key ended the show.
bool ShowLogo() {
    SettlePicture();
    uint8_t* work = *FrontEnd().workPicture;
    BlackPalette();
    PaintSky(150);
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    OutTextXY(160, 23, "Rufo's");
    OutTextXY(161, 23, "Rufo's");
    OutTextXY(160, 70, "Kelthar");
    OutTextXY(160, 117, "ADVENTURE II");
    TintMarked(50, 0, 270, 50, SkyTint);
    TintMarked(60, 50, 260, 100, SkyTint);
    TintMarked(50, 100, 270, 170, SkyTint);
    std::memcpy(work, VisiblePicture, PictureBytes);
    DissolveToBlack();  // unseen: the palette is black
    BannerPalette();
    for (int p = 1; p <= 58; ++p) {
        std::memcpy(VisiblePicture + PictureWidth * (200 - 3 * p), work,
                    static_cast<size_t>(PictureWidth) * 3 * p);
        if (KeyWaiting()) return true;
        Delay(10);
    }
    if (KeyDuring(140, 20)) return true;
    DissolveToBlack();
    return false;
}

}  // namespace

bool Rufo2Show() {
    if (ShowBanner("QUADRAMOUNT")) return true;
    WipeBanner();
    if (ShowBanner("PRESENTS")) return true;
    WipeBanner();
    if (ShowLogo()) return true;
    if (ShowBanner("\"Rufo does it again...\"")) return true;
    WipeBanner();
    for (int i = 0; i < 5; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s: %s", BannerRoles[i],
                      ContributorNames[BannerContributors[i] - 1]);
        if (ShowBanner(text)) return true;
        WipeBanner();
    }
    if (ShowBanner("Enjoy yourself !!!")) return true;
    WipeBanner();
    RestoreStartPalette();
    return false;
}

namespace {

// rufo1's label page: the maker's name over a gradient, grey, bright on the left.
uint8_t MakerTint(int x, int) { return static_cast<uint8_t>((63 - (x - 100) / 3) & 0xFF); }
uint8_t PresentsTint(int x, int) { return static_cast<uint8_t>(63 - (x - 170) / 3); }
// rufo1's title: the lower words in the second ramp, "Rufo's" in the first.
uint8_t LowerTitleTint(int, int y) { return static_cast<uint8_t>(192 + (y - 80) / 3); }
uint8_t UpperTitleTint(int, int y) { return static_cast<uint8_t>(128 + (y - 40)); }

}  // namespace

bool Rufo1Show() {
    SettlePicture();
    // Page 1: the label, built in a black palette and shown at once.
    ClearPicture();
    SetPaletteEntry(255, 0, 0, 0);
    std::memset(RampTable, 0, sizeof RampTable);
    LoadPaletteBlock(0, 256);
    for (int y = 0; y <= 190; ++y)
        std::memset(VisiblePicture + PictureWidth * y, 128 + y / 3, PictureWidth);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    SetTextJustify(JustLeft, JustCentre);
    SetDrawColor(0);
    OutTextXY(109, 19, "Quadramount");
    OutTextXY(109, 20, "Quadramount");
    OutTextXY(110, 19, "Quadramount");
    OutTextXY(169, 54, "presents");
    OutTextXY(169, 55, "presents");
    OutTextXY(170, 54, "presents");
    SetDrawColor(255);
    OutTextXY(110, 20, "Quadramount");
    OutTextXY(170, 55, "presents");
    TintMarked(100, 10, 300, 40, MakerTint);
    TintMarked(170, 41, 300, 77, PresentsTint);
    DrawPortrait(4, 1, 1);
    DrawPortrait(3, 71, 40);
    DrawPortrait(2, 141, 79);
    DrawPortrait(1, 211, 118);
    for (int i = 0; i < 64; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        SetRampEntry(i, v, v, v);
    }
    LoadPaletteBlock(0, 64);
    for (int i = 0; i < 64; ++i) SetRampEntry(i, 63, 0, static_cast<uint8_t>(63 - i));
    LoadPaletteBlock(128, 64);
    if (KeyDuring(200, 20)) return true;
    DissolveToBlack();

    // Page 2: the title, drawn in sight.
    for (int i = 0; i < 64; ++i) SetRampEntry(i, 63, static_cast<uint8_t>(63 - i), 0);
    LoadPaletteBlock(128, 64);
    for (int i = 0; i < 63; ++i) SetRampEntry(i, 0, static_cast<uint8_t>(63 - i), 63);
    LoadPaletteBlock(192, 63);
    SetPaletteEntry(255, 0, 0, 0);
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 7);
    OutTextXY(160, 60, "Rufo's");
    OutTextXY(161, 60, "Rufo's");
    OutTextXY(160, 61, "Rufo's");
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    OutTextXY(160, 120, "Kelthar");
    OutTextXY(160, 160, "ADVENTURE");
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(160, 190, "(Part 1)");
    TintMarked(60, 100, 260, 195, LowerTitleTint);
    TintMarked(60, 40, 260, 95, UpperTitleTint);
    std::memcpy(rippleRows, VisiblePicture + PictureWidth * RippleTop, sizeof rippleRows);

    // The ripple: each saved row goes back as 320 bytes from (shift, y), so that a row shifted
    // right carries its end into the start of the next row and one shifted left its start into
    // the end of the row above, as one straight copy into the picture does.
    double phase = 3.14159265358979323846;
    for (int f = 1; f <= 150; ++f) {
        phase += 0.2;
        double phi = phase;
        int amplitude = f < 75 ? f / 4 : (150 - f) / 4;
        for (int y = RippleTop; y < RippleTop + RippleRows; ++y) {
            phi += 0.01;
            int shift = static_cast<int>(std::sin(y / 30.0 + phi) * amplitude);
            std::memcpy(VisiblePicture + PictureWidth * y + shift,
                        rippleRows + PictureWidth * (y - RippleTop), PictureWidth);
        }
        if (KeyWaiting()) return true;
        Delay(10);
    }
    DissolveToBlack();
    RestoreStartPalette();
    return false;
}

namespace {

}  // namespace

uint8_t SkyColour(int y) {
    static uint8_t table[PictureHeight];
    static bool made = false;
    if (!made) {
        made = true;
        for (int r = 0; r < PictureHeight; ++r)
            table[r] = static_cast<uint8_t>(std::trunc(31.0 * std::sin(r / 7.5 + 4.2) + 32.0));
    }
    return table[y];
}

void PrepareBanner(const char* text) {
    SettlePicture();
    BlackPalette();
    PaintSky(50);
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetUserCharSize(2, 3, 1, 1);
    SetTextStyle(FontTriplex, DirHorizontal, UserCharSize);
    OutTextXY(160, 23, text);
    TintMarked(0, 0, 319, 50, SkyTint);
    std::memcpy(*FrontEnd().workPicture, VisiblePicture, PictureBytes);
    ClearPicture();
    BannerPalette();
}

void RevealBanner() {
    SettlePicture();
    const uint8_t* work = *FrontEnd().workPicture;
    for (int i = 0; i < 160; ++i) {
        for (int j = 0; j < BandRows; ++j) {
            uint8_t* row = VisiblePicture + PictureWidth * (BandTop + j);
            row[160 + i] = work[PictureWidth * j + 160 + i];
            row[160 - i] = work[PictureWidth * j + 160 - i];
        }
        Delay(3);
    }
}

void WipeBanner() {
    SettlePicture();
    for (int n = 159; n >= 0; --n) {
        for (int y = BandTop; y < BandTop + BandRows; ++y) {
            VisiblePicture[PictureWidth * y + 160 + n] = 0;
            VisiblePicture[PictureWidth * y + 160 - n] = 0;
        }
        Delay(3);
    }
}

void TitleSequence() {
    bool cut = ServedStyle().titleShow();
    if (cut) EndShow();
}

}  // namespace frontend
