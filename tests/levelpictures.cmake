# Pictures of rufo2's five levels and rufo1's twenty screens for a person to look at: `cmake
# --build BUILD --target levelpictures` draws each level with the level renderer into
# BUILD/levels/levelN.png and BUILD/levels/rufo1-levelNN.png, from the BLOCKS and MAPS1 that the
# game data target has just compiled. Not part of the default build.
# SPDX-License-Identifier: GPL-2.0-or-later
if(TARGET gamedata AND TARGET levelshot)
  set(RUFO_LEVEL_PICTURES ${CMAKE_BINARY_DIR}/levels)
  set(RUFO_LEVEL_PICTURE_COMMANDS)
  foreach(level 1 2 3 4 5)
    list(APPEND RUFO_LEVEL_PICTURE_COMMANDS
         COMMAND levelshot rufo2 ${level} ${RUFO_LEVEL_PICTURES}/level${level}.png)
  endforeach()
  foreach(level RANGE 1 20)
    string(LENGTH "${level}" digits)
    if(digits EQUAL 1)
      set(name "rufo1-level0${level}")
    else()
      set(name "rufo1-level${level}")
    endif()
    list(APPEND RUFO_LEVEL_PICTURE_COMMANDS
         COMMAND ${CMAKE_COMMAND} -E chdir ${RUFO_DATA_DIR}/rufo1
                 $<TARGET_FILE:levelshot> rufo1 ${level} ${RUFO_LEVEL_PICTURES}/${name}.png --scale=2)
  endforeach()
  add_custom_target(levelpictures
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RUFO_LEVEL_PICTURES}
    ${RUFO_LEVEL_PICTURE_COMMANDS}
    WORKING_DIRECTORY ${RUFO_DATA_DIR}/rufo2
    COMMENT "Drawing the five levels of rufo2 and the twenty screens of rufo1 into ${RUFO_LEVEL_PICTURES}"
    VERBATIM)
  add_dependencies(levelpictures gamedata levelshot)
endif()
