// The tools that write a file (mkdata, levelshot, iconshot, playbot) write it through the one
// crash-safe writer: a symbolic link at the output is written through and stays, and a named
// pipe, a directory or a read-only file there is refused with one line and status 2, unchanged,
// nothing added beside it. The special files are made in a folder of the test's own.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// A tool's command with OUT where its output goes; run in a folder with the data files.
struct Tool {
    const char* name;
    const char* command;
};

const Tool tools[] = {
    {"mkdata map", "mkdata map screen.txt OUT"},
    {"mkdata blocks", "mkdata blocks " RUFO_SOURCE_DIR "/data/blocks.txt OUT"},
    {"levelshot", "levelshot rufo1 1 OUT"},
    {"iconshot", "iconshot BLOCKS 3 32 OUT"},
    {"playbot", "playbot rufo1 1 0 OUT --no-replay"},
};

// What stands at the output name before the run.
enum class AtName { LinkToFile, LinkToNothing, Pipe, Directory, ReadOnlyFile };

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ToolOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder for each test and process: ctest runs the tests at the same time, and other runs
        // of the suite may share the machine.
        dir = fs::temp_directory_path() /
              ("rufo_tool_outputs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A fresh folder with the data files and a small map source.
    void Fresh() {
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        for (const char* f : {"BLOCKS", "MAPS1"}) fs::copy_file(fs::path(RUFO_DATA_DIR) / "rufo1" / f, dir / f);
        std::string map = ". 0\nR 192\nmap\n";
        for (int r = 1; r <= 11; r++) map += r == 11 ? "...................R\n" : "....................\n";
        std::ofstream(dir / "screen.txt") << map;
    }

    int Run(const Tool& t, const std::string& out, std::string* output) {
        std::string command = t.command;
        command.replace(command.find("OUT"), 3, "'" + out + "'");
        const size_t space = command.find(' ');
        return RunCommand("cd '" + dir.string() + "' && '" RUFO_BIN_DIR "/" + command.substr(0, space) + "'" +
                              command.substr(space),
                          output);
    }
    fs::path dir;
};

TEST_F(ToolOutputs, ALinkIsWrittenThroughAndASpecialOrReadOnlyFileIsRefused) {
    const char* const old = "old bytes";
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        // The output written to a plain new file: what a link must lead to afterwards.
        Fresh();
        std::string output;
        ASSERT_EQ(Run(t, (dir / "out" / "plain").string(), &output), 0) << output;
        const std::string plain = ReadAll(dir / "out" / "plain");
        ASSERT_FALSE(plain.empty());
        for (AtName at : {AtName::LinkToFile, AtName::LinkToNothing, AtName::Pipe, AtName::Directory,
                          AtName::ReadOnlyFile}) {
            SCOPED_TRACE(static_cast<int>(at));
            Fresh();
            const fs::path name = dir / "out" / "F";
            switch (at) {
                case AtName::LinkToFile:
                    std::ofstream(dir / "out" / "target") << old;
                    fs::create_symlink("target", name);
                    break;
                case AtName::LinkToNothing: fs::create_symlink("target", name); break;
                case AtName::Pipe: ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); break;
                case AtName::Directory: fs::create_directory(name); break;
                case AtName::ReadOnlyFile:
                    std::ofstream(name) << old;
                    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read);
                    break;
            }
            const fs::file_type before = fs::symlink_status(name).type();
            const std::set<std::string> namesBefore = Names(dir / "out");
            const int status = Run(t, name.string(), &output);
            EXPECT_EQ(fs::symlink_status(name).type(), before);
            if (at == AtName::LinkToFile || at == AtName::LinkToNothing) {
                EXPECT_EQ(status, 0) << output;
                EXPECT_EQ(fs::read_symlink(name), "target");
                EXPECT_EQ(ReadAll(dir / "out" / "target"), plain);
                std::set<std::string> want = namesBefore;
                want.insert("target");
                EXPECT_EQ(Names(dir / "out"), want);
                continue;
            }
            EXPECT_EQ(status, 2) << output;
            EXPECT_EQ(Count(output, "cannot write"), 1) << output;
            EXPECT_EQ(Count(output, "\n"), 1) << output;
            EXPECT_NE(output.find(name.string()), std::string::npos) << output;
            EXPECT_EQ(Names(dir / "out"), namesBefore);
            if (at == AtName::ReadOnlyFile) {
                EXPECT_EQ(ReadAll(name), old);
            }
        }
    }
}

TEST_F(ToolOutputs, PlaybotRefusesAnEmptyOutputName) {
    Fresh();
    std::string output;
    EXPECT_EQ(RunCommand("cd '" + dir.string() + "' && '" RUFO_BIN_DIR "/playbot' rufo2 1 0 ''", &output), 2);
    EXPECT_EQ(Count(output, "\n"), 1) << output;
    EXPECT_NE(output.find("playbot: cannot write ''"), std::string::npos) << output;
}

}  // namespace
