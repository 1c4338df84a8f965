// The quit prompt and the pause of a level in play.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/status_prompts.h"

#include "frontend/screen_utils.h"
#include "platform/graph.h"
#include "platform/keyboard.h"

using namespace platform;

namespace frontend {

namespace {

// Blanks the status line and writes a message in its middle.
void StatusMessage(const char* text) {
    SetSolidFill(0);
    FillRect(0, 177, 319, 199);
    SetDrawColor(14);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustCentre);
    OutTextXY(160, 190, text);
}

// Clears the message and puts the status line back.
void RestoreStatusLine(void (*drawStatusLine)()) {
    SetSolidFill(0);
    FillRect(0, 177, 319, 199);
    drawStatusLine();
}

}  // namespace

bool AskToQuit(void (*drawStatusLine)()) {
    StatusMessage("Quit game (Y/N)?");
    if (WaitForYesOrNo()) return true;
    RestoreStatusLine(drawStatusLine);
    return false;
}

void PauseGame(void (*drawStatusLine)()) {
    StatusMessage("Paused - press any key to continue");
    DrainTypedKeys();
    ReadChar();
    RestoreStatusLine(drawStatusLine);
}

}  // namespace frontend
