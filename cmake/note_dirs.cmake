# Run at install time: notes in RUFO_DIRS_FILE the folders under the prefix that this install
# is about to make (each of RUFO_INSTALL_DIRS and the folders above it up to the first one that
# is there), added to those of the installs before, so that the uninstall can remove them again
# once they are empty and leaves alone every folder that was there before.
# SPDX-License-Identifier: GPL-2.0-or-later
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made)
if(EXISTS "${RUFO_DIRS_FILE}")
  file(STRINGS "${RUFO_DIRS_FILE}" made)
endif()
foreach(dir ${RUFO_INSTALL_DIRS})
  if(IS_ABSOLUTE "${dir}")
    set(path "$ENV{DESTDIR}${dir}")
  else()
    set(path "${root}/${dir}")
  endif()
  while(NOT EXISTS "${path}")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${RUFO_DIRS_FILE}" "${text}\n")
