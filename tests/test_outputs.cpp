// The outputs of the testing options when they cannot be written: for both games and the editor,
// on a run that ends before anything is written and on one that writes, each output given as
// /dev/full is reported in one line naming it, and the run still goes to its orderly end and
// then ends with status 2.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// A program run in a folder of its own with a copy of its data files.
struct Program {
    const char* name;
    const char* data;          // the data folder in RUFO_DATA_DIR
    bool traces;               // it has --trace
    const char* shortRun;      // options of a run that ends at once
    const char* longRun;       // options of a run that plays for a while
};

const Program programs[] = {
    {"rufo2", "rufo2", true, "--start-level=1 --quit-at=3000", "--start-level=1 --quit-at=90000 --input=walk.txt"},
    {"rufo1", "rufo1", true, "--start-level=1 --quit-at=3000", "--start-level=1 --quit-at=90000 --input=walk.txt"},
    // The editor: the main menu alone, and the block editor opened, painted in and left.
    {"mapedit", "rufo2", false, "--quit-at=3000", "--quit-at=90000 --input=edit.txt"},
};

// Rufo walks right and jumps, so that the game sounds, traces and moves on.
const char* const walkScript =
    "2000 down 77\n30000 up 77\n31000 down 57\n31100 up 57\n40000 down 75\n60000 up 75\n";
// The block editor: block 3, a click on it, the painting, and back with Esc.
const char* const editScript =
    "2000 type 1\n4000 mouse 100 100\n5000 button down\n5100 button up\n8000 type 3\n"
    "9000 mouse 50 50\n10000 button down\n12000 button up\n20000 down 1\n20100 up 1\n";

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this process's own: other runs of the suite may share the machine.
        work = fs::temp_directory_path() / ("rufo_outputs_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    // Runs program with options in a fresh folder; the status, and what it printed.
    int Run(const Program& p, const std::string& options, std::string* output) {
        const fs::path dir = work / p.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* file : {"BLOCKS", "MAPS1"}) {
            fs::copy_file(fs::path(RUFO_DATA_DIR) / p.data / file, dir / file);
        }
        WriteText(dir / "walk.txt", walkScript);
        WriteText(dir / "edit.txt", editScript);
        const std::string command =
            "cd '" + dir.string() + "' && '" RUFO_BIN_DIR "/" + p.name + "' --headless " + options;
        return RunCommand(command, output);
    }
    static void WriteText(const fs::path& path, const char* text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    fs::path work;
};

// How often text occurs in output.
int Occurrences(const std::string& output, const std::string& text) {
    int n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
}

TEST_F(Outputs, AnOutputThatCannotBeWrittenIsReportedOnceAndEndsWithStatusTwo) {
    const char* const outputs[] = {"--trace", "--sound-log", "--wav", "--record", "--screenshot"};
    for (const Program& p : programs) {
        for (const char* runOptions : {p.shortRun, p.longRun}) {
            SCOPED_TRACE(std::string(p.name) + " " + runOptions);
            // The same run with every output written to a file: it ends well, so a status 2
            // below is the failing output's.
            std::string output;
            std::string good = std::string(runOptions) + " --sound-log=s.txt --wav=s.wav --record=r.txt" +
                               " --screenshot=1000:s.png" + (p.traces ? " --trace=t.txt" : "");
            EXPECT_EQ(Run(p, good, &output), 0) << output;
            EXPECT_EQ(Occurrences(output, "cannot write"), 0) << output;
            for (const char* option : outputs) {
                if (!p.traces && std::string(option) == "--trace") continue;
                SCOPED_TRACE(option);
                const std::string value =
                    std::string(option) == "--screenshot" ? "=1000:/dev/full" : "=/dev/full";
                const int status = Run(p, std::string(runOptions) + " " + option + value, &output);
                EXPECT_EQ(status, 2) << output;
                EXPECT_EQ(Occurrences(output, std::string(option) + ": cannot write /dev/full\n"), 1) << output;
                EXPECT_EQ(Occurrences(output, "cannot write"), 1) << output;
            }
        }
    }
}

}  // namespace
