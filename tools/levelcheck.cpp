// levelcheck: checks every level of the MAPS1 in the current directory for what would break it
// in play, and prints each problem with its level and cell. Beyond the map's own rules, it
// follows Rufo's own moves (the game's movement rules, as the player bot's planner explores them)
// from his start over every place he can reach, and fails a level where he can get into a place
// from which some piece of ambrel can no longer be reached without dying (a soft-lock), or where
// a ladder leads to a walled-in end with nothing to take.
//   levelcheck rufo1|rufo2
// Run it in a data directory: the game's start-up reads BLOCKS and MAPS1 there.
// Exit status 0 only when every level passes; 1 when a level fails or MAPS1 cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/options.h"
#include "tools/levelrules.h"
#include "tools/planner.h"
#include "tools/playbot_rufo1.h"
#include "tools/playbot_rufo2.h"
#include "world/files.h"

using namespace world;
using namespace tools;

using levelrules::Game;

// What --help says.
const platform::ToolHelp levelcheckHelp = {
    "levelcheck",
    "levelcheck rufo1|rufo2",
    "Checks every level of the MAPS1 in the current directory for what would break it in play.",
    "Each problem is printed with its level and cell. The exit status is 0 only when every level\n"
    "passes, 1 when a level fails or MAPS1 cannot be read, 2 for a wrong command line.\n"
    "\n"
    "Arguments:\n"
    "  rufo1|rufo2  the game whose layout MAPS1 has",
    "cd build/data/rufo2 && levelcheck rufo2",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, levelcheckHelp);
    if (argc != 2 || (std::string(argv[1]) != "rufo1" && std::string(argv[1]) != "rufo2")) {
        std::fprintf(stderr, "usage: levelcheck rufo1|rufo2   (checks MAPS1 in the current directory)\n");
        return 2;
    }
    Game game = std::string(argv[1]) == "rufo2" ? Game::Rufo2 : Game::Rufo1;
    int levels = levelrules::LevelCount(game);
    int failed = 0;
    // The game's own start-up, as the player bot makes it, for the soft-lock proof.
    const playbot::PlayRules& rules = game == Game::Rufo2 ? playbot::Rufo2PlayRules : playbot::Rufo1PlayRules;
    bool started = false;
    for (int level = 1; level <= levels; level++) {
        static uint8_t cells[LevelRecordBytes];
        int record = levelrules::RecordOfLevel(game, level);
        bool ok = game == Game::Rufo2 ? ReadLevelRecord("MAPS1", record, cells)
                                      : ReadScreenRecord("MAPS1", record, cells);
        if (!ok) {
            std::printf("MAPS1 level %d: cannot be read (record %d lies beyond the end of the file)\n",
                        level, record);
            failed++;
            continue;
        }
        std::vector<levelrules::Finding> findings;
        levelrules::CheckLevel(game, cells, &findings);
        for (const levelrules::Finding& f : findings) {
            if (f.column == 0)
                std::printf("MAPS1 level %d: %s\n", level, f.message.c_str());
            else
                std::printf("MAPS1 level %d, cell (%d, %d): %s\n", level, f.column, f.row,
                            f.message.c_str());
        }
        // A level the map's rules refuse may not even set up: the proof needs a sound map.
        if (findings.empty()) {
            if (!started) {
                if (game == Game::Rufo2)
                    playbot::StartRufo2ForBot(0, "levelcheck");
                else
                    playbot::StartRufo1ForBot(0, "levelcheck");
                started = true;
            }
            rules.setUpAttempt(level);
            const playbot::DeadEndReport r = playbot::FindDeadEnds(rules);
            if (r.truncated) {
                std::printf("MAPS1 level %d: Rufo's moves reach more than %d states; no proof against "
                            "soft-locks was made\n", level, r.states);
                failed++;
                continue;
            }
            int lastColumn = 0, lastRow = 0;
            for (const playbot::DeadEnd& d : r.places) {
                // Parts that meet at one cell (he stands there in another state) are one place.
                if (d.column == lastColumn && d.row == lastRow) continue;
                lastColumn = d.column;
                lastRow = d.row;
                std::printf("MAPS1 level %d, cell (%d, %d): a soft-lock: Rufo can get here, but from here "
                            "no way leads back to %d piece%s of ambrel without dying (the first at "
                            "column %d, row %d)\n",
                            level, d.column, d.row, d.pieces, d.pieces > 1 ? "s" : "", d.pieceColumn,
                            d.pieceRow);
            }
            for (const playbot::DeadEnd& d : r.ladders)
                std::printf("MAPS1 level %d, cell (%d, %d): a ladder that leads nowhere: standing at its "
                            "end here, Rufo can go nowhere but back along the ladder, and there is "
                            "nothing to take\n",
                            level, d.column, d.row);
            if (!r.places.empty() || !r.ladders.empty()) failed++;
            continue;
        }
        failed++;
    }
    if (failed > 0) {
        std::printf("%s: %d of %d levels fail\n", argv[1], failed, levels);
        return 1;
    }
    std::printf("%s: all %d levels pass\n", argv[1], levels);
    return 0;
}
