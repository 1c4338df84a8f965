# Runs the layer check on small trees made here, one a case, and checks that it holds for the
# good tree and names every fault of the others. Run as:
#   cmake -DLAYERS=cmake/layers.cmake -DWORK_DIR=... -P tests/layers_check.cmake
#
# A case: its name, the outcome ("holds" or the lines the check must print, separated by "|"),
# and its files as PATH=INCLUDED,INCLUDED... (each file holds one #include line per name), the
# parts separated by "&".
# SPDX-License-Identifier: GPL-2.0-or-later
set(cases
  "good&holds&platform/a.h=&world/b.cpp=platform/a.h,cstdio&tests/t.cpp=world/b.h,gtest/gtest.h&docs/x.md="
  "new game folder without a row, included from below&rufo3/: a folder the layer table has no row for|world/w.cpp: includes rufo3/ (world may use platform, world)&rufo3/game.cpp=rufo2/game.h,mapedit/editor.h&rufo2/game.h=&mapedit/editor.h=&world/w.cpp=rufo3/game.h"
  "include that climbs&world/w.cpp: includes ../rufo2/game.h, which climbs out of its folder|rufo1/r.cpp: includes ../../x.h, which climbs out of its folder&world/w.cpp=../rufo2/game.h&rufo1/r.cpp=../../x.h&rufo2/game.h="
  "sibling game and a higher layer&rufo1/r.cpp: includes rufo2/ (rufo1 may use platform, world, frontend, rufo1)|platform/p.cpp: includes world/ (platform may use platform)&rufo1/r.cpp=rufo2/game.h&rufo2/game.h=&platform/p.cpp=world/w.h&world/w.h="
  "SDL outside the window backend&frontend/f.cpp: includes SDL.h (only platform/i_sdl.cpp may)&frontend/f.cpp=SDL.h&platform/i_sdl.cpp=SDL.h"
  "a folder without a row and without sources&notes/: a folder the layer table has no row for&notes/todo.txt=&platform/a.h="
  "a source where the row allows none&web/glue.cpp: a source in web/, whose row allows none&web/glue.cpp=")

set(bad "")
foreach(entry IN LISTS cases)
  string(REPLACE "&" ";" parts "${entry}")
  list(POP_FRONT parts name expected)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(tree "${WORK_DIR}/${id}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  # Build trees and hidden folders are no part of the source, whatever they hold.
  file(WRITE "${tree}/build/x.cpp" "#include \"../../anything.h\"\n")
  file(WRITE "${tree}/.ci/x.cpp" "#include \"rufo2/game.h\"\n")
  file(WRITE "${tree}/debian/build/CMakeCache.txt" "")
  file(WRITE "${tree}/debian/build/data/made.cpp" "#include \"../../anything.h\"\n")
  foreach(file IN LISTS parts)
    string(FIND "${file}" "=" eq)
    string(SUBSTRING "${file}" 0 ${eq} path)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${file}" ${from} -1 included)
    set(text "// a fixture\n")
    string(REPLACE "," ";" included "${included}")
    foreach(header IN LISTS included)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE "${tree}/${path}" "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${LAYERS}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(expected STREQUAL "holds")
    if(NOT result EQUAL 0 OR NOT all MATCHES "Layer table holds")
      list(APPEND bad "${name}: the check failed on a good tree:\n${all}")
    endif()
  else()
    if(result EQUAL 0)
      list(APPEND bad "${name}: the check held:\n${all}")
    endif()
    string(REPLACE "|" ";" lines "${expected}")
    foreach(want IN LISTS lines)
      string(FIND "${all}" "${want}" at)
      if(at EQUAL -1)
        list(APPEND bad "${name}: the check did not say \"${want}\":\n${all}")
      endif()
    endforeach()
  endif()
endforeach()

if(bad)
  string(REPLACE ";" "\n" text "${bad}")
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The layer check holds for the good tree and names every fault of the others")
