// levelcheck: checks every level of the MAPS1 in the current directory for what would break it
// in play, and prints each problem with its level and cell.
//   levelcheck rufo1|rufo2
// Exit status 0 only when every level passes; 1 when a level fails or MAPS1 cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/options.h"
#include "tools/levelrules.h"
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
        if (!findings.empty()) failed++;
    }
    if (failed > 0) {
        std::printf("%s: %d of %d levels fail\n", argv[1], failed, levels);
        return 1;
    }
    std::printf("%s: all %d levels pass\n", argv[1], levels);
    return 0;
}
