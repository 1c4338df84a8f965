// mkdata: compiles the text sources of the game data into the binary files the programs read.
//   mkdata all DATADIR OUTDIR            DATADIR/blocks.txt and the two MAPS1 manifests into
//                                        OUTDIR/rufo2/{BLOCKS,MAPS1} and OUTDIR/rufo1/{BLOCKS,MAPS1}
//   mkdata blocks SOURCE OUTPUT          a block source into a BLOCKS file
//   mkdata maps MANIFEST OUTPUT          a manifest of map sources into a MAPS1 file
//   mkdata map SOURCE OUTPUT             a 20 x 11 map source into a "MAP." file for the editor
//   mkdata portraits SOURCE OUTPUT.cpp   the portrait source into the C++ table of Portraits
//   mkdata mapsource MAP OUTPUT.txt [LEGEND...]
//                                        a map back into a map source: MAP is a "MAP." file or
//                                        FILE:L, level L of a rufo2 MAPS1; with legends, a new
//                                        source that includes them (named relative to
//                                        OUTPUT.txt); without, OUTPUT.txt is an existing source
//                                        whose lines but the grid's rows all stay
//   mkdata putlevel rufo1|rufo2 N MAP [DATADIR]
//                                        a "MAP." file (rufo1) or level N of a rufo2 MAPS1 in as
//                                        level N of DATADIR (data by default): into the level's
//                                        source named by the manifest (kept but for the grid), or
//                                        a new source in the first style that draws it, named in
//                                        the manifest
//   mkdata blocksource BLOCKS OUTPUT.txt a BLOCKS file back into a block source; an OUTPUT.txt
//                                        that is a block source already (data/blocks.txt) keeps
//                                        every line but those of the blocks that changed
//   mkdata mapfiles OUTPUT MAPFILE...    "MAP." files, in order, into a MAPS1 of rufo1's layout
//                                        ("-" for a record of zeros)
// A source that cannot be compiled is refused with "file:line:column: sentence" and status 1.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/options.h"
#include "tools/datasrc.h"
#include "tools/text_lines.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace {

using namespace tools::datasrc;

int Usage() {
    std::fprintf(stderr,
                 "usage: mkdata all DATADIR OUTDIR\n"
                 "       mkdata blocks SOURCE OUTPUT\n"
                 "       mkdata maps MANIFEST OUTPUT\n"
                 "       mkdata map SOURCE OUTPUT\n"
                 "       mkdata portraits SOURCE OUTPUT.cpp\n"
                 "       mkdata mapsource MAP OUTPUT.txt [LEGEND...]\n"
                 "       mkdata putlevel rufo1|rufo2 N MAP [DATADIR]\n"
                 "       mkdata blocksource BLOCKS OUTPUT.txt\n"
                 "       mkdata mapfiles OUTPUT MAPFILE...\n");
    return 2;
}

// Prints a refusal and gives the status of a failed run.
int Refuse(const SourceError& e) {
    std::fprintf(stderr, "%s\n", FormatError(e).c_str());
    return 1;
}

// Prints that an output folder could not be made.
int CannotWrite(const std::string& path) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return 2;
}

// Writes an output through the crash-safe writer (a link is written through, only a regular file
// replaced): 0, or after one line saying why, status 2.
int Save(const std::string& path, const uint8_t* data, size_t size) {
    const int e = ReplaceFile(path.c_str(), data, static_cast<long>(size));
    if (e == 0) return 0;
    std::fprintf(stderr, "mkdata: cannot write %s (%s)\n", path.c_str(), WriteErrorText(e));
    return 2;
}

// A text output, as Save writes it.
int SaveText(const std::string& path, const std::string& text) {
    const int e = WriteTextFile(path, text);
    if (e == 0) return 0;
    std::fprintf(stderr, "mkdata: cannot write %s (%s)\n", path.c_str(), WriteErrorText(e));
    return 2;
}

// Reads a source named on the command line; prints why when it cannot.
bool ReadSource(const std::string& path, std::string* text) {
    if (ReadTextFile(path, text)) return true;
    std::fprintf(stderr, "mkdata: cannot read %s\n", path.c_str());
    return false;
}

bool BuildBlocks(const std::string& source, uint8_t* blocks, SourceError* err, bool* readable) {
    std::string text;
    *readable = ReadSource(source, &text);
    return *readable && CompileBlocks(source, text, blocks, err);
}

bool BuildMaps(const std::string& manifest, std::vector<uint8_t>* maps, SourceError* err,
               bool* readable) {
    std::string text;
    *readable = ReadSource(manifest, &text);
    return *readable && CompileManifest(manifest, text, ReadTextFile, maps, err);
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

int All(const std::string& dataDir, const std::string& outDir) {
    static uint8_t blocks[BlocksFileBytes];
    SourceError err;
    bool readable;
    if (!BuildBlocks(dataDir + "/blocks.txt", blocks, &err, &readable))
        return readable ? Refuse(err) : 1;
    std::vector<uint8_t> maps2, maps1;
    if (!BuildMaps(dataDir + "/rufo2/MAPS1.txt", &maps2, &err, &readable))
        return readable ? Refuse(err) : 1;
    if (!BuildMaps(dataDir + "/rufo1/MAPS1.txt", &maps1, &err, &readable))
        return readable ? Refuse(err) : 1;
    for (const char* game : {"rufo2", "rufo1"}) {
        std::string dir = outDir + "/" + game;
        if (!MakeDirectory(outDir) || !MakeDirectory(dir)) return CannotWrite(dir);
        const std::vector<uint8_t>& maps = std::string(game) == "rufo2" ? maps2 : maps1;
        if (int e = Save(dir + "/BLOCKS", blocks, BlocksFileBytes)) return e;
        if (int e = Save(dir + "/MAPS1", maps.data(), maps.size())) return e;
    }
    return 0;
}

// A map named on the command line: a "MAP." file (20 x 11), or FILE:L, level L of a rufo2
// MAPS1 (120 x 66). False, having said why, when it cannot be read.
bool ReadMapArgument(const std::string& name, uint8_t* cells, int* width, int* height) {
    const size_t colon = name.rfind(':');
    struct stat st;
    if (colon != std::string::npos && stat(name.c_str(), &st) != 0) {
        const std::string file = name.substr(0, colon), level = name.substr(colon + 1);
        const int l = level.size() == 1 && level[0] >= '1' && level[0] <= '9' ? level[0] - '0' : 0;
        if (l == 0 || !ReadMapsLevel(Rufo2Maps, file.c_str(), l, cells)) {
            std::fprintf(stderr, "mkdata: cannot read level %s of %s (a rufo2 MAPS1)\n", level.c_str(), file.c_str());
            return false;
        }
        *width = Rufo2Maps.columns;
        *height = Rufo2Maps.rows;
        return true;
    }
    if (!ReadMapFile(name.c_str(), cells)) {
        std::fprintf(stderr, "mkdata: cannot read %s (a \"MAP.\" file of 220 bytes)\n", name.c_str());
        return false;
    }
    *width = ScreenColumns;
    *height = ScreenRows;
    return true;
}

// A map back into a map source: a new one on the legends given, or into the existing source.
int MapSource(const std::string& mapName, const std::string& out, const std::vector<std::string>& legends) {
    static uint8_t cells[LevelRecordBytes];
    int width = 0, height = 0;
    if (!ReadMapArgument(mapName, cells, &width, &height)) return 1;
    std::string text;
    SourceError err;
    if (legends.empty()) {
        std::string model;
        if (!ReadSource(out, &model)) return 1;
        if (!MapSourceLike(out, model, cells, width, height, ReadTextFile, &text, &err)) return Refuse(err);
    } else if (!MapSourceText(out, cells, width, height, legends, ReadTextFile, &text, &err)) {
        if (err.line == 0) {
            std::fprintf(stderr, "%s: %s\n", mapName.c_str(), err.message.c_str());
            return 1;
        }
        return Refuse(err);
    }
    return SaveText(out, text);
}

// The style legends that a new level source may draw with, in the order they are tried.
const char* const Styles[] = {"rock", "steel", "ice", "brick", "jungle", "growth", "gold", "fortress", "cave"};

// A map in as level n of a game in dataDir: the level's source (named by the manifest, or a
// new one that the manifest then names) gets the map, and the manifest must still compile.
int PutLevel(const std::string& game, int n, const std::string& mapName, const std::string& dataDir) {
    const bool rufo2 = game == "rufo2";
    const MapsLayout& layout = rufo2 ? Rufo2Maps : Rufo1Maps;
    if ((game != "rufo1" && !rufo2) || n < 1 || n > layout.levels) return Usage();
    static uint8_t cells[LevelRecordBytes];
    int width = 0, height = 0;
    if (rufo2) {
        if (!ReadMapArgument(mapName.find(':') == std::string::npos ? mapName + ":" + std::to_string(n) : mapName,
                             cells, &width, &height))
            return 1;
    } else if (!ReadMapArgument(mapName, cells, &width, &height)) {
        return 1;
    }
    if (width != layout.columns) {
        std::fprintf(stderr, "mkdata: %s is not a map of %s\n", mapName.c_str(), game.c_str());
        return 1;
    }
    const std::string dir = dataDir + "/" + game + "/", manifestPath = dir + "MAPS1.txt";
    std::string manifest;
    if (!ReadSource(manifestPath, &manifest)) return 1;
    // The manifest's record lines: which one is level n, and what it names.
    const int record = MapsRecord(layout, n);
    std::vector<std::string> lines = tools::TextLines(manifest);
    int seen = 0;
    size_t lastRecord = 0;
    std::string named;
    size_t namedAt = std::string::npos;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].compare(0, 7, "record ") != 0) continue;
        if (seen == record) {
            named = lines[i].substr(7);
            namedAt = i;
        }
        lastRecord = i;
        ++seen;
    }
    char fresh[32];
    std::snprintf(fresh, sizeof fresh, rufo2 ? "level%d.txt" : "level%02d.txt", n);
    if (named.empty() || named == "-") {
        named = fresh;
        if (namedAt != std::string::npos) {
            lines[namedAt] = "record " + named;
        } else {
            std::vector<std::string> added;
            for (; seen < record; ++seen) added.push_back("record -");
            added.push_back("record " + named);
            lines.insert(lines.begin() + static_cast<long>(lastRecord) + 1, added.begin(), added.end());
        }
    }
    std::string newManifest;
    for (const std::string& l : lines) newManifest += l + "\n";
    if (!manifest.empty() && manifest.back() != '\n') newManifest.pop_back();

    const std::string source = dir + named;
    std::string model, text;
    SourceError err;
    if (ReadTextFile(source, &model)) {
        if (!MapSourceLike(source, model, cells, width, height, ReadTextFile, &text, &err)) return Refuse(err);
    } else {
        bool drawn = false;
        for (const char* style : Styles) {
            const std::vector<std::string> legends = {"../legend.txt", std::string("../styles/") + style + ".txt"};
            if (MapSourceText(source, cells, width, height, legends, ReadTextFile, &text, &err)) {
                text = "# " + game + ", level " + std::to_string(n) + ": put in from " + mapName + " by mkdata putlevel.\n" + text;
                drawn = true;
                break;
            }
        }
        if (!drawn) {
            std::fprintf(stderr, "%s: no style draws every block of the map: %s\n", mapName.c_str(), err.message.c_str());
            return 1;
        }
    }
    // The manifest with the new source must compile before anything is written.
    const TextReader withNew = [&](const std::string& path, std::string* t) {
        if (path == source) {
            *t = text;
            return true;
        }
        return ReadTextFile(path, t);
    };
    std::vector<uint8_t> maps;
    if (!CompileManifest(manifestPath, newManifest, withNew, &maps, &err)) return Refuse(err);
    if (int e = SaveText(source, text)) return e;
    if (newManifest != manifest) {
        if (int e = SaveText(manifestPath, newManifest)) return e;
    }
    std::printf("%s level %d is %s\n", game.c_str(), n, source.c_str());
    return 0;
}

// A BLOCKS file back into a block source.
int BlockSource(const std::string& blocksFile, const std::string& out) {
    static uint8_t blocks[BlocksFileBytes];
    if (!ReadBlocksFile(blocksFile.c_str(), blocks)) {
        std::fprintf(stderr, "mkdata: cannot read %s (a BLOCKS file of %d bytes)\n", blocksFile.c_str(),
                     BlocksFileBytes);
        return 1;
    }
    std::string text, model;
    SourceError err;
    struct stat st;
    if (stat(out.c_str(), &st) == 0) {
        // Written back into the source it came from: a source that does not compile is left alone.
        if (!ReadSource(out, &model)) return 1;
        if (!BlocksSourceLike(out, model, blocks, &text, &err)) return Refuse(err);
    } else if (!BlocksSourceText(blocksFile, blocks, &text, &err)) {
        std::fprintf(stderr, "%s: %s\n", blocksFile.c_str(), err.message.c_str());
        return 1;
    }
    return SaveText(out, text);
}

// "MAP." files into the records of a MAPS1.
int MapFiles(const std::string& out, const std::vector<std::string>& files) {
    std::vector<uint8_t> maps;
    std::string failed;
    if (!AssembleMapFiles(files, &maps, &failed)) {
        std::fprintf(stderr, "mkdata: cannot read %s (a \"MAP.\" file of %d bytes)\n", failed.c_str(),
                     ScreenMapBytes);
        return 1;
    }
    return Save(out, maps.data(), maps.size());
}

}  // namespace

// What --help says.
const platform::ToolHelp mkdataHelp = {
    "mkdata",
    "mkdata all DATADIR OUTDIR\n"
    "mkdata blocks SOURCE OUTPUT\n"
    "mkdata maps MANIFEST OUTPUT\n"
    "mkdata map SOURCE OUTPUT\n"
    "mkdata portraits SOURCE OUTPUT.cpp\n"
    "mkdata mapsource MAP OUTPUT.txt [LEGEND...]\n"
    "mkdata putlevel rufo1|rufo2 N MAP [DATADIR]\n"
    "mkdata blocksource BLOCKS OUTPUT.txt\n"
    "mkdata mapfiles OUTPUT MAPFILE...",
    "Compiles the text sources of the game data into the binary files the programs read, and back.",
    "A source that cannot be compiled is refused with \"file:line:column: sentence\" and status 1;\n"
    "a wrong command line gives the usage and status 2. docs/DATA.md describes the sources.\n"
    "\n"
    "Commands:\n"
    "  all          DATADIR/blocks.txt and the two MAPS1 manifests into OUTDIR/rufo2 and OUTDIR/rufo1\n"
    "  blocks       a block source into a BLOCKS file\n"
    "  maps         a manifest of map sources into a MAPS1 file\n"
    "  map          a 20 by 11 map source into a MAP. file for the editor\n"
    "  portraits    the portrait source into the C++ table of the portraits\n"
    "  mapsource    a MAP. file or FILE:L (level L of a rufo2 MAPS1) back into a map source that\n"
    "               includes the legends, or without legends into the existing OUTPUT.txt, all\n"
    "               but its grid kept\n"
    "  putlevel     a MAP. file (rufo1) or level N of a rufo2 MAPS1 in as level N of DATADIR\n"
    "               (data by default): into the source its manifest names, or a new one it names\n"
    "  blocksource  a BLOCKS file back into a block source; into an existing one, only the lines\n"
    "               of the blocks that changed\n"
    "  mapfiles     MAP. files, in order, into a MAPS1 of rufo1's layout (\"-\" for a record of zeros)",
    "mkdata all data build/data\n"
    "mkdata map data/rufo1/level01.txt ~/rufo-work/MAP.1",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, mkdataHelp);
    if (argc >= 4 && std::string(argv[1]) == "mapsource")
        return MapSource(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "putlevel") {
        const std::string n = argv[3];
        if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos) return Usage();
        return PutLevel(argv[2], std::stoi(n), argv[4], argc == 6 ? argv[5] : "data");
    }
    if (argc >= 4 && std::string(argv[1]) == "mapfiles")
        return MapFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc != 4) return Usage();
    std::string what = argv[1], in = argv[2], out = argv[3];
    SourceError err;
    bool readable;
    if (what == "all") return All(in, out);
    if (what == "blocksource") return BlockSource(in, out);
    if (what == "blocks") {
        static uint8_t blocks[BlocksFileBytes];
        if (!BuildBlocks(in, blocks, &err, &readable)) return readable ? Refuse(err) : 1;
        return Save(out, blocks, BlocksFileBytes);
    }
    if (what == "maps") {
        std::vector<uint8_t> maps;
        if (!BuildMaps(in, &maps, &err, &readable)) return readable ? Refuse(err) : 1;
        return Save(out, maps.data(), maps.size());
    }
    if (what == "map") {
        std::string text;
        if (!ReadSource(in, &text)) return 1;
        uint8_t map[ScreenMapBytes];
        if (!CompileMap(in, text, ScreenColumns, ScreenRows, ReadTextFile, map, &err))
            return Refuse(err);
        return Save(out, map, ScreenMapBytes);
    }
    if (what == "portraits") {
        std::string text;
        if (!ReadSource(in, &text)) return 1;
        static uint8_t pixels[PortraitCount * PortraitPixels];
        if (!CompilePortraits(in, text, pixels, &err)) return Refuse(err);
        return SaveText(out, PortraitTableSource(pixels, "data/portraits.txt"));
    }
    return Usage();
}
