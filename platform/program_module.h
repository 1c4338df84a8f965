// Modules beside the program: shared objects in the program's own folder, loaded only when what
// they give is first wanted (the window backend, the PNG encoder).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// Loads the module `file` from the program's folder and returns its handle; nullptr when it
// cannot be loaded, said on standard error in one line naming `what` it gives.
void* OpenProgramModule(const char* file, const char* what);

}  // namespace platform
