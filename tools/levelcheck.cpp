// levelcheck: checks the levels of the MAPS1 in the current directory for what would break them
// in play, and prints each problem with its level and cell.
//   levelcheck rufo1|rufo2 [--complete] [LEVEL...]
// Without levels it checks every level whose record the file holds (a MAPS1 of a few screens,
// as mkdata mapfiles makes one, is checked as far as it goes); with levels, exactly those;
// --complete checks every level of the game, each of which the file must hold.
// Exit status 0 only when every level checked passes; 1 when one fails, a level asked for is
// not in the file, or the file holds no level at all.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/options.h"
#include "tools/levelrules.h"
#include "world/files.h"

using namespace world;
using namespace tools;

using levelrules::Game;

// What --help says.
const platform::ToolHelp levelcheckHelp = {
    "levelcheck",
    "levelcheck rufo1|rufo2 [--complete] [LEVEL...]",
    "Checks the levels of the MAPS1 in the current directory for what would break them in play.",
    "Each problem is printed with its level and cell. The exit status is 0 only when every level\n"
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
    if (argc < 2 || (std::string(argv[1]) != "rufo1" && std::string(argv[1]) != "rufo2")) {
        std::fprintf(stderr,
                     "usage: levelcheck rufo1|rufo2 [--complete] [LEVEL...]   (checks MAPS1 in the current directory)\n");
        return 2;
    }
    Game game = std::string(argv[1]) == "rufo2" ? Game::Rufo2 : Game::Rufo1;
    const int levels = levelrules::LevelCount(game);
    const long recordBytes = game == Game::Rufo2 ? LevelRecordBytes : ScreenMapBytes;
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
            if ((levelrules::RecordOfLevel(game, level) + 1) * recordBytes <= size) asked.push_back(level);
    if (asked.empty()) {
        std::printf("MAPS1 holds no level of %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    for (int level : asked) {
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
