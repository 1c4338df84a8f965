// The soak's memory check, run on a stand-in for the four programs: a program whose peak memory
// stays the same from run to run passes, one that grows by 16 MB a run fails, named with its run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "run_command.h"

namespace {

// A fresh directory of bin/ (the four programs, each a link to the stand-in) and data/ (short
// data files of both games, which the soak copies into every run).
std::string MakeSoakDirs() {
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string templ = base + "soakXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const std::string dir = mkdtemp(buf.data());
    mkdir((dir + "/bin").c_str(), 0755);
    for (const char* p : {"rufo2", "rufo1", "mapedit", "keytest"})
        EXPECT_EQ(symlink(RUFO_SOAK_FIXTURE, (dir + "/bin/" + p).c_str()), 0) << p;
    mkdir((dir + "/data").c_str(), 0755);
    for (const char* game : {"rufo2", "rufo1"}) {
        mkdir((dir + "/data/" + game).c_str(), 0755);
        for (const char* f : {"BLOCKS", "MAPS1"}) std::ofstream(dir + "/data/" + game + "/" + f) << "x";
    }
    return dir;
}

TEST(Soak, PassesAProgramWhosePeakMemoryStaysAndFailsOneThatGrows) {
    struct Case {
        const char* grows;  // the program whose memory grows ("" for none)
        int status;
        std::vector<std::string> said;  // lines or parts of lines of the soak's output
    } cases[] = {
        {"", 0, {"soak: rufo2: 60 runs, 60000 ms of program time", "soak: rufo1: 60 runs",
                 "soak: keytest: 1 runs"}},
        // Run 1 holds 16 MB, run 5 80 MB and run 6 96 MB: one of them peaks 64 MB above the
        // first, whatever the program's own few MB (more under the sanitizers).
        {"rufo2", 1, {"soak: rufo2, run ", "peak memory grew from", "soak: rufo1: 60 runs"}},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeSoakDirs();
        const std::string command = std::string("RUFO_SOAK_GROWS='") + c.grows + "' RUFO_SOAK_COUNTER='" +
                                    dir + "/count' " RUFO_BIN_DIR "/soak 1 '" + dir + "/bin' '" + dir + "/data'";
        std::string out;
        EXPECT_EQ(RunCommand(command, &out), c.status) << c.grows << "\n" << out;
        for (const std::string& s : c.said) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        // A failing run's directory is kept for a person to look at; not these.
        for (size_t kept = out.find("; kept in "); kept != std::string::npos;
             kept = out.find("; kept in ", kept + 1)) {
            const std::string path = out.substr(kept + 10, out.find('\n', kept) - kept - 10);
            if (path.compare(0, 15, "/tmp/rufo_soak_") == 0) std::system(("rm -rf '" + path + "'").c_str());
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }
}

}  // namespace
