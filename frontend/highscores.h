// High scores: the table, its 250-byte file, the name entry and the table screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// The ten best scores with names, rank 1 first.
struct HighScoreTableRec {
    uint8_t nameLength[10];  // 0..20
    char names[10][20];      // characters; bytes past the length have no meaning
    int32_t scores[10];      // non-increasing
};
// The table of this game.
extern HighScoreTableRec HighScoreTable;
// Bytes in the high-score file.
constexpr int HighScoreFileBytes = 250;

// What differs between the games on the high-score screens.
struct HighScoreStyle {
    const char* fileName;        // "HISCORE.RK2" or "HISCORE.RF1"
    void (*ramp)(int i, uint8_t* rgb);  // ramp entry i of the table screen
    void (*backdrop)();          // draws the level-1 frame behind the texts (rufo1), or nullptr
};
// The table screen's ramps: rufo2 yellow to red (the default style), rufo1 green to magenta.
void Rufo2HighScoreRamp(int i, uint8_t* rgb);
void Rufo1HighScoreRamp(int i, uint8_t* rgb);
// Sets the game's differences (call before LoadHighScores); rufo2's style is in force at start.
void SetHighScoreStyle(const HighScoreStyle& style);
// Puts the built-in defaults into the table.
void DefaultHighScores();
// Replaces the defaults by the file's contents when it can be read whole.
void LoadHighScores();
// Writes the table to the file crash-safely (temporary file and rename); false on failure.
bool SaveHighScores();
// Asks for a name and enters the score when it qualifies, then shows the table.
void EnterHighScore(int32_t score);
// Shows the table until a key is pressed.
void ShowHighScores();
// Line entry of up to 20 characters at character cell (15, 15), pixel (112, 112), ended by
// Enter; writes a NUL-terminated string into out (21 bytes) and returns its length.
int EnterText(char* out);
// Packs the table into the file's 250 bytes, and unpacks it.
void PackHighScores(const HighScoreTableRec& table, uint8_t* bytes);
void UnpackHighScores(const uint8_t* bytes, HighScoreTableRec* table);

}  // namespace frontend
