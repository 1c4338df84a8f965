// The block editor on BLOCKS: the block picker (the 198 blocks in 11 rows of 18), the colour
// picker (the 256 colours in 16 rows of 16), the pixel editor with its seven copies of the block,
// and clearing and copying. BLOCKS is opened for every step; nothing is kept between operations.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/block_editor.h"

#include <cstdio>
#include <cstring>

#include "mapedit/editor.h"
#include "mapedit/history.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/picture.h"

using namespace platform;
using namespace world;

namespace mapedit {

namespace {

// The lines between the blocks of the picker, and its background.
constexpr uint8_t PickerBackground = 13;

// The drawing colour of the pixel editor.
int drawingColour = 10;
// Where the pointer last painted, or -1: forgotten.
int lastPaintX = -1, lastPaintY = -1;
// Zero blocks for a cleared file.
uint8_t zeroBlocks[BlocksFileBytes];
// The pixel editor's undo history, and the block as it was last saved.
uint8_t blockStates[(HistorySteps + 1) * BlockBytes];
History blockHistory = {blockStates, BlockBytes, 0, 0, 0};
uint8_t savedBlock[BlockBytes];
// The picker's strip below the grid (rows 187..199), where the block under the pointer is named,
// and the colour of its text and of the frame around the chosen block.
constexpr int StripTop = 187;
constexpr uint8_t PickerMarkColour = 15;

// Names the block under the pointer, and the chosen one, in the strip below the grid.
void ShowPickerStrip(int under, int chosen) {
    SetSolidFill(PickerBackground);
    FillRect(0, StripTop, PictureWidth - 1, PictureHeight - 1);
    char text[48];
    if (chosen >= 0 && chosen < BlockCount)
        std::snprintf(text, sizeof text, "Block %d   chosen: %d", under, chosen);
    else
        std::snprintf(text, sizeof text, "Block %d", under);
    SetDrawColor(PickerMarkColour);
    OutTextXY(2, 193, text);
}

// Frames block n in the picker on the lines around it.
void FramePickedBlock(int n) {
    const int x = 17 * (n % 18), y = 17 * (n / 18);
    SetDrawColor(PickerMarkColour);
    OutlineRect(x > 0 ? x - 1 : 0, y > 0 ? y - 1 : 0, x + 16, y + 16);
}

// Which block the shipped block source builds on which (base, built on it): the source draws
// the pickups on their row's floor and the figures walking left as mirrors of those walking
// right. The tests hold it to the source's "under" markers.
const struct {
    uint8_t base, built;
} builtOn[] = {
    {5, 17},    {7, 128},   {11, 38},   {23, 31},   {23, 32},   {23, 35},   {41, 49},
    {41, 50},   {41, 53},   {59, 67},   {59, 68},   {59, 71},   {77, 85},   {77, 86},
    {77, 89},   {95, 103},  {95, 104},  {95, 107},  {113, 121}, {113, 122}, {113, 125},
    {131, 139}, {131, 140}, {131, 143}, {149, 157}, {149, 158}, {149, 161}, {174, 177},
    {175, 178}, {176, 179}, {188, 189}, {190, 191}, {192, 195}, {193, 196}, {194, 197},
};

// Before a save of block n that others are built on in the source: asks whether to save; true
// also when none is.
bool ConfirmSaveOfBase(int n) {
    int built[BlockCount];
    const int count = BlocksBuiltOn(n, built);
    if (count == 0) return true;
    char question[64];
    int at = std::snprintf(question, sizeof question, "Built on it:");
    for (int i = 0; i < count; ++i) at += std::snprintf(question + at, sizeof question - static_cast<size_t>(at), " %d", built[i]);
    std::snprintf(question + at, sizeof question - static_cast<size_t>(at), ". Save (Y/N)?");
    return Confirm(question, 1, 1, 0);
}

// True when a save of block n asks first (others are built on it).
bool ConfirmsNeeded(int n) {
    int built[BlockCount];
    return BlocksBuiltOn(n, built) > 0;
}

// Pixel (row j, column i) of the block buffer, both 1..16.
uint8_t& Pixel(int j, int i) { return BlockBuffer[16 * (j - 1) + (i - 1)]; }

// Writes the block buffer as record n of BLOCKS; a failure ends the editor.
void WriteBlock(int n) {
    // In place behind a journal of the old block: the save needs room for 256 bytes only.
    int e = PatchFile(BlocksFileName, static_cast<long>(n) * BlockBytes, BlockBuffer, BlockBytes);
    if (e != 0) RuntimeError(e);
}

// Cell (i, j) of the edit grid, a 7 x 7 square in the pixel's colour.
void FillCell(int i, int j) {
    SetSolidFill(Pixel(j, i));
    FillRect((i - 1) * 8 + 1, (j - 1) * 8 + 1, i * 8 - 1, j * 8 - 1);
}

// The block at real size and the 3 x 2 tiling preview.
void DrawBlockCopies() {
    DrawBlockAt(216, 0, BlockBuffer);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) DrawBlockAt(200 + 16 * col, 30 + 16 * row, BlockBuffer);
}

void DrawEditScreen() {
    SetSolidFill(static_cast<uint8_t>(drawingColour));
    FillRect(20, 150, 50, 180);
    SetSolidFill(15);
    FillRect(0, 0, 128, 128);
    for (int i = 1; i <= 16; ++i)
        for (int j = 1; j <= 16; ++j) FillCell(i, j);
    DrawBlockCopies();
    static const struct {
        int x, y;
        uint8_t colour;
        const char* text;
    } lines[] = {
        {150, 100, 50, "Available commands:-"}, {158, 116, 51, "S - Save and exit"},
        {158, 132, 52, "Esc - Just exit"},      {158, 148, 53, "C - Change colour"},
        {158, 164, 55, "F - Fill block"},       {158, 180, 56, "R - Reflect in Y"},
    };
    for (const auto& l : lines) {
        SetDrawColor(l.colour);
        OutTextXY(l.x, l.y, l.text);
    }
}

// Paints the pixel under the pointer when the pointer has moved since the last paint.
void PaintAtPointer() {
    int x = 0, y = 0;
    ReadPointer(&x, &y);
    if (x == lastPaintX && y == lastPaintY) return;
    const int i = (x - 1) / 8 + 1, j = (y - 1) / 8 + 1;
    Pixel(j, i) = static_cast<uint8_t>(drawingColour);
    lastPaintX = x;
    lastPaintY = y;
    DrawBlockCopies();
    HidePointer();
    FillCell(i, j);
    ShowPointer();
}

// Mirrors every row: left and right change places.
void ReflectInY() {
    for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 8; ++i) {
            const uint8_t t = Pixel(j, i);
            Pixel(j, i) = Pixel(j, 17 - i);
            Pixel(j, 17 - i) = t;
        }
}

}  // namespace

int BlocksBuiltOn(int n, int* built) {
    int count = 0;
    for (const auto& b : builtOn)
        if (b.base == n) built[count++] = b.built;
    return count;
}

int PickBlock(int chosen) {
    int e = ReadBlock(0);
    if (CannotOpen(e)) {
        ShowMessage("Cannot open block file.", 0, 1, 0);
        return NothingChosen;
    }
    SetSolidFill(PickerBackground);
    FillRect(0, 0, PictureWidth - 1, PictureHeight - 1);
    for (int n = 0; n < BlockCount; ++n) {
        if (n > 0) e = ReadBlock(n);
        if (e != 0) RuntimeError(e);
        DrawBlockAt(17 * (n % 18), 17 * (n / 18), BlockBuffer);
    }
    if (chosen >= 0 && chosen < BlockCount) FramePickedBlock(chosen);
    ConfinePointer(0, 0, 305, 186);
    ShowPointer();
    int named = -1;
    for (;;) {
        int px = 0, py = 0;
        ReadPointer(&px, &py);
        const int under = 18 * (py / 17) + px / 17;
        if (under != named) {
            named = under;
            HidePointer();
            ShowPickerStrip(under, chosen);
            ShowPointer();
        }
        if (KeyWaiting() && ReadKey() == EscKey) {
            HidePointer();
            return NothingChosen;
        }
        if (LeftButtonDown()) {
            int x = 0, y = 0;
            ReadPointer(&x, &y);
            HidePointer();
            // A click on a line between blocks counts for the block to its left or above.
            return 18 * (y / 17) + x / 17;
        }
        WaitForInput();
    }
}

int PickColour() {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Each swatch reaches one pixel into its right and lower neighbours, which cover it.
            SetSolidFill(static_cast<uint8_t>(16 * r + c));
            FillRect(20 * c, 12 * r, 21 * (c + 1), 12 * (r + 1));
        }
    ConfinePointer(0, 0, 319, 191);
    ShowPointer();
    int result = drawingColour;
    for (;;) {
        if (KeyWaiting() && ReadKey() == EscKey) break;
        if (LeftButtonDown()) {
            int x = 0, y = 0;
            ReadPointer(&x, &y);
            result = 16 * (y / 12) + x / 20;
            break;
        }
        WaitForInput();
    }
    HidePointer();
    ClearPicture();
    return result;
}

void ClearBlockFile() {
    if (!Confirm("Really clear block file?", 1, 1, 1)) return;
    // A journal left by an earlier block save belongs to the old file: it goes first.
    int e = RecoverPatch(BlocksFileName);
    if (e == 0) e = ReplaceFile(BlocksFileName, zeroBlocks, BlocksFileBytes);
    if (e != 0) RuntimeError(e);
    ShowMessage("Block file cleared.", 1, 0, 1);
}

void ClearOneBlock() {
    const int n = PickBlock();
    if (n == NothingChosen) return;
    if (!Confirm("Really clear block?", 0, 1, 1)) return;
    std::memset(BlockBuffer, 0, sizeof BlockBuffer);
    WriteBlock(n);
    ShowMessage("Selected block now cleared!", 1, 0, 0);
}

void CopyBlock() {
    ClearPicture();
    SetPaletteEntry(255, 0, 0, 0);
    SetDrawColor(255);
    ShowMessage("Select source block...", 1, 1, 0);
    const int s = PickBlock();
    ClearPicture();
    if (s == NothingChosen) return;
    ShowMessage("Select destination block...", 1, 0, 1);
    const int d = PickBlock();
    ClearPicture();
    if (d == NothingChosen) return;
    const int e = ReadBlock(s);
    if (e != 0) RuntimeError(e);
    WriteBlock(d);
    ShowMessage("Block now copied.", 0, 1, 1);
    ClearPicture();
}

void EditBlock() {
    const int n = PickBlock();
    if (n == NothingChosen) return;
    const int e = ReadBlock(n);
    if (e != 0) RuntimeError(e);
    // The click that picked must not paint as well: a button still held would paint the cell
    // that ConfinePointer pulls the pointer into.
    WaitForButtonUp();
    ClearPicture();
    drawingColour = 10;
    HistoryStart(&blockHistory, BlockBuffer);
    std::memcpy(savedBlock, BlockBuffer, sizeof savedBlock);
    for (;;) {
        // The screen pass: the whole edit screen anew.
        lastPaintX = lastPaintY = -1;
        DrawEditScreen();
        ConfinePointer(1, 1, 127, 127);
        ShowPointer();
        uint8_t key = 0;
        bool stroke = false;  // the button is down and painting: one step of the history
        for (;;) {
            if (KeyWaiting()) key = Upper(ReadKey());
            if (LeftButtonDown()) {
                PaintAtPointer();
                stroke = true;
            } else if (stroke) {
                HistoryRecord(&blockHistory, BlockBuffer);
                stroke = false;
            }
            if (key == 'W' && !ConfirmsNeeded(n)) {
                // Save and go on.
                if (stroke) HistoryRecord(&blockHistory, BlockBuffer);
                WriteBlock(n);
                std::memcpy(savedBlock, BlockBuffer, sizeof savedBlock);
                key = 0;
            }
            if (key == 'W' || key == 'C' || key == 'F' || key == 'R' || key == 'S' || key == EscKey || key == UndoKey ||
                key == RedoKey)
                break;
            WaitForInput();
        }
        if (stroke) HistoryRecord(&blockHistory, BlockBuffer);
        HidePointer();
        if (key == 'S' || key == 'W') {
            // A block that others are built on: asked first, on a screen of its own.
            const bool save = ConfirmSaveOfBase(n);
            if (save) WriteBlock(n);
            if (save) std::memcpy(savedBlock, BlockBuffer, sizeof savedBlock);
            if (save && key == 'S') return;
            ClearPicture();
            continue;
        }
        if (key == EscKey) {
            if (std::memcmp(BlockBuffer, savedBlock, sizeof savedBlock) == 0 || ConfirmLeaveUnsaved()) return;
            ClearPicture();
            continue;
        }
        if (key == UndoKey) {
            HistoryUndo(&blockHistory, BlockBuffer);
        } else if (key == RedoKey) {
            HistoryRedo(&blockHistory, BlockBuffer);
        } else if (key == 'C') {
            drawingColour = PickColour();
        } else if (key == 'F') {
            const int c = PickColour();
            if (c != drawingColour) std::memset(BlockBuffer, c, sizeof BlockBuffer);
        } else {
            ReflectInY();
        }
        HistoryRecord(&blockHistory, BlockBuffer);
        // The click in the colour picker must not paint either.
        WaitForButtonUp();
    }
}

}  // namespace mapedit
