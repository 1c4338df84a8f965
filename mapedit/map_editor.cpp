// The map editor: the map name typed in 8 x 8 character cells, the map read from "MAP." and the
// name (a new map of zeros when there is none), drawn from BLOCKS cell by cell, edited by click
// or drag with the block chosen in the block picker, and saved with S.
#include "mapedit/map_editor.h"

#include <cstring>

#include "mapedit/block_editor.h"
#include "mapedit/editor.h"
#include "platform/clock.h"
#include "platform/fontdata.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/picture.h"

using namespace platform;
using namespace world;

namespace mapedit {

namespace {

constexpr uint8_t EscKey = 27;
constexpr uint8_t EnterKey = 13;
constexpr uint8_t BackspaceKey = 8;
// The colour of the prompt line.
constexpr uint8_t PromptColour = 12;
// The prompt's row and first column in the 40 x 25 grid of character cells, counted from 0.
constexpr int PromptRow = 7;
constexpr int NameColumn = 4;
// The ending of the temporary file of every save.
constexpr const char* TempEnding = ".tmp";

// The map being edited, column after column, and its file name.
uint8_t map[ScreenMapBytes];
char mapFileName[5 + MaxMapNameLength];

// Character c in the cell (column, row) of the 40 x 25 text grid, as the video BIOS writes it on
// the graphics picture: the glyph's pixels in colour, the rest of the cell in colour 0.
void WriteCharCell(int column, int row, uint8_t c, uint8_t colour) {
    const uint8_t* rows = BitmapGlyphs[c];
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b)
            VisiblePicture[PictureWidth * (8 * row + r) + 8 * column + b] =
                (rows[r] & (0x80 >> b)) ? colour : 0;
}

// Reads one line at the prompt, echoed as typed; Backspace takes back a character, Enter ends.
// Keys that type no character of their own are left out. Gives the length.
int ReadMapName(uint8_t* name) {
    int length = 0;
    for (;;) {
        const uint8_t c = ReadKey();
        if (c == EnterKey) return length;
        if (c == BackspaceKey) {
            if (length > 0) {
                --length;
                WriteCharCell(NameColumn + length, PromptRow, ' ', PromptColour);
            }
        } else if (c != 0 && length < MaxMapNameLength) {
            name[length] = c;
            WriteCharCell(NameColumn + length, PromptRow, c, PromptColour);
            ++length;
        }
    }
}

uint8_t& Cell(int c, int r) { return map[11 * (c - 1) + (r - 1)]; }

// Draws every cell from BLOCKS; false when BLOCKS cannot be opened.
bool DrawMap() {
    for (int r = 1; r <= ScreenRows; ++r)
        for (int c = 1; c <= ScreenColumns; ++c) {
            const int e = ReadBlock(Cell(c, r));
            if (r == 1 && c == 1 && CannotOpen(e)) return false;
            if (e != 0) RuntimeError(e);
            DrawBlockAt(16 * (c - 1), 16 * (r - 1), BlockBuffer);
        }
    return true;
}

void DrawKeyLine() {
    SetDrawColor(10);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(0, 194, "Esc - Quit, S - Save & quit, C - Choose");
    SetTextStyle(FontBitmap, DirHorizontal, 1);
}

}  // namespace

bool AcceptableMapName(const uint8_t* name, int length) {
    for (int i = 0; i < length; ++i) {
        const uint8_t c = name[i];
        if (c < 32 || c == 127 || c == '/' || c == '\\') return false;
    }
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
    const int tail = static_cast<int>(std::strlen(TempEnding));
    if (length >= tail && std::memcmp(name + length - tail, TempEnding, static_cast<size_t>(tail)) == 0)
        return false;
    return true;
}

void EditMap() {
    ClearPicture();
    SetDrawColor(255);
    OutTextXY(1, 30, "Enter number of map to edit (0-999)");
    FadeTextIn(0, 0, 1);
    for (int i = 0; i < NameColumn; ++i) WriteCharCell(i, PromptRow, "   >"[i], PromptColour);
    uint8_t name[MaxMapNameLength];
    const int length = ReadMapName(name);
    SetPaletteEntry(255, 0, 0, 0);
    if (length == 0) return;
    // The name stays within the current directory and never names another save's temporary file.
    if (!AcceptableMapName(name, length)) {
        ShowMessage("Not a map name.", 1, 0, 0);
        return;
    }
    std::memcpy(mapFileName, "MAP.", 4);
    std::memcpy(mapFileName + 4, name, static_cast<size_t>(length));
    mapFileName[4 + length] = 0;

    const int e = ReadFileBytes(mapFileName, 0, map, ScreenMapBytes);
    if (e == ErrorFileNotFound) {
        std::memset(map, 0, sizeof map);
    } else if (e != 0) {
        RuntimeError(e);
    }

    int chosen = 0;
    for (;;) {
        // The screen pass: the whole map anew.
        int lastColumn = 0, lastRow = 0;
        ClearPicture();
        if (!DrawMap()) {
            OutTextXY(1, 30, "Cannot open blocks file.");
            FadeTextIn(1, 0, 0);
            Delay(1000);
            FadeTextOut(1, 0, 0);
            return;
        }
        DrawKeyLine();
        ShowPointer();
        ConfinePointer(0, 0, PictureWidth - 1, 16 * ScreenRows - 1);

        for (;;) {
            const uint8_t key = KeyWaiting() ? Upper(ReadKey()) : 0;
            if (key == 'C') {
                HidePointer();
                const int b = PickBlock();
                if (b != NothingChosen) chosen = b;
                // The click in the picker must not place the block as well.
                WaitForButtonUp();
                break;
            }
            if (LeftButtonDown()) {
                int x = 0, y = 0;
                ReadPointer(&x, &y);
                const int c = x / 16 + 1, r = y / 16 + 1;
                if (c != lastColumn || r != lastRow) {
                    HidePointer();
                    lastColumn = c < ScreenColumns ? c : ScreenColumns;
                    lastRow = r < ScreenRows ? r : ScreenRows;
                    Cell(lastColumn, lastRow) = static_cast<uint8_t>(chosen);
                    const int re = ReadBlock(chosen);
                    if (re != 0) RuntimeError(re);
                    DrawBlockAt(16 * (lastColumn - 1), 16 * (lastRow - 1), BlockBuffer);
                    ShowPointer();
                }
            }
            if (key == 'S') {
                const int we = ReplaceFile(mapFileName, map, ScreenMapBytes);
                if (we != 0) RuntimeError(we);
            }
            if (key == 'S' || key == EscKey) {
                HidePointer();
                return;
            }
            Idle();
        }
    }
}

}  // namespace mapedit
