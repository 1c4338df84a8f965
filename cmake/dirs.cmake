# The installed folders, relative to the prefix: the GNU folders, or those of Debian's games
# with RUFO_GAMES_DIRS. Known before the subfolders are read, so that the tests of the install
# know them too.
# SPDX-License-Identifier: GPL-2.0-or-later
include(GNUInstallDirs)

option(RUFO_GAMES_DIRS "Install as Debian installs games: launchers in games/, programs in lib/games/rufo, data in share/games/rufo" OFF)
option(RUFO_INSTALL_COPYING "Install COPYING with the documentation (a Debian package has its own copyright file)" ON)
# The start of the reverse-DNS names of the desktop entries, icons and metadata.
set(RUFO_ID_BASE "io.github.rufo_family" CACHE STRING "The reverse-DNS prefix of the programs' desktop ids")

if(RUFO_GAMES_DIRS)
  set(RUFO_LAUNCHER_DIR games)
  set(RUFO_PROGRAM_DIR lib/games/rufo)
  set(RUFO_SHARE_DIR share/games/rufo)
else()
  set(RUFO_LAUNCHER_DIR ${CMAKE_INSTALL_BINDIR})
  set(RUFO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/rufo)
  set(RUFO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/rufo)
endif()
set(RUFO_SHIPPED_DIR ${RUFO_SHARE_DIR}/data)
set(RUFO_ICON_SIZES 16 32 48 64 128 256)

