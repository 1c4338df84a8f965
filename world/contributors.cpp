// The names of the Brevans who made the games, shown on rufo2's title banners and in the credits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/portraits.h"

namespace world {

const char* const ContributorNames[7] = {
    "Tavro Quellin", "Brisa Mondrel", "Kester Vayle", "Odra Fennick",
    "Lumen Harrowby", "Sabel Drucet", "Ivo Marrask",
};

}  // namespace world
