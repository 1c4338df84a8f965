// High scores: the table of the ten best scores, its 250-byte file (written whole through a
// temporary file and a rename), the name entry of a new score and the table screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/highscores.h"

#include <cstdio>
#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/gamepad.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/files.h"
#include "platform/touch.h"
#include "world/files.h"

using namespace platform;

namespace frontend {

namespace {
// Every name "Quadramount", scores from 75000 down to 10000.
constexpr HighScoreTableRec DefaultTable = {
    {11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
    {"Quadramount", "Quadramount", "Quadramount", "Quadramount", "Quadramount", "Quadramount",
     "Quadramount", "Quadramount", "Quadramount", "Quadramount"},
    {75000, 60000, 50000, 40000, 35000, 30000, 25000, 20000, 15000, 10000}};
}  // namespace

HighScoreTableRec HighScoreTable = DefaultTable;

namespace {

constexpr int NameSlotBytes = 21;
constexpr int ScoresOffset = 10 * NameSlotBytes;
constexpr int MaxName = 20;

HighScoreStyle style = {"HISCORE.RK2", Rufo2HighScoreRamp, nullptr};

uint8_t RowTint(int, int y) { return static_cast<uint8_t>(128 + y / 3); }

}  // namespace

void Rufo2HighScoreRamp(int i, uint8_t* rgb) {
    rgb[0] = 63;
    rgb[1] = static_cast<uint8_t>(63 - i);
    rgb[2] = 0;
}

void Rufo1HighScoreRamp(int i, uint8_t* rgb) {
    rgb[0] = static_cast<uint8_t>(i);
    rgb[1] = static_cast<uint8_t>(63 - i);
    rgb[2] = static_cast<uint8_t>(i);
}

void SetHighScoreStyle(const HighScoreStyle& s) { style = s; }


void DefaultHighScores() { HighScoreTable = DefaultTable; }

void PackHighScores(const HighScoreTableRec& table, uint8_t* bytes) {
    for (int i = 0; i < 10; ++i) {
        uint8_t* slot = bytes + NameSlotBytes * i;
        slot[0] = table.nameLength[i];
        std::memcpy(slot + 1, table.names[i], MaxName);
        uint32_t v = static_cast<uint32_t>(table.scores[i]);
        uint8_t* s = bytes + ScoresOffset + 4 * i;
        s[0] = static_cast<uint8_t>(v);
        s[1] = static_cast<uint8_t>(v >> 8);
        s[2] = static_cast<uint8_t>(v >> 16);
        s[3] = static_cast<uint8_t>(v >> 24);
    }
}

void UnpackHighScores(const uint8_t* bytes, HighScoreTableRec* table) {
    for (int i = 0; i < 10; ++i) {
        const uint8_t* slot = bytes + NameSlotBytes * i;
        // A length above 20 in a damaged file is held at 20, so no name reaches past its slot.
        table->nameLength[i] = slot[0] > MaxName ? MaxName : slot[0];
        std::memcpy(table->names[i], slot + 1, MaxName);
        const uint8_t* s = bytes + ScoresOffset + 4 * i;
        uint32_t v = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                     (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
        table->scores[i] = static_cast<int32_t>(v);
    }
}

void LoadHighScores() {
    // Only a regular file is read: a named pipe or a device in its place leaves the defaults.
    std::FILE* f = OpenRegularFile(style.fileName);
    if (!f) return;
    uint8_t bytes[HighScoreFileBytes];
    size_t got = std::fread(bytes, 1, sizeof bytes, f);
    bool closed = std::fclose(f) == 0;
    if (got != sizeof bytes || !closed) return;
    UnpackHighScores(bytes, &HighScoreTable);
}

bool SaveHighScores() {
    // The shared crash-safe writer: a failure at any point leaves the old file.
    uint8_t bytes[HighScoreFileBytes];
    PackHighScores(HighScoreTable, bytes);
    return platform::ReplaceFile(style.fileName, bytes, sizeof bytes) == 0;
}

int EnterText(char* out) {
    const PadScreen before = SetPadScreen(PadScreen::Text);
    int length = 0;
    SetTextEntry(true);  // a touch screen's page opens its keyboard meanwhile
    for (;;) {
        uint8_t c = ReadChar();
        if (c >= 32 && length < MaxName) out[length++] = static_cast<char>(c);
        if (c == 8 && length > 0) --length;
        // The line and one blank, cell by cell from character cell (15, 15) of the 40 x 25
        // grid, counted from 1 (pixel 112, 112): every cell is drawn whole, so the blank
        // erases a character that was just removed.
        SetTextStyle(FontBitmap, DirHorizontal, 1);
        SetTextJustify(JustLeft, JustTop);
        SetSolidFill(0);
        SetDrawColor(14);
        for (int i = 0; i <= length; ++i) {
            int x = 8 * (14 + i), y = 8 * 14;
            char glyph[2] = {i < length ? out[i] : ' ', 0};
            FillRect(x, y, x + 7, y + 7);
            OutTextXY(x, y, glyph);
        }
        if (c == 13) break;
    }
    SetTextEntry(false);
    SetPadScreen(before);
    out[length] = 0;
    return length;
}

void EnterHighScore(int32_t score) {
    int rank = 0;
    while (rank < 10 && score <= HighScoreTable.scores[rank]) ++rank;
    if (rank == 10) return;

    if (style.backdrop) style.backdrop();
    SetDrawColor(10);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 2);
    OutTextXY(160, 40, "NEW HIGH SCORE!");
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(160, 70, "Enter your name:");
    DrainTypedKeys();
    char name[MaxName + 1];
    int length = EnterText(name);

    for (int j = 8; j >= rank; --j) {
        HighScoreTable.scores[j + 1] = HighScoreTable.scores[j];
        HighScoreTable.nameLength[j + 1] = HighScoreTable.nameLength[j];
        std::memcpy(HighScoreTable.names[j + 1], HighScoreTable.names[j], MaxName);
    }
    HighScoreTable.scores[rank] = score;
    HighScoreTable.nameLength[rank] = static_cast<uint8_t>(length);
    std::memset(HighScoreTable.names[rank], 0, MaxName);
    std::memcpy(HighScoreTable.names[rank], name, static_cast<size_t>(length));
    // A table that cannot be written stays in memory for the rest of the run, without a message.
    SaveHighScores();

    DissolveToBlack();
    ShowHighScores();
}

void ShowHighScores() {
    for (int i = 0; i < 64; ++i) style.ramp(i, RampTable + 3 * i);
    LoadPaletteBlock(128, 64);
    if (style.backdrop) style.backdrop();

    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    OutTextXY(160, 22, "HIGH SCORES");

    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustCentre);
    for (int i = 0; i < 10; ++i) {
        // The names are padded with blanks in the table itself; the padding stays and is
        // stored by the next write of the file.
        while (HighScoreTable.nameLength[i] < MaxName) {
            HighScoreTable.names[i][HighScoreTable.nameLength[i]++] = ' ';
        }
        char line[64];
        std::snprintf(line, sizeof line, "%2d - %.20s%ld", i + 1, HighScoreTable.names[i],
                      static_cast<long>(HighScoreTable.scores[i]));
        OutTextXY(40, 12 * (i + 1) + 35, line);
    }

    SetDrawColor(12);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    OutTextXY(160, 190, "Press any key to return...");
    TintMarked(0, 0, 319, 199, RowTint);

    WaitForKey();
    DissolveToBlack();
}

}  // namespace frontend
