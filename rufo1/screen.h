// The level screen: the figures' pictures, a level's map read from MAPS1, the build-up of the
// screen block by block, and the set-up of lifts, ambrel, Kelthars and Rufo from the map.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo1 {

// Reads the figure pictures from BLOCKS, one record at a time; a failure ends the program.
void LoadSpritePictures();
// Reads MAPS1 record n (0-based) into the LevelMap with its border columns; a failure ends it.
void LoadLevelMap(int n);
// Clears the picture and draws the map's cells in random order, 8 ms a block.
void BuildScreen();
// The frame behind the front end's texts: MAPS1 record 1 built up.
void DrawFrontEndFrame();
// The set-up of an attempt, in the order it runs them (BLOCKS held open for the first two).
// Creates the lifts from their start cells and empties those cells.
void SetUpLifts();
// Counts the ambrel and takes the picture drawn over taken pickups.
void CountAmbrel();
// Creates the Kelthars from their start cells, draws them and empties those cells.
void SetUpGuards();
// Puts Rufo at the first start cell and empties it.
void PlacePlayer();

}  // namespace rufo1
