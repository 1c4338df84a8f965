// The command line of every program: options are checked against the platform's table and the program's, taken
// out before a program reads its own switches and kept for it; screenshots are written at their
// program time, any number of them. End to end: rufo2 and mapedit refuse what they do not know
// with status 2, answer --help and --version, and says in one line what is missing (a data file, a display,
// a sound device).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/window.h"
#include "platform/picture.h"

using namespace platform;

namespace {

std::string TempDirOfTest() {
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string templ = base + "optionsXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const char* dir = mkdtemp(buf.data());
    EXPECT_NE(dir, nullptr);
    return dir ? std::string(dir) : std::string(".");
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char sig[8] = {};
    const bool read = std::fread(sig, 1, 8, f) == 8;
    std::fclose(f);
    return read && std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// A run of a program: its exit status and what it wrote on each stream.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs build/bin/PROGRAM with the arguments (already quoted for the shell) in dir, with env
// (assignments or "env -u NAME" words) in front.
Ran RunProgram(const std::string& dir, const std::string& program, const std::string& args,
        const std::string& env = "") {
    const std::string cmd = "cd '" + dir + "' && " + env + " '" + RUFO_BIN_DIR + "/" + program + "' " + args +
                            " > out.txt 2> err.txt < /dev/null";
    const int rc = std::system(cmd.c_str());
    Ran r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(dir + "/out.txt");
    r.err = ReadText(dir + "/err.txt");
    return r;
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// rufo2's data as the build made it.
std::string Rufo2DataDir() { return std::string(RUFO_DATA_DIR) + "/rufo2"; }

// A fresh directory with a copy of rufo2's BLOCKS and MAPS1.
std::string Rufo2WorkDir() {
    const std::string dir = TempDirOfTest();
    const std::string cmd = "cp '" + Rufo2DataDir() + "/BLOCKS' '" + Rufo2DataDir() + "/MAPS1' '" + dir + "/'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

// program run with args ends with status 2, one line that names `named` and the usage line.
void ExpectRefused(const std::string& dir, const std::string& program, const char* args, const char* named) {
    SCOPED_TRACE(program + " " + args);
    const Ran r = RunProgram(dir, program, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err), 2) << r.err;
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(first.rfind(program + ": ", 0), 0u) << first;
    EXPECT_NE(first.find(named), std::string::npos) << first;
    EXPECT_EQ(r.err.substr(first.size() + 1).rfind("usage: " + program + " ", 0), 0u) << r.err;
}

// A program's own table for the in-process test.
const SwitchSpec testSwitches[] = {{"-s", "no sound"}, {"-S", "no sound"}};
const OptionSpec testOptions[] = {
    {"start-level", OptionKind::Number, 1, 5, "N", "first level"},
    {"trace", OptionKind::Text, 0, 0, "FILE", "trace"},
};
const ProgramOptions testProgram = {"prog",      "a test", testSwitches, 2, nullptr, testOptions, 2, true, nullptr,
                                     nullptr, nullptr, nullptr};

}  // namespace

TEST(Options, OptionsAreTakenOutAndKeptAndAnyNumberOfScreenshotsIsWritten) {
    const std::string dir = TempDirOfTest();
    // More screenshots than any fixed table would hold, given out of time order.
    constexpr int Shots = 150;
    std::vector<std::string> shotArgs;
    for (int k = 0; k < Shots; ++k) {
        shotArgs.push_back("--screenshot=" + std::to_string(10 + (Shots - 1 - k)) + ":" + dir + "/shot" +
                           std::to_string(k) + ".png");
    }
    std::vector<const char*> args = {"prog", "--headless", "x", "--trace=run.jsonl", "-s", "--start-level=3"};
    for (const std::string& s : shotArgs) args.push_back(s.c_str());
    args.push_back("-S");
    args.push_back(nullptr);
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    int argc = static_cast<int>(args.size()) - 1;
    StartPlatform(&argc, argv.data(), testProgram);

    // "x", "-s" and "-S" keep their order as the program's arguments.
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(ProgramArg(1), "x");
    EXPECT_STREQ(ProgramArg(2), "-s");
    EXPECT_STREQ(ProgramArg(3), "-S");
    EXPECT_EQ(ProgramArg(4), nullptr);
    EXPECT_TRUE(Headless());
    EXPECT_TRUE(HasOption("trace"));
    EXPECT_STREQ(OptionValue("trace"), "run.jsonl");
    EXPECT_EQ(OptionNumber("start-level", 0), 3);
    EXPECT_EQ(OptionNumber("quit-at", -1), -1);
    EXPECT_EQ(OptionValue("headless"), nullptr);
    EXPECT_FALSE(HasOption("sound-log"));

    // Shot k falls due at 10 + (Shots - 1 - k) ms: the last given is the first written.
    InitGraphics();
    VisiblePicture[0] = 15;
    Delay(9);
    EXPECT_FALSE(IsPng(dir + "/shot" + std::to_string(Shots - 1) + ".png"));
    Delay(1);
    EXPECT_TRUE(IsPng(dir + "/shot" + std::to_string(Shots - 1) + ".png"));
    EXPECT_FALSE(IsPng(dir + "/shot" + std::to_string(Shots - 2) + ".png"));
    Delay(Shots);
    for (int k = 0; k < Shots; ++k) EXPECT_TRUE(IsPng(dir + "/shot" + std::to_string(k) + ".png")) << k;
}

TEST(Rufo2CommandLine, RefusesWhatItDoesNotKnowWithOneLineAndTheUsage) {
    const std::string dir = TempDirOfTest();
    struct Case {
        const char* args;
        const char* named;  // what the first line must name
    } cases[] = {
        {"--start-levle=3", "--start-levle=3"},
        {"--start-level=abc", "--start-level=abc"},
        {"--start-level=-2", "--start-level=-2"},
        {"--start-level=0", "--start-level=0"},
        {"--start-level=6", "--start-level=6"},
        {"--start-level=9", "--start-level=9"},
        {"--start-level=", "--start-level="},
        {"--start-level", "--start-level"},
        {"--start-level=3x", "--start-level=3x"},
        {"--start-level=99999999999999999999", "--start-level=99999999999999999999"},
        {"--random-skip=1000001", "--random-skip=1000001"},
        {"--random-skip=-1", "--random-skip=-1"},
        {"--trace=", "--trace="},
        {"--headless=yes", "--headless=yes"},
        {"--screenshot=abc", "--screenshot=abc"},
        {"--screenshot=10:", "--screenshot=10:"},
        {"--quit-at=soon", "--quit-at=soon"},
        {"--input", "--input"},
        {"-x", "-x"},
        {"-s -sound", "-sound"},
        {"--headless -q", "-q"},
    };
    for (const Case& c : cases) ExpectRefused(dir, "rufo2", c.args, c.named);
}

TEST(Rufo1CommandLine, TakesLevelsUpTo20AndRefusesTheRest) {
    const std::string dir = TempDirOfTest();
    for (const char* args : {"--start-level=0", "--start-level=21", "--start-levle=3", "--random-skip=1000001", "-x"})
        ExpectRefused(dir, "rufo1", args, args);
    const Ran help = RunProgram(dir, "rufo1", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--start-level=N"), std::string::npos) << help.out;
}

TEST(MapeditCommandLine, TakesNothingButTheOptionsOfEveryProgram) {
    const std::string dir = TempDirOfTest();
    struct Case {
        const char* args;
        const char* named;
    } cases[] = {
        {"blocks", "blocks"},
        {"-s", "-s"},
        {"--start-level=1", "--start-level=1"},
        {"--no-mous", "--no-mous"},
        {"--no-mouse=1", "--no-mouse=1"},
    };
    for (const Case& c : cases) ExpectRefused(dir, "mapedit", c.args, c.named);
    for (const char* args : {"--help", "-h"}) {
        SCOPED_TRACE(args);
        const Ran r = RunProgram(dir, "mapedit", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: mapedit [OPTION]...\n", 0), 0u) << r.out;
        for (const char* listed : {"--no-mouse", "--headless", "--input=FILE", "--version"}) {
            EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
        }
        EXPECT_EQ(r.out.find("Switches"), std::string::npos) << r.out;
    }
    const Ran v = RunProgram(dir, "mapedit", "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("mapedit ") + ProgramVersion() + "\n");
}

TEST(Rufo2CommandLine, HelpAndVersionAnswerAndEndWithoutStartingTheGame) {
    // An empty directory: had the game started, it would have ended on the missing BLOCKS.
    const std::string dir = TempDirOfTest();
    for (const char* args : {"--help", "-h", "-s --help", "--start-level=2 --help"}) {
        SCOPED_TRACE(args);
        const Ran r = RunProgram(dir, "rufo2", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: rufo2 ", 0), 0u) << r.out;
        for (const char* listed : {"-s ", "-S ", "-v ", "-V ", "--start-level=N", "--random-skip=K", "--trace=FILE",
                                   "--headless", "--screenshot=MS:FILE.png", "--quit-at=MS", "--input=FILE",
                                   "--help", "--version", "(1 to 5)"}) {
            EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
        }
        EXPECT_EQ(r.out.find("Disk access error."), std::string::npos);
    }
    const Ran v = RunProgram(dir, "rufo2", "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("rufo2 ") + ProgramVersion() + "\n");
    EXPECT_EQ(v.err, "");
}

TEST(Rufo2CommandLine, TheSwitchesAndOtherWordsAreAcceptedWhereverTheyStand) {
    // The switches act only as the first or second argument, and words without a dash are
    // passed over; none of them is refused.
    const std::string dir = Rufo2WorkDir();
    for (const char* args : {"-s", "x -S", "-v -V -s", "s", "/s", "-S anything", "-V -s"}) {
        SCOPED_TRACE(args);
        const Ran r = RunProgram(dir, "rufo2", std::string(args) + " --headless --start-level=5 --quit-at=100");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Rufo2CommandLine, AMissingDataFileIsNamedWithItsDirectoryOnStandardError) {
    const std::string dir = TempDirOfTest();
    const Ran r = RunProgram(dir, "rufo2", "--headless");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Disk access error.\n");
    ASSERT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("BLOCKS"), std::string::npos) << r.err;
    char real[4096];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_NE(r.err.find(real), std::string::npos) << r.err;

    // With BLOCKS there but no MAPS1, it is MAPS1 that is named.
    const std::string blocks = Rufo2DataDir() + "/BLOCKS";
    ASSERT_EQ(std::system(("cp '" + blocks + "' '" + dir + "/BLOCKS'").c_str()), 0);
    const Ran m = RunProgram(dir, "rufo2", "--headless --start-level=1");
    EXPECT_EQ(m.out, "Disk access error.\n");
    EXPECT_NE(m.err.find("MAPS1"), std::string::npos) << m.err;
    EXPECT_EQ(m.err.find("BLOCKS"), std::string::npos) << m.err;
}

#ifndef RUFO_NO_WINDOW
TEST(Rufo2CommandLine, WithoutADisplayItAsksForOneOrForHeadlessInOneLine) {
    const Ran r = RunProgram(Rufo2WorkDir(), "rufo2", "--start-level=1 --quit-at=100",
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST(Rufo2CommandLine, WithoutASoundDeviceItSaysSoInOneLineAndPlays) {
    // A window that draws nowhere, and an audio driver that does not exist: no device opens.
    const Ran r = RunProgram(Rufo2WorkDir(), "rufo2", "--start-level=1 --quit-at=200",
                      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rufo2: no sound device; playing without sound\n");
}
#endif

// The window backend is a module loaded beside the program: it must load, and find in the
// program every platform routine it calls, without a window being opened.
TEST(Options, WindowBackendLoadsFromBesideTheProgram) {
#ifdef RUFO_NO_WINDOW
    EXPECT_EQ(WindowBackend(), nullptr);
#else
    const DisplayBackend* window = WindowBackend();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window, HeadlessBackend());
    EXPECT_TRUE(window->open && window->present && window->pump && window->sleep && window->tone &&
                window->close);
#endif
}

// Every program and tool says what it does, how it is called and an example for --help, and its
// version for --version, with status 0 and without starting its work (an empty directory: the
// games would end on the missing BLOCKS, the tools on their missing arguments).
TEST(EveryProgram, AnswersHelpAndVersion) {
    const std::string dir = TempDirOfTest();
    struct Case {
        const char* program;
        const char* usage;  // how the usage line begins
        const char* named;  // a word of its own help
    } cases[] = {
        {"rufo2", "usage: rufo2 [-s]", "HISCORE.RK2"},
        {"rufo1", "usage: rufo1 [-s]", "HISCORE.RF1"},
        {"mapedit", "usage: mapedit [OPTION]...", "MAP."},
        {"mkdata", "usage: mkdata all DATADIR OUTDIR\n       mkdata blocks", "blocksource"},
        {"levelcheck", "usage: levelcheck rufo1|rufo2 [--complete] [LEVEL...]\n", "MAPS1"},
        {"levelshot", "usage: levelshot rufo1|rufo2 LEVEL FILE.png", "--scale=N"},
        {"iconshot", "usage: iconshot BLOCKS BLOCK SIZE FILE.png\n", "SIZE"},
        {"playbot", "usage: playbot rufo2|rufo1 LEVEL|game K FILE.input", "--no-replay"},
        {"soak", "usage: soak MINUTES BIN_DIR DATA_DIR [SEED]\n", "SEED"},
        {"fontsheet", "usage: fontsheet [OPTION]... [FILE.png]\n", "FILE.png"},
        {"keytest", "usage: keytest [OPTION]...", "jingle"},
        {"helpman", "usage: helpman page OUT", "SEEALSO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        for (const char* args : {"--help", "-h"}) {
            SCOPED_TRACE(args);
            const Ran r = RunProgram(dir, c.program, args, "env -u DISPLAY -u WAYLAND_DISPLAY");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
            // The line after the usage says what the program does.
            size_t line = r.out.find('\n');
            while (line != std::string::npos && r.out.compare(line + 1, 7, "       ") == 0) line = r.out.find('\n', line + 1);
            ASSERT_NE(line, std::string::npos) << r.out;
            EXPECT_GT(r.out.find('\n', line + 1) - line, 20u) << r.out;
            EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("\nExamples:\n  "), std::string::npos) << r.out;
        }
        const Ran v = RunProgram(dir, c.program, "--version");
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, std::string(c.program) + " " + ProgramVersion() + "\n");
        EXPECT_EQ(v.err, "");
    }
    // Nothing was started: no file was made where they ran.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "out.txt" || name == "err.txt") << name;
    }
}

// The tools that only write a picture need no display, and write it.
TEST(EveryProgram, ThePictureWritersNeedNoDisplay) {
    const std::string dir = Rufo2WorkDir();
    for (const char* c : {"fontsheet shot.png", "levelshot rufo2 1 shot.png", "iconshot BLOCKS 192 32 shot.png"}) {
        SCOPED_TRACE(c);
        std::filesystem::remove(dir + "/shot.png");
        const std::string line = c;
        const size_t space = line.find(' ');
        const Ran r = RunProgram(dir, line.substr(0, space), line.substr(space + 1),
                                 "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsPng(dir + "/shot.png"));
    }
}
