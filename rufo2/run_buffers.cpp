// The run's reserved memory.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/run_buffers.h"

#include <cstdlib>

#include "platform/exit.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "world/blocks.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace rufo2 {

uint8_t* BorderBuffer = nullptr;
uint8_t* BackBuffer = nullptr;

namespace {

// Reserves one block of memory, or ends the program before anything graphical has started.
uint8_t* Reserve(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) {
        ReleaseMemory();
        PrintLine("Insufficient memory.");
        ExitProgram(0);
    }
    return static_cast<uint8_t*>(p);
}

}  // namespace

void ReserveMemory() {
    BorderBuffer = Reserve(ScreenBufferBytes);
    BackBuffer = Reserve(ScreenBufferBytes);
    BlockSet = Reserve(BlocksFileBytes);
}

void ReleaseMemory() {
    SettlePicture();  // an owed view draws into the buffers
    std::free(BorderBuffer);
    std::free(BackBuffer);
    std::free(BlockSet);
    BorderBuffer = BackBuffer = BlockSet = nullptr;
}

}  // namespace rufo2
