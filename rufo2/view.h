// The level view: a window of 18 by 9 blocks around Rufo, composed in BackBuffer and copied to
// the picture, with the frame around it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace rufo2 {

// Copies block `block` opaquely into BorderBuffer at (x, y), clipped to it (positions wrap in
// 16 bits).
void DrawBlockToBorder(uint16_t x, uint16_t y, uint8_t block);
// Draws the corners and the top and bottom edges of the frame into BorderBuffer.
void DrawFrameBorder();
// Composes one view around Rufo in BackBuffer and, unless suppressPresent is set, shows it. A
// view that redraws only the window and shows it is owed to the picture (OwePicture) with the
// cells and figures it shows, and drawn as it would have been when something looks.
void RenderView();
// When cleared, views draw nothing while everything else they do to the level state still
// happens (the picture choice's IsSupported, the blink phase, the pickup effects' ageing): for a
// program that runs the rules ahead of the game. Set by default.
extern bool ViewDrawing;
// The block drawn for cell value v on a view where animPhase is on (the blinking cells).
uint8_t BlinkBlock(uint8_t v);

}  // namespace rufo2
