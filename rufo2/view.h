// The level view: a window of 18 by 9 blocks around Rufo, composed in BackBuffer and copied to
// the picture, with the frame around it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace rufo2 {

// Copies block `block` opaquely into BackBuffer at (x, y); blocks above 197 draw nothing.
void DrawBlockToBack(uint16_t x, uint16_t y, uint8_t block);
// Draws a 16 x 16 picture into BackBuffer, colour 0 transparent, clipped to the buffer (negative
// positions wrap and clip); a recolour other than 0 paints every opaque pixel in it.
void DrawSpriteToBack(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour = 0);
// Copies block `block` opaquely into BorderBuffer at (x, y), clipped like the sprites.
void DrawBlockToBorder(uint16_t x, uint16_t y, uint8_t block);
// Draws the corners and the top and bottom edges of the frame into BorderBuffer.
void DrawFrameBorder();
// Composes one view around Rufo and, unless suppressPresent is set, shows it.
void RenderView();
// When cleared, views and sprites draw nothing while everything else they do to the level state
// still happens (the picture choice's IsSupported, the blink phase, the pickup effects' ageing):
// for a program that runs the rules ahead of the game. Set by default.
extern bool ViewDrawing;
// The block drawn for cell value v on a view where animPhase is on (the blinking cells).
uint8_t BlinkBlock(uint8_t v);

}  // namespace rufo2
