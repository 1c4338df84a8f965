// Indexed PNG files through libpng: the module rufo_png.so beside the programs (the native
// build), which the platform loads when it writes its first PNG (png_module.cpp).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>

// Encodes the image onto an open stream, its palette as 256 entries of 8-bit red, green and blue;
// false when it cannot.
extern "C" bool RufoEncodeIndexedPng(std::FILE* f, const uint8_t* pixels, int width, int height,
                                     const uint8_t* palette8, bool zeroTransparent) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp; nothing above this frame owns resources that need unwinding.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].red = palette8[3 * i];
        colours[i].green = palette8[3 * i + 1];
        colours[i].blue = palette8[3 * i + 2];
    }
    png_set_PLTE(png, info, colours, 256);
    if (zeroTransparent) {
        png_byte alpha[1] = {0};
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::ferror(f) == 0;
}
