# Checks the layer table: every top folder of the tree has a row, a folder's sources include only
# headers of the folders its row allows, no include climbs out of its folder with "..", and only
# platform/i_sdl.cpp includes SDL. Run as: cmake -DSOURCE_DIR=... -P cmake/layers.cmake
#
# A row is allowed_FOLDER: the folders whose headers it may include; "none" for a folder that
# holds no C or C++ source at all. Hidden folders and the build trees (build, build-*, and any
# folder deeper down that holds a CMakeCache.txt, as the package's debian/build does) are no part
# of the source.
# SPDX-License-Identifier: GPL-2.0-or-later
set(allowed_platform platform)
set(allowed_world platform world)
set(allowed_frontend platform world frontend)
set(allowed_rufo2 platform world frontend rufo2)
set(allowed_rufo1 platform world frontend rufo1)
set(allowed_mapedit platform world mapedit)
set(allowed_tools platform world frontend rufo2 rufo1 mapedit tools)
set(allowed_tests platform world frontend rufo2 rufo1 mapedit tools tests)
set(allowed_fuzz platform world frontend rufo2 rufo1 mapedit tools fuzz)
set(allowed_cmake none)
set(allowed_data none)
set(allowed_debian none)
set(allowed_docs none)
set(allowed_web none)

set(failures "")

# The top folders, as the tree has them.
file(GLOB children LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(folders "")
foreach(child ${children})
  if(IS_DIRECTORY "${SOURCE_DIR}/${child}" AND NOT child MATCHES "^\\." AND NOT child STREQUAL "build"
     AND NOT child MATCHES "^build-")
    list(APPEND folders ${child})
  endif()
endforeach()

foreach(folder ${folders})
  if(NOT DEFINED allowed_${folder})
    list(APPEND failures "${folder}/: a folder the layer table has no row for")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.c")
  # The sources a build tree inside the folder made or copied are not the folder's.
  file(GLOB_RECURSE caches "${SOURCE_DIR}/${folder}/*/CMakeCache.txt")
  foreach(cache ${caches})
    get_filename_component(tree "${cache}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${tree}/")
  endforeach()
  if(allowed_${folder} STREQUAL "none")
    foreach(src ${sources})
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
      list(APPEND failures "${rel}: a source in ${folder}/, whose row allows none")
    endforeach()
    continue()
  endif()
  foreach(src ${sources})
    file(STRINGS "${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
    foreach(line ${includes})
      if(NOT line MATCHES "[<\"]([^>\"]*)[>\"]")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "^SDL" AND NOT rel STREQUAL "platform/i_sdl.cpp")
        list(APPEND failures "${rel}: includes ${target} (only platform/i_sdl.cpp may)")
      endif()
      if(target MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND failures "${rel}: includes ${target}, which climbs out of its folder")
        continue()
      endif()
      # An include whose first part is a top folder of the tree names that folder's header;
      # any other is a library's or one beside the source.
      if(target MATCHES "^([^/]+)/")
        set(to ${CMAKE_MATCH_1})
        list(FIND folders ${to} is_folder)
        list(FIND allowed_${folder} ${to} is_allowed)
        if(is_folder GREATER -1 AND is_allowed EQUAL -1)
          string(JOIN ", " may ${allowed_${folder}})
          list(APPEND failures "${rel}: includes ${to}/ (${folder} may use ${may})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  # One line a fault, as written (a fatal message would wrap them).
  message(NOTICE "Layer table broken:")
  foreach(failure ${failures})
    message(NOTICE "  ${failure}")
  endforeach()
  message(FATAL_ERROR "Layer table broken")
endif()
message(STATUS "Layer table holds")
