// Numbered screenshots: the first free name of the program's series, then the picture as PNG.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/picture.h"

namespace platform {

bool SaveNumberedScreenshot(const char* prefix, char* name, size_t size) {
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, size, "%s-%04d.png", prefix, n);
        // Claim the name first, so that a file that appeared meanwhile is never written over.
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        close(fd);
        if (WritePicturePng(name)) return true;
        unlink(name);
        return false;
    }
    return false;
}

}  // namespace platform
