// What every operation of the editor shares: the block buffer, the run-time error report, the
// fading text, the message and question screens, the block drawing and the typed keys.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/files.h"

namespace mapedit {

// The name of the block file in the current directory.
constexpr const char* BlocksFileName = "BLOCKS";

// The one block buffer of every operation: 16 rows of 16 palette indices, top row first.
extern uint8_t BlockBuffer[world::BlockBytes];

// Ends the editor at once: closes graphics, prints "Runtime error N" and exits with status N.
[[noreturn]] void RuntimeError(int number);
// True when a file operation's error number means that the file could not be opened.
bool CannotOpen(int error);
// Reads block n of BLOCKS into the block buffer; the error number of the read (0 when it came).
int ReadBlock(int n);

// Copies a 16 x 16 block opaque to the picture with its top-left corner at (x, y).
void DrawBlockAt(int x, int y, const uint8_t* block);
// Brings palette entry 255 up from black to level 62 in the channels r, g, b (each 0 or 1).
void FadeTextIn(int r, int g, int b);
// Takes palette entry 255 down from level 62 to black in the same channels.
void FadeTextOut(int r, int g, int b);
// Clears the picture, draws text at (1, 30), fades it in, waits a second and fades it out.
void ShowMessage(const char* text, int r, int g, int b);
// Waits for Y or N in either case and gives it in upper case; other keys are ignored.
char AskYesNo();

// Ctrl+Z and Ctrl+Y: undo and redo in both editors.
constexpr uint8_t UndoKey = 26;
constexpr uint8_t RedoKey = 25;
constexpr uint8_t EscKey = 27;

// Asks a question on a cleared picture, its text fading in and out in (r, g, b); true on Y.
bool Confirm(const char* question, int r, int g, int b);
// Asks whether to leave an editor whose changes are not saved; true on Y.
bool ConfirmLeaveUnsaved();

// Takes one typed key: its character, or 0 for a key that types none of its own (cursor and
// function keys), whose second byte it takes too, so that it can never pass for a letter.
uint8_t ReadKey();
// The same, giving the scan code of a key that types no character in *scan (0 otherwise).
uint8_t ReadKeyWithScan(uint8_t* scan);
// The upper case of an ASCII letter; every other character unchanged.
uint8_t Upper(uint8_t c);
// Waits until the left mouse button is up.
void WaitForButtonUp();
// The wait of a pass of a polling loop that reads only the keys, the pointer and the button:
// until the next event while nothing waits to be read (nothing else can change what the next
// pass sees), else one step of 1 ms.
void WaitForInput();

}  // namespace mapedit
