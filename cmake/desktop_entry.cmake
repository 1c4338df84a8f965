# Run at install time: writes the desktop entry from RUFO_ENTRY_TEMPLATE (the same name without
# ".in"), its Exec line naming the launcher RUFO_LAUNCHER by its installed path. The path is
# quoted by freedesktop.org's rules for desktop entries, so that any prefix works: inside double
# quotes a '"', '`', '$' or '\' is escaped by a backslash, a '%' is written "%%" (it would start a
# field code), and then every backslash is doubled again, the escape of all string values.
# SPDX-License-Identifier: GPL-2.0-or-later
set(arg "${RUFO_LAUNCHER}")
string(REPLACE "\\" "\\\\" arg "${arg}")
string(REPLACE "\"" "\\\"" arg "${arg}")
string(REPLACE "`" "\\`" arg "${arg}")
string(REPLACE "$" "\\$" arg "${arg}")
string(REPLACE "%" "%%" arg "${arg}")
string(REPLACE "\\" "\\\\" arg "${arg}")
file(READ "${RUFO_ENTRY_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "\"${arg}\"" entry "${entry}")
string(REGEX REPLACE "\\.in$" "" out "${RUFO_ENTRY_TEMPLATE}")
file(WRITE "${out}" "${entry}")
