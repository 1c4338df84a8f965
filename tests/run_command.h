// Runs a program of the project as a shell command for the end-to-end tests, and gives back its
// exit status with everything it printed.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

// Runs command with standard error joined to standard output; returns the exit status (-1 when
// it could not run or did not exit) and puts what it printed into *output.
inline int RunCommand(const std::string& command, std::string* output) {
    output->clear();
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
