// mapedit: the editor of the blocks in BLOCKS and of single-screen "MAP." files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/menus.h"

int main(int argc, char** argv) { mapedit::MapEditMain(argc, argv); }
