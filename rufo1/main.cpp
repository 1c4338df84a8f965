// rufo1: Rufo's Kelthar Adventure, twenty single-screen levels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/startup.h"

int main(int argc, char** argv) { rufo1::Rufo1Main(argc, argv); }
