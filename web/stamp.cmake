# Writes the site's page and offline cache with the site's version stamp: a digest of the page,
# the cache and every program's files, so that any change of them is a new version.
#   cmake -DSRC=web -DSITE=site -DFILES="a|b|..." -P stamp.cmake
# SPDX-License-Identifier: GPL-2.0-or-later
string(REPLACE "|" ";" FILES "${FILES}")
set(all "")
foreach(f ${SRC}/index.html ${SRC}/offline.js ${FILES})
  file(SHA256 ${f} h)
  string(APPEND all ${h})
endforeach()
string(SHA256 RUFO_SITE_VERSION "${all}")
string(SUBSTRING ${RUFO_SITE_VERSION} 0 16 RUFO_SITE_VERSION)
configure_file(${SRC}/index.html ${SITE}/index.html @ONLY)
configure_file(${SRC}/offline.js ${SITE}/offline.js @ONLY)
