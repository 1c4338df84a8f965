// The editor's shared services: the run-time error report that ends it after a file failure,
// text that fades in and out through palette entry 255, messages, the yes/no question, blocks
// drawn opaque, and typed keys read so that a cursor or function key never counts as a letter.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/editor.h"

#include <cstdio>

#include "platform/blockcopy.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/picture.h"
#include "platform/shared.h"

using namespace platform;
using namespace world;

namespace mapedit {

uint8_t BlockBuffer[BlockBytes];

void RuntimeError(int number) {
    CloseGraph();
    char line[32];
    std::snprintf(line, sizeof line, "Runtime error %d", number);
    PrintLine(line);
    ExitProgram(number);
}

bool CannotOpen(int error) { return error != 0 && error != ErrorDiskRead && error != ErrorDiskWrite; }

int ReadBlock(int n) {
    return ReadFileBytes(BlocksFileName, static_cast<long>(n) * BlockBytes, BlockBuffer, BlockBytes);
}

void DrawBlockAt(int x, int y, const uint8_t* block) {
    CopyBlock16(PictureBuffer(), static_cast<uint16_t>(x), static_cast<uint16_t>(y), block,
                BlockLook::Opaque, 0);
}

namespace {
void SetTextLevel(int i, int r, int g, int b) {
    SetPaletteEntry(255, static_cast<uint8_t>(2 * i * r), static_cast<uint8_t>(2 * i * g),
                    static_cast<uint8_t>(2 * i * b));
}
}  // namespace

void FadeTextIn(int r, int g, int b) {
    for (int i = 1; i <= 31; ++i) SetTextLevel(i, r, g, b);
}

void FadeTextOut(int r, int g, int b) {
    for (int i = 31; i >= 0; --i) SetTextLevel(i, r, g, b);
}

void ShowMessage(const char* text, int r, int g, int b) {
    ClearPicture();
    OutTextXY(1, 30, text);
    FadeTextIn(r, g, b);
    Delay(1000);
    FadeTextOut(r, g, b);
}

char AskYesNo() {
    for (;;) {
        uint8_t c = Upper(ReadKey());
        if (c == 'Y' || c == 'N') return static_cast<char>(c);
    }
}

uint8_t ReadKey() {
    uint8_t scan = 0;
    return ReadKeyWithScan(&scan);
}

uint8_t ReadKeyWithScan(uint8_t* scan) {
    uint8_t c = ReadChar();
    *scan = c == 0 ? ReadChar() : 0;
    return c;
}

bool Confirm(const char* question, int r, int g, int b) {
    SetPaletteEntry(255, 0, 0, 0);
    ClearPicture();
    SetDrawColor(255);
    OutTextXY(1, 30, question);
    FadeTextIn(r, g, b);
    const char answer = AskYesNo();
    FadeTextOut(r, g, b);
    return answer == 'Y';
}

bool ConfirmLeaveUnsaved() { return Confirm("Leave without saving (Y/N)?", 1, 1, 1); }

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

void WaitForButtonUp() {
    while (LeftButtonDown()) WaitForInput();
}

void WaitForInput() {
    if (KeyWaiting() || ButtonChangeWaiting()) Idle();
    else IdleToEvent();
}

}  // namespace mapedit
