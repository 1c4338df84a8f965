// The credits: who made the game, with their roles and the portraits of the first four.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace frontend {

// The role lines of contributors 1..7 as [0..6]; the second line is nullptr where there is one.
extern const char* const ContributorRoles[7][2];

// Shows the credits (two pages in rufo2, three in rufo1); any key turns a page, Escape leaves.
// Returns with a black picture and the start palette in force.
void CreditsPages();

}  // namespace frontend
