// mkdata: compiles the text sources of the game data into the binary files the programs read.
//   mkdata all DATADIR OUTDIR            DATADIR/blocks.txt and the two MAPS1 manifests into
//                                        OUTDIR/rufo2/{BLOCKS,MAPS1} and OUTDIR/rufo1/{BLOCKS,MAPS1}
//   mkdata blocks SOURCE OUTPUT          a block source into a BLOCKS file
//   mkdata maps MANIFEST OUTPUT          a manifest of map sources into a MAPS1 file
//   mkdata map SOURCE OUTPUT             a 20 x 11 map source into a "MAP." file for the editor
//   mkdata portraits SOURCE OUTPUT.cpp   the portrait source into the C++ table of Portraits
//   mkdata mapsource MAPFILE OUTPUT.txt LEGEND...
//                                        a "MAP." file back into a map source that includes the
//                                        legends (named relative to OUTPUT.txt)
//   mkdata blocksource BLOCKS OUTPUT.txt a BLOCKS file back into a block source
//   mkdata mapfiles OUTPUT MAPFILE...    "MAP." files, in order, into a MAPS1 of rufo1's layout
//                                        ("-" for a record of zeros)
// A source that cannot be compiled is refused with "file:line:column: sentence" and status 1.
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/options.h"
#include "tools/datasrc.h"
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
                 "       mkdata mapsource MAPFILE OUTPUT.txt LEGEND...\n"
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

// A "MAP." file back into a map source.
int MapSource(const std::string& mapFile, const std::string& out, const std::vector<std::string>& legends) {
    uint8_t map[ScreenMapBytes];
    if (!ReadMapFile(mapFile.c_str(), map)) {
        std::fprintf(stderr, "mkdata: cannot read %s (a \"MAP.\" file of 220 bytes)\n", mapFile.c_str());
        return 1;
    }
    std::string text;
    SourceError err;
    if (!MapSourceText(out, map, ScreenColumns, ScreenRows, legends, ReadTextFile, &text, &err)) {
        if (err.line == 0) {
            std::fprintf(stderr, "%s: %s\n", mapFile.c_str(), err.message.c_str());
            return 1;
        }
        return Refuse(err);
    }
    return SaveText(out, text);
}

// A BLOCKS file back into a block source.
int BlockSource(const std::string& blocksFile, const std::string& out) {
    static uint8_t blocks[BlocksFileBytes];
    if (!ReadBlocksFile(blocksFile.c_str(), blocks)) {
        std::fprintf(stderr, "mkdata: cannot read %s (a BLOCKS file of %d bytes)\n", blocksFile.c_str(),
                     BlocksFileBytes);
        return 1;
    }
    std::string text;
    SourceError err;
    if (!BlocksSourceText(blocksFile, blocks, &text, &err)) {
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
    "mkdata mapsource MAPFILE OUTPUT.txt LEGEND...\n"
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
    "  mapsource    a MAP. file back into a map source that includes the legends\n"
    "  blocksource  a BLOCKS file back into a block source\n"
    "  mapfiles     MAP. files, in order, into a MAPS1 of rufo1's layout (\"-\" for a record of zeros)",
    "mkdata all data build/data\n"
    "mkdata map data/rufo1/level01.txt ~/rufo-work/MAP.1",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, mkdataHelp);
    if (argc >= 5 && std::string(argv[1]) == "mapsource")
        return MapSource(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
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
