// The mouse driver's services: reset, counted pointer, position in picture pixels, left button,
// and confinement.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// Resets the driver; true when a mouse is installed.
bool MousePresent();
// Says whether a mouse is installed (the platform's start-up: yes unless --no-mouse was given).
void SetMouseInstalled(bool installed);
// Shows the pointer (counted: every show is matched by a hide).
void ShowPointer();
// Hides the pointer.
void HidePointer();
// Reads the pointer position in picture pixels.
void ReadPointer(int* x, int* y);
// True while the left button is held.
bool LeftButtonDown();
// True while a change of the button waits to be read: the next LeftButtonDown may differ from
// the last one without anything new happening.
bool ButtonChangeWaiting();
// Keeps the pointer within columns x1..x2 and rows y1..y2.
void ConfinePointer(int x1, int y1, int x2, int y2);
// True while the pointer is shown (for the display backends, which draw it over the picture).
bool PointerVisible();

// The mouse side: the pointer moves to (x, y) in picture pixels now.
void PostMouseMove(int x, int y);
// The left button goes down or up now.
void PostMouseButton(bool down);
// Told of every pointer move (in picture pixels, within the picture) and button change posted.
struct MouseObserver {
    void (*moved)(int x, int y);  // the pointer moved to (x, y)
    void (*button)(bool down);     // the left button went down or up
};
// Sets the observer of posted mouse events (nullptr: none); the record lives as long as it is set.
void SetMouseObserver(const MouseObserver* observer);

}  // namespace platform
