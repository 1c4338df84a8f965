// Shared pieces of the rufo2 tests: levels drawn as small text pictures, a block file whose
// pictures are easy to recognise, runs of the real program headless with an input script and a
// trace, and a reader for the trace's JSON lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontend_harness.h"
#include "rufo2/level_loop.h"
#include "rufo2/run_buffers.h"
#include "world/blocks.h"
#include "rufo2/startup.h"
#include "world/files.h"
#include "rufo2/game_def.h"
#include "world/rules.h"

using namespace world;
using namespace rufo2;

namespace rufo2test {

// ---- Levels as text pictures ----

// The cell value of a picture character. Unknown characters fail the test.
inline uint8_t CellOf(char ch) {
    switch (ch) {
        case '.': case ' ': return 0;
        case '#': return 9;    // Wall
        case 'W': return 28;   // Wall (type 10)
        case 'M': return 8;    // MiddleWall
        case '=': return 5;    // Floor
        case 'S': return 29;   // SolidFloor (type 11; the raw value 11 itself pushes a step back)
        case 'H': return 4;    // Ladder
        case 'L': return 6;    // LadderFloor
        case 'F': return 7;    // LadderFoot
        case '^': return 2;    // Spikes
        case 'A': return 13;   // AmbrelFloor
        case 'C': return 14;   // CapsuleFloor
        case 'B': return 17;   // BonusFloor
        case 'T': return 3;    // LiftStart
        case '1': return 1;    // LiftStop
        case 'R': return 192;  // Rufo's start, facing right
        case 'r': return 195;  // Rufo's start, facing left
        case 'K': return 174;  // a Kelthar walking right first
        case 'k': return 172;  // a Kelthar walking left first
        case '@': return 203;  // a value without a block; its type is 203 mod 18 = 5, Floor
        case '*': return 36;   // a blinking cell (type 0)
        default:
            ADD_FAILURE() << "no cell for picture character '" << ch << "'";
            return 0;
    }
}

// A level record: the picture's first row at map row `row`, its first character at map column
// `column`; everything else empty.
inline std::vector<uint8_t> BuildLevel(const std::vector<std::string>& picture, int column = 1,
                                       int row = 1) {
    std::vector<uint8_t> map(LevelRecordBytes, 0);
    for (size_t i = 0; i < picture.size(); ++i) {
        for (size_t j = 0; j < picture[i].size(); ++j) {
            int c = column + static_cast<int>(j), r = row + static_cast<int>(i);
            if (c < 1 || c > LevelColumns || r < 1 || r > LevelRows) continue;
            map[LevelRows * (c - 1) + (r - 1)] = CellOf(picture[i][j]);
        }
    }
    return map;
}

// The value of map cell (c, r) of a level record.
inline uint8_t MapCell(const std::vector<uint8_t>& map, int c, int r) {
    return map[LevelRows * (c - 1) + (r - 1)];
}
inline void SetMapCell(std::vector<uint8_t>& map, int c, int r, uint8_t v) {
    map[LevelRows * (c - 1) + (r - 1)] = v;
}

// A block file in which block n is solid colour n, except the figures (guards 172..179 and
// Rufo 188..197), which are colour n on a transparent ring of two pixels.
inline std::vector<uint8_t> SyntheticBlocks() {
    std::vector<uint8_t> blocks(BlocksFileBytes, 0);
    for (int n = 1; n < BlockCount; ++n) {
        bool figure = (n >= 172 && n <= 179) || (n >= 188 && n <= 197);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                bool inside = i >= 2 && i < 14 && j >= 2 && j < 14;
                blocks[BlockBytes * n + 16 * i + j] =
                    (figure && !inside) ? 0 : static_cast<uint8_t>(n);
            }
    }
    return blocks;
}

// ---- Files and runs ----

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh working directory for one run.
inline std::string MakeWorkDir() {
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string templ = base + "rufo2XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const char* dir = mkdtemp(buf.data());
    EXPECT_NE(dir, nullptr);
    return dir ? std::string(dir) : std::string(".");
}

// A screenshot read back: the palette index of every pixel and the palette (8-bit levels).
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> index;
    std::vector<uint8_t> palette;  // 3 bytes an entry
    uint8_t At(int x, int y) const { return index.at(static_cast<size_t>(y) * width + x); }
};

// Decodes an indexed PNG from an open file; width 0 when it cannot be read. The caller owns the
// file, so that nothing is closed on the path that libpng's longjmp can take.
inline Shot ReadShotFrom(std::FILE* f) {
    Shot shot;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Shot{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Shot{};
    }
    shot.width = static_cast<int>(png_get_image_width(png, info));
    shot.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
        shot.palette.push_back(colours[i].red);
        shot.palette.push_back(colours[i].green);
        shot.palette.push_back(colours[i].blue);
    }
    shot.index.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) png_read_row(png, shot.index.data() + static_cast<size_t>(y) * shot.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return shot;
}

// Reads an indexed PNG written by the program; width 0 when it cannot be read.
inline Shot ReadShot(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Shot{};
    Shot shot = ReadShotFrom(f);
    std::fclose(f);
    return shot;
}

// ---- The trace ----

// One JSON value: a number, a boolean, a string, a list or an object.
struct Json {
    enum Kind { Null, Number, Bool, String, List, Object } kind = Null;
    long long number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    const Json& operator[](const std::string& key) const {
        static const Json none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    const Json& operator[](size_t i) const { return items.at(i); }
    long long Int() const { return number; }
    bool True() const { return kind == Bool && boolean; }
};

// A small reader for the trace's lines (no escapes beyond \" and \\, integers only).
class JsonReader {
  public:
    explicit JsonReader(const std::string& s) : s_(s) {}
    bool Read(Json* out) {
        if (!Value(out)) return false;
        Skip();
        return pos_ == s_.size();
    }

  private:
    void Skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
    }
    bool Value(Json* out) {
        Skip();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == '{') {
            out->kind = Json::Object;
            ++pos_;
            Skip();
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            for (;;) {
                Json key;
                Skip();
                if (!Str(&key)) return false;
                Skip();
                if (pos_ >= s_.size() || s_[pos_] != ':') return false;
                ++pos_;
                Json v;
                if (!Value(&v)) return false;
                out->fields[key.text] = v;
                Skip();
                if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
                if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
                return false;
            }
        }
        if (c == '[') {
            out->kind = Json::List;
            ++pos_;
            Skip();
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            for (;;) {
                Json v;
                if (!Value(&v)) return false;
                out->items.push_back(v);
                Skip();
                if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
                if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
                return false;
            }
        }
        if (c == '"') return Str(out);
        if (s_.compare(pos_, 4, "true") == 0) {
            out->kind = Json::Bool;
            out->boolean = true;
            pos_ += 4;
            return true;
        }
        if (s_.compare(pos_, 5, "false") == 0) {
            out->kind = Json::Bool;
            pos_ += 5;
            return true;
        }
        size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == start || (pos_ == start + 1 && s_[start] == '-')) return false;
        out->kind = Json::Number;
        out->number = std::stoll(s_.substr(start, pos_ - start));
        return true;
    }
    bool Str(Json* out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        out->kind = Json::String;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
            out->text += s_[pos_++];
        }
        if (pos_ >= s_.size()) return false;
        ++pos_;
        return true;
    }
    const std::string& s_;
    size_t pos_ = 0;
};

// A finished run: exit status, standard output and error, the trace split into frames and
// attempt ends.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string dir;
    std::vector<Json> frames;
    std::vector<Json> attemptEnds;
    std::vector<Json> all;  // every line in order
};

// What to run: the levels, the script, the options.
struct RunSetup {
    std::vector<std::vector<uint8_t>> levels;  // MAPS1 records (empty: none written)
    bool writeMaps = true;
    std::vector<uint8_t> blocks = SyntheticBlocks();
    bool writeBlocks = true;
    std::string script;            // input script text
    int startLevel = 1;            // 0: no --start-level
    long quitAt = 30000;           // --quit-at
    std::vector<std::string> extra;  // further arguments (options or program arguments)
    std::vector<std::string> pipes;  // names made into named pipes in the run's directory
};

// Runs build/bin/rufo2 headless in a fresh directory and reads back its trace.
inline RunResult RunRufo2(const RunSetup& setup) {
    RunResult r;
    r.dir = MakeWorkDir();
    if (setup.writeBlocks) WriteBytes(r.dir + "/BLOCKS", setup.blocks);
    if (setup.writeMaps) {
        std::vector<uint8_t> maps;
        for (const auto& l : setup.levels) maps.insert(maps.end(), l.begin(), l.end());
        WriteBytes(r.dir + "/MAPS1", maps);
    }
    for (const std::string& name : setup.pipes) EXPECT_EQ(mkfifo((r.dir + "/" + name).c_str(), 0600), 0);
    {
        std::ofstream script(r.dir + "/input.txt");
        script << setup.script;
    }
    std::string cmd = "cd '" + r.dir + "' && '" + std::string(RUFO_BIN_DIR) +
                      "/rufo2' --headless --input=input.txt --trace=trace.jsonl";
    if (setup.startLevel > 0) cmd += " --start-level=" + std::to_string(setup.startLevel);
    if (setup.quitAt > 0) cmd += " --quit-at=" + std::to_string(setup.quitAt);
    for (const auto& e : setup.extra) cmd += " " + e;
    cmd += " > stdout.txt 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(r.dir + "/stdout.txt");
    r.err = ReadText(r.dir + "/stderr.txt");
    std::istringstream lines(ReadText(r.dir + "/trace.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        Json j;
        JsonReader reader(line);
        if (!reader.Read(&j)) {
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        r.all.push_back(j);
        if (j.Has("event"))
            r.attemptEnds.push_back(j);
        else
            r.frames.push_back(j);
    }
    return r;
}

// Five copies of one level: enough records for a whole game.
inline std::vector<std::vector<uint8_t>> FiveOf(const std::vector<uint8_t>& level) {
    return std::vector<std::vector<uint8_t>>(5, level);
}

// ---- The rules in-process ----

// Starts the headless platform, graphics and rufo2's buffers once per test program, loads the
// synthetic blocks from a fresh working directory (left as the current one, its path in
// *workDir), and lets the rules run without waiting for the tick.
inline void StartRulesInProcess(std::string* workDir) {
    static bool started = false;
    if (started) return;
    started = true;
    harness::StartHeadless();
    rufo2::StartUp(0);
    *workDir = MakeWorkDir();
    WriteBytes(*workDir + "/BLOCKS", SyntheticBlocks());
    ASSERT_EQ(chdir(workDir->c_str()), 0);
    LoadBlocks();
    PaceByTick = false;
}

}  // namespace rufo2test
