// Build-time converter: turns the console and Hershey font files and the pictures of the small
// font into the C++ glyph tables of platform/fontdata.h, so that the programs carry their fonts
// and read no font file.
//
// fontgen OUT.cpp BITMAP.psf[.gz] FILL.psf[.gz] TRIPLEX.jhf SMALL.txt
//   BITMAP  an 8 x 8 PSF1 font in code page 850 (the glyph design used throughout);
//   FILL    an 8 x 8 PSF1 font of the same design in code page 865, whose upper half matches
//           code page 437 where 850 differs;
//   TRIPLEX a Hershey font in JHF form, one glyph per record, ASCII 32 upwards;
//   SMALL   the pixel pictures of the small font (tools/fontgen/smallfont.txt), one per code
//           32..126, each turned into strokes between neighbouring pixels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

constexpr int GlyphCount = 256;
constexpr int StrokeGlyphs = 95;  // ASCII 32..126

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fontgen: %s\n", what.c_str());
    std::exit(1);
}

// Reads a whole file, gzip-compressed or plain.
std::vector<uint8_t> ReadAll(const char* path) {
    gzFile f = gzopen(path, "rb");
    if (!f) Fail(std::string("cannot open ") + path);
    std::vector<uint8_t> data;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    bool bad = n < 0;
    gzclose(f);
    if (bad) Fail(std::string("cannot read ") + path);
    return data;
}

// The first 256 glyphs of an 8 x 8 PSF1 font: magic 0x36 0x04, mode, bytes per glyph.
std::vector<uint8_t> ReadPsf8x8(const char* path) {
    std::vector<uint8_t> d = ReadAll(path);
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) Fail(std::string(path) + ": not a PSF1 font");
    if (d[3] != 8) Fail(std::string(path) + ": glyphs are not 8 rows high");
    if (d.size() < 4 + GlyphCount * 8) Fail(std::string(path) + ": too short");
    return std::vector<uint8_t>(d.begin() + 4, d.begin() + 4 + GlyphCount * 8);
}

// The code points where code page 850 differs from 437, with where the 437 glyph comes from:
// the same code in the fill font (code page 865 agrees with 437 on all of them), or for the
// cent and yen signs the codes where 850 itself has them.
struct Substitute {
    int code;
    bool fromFill;
    int source;
};
constexpr Substitute Cp437Substitutes[] = {
    {155, false, 189}, {157, false, 190},  // cent, yen
    {158, true, 158},  {169, true, 169},   // peseta, reversed not
    {181, true, 181},  {182, true, 182},  {183, true, 183},  {184, true, 184},  // box drawing
    {189, true, 189},  {190, true, 190},  {198, true, 198},  {199, true, 199},
    {207, true, 207},  {208, true, 208},  {209, true, 209},  {210, true, 210},
    {211, true, 211},  {212, true, 212},  {213, true, 213},  {214, true, 214},
    {215, true, 215},  {216, true, 216},  {221, true, 221},  {222, true, 222},  // half blocks
    {224, true, 224},  {226, true, 226},  {227, true, 227},  {228, true, 228},  // Greek, maths
    {229, true, 229},  {231, true, 231},  {232, true, 232},  {233, true, 233},
    {234, true, 234},  {235, true, 235},  {236, true, 236},  {237, true, 237},
    {238, true, 238},  {239, true, 239},  {240, true, 240},  {242, true, 242},
    {243, true, 243},  {244, true, 244},  {245, true, 245},  {247, true, 247},
    {249, true, 249},  {251, true, 251},  {252, true, 252},
};

// Console glyphs redrawn for reading at one pixel per dot: the parentheses stand straighter,
// so that they do not read as C; the Y's arms open out to the corners of the cell, as a yen
// sign's do not; the S has a flat top and foot and a full middle bar, as the console's, whose
// middle is a thin diagonal, read as a 3 where it stands alone.
struct Redrawn {
    int code;
    uint8_t rows[8];
};
constexpr Redrawn BitmapRedrawn[] = {
    {'(', {0x0c, 0x18, 0x18, 0x18, 0x18, 0x18, 0x0c, 0x00}},
    {')', {0x30, 0x18, 0x18, 0x18, 0x18, 0x18, 0x30, 0x00}},
    {'S', {0x3e, 0x60, 0x60, 0x3c, 0x06, 0x06, 0x7c, 0x00}},
    {'Y', {0xc3, 0x66, 0x3c, 0x18, 0x18, 0x18, 0x18, 0x00}},
};

struct Glyph {
    int left = 0, right = 0;
    std::vector<int> points;  // x, y pairs; PenUp pairs between strokes
};

constexpr int PenUp = -128;

// Parses a JHF file: per glyph columns 0-4 number, 5-7 pair count (with the bearing pair),
// 8-9 bearings, then pairs; each coordinate is a character minus 'R', " R" lifts the pen.
// A record longer than one line continues on the next lines.
std::vector<Glyph> ReadJhf(const char* path) {
    std::vector<uint8_t> d = ReadAll(path);
    std::vector<std::string> lines;
    std::string cur;
    for (uint8_t c : d) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += static_cast<char>(c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);

    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < lines.size() && glyphs.size() < StrokeGlyphs; i++) {
        std::string rec = lines[i];
        if (rec.size() < 10) Fail(std::string(path) + ": short record");
        int pairs = std::atoi(rec.substr(5, 3).c_str());
        if (pairs < 1) Fail(std::string(path) + ": bad pair count");
        size_t want = 8 + 2 * static_cast<size_t>(pairs);
        while (rec.size() < want && i + 1 < lines.size()) rec += lines[++i];
        if (rec.size() < want) Fail(std::string(path) + ": record cut short");
        Glyph g;
        g.left = rec[8] - 'R';
        g.right = rec[9] - 'R';
        for (int p = 1; p < pairs; p++) {
            char cx = rec[8 + 2 * p], cy = rec[9 + 2 * p];
            if (cx == ' ' && cy == 'R') {
                g.points.push_back(PenUp);
                g.points.push_back(PenUp);
            } else {
                g.points.push_back(cx - 'R');
                g.points.push_back(cy - 'R');
            }
        }
        glyphs.push_back(g);
    }
    if (glyphs.size() < StrokeGlyphs) Fail(std::string(path) + ": fewer than 95 glyphs");
    return glyphs;
}

// The small font's pictures have nine rows: row 0 the top of the capitals, row 6 the baseline.
constexpr int SmallRows = 9, SmallCapTop = 0, SmallBaseline = 6;

// Turns one glyph picture into strokes in pixel units. Neighbouring pixels are joined by a
// stroke, straight runs of them by one stroke; a diagonal step is joined only where no pixel
// beside it already links the two, so corners stay square. A pixel with no neighbour is a dot.
// Drawn at one font unit per pixel the strokes give back exactly the picture's pixels.
Glyph StrokesOfPicture(const std::vector<std::string>& rows) {
    int w = static_cast<int>(rows[0].size());
    auto set = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < SmallRows && rows[y][x] == '#'; };
    // Whether the step from (x, y) by (dx, dy) is a link of the picture.
    auto link = [&](int x, int y, int dx, int dy) {
        if (!set(x, y) || !set(x + dx, y + dy)) return false;
        if (dx != 0 && dy != 0) return !set(x + dx, y) && !set(x, y + dy);
        return true;
    };
    static const int Steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    Glyph g;
    g.left = 0;
    g.right = w + 1;
    auto stroke = [&](int x1, int y1, int x2, int y2) {
        for (int v : {x1, y1, x2, y2, PenUp, PenUp}) g.points.push_back(v);
    };
    for (int y = 0; y < SmallRows; y++)
        for (int x = 0; x < w; x++) {
            if (!set(x, y)) continue;
            bool joined = false;
            for (const auto& d : Steps) {
                joined = joined || link(x, y, d[0], d[1]) || link(x - d[0], y - d[1], d[0], d[1]);
                if (!link(x, y, d[0], d[1]) || link(x - d[0], y - d[1], d[0], d[1])) continue;
                int ex = x, ey = y;  // a run starts here: follow it to its end
                while (link(ex, ey, d[0], d[1])) {
                    ex += d[0];
                    ey += d[1];
                }
                stroke(x, y, ex, ey);
            }
            if (!joined) {
                for (int v : {x, y, PenUp, PenUp}) g.points.push_back(v);
            }
        }
    return g;
}

// Reads the small font's pictures: "glyph CODE NAME" and nine rows of '#' and '.' of one width,
// for every code from 32 to 126 in order; '#' starts a comment line outside a picture.
std::vector<Glyph> ReadSmallPictures(const char* path) {
    std::vector<uint8_t> d = ReadAll(path);
    std::vector<std::string> lines(1);
    for (uint8_t c : d) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += static_cast<char>(c);
    }
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        if (l.empty() || l[0] == '#') continue;
        std::string where = std::string(path) + " line " + std::to_string(i + 1);
        if (l.rfind("glyph ", 0) != 0) Fail(where + ": expected \"glyph CODE NAME\"");
        int code = std::atoi(l.c_str() + 6);
        if (code != 32 + static_cast<int>(glyphs.size())) Fail(where + ": glyphs must run from 32 to 126 in order");
        if (i + SmallRows >= lines.size()) Fail(where + ": picture cut short");
        std::vector<std::string> rows(lines.begin() + i + 1, lines.begin() + i + 1 + SmallRows);
        for (const std::string& r : rows) {
            if (r.size() != rows[0].size() || r.empty() || r.size() > 16) Fail(where + ": rows of one width (1 to 16) wanted");
            for (char c : r)
                if (c != '#' && c != '.') Fail(where + ": a picture holds only '#' and '.'");
        }
        glyphs.push_back(StrokesOfPicture(rows));
        i += SmallRows;
    }
    if (glyphs.size() != StrokeGlyphs) Fail(std::string(path) + ": 95 glyphs wanted, 32 to 126");
    return glyphs;
}

void WriteStrokeFont(FILE* out, const char* name, const std::vector<Glyph>& glyphs, int capTop, int baseline) {
    std::fprintf(out, "\nstatic const int8_t %sPoints[] = {\n", name);
    size_t total = 0;
    for (const Glyph& g : glyphs) {
        std::fprintf(out, "   ");
        for (int v : g.points) std::fprintf(out, " %d,", v);
        std::fprintf(out, "\n");
        total += g.points.size();
    }
    if (total == 0) std::fprintf(out, "    0,\n");
    std::fprintf(out, "};\n\nstatic const StrokeGlyph %sGlyphs[] = {\n", name);
    size_t first = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Glyph& g = glyphs[i];
        std::fprintf(out, "    {%d, %d, %zu, %zu},  // %d\n", g.left, g.right, first,
                     g.points.size() / 2, static_cast<int>(32 + i));
        first += g.points.size() / 2;
    }
    std::fprintf(out, "};\n\nconst StrokeFont %sFont = {%sGlyphs, %sPoints, %d, %d};\n", name, name, name, capTop,
                 baseline);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) Fail("usage: fontgen OUT.cpp BITMAP.psf FILL.psf TRIPLEX.jhf SMALL.txt");
    std::vector<uint8_t> bitmap = ReadPsf8x8(argv[2]);
    std::vector<uint8_t> fill = ReadPsf8x8(argv[3]);
    std::vector<Glyph> triplex = ReadJhf(argv[4]);
    std::vector<Glyph> small = ReadSmallPictures(argv[5]);
    for (const auto& g : {triplex, small})
        for (const Glyph& glyph : g)
            for (int v : glyph.points)
                if (v != PenUp && (v < -64 || v > 63)) Fail("coordinate out of range");

    std::vector<uint8_t> cp437 = bitmap;
    for (const Substitute& s : Cp437Substitutes) {
        const std::vector<uint8_t>& from = s.fromFill ? fill : bitmap;
        for (int r = 0; r < 8; r++) cp437[s.code * 8 + r] = from[s.source * 8 + r];
    }

    for (const Redrawn& g : BitmapRedrawn)
        for (int r = 0; r < 8; r++) cp437[g.code * 8 + r] = g.rows[r];
    // The triplex exclamation mark's bar ends a unit higher, five units above its dot, so that
    // a gap stays between them down to size 2.
    for (size_t i = 0; i + 1 < triplex['!' - 32].points.size(); i += 2)
        if (triplex['!' - 32].points[i + 1] == 2) triplex['!' - 32].points[i + 1] = 1;

    // The table is gathered in memory and written whole through the crash-safe writer.
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) Fail(std::string("cannot write ") + argv[1]);
    std::fprintf(out,
                 "// Generated by tools/fontgen from the console and Hershey font files and the small "
                 "font's pictures; do not edit.\n#include \"platform/fontdata.h\"\n\nnamespace platform {\n\nconst uint8_t BitmapGlyphs[256][8] = {\n");
    for (int c = 0; c < GlyphCount; c++) {
        std::fprintf(out, "    {");
        for (int r = 0; r < 8; r++) std::fprintf(out, "0x%02x%s", cp437[c * 8 + r], r < 7 ? ", " : "");
        std::fprintf(out, "},  // %d\n", c);
    }
    std::fprintf(out, "};\n");
    WriteStrokeFont(out, "Triplex", triplex, -12, 9);  // the Hershey fonts' capitals
    WriteStrokeFont(out, "Small", small, SmallCapTop, SmallBaseline);
    std::fprintf(out, "\n}  // namespace platform\n");
    if (std::fclose(out) != 0) Fail(std::string("cannot write ") + argv[1]);
    const int e = platform::ReplaceFile(argv[1], reinterpret_cast<const uint8_t*>(text), static_cast<long>(size));
    std::free(text);
    if (e != 0) Fail(std::string("cannot write ") + argv[1] + " (" + platform::WriteErrorText(e) + ")");
    return 0;
}
