// The installation: `cmake --install` into a fresh prefix gives the programs, their shipped data,
// a launcher, a desktop entry, icons, manual pages and metadata; the launcher, run from
// anywhere, makes the player's own folder with the data files and runs the game there, so that
// its high scores are kept from one run to the next; reinstalling never touches that folder and
// the uninstall removes everything it installed. The manual pages say what --help says.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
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

// Text as one word of the shell: in single quotes, each ' written as '\''.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
std::string Quoted(const fs::path& path) { return Quoted(path.string()); }

// Runs a shell command; its exit status, with what it wrote on both streams in *output (by way
// of the file log).
int Shell(const std::string& command, const fs::path& log, std::string* output) {
    const int rc = std::system(("(" + command + ") > " + Quoted(log) + " 2>&1").c_str());
    *output = ReadText(log.string());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Installs the build into prefix (the same again reinstalls it).
int InstallInto(const fs::path& prefix, const fs::path& log, std::string* out) {
    return Shell(Quoted(std::string(RUFO_CMAKE_COMMAND)) + " --install " + Quoted(std::string(RUFO_BUILD_DIR)) +
                     " --prefix " + Quoted(prefix),
                 log, out);
}

// The build's uninstall, of what the last install put in.
int Uninstall(const fs::path& log, std::string* out) {
    return Shell(Quoted(std::string(RUFO_CMAKE_COMMAND)) + " --build " + Quoted(std::string(RUFO_BUILD_DIR)) +
                     " --target uninstall",
                 log, out);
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

// The arguments of an Exec value as a desktop reads them: first the escapes of every string
// value (\s \n \t \r \\), then the quoting of the arguments (inside double quotes a backslash
// takes the next character as it is), then "%%" as one '%'.
std::vector<std::string> ExecArguments(const std::string& value) {
    std::string s;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            s += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            s += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '\\' && i + 1 < s.size())
                arg += s[++i];
            else if (c == '"')
                quoted = false;
            else
                arg += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ') {
            if (any) args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
            any = true;
        }
    }
    if (any) args.push_back(arg);
    for (std::string& a : args) {
        std::string plain;
        for (size_t i = 0; i < a.size(); ++i) {
            plain += a[i];
            if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
        }
        a = plain;
    }
    return args;
}

// What the install holds of each program.
struct Program {
    const char* name;
    const char* title;                // the desktop entry's name, the window's title
    const char* data;                 // the folder of the build's data it ships
    std::vector<const char*> seeded;  // the files it ships and the launcher copies
};
const Program programs[] = {
    {"rufo2", "Rufo's Kelthar Adventure II", "rufo2", {"BLOCKS", "MAPS1"}},
    {"rufo1", "Rufo's Kelthar Adventure", "rufo1", {"BLOCKS", "MAPS1"}},
    {"mapedit", "Rufo Map Editor", "rufo1", {"BLOCKS"}},
};

bool Built(const char* program) { return fs::exists(fs::path(RUFO_BIN_DIR) / program); }

// Runs the installed launcher of program under prefix from the directory elsewhere, as the
// player would, with HOME at home.
int LaunchFrom(const fs::path& prefix, const fs::path& home, const fs::path& elsewhere, const std::string& program,
               const std::string& args, const fs::path& log, std::string* out,
               const std::string& env = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME") {
    return Shell("cd " + Quoted(elsewhere) + " && " + env + " HOME=" + Quoted(home) + " " +
                     Quoted(prefix / RUFO_LAUNCHER_DIR / program) + " " + args,
                 log, out);
}

// Every regular file and link under dir.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_directory()) files.push_back(e.path());
    }
    return files;
}

class Install : public ::testing::Test {
protected:
    fs::path root, prefix, home, elsewhere;
    void SetUp() override {
        root = rufo2test::MakeWorkDir();
        // A prefix with every character that a desktop entry or a shell could take for its own.
        prefix = root / "prefix with space, 'quote' \"double\" 100% $HOME `back`";
        home = root / "home";
        elsewhere = root / "elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        std::string out;
        ASSERT_EQ(InstallInto(prefix, root / "install.txt", &out), 0) << out;
    }
    int Launch(const std::string& program, const std::string& args, std::string* out,
               const std::string& env = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME") {
        return LaunchFrom(prefix, home, elsewhere, program, args, root / "launch.txt", out, env);
    }
};

}  // namespace

TEST_F(Install, ProgramsDataDesktopEntriesIconsPagesAndMetadataAreInstalled) {
    const fs::path share = prefix / RUFO_INSTALL_DATADIR;
    // Every program that is built has its launcher, data, entry, icons, page and metadata; at
    // least rufo2 is built.
    int built = 0;
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string id = std::string(RUFO_ID_BASE) + "." + p.name;
        if (!Built(p.name)) {
            EXPECT_FALSE(fs::exists(prefix / RUFO_LAUNCHER_DIR / p.name));
            EXPECT_FALSE(fs::exists(share / "applications" / (id + ".desktop")));
            continue;
        }
        ++built;
        for (const fs::path& file : {prefix / RUFO_LAUNCHER_DIR / p.name, prefix / RUFO_PROGRAM_DIR / p.name}) {
            struct stat st {};
            ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
            EXPECT_TRUE(st.st_mode & S_IXUSR) << file;
        }
        for (const char* file : p.seeded) {
            EXPECT_EQ(ReadBytes((prefix / RUFO_SHIPPED_DIR / p.name / file).string()),
                      ReadBytes(std::string(RUFO_DATA_DIR) + "/" + p.data + "/" + file))
                << file;
        }

        const std::string entry = ReadText((share / "applications" / (id + ".desktop")).string());
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_EQ(EntryValue(entry, "Type"), "Application");
        EXPECT_EQ(EntryValue(entry, "Name"), p.title);
        // The launcher, quoted so that the prefix comes back whole.
        const std::vector<std::string> exec = ExecArguments(EntryValue(entry, "Exec"));
        ASSERT_EQ(exec.size(), 1u) << EntryValue(entry, "Exec");
        EXPECT_EQ(exec[0], (prefix / RUFO_LAUNCHER_DIR / p.name).string());
        EXPECT_EQ(EntryValue(entry, "Icon"), id);
        EXPECT_EQ(EntryValue(entry, "Terminal"), "false");
        for (const char* list : {"Categories", "Keywords"}) {
            const std::string value = EntryValue(entry, list);
            EXPECT_TRUE(value.size() > 1 && value.back() == ';') << list << "=" << value;
        }
        for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
            const std::string dims = std::to_string(size) + "x" + std::to_string(size);
            unsigned w = 0, h = 0;
            PngSize(share / "icons/hicolor" / dims / "apps" / (id + ".png"), &w, &h);
            EXPECT_EQ(w, size) << dims;
            EXPECT_EQ(h, size) << dims;
        }
        EXPECT_EQ(ReadText((prefix / RUFO_MAN_DIR / "man6" / (std::string(p.name) + ".6")).string()),
                  ReadText(std::string(RUFO_BUILD_DIR) + "/man/" + p.name + ".6"));
        const std::string meta = ReadText((share / "metainfo" / (id + ".metainfo.xml")).string());
        EXPECT_NE(meta.find("<id>" + id + "</id>"), std::string::npos) << meta;
        EXPECT_NE(meta.find(">" + id + ".desktop</launchable>"), std::string::npos) << meta;
        EXPECT_NE(ReadText((share / "bash-completion/completions" / p.name).string()).find("complete -F"),
                  std::string::npos);
    }
    EXPECT_GE(built, 1);
    EXPECT_EQ(ReadText((prefix / RUFO_DOC_DIR / "NOTICE").string()), ReadText(std::string(RUFO_SOURCE_DIR) + "/NOTICE"));
}

TEST_F(Install, TheLauncherPlaysInThePlayersOwnFolderAndKeepsTheHighScores) {
    // The first run makes the folder and gives it the data; the directory it was started in
    // stays empty.
    std::string out;
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out), 0) << out;
    const fs::path folder = home / ".local/share/rufo/rufo2";
    const fs::path shipped = prefix / RUFO_SHIPPED_DIR / "rufo2";
    EXPECT_EQ(ReadBytes((folder / "BLOCKS").string()), ReadBytes((shipped / "BLOCKS").string()));
    EXPECT_EQ(ReadBytes((folder / "MAPS1").string()), ReadBytes((shipped / "MAPS1").string()));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Files already in the folder are kept: five levels that complete at once give a game whose
    // score enters the table.
    WriteBytes((folder / "BLOCKS").string(), rufo2test::SyntheticBlocks());
    std::vector<uint8_t> maps;
    for (const auto& level : FiveOf(BuildLevel({"R", "="}, 10, 10))) maps.insert(maps.end(), level.begin(), level.end());
    WriteBytes((folder / "MAPS1").string(), maps);
    const fs::path trace = root / "trace.jsonl";
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=120000 " + Quoted("--trace=" + trace.string()), &out),
              0)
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
                         "--headless --start-level=1 " + Quoted("--input=" + script.string()) +
                             " --quit-at=" + std::to_string(end + 18000),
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
    // Nothing was written where the data is shipped.
    EXPECT_EQ(ReadBytes((shipped / "BLOCKS").string()), ReadBytes(std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS"));
    EXPECT_EQ(FilesUnder(shipped).size(), 2u);
}

TEST_F(Install, EachProgramHasAFolderOfItsOwn) {
    if (!Built("mapedit")) GTEST_SKIP() << "mapedit is not built";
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
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out, "XDG_DATA_HOME=" + Quoted(data)), 0)
        << out;
    EXPECT_TRUE(fs::exists(data / "rufo/rufo2/BLOCKS"));
    EXPECT_FALSE(fs::exists(home / ".local"));
    // A relative one does not count, as the XDG rules say: the default is used.
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out, "XDG_DATA_HOME=relative"), 0) << out;
    EXPECT_TRUE(fs::exists(home / ".local/share/rufo/rufo2/MAPS1"));
    EXPECT_FALSE(fs::exists(elsewhere / "relative"));
}

TEST_F(Install, TheLauncherKeepsThePlayersSettingsInTheXdgConfigurationFolder) {
    std::string out;
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out), 0) << out;
    EXPECT_EQ(out, "");
    const std::string made = ReadText((home / ".config/rufo/rufo2.conf").string());
    EXPECT_NE(made.find("key-left = 75\nkey-right = 77\nkey-up = 72\nkey-down = 80\nkey-jump = 57\n"),
              std::string::npos)
        << made;
    // The player's changes stay through the next run, which writes nothing of its own.
    std::ofstream((home / ".config/rufo/rufo2.conf").string()) << "volume = 30\n";
    ASSERT_EQ(Launch("rufo2", "--headless --start-level=1 --quit-at=100", &out), 0) << out;
    EXPECT_EQ(ReadText((home / ".config/rufo/rufo2.conf").string()), "volume = 30\n");
    // An absolute XDG_CONFIG_HOME is where the file goes; each program has its own.
    const fs::path config = root / "config";
    ASSERT_EQ(Launch("rufo1", "--headless --quit-at=100", &out, "XDG_CONFIG_HOME=" + Quoted(config)), 0) << out;
    EXPECT_TRUE(fs::exists(config / "rufo/rufo1.conf"));
    EXPECT_FALSE(fs::exists(home / ".config/rufo/rufo1.conf"));
}

TEST_F(Install, TheLauncherPassesTheCommandLineOnAndTheProgramsStatus) {
    std::string out;
    EXPECT_EQ(Launch("rufo2", "--start-levle=3", &out), 2);
    EXPECT_NE(out.find("--start-levle=3"), std::string::npos) << out;
    fs::remove_all(home / ".local");
    // The help and the version need no folder, and make none.
    EXPECT_EQ(Launch("rufo2", "--help", &out), 0);
    EXPECT_EQ(out.rfind("usage: rufo2 ", 0), 0u) << out;
    EXPECT_EQ(Launch("rufo2", "--version", &out), 0);
    EXPECT_EQ(out.rfind("rufo2 ", 0), 0u) << out;
    EXPECT_FALSE(fs::exists(home / ".local"));
}

// A double click starts two launchers, an impatient player eight: on an empty folder every one
// must find whole data files and start the game, and no copy of its own may be left behind.
TEST_F(Install, LaunchersStartedAtOnceAllStartTheGame) {
    constexpr int Rounds = 6, AtOnce = 8;
    const std::vector<uint8_t> blocks = ReadBytes((prefix / RUFO_SHIPPED_DIR / "rufo2/BLOCKS").string());
    const std::vector<uint8_t> maps = ReadBytes((prefix / RUFO_SHIPPED_DIR / "rufo2/MAPS1").string());
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const fs::path data = root / ("xdg" + std::to_string(round));
        std::string command;
        for (int k = 0; k < AtOnce; ++k) {
            const fs::path log = root / ("run" + std::to_string(k) + ".txt");
            command += "(cd " + Quoted(elsewhere) + " && env -u XDG_CONFIG_HOME XDG_DATA_HOME=" + Quoted(data) + " HOME=" + Quoted(home) +
                       " " + Quoted(prefix / RUFO_LAUNCHER_DIR / "rufo2") +
                       " --headless --start-level=1 --quit-at=100 > " + Quoted(log) + " 2>&1; echo $? >> " +
                       Quoted(log) + ") & ";
        }
        std::string out;
        ASSERT_EQ(Shell(command + "wait", root / "all.txt", &out), 0) << out;
        for (int k = 0; k < AtOnce; ++k) {
            // Each run says nothing and ends with status 0 (a half-copied file would have given
            // "Disk access error.", a copy that lost the race "cannot put").
            EXPECT_EQ(ReadText((root / ("run" + std::to_string(k) + ".txt")).string()), "0\n") << "launcher " << k;
        }
        const fs::path folder = data / "rufo/rufo2";
        EXPECT_EQ(ReadBytes((folder / "BLOCKS").string()), blocks);
        EXPECT_EQ(ReadBytes((folder / "MAPS1").string()), maps);
        for (const fs::path& file : FilesUnder(folder)) {
            const std::string name = file.filename().string();
            EXPECT_TRUE(name == "BLOCKS" || name == "MAPS1") << name;
        }
    }
}

// The installed bash completion offers what the program's --help lists, and file names only for
// an option whose value is a file.
TEST_F(Install, BashCompletesTheOptionsTheHelpLists) {
    if (std::system("command -v bash > /dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
    std::ofstream(elsewhere / "keys.input") << "0 down 28\n";
    struct Case {
        std::vector<std::string> words;  // after the program; the last is completed
        std::vector<std::string> offered, notOffered;
    } cases[] = {
        {{"--qu"}, {"--quit-at="}, {}},
        {{"-"}, {"-s", "-V", "--headless", "--start-level=", "--trace=", "--help"}, {"--quit-at"}},
        {{"-s", "--no"}, {"--no-mouse"}, {"--headless"}},
        {{"--input", "=", "ke"}, {"keys.input"}, {}},
        {{"--input", "="}, {"keys.input"}, {}},
        {{"--quit-at", "=", ""}, {}, {"keys.input"}},
        {{"--nothing-like-it"}, {}, {"--headless"}},
    };
    const fs::path launcher = prefix / RUFO_LAUNCHER_DIR / "rufo2";
    for (const Case& c : cases) {
        std::string words = Quoted(launcher), shown;
        for (const std::string& w : c.words) words += " " + Quoted(w);
        SCOPED_TRACE(words);
        std::ofstream(root / "complete.sh")
            << "source " << Quoted(prefix / RUFO_INSTALL_DATADIR / "bash-completion/completions/rufo2") << "\n"
            << "COMP_WORDS=(" << words << ")\nCOMP_CWORD=" << c.words.size() << "\n_rufo_complete\n"
            << "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        ASSERT_EQ(Shell("cd " + Quoted(elsewhere) + " && HOME=" + Quoted(home) + " bash " + Quoted(root / "complete.sh"),
                        root / "complete.txt", &shown),
                  0)
            << shown;
        std::vector<std::string> lines;
        std::istringstream in(shown);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (const std::string& w : c.offered) EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << w;
        for (const std::string& w : c.notOffered) EXPECT_EQ(std::find(lines.begin(), lines.end(), w), lines.end()) << w;
    }
    // Asking the program for its help made no player's folder.
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST_F(Install, TheUninstallRemovesEverythingItPutIn) {
    const std::vector<fs::path> installed = FilesUnder(prefix);
    ASSERT_FALSE(installed.empty());
    std::string out;
    ASSERT_EQ(Uninstall(root / "uninstall.txt", &out), 0) << out;
    // The prefix did not exist before the install: nothing of it is left.
    EXPECT_FALSE(fs::exists(prefix)) << out;
    // Installed and removed once more: the second uninstall knows its folders too.
    ASSERT_EQ(InstallInto(prefix, root / "install.txt", &out), 0) << out;
    EXPECT_EQ(FilesUnder(prefix).size(), installed.size());
    ASSERT_EQ(Uninstall(root / "uninstall.txt", &out), 0) << out;
    EXPECT_FALSE(fs::exists(prefix)) << out;
}

// The README's own example, into ~/.local of a throwaway home: there the player's folders and
// the shipped data live under the same share/, and must stay apart.
TEST(InstallIntoHome, ReinstallingAndUninstallingKeepThePlayersFiles) {
    const fs::path root = rufo2test::MakeWorkDir();
    const fs::path home = root / "home", local = home / ".local", elsewhere = root / "elsewhere";
    fs::create_directories(home);
    fs::create_directories(elsewhere);
    std::string out;
    ASSERT_EQ(InstallInto(local, root / "install.txt", &out), 0) << out;

    // The first runs make the folders; each is apart from the data shipped for it.
    std::vector<std::string> launched;
    for (const char* program : {"rufo2", "mapedit"}) {
        if (!Built(program)) continue;
        launched.push_back(program);
        ASSERT_EQ(LaunchFrom(local, home, elsewhere, program, "--headless --quit-at=100", root / "run.txt", &out), 0)
            << out;
        const fs::path folder = fs::canonical(local / "share/rufo" / program);
        const fs::path shipped = fs::canonical(local / RUFO_SHIPPED_DIR / program);
        EXPECT_NE(folder, shipped);
        EXPECT_NE(folder.string().rfind(shipped.string() + "/", 0), 0u) << folder;
        EXPECT_NE(shipped.string().rfind(folder.string() + "/", 0), 0u) << shipped;
    }
    ASSERT_FALSE(launched.empty());

    // The player's own files: a high-score table and a BLOCKS changed in the editor.
    const fs::path scores = local / "share/rufo/rufo2/HISCORE.RK2";
    const std::vector<uint8_t> table(250, 'R');
    WriteBytes(scores.string(), table);
    const std::vector<uint8_t> edited = rufo2test::SyntheticBlocks();
    const fs::path blocks = local / "share/rufo" / launched.back() / "BLOCKS";
    WriteBytes(blocks.string(), edited);
    const std::vector<fs::path> players = FilesUnder(local / "share/rufo/rufo2");

    // Installed again, and run again: the player's files are as the player left them.
    ASSERT_EQ(InstallInto(local, root / "install.txt", &out), 0) << out;
    for (const std::string& program : launched) {
        ASSERT_EQ(LaunchFrom(local, home, elsewhere, program, "--headless --quit-at=100", root / "run.txt", &out), 0)
            << out;
    }
    EXPECT_EQ(ReadBytes(scores.string()), table);
    EXPECT_EQ(ReadBytes(blocks.string()), edited);

    // The uninstall removes every file it installed and leaves the player's folders whole: they
    // are all that is left in the home.
    ASSERT_EQ(Uninstall(root / "uninstall.txt", &out), 0) << out;
    EXPECT_EQ(ReadBytes(scores.string()), table);
    EXPECT_EQ(ReadBytes(blocks.string()), edited);
    for (const fs::path& file : FilesUnder(home)) {
        const std::string relative = fs::relative(file, local / "share/rufo").string();
        const std::string setting = fs::relative(file, home / ".config/rufo").string();
        EXPECT_TRUE(relative.rfind("rufo2/", 0) == 0 || relative.rfind("mapedit/", 0) == 0 ||
                    setting == "rufo2.conf" || setting == "mapedit.conf")
            << file;
    }
    EXPECT_TRUE(fs::exists(home / ".config/rufo/rufo2.conf"));  // the player's settings stay too
    for (const char* dir : {RUFO_LAUNCHER_DIR, RUFO_PROGRAM_DIR, RUFO_SHIPPED_DIR, "share/applications", "share/icons",
                            "share/man", "share/metainfo", "share/bash-completion", "share/doc"}) {
        EXPECT_FALSE(fs::exists(local / dir)) << dir;
    }
    EXPECT_EQ(FilesUnder(local / "share/rufo/rufo2").size(), players.size());
}

// The manual pages are made from the programs' own --help: every switch and option the help
// lists, and what the program is, is in the page as man shows it, without a warning from the
// formatter.
TEST(ManualPages, SayWhatTheHelpSays) {
    if (std::system("command -v groff > /dev/null 2>&1") != 0) GTEST_SKIP() << "no groff to show the pages";
    const fs::path root = rufo2test::MakeWorkDir();
    struct Page {
        const char* page;
        std::vector<const char*> programs;
    } pages[] = {
        {"rufo2.6", {"rufo2"}},
        {"rufo1.6", {"rufo1"}},
        {"mapedit.6", {"mapedit"}},
        {"rufo-tools.6", {"mkdata", "levelcheck", "levelshot", "iconshot", "playbot", "soak", "fontsheet", "keytest"}},
    };
    // Runs of blanks as one, so that the page's line breaks do not count.
    auto squeezed = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool blank = c == ' ' || c == '\n' || c == '\t';
            if (blank && !out.empty() && out.back() == ' ') continue;
            out += blank ? ' ' : c;
        }
        return out;
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.page);
        const fs::path page = fs::path(RUFO_BUILD_DIR) / "man" / p.page;
        if (!Built(p.programs[0])) continue;
        ASSERT_TRUE(fs::exists(page));
        std::string warnings, shown;
        EXPECT_EQ(Shell("groff -man -ww -z " + Quoted(page), root / "warnings.txt", &warnings), 0);
        EXPECT_EQ(warnings, "");
        ASSERT_EQ(Shell("groff -man -rHY=0 -Tascii -P-cbou " + Quoted(page), root / "shown.txt", &shown), 0) << shown;
        shown = squeezed(shown);
        for (const char* program : p.programs) {
            SCOPED_TRACE(program);
            std::string help;
            ASSERT_EQ(Shell(Quoted(std::string(RUFO_BIN_DIR) + "/" + program) + " --help", root / "help.txt", &help), 0);
            std::istringstream lines(help);
            std::string line, summary;
            int listed = 0;
            while (std::getline(lines, line)) {
                if (summary.empty() && !line.empty() && line.rfind("usage: ", 0) != 0 && line[0] != ' ') summary = line;
                // The items of the lists ("  --quit-at=MS  end the program ..."), their further
                // lines and the examples: the term and the text each as the page shows them.
                if (line.rfind("  ", 0) != 0) continue;
                const size_t start = line.find_first_not_of(' ');
                if (start == std::string::npos) continue;
                const size_t gap = line.find("  ", start);
                const std::string term = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
                EXPECT_NE(shown.find(squeezed(term)), std::string::npos) << term;
                if (gap != std::string::npos) {
                    const std::string text = squeezed(line.substr(line.find_first_not_of(' ', gap)));
                    EXPECT_NE(shown.find(text), std::string::npos) << text;
                }
                ++listed;
            }
            EXPECT_GT(listed, 0);
            EXPECT_NE(shown.find(squeezed(summary)), std::string::npos) << summary;
        }
    }
}
