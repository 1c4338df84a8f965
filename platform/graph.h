// The BGI-style graphics and text operations on the visible picture. The viewport is the whole
// picture; coordinates are inclusive, origin top left, and everything is clipped to the picture.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Font numbers: the 8 x 8 bitmap font and the two stroked fonts.
constexpr int FontBitmap = 0;
constexpr int FontTriplex = 1;
constexpr int FontSmall = 2;
// Text directions.
constexpr int DirHorizontal = 0;
constexpr int DirVertical = 1;
// Size 0 selects the user character size of SetUserCharSize.
constexpr int UserCharSize = 0;
// Horizontal justification: left, centre, right of x.
constexpr int JustLeft = 0, JustCentre = 1, JustRight = 2;
// Vertical justification: bottom, centre, top at y.
constexpr int JustBottom = 0, JustTop = 2;

// Every pixel to the background colour 0.
void ClearPicture();
// Sets the colour of text and outlines.
void SetDrawColor(uint8_t c);
// The current drawing colour.
uint8_t DrawColor();
// Sets the colour of the solid fill.
void SetSolidFill(uint8_t c);
// The colour of the solid fill.
uint8_t FillColor();
// Fills the rectangle between the corners, borders included; corners in either order.
void FillRect(int x1, int y1, int x2, int y2);
// One-pixel outline of the rectangle in the drawing colour.
void OutlineRect(int x1, int y1, int x2, int y2);
// Selects font, direction and size (size 0: the user size).
void SetTextStyle(int font, int direction, int size);
// Sets the user size factors: width multX/divX and height multY/divY of the font's own scale.
void SetUserCharSize(int multX, int divX, int multY, int divY);
// Sets the text justification.
void SetTextJustify(int horizontal, int vertical);
// Draws text at (x, y) in the drawing colour, style and justification; only glyph pixels change.
void OutTextXY(int x, int y, const char* text);
// Width and height in pixels that text would take in the current style (for tools and tests).
void TextExtent(const char* text, int* width, int* height);

// Every setting the drawing operations draw by: the colours, the text style, its user size and
// its justification. A picture owed to later reads them when it is owed and puts them back after
// drawing, so that it draws by the settings of its time and leaves those of the moment.
struct DrawSettings {
    uint8_t drawColour, fillColour;
    int font, direction, size, multX, divX, multY, divY, horizontal, vertical;
};
// The settings in force.
DrawSettings CurrentDrawSettings();
// Puts in force settings that CurrentDrawSettings read.
void RestoreDrawSettings(const DrawSettings& s);
// Back to the text screen: the display is closed (the program's exit does it too).
void CloseGraph();

// Graphics start-up services used by InitGraphics.
// Registers a driver name; returns its driver number (negative on failure).
int RegisterDriverName(const char* name);
// Registers the driver image built into the program; negative on failure.
int RegisterBuiltinDriver();
// Registers a stroked font built into the program (1 or 2); negative on failure.
int RegisterBuiltinFont(int font);
// Display types answered by DetectDisplay.
constexpr int DisplayVga = 9;
constexpr int DisplayMcga = 2;
// Which display is present.
int DetectDisplay();
// Opens graphics with the driver and mode; returns 0 or a negative error code.
int OpenGraph(int driver, int mode, const char* driverDir);
// True while graphics are open.
bool GraphOpen();

}  // namespace platform
