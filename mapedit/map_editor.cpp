// The map editor: the map name typed in 8 x 8 character cells, the map read from "MAP." and the
// name (a new map of zeros when there is none), drawn from BLOCKS cell by cell, edited by click
// or drag with the block chosen in the block picker, and saved with S.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/map_editor.h"

#include <cstdio>
#include <cstring>

#include "mapedit/block_editor.h"
#include "mapedit/editor.h"
#include "mapedit/history.h"
#include "mapedit/tryout.h"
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

constexpr uint8_t EnterKey = 13;
constexpr uint8_t BackspaceKey = 8;
// The colour of the prompt line.
constexpr uint8_t PromptColour = 12;
// The prompt's row and first column in the 40 x 25 grid of character cells, counted from 0.
constexpr int PromptRow = 7;
constexpr int NameColumn = 4;
// The ending of the temporary file of every save.
constexpr const char* TempEnding = ".tmp";

// The map being edited: a rufo1 screen of a "MAP." file (20 x 11 cells) or a rufo2 level of
// MAPS1 (120 x 66), column after column, shown 20 x 11 cells at a time from the view's top-left
// cell (both counted from 0).
struct EditedMap {
    uint8_t cells[MapsRecordBytes(Rufo2Maps)];
    int columns, rows;
    int viewColumn, viewRow;
    int level;  // the rufo2 level (1..5), or 0 for a screen
    bool grid;  // the cell grid drawn over the map
};
EditedMap edited;
char mapFileName[5 + MaxMapNameLength];
// The map as last saved, and the undo history of the map.
uint8_t savedCells[MapsRecordBytes(Rufo2Maps)];
uint8_t mapStates[(HistorySteps + 1) * MapsRecordBytes(Rufo2Maps)];
History mapHistory = {mapStates, MapsRecordBytes(Rufo2Maps), 0, 0, 0};
static_assert(ScreenMapBytes <= MapsRecordBytes(Rufo2Maps), "a screen fits the map's buffers");
// The row of the status line, in the free band between the map and the key line, and its colour.
constexpr int StatusY = 181;
constexpr uint8_t StatusColour = 10;
// The colour of the grid's dots.
constexpr uint8_t GridColour = 8;
// A pointer resting on an edge of the view scrolls a level by one cell this often.
constexpr uint64_t EdgeScrollMs = 120;
// The status line's text.
char status[48];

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

uint8_t& Cell(int c, int r) { return edited.cells[edited.rows * (c - 1) + (r - 1)]; }

int Bytes() { return edited.columns * edited.rows; }

// The dots of the grid on the top and left edge of the view cell (c, r), both from 1.
void DrawGridCell(int c, int r) {
    if (!edited.grid) return;
    const int x = 16 * (c - 1), y = 16 * (r - 1);
    for (int i = 0; i < 16; i += 2) {
        VisiblePicture[PictureWidth * y + x + i] = GridColour;
        VisiblePicture[PictureWidth * (y + i) + x] = GridColour;
    }
}

// Draws view cell (c, r) from BLOCKS, the block of the map cell under it; the error of the read.
int DrawViewCell(int c, int r) {
    const int e = ReadBlock(Cell(edited.viewColumn + c, edited.viewRow + r));
    if (e != 0) return e;
    DrawBlockAt(16 * (c - 1), 16 * (r - 1), BlockBuffer);
    DrawGridCell(c, r);
    return 0;
}

// Draws every cell of the view from BLOCKS; false when BLOCKS cannot be opened.
bool DrawMap() {
    for (int r = 1; r <= ScreenRows; ++r)
        for (int c = 1; c <= ScreenColumns; ++c) {
            const int e = DrawViewCell(c, r);
            if (r == 1 && c == 1 && CannotOpen(e)) return false;
            if (e != 0) RuntimeError(e);
        }
    return true;
}

void DrawKeyLine() {
    SetDrawColor(10);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(0, 194, "Esc - Quit, S - Save & quit, C - Choose");
    SetTextStyle(FontBitmap, DirHorizontal, 1);
}

// The status line: a level's view position, then the latest message.
void DrawStatus() {
    SetSolidFill(0);
    FillRect(0, StatusY - 4, PictureWidth - 1, StatusY + 4);
    char text[96];
    if (edited.level > 0)
        std::snprintf(text, sizeof text, "L%d %d,%d %s", edited.level, edited.viewColumn + 1, edited.viewRow + 1,
                      status);
    else
        std::snprintf(text, sizeof text, "%s", status);
    text[40] = 0;
    SetDrawColor(StatusColour);
    OutTextXY(0, StatusY, text);
}

// The rufo1 level at which a screen is tried: its map name when that is a level's number.
int TryLevel() {
    const char* name = mapFileName + 4;
    int n = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || n > 20) return 1;
        n = 10 * n + (*c - '0');
    }
    return n >= 1 && n <= 20 ? n : 1;
}

bool Unsaved() { return std::memcmp(edited.cells, savedCells, static_cast<size_t>(Bytes())) != 0; }

// Writes the map where it came from: a screen replaces its "MAP." file, a level is written into
// its record of MAPS1 in place behind a journal. A failure ends the editor.
void SaveMap() {
    int e = 0;
    if (edited.level == 0) {
        e = ReplaceFile(mapFileName, edited.cells, ScreenMapBytes);
    } else {
        e = PatchFile(Rufo2MapsFileName, MapsLevelOffset(Rufo2Maps, edited.level), edited.cells,
                      MapsRecordBytes(Rufo2Maps));
    }
    if (e != 0) RuntimeError(e);
    std::memcpy(savedCells, edited.cells, static_cast<size_t>(Bytes()));
}

// Moves the view by (dc, dr) cells within the map; true when it moved.
bool Scroll(int dc, int dr) {
    int c = edited.viewColumn + dc, r = edited.viewRow + dr;
    c = c < 0 ? 0 : c > edited.columns - ScreenColumns ? edited.columns - ScreenColumns : c;
    r = r < 0 ? 0 : r > edited.rows - ScreenRows ? edited.rows - ScreenRows : r;
    if (c == edited.viewColumn && r == edited.viewRow) return false;
    edited.viewColumn = c;
    edited.viewRow = r;
    return true;
}

// What a key that types no character does to the view: the cursor keys move it by a cell, Page
// Up and Page Down and Home and End by a screen. True when it moved.
bool ScrollKey(uint8_t scan) {
    switch (scan) {
        case 72: return Scroll(0, -1);
        case 80: return Scroll(0, 1);
        case 75: return Scroll(-1, 0);
        case 77: return Scroll(1, 0);
        case 73: return Scroll(0, -ScreenRows);
        case 81: return Scroll(0, ScreenRows);
        case 71: return Scroll(-ScreenColumns, 0);
        case 79: return Scroll(ScreenColumns, 0);
        default: return false;
    }
}

// Edits the map in edited until Esc or S.
void RunMapEditor() {
    HistoryStart(&mapHistory, edited.cells);
    std::memcpy(savedCells, edited.cells, static_cast<size_t>(Bytes()));
    status[0] = 0;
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
        DrawStatus();
        ShowPointer();
        ConfinePointer(0, 0, PictureWidth - 1, 16 * ScreenRows - 1);

        bool stroke = false;  // the button is down and placing: one step of the history
        bool redraw = false;
        uint64_t edgeSince = MachineTimeMs();
        for (;;) {
            uint8_t scan = 0;
            const uint8_t key = KeyWaiting() ? Upper(ReadKeyWithScan(&scan)) : 0;
            if (key == 'C') {
                HidePointer();
                const int b = PickBlock(chosen);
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
                    Cell(edited.viewColumn + lastColumn, edited.viewRow + lastRow) = static_cast<uint8_t>(chosen);
                    const int re = DrawViewCell(lastColumn, lastRow);
                    if (re != 0) RuntimeError(re);
                    ShowPointer();
                }
                stroke = true;
            } else if (stroke) {
                HistoryRecord(&mapHistory, edited.cells);
                stroke = false;
            }
            if (stroke && key != 0) {
                // A key while placing ends the stroke first.
                HistoryRecord(&mapHistory, edited.cells);
                stroke = false;
            }
            if (key == 'S') SaveMap();
            if (key == 'S') {
                HidePointer();
                return;
            }
            if (key == EscKey) {
                HidePointer();
                if (!Unsaved() || ConfirmLeaveUnsaved()) return;
                break;
            }
            if (key == 'W') {
                SaveMap();
                std::snprintf(status, sizeof status, "Saved.");
                HidePointer();
                DrawStatus();
                ShowPointer();
            }
            if (key == 'T' || key == 'P') {
                // Try it now: the game on this map, or playbot's answer; then the map as it was.
                if (stroke) HistoryRecord(&mapHistory, edited.cells);
                stroke = false;
                std::snprintf(status, sizeof status, key == 'T' ? "Playing..." : "Asking playbot...");
                HidePointer();
                DrawStatus();
                const TryMap tried = {edited.cells, edited.level > 0, edited.level > 0 ? edited.level : TryLevel()};
                if (key == 'T')
                    TryInGame(tried, status, sizeof status);
                else
                    AskPlaybot(tried, status, sizeof status);
                WaitForButtonUp();
                break;
            }
            if (key == 'G') {
                edited.grid = !edited.grid;
                redraw = true;
            }
            if (key == UndoKey && HistoryUndo(&mapHistory, edited.cells)) redraw = true;
            if (key == RedoKey && HistoryRedo(&mapHistory, edited.cells)) redraw = true;
            if (key == 0 && scan != 0 && ScrollKey(scan)) redraw = true;
            // A pointer resting on an edge of the view scrolls a level that way.
            int px = 0, py = 0;
            ReadPointer(&px, &py);
            const int dc = px == 0 ? -1 : px == PictureWidth - 1 ? 1 : 0;
            const int dr = py == 0 ? -1 : py == 16 * ScreenRows - 1 ? 1 : 0;
            if (dc == 0 && dr == 0) {
                edgeSince = MachineTimeMs();
            } else if (MachineTimeMs() - edgeSince >= EdgeScrollMs) {
                edgeSince = MachineTimeMs();
                if (Scroll(dc, dr)) redraw = true;
            }
            if (redraw) {
                if (stroke) HistoryRecord(&mapHistory, edited.cells);
                HidePointer();
                break;
            }
            if (dc != 0 || dr != 0) {
                Idle();  // resting on an edge: the time counts
                continue;
            }
            WaitForInput();
            // Every step of that wait was a pass away from the edges: the last one was a step ago.
            edgeSince = MachineTimeMs() - 1;
        }
    }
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

namespace {

// The prompt: the question faded in blue, "   >" and the line typed after it; the prompt
// vanishes at once when the line ends. Gives the length of the line.
int Prompt(const char* question, uint8_t* name) {
    ClearPicture();
    SetDrawColor(255);
    OutTextXY(1, 30, question);
    FadeTextIn(0, 0, 1);
    for (int i = 0; i < NameColumn; ++i) WriteCharCell(i, PromptRow, "   >"[i], PromptColour);
    const int length = ReadMapName(name);
    SetPaletteEntry(255, 0, 0, 0);
    return length;
}

}  // namespace

void EditMap() {
    uint8_t name[MaxMapNameLength];
    const int length = Prompt("Enter number of map to edit (0-999)", name);
    if (length == 0) return;
    // The name stays within the current directory and never names another save's temporary file.
    if (!AcceptableMapName(name, length)) {
        ShowMessage("Not a map name.", 1, 0, 0);
        return;
    }
    std::memcpy(mapFileName, "MAP.", 4);
    std::memcpy(mapFileName + 4, name, static_cast<size_t>(length));
    mapFileName[4 + length] = 0;

    edited.columns = ScreenColumns;
    edited.rows = ScreenRows;
    edited.viewColumn = edited.viewRow = 0;
    edited.level = 0;
    const int e = ReadFileBytes(mapFileName, 0, edited.cells, ScreenMapBytes);
    if (e == ErrorFileNotFound) {
        std::memset(edited.cells, 0, ScreenMapBytes);
    } else if (e != 0) {
        RuntimeError(e);
    }
    RunMapEditor();
}

void EditLevel() {
    uint8_t name[MaxMapNameLength];
    const int length = Prompt("Enter rufo2 level to edit (1-5)", name);
    if (length == 0) return;
    if (length != 1 || name[0] < '1' || name[0] > '0' + Rufo2Maps.levels) {
        ShowMessage("Not a level number.", 1, 0, 0);
        return;
    }
    edited.columns = Rufo2Maps.columns;
    edited.rows = Rufo2Maps.rows;
    edited.viewColumn = edited.viewRow = 0;
    edited.level = name[0] - '0';
    // A level save that a crash cut off is taken back first.
    int e = RecoverPatch(Rufo2MapsFileName);
    if (e == 0)
        e = ReadFileBytes(Rufo2MapsFileName, MapsLevelOffset(Rufo2Maps, edited.level), edited.cells,
                          MapsRecordBytes(Rufo2Maps));
    if (e == ErrorFileNotFound) {
        ShowMessage("Cannot open MAPS1.", 1, 0, 0);
        return;
    }
    // A MAPS1 too short for the level (rufo1's, say) is not a rufo2 file to write into.
    if (e == ErrorDiskRead) {
        ShowMessage("MAPS1 holds no such rufo2 level.", 1, 0, 0);
        return;
    }
    if (e != 0) RuntimeError(e);
    RunMapEditor();
}

}  // namespace mapedit
