// What the front end needs from the game it serves: one record of parameters that each game
// fills, so that every screen is written once and draws its game's differences from it.
#pragma once
#include <cstdint>

namespace frontend {

// The two games of the family; the screens draw their differences by it.
enum class Variant : uint8_t { Rufo2, Rufo1 };

// One game as the front end sees it.
struct FrontEndGame {
    Variant variant;                         // which game's look and texts the screens use
    const char* name;                        // the game's name in the credits' introduction
    int levelCount;                          // levels of the game: 5 or 20
    const char* (*password)(int level);      // plain password of level 1..levelCount
    void (*playGame)();                      // one game from GameValues.startLevel to its scores
    const uint8_t* (*guardPicture)(int k);   // GuardPictures entry 1..8 (256 bytes)
    const uint8_t* (*playerPicture)(int k);  // PlayerPictures entry 1..10 (256 bytes)
    uint8_t* workPicture;                    // a 64000-byte off-screen picture (rufo2's title)
    void (*backdrop)();                      // draws the level-1 frame behind texts, or nullptr
    const char* highScoreFile;               // "HISCORE.RK2" or "HISCORE.RF1"
};

// Makes game the one that the screens serve, with its high-score style; call before
// LoadHighScores. The record must live for the rest of the run.
void UseFrontEndGame(const FrontEndGame& game);
// The game that the screens serve.
const FrontEndGame& FrontEnd();
// True when the screens serve rufo2.
bool ServingRufo2();

}  // namespace frontend
