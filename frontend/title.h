// The title show that each game plays once after start-up: rufo2's chain of banners over a red
// sky with the rising logo, rufo1's maker's label with the portraits and its rippling title.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// The roles of rufo2's five contributor banners, in the order they are shown.
extern const char* const BannerRoles[5];
// The contributor (1..4, see world::ContributorNames) named on each of those banners.
extern const int BannerContributors[5];

// The sky colour of row y of rufo2's banners and logo: trunc(31 sin(y / 7.5 + 4.2) + 32), 1..62.
uint8_t SkyColour(int y);
// The scrolling game's show: banners over a red sky and the rising logo; true when a key ended
// it.
bool Rufo2Show();
// The single-screen game's show: the maker's label, the portraits and the rippling title; true
// when a key ended it.
bool Rufo1Show();
// The title show of the game served; any key ends it at once and is used up. Returns with a
// black picture and the start palette in force.
void TitleSequence();
// rufo2: builds the banner of text unseen in the work picture and leaves the picture black,
// with the red sky scale in palette entries 1..63 and a grey scale in 128..191.
void PrepareBanner(const char* text);
// rufo2: shows the prepared banner at rows 60..140, column by column from the centre outwards.
void RevealBanner();
// rufo2: blacks out rows 60..140 column by column from the edges inwards.
void WipeBanner();

}  // namespace frontend
