// Opening a file for reading only when it is a regular file, so that a directory, a device or a
// named pipe in its place is refused at once instead of blocking or reading without end.
#pragma once
#include <cstdio>

namespace platform {

// Opens path for reading in binary mode when it names a regular file; nullptr otherwise (missing,
// unreadable, or a directory, device, named pipe or socket). Never waits for a writer.
std::FILE* OpenRegularFile(const char* path);

}  // namespace platform
