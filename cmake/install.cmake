# Installation: each program that is built goes to libexec/rufo with its data in share/rufo, a
# launcher in bin that runs it in the player's own folder (XDG data directory, rufo/PROGRAM), a
# desktop entry and icons drawn at build time from the game's own blocks. Programs that are not
# built yet are left out.

set(RUFO_ICON_SIZES 16 32 48 64 128 256)

# rufo_program(NAME DATA dir SEED files... BLOCK n TITLE text COMMENT text CATEGORIES a,b)
#   DATA: the folder of ${RUFO_DATA_DIR} whose files SEED are installed into share/rufo/NAME,
#   from where the launcher copies them into the player's folder; BLOCK: the block of BLOCKS
#   drawn as the icon.
function(rufo_program name)
  cmake_parse_arguments(P "" "DATA;BLOCK;TITLE;COMMENT;CATEGORIES" "SEED" ${ARGN})
  string(REPLACE "," ";" categories "${P_CATEGORIES};")
  if(NOT TARGET ${name})
    return()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION libexec/rufo)
  foreach(file ${P_SEED})
    install(FILES ${RUFO_DATA_DIR}/${P_DATA}/${file} DESTINATION share/rufo/${name})
  endforeach()

  set(PROGRAM ${name})
  list(JOIN P_SEED " " SEED_FILES)
  set(launcher ${CMAKE_BINARY_DIR}/launchers/${name})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/launcher.sh.in ${launcher} @ONLY)
  install(PROGRAMS ${launcher} DESTINATION bin)

  set(icons)
  foreach(size ${RUFO_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${name}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND iconshot ${RUFO_DATA_DIR}/${P_DATA}/BLOCKS ${P_BLOCK} ${size} ${icon}
      DEPENDS iconshot gamedata ${RUFO_DATA_DIR}/${P_DATA}/BLOCKS
      COMMENT "Drawing the icon of ${name} at ${size} pixels"
      VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(${name}_icons ALL DEPENDS ${icons})

  # The desktop entry names the launcher by its installed path, known only when installing.
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
    file(MAKE_DIRECTORY \"\${dir}\")
    file(WRITE \"\${dir}/${name}.desktop\" \"[Desktop Entry]
Type=Application
Version=1.0
Name=${P_TITLE}
Comment=${P_COMMENT}
Exec=\\\"\${CMAKE_INSTALL_PREFIX}/bin/${name}\\\"
Icon=${name}
Terminal=false
Categories=${categories}
\")
    message(STATUS \"Installing: \${dir}/${name}.desktop\")
  ")
endfunction()

rufo_program(rufo2 DATA rufo2 SEED BLOCKS MAPS1 BLOCK 192
  TITLE "Rufo's Kelthar Adventure II"
  COMMENT "Five large scrolling levels: take every piece of ambrel and keep clear of the Kelthars"
  CATEGORIES "Game,ArcadeGame")
rufo_program(rufo1 DATA rufo1 SEED BLOCKS MAPS1 BLOCK 188
  TITLE "Rufo's Kelthar Adventure"
  COMMENT "Twenty single-screen levels: take every piece of ambrel and keep clear of the Kelthars"
  CATEGORIES "Game,ArcadeGame")
rufo_program(mapedit DATA rufo1 SEED BLOCKS BLOCK 31
  TITLE "Rufo Map Editor"
  COMMENT "Draw the blocks of the Rufo games and their single-screen maps"
  CATEGORIES "Game,Development")
