// The text sources of the game data and their compilers: block pictures drawn as characters with
// a colour legend, maps drawn as characters with a block legend, manifests that put maps together
// into a MAPS1 file, and the grey portraits; and the way back from BLOCKS and maps to a source.
// Shared by mkdata and the tests; every compiler refuses a bad source with its file, line,
// column and a sentence.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools::datasrc {

// Where a source went wrong, and why.
struct SourceError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};

// "file:line:column: message", the form in which every tool prints a refusal.
std::string FormatError(const SourceError& e);

// Reads a whole text file; false when it cannot be read.
using TextReader = std::function<bool(const std::string& path, std::string* text)>;
// The reader of the real file system.
bool ReadTextFile(const std::string& path, std::string* text);
// Writes a text to a file through the crash-safe writer; 0 or the error number.
int WriteTextFile(const std::string& path, const std::string& text);

// Compiles a block source into the 50688 bytes of a BLOCKS file; when baseOf is given, it gets
// the block each block is built on ("on M" or "mirror M"), -1 for none, for all 198.
bool CompileBlocks(const std::string& file, const std::string& text, uint8_t* blocks,
                   SourceError* err, int* baseOf = nullptr);

// Writes a block source that compiles to blocks (a whole BLOCKS file, read from path): every
// block drawn in its 16 rows, each preceded by the colour lines for the entries it is the first
// to need. Fails when a block uses an entry that block sources keep out, or more entries than
// there are characters.
bool BlocksSourceText(const std::string& path, const uint8_t* blocks, std::string* text,
                      SourceError* err);

// Writes blocks (a whole BLOCKS file) back into the block source model (the text of the file
// modelFile, which compiles): every block whose bytes the model already gives keeps its lines as
// they are; a changed block gets new rows drawn with the characters of the colour lines in force
// there ('-' where it equals its base), new colour lines just before it for entries the model
// has no character for, and a mirrored block that no longer is one becomes a drawn one. The text
// compiles to blocks. Fails when the characters run out.
bool BlocksSourceLike(const std::string& modelFile, const std::string& model, const uint8_t* blocks,
                      std::string* text, SourceError* err);

// Compiles a map source of width x height cells into cells, stored column after column (the
// byte of column c, row r, both from 1, at height * (c - 1) + (r - 1)).
bool CompileMap(const std::string& file, const std::string& text, int width, int height,
                const TextReader& read, uint8_t* cells, SourceError* err);

// Writes a map source for cells (column after column) that includes the given legend files
// (named relative to the source at path) and draws every cell with a character of theirs: the
// way back from a "MAP." file of the editor to a text source. Fails when a block has no
// character in those legends.
bool MapSourceText(const std::string& path, const uint8_t* cells, int width, int height,
                   const std::vector<std::string>& includes, const TextReader& read,
                   std::string* text, SourceError* err);

// Writes cells back into the map source model (the text of modelFile, which compiles at width x
// height): every line but the rows of the grid stays as it is (comments, includes, the map's own
// legend lines), and a cell keeps its character wherever it still stands for the cell's block.
// Fails when a block has no character in the model's legend.
bool MapSourceLike(const std::string& modelFile, const std::string& model, const uint8_t* cells, int width,
                   int height, const TextReader& read, std::string* text, SourceError* err);

// Compiles a manifest into the bytes of a MAPS1 file, its records in order.
bool CompileManifest(const std::string& file, const std::string& text,
                     const TextReader& read, std::vector<uint8_t>* out, SourceError* err);

// The records of a MAPS1 in the layout of rufo1 from "MAP." files: each file's 220 bytes in
// order, "-" for a record of zeros. False when a file cannot be read whole, named in *failed.
bool AssembleMapFiles(const std::vector<std::string>& files, std::vector<uint8_t>* out,
                      std::string* failed);

// Portraits, their size and the number of pixels in one.
constexpr int PortraitCount = 4;
constexpr int PortraitW = 88;
constexpr int PortraitH = 72;
constexpr int PortraitPixels = PortraitW * PortraitH;

// Compiles the portrait source into 4 x 6336 grey levels.
bool CompilePortraits(const std::string& file, const std::string& text, uint8_t* pixels,
                      SourceError* err);

// The C++ source that defines Portraits (world/portraits.h) from compiled grey levels.
std::string PortraitTableSource(const uint8_t* pixels, const std::string& sourceName);

}  // namespace tools::datasrc
