// What the tests of both games share: the cells of levels drawn as text pictures, a block file
// whose pictures are easy to recognise, files and screenshots read back, and a reader for the
// trace's JSON lines.
// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "world/files.h"

namespace gametest {

using namespace world;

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

// ---- Pictures seen in a forked copy of a run ----

// A 64-bit FNV-1a hash of bytes: a picture seen, kept small.
inline uint64_t HashBytes(const uint8_t* bytes, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Writes a count and the hashes to a pipe; false when the pipe took less.
inline bool SendHashes(int fd, const std::vector<uint64_t>& hashes) {
    const size_t n = hashes.size();
    bool written = write(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    if (written && n > 0)
        written = write(fd, hashes.data(), n * sizeof(uint64_t)) == static_cast<ssize_t>(n * sizeof(uint64_t));
    return written;
}

// Reads what SendHashes wrote; what the pipe ended before is left out (the caller compares sizes).
inline std::vector<uint64_t> ReceiveHashes(int fd) {
    size_t n = 0;
    std::vector<uint64_t> hashes;
    if (read(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return hashes;
    hashes.resize(n);
    size_t got = 0;
    while (got < n * sizeof(uint64_t)) {
        const ssize_t r = read(fd, reinterpret_cast<char*>(hashes.data()) + got, n * sizeof(uint64_t) - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    hashes.resize(got / sizeof(uint64_t));
    return hashes;
}

// The hashes a forked child sent through the pipe fds, once it has ended; *exitedWell tells
// whether it ended by itself with status 0.
inline std::vector<uint64_t> HashesFromChild(const int fds[2], pid_t child, bool* exitedWell) {
    close(fds[1]);
    std::vector<uint64_t> hashes = ReceiveHashes(fds[0]);
    close(fds[0]);
    int status = 0;
    *exitedWell = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return hashes;
}

}  // namespace gametest
