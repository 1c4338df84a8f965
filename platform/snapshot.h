// The screenshot key of the window: the picture written as the next numbered PNG in the
// current directory, where the high scores are kept.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>

namespace platform {

// Writes the picture to PREFIX-NNNN.png in the current directory, NNNN the first number from
// 0001 whose file does not exist yet; puts the name into name (size bytes). False when no file
// could be written.
bool SaveNumberedScreenshot(const char* prefix, char* name, size_t size);

}  // namespace platform
