// levelcheck: checks the levels of the MAPS1 in the current directory for what would break them
// in play, and prints each problem with its level and cell. Beyond the map's own rules, it
// follows Rufo's own moves (the game's movement rules, as the player bot's planner explores them)
// from his start over every place he can reach, and fails a level where he can get into a place
// from which some piece of ambrel can no longer be reached without dying (a soft-lock), or where
// a ladder leads to a walled-in end with nothing to take.
//   levelcheck rufo1|rufo2 [--complete] [LEVEL...]
// Run it in a data directory: the game's start-up reads BLOCKS and MAPS1 there. Without levels
// it checks every level whose record the file holds (a MAPS1 of a few screens, as mkdata
// mapfiles makes one, is checked as far as it goes); with levels, exactly those; --complete
// checks every level of the game, each of which the file must hold.
// Exit status 0 only when every level checked passes; 1 when one fails, a level asked for is
// not in the file, or the file holds no level at all.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/options.h"
#include "tools/games.h"
#include "tools/levelrules.h"
#include "tools/bot/bot_games.h"
#include "world/files.h"

using namespace world;
using namespace tools;


// What --help says.
const platform::ToolHelp levelcheckHelp = {
    "levelcheck",
    "levelcheck rufo1|rufo2 [--complete] [LEVEL...]",
    "Checks the levels of the MAPS1 in the current directory for what would break them in play.",
    "Each problem is printed with its level and cell. Beyond the map's own rules it follows Rufo's\n"
    "own moves from his start over every place he can reach, and fails a level where he can get\n"
    "into a place from which some piece of ambrel can no longer be reached without dying, or\n"
    "where a ladder leads to a walled-in end with nothing to take. It starts the game as the\n"
    "player bot does, so BLOCKS must lie beside MAPS1. The exit status is 0 only when every level\n"
    "checked passes, 1 when a level fails, a level asked for is not in MAPS1 or it holds none,\n"
    "2 for a wrong command line.\n"
    "\n"
    "Arguments:\n"
    "  rufo1|rufo2  the game whose layout MAPS1 has\n"
    "  LEVEL...     the levels to check; without, every level that MAPS1 holds\n"
    "  --complete   every level of the game, each of which MAPS1 must hold",
    "cd build/data/rufo2 && levelcheck rufo2",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, levelcheckHelp);
    const world::GameDef* game = argc >= 2 ? FindGame(argv[1]) : nullptr;
    if (!game) {
        std::fprintf(stderr,
                     "usage: levelcheck rufo1|rufo2 [--complete] [LEVEL...]   (checks MAPS1 in the current directory)\n");
        return 2;
    }
    const int levels = game->maps.levels;
    std::vector<int> asked;
    for (int i = 2; i < argc; i++) {
        if (std::string(argv[i]) == "--complete") {
            for (int level = 1; level <= levels; level++) asked.push_back(level);
            continue;
        }
        char* end = nullptr;
        const long level = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != 0 || level < 1 || level > levels) {
            std::fprintf(stderr, "levelcheck: %s is not a level of %s (1..%d)\n", argv[i], argv[1], levels);
            return 2;
        }
        asked.push_back(static_cast<int>(level));
    }
    struct stat st;
    const long size = stat("MAPS1", &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
    if (asked.empty())
        for (int level = 1; level <= levels; level++)
            if (MapsLevelOffset(game->maps, level + 1) <= size) asked.push_back(level);
    if (asked.empty()) {
        std::printf("MAPS1 holds no level of %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    // The game's own start-up, as the player bot makes it, for the soft-lock proof.
    const playbot::BotRules& bot = *playbot::FindBotRules(*game);
    const playbot::PlayRules& rules = *bot.rules;
    bool started = false;
    for (int level : asked) {
        static uint8_t cells[LevelRecordBytes];
        int record = MapsRecord(game->maps, level);
        if (!ReadMapsLevel(game->maps, "MAPS1", level, cells)) {
            std::printf("MAPS1 level %d: cannot be read (record %d lies beyond the end of the file)\n",
                        level, record);
            failed++;
            continue;
        }
        std::vector<levelrules::Finding> findings;
        levelrules::CheckLevel(*game, cells, &findings);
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
                bot.startUp(0, "levelcheck");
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
    const int checked = static_cast<int>(asked.size());
    if (failed > 0) {
        std::printf("%s: %d of %d levels fail\n", argv[1], failed, checked);
        return 1;
    }
    if (checked == levels)
        std::printf("%s: all %d levels pass\n", argv[1], levels);
    else
        std::printf("%s: %d of its %d levels checked, all pass\n", argv[1], checked, levels);
    return 0;
}
