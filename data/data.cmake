# The game data: mkdata compiles the text sources of this folder into one directory per game,
# ${RUFO_DATA_DIR}/rufo2 and ${RUFO_DATA_DIR}/rufo1, each with BLOCKS and that game's MAPS1.
# SPDX-License-Identifier: GPL-2.0-or-later
file(GLOB_RECURSE RUFO_DATA_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.txt)
set(RUFO_DATA_OUTPUTS
    ${RUFO_DATA_DIR}/rufo2/BLOCKS ${RUFO_DATA_DIR}/rufo2/MAPS1
    ${RUFO_DATA_DIR}/rufo1/BLOCKS ${RUFO_DATA_DIR}/rufo1/MAPS1)
add_custom_command(
  OUTPUT ${RUFO_DATA_OUTPUTS}
  COMMAND mkdata all ${CMAKE_CURRENT_SOURCE_DIR} ${RUFO_DATA_DIR}
  DEPENDS mkdata ${RUFO_DATA_SOURCES}
  COMMENT "Compiling the game data into ${RUFO_DATA_DIR}"
  VERBATIM)
add_custom_target(gamedata ALL DEPENDS ${RUFO_DATA_OUTPUTS})

# Every shipped level must pass the level checker.
add_test(NAME levelcheck_rufo2 COMMAND levelcheck rufo2 --complete WORKING_DIRECTORY ${RUFO_DATA_DIR}/rufo2)
add_test(NAME levelcheck_rufo1 COMMAND levelcheck rufo1 --complete WORKING_DIRECTORY ${RUFO_DATA_DIR}/rufo1)
# They take seconds: started among the first (see rufo_test's COST in tests/).
set_tests_properties(levelcheck_rufo2 levelcheck_rufo1 PROPERTIES COST 40)

# The portraits are compiled into a C++ table by mkdata, into a library of its own that the
# programs showing them link (mkdata's own libraries do not, so there is no cycle).
set(RUFO_PORTRAITS_CPP ${CMAKE_CURRENT_BINARY_DIR}/portraits.cpp)
add_custom_command(
  OUTPUT ${RUFO_PORTRAITS_CPP}
  COMMAND mkdata portraits ${CMAKE_CURRENT_SOURCE_DIR}/portraits.txt ${RUFO_PORTRAITS_CPP}
  DEPENDS mkdata ${CMAKE_CURRENT_SOURCE_DIR}/portraits.txt
  COMMENT "Compiling the portraits"
  VERBATIM)
add_library(portraits STATIC ${RUFO_PORTRAITS_CPP})
# The front end's title and credits show them.
target_link_libraries(frontend PUBLIC portraits)
