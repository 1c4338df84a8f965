// levelcheck: checks every level of the MAPS1 in the current directory for what would break it
// in play, and prints each problem with its level and cell.
//   levelcheck rufo1|rufo2
// Exit status 0 only when every level passes; 1 when a level fails or MAPS1 cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/games.h"
#include "tools/levelrules.h"
#include "world/files.h"

using namespace world;
using namespace tools;


int main(int argc, char** argv) {
    const world::GameDef* game = argc == 2 ? FindGame(argv[1]) : nullptr;
    if (!game) {
        std::fprintf(stderr, "usage: levelcheck rufo1|rufo2   (checks MAPS1 in the current directory)\n");
        return 2;
    }
    int levels = game->levels;
    int failed = 0;
    for (int level = 1; level <= levels; level++) {
        static uint8_t cells[LevelRecordBytes];
        int record = MapsRecord(*game, level);
        if (!ReadMapsLevel(*game, "MAPS1", level, cells)) {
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
        if (!findings.empty()) failed++;
    }
    if (failed > 0) {
        std::printf("%s: %d of %d levels fail\n", argv[1], failed, levels);
        return 1;
    }
    std::printf("%s: all %d levels pass\n", argv[1], levels);
    return 0;
}
