// The drawing operations of the BGI-style graphics component on the visible picture: clear,
// colours, solid bars, outlines, and opening and closing the display. The text
// operations live in text.cpp.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/graph.h"

#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/picture.h"

namespace platform {

namespace {
uint8_t drawColour = 15;
uint8_t fillColour = 15;
bool graphOpen = false;
// Set by RegisterDriverName and read by RegisterBuiltinDriver, so the name has to be registered
// first.
bool driverRegistered = false;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void HLine(int x1, int x2, int y, uint8_t c) {
    if (y < 0 || y >= PictureHeight) return;
    if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
    }
    // Spans wholly outside must be dropped before clamping: -20..-5 would otherwise clamp to 0..0
    // and paint a pixel in column 0.
    if (x2 < 0 || x1 >= PictureWidth) return;
    x1 = Clamp(x1, 0, PictureWidth - 1);
    x2 = Clamp(x2, 0, PictureWidth - 1);
    std::memset(VisiblePicture + PictureWidth * y + x1, c, static_cast<size_t>(x2 - x1 + 1));
}

void VLine(int x, int y1, int y2, uint8_t c) {
    if (x < 0 || x >= PictureWidth) return;
    if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    // Only the rows inside the picture are walked, so y1 = -3, y2 = 2 draws rows 0 to 2.
    for (int y = (y1 < 0 ? 0 : y1); y <= y2 && y < PictureHeight; ++y) {
        VisiblePicture[PictureWidth * y + x] = c;
    }
}
}  // namespace

void ClearPicture() {
    // Drawing still owed is settled first, so that it cannot land later on the cleared picture.
    SettlePicture();
    std::memset(VisiblePicture, 0, PictureBytes);
}

void SetDrawColor(uint8_t c) { drawColour = c; }

uint8_t DrawColor() { return drawColour; }

void SetSolidFill(uint8_t c) { fillColour = c; }

uint8_t FillColor() { return fillColour; }

void FillRect(int x1, int y1, int x2, int y2) {
    // The settling call and the loop both need the rows in ascending order; HLine orders x itself
    // and skips rows off the picture.
    if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    SettlePictureRows(y1, y2);
    for (int y = y1; y <= y2; ++y) HLine(x1, x2, y, fillColour);
}

void OutlineRect(int x1, int y1, int x2, int y2) {
    // Only the settling call needs sorted rows here, as HLine and VLine accept their ends in
    // either order.
    SettlePictureRows(y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1);
    HLine(x1, x2, y1, drawColour);
    HLine(x1, x2, y2, drawColour);
    VLine(x1, y1, y2, drawColour);
    VLine(x2, y1, y2, drawColour);
}

int RegisterDriverName(const char* name) {
    if (std::strcmp(name, "VGA256") != 0) return -1;
    driverRegistered = true;
    return 10;  // the first installable driver number, as the component hands it back
}

int RegisterBuiltinDriver() { return driverRegistered ? 0 : -1; }

int RegisterBuiltinFont(int font) { return (font == 1 || font == 2) ? font : -1; }

int DetectDisplay() { return DisplayVga; }

int OpenGraph(int driver, int mode, const char*) {
    // A failed RegisterDriverName gives -1, which ends here as -10.
    if (driver < 0 || mode != 0) return -10;
    const DisplayBackend* b = CurrentBackend();
    if (!b) b = HeadlessBackend();
    SetBackend(b);
    // When graphics are already open, the backend's open is skipped, but the picture, palette and
    // colours are still reset. A failed open leaves graphOpen false, so a later call tries again.
    if (!graphOpen) {
        if (b->open && !b->open()) return -6;
        graphOpen = true;
        AtProgramExit(CloseGraph);
    }
    ClearPicture();
    LoadDefaultPalette();
    SetDrawColor(15);
    SetSolidFill(15);
    return 0;
}

bool GraphOpen() { return graphOpen; }

void CloseGraph() {
    // This makes a second call harmless, such as the one at program exit after an explicit close.
    if (!graphOpen) return;
    graphOpen = false;
    const DisplayBackend* b = CurrentBackend();
    if (b && b->close) b->close();
}

}  // namespace platform
