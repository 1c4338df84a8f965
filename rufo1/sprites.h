// The moving figures drawn in place on the picture with save-under: the background under each
// figure is kept in its slot and put back, after a wait for the display's retrace, when it moves.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace rufo1 {

// Puts slot's saved background back where its figure was last saved.
void EraseSprite(int slot);
// Saves the background at (x, y) for picture into slot (lifts near Rufo blanked meanwhile);
// draws nothing.
void SaveSprite(int slot, uint16_t x, uint16_t y, const uint8_t* picture);
// Rufo moved or changed picture: erase, save and stamp him anew.
void RedrawPlayer();
// Rufo's current picture (PlayerPictures entry picture).
const uint8_t* CurrentPlayerPicture();
// Stamps a figure's picture at (x, y) as StampPicture does, unless SpriteDrawing is cleared.
void StampFigure(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour = 0);
// When cleared, the moving figures and the lifts draw nothing while everything else their
// drawing does still happens (every erase's wait for the retrace and its extra 3 ms, each slot's
// place): for a program that runs the rules ahead of the game and never looks at the picture.
// Set by default.
extern bool SpriteDrawing;

}  // namespace rufo1
