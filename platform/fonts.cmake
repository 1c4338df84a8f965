# The fonts: tools/fontgen converts the Debian console font (console-data), the Hershey triplex
# font (hershey-fonts-data) and the small font's pictures (tools/fontgen/smallfont.txt) into
# glyph tables compiled into the platform library.
# SPDX-License-Identifier: GPL-2.0-or-later
find_package(ZLIB REQUIRED)

set(RUFO_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH "Directory of the PSF console fonts")
set(RUFO_HERSHEY_FONT_DIR /usr/share/hershey-fonts CACHE PATH "Directory of the Hershey JHF fonts")
set(RUFO_FONT_INPUTS
  ${RUFO_CONSOLE_FONT_DIR}/cp850-8x8.psf.gz
  ${RUFO_CONSOLE_FONT_DIR}/cp865-8x8.psf.gz
  ${RUFO_HERSHEY_FONT_DIR}/rowmant.jhf
  ${CMAKE_SOURCE_DIR}/tools/fontgen/smallfont.txt)
foreach(f ${RUFO_FONT_INPUTS})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Font file ${f} is missing: install the Debian packages console-data and hershey-fonts-data")
  endif()
endforeach()

# The converter runs on the build machine; it is not one of the programs in bin/.
# It writes through the platform's file layer, compiled into it (the platform library itself
# needs the converter's output).
add_executable(fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp ${CMAKE_SOURCE_DIR}/platform/files.cpp)
target_include_directories(fontgen PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fontgen PRIVATE ZLIB::ZLIB)
set_target_properties(fontgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set(RUFO_FONTDATA ${CMAKE_CURRENT_BINARY_DIR}/fontdata.cpp)
add_custom_command(
  OUTPUT ${RUFO_FONTDATA}
  COMMAND fontgen ${RUFO_FONTDATA} ${RUFO_FONT_INPUTS}
  DEPENDS fontgen ${RUFO_FONT_INPUTS}
  COMMENT "Converting the fonts into glyph tables"
  VERBATIM)
target_sources(platform PRIVATE ${RUFO_FONTDATA})
