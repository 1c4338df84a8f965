// The editor's start-up and its menus. A menu is drawn in colour 255 while entry 255 is black
// and then faded in; the choice fades it out again. The text style that a menu leaves (the
// bitmap font, left-aligned, vertically centred) is the style of every message after it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/menus.h"

#include <cstring>

#include "mapedit/block_editor.h"
#include "mapedit/editor.h"
#include "mapedit/map_editor.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "world/files.h"
#include "world/program_icons.h"

using namespace platform;
using namespace world;

namespace mapedit {

namespace {

struct MenuItem {
    int x, y;
    const char* text;
};

struct Menu {
    const char* title;
    const MenuItem* items;
    int itemCount;
    const char* keys;  // the keys it answers, in upper case
    int r, g, b;       // the colour its text fades in
};

// Draws the menu, fades it in, waits for one of its keys and fades it out; gives the key in
// upper case.
uint8_t ChooseFrom(const Menu& menu) {
    SetPaletteEntry(255, 0, 0, 0);
    ClearPicture();
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 2);
    OutTextXY(160, 20, menu.title);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustCentre);
    for (int i = 0; i < menu.itemCount; ++i) OutTextXY(menu.items[i].x, menu.items[i].y, menu.items[i].text);
    FadeTextIn(menu.r, menu.g, menu.b);
    uint8_t key = 0;
    do {
        key = Upper(ReadKey());
    } while (key == 0 || std::strchr(menu.keys, key) == nullptr);
    FadeTextOut(menu.r, menu.g, menu.b);
    return key;
}

const MenuItem mainItems[] = {{120, 60, "(1) Blocks"}, {120, 80, "(2) Maps"}, {120, 120, "(Q) Quit"}};
const Menu mainMenu = {"MAIN MENU", mainItems, 3, "12Q", 1, 1, 1};

const MenuItem blocksItems[] = {{80, 60, "(1) Clear block file"}, {80, 80, "(2) Edit block"},
                                {80, 100, "(3) Clear one block"},  {80, 120, "(4) Copy block"},
                                {80, 160, "(Q) Quit"}};
const Menu blocksMenu = {"BLOCKS MENU", blocksItems, 5, "1234Q", 1, 1, 0};

const MenuItem mapsItems[] = {{80, 60, "(1) Edit map"}, {80, 100, "(Q) Quit"}};
// 2, a rufo2 level, is a key of its own, not an item on the menu's screen.
const Menu mapsMenu = {"MAPS MENU", mapsItems, 2, "12Q", 1, 1, 0};

}  // namespace

void MainMenu() {
    for (;;) {
        const uint8_t key = ChooseFrom(mainMenu);
        if (key == 'Q') return;
        if (key == '1') BlocksMenu();
        if (key == '2') MapsMenu();
    }
}

void BlocksMenu() {
    for (;;) {
        const uint8_t key = ChooseFrom(blocksMenu);
        if (key == 'Q') return;
        if (key == '1') ClearBlockFile();
        if (key == '2') EditBlock();
        if (key == '3') ClearOneBlock();
        if (key == '4') CopyBlock();
    }
}

void MapsMenu() {
    for (;;) {
        const uint8_t key = ChooseFrom(mapsMenu);
        if (key == 'Q') return;
        if (key == '1') EditMap();
        if (key == '2') EditLevel();
    }
}

void MapEditMain(int argc, char** argv) {
    // The editor takes no arguments of its own: the options of every program, and the options
    // handed to a game or playbot started to try a map (T, P in the map editor).
    static const OptionSpec options[] = {
        {"try-options", OptionKind::Text, 0, 0, "OPTIONS",
         "more options, separated by blanks, for the game started by T in the map editor"},
    };
    static const ProgramOptions commandLine = {
        "mapedit", "The editor of the Rufo games' blocks and single-screen maps, on the files of the "
        "current directory.", nullptr, 0, nullptr, options, 1, false, "Rufo Map Editor",
        "The editor draws the 198 blocks of BLOCKS pixel by pixel and the single-screen maps of\n"
        "20 by 11 blocks kept in files named MAP. and a name. It is driven by a mouse and by the\n"
        "keys of its menus: (1) Blocks and (2) Maps in the main menu; clear the block file, edit,\n"
        "clear or copy a block in the blocks menu; edit a map in the maps menu; Q goes back.\n"
        "\n"
        "Key 2 of the maps menu edits a level of rufo2's MAPS1. In both editors Ctrl+Z and Ctrl+Y\n"
        "undo and redo, W saves and goes on; in the map editor G shows a grid, T plays the map in\n"
        "the game and P asks playbot whether it can be finished.\n"
        "\n"
        "Every save is crash-safe: a map replaces its file, a block or a level is written in place\n"
        "behind a journal of the old bytes. A file that cannot be read or written ends the editor\n"
        "with the line \"Runtime error N\" and N as its exit status.\n"
        "\n"
        "The program works on the files of the current directory. The installed launcher runs it\n"
        "in the player's own folder, $XDG_DATA_HOME/rufo/mapedit (by default\n"
        "~/.local/share/rufo/mapedit), which it makes on the first run with the shipped BLOCKS;\n"
        "files already there are kept.",
        "mapedit\n"
        "cd ~/rufo-work && mapedit --square", nullptr};
    StartPlatform(&argc, argv, commandLine);
    world::ShowBlockAsWindowIcon(world::MapeditIconBlock);
    if (!MousePresent()) {
        PrintLine("Can't find a mouse.");
        ExitProgram(0);
    }
    // The driver and the fonts are the platform's own, so no driver or font file is read; a
    // picture that cannot be opened (no window) is refused like a display without the mode.
    const int driver = RegisterDriverName("VGA256");
    if (driver < 0 || OpenGraph(driver, 0, "") != 0) {
        PrintLine("You do not have a card capable of 320x200 in 256 colours!");
        ExitProgram(0);
    }
    // A block save that a crash cut off is taken back before anything reads the blocks.
    const int e = RecoverPatch(BlocksFileName);
    if (e != 0) RuntimeError(e);
    MainMenu();
    CloseGraph();
    ExitProgram(0);
}

}  // namespace mapedit
