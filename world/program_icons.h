// The block of BLOCKS that each program shows as its icon: on its window, and drawn by the build
// for the desktop's menu (cmake/install.cmake reads the numbers from these lines).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace world {

// rufo2's icon: a block of its own BLOCKS.
constexpr int Rufo2IconBlock = 192;
// rufo1's icon: a block of its own BLOCKS.
constexpr int Rufo1IconBlock = 188;
// mapedit's icon: a block of the BLOCKS it ships with (rufo1's).
constexpr int MapeditIconBlock = 31;

}  // namespace world
