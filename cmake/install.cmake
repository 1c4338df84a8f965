# Installation, in the GNU folders under the prefix (or as Debian lays out games, with
# RUFO_GAMES_DIRS): for each program that is built, the program itself in a folder of the
# programs, its shipped data read-only in share/rufo/data/PROGRAM, a launcher that runs it in the
# player's own folder ($XDG_DATA_HOME/rufo/PROGRAM, seeded from the shipped data on the first
# run), a desktop entry, icons drawn at build time from the game's own blocks, a manual page,
# bash completion and AppStream metadata; the documentation with NOTICE beside it. Nothing is
# ever installed into the player's folder. `cmake --build build --target uninstall` removes
# what the last install put in, and the folders it made when they are left empty.
# SPDX-License-Identifier: GPL-2.0-or-later

# The launchers find the programs and the data from their own folder, so that the installed
# tree can be moved as a whole (`cmake --install --prefix` chooses the prefix after the build).
if(IS_ABSOLUTE "${RUFO_LAUNCHER_DIR}")
  message(FATAL_ERROR "The launchers' folder must be relative to the prefix (CMAKE_INSTALL_BINDIR)")
endif()
# In var, the path of dir as a launcher writes it: relative to its own folder ("$here") or absolute.
function(rufo_from_launcher var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH rel "/prefix/${RUFO_LAUNCHER_DIR}" "/prefix/${dir}")
    set(${var} "$here/${rel}" PARENT_SCOPE)
  endif()
endfunction()

# The folders that an install makes are noted (in install_dirs.txt beside install_manifest.txt)
# so that the uninstall removes them once they are empty, and no folder that was there before.
set(RUFO_INSTALL_DIRS
  ${RUFO_LAUNCHER_DIR} ${RUFO_PROGRAM_DIR} ${RUFO_SHIPPED_DIR} ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_DOCDIR})
foreach(size ${RUFO_ICON_SIZES})
  list(APPEND RUFO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(program rufo2 rufo1 mapedit)
  list(APPEND RUFO_INSTALL_DIRS ${RUFO_SHIPPED_DIR}/${program})
endforeach()
install(CODE "
  set(RUFO_INSTALL_DIRS \"${RUFO_INSTALL_DIRS}\")
  set(RUFO_DIRS_FILE \"${CMAKE_BINARY_DIR}/install_dirs.txt\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/note_dirs.cmake\")
")

if(TARGET platform_sdl)
  install(TARGETS platform_sdl LIBRARY DESTINATION ${RUFO_PROGRAM_DIR})
endif()
if(TARGET platform_png)
  install(TARGETS platform_png LIBRARY DESTINATION ${RUFO_PROGRAM_DIR})
endif()

set(RUFO_DOCS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NOTICE)
if(RUFO_INSTALL_COPYING)
  list(APPEND RUFO_DOCS ${CMAKE_SOURCE_DIR}/COPYING)
endif()
install(FILES ${RUFO_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# rufo_program(NAME ID id DATA dir SEED files... ICON name COMMENT text CATEGORIES a;b KEYWORDS a;b
#              SUMMARY text DESCRIPTION text SEEALSO text)
#   ID: the last part of the reverse-DNS id; DATA: the folder of ${RUFO_DATA_DIR} whose files
#   SEED are installed as the shipped data, from where the launcher copies them into the
#   player's folder; ICON: the name of the constant in world/program_icons.h that gives the
#   block of BLOCKS drawn as the icon (the program shows the same one on its window).
function(rufo_program name)
  cmake_parse_arguments(P "" "ID;DATA;ICON;TITLE;COMMENT;SUMMARY;DESCRIPTION;SEEALSO"
                        "SEED;CATEGORIES;KEYWORDS" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  set(id ${RUFO_ID_BASE}.${P_ID})
  file(STRINGS ${CMAKE_SOURCE_DIR}/world/program_icons.h line REGEX "constexpr int ${P_ICON} = [0-9]+;")
  string(REGEX MATCH "= ([0-9]+)" found "${line}")
  set(block "${CMAKE_MATCH_1}")
  if(NOT block MATCHES "^[0-9]+$")
    message(FATAL_ERROR "world/program_icons.h gives no ${P_ICON}")
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${RUFO_PROGRAM_DIR})
  foreach(file ${P_SEED})
    install(FILES ${RUFO_DATA_DIR}/${P_DATA}/${file} DESTINATION ${RUFO_SHIPPED_DIR}/${name}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()

  set(PROGRAM ${name})
  list(JOIN P_SEED " " SEED_FILES)
  rufo_from_launcher(PROGRAM_PATH ${RUFO_PROGRAM_DIR}/${name})
  rufo_from_launcher(SHIPPED_PATH ${RUFO_SHIPPED_DIR}/${name})
  set(launcher ${CMAKE_BINARY_DIR}/launchers/${name})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/launcher.sh.in ${launcher} @ONLY)
  install(PROGRAMS ${launcher} DESTINATION ${RUFO_LAUNCHER_DIR})

  set(icons)
  foreach(size ${RUFO_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${id}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND iconshot ${RUFO_DATA_DIR}/${P_DATA}/BLOCKS ${block} ${size} ${icon}
      DEPENDS iconshot gamedata ${RUFO_DATA_DIR}/${P_DATA}/BLOCKS ${CMAKE_SOURCE_DIR}/world/program_icons.h
      COMMENT "Drawing the icon of ${name} at ${size} pixels"
      VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(${name}_icons ALL DEPENDS ${icons})

  # The manual page, made from the program's --help.
  set(page ${CMAKE_BINARY_DIR}/man/${name}.6)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND helpman page ${page} 6 ${PROJECT_VERSION} $<TARGET_FILE:${name}> "${P_SEEALSO}"
    DEPENDS helpman ${name}
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  add_custom_target(${name}_manpage ALL DEPENDS ${page})
  add_dependencies(manpages ${name}_manpage)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  install(FILES ${CMAKE_SOURCE_DIR}/cmake/rufo.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${name})

  # The AppStream metadata.
  set(ID ${id})
  set(TITLE "${P_TITLE}")
  set(SUMMARY "${P_SUMMARY}")
  set(DESCRIPTION "${P_DESCRIPTION}")
  set(CATEGORY_LINES "")
  foreach(c ${P_CATEGORIES})
    string(APPEND CATEGORY_LINES "    <category>${c}</category>\n")
  endforeach()
  set(KEYWORD_LINES "")
  foreach(k ${P_KEYWORDS})
    string(APPEND KEYWORD_LINES "    <keyword>${k}</keyword>\n")
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/metainfo.xml.in ${CMAKE_BINARY_DIR}/metainfo/${id}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/metainfo/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The desktop entry names the launcher by its installed path, known only when installing: the
  # entry is written then, from a template with everything else in it.
  list(JOIN P_CATEGORIES ";" categories)
  list(JOIN P_KEYWORDS ";" keywords)
  file(WRITE ${CMAKE_BINARY_DIR}/desktop/${id}.desktop.in "[Desktop Entry]
Type=Application
Version=1.4
Name=${P_TITLE}
Comment=${P_COMMENT}
Exec=@EXEC@
Icon=${id}
Terminal=false
Categories=${categories};
Keywords=${keywords};
")
  install(CODE "
    set(RUFO_ENTRY_TEMPLATE \"${CMAKE_BINARY_DIR}/desktop/${id}.desktop.in\")
    set(RUFO_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${RUFO_LAUNCHER_DIR}/${name}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/desktop_entry.cmake\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/desktop/${id}.desktop\")
  ")
endfunction()

add_custom_target(manpages ALL)
# The icons' blocks are read from the programs' source: a change there configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/world/program_icons.h)

rufo_program(rufo2 ID rufo2 DATA rufo2 SEED BLOCKS MAPS1 ICON Rufo2IconBlock
  TITLE "Rufo's Kelthar Adventure II"
  COMMENT "Five large scrolling levels: take every piece of ambrel and keep clear of the Kelthars"
  SUMMARY "Five large scrolling levels of ambrel and Kelthar guards"
  DESCRIPTION "Rufo takes every piece of ambrel of a level and keeps clear of the Kelthar guards, on five large levels that scroll. Lifts carry him up and down, energy capsules freeze the guards for a while and let him set a teleport point, and a level's password starts a later game at that level. The best scores are kept in a table of ten."
  SEEALSO "rufo1(6), mapedit(6)"
  CATEGORIES Game ArcadeGame
  KEYWORDS platform platformer arcade Kelthar ambrel DOS)
rufo_program(rufo1 ID rufo1 DATA rufo1 SEED BLOCKS MAPS1 ICON Rufo1IconBlock
  TITLE "Rufo's Kelthar Adventure"
  COMMENT "Twenty single-screen levels: take every piece of ambrel and keep clear of the Kelthars"
  SUMMARY "Twenty single-screen levels of ambrel and Kelthar guards"
  DESCRIPTION "Rufo takes every piece of ambrel of a level and keeps clear of the Kelthar guards, on twenty levels of one screen each. Lifts carry him up and down, energy capsules freeze the guards for a while, and a level's password starts a later game at that level. The best scores are kept in a table of ten."
  SEEALSO "rufo2(6), mapedit(6)"
  CATEGORIES Game ArcadeGame
  KEYWORDS platform platformer arcade Kelthar ambrel DOS)
rufo_program(mapedit ID mapedit DATA rufo1 SEED BLOCKS ICON MapeditIconBlock
  TITLE "Rufo Map Editor"
  COMMENT "Draw the blocks of the Rufo games and their single-screen maps"
  SUMMARY "Draw the blocks and the single-screen maps of the Rufo games"
  DESCRIPTION "The editor of the Rufo games draws the 198 blocks of which every level is built, pixel by pixel in the 256 colours of the display, and the single-screen maps of 20 by 11 blocks. It is driven by the mouse and by the keys of its menus, and every save replaces its file crash-safely."
  SEEALSO "rufo2(6), rufo1(6)"
  CATEGORIES Game
  KEYWORDS editor level map blocks pixel Kelthar)

# The page of the data and test tools, made from their --help (they are not installed).
set(RUFO_TOOLS mkdata levelcheck levelshot iconshot playbot soak fontsheet keytest)
set(tools_page ${CMAKE_BINARY_DIR}/man/rufo-tools.6)
set(tool_files)
foreach(tool ${RUFO_TOOLS})
  list(APPEND tool_files $<TARGET_FILE:${tool}>)
endforeach()
add_custom_command(
  OUTPUT ${tools_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND helpman tools ${tools_page} 6 ${PROJECT_VERSION} rufo-tools
          "the data and test tools of the Rufo games" ${tool_files}
  DEPENDS helpman ${RUFO_TOOLS}
  COMMENT "Writing the manual page of the tools"
  VERBATIM)
add_custom_target(tools_manpage ALL DEPENDS ${tools_page})
add_dependencies(manpages tools_manpage)

# The uninstall: every file of the last install's manifest, then the folders it made.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DDIRS_FILE=${CMAKE_BINARY_DIR}/install_dirs.txt -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what the install put in"
  VERBATIM)
