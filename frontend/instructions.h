// The six pages of instructions: the story, points and side effects, the default keys and the
// legend of the pictures, each game with its own texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace frontend {

// Shows the six pages; any key turns a page, Escape on pages 1..5 leaves at once. Returns with
// a black picture. A BLOCKS file that cannot be read for the legend ends the program.
void InstructionsPages();
// Colours the page just drawn: a red-to-blue ramp down the rows of the text area.
void InstructionsFrame();

}  // namespace frontend
