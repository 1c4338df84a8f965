// The compilers of the game data's text sources: block pictures drawn as characters with a colour
// legend, maps drawn as characters with a block legend, manifests that put maps together into a
// MAPS1 file, the grey portraits, and the way back from compiled data to a source.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/datasrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tools/text_lines.h"
#include "world/files.h"

using namespace world;

namespace tools::datasrc {

std::string FormatError(const SourceError& e) {
    return e.file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
           e.message;
}

bool ReadTextFile(const std::string& path, std::string* text) {
    // Only a regular file: a named pipe or a device would block or never end.
    FILE* f = platform::OpenRegularFile(path.c_str());
    if (f == nullptr) return false;
    text->clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

namespace {

// The directory part of a path, with its trailing slash ("" for a bare name).
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A path named inside a source, taken relative to that source's directory.
std::string RelativeTo(const std::string& source, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return DirectoryOf(source) + name;
}

// One line of a source, without its line ending and trailing blanks.
struct SourceLine {
    int number;
    std::string text;
};

// Splits a text into lines, numbered from 1; "\r\n" endings and trailing blanks are dropped.
std::vector<SourceLine> SplitLines(const std::string& text) {
    std::vector<SourceLine> lines;
    size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back({number, line});
        start = end + 1;
        number++;
    }
    return lines;
}

// True for a line with nothing to compile: blank, or a comment starting with '#'.
bool IsBlankOrComment(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    return i == std::string::npos || line[i] == '#';
}

// A whitespace-separated word of a line and the column (from 1) where it starts.
struct Word {
    std::string text;
    int column;
};

// The words of a line; with stopAtComment, only up to a later word that begins with '#'.
std::vector<Word> SplitWords(const std::string& line, bool stopAtComment = true) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        if (i >= line.size()) break;
        if (stopAtComment && line[i] == '#' && !words.empty()) break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
        words.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return words;
}

// Parses a decimal number of at most 5 digits; false when the word is not one.
bool ParseNumber(const std::string& word, int* value) {
    if (word.empty() || word.size() > 5) return false;
    int v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Shows a character in a message: 'x', or its code when it is not printable.
std::string ShowChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 126) return std::string("'") + c + "'";
    return "character code " + std::to_string(u);
}

// True when a character may be given a meaning in a legend: printable, not a blank.
bool IsLegendChar(char c) { return c >= 33 && c <= 126; }

// Sets *err and answers false, so that compilers can "return Fail(...)".
bool Fail(SourceError* err, const std::string& file, int line, int column,
          const std::string& message) {
    err->file = file;
    err->line = line;
    err->column = column;
    err->message = message;
    return false;
}

// What a directive tells the loop that runs it: go on, stop at it (what follows is not for the
// loop), or give up (the error is set).
enum class Went { On, Stop, Failed };

// The directive loop of every source: runs handle(line, i) on each line from lines[*i] on that
// is neither blank nor a comment, with *i already past it; a directive that reads the lines
// after its own moves *i past them too. On Stop *i is left at the stopping line. False when a
// directive failed.
template <typename Handle>
bool EachDirective(const std::vector<SourceLine>& lines, size_t* i, Handle handle) {
    while (*i < lines.size()) {
        if (IsBlankOrComment(lines[*i].text)) {
            ++*i;
            continue;
        }
        const size_t at = (*i)++;
        const Went went = handle(lines[at], i);
        if (went == Went::Failed) return false;
        if (went == Went::Stop) {
            *i = at;
            return true;
        }
    }
    return true;
}

// Reads the rows of picture `what` N (a "block" or a "portrait") from lines[*i] on: height rows
// of exactly width characters, each given to pixel(x, y, c, row), which answers false when it
// refuses the character (having set the error).
template <typename Pixel>
bool ReadPictureRows(const std::string& file, const std::vector<SourceLine>& lines, size_t* i,
                     const char* what, int n, int width, int height, Pixel pixel, SourceError* err) {
    for (int y = 0; y < height; y++, ++*i) {
        if (*i >= lines.size())
            return Fail(err, file, lines.empty() ? 1 : lines.back().number + 1, 1,
                        std::string("the file ends in ") + what + " " + std::to_string(n) + " after " +
                            std::to_string(y) + " of its " + std::to_string(height) + " rows");
        const SourceLine& row = lines[*i];
        if (static_cast<int>(row.text.size()) != width)
            return Fail(err, file, row.number, 1,
                        "row " + std::to_string(y) + " of " + what + " " + std::to_string(n) +
                            " has " + std::to_string(row.text.size()) + " characters; a " + what +
                            " row has " + std::to_string(width));
        for (int x = 0; x < width; x++)
            if (!pixel(x, y, row.text[x], row)) return false;
    }
    return true;
}

// What each character of a map stands for, and where that was said.
struct Legend {
    int block[256];
    std::string where[256];
    Legend() {
        for (int& b : block) b = -1;
    }
};

// The most files one map may read through its includes, all levels together: the nesting is
// limited as well, but without this a few files that include each other many times over would
// be read an exponential number of times.
constexpr int MaxIncludedFiles = 256;

// Reads legend lines (and includes) of file into legend, up to a "map" line when stopAtMap.
// *mapLine is the index of the "map" line in lines, or lines.size() when there is none.
// *includesLeft counts down the files the map may still include (MaxIncludedFiles to begin with).
bool ReadLegend(const std::string& file, const std::vector<SourceLine>& lines,
                bool stopAtMap, const TextReader& read, int depth, Legend* legend,
                size_t* mapLine, SourceError* err, int* includesLeft) {
    size_t i = 0;
    const bool ok = EachDirective(lines, &i, [&](const SourceLine& line, size_t*) {
        const auto fail = [&](int column, const std::string& message) {
            Fail(err, file, line.number, column, message);
            return Went::Failed;
        };
        std::vector<Word> words = SplitWords(line.text);
        if (words[0].text == "map" && words.size() == 1) {
            if (!stopAtMap) return fail(words[0].column, "a legend file holds no map");
            return Went::Stop;
        }
        if (words[0].text == "include") {
            if (words.size() != 2)
                return fail(words[0].column,
                            "an include line names one file");
            if (depth >= 8)
                return fail(words[0].column,
                            "includes nest too deeply (does a file include itself?)");
            if (*includesLeft <= 0)
                return fail(words[0].column, "too many includes: a map may read at most " +
                                                 std::to_string(MaxIncludedFiles) + " included files");
            --*includesLeft;
            std::string path = RelativeTo(file, words[1].text);
            std::string text;
            if (!read(path, &text))
                return fail(words[1].column,
                            "cannot read the included file " + path);
            size_t ignored;
            if (!ReadLegend(path, SplitLines(text), false, read, depth + 1, legend, &ignored, err,
                            includesLeft))
                return Went::Failed;
            return Went::On;
        }
        // A character may be quoted ('#'), which is how '#' is given a meaning: unquoted, a line
        // that starts with it is a comment.
        std::string& key = words[0].text;
        if (key.size() == 3 && key[0] == '\'' && key[2] == '\'') key = key.substr(1, 1);
        if (key.size() != 1 || !IsLegendChar(key[0]))
            return fail(words[0].column,
                        "a legend line is \"C N\": one character (or a quoted one, '#') and a "
                        "block number");
        if (words.size() < 2)
            return fail(words[0].column,
                        "the legend line gives " + ShowChar(words[0].text[0]) + " no block number");
        int n;
        if (!ParseNumber(words[1].text, &n))
            return fail(words[1].column,
                        "\"" + words[1].text + "\" is not a block number");
        if (n >= BlockCount)
            return fail(words[1].column,
                        "block " + std::to_string(n) + " does not exist (blocks are 0..197)");
        unsigned char c = static_cast<unsigned char>(words[0].text[0]);
        std::string here = file + ":" + std::to_string(line.number);
        if (legend->block[c] >= 0)
            return fail(words[0].column,
                        ShowChar(words[0].text[0]) + " already stands for block " +
                            std::to_string(legend->block[c]) + " (" + legend->where[c] + ")");
        legend->block[c] = n;
        legend->where[c] = here;
        return Went::On;
    });
    *mapLine = i;
    return ok;
}

}  // namespace

// --- Block pictures -----------------------------------------------------------------------
//
//   colour C N [: name]          from here on, character C draws palette entry N
//   block N [: description]      block N, drawn in the 16 lines that follow
//   block N on M [: description] the same, starting from block M: '-' keeps M's pixel
//   block N mirror M [: ...]     block N is block M mirrored left to right (no lines follow)
//   block N under A B ... [...]  block N is the base of blocks A, B, ... (on it or its mirror),
//                                after its own "on M" if it has one; when given, it must be
//                                exactly those (the shipped source marks every base)
//
// Every block 0..197 is defined once. Every palette entry may be drawn, as the editor offers
// them all; entries 128..191, 255 and 248..254 look different on the front-end screens.

bool CompileBlocks(const std::string& file, const std::string& text, uint8_t* blocks,
                   SourceError* err, int* baseOf) {
    std::vector<SourceLine> lines = SplitLines(text);
    int colourOf[256];
    for (int& c : colourOf) c = -1;
    int definedAt[BlockCount];
    for (int& d : definedAt) d = 0;
    // The base of every block (-1: none), and what each base's marker says it carries.
    int bases[BlockCount];
    for (int& b : bases) b = -1;
    std::vector<int> carried[BlockCount];
    int markedAt[BlockCount] = {};
    std::memset(blocks, 0, BlocksFileBytes);

    size_t i = 0;
    const bool ok = EachDirective(lines, &i, [&](const SourceLine& line, size_t* next) {
        const auto fail = [&](int column, const std::string& message) {
            Fail(err, file, line.number, column, message);
            return Went::Failed;
        };
        std::vector<Word> words = SplitWords(line.text, false);
        const std::string directive = words[0].text;
        if (directive == "colour") {
            // "colour C N", then an optional name: C may be any printable character.
            if (words.size() < 3)
                return fail(words[0].column,
                            "a colour line is \"colour C N\": one character and a palette entry");
            if (words[1].text.size() != 1 || !IsLegendChar(words[1].text[0]))
                return fail(words[1].column, "the colour's character must be a single printable character");
            char c = words[1].text[0];
            if (c == '-') return fail(words[1].column, "'-' cannot be a colour: it keeps the base block's pixel");
            int n;
            if (!ParseNumber(words[2].text, &n) || n > 255)
                return fail(words[2].column, "\"" + words[2].text + "\" is not a palette entry (0..255)");
            colourOf[static_cast<unsigned char>(c)] = n;
            return Went::On;
        }
        if (directive != "block")
            return fail(words[0].column, "unknown directive \"" + directive + "\" (expected colour or block)");
        // A ':' ends the words that matter; the rest of the line is a description.
        words = SplitWords(line.text.substr(0, line.text.find(':')));
        int n;
        if (words.size() < 2 || !ParseNumber(words[1].text, &n))
            return fail(words[0].column, "a block line needs the block's number");
        if (n >= BlockCount)
            return fail(words[1].column, "block " + std::to_string(n) + " does not exist (blocks are 0..197)");
        if (definedAt[n] != 0)
            return fail(words[1].column, "block " + std::to_string(n) + " is already drawn at line " +
                                             std::to_string(definedAt[n]));
        int base = -1;
        bool mirror = false;
        // "under A B ...": the blocks built on this one.
        for (size_t w = 2; w < words.size(); w++) {
            if (words[w].text != "under") continue;
            if (w + 1 == words.size())
                return fail(words[w].column, "\"under\" names the blocks built on this one");
            for (size_t k = w + 1; k < words.size(); k++) {
                int d;
                if (!ParseNumber(words[k].text, &d) || d >= BlockCount)
                    return fail(words[k].column, "\"" + words[k].text + "\" is not a block number (0..197)");
                carried[n].push_back(d);
            }
            markedAt[n] = line.number;
            words.resize(w);
            break;
        }
        if (words.size() > 2) {
            if (words.size() != 4 || (words[2].text != "on" && words[2].text != "mirror"))
                return fail(words[2].column,
                            "after the block's number only \"on M\" or \"mirror M\" and \"under ...\" may "
                            "follow (put a description after ':')");
            mirror = words[2].text == "mirror";
            if (!ParseNumber(words[3].text, &base) || base >= BlockCount)
                return fail(words[3].column, "\"" + words[3].text + "\" is not a block number (0..197)");
            if (definedAt[base] == 0)
                return fail(words[3].column, "block " + std::to_string(base) +
                                                 " must be drawn above the blocks that are made from it");
        }
        definedAt[n] = line.number;
        bases[n] = base;
        uint8_t* out = blocks + n * BlockBytes;
        if (mirror) {
            const uint8_t* from = blocks + base * BlockBytes;
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) out[16 * y + x] = from[16 * y + 15 - x];
            return Went::On;
        }
        const auto pixel = [&](int x, int y, char c, const SourceLine& row) {
            if (c == '-') {
                if (base < 0)
                    return Fail(err, file, row.number, x + 1,
                                "'-' keeps a pixel of the base block, and block " + std::to_string(n) +
                                    " has none (\"block N on M\")");
                out[16 * y + x] = blocks[base * BlockBytes + 16 * y + x];
                return true;
            }
            const int colour = colourOf[static_cast<unsigned char>(c)];
            if (colour < 0)
                return Fail(err, file, row.number, x + 1, ShowChar(c) + " is not a colour of the legend above");
            out[16 * y + x] = static_cast<uint8_t>(colour);
            return true;
        };
        return ReadPictureRows(file, lines, next, "block", n, 16, 16, pixel, err) ? Went::On : Went::Failed;
    });
    if (!ok) return false;
    for (int n = 0; n < BlockCount; n++)
        if (definedAt[n] == 0)
            return Fail(err, file, lines.empty() ? 1 : lines.back().number, 1,
                        "block " + std::to_string(n) + " is not drawn; every block 0..197 must be");
    // A base that says what is built on it says it right: a change to it reaches those blocks.
    for (int n = 0; n < BlockCount; n++) {
        if (markedAt[n] == 0) continue;
        std::string built;
        std::vector<int> on;
        for (int d = 0; d < BlockCount; d++)
            if (bases[d] == n) {
                on.push_back(d);
                built += " " + std::to_string(d);
            }
        std::vector<int> said = carried[n];
        std::sort(said.begin(), said.end());
        if (said != on)
            return Fail(err, file, markedAt[n], 1,
                        on.empty() ? "block " + std::to_string(n) + " is the base of no block: drop its \"under\""
                                   : "block " + std::to_string(n) + " is the base of" + built +
                                         ": its line must say \"under" + built + "\"");
    }
    if (baseOf != nullptr)
        for (int n = 0; n < BlockCount; n++) baseOf[n] = bases[n];
    return true;
}

// The characters a written block source draws with, in the order they are taken: '.' first
// (for black), then letters and digits, then the other printable characters but '-' (which
// keeps a base block's pixel), '#' and ':' (which start comments and descriptions).
const char SourceColourChars[] =
    ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "!\"$%&'()*+,/;<=>?@[\\]^_`{|}~";
constexpr int SourceColourCharCount = sizeof SourceColourChars - 1;

bool BlocksSourceText(const std::string& path, const uint8_t* blocks, std::string* text,
                      SourceError* err) {
    // Which palette entry each character draws now, and when it last drew in a block, so that a
    // block needing a new colour takes the character that has been idle longest.
    int entryOf[SourceColourCharCount];
    int lastUsed[SourceColourCharCount];
    int charOf[256];
    for (int& e : entryOf) e = -1;
    for (int& u : lastUsed) u = -1;
    for (int& c : charOf) c = -1;
    std::string out = "# The block pictures, written back from " + path + " by mkdata blocksource.\n";
    for (int n = 0; n < BlockCount; n++) {
        const uint8_t* block = blocks + n * BlockBytes;
        bool inBlock[256] = {};
        for (int i = 0; i < BlockBytes; i++) {
            inBlock[block[i]] = true;
        }
        std::string colours;
        for (int i = 0; i < BlockBytes; i++) {
            const uint8_t v = block[i];
            if (charOf[v] >= 0) {
                lastUsed[charOf[v]] = n;
                continue;
            }
            int pick = -1;
            for (int c = 0; c < SourceColourCharCount; c++) {
                if (entryOf[c] >= 0 && inBlock[entryOf[c]]) continue;  // draws in this block
                if (pick < 0 || lastUsed[c] < lastUsed[pick]) pick = c;
            }
            if (pick < 0)
                return Fail(err, path, 0, 0,
                            "block " + std::to_string(n) + " uses more than " +
                                std::to_string(SourceColourCharCount) +
                                " palette entries, more than a block source has characters for");
            if (entryOf[pick] >= 0) charOf[entryOf[pick]] = -1;
            entryOf[pick] = v;
            charOf[v] = pick;
            lastUsed[pick] = n;
            colours += std::string("colour ") + SourceColourChars[pick] + " " + std::to_string(v) + "\n";
        }
        out += colours + "block " + std::to_string(n) + "\n";
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) out += SourceColourChars[charOf[block[16 * y + x]]];
            out += '\n';
        }
    }
    *text = out;
    return true;
}

namespace {

// One block of a model source: where its lines are, what it is built on, and the colour legend
// in force at its block line.
struct ModelBlock {
    int n;
    size_t line;  // index of the block line
    int base;     // -1, or the block of "on" or "mirror"
    bool mirror;
    int colourOf[128];
};

// A base's block line without d in its "under" list (and without "under" when none is left).
std::string WithoutCarried(const std::string& line, int d) {
    const size_t colon = line.find(':');
    const std::string head = line.substr(0, colon), rest = colon == std::string::npos ? "" : line.substr(colon);
    std::vector<Word> words = SplitWords(head);
    std::string out;
    std::vector<std::string> kept;
    bool under = false;
    for (const Word& w : words) {
        if (w.text == "under") {
            under = true;
            continue;
        }
        if (under) {
            if (w.text != std::to_string(d)) kept.push_back(w.text);
        } else {
            out += (out.empty() ? "" : " ") + w.text;
        }
    }
    if (!kept.empty()) {
        out += " under";
        for (const std::string& k : kept) out += " " + k;
    }
    return out + rest;
}

}  // namespace

bool BlocksSourceLike(const std::string& modelFile, const std::string& model, const uint8_t* blocks,
                      std::string* text, SourceError* err) {
    static uint8_t modelBytes[BlocksFileBytes];
    if (!CompileBlocks(modelFile, model, modelBytes, err)) return false;
    const std::vector<SourceLine> lines = SplitLines(model);
    std::vector<std::string> raw = TextLines(model);
    // The blocks of the model in their order, each with the legend in force at it.
    std::vector<ModelBlock> order;
    int colourOf[128];
    for (int& c : colourOf) c = -1;
    bool definedAnywhere[128] = {};
    size_t i = 0;
    EachDirective(lines, &i, [&](const SourceLine& line, size_t* next) {
        std::vector<Word> words = SplitWords(line.text, false);
        if (words[0].text == "colour") {
            int n = 0;
            ParseNumber(words[2].text, &n);
            const unsigned char c = static_cast<unsigned char>(words[1].text[0]);
            colourOf[c] = n;
            definedAnywhere[c] = true;
            return Went::On;
        }
        words = SplitWords(line.text.substr(0, line.text.find(':')));
        ModelBlock b;
        ParseNumber(words[1].text, &b.n);
        b.line = static_cast<size_t>(&line - lines.data());
        b.base = -1;
        b.mirror = words.size() > 3 && words[2].text == "mirror";
        if (words.size() > 3 && (words[2].text == "on" || b.mirror)) ParseNumber(words[3].text, &b.base);
        std::memcpy(b.colourOf, colourOf, sizeof colourOf);
        order.push_back(b);
        if (!b.mirror) *next += 16;
        return Went::On;
    });
    // Characters that no colour line of the model names, for entries it has no character for;
    // each is given its entry once, just before the first block that needs it.
    std::string fresh;
    for (const char* c = SourceColourChars; *c; ++c)
        if (!definedAnywhere[static_cast<unsigned char>(*c)] && *c != '.') fresh += *c;
    int extraOf[128];
    for (int& e : extraOf) e = -1;
    size_t freshUsed = 0;

    std::vector<std::string> before(raw.size());  // new lines put in front of a raw line
    for (const ModelBlock& b : order) {
        const uint8_t* want = blocks + b.n * BlockBytes;
        const uint8_t* base = b.base >= 0 ? blocks + b.base * BlockBytes : nullptr;
        // What the model's own lines give with the bases as they now are.
        uint8_t got[BlockBytes];
        if (b.mirror) {
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) got[16 * y + x] = base[16 * y + 15 - x];
        } else {
            for (int p = 0; p < BlockBytes; p++) {
                const char c = lines[b.line + 1 + static_cast<size_t>(p / 16)].text[static_cast<size_t>(p % 16)];
                got[p] = c == '-' ? base[p] : static_cast<uint8_t>(b.colourOf[static_cast<unsigned char>(c)]);
            }
        }
        if (std::memcmp(got, want, BlockBytes) == 0) continue;
        // New rows in the legend at hand: a pixel keeps its character where that still gives it,
        // else '-' where the base gives it, else a character the block drew with, else any.
        std::string drawnWith;
        if (!b.mirror)
            for (int y = 0; y < 16; y++) drawnWith += lines[b.line + 1 + static_cast<size_t>(y)].text;
        const auto gives = [&](char c, int p, uint8_t v) {
            if (c == '-') return base != nullptr && !b.mirror && base[p] == v;
            const unsigned char u = static_cast<unsigned char>(c);
            return u < 128 && (b.colourOf[u] == v || (!definedAnywhere[u] && extraOf[u] == v));
        };
        std::string colours, rows;
        for (int p = 0; p < BlockBytes; p++) {
            const uint8_t v = want[p];
            char ch = 0;
            if (!drawnWith.empty() && gives(drawnWith[static_cast<size_t>(p)], p, v)) ch = drawnWith[static_cast<size_t>(p)];
            if (ch == 0 && gives('-', p, v)) ch = '-';
            for (size_t k = 0; ch == 0 && k < drawnWith.size(); k++)
                if (drawnWith[k] != '-' && gives(drawnWith[k], p, v)) ch = drawnWith[k];
            for (const char* c = SourceColourChars; ch == 0 && *c; ++c)
                if (gives(*c, p, v)) ch = *c;
            if (ch == 0) {
                if (freshUsed == fresh.size())
                    return Fail(err, modelFile, lines[b.line].number, 1,
                                "block " + std::to_string(b.n) +
                                    " needs a colour for which no character is left");
                ch = fresh[freshUsed++];
                extraOf[static_cast<unsigned char>(ch)] = v;
                colours += std::string("colour ") + ch + " " + std::to_string(v) + "\n";
            }
            rows += ch;
            if (p % 16 == 15) rows += '\n';
        }
        before[b.line] += colours;
        if (b.mirror) {
            // No longer the mirror of its base: drawn, its description kept, and no longer named
            // on the base's line.
            for (const ModelBlock& m : order)
                if (m.n == b.base) raw[m.line] = WithoutCarried(raw[m.line], b.n);
            const std::string& line = raw[b.line];
            const size_t colon = line.find(':');
            raw[b.line] = "block " + std::to_string(b.n) + (colon == std::string::npos ? "" : line.substr(colon));
            raw[b.line] += "\n" + rows.substr(0, rows.size() - 1);
        } else {
            for (int y = 0; y < 16; y++) raw[b.line + 1 + static_cast<size_t>(y)] = rows.substr(static_cast<size_t>(17 * y), 16);
        }
    }
    std::string out;
    for (size_t k = 0; k < raw.size(); k++) out += before[k] + raw[k] + "\n";
    if (!model.empty() && model.back() != '\n' && !out.empty()) out.pop_back();
    // A mirror that became a drawn block may leave its base's "under" naming it: the text is only
    // given when it compiles to the blocks.
    static uint8_t again[BlocksFileBytes];
    if (!CompileBlocks(modelFile, out, again, err)) return false;
    if (std::memcmp(again, blocks, BlocksFileBytes) != 0)
        return Fail(err, modelFile, 0, 0, "the written source does not give the blocks back");
    *text = out;
    return true;
}

bool AssembleMapFiles(const std::vector<std::string>& files, std::vector<uint8_t>* out,
                      std::string* failed) {
    out->assign(files.size() * ScreenMapBytes, 0);
    for (size_t i = 0; i < files.size(); i++) {
        if (files[i] == "-") continue;
        if (!ReadMapFile(files[i].c_str(), out->data() + i * ScreenMapBytes)) {
            *failed = files[i];
            return false;
        }
    }
    return true;
}

// --- Maps ---------------------------------------------------------------------------------
//
//   include FILE                 reads legend lines from FILE (relative to this source)
//   C N [description]            character C stands for block N ('C' quoted works too: '#')
//   map                          the grid follows: one line per row, one character per cell
//
// A character may be given a meaning once. Blank and comment lines may stand anywhere outside
// the grid; after the grid only they may follow.

// Compiles a map source of width x height cells into cells, stored column after column (the
// byte of column c, row r, both from 1, at height * (c - 1) + (r - 1)).
bool CompileMap(const std::string& file, const std::string& text, int width, int height,
                const TextReader& read, uint8_t* cells, SourceError* err) {
    std::vector<SourceLine> lines = SplitLines(text);
    Legend legend;
    size_t mapLine;
    int includesLeft = MaxIncludedFiles;
    if (!ReadLegend(file, lines, true, read, 0, &legend, &mapLine, err, &includesLeft)) return false;
    if (mapLine >= lines.size())
        return Fail(err, file, lines.empty() ? 1 : lines.back().number, 1,
                    "there is no \"map\" line: the grid of the map is missing");
    size_t i = mapLine + 1;
    for (int r = 0; r < height; r++, i++) {
        if (i >= lines.size())
            return Fail(err, file, lines.back().number + 1, 1,
                        "the map has " + std::to_string(r) + " rows; it needs " +
                            std::to_string(height));
        const SourceLine& row = lines[i];
        if (static_cast<int>(row.text.size()) != width)
            return Fail(err, file, row.number, 1,
                        "row " + std::to_string(r + 1) + " has " +
                            std::to_string(row.text.size()) + " cells; the map is " +
                            std::to_string(width) + " wide");
        for (int c = 0; c < width; c++) {
            unsigned char ch = static_cast<unsigned char>(row.text[c]);
            if (legend.block[ch] < 0)
                return Fail(err, file, row.number, c + 1,
                            ShowChar(row.text[c]) + " is not in the legend");
            cells[height * c + r] = static_cast<uint8_t>(legend.block[ch]);
        }
    }
    // After the grid only blank and comment lines may follow.
    return EachDirective(lines, &i, [&](const SourceLine& line, size_t*) {
        Fail(err, file, line.number, 1, "the map has more than " + std::to_string(height) + " rows");
        return Went::Failed;
    });
}

// Writes a map source for cells (column after column) that includes the given legend files
// (named relative to the source at path) and draws every cell with a character of theirs: the
// way back from a "MAP." file of the editor to a text source. Fails when a block has no
// character in those legends.
bool MapSourceText(const std::string& path, const uint8_t* cells, int width, int height,
                   const std::vector<std::string>& includes, const TextReader& read,
                   std::string* text, SourceError* err) {
    std::string head;
    for (const std::string& inc : includes) head += "include " + inc + "\n";
    Legend legend;
    size_t ignored;
    int includesLeft = MaxIncludedFiles;
    if (!ReadLegend(path, SplitLines(head), false, read, 0, &legend, &ignored, err, &includesLeft))
        return false;
    char charOf[256] = {};
    for (int c = 255; c >= 33; c--)
        if (legend.block[c] >= 0) charOf[legend.block[c]] = static_cast<char>(c);
    std::string grid;
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            uint8_t v = cells[height * c + r];
            if (charOf[v] == 0)
                return Fail(err, path, 0, 0,
                            "block " + std::to_string(v) + " of cell (" + std::to_string(c + 1) +
                                ", " + std::to_string(r + 1) + ") has no character in the legends");
            grid += charOf[v];
        }
        grid += '\n';
    }
    *text = head + "map\n" + grid;
    return true;
}

bool MapSourceLike(const std::string& modelFile, const std::string& model, const uint8_t* cells, int width,
                   int height, const TextReader& read, std::string* text, SourceError* err) {
    static uint8_t compiled[LevelRecordBytes];
    if (width * height > LevelRecordBytes) return Fail(err, modelFile, 0, 0, "the map is too large");
    if (!CompileMap(modelFile, model, width, height, read, compiled, err)) return false;
    const std::vector<SourceLine> lines = SplitLines(model);
    std::vector<std::string> raw = TextLines(model);
    Legend legend;
    size_t mapLine;
    int includesLeft = MaxIncludedFiles;
    if (!ReadLegend(modelFile, lines, true, read, 0, &legend, &mapLine, err, &includesLeft)) return false;
    char charOf[256] = {};
    for (int c = 255; c >= 33; c--)
        if (legend.block[c] >= 0) charOf[legend.block[c]] = static_cast<char>(c);
    for (int r = 0; r < height; r++) {
        std::string& row = raw[mapLine + 1 + static_cast<size_t>(r)];
        for (int c = 0; c < width; c++) {
            const uint8_t v = cells[height * c + r];
            // The character drawn there stays while it still stands for the cell's block.
            if (legend.block[static_cast<unsigned char>(row[static_cast<size_t>(c)])] == v) continue;
            if (charOf[v] == 0)
                return Fail(err, modelFile, lines[mapLine + 1 + static_cast<size_t>(r)].number, c + 1,
                            "block " + std::to_string(v) + " of cell (" + std::to_string(c + 1) + ", " +
                                std::to_string(r + 1) + ") has no character in the legend of " + modelFile);
            row[static_cast<size_t>(c)] = charOf[v];
        }
    }
    std::string out;
    for (const std::string& line : raw) out += line + "\n";
    if (!model.empty() && model.back() != '\n') out.pop_back();
    *text = out;
    return true;
}

// --- Manifests ----------------------------------------------------------------------------
//
//   size W H                     every record is a W x H map
//   record FILE                  the next record, compiled from the map source FILE
//   record -                     the next record is all zeros (a record no program reads)

bool CompileManifest(const std::string& file, const std::string& text,
                     const TextReader& read, std::vector<uint8_t>* out, SourceError* err) {
    std::vector<SourceLine> lines = SplitLines(text);
    out->clear();
    int width = 0, height = 0;
    size_t i = 0;
    const bool ok = EachDirective(lines, &i, [&](const SourceLine& line, size_t*) {
        const auto fail = [&](int column, const std::string& message) {
            Fail(err, file, line.number, column, message);
            return Went::Failed;
        };
        std::vector<Word> words = SplitWords(line.text);
        if (words[0].text == "size") {
            if (words.size() != 3 || !ParseNumber(words[1].text, &width) ||
                !ParseNumber(words[2].text, &height) || width < 1 || height < 1 ||
                width > 255 || height > 255)
                return fail(words[0].column, "a size line is \"size W H\" with two numbers from 1 to 255");
            if (!out->empty())
                return fail(words[0].column, "the size must be given before the first record");
            return Went::On;
        }
        if (words[0].text != "record")
            return fail(words[0].column,
                        "unknown directive \"" + words[0].text + "\" (expected size or record)");
        if (width == 0)
            return fail(words[0].column, "the size of the records must be given before the first record");
        if (words.size() != 2)
            return fail(words[0].column, "a record line names one map source, or - for an empty record");
        size_t at = out->size();
        out->resize(at + static_cast<size_t>(width) * height, 0);
        if (words[1].text == "-") return Went::On;
        std::string path = RelativeTo(file, words[1].text);
        std::string source;
        if (!read(path, &source)) return fail(words[1].column, "cannot read the map source " + path);
        if (!CompileMap(path, source, width, height, read, out->data() + at, err)) return Went::Failed;
        return Went::On;
    });
    if (!ok) return false;
    if (out->empty())
        return Fail(err, file, lines.empty() ? 1 : lines.back().number, 1,
                    "the manifest names no record");
    return true;
}

// --- Portraits ----------------------------------------------------------------------------
//
//   grey C N                     character C is grey level N (1..62)
//   portrait N [: description]   portrait N (1..4), drawn in the 72 lines of 88 that follow

bool CompilePortraits(const std::string& file, const std::string& text, uint8_t* pixels,
                      SourceError* err) {
    std::vector<SourceLine> lines = SplitLines(text);
    int greyOf[256];
    for (int& g : greyOf) g = -1;
    int definedAt[PortraitCount] = {0, 0, 0, 0};
    size_t i = 0;
    const bool ok = EachDirective(lines, &i, [&](const SourceLine& line, size_t* next) {
        const auto fail = [&](int column, const std::string& message) {
            Fail(err, file, line.number, column, message);
            return Went::Failed;
        };
        std::vector<Word> words = SplitWords(line.text, false);
        if (words[0].text == "grey") {
            int n;
            if (words.size() < 3 || words[1].text.size() != 1 || !IsLegendChar(words[1].text[0]))
                return fail(words[0].column, "a grey line is \"grey C N\": one character and a level");
            if (!ParseNumber(words[2].text, &n) || n < 1 || n > 62)
                return fail(words[2].column, "a portrait's grey level is 1..62");
            greyOf[static_cast<unsigned char>(words[1].text[0])] = n;
            return Went::On;
        }
        if (words[0].text != "portrait")
            return fail(words[0].column,
                        "unknown directive \"" + words[0].text + "\" (expected grey or portrait)");
        words = SplitWords(line.text.substr(0, line.text.find(':')));
        int n;
        if (words.size() != 2 || !ParseNumber(words[1].text, &n) || n < 1 || n > PortraitCount)
            return fail(words[0].column, "a portrait line is \"portrait N\" with N from 1 to 4");
        if (definedAt[n - 1] != 0)
            return fail(words[1].column, "portrait " + std::to_string(n) + " is already drawn at line " +
                                             std::to_string(definedAt[n - 1]));
        definedAt[n - 1] = line.number;
        uint8_t* out = pixels + (n - 1) * PortraitPixels;
        const auto pixel = [&](int x, int y, char c, const SourceLine& row) {
            const int g = greyOf[static_cast<unsigned char>(c)];
            if (g < 0) return Fail(err, file, row.number, x + 1, ShowChar(c) + " is not a grey of the legend above");
            out[PortraitW * y + x] = static_cast<uint8_t>(g);
            return true;
        };
        return ReadPictureRows(file, lines, next, "portrait", n, PortraitW, PortraitH, pixel, err) ? Went::On
                                                                                                  : Went::Failed;
    });
    if (!ok) return false;
    for (int n = 0; n < PortraitCount; n++)
        if (definedAt[n] == 0)
            return Fail(err, file, lines.empty() ? 1 : lines.back().number, 1,
                        "portrait " + std::to_string(n + 1) + " is not drawn; all four must be");
    return true;
}

std::string PortraitTableSource(const uint8_t* pixels, const std::string& sourceName) {
    std::string s;
    s += "// The four portraits, generated at build time from " + sourceName + ".\n";
    s += "#include \"world/portraits.h\"\n\n";
    s += "namespace world {\n\n";
    s += "const uint8_t Portraits[4][PortraitWidth * PortraitHeight] = {\n";
    for (int p = 0; p < PortraitCount; p++) {
        s += "    {\n";
        for (int y = 0; y < PortraitH; y++) {
            s += "        ";
            for (int x = 0; x < PortraitW; x++) {
                s += std::to_string(pixels[p * PortraitPixels + PortraitW * y + x]);
                s += ',';
            }
            s += '\n';
        }
        s += "    },\n";
    }
    s += "};\n\n}  // namespace world\n";
    return s;
}

int WriteTextFile(const std::string& path, const std::string& text) {
    return platform::ReplaceFile(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<long>(text.size()));
}

}  // namespace tools::datasrc
