// rufo2: Rufo's Kelthar Adventure II, five large scrolling levels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/startup.h"

int main(int argc, char** argv) { rufo2::Rufo2Main(argc, argv); }
