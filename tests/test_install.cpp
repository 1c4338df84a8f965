// The installation: `cmake --install` into a fresh prefix gives the programs, their data, a
// launcher, a desktop entry and icons; the launcher, run from anywhere, makes the player's own
// folder with the data files and runs the game there, so that its high scores are kept from one
// run to the next.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_rufo2_harness.h"

namespace {

namespace fs = std::filesystem;
using rufo2test::BuildLevel;
using rufo2test::FiveOf;
using rufo2test::Json;
using rufo2test::JsonReader;
using rufo2test::ReadBytes;
using rufo2test::ReadText;
using rufo2test::WriteBytes;

// Runs a shell command; its exit status, with what it wrote on both streams in *output (by way
// of the file log).
int Shell(const std::string& command, const fs::path& log, std::string* output) {
    const int rc = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
    *output = ReadText(log.string());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The width and height of a PNG file, from its header (0 when it is not one).
void PngSize(const fs::path& path, unsigned* w, unsigned* h) {
    const std::vector<uint8_t> b = ReadBytes(path.string());
    *w = *h = 0;
    if (b.size() < 24 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return;
    *w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    *h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
}

// The value of key in a desktop entry's text, or "" when the line is missing.
std::string EntryValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

class Install : public ::testing::Test {
protected:
    fs::path root, prefix, home, elsewhere;
    void SetUp() override {
        root = rufo2test::MakeWorkDir();
        prefix = root / "prefix with space";
        home = root / "home";
        elsewhere = root / "elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        std::string out;
        ASSERT_EQ(Shell("'" + std::string(RUFO_CMAKE_COMMAND) + "' --install '" + RUFO_BUILD_DIR + "' --prefix '" +
                            prefix.string() + "'",
                        root / "install.txt", &out),
                  0)
            << out;
    }
    // Runs the installed launcher of program from the other directory, as the player would.
    int Launch(const std::string& program, const std::string& args, std::string* out,
               const std::string& env = "env -u XDG_DATA_HOME") {
        return Shell("cd '" + elsewhere.string() + "' && " + env + " HOME='" + home.string() + "' '" +
                         (prefix / "bin" / program).string() + "' " + args,
                     root / "launch.txt", out);
    }
};

}  // namespace

TEST_F(Install, ProgramsDataDesktopEntriesAndIconsAreInstalled) {
    EXPECT_EQ(ReadBytes((prefix / "share/rufo/rufo2/BLOCKS").string()),
              ReadBytes(std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS"));
    EXPECT_EQ(ReadBytes((prefix / "share/rufo/rufo2/MAPS1").string()),
              ReadBytes(std::string(RUFO_DATA_DIR) + "/rufo2/MAPS1"));
    // Every program that is built has its launcher, entry and icons; at least rufo2 is.
    int programs = 0;
    for (const char* program : {"rufo2", "rufo1", "mapedit"}) {
        SCOPED_TRACE(program);
        if (!fs::exists(fs::path(RUFO_BIN_DIR) / program)) {
            EXPECT_FALSE(fs::exists(prefix / "bin" / program));
            continue;
        }
        ++programs;
        for (const char* dir : {"bin", "libexec/rufo"}) {
            struct stat st {};
            ASSERT_EQ(stat((prefix / dir / program).c_str(), &st), 0) << dir;
            EXPECT_TRUE(st.st_mode & S_IXUSR) << dir;
        }
        const std::string entry = ReadText((prefix / "share/applications" / (std::string(program) + ".desktop")).string());
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_EQ(EntryValue(entry, "Type"), "Application");
        EXPECT_NE(EntryValue(entry, "Name"), "");
        EXPECT_EQ(EntryValue(entry, "Exec"), "\"" + (prefix / "bin" / program).string() + "\"");
        EXPECT_EQ(EntryValue(entry, "Icon"), program);
        EXPECT_EQ(EntryValue(entry, "Terminal"), "false");
        const std::string categories = EntryValue(entry, "Categories");
        EXPECT_TRUE(!categories.empty() && categories.back() == ';') << categories;
        for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
            const std::string dims = std::to_string(size) + "x" + std::to_string(size);
            unsigned w = 0, h = 0;
            PngSize(prefix / "share/icons/hicolor" / dims / "apps" / (std::string(program) + ".png"), &w, &h);
            EXPECT_EQ(w, size) << dims;
            EXPECT_EQ(h, size) << dims;
        }
    }
    EXPECT_GE(programs, 1);
}

TEST_F(Install, TheLauncherPlaysInThePlayersOwnFolderAndKeepsTheHighScores) {
    // The first run makes the folder and gives it the data; the directory it was started in
    // stays empty.
    std::string out;
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out), 0) << out;
    const fs::path folder = home / ".local/share/rufo/rufo2";
    EXPECT_EQ(ReadBytes((folder / "BLOCKS").string()), ReadBytes((prefix / "share/rufo/rufo2/BLOCKS").string()));
    EXPECT_EQ(ReadBytes((folder / "MAPS1").string()), ReadBytes((prefix / "share/rufo/rufo2/MAPS1").string()));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Files already in the folder are kept: five levels that complete at once give a game whose
    // score enters the table.
    WriteBytes((folder / "BLOCKS").string(), rufo2test::SyntheticBlocks());
    std::vector<uint8_t> maps;
    for (const auto& level : FiveOf(BuildLevel({"R", "="}, 10, 10))) maps.insert(maps.end(), level.begin(), level.end());
    WriteBytes((folder / "MAPS1").string(), maps);
    const fs::path trace = root / "trace.jsonl";
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=120000 '--trace=" + trace.string() + "'", &out), 0)
        << out;
    long long end = 0;
    std::istringstream lines(ReadText(trace.string()));
    std::string line;
    while (std::getline(lines, line)) {
        Json j;
        JsonReader reader(line);
        if (reader.Read(&j) && j.Has("ms")) end = std::max(end, j["ms"].Int());
    }
    ASSERT_GT(end, 0);

    // Two games of 14900 points, each ready to enter a name. The first enters the table at rank 10
    // (over 10000); the second ties with it and stays out, which it does only when it finds the
    // first one's table in the folder: over the built-in table it would enter too.
    for (const char* name : {"RUFO", "KEL"}) {
        SCOPED_TRACE(name);
        const fs::path script = root / (std::string(name) + ".input");
        std::ofstream(script) << end + 9000 << " down 28\n"
                              << end + 9050 << " up 28\n"
                              << end + 13000 << " type " << name << "\n"
                              << end + 14000 << " down 28\n"
                              << end + 14050 << " up 28\n";
        ASSERT_EQ(Launch("rufo2",
                         "--headless --start-level=1 '--input=" + script.string() +
                             "' --quit-at=" + std::to_string(end + 18000),
                         &out),
                  0)
            << out;
    }
    const std::vector<uint8_t> table = ReadBytes((folder / "HISCORE.RK2").string());
    ASSERT_EQ(table.size(), 250u);
    const std::string names(table.begin(), table.begin() + 210);
    EXPECT_NE(names.find("RUFO"), std::string::npos);
    EXPECT_EQ(names.find("KEL"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Install, EachProgramHasAFolderOfItsOwn) {
    if (!fs::exists(fs::path(RUFO_BIN_DIR) / "mapedit")) GTEST_SKIP() << "mapedit is not built";
    std::string out;
    ASSERT_EQ(Launch("mapedit", "--headless --quit-at=100", &out), 0) << out;
    const fs::path folder = home / ".local/share/rufo/mapedit";
    EXPECT_EQ(ReadBytes((folder / "BLOCKS").string()), ReadBytes(std::string(RUFO_DATA_DIR) + "/rufo1/BLOCKS"));
    EXPECT_FALSE(fs::exists(folder / "MAPS1"));
    EXPECT_FALSE(fs::exists(home / ".local/share/rufo/rufo2"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Install, TheFolderFollowsTheXdgDataDirectoryWhenItIsAbsolute) {
    std::string out;
    const fs::path data = root / "xdg";
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out, "XDG_DATA_HOME='" + data.string() + "'"),
              0)
        << out;
    EXPECT_TRUE(fs::exists(data / "rufo/rufo2/BLOCKS"));
    EXPECT_FALSE(fs::exists(home / ".local"));
    // A relative one does not count, as the XDG rules say: the default is used.
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out, "XDG_DATA_HOME=relative"), 0) << out;
    EXPECT_TRUE(fs::exists(home / ".local/share/rufo/rufo2/MAPS1"));
    EXPECT_FALSE(fs::exists(elsewhere / "relative"));
}

TEST_F(Install, TheLauncherPassesTheCommandLineOnAndTheProgramsStatus) {
    std::string out;
    EXPECT_EQ(Launch("rufo2", "--start-levle=3", &out), 2);
    EXPECT_NE(out.find("--start-levle=3"), std::string::npos) << out;
    EXPECT_EQ(Launch("rufo2", "--help", &out), 0);
    EXPECT_EQ(out.rfind("usage: rufo2 ", 0), 0u) << out;
}
