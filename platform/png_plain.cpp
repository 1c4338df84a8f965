// Indexed PNG files without libpng (the browser build): the image data in stored deflate blocks,
// so that any PNG reader sees the same pixels and palette as in the native build's files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <cstring>

#include "platform/picture.h"

namespace platform {

namespace {

uint32_t crcTable[256];

void BuildCrcTable() {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
}

uint32_t Crc(uint32_t crc, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) crc = crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void Put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// One chunk: length, type, data, CRC of type and data.
bool WriteChunk(FILE* f, const char* type, const uint8_t* data, size_t n) {
    uint8_t head[8];
    Put32(head, (uint32_t)n);
    std::memcpy(head + 4, type, 4);
    uint32_t crc = Crc(0xFFFFFFFFu, head + 4, 4);
    crc = Crc(crc, data, n) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    Put32(tail, crc);
    return std::fwrite(head, 1, 8, f) == 8 && (n == 0 || std::fwrite(data, 1, n, f) == n) &&
           std::fwrite(tail, 1, 4, f) == 4;
}

// The zlib stream of the rows (each with filter byte 0) for pictures up to 640 x 400.
constexpr size_t MaxRaw = (640 + 1) * 400;
uint8_t raw[MaxRaw];
uint8_t zdata[MaxRaw + MaxRaw / 65535 * 5 + 16];

}  // namespace

bool EncodeIndexedPng(std::FILE* f, const uint8_t* pixels, int width, int height,
                      const uint8_t* palette6, bool zeroTransparent) {
    const size_t rawSize = (size_t)(width + 1) * height;
    if (width <= 0 || height <= 0 || rawSize > MaxRaw) return false;
    if (crcTable[1] == 0) BuildCrcTable();
    for (int y = 0; y < height; y++) {
        raw[(size_t)y * (width + 1)] = 0;
        std::memcpy(raw + (size_t)y * (width + 1) + 1, pixels + (size_t)y * width, (size_t)width);
    }
    size_t z = 0;
    zdata[z++] = 0x78;
    zdata[z++] = 0x01;
    for (size_t at = 0; at < rawSize || at == 0;) {
        const size_t n = rawSize - at > 65535 ? 65535 : rawSize - at;
        zdata[z++] = at + n == rawSize ? 1 : 0;
        zdata[z++] = (uint8_t)n;
        zdata[z++] = (uint8_t)(n >> 8);
        zdata[z++] = (uint8_t)~n;
        zdata[z++] = (uint8_t)(~n >> 8);
        std::memcpy(zdata + z, raw + at, n);
        z += n;
        at += n;
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < rawSize; i++) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    Put32(zdata + z, b << 16 | a);
    z += 4;

    uint8_t ihdr[13];
    Put32(ihdr, (uint32_t)width);
    Put32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8;   // bits per index
    ihdr[9] = 3;   // indexed colour
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    uint8_t plte[768];
    for (int i = 0; i < 768; i++) plte[i] = Level8(palette6[i]);

    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    static const uint8_t transparentZero[1] = {0};  // the alpha of palette entry 0
    bool ok = std::fwrite(signature, 1, 8, f) == 8 && WriteChunk(f, "IHDR", ihdr, 13) &&
              WriteChunk(f, "PLTE", plte, 768) &&
              (!zeroTransparent || WriteChunk(f, "tRNS", transparentZero, 1)) &&
              WriteChunk(f, "IDAT", zdata, z) &&
              WriteChunk(f, "IEND", nullptr, 0);
    return ok;
}

}  // namespace platform
