// The picture and palette: the 320 x 200 bytes, the 256 palette entries of 6-bit levels, the
// default palette of the 256-colour mode, and the picture as a PNG file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {

// Holds the one picture and the one palette of the process, and turns them into PNG files. The
// palette stays black until it is loaded or set; single entries and runs pass through the mask in
// SetPaletteEntry, while the default table is copied whole. Both file writers rely on
// EncodeIndexedPng and differ in when they touch the target: one streams straight into it, the
// other encodes to memory first.
uint8_t VisiblePicture[PictureBytes];
void (*OwedPicture)() = nullptr;
// These mean something only while OwedPicture is set: SettlePicture clears the pointer and leaves
// the rows as they were.
int OwedFirstRow = 0, OwedLastRow = 0;

namespace {

// Entry n is the three bytes from 3 * n: red, green, blue.
uint8_t palette[768];

// The 256 entries a mode set leaves: 16 text colours, 16 greys, nine rings of 24 hues, 8 blacks.
const uint8_t defaultPalette[768] = {
    0,0,0, 0,0,42, 0,42,0, 0,42,42, 42,0,0, 42,0,42, 42,21,0, 42,42,42,
    21,21,21, 21,21,63, 21,63,21, 21,63,63, 63,21,21, 63,21,63, 63,63,21, 63,63,63,
    0,0,0, 5,5,5, 8,8,8, 11,11,11, 14,14,14, 17,17,17, 20,20,20, 24,24,24,
    28,28,28, 32,32,32, 36,36,36, 40,40,40, 45,45,45, 50,50,50, 56,56,56, 63,63,63,
    0,0,63, 16,0,63, 31,0,63, 47,0,63, 63,0,63, 63,0,47, 63,0,31, 63,0,16,
    63,0,0, 63,16,0, 63,31,0, 63,47,0, 63,63,0, 47,63,0, 31,63,0, 16,63,0,
    0,63,0, 0,63,16, 0,63,31, 0,63,47, 0,63,63, 0,47,63, 0,31,63, 0,16,63,
    31,31,63, 39,31,63, 47,31,63, 55,31,63, 63,31,63, 63,31,55, 63,31,47, 63,31,39,
    63,31,31, 63,39,31, 63,47,31, 63,55,31, 63,63,31, 55,63,31, 47,63,31, 39,63,31,
    31,63,31, 31,63,39, 31,63,47, 31,63,55, 31,63,63, 31,55,63, 31,47,63, 31,39,63,
    45,45,63, 49,45,63, 54,45,63, 58,45,63, 63,45,63, 63,45,58, 63,45,54, 63,45,49,
    63,45,45, 63,49,45, 63,54,45, 63,58,45, 63,63,45, 58,63,45, 54,63,45, 49,63,45,
    45,63,45, 45,63,49, 45,63,54, 45,63,58, 45,63,63, 45,58,63, 45,54,63, 45,49,63,
    0,0,28, 7,0,28, 14,0,28, 21,0,28, 28,0,28, 28,0,21, 28,0,14, 28,0,7,
    28,0,0, 28,7,0, 28,14,0, 28,21,0, 28,28,0, 21,28,0, 14,28,0, 7,28,0,
    0,28,0, 0,28,7, 0,28,14, 0,28,21, 0,28,28, 0,21,28, 0,14,28, 0,7,28,
    14,14,28, 17,14,28, 21,14,28, 24,14,28, 28,14,28, 28,14,24, 28,14,21, 28,14,17,
    28,14,14, 28,17,14, 28,21,14, 28,24,14, 28,28,14, 24,28,14, 21,28,14, 17,28,14,
    14,28,14, 14,28,17, 14,28,21, 14,28,24, 14,28,28, 14,24,28, 14,21,28, 14,17,28,
    20,20,28, 22,20,28, 24,20,28, 26,20,28, 28,20,28, 28,20,26, 28,20,24, 28,20,22,
    28,20,20, 28,22,20, 28,24,20, 28,26,20, 28,28,20, 26,28,20, 24,28,20, 22,28,20,
    20,28,20, 20,28,22, 20,28,24, 20,28,26, 20,28,28, 20,26,28, 20,24,28, 20,22,28,
    0,0,16, 4,0,16, 8,0,16, 12,0,16, 16,0,16, 16,0,12, 16,0,8, 16,0,4,
    16,0,0, 16,4,0, 16,8,0, 16,12,0, 16,16,0, 12,16,0, 8,16,0, 4,16,0,
    0,16,0, 0,16,4, 0,16,8, 0,16,12, 0,16,16, 0,12,16, 0,8,16, 0,4,16,
    8,8,16, 10,8,16, 12,8,16, 14,8,16, 16,8,16, 16,8,14, 16,8,12, 16,8,10,
    16,8,8, 16,10,8, 16,12,8, 16,14,8, 16,16,8, 14,16,8, 12,16,8, 10,16,8,
    8,16,8, 8,16,10, 8,16,12, 8,16,14, 8,16,16, 8,14,16, 8,12,16, 8,10,16,
    11,11,16, 12,11,16, 13,11,16, 15,11,16, 16,11,16, 16,11,15, 16,11,13, 16,11,12,
    16,11,11, 16,12,11, 16,13,11, 16,15,11, 16,16,11, 15,16,11, 13,16,11, 12,16,11,
    11,16,11, 11,16,12, 11,16,13, 11,16,15, 11,16,16, 11,15,16, 11,13,16, 11,12,16,
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0
};

}  // namespace

void SetPaletteEntry(uint8_t n, uint8_t r, uint8_t g, uint8_t b) {
    // The mask wraps and does not clamp: 64 becomes 0, not 63, so 8-bit levels must be scaled down
    // before the call.
    palette[3 * n] = r & 63;
    palette[3 * n + 1] = g & 63;
    palette[3 * n + 2] = b & 63;
}

void WritePaletteRun(int first, int count, const uint8_t* rgb) {
    // Stopping at 256 keeps the cast below from wrapping entry 256 round to entry 0.
    for (int i = 0; i < count && first + i < 256; ++i) {
        // Entries below 0 are skipped but still use up their bytes of rgb: first = -2 with count =
        // 4 sets entries 0 and 1 from rgb[6] to rgb[11].
        if (first + i < 0) continue;
        SetPaletteEntry(static_cast<uint8_t>(first + i), rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
}

// The size comes from palette because out is really a pointer, whose sizeof would be that of an
// address.
void ReadPalette(uint8_t out[768]) { std::memcpy(out, palette, sizeof palette); }

// The pointer is to the live palette, so later changes show through it.
const uint8_t* PaletteLevels() { return palette; }

void LoadDefaultPalette() { std::memcpy(palette, defaultPalette, sizeof palette); }

const uint8_t* DefaultPalette() { return defaultPalette; }

// Adding 31, half of 63 rounded down, rounds to the nearest level: 32 gives (8160 + 31) / 63 =
// 130, where plain division would give 129.
uint8_t Level8(uint8_t level6) { return static_cast<uint8_t>(((level6 & 63) * 255 + 31) / 63); }

bool WriteIndexedPng(const char* path, const uint8_t* pixels, int width, int height,
                     const uint8_t* palette6, bool zeroTransparent) {
    // Opening with "wb" empties an existing file before anything is encoded.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = EncodeIndexedPng(f, pixels, width, height, palette6, zeroTransparent);
    // CloseOutput stands first so that it runs even when encoding failed; with ok first, && would
    // skip it.
    return CloseOutput(f) && ok;
}

int SaveIndexedPng(const char* path, const uint8_t* pixels, int width, int height,
                   const uint8_t* palette6, bool zeroTransparent) {
    // Encoded into memory first, then written whole.
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&bytes, &size);
    if (!f) return ErrorDiskWrite;
    const bool encoded = EncodeIndexedPng(f, pixels, width, height, palette6, zeroTransparent);
    // The stream must be closed before bytes and size are used, since open_memstream brings them
    // up to date only on a flush or close.
    const bool closed = std::fclose(f) == 0;
    const int e = encoded && closed ? ReplaceFile(path, reinterpret_cast<const uint8_t*>(bytes), static_cast<long>(size))
                                    : ErrorDiskWrite;
    // The buffer belongs to the caller once the stream is closed, so it is freed whether or not
    // the save worked.
    std::free(bytes);
    return e;
}

bool WritePicturePng(const char* path) {
    // An owed picture is drawn now, or the file would show the rows from before it.
    SettlePicture();
    return WriteIndexedPng(path, VisiblePicture, PictureWidth, PictureHeight, palette);
}

}  // namespace platform
