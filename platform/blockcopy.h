// The one copy of a 16 x 16 block of palette indices into a buffer of pixels, for every caller:
// opaque or with colour 0 transparent, in its own colours or recoloured.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// How a block is copied: every pixel, or colour 0 left out.
enum class BlockLook : uint8_t { Opaque, Transparent };

// A buffer of one palette index per pixel, row after row.
struct PixelBuffer {
    uint8_t* pixels;  // pixel (x, y) is byte width * y + x
    uint16_t width;   // pixels a row
    uint16_t height;  // rows
};

// The visible picture as a PixelBuffer, an owed picture drawn first.
PixelBuffer PictureBuffer();
// A 320 x 200 buffer laid out as the picture.
PixelBuffer ScreenBufferOf(uint8_t* pixels);

// A row of a block, 16 pixels, as one vector: compared, masked and merged 16 bytes at once.
typedef uint8_t Row16 __attribute__((vector_size(16)));

// 0xFF in each byte of v that is not 0, 0 in each that is: eight pixels tested at once.
inline uint64_t NonZeroBytes(uint64_t v) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t high = (((v & Low7) + Low7) | v) & ~Low7;
    return (high >> 7) * 0xFF;
}

// Copies block (16 rows of 16 indices, top row first) to (x, y) of the buffer. The sums x + j and
// y + i wrap in 16 bits, and pixels beyond the buffer's width or height are left out, so a block
// a little left of or above 0 is clipped too. With recolour non-zero, every pixel the block
// draws that is not 0 is drawn in that colour instead.
void CopyBlock16(const PixelBuffer& to, uint16_t x, uint16_t y, const uint8_t* block,
                 BlockLook look, uint8_t recolour);

}  // namespace platform
