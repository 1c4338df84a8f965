// The mouse driver: the pointer position in picture pixels within its confinement, the left
// button, and the driver's show/hide counter (the pointer is shown while the counter is 0).
// A mouse is installed unless the platform's start-up says otherwise (--no-mouse). A change of
// the button is kept until the program has read it, so that a click whose press and release come
// between two reads is still seen as down at one read and up at the next.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mouse.h"

#include "platform/picture.h"

namespace platform {

namespace {

// Where the pointer would be without confinement, and where it is.
int rawX = PictureWidth / 2, rawY = PictureHeight / 2;
int pointerX = PictureWidth / 2, pointerY = PictureHeight / 2;
int minX = 0, maxX = PictureWidth - 1, minY = 0, maxY = PictureHeight - 1;
bool leftButton = false;
// The button as the program last read it, and the changes since that it has not read yet, oldest
// first (each the state after the change); more than fit are dropped in pairs, a press with its
// release, so that the state read last is still the button's own.
bool buttonAsRead = false;
constexpr int MaxButtonChanges = 8;
bool buttonChanges[MaxButtonChanges];
int buttonChangeCount = 0;
// The driver starts with the pointer hidden: -1; each show adds 1 up to 0, each hide takes 1.
int showCounter = -1;
bool installed = true;
const MouseObserver* observer = nullptr;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void PlacePointer() {
    pointerX = Clamp(rawX, minX, maxX);
    pointerY = Clamp(rawY, minY, maxY);
}

}  // namespace

bool MousePresent() {
    // The reset puts the pointer in the middle, hidden, with the whole picture as its range.
    minX = 0;
    maxX = PictureWidth - 1;
    minY = 0;
    maxY = PictureHeight - 1;
    showCounter = -1;
    buttonChangeCount = 0;
    buttonAsRead = leftButton;
    rawX = PictureWidth / 2;
    rawY = PictureHeight / 2;
    PlacePointer();
    return installed;
}

void SetMouseInstalled(bool present) { installed = present; }

void SetMouseObserver(const MouseObserver* o) { observer = o; }

void ShowPointer() {
    if (showCounter < 0) ++showCounter;
}

void HidePointer() { --showCounter; }

bool PointerVisible() { return showCounter == 0; }

void ReadPointer(int* x, int* y) {
    *x = pointerX;
    *y = pointerY;
}

bool LeftButtonDown() {
    if (buttonChangeCount > 0) {
        buttonAsRead = buttonChanges[0];
        --buttonChangeCount;
        for (int i = 0; i < buttonChangeCount; ++i) buttonChanges[i] = buttonChanges[i + 1];
    } else {
        buttonAsRead = leftButton;
    }
    return buttonAsRead;
}

bool ButtonChangeWaiting() { return buttonChangeCount > 0; }

void ConfinePointer(int x1, int y1, int x2, int y2) {
    if (x1 > x2) {
        const int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        const int t = y1;
        y1 = y2;
        y2 = t;
    }
    minX = Clamp(x1, 0, PictureWidth - 1);
    maxX = Clamp(x2, 0, PictureWidth - 1);
    minY = Clamp(y1, 0, PictureHeight - 1);
    maxY = Clamp(y2, 0, PictureHeight - 1);
    // The driver moves the pointer into the new range at once.
    rawX = Clamp(rawX, minX, maxX);
    rawY = Clamp(rawY, minY, maxY);
    PlacePointer();
}

void PostMouseMove(int x, int y) {
    x = Clamp(x, 0, PictureWidth - 1);
    y = Clamp(y, 0, PictureHeight - 1);
    if (observer) observer->moved(x, y);
    rawX = x;
    rawY = y;
    PlacePointer();
}

void PostMouseButton(bool down) {
    if (observer) observer->button(down);
    if (down == leftButton) return;
    leftButton = down;
    // The changes alternate, so dropping the newest two keeps the order of those left.
    if (buttonChangeCount == MaxButtonChanges) buttonChangeCount -= 2;
    buttonChanges[buttonChangeCount++] = down;
}

}  // namespace platform
