// iconshot: draws one block of BLOCKS as a square icon, for the programs' desktop entries.
//   iconshot BLOCKS BLOCK SIZE FILE.png
// BLOCK is 0..197; SIZE is a multiple of 16 (16 to 512). Every pixel of the block becomes a
// square of SIZE / 16 pixels in the display's default palette; colour 0, which the games draw as
// transparent, stays transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/picture.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace {

uint8_t Blocks[BlocksFileBytes];

int Usage() {
    std::fprintf(stderr, "usage: iconshot BLOCKS BLOCK SIZE FILE.png (BLOCK 0..197, SIZE a multiple of 16)\n");
    return 2;
}

bool ParseInt(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Writes an indexed image whose colour 0 is transparent.
bool WriteIcon(const char* path, const std::vector<uint8_t>& pixels, int size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const uint8_t* palette6 = DefaultPalette();
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].red = Level8(palette6[3 * i]);
        colours[i].green = Level8(palette6[3 * i + 1]);
        colours[i].blue = Level8(palette6[3 * i + 2]);
    }
    png_set_PLTE(png, info, colours, 256);
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * size));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int block = 0, size = 0;
    if (argc != 5 || !ParseInt(argv[2], 0, BlockCount - 1, &block) || !ParseInt(argv[3], 16, 512, &size) ||
        size % 16 != 0) {
        return Usage();
    }
    if (!ReadBlocksFile(argv[1], Blocks)) {
        std::fprintf(stderr, "iconshot: cannot read %s\n", argv[1]);
        return 1;
    }
    const int scale = size / 16;
    const uint8_t* b = Blocks + 256 * block;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) pixels[static_cast<size_t>(y) * size + x] = b[16 * (y / scale) + x / scale];
    }
    if (!WriteIcon(argv[4], pixels, size)) {
        std::fprintf(stderr, "iconshot: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
