// The block copy: a whole-row fast path for a block inside the buffer, and the clipped copy.
#include "platform/blockcopy.h"

#include <cstring>

#include "platform/picture.h"

namespace platform {

PixelBuffer PictureBuffer() { return {VisiblePicture, PictureWidth, PictureHeight}; }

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
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t py = static_cast<uint16_t>(y + i);
        if (py >= to.height) continue;
        uint8_t* row = to.pixels + static_cast<size_t>(to.width) * py;
        for (uint16_t j = 0; j < 16; ++j) {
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
