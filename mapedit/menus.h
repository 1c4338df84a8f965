// The editor's start-up and its three menus: main, blocks and maps.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace mapedit {

// The whole life of the editor: platform, mouse check, graphics, the main menu, the end.
[[noreturn]] void MapEditMain(int argc, char** argv);
// The main menu: blocks, maps or quit; returns on Q.
void MainMenu();
// The blocks menu: clear the file, edit, clear one or copy a block; returns on Q.
void BlocksMenu();
// The maps menu: edit a map; returns on Q.
void MapsMenu();

}  // namespace mapedit
