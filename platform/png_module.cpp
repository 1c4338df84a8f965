// PNG files in the native build: the libpng encoder is the module rufo_png.so beside the program,
// loaded when the first PNG is written, so that a run that writes none loads neither libpng nor
// zlib.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>

#include <cstdio>

#include "platform/picture.h"
#include "platform/program_module.h"

namespace platform {

namespace {

using Encoder = bool (*)(std::FILE*, const uint8_t*, int, int, const uint8_t*, bool);

// The module's encoder, loaded once; nullptr when it cannot be (said once on standard error).
Encoder LoadEncoder() {
    static Encoder encoder = nullptr;
    static bool tried = false;
    if (tried) return encoder;
    tried = true;
    if (void* module = OpenProgramModule(PngModuleName, "PNG encoder"))
        encoder = reinterpret_cast<Encoder>(dlsym(module, "RufoEncodeIndexedPng"));
    return encoder;
}

}  // namespace

bool EncodeIndexedPng(std::FILE* out, const uint8_t* pixels, int width, int height,
                      const uint8_t* palette6, bool zeroTransparent) {
    const Encoder encode = LoadEncoder();
    if (!encode) return false;
    uint8_t palette8[768];
    for (int i = 0; i < 768; ++i) palette8[i] = Level8(palette6[i]);
    return encode(out, pixels, width, height, palette8, zeroTransparent);
}

}  // namespace platform
