# Pictures of rufo2's five levels for a person to look at: `cmake --build BUILD --target
# levelpictures` draws each level with the level renderer into BUILD/levels/levelN.png, from the
# BLOCKS and MAPS1 that the game data target has just compiled. Not part of the default build.
if(TARGET gamedata AND TARGET levelshot)
  set(RUFO_LEVEL_PICTURES ${CMAKE_BINARY_DIR}/levels)
  set(RUFO_LEVEL_PICTURE_COMMANDS)
  foreach(level 1 2 3 4 5)
    list(APPEND RUFO_LEVEL_PICTURE_COMMANDS
         COMMAND levelshot rufo2 ${level} ${RUFO_LEVEL_PICTURES}/level${level}.png)
  endforeach()
  add_custom_target(levelpictures
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RUFO_LEVEL_PICTURES}
    ${RUFO_LEVEL_PICTURE_COMMANDS}
    WORKING_DIRECTORY ${RUFO_DATA_DIR}/rufo2
    COMMENT "Drawing the five levels of rufo2 into ${RUFO_LEVEL_PICTURES}"
    VERBATIM)
  add_dependencies(levelpictures gamedata levelshot)
endif()
