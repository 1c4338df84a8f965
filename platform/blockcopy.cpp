// The block copy: a whole-row fast path for a block inside the buffer, and the clipped copy.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/blockcopy.h"

#include <algorithm>
#include <cstring>

#include "platform/picture.h"

namespace platform {

PixelBuffer PictureBuffer() {
    SettlePicture();
    return {VisiblePicture, PictureWidth, PictureHeight};
}

PixelBuffer ScreenBufferOf(uint8_t* pixels) { return {pixels, PictureWidth, PictureHeight}; }

void CopyBlock16(const PixelBuffer& to, uint16_t x, uint16_t y, const uint8_t* block,
                 BlockLook look, uint8_t recolour) {
    const bool inside = x + 16 <= to.width && y + 16 <= to.height;
    if (inside && look == BlockLook::Opaque && recolour == 0) {
        // The row pointer and stride in locals: the stores cannot then be taken for writes
        // to the buffer's description.
        const size_t stride = to.width;
        uint8_t* row = to.pixels + stride * y + x;
        for (int i = 0; i < 16; ++i, row += stride) std::memcpy(row, block + 16 * i, 16);
        return;
    }
    if (inside) {
        // Transparent inside the buffer: a row at a time, each byte of the block that is not 0
        // (or the recolour in its place) over the buffer's.
        const size_t stride = to.width;
        uint8_t* row = to.pixels + stride * y + x;
        Row16 fill;
        for (int j = 0; j < 16; ++j) fill[j] = recolour;
        for (int i = 0; i < 16; ++i, row += stride) {
            Row16 b, r;
            std::memcpy(&b, block + 16 * i, 16);
            std::memcpy(&r, row, 16);
            const Row16 m = reinterpret_cast<Row16>(b != 0);
            r = ((recolour != 0 ? fill : b) & m) | (r & ~m);
            std::memcpy(row, &r, 16);
        }
        return;
    }
    // The columns j whose x + j (in 16 bits) lies in the buffer: those before its right edge,
    // or, for a block beyond it, those that wrap past 0xFFFF to its left edge.
    const int firstJ = x < to.width ? 0 : std::max(0, 0x10000 - x);
    const int endJ = x < to.width ? std::min(16, to.width - x) : 16;
    if (firstJ >= endJ) return;
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t py = static_cast<uint16_t>(y + i);
        if (py >= to.height) continue;
        uint8_t* row = to.pixels + static_cast<size_t>(to.width) * py;
        for (int j = firstJ; j < endJ; ++j) {
            const uint16_t px = static_cast<uint16_t>(x + j);
            if (px >= to.width) continue;
            const uint8_t c = block[16 * i + j];
            if (c == 0) {
                if (look == BlockLook::Opaque) row[px] = 0;
                continue;
            }
            row[px] = recolour != 0 ? recolour : c;
        }
    }
}

}  // namespace platform
