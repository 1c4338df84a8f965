// Scripted input and recording: events delivered at their exact times, typed text, the mouse,
// the messages for bad lines, a recording that replays to the same bytes, and a whole program
// run twice from one script giving the same sound log.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_start.h"
#include "platform/clock.h"
#include "platform/input_script.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/ports.h"

using namespace platform;
using harness::StartHeadless;

namespace fs = std::filesystem;

namespace {

fs::path WorkDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("test_input_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The work directory goes when the test program ends.
class RemoveWorkDir : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(WorkDir(), ignored);
    }
};
const ::testing::Environment* const removeWorkDir =
    ::testing::AddGlobalTestEnvironment(new RemoveWorkDir);

fs::path RecordPath() { return WorkDir() / "recorded.txt"; }

// The platform option that records this program's input into RecordPath().
const std::string& RecordOption() {
    static const std::string option = "--record=" + RecordPath().string();
    return option;
}

fs::path WriteFile(const std::string& name, const std::string& text) {
    fs::path p = WorkDir() / name;
    std::ofstream(p) << text;
    return p;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct SentByte {
    int b;
    uint64_t ns;
    bool operator==(const SentByte&) const = default;
};
std::vector<SentByte> sent;
void RecordingHandler() {
    sent.push_back({InPort(0x60), MachineTimeNs()});
    SystemKeyboardHandler();
}

std::vector<int> ReadAll() {
    std::vector<int> v;
    while (KeyWaiting()) v.push_back(ReadChar());
    return v;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(RecordOption().c_str());
        SetVector(VecKeyboard, RecordingHandler);
        SetKeyRepeat(1, 11);
        ClearShiftState();
        ReadAll();
        sent.clear();
        // Scripts of each test start at the next whole second.
        origin = (MachineTimeNs() / (1000 * NsPerMs) + 1) * 1000 * NsPerMs;
    }
    void TearDown() override {
        SetVector(VecKeyboard, SystemKeyboardHandler);
        ReadAll();
    }
    uint64_t Ms(double ms) const { return origin + static_cast<uint64_t>(ms * 1e6); }
    uint64_t origin = 0;
};

TEST_F(InputTest, EventsArriveAtTheirTimes) {
    const fs::path script = WriteFile("timed.txt",
                                      "# a key, the mouse and its button\n"
                                      "\n"
                                      "100 down e0 72\n"
                                      "150.5 up e0 72   # fractions of a millisecond\n"
                                      "  200\tmouse 10 20\n"
                                      "210 button down\n"
                                      "220 button up\n");
    LoadInputScript(script.c_str(), origin);
    int x = 0, y = 0;
    AdvanceTo(Ms(199));
    EXPECT_EQ(sent, (std::vector<SentByte>{{224, Ms(100)}, {72, Ms(100)}, {224, Ms(150.5)}, {200, Ms(150.5)}}));
    ReadPointer(&x, &y);
    EXPECT_NE(x * 1000 + y, 10 * 1000 + 20);
    AdvanceTo(Ms(200));
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    AdvanceTo(Ms(209));
    EXPECT_FALSE(LeftButtonDown());
    AdvanceTo(Ms(210));
    EXPECT_TRUE(LeftButtonDown());
    AdvanceTo(Ms(220));
    EXPECT_FALSE(LeftButtonDown());
    EXPECT_EQ(ReadAll(), (std::vector<int>{0, 72}));
}

TEST_F(InputTest, HeldKeyRepeats) {
    const fs::path script = WriteFile("held.txt", "0 down 30\n1000 up 30\n");
    LoadInputScript(script.c_str(), origin);
    AdvanceTo(Ms(1001));
    // The make at 0, repeats at 500 ms and then every 91.7 ms, the break at 1000 ms.
    std::vector<uint64_t> makes;
    for (const SentByte& s : sent)
        if (s.b == 30) makes.push_back(s.ns - origin);
    ASSERT_EQ(makes.size(), 7u);
    EXPECT_EQ(makes[0], 0u);
    EXPECT_EQ(makes[1], 500 * NsPerMs);
    EXPECT_EQ(makes[6], 500 * NsPerMs + 5 * 91666666u);
    EXPECT_EQ(sent.back().b, 158);
    EXPECT_EQ(sent.back().ns, Ms(1000));
    EXPECT_EQ(ReadAll(), std::vector<int>(7, 'a'));
}

TEST_F(InputTest, TypeTypesTheRestOfTheLine) {
    const fs::path script = WriteFile("type.txt", "0 type Hi, #1 here!\n");
    LoadInputScript(script.c_str(), origin);
    AdvanceTo(Ms(2000));
    EXPECT_EQ(ReadAll(), (std::vector<int>{'H', 'i', ',', ' ', '#', '1', ' ', 'h', 'e', 'r', 'e', '!'}));
    // 'H': Shift and the key go down together, and up 30 ms later; 'i' 60 ms after 'H'.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0], (SentByte{42, Ms(0)}));
    EXPECT_EQ(sent[1], (SentByte{35, Ms(0)}));
    EXPECT_EQ(sent[2], (SentByte{35 + 128, Ms(30)}));
    EXPECT_EQ(sent[3], (SentByte{42 + 128, Ms(30)}));
    EXPECT_EQ(sent[4], (SentByte{23, Ms(60)}));
    EXPECT_EQ(sent[5], (SentByte{23 + 128, Ms(90)}));
}

TEST_F(InputTest, TypedTextRunsOnPastTheNextLines) {
    // The typing of "abc" lasts until 150 ms; the Enter at 70 ms falls between 'b' down and up.
    const fs::path script = WriteFile("overlap.txt", "0 type abc\n70 down 28\n71 up 28\n");
    LoadInputScript(script.c_str(), origin);
    AdvanceTo(Ms(500));
    EXPECT_EQ(ReadAll(), (std::vector<int>{'a', 'b', 13, 'c'}));
}

using InputDeathTest = InputTest;

TEST_F(InputDeathTest, BadLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;  // a regular expression for the message on standard error
    };
    const Case cases[] = {
        {"abc down 30\n", ":1: expected a time"},
        {"100\n", ":1: expected an event"},
        {"# fine\n100 jump 30\n", ":2: unknown event"},
        {"100 down\n", ":1: down/up: expected CODE"},
        {"100 down 30 31\n", ":1: down/up: expected CODE"},
        {"100 down e0\n", ":1: down/up: expected CODE"},
        {"100 up 200\n", ":1: down/up: CODE must be a set-1 make code"},
        {"100 down 0x1e\n", ":1: down/up: CODE must be"},
        // The release bytes of 96 and 97 are the prefixes 224 and 225.
        {"100 down 30\n150 up 97\n", ":2: down/up: CODE is no key: its release byte is a prefix"},
        {"100 down e0 96\n", ":1: down/up: CODE is no key"},
        {"100 mouse 320 5\n", ":1: mouse: X must be 0 to 319"},
        {"100 mouse 5\n", ":1: mouse: expected X Y"},
        {"100 button left\n", ":1: button: expected down or up"},
        {"100 type\n", ":1: type: no text"},
        {"100 type \t\n", ":1: type: a character that no key"},
        {"200 down 30\n100 up 30\n", ":2: time goes back"},
        {"1.1234567 down 30\n", ":1: expected a time"},
        {"-5 down 30\n", ":1: expected a time"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path script = WriteFile("bad" + std::to_string(n++) + ".txt", c.text);
        EXPECT_EXIT(LoadInputScript(script.c_str(), origin), ::testing::ExitedWithCode(2),
                    std::string("bad[0-9]+\\.txt") + c.message)
            << c.text;
    }
    EXPECT_EXIT(LoadInputScript((WorkDir() / "missing.txt").c_str(), 0), ::testing::ExitedWithCode(2),
                "missing.txt: cannot read");
    // A NUL byte would end the line for the parser and hide what follows it.
    const fs::path nul = WriteFile("nul.txt", std::string("100 down 30\n200 up 30") + '\0' + " junk\n");
    EXPECT_EXIT(LoadInputScript(nul.c_str(), origin), ::testing::ExitedWithCode(2), "nul\\.txt:2: a NUL byte");
}

TEST_F(InputTest, AScriptInMemoryIsCheckedLineByLineAsAFileIsAndSchedulesNothing) {
    struct Case {
        std::string text;
        int line;             // of the first bad line, 0 when all are good
        const char* message;  // its start
    } cases[] = {
        {"100 down 30\n200 up 30", 0, nullptr},  // the last line needs no line end
        {"100 down 30\r\n\n# note\n200 jump 30\n", 4, "unknown event"},
        {std::string("100 down 30\n200 up") + '\0' + " 30\n", 2, "a NUL byte"},
        {"100 type " + std::string(1100, 'a') + "\n", 1, "line too long"},
    };
    for (const Case& c : cases) {
        int line = -1;
        const char* why = CheckInputScript(c.text.data(), c.text.size(), &line);
        if (c.message == nullptr) {
            EXPECT_EQ(why, nullptr) << why;
        } else {
            ASSERT_NE(why, nullptr) << c.text;
            EXPECT_EQ(std::string(why).rfind(c.message, 0), 0u) << why;
            EXPECT_EQ(line, c.line) << c.text;
        }
    }
    // Nothing was scheduled: no key arrives.
    AdvanceTo(Ms(3000));
    EXPECT_TRUE(sent.empty());
}

TEST_F(InputDeathTest, AnythingButARegularFileIsRefusedAtOnce) {
    // A directory would read as an empty script, /dev/zero would never end and a named pipe
    // would wait for a writer.
    const fs::path fifo = WorkDir() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {WorkDir().string(), std::string("/dev/zero"), fifo.string()}) {
        EXPECT_EXIT(LoadInputScript(path.c_str(), origin), ::testing::ExitedWithCode(2),
                    "not a regular file")
            << path;
    }
}

TEST_F(InputTest, RecordingReplaysToTheSameBytes) {
    ASSERT_TRUE(Recording());
    // A session as the window would post it, at times that are not whole milliseconds.
    struct Posted {
        double ms;
        int kind;  // 0 key down, 1 key up, 2 mouse, 3 button down, 4 button up
        int a, b;
    };
    const Posted session[] = {
        {10.25, 0, 44, 0}, {30.5, 0, 72, 1}, {40, 2, 100, 50}, {41, 2, 100, 50},
        {45.125, 3, 0, 0}, {300, 4, 0, 0},   {700, 1, 44, 0},  {800, 1, 72, 1},
    };
    const uint64_t recordStart = origin;
    for (const Posted& p : session) {
        AdvanceTo(Ms(p.ms));
        switch (p.kind) {
            case 0: PostKey(true, static_cast<uint8_t>(p.a), p.b); break;
            case 1: PostKey(false, static_cast<uint8_t>(p.a), p.b); break;
            case 2: PostMouseMove(p.a, p.b); break;
            case 3: PostMouseButton(true); break;
            case 4: PostMouseButton(false); break;
        }
    }
    AdvanceTo(Ms(1000));
    const std::vector<SentByte> original = sent;
    const std::vector<int> typed = ReadAll();

    // The lines written for this session (the recording holds the whole test run).
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(RecordPath()));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (std::stod(line) * 1e6 >= static_cast<double>(recordStart)) lines.push_back(line);
    }
    const double base = static_cast<double>(origin) / 1e6;
    auto At = [&](double ms, const char* rest) {
        char text[64];
        const uint64_t ns = origin + static_cast<uint64_t>(ms * 1e6);
        if (ns % NsPerMs == 0)
            std::snprintf(text, sizeof text, "%.0f %s", base + ms, rest);
        else
            std::snprintf(text, sizeof text, "%llu.%06llu %s",
                          static_cast<unsigned long long>(ns / NsPerMs),
                          static_cast<unsigned long long>(ns % NsPerMs), rest);
        return std::string(text);
    };
    EXPECT_EQ(lines, (std::vector<std::string>{
                         At(10.25, "down 44"), At(30.5, "down e0 72"), At(40, "mouse 100 50"),
                         At(45.125, "button down"), At(300, "button up"), At(700, "up 44"),
                         At(800, "up e0 72")}));

    // Replayed one minute later, the keyboard sends the same bytes at the same offsets, and
    // the replay itself is not recorded again.
    const uint64_t shift = 60000 * NsPerMs;
    const fs::path home = WriteFile("home.txt", "0 mouse 0 0\n0 button up\n");
    LoadInputScript(home.c_str(), MachineTimeNs());  // a script's own events are not recorded
    Delay(1);
    sent.clear();
    LoadInputScript(RecordPath().c_str(), shift);
    int x = 0, y = 0;
    AdvanceTo(Ms(39.9) + shift);
    ReadPointer(&x, &y);
    EXPECT_EQ(x + y, 0);
    AdvanceTo(Ms(45.125) + shift);
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(LeftButtonDown());
    AdvanceTo(Ms(1000) + shift);
    std::vector<SentByte> replayed;
    for (const SentByte& s : sent) replayed.push_back({s.b, s.ns - shift});
    EXPECT_EQ(replayed, original);
    EXPECT_EQ(ReadAll(), typed);
    EXPECT_FALSE(LeftButtonDown());
    const std::string after = ReadFile(RecordPath());
    EXPECT_EQ(after.find(At(10.25 + 60000, "down 44")), std::string::npos);
}

TEST_F(InputTest, MouseDriverCountsShowsAndConfines) {
    ASSERT_TRUE(MousePresent());
    EXPECT_FALSE(PointerVisible());  // hidden after the reset
    ShowPointer();
    EXPECT_TRUE(PointerVisible());
    ShowPointer();  // the counter stops at "shown"
    HidePointer();
    EXPECT_FALSE(PointerVisible());
    HidePointer();
    ShowPointer();
    EXPECT_FALSE(PointerVisible());  // two hides need two shows
    ShowPointer();
    EXPECT_TRUE(PointerVisible());

    PostMouseMove(300, 150);
    ConfinePointer(200, 120, 10, 20);  // corners in either order
    int x = 0, y = 0;
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 200);  // moved into the range at once
    EXPECT_EQ(y, 120);
    PostMouseMove(5, 5);
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    PostMouseMove(50, 60);
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    PostMouseMove(400, -3);  // beyond the picture
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 20);
    ASSERT_TRUE(MousePresent());  // the reset centres and hides the pointer, lifts the range
    EXPECT_FALSE(PointerVisible());
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    PostMouseMove(319, 199);
    ReadPointer(&x, &y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 199);
}

// Button changes posted between two reads of the driver, and what the reads then give: every
// change is seen by one read, in order, however short it was.
TEST_F(InputTest, TheButtonDriverKeepsEveryChangeUntilItIsRead) {
    struct Case {
        const char* what;
        const char* posts;  // 'd' down, 'u' up, between the reads; '|' a read
        const char* reads;  // what the reads give, '1' down, '0' up
    } cases[] = {
        {"a click within one poll", "du|||", "100"},
        {"a release and a press within one poll", "d|ud||", "101"},
        {"two clicks within one poll", "dudu||||", "1010"},
        {"a held button", "d|||u|", "1110"},
        {"a press repeated by the system", "dd||u|", "110"},
        {"more changes than are kept end as the button is", "dudududududu|||||||||", "101010100"},
    };
    for (const Case& c : cases) {
        PostMouseButton(false);
        ASSERT_TRUE(MousePresent());
        std::string got;
        for (const char* p = c.posts; *p; ++p) {
            if (*p == 'd' || *p == 'u') PostMouseButton(*p == 'd');
            if (*p == '|') got += LeftButtonDown() ? '1' : '0';
        }
        EXPECT_EQ(got, c.reads) << c.what;
    }
}

// ---- A whole program ----

std::string BinPath(const char* name) { return std::string(RUFO_BIN_DIR) + "/" + name; }

int RunCommand(const std::string& command) { return std::system(command.c_str()); }

TEST(ProgramRun, SameScriptGivesTheSameSoundTwice) {
    const std::string keytest = BinPath("keytest");
    ASSERT_TRUE(fs::exists(keytest)) << keytest;
    // 'g' enters "a game" (the tune stops), '1' plays the ambrel jingle at 560 ms, Z is held
    // for 700 ms, then '2' plays the capsule jingle outside the game.
    const fs::path script = WriteFile("program.txt",
                                      "500 type g1\n"
                                      "1500 down 44\n"
                                      "2200 up 44\n"
                                      "2500 type g2\n");
    std::string outputs[2], logs[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path log = WorkDir() / ("sound" + std::to_string(i) + ".txt");
        const fs::path out = WorkDir() / ("out" + std::to_string(i) + ".txt");
        const fs::path wav = WorkDir() / ("sound" + std::to_string(i) + ".wav");
        const std::string command = keytest + " --headless --input=" + script.string() +
                                    " --quit-at=4000 --sound-log=" + log.string() +
                                    " --wav=" + wav.string() + " > " + out.string();
        ASSERT_EQ(RunCommand(command), 0) << command;
        outputs[i] = ReadFile(out);
        logs[i] = ReadFile(log);
        // 4 s of 16-bit mono at 48 kHz behind a RIFF header.
        const std::string sound = ReadFile(wav);
        ASSERT_GT(sound.size(), 44u);
        EXPECT_EQ(sound.substr(0, 4), "RIFF");
        EXPECT_EQ(sound.substr(8, 4), "WAVE");
        EXPECT_NEAR(static_cast<double>(sound.size() - 44), 4.0 * 48000 * 2, 48000 * 2 * 0.05);
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(outputs[0], outputs[1]);

    // What the program saw: the typed characters and the Left flag while Z was held.
    EXPECT_NE(outputs[0].find("500 char 103\n"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[0].find("560 char 49\n"), std::string::npos);
    EXPECT_NE(outputs[0].find("1500 flag Left 1\n"), std::string::npos);
    EXPECT_NE(outputs[0].find("2200 flag Left 0\n"), std::string::npos);
    EXPECT_NE(outputs[0].find("2000 char 122\n"), std::string::npos);  // Z's first repeat

    // The sound log: "MS HZ" lines in time order; the tune before 500 ms, the ambrel jingle
    // (262 330 392 523) at the first tick after 560 ms, silence in the game, and the capsule
    // jingle after 2560 ms followed by the tune from its start (1046 Hz).
    std::istringstream in(logs[0]);
    std::vector<std::pair<long, long>> changes;
    long ms = 0, hz = 0;
    while (in >> ms >> hz) changes.push_back({ms, hz});
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(changes.front(), (std::pair<long, long>{54, 1046}));  // the first tick
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_LE(changes[i - 1].first, changes[i].first);
    std::vector<long> jingle;
    for (const auto& [t, f] : changes)
        if (t > 560 && t < 1500) jingle.push_back(f);
    EXPECT_EQ(jingle, (std::vector<long>{262, 330, 392, 523, 0}));
    ASSERT_LT(changes.size(), 1000u);
    long firstJingle = 0;
    for (const auto& [t, f] : changes)
        if (t > 560 && f == 262) {
            firstJingle = t;
            break;
        }
    EXPECT_GT(firstJingle, 560);
    EXPECT_LE(firstJingle, 560 + 55);
    bool capsule = false, tuneAgain = false;
    for (size_t i = 0; i + 4 < changes.size(); ++i) {
        if (changes[i].first > 2560 && changes[i].second == 523 && changes[i + 1].second == 0 &&
            changes[i + 2].second == 523 && changes[i + 3].second == 494 && changes[i + 4].second == 523) {
            capsule = true;
            for (size_t j = i + 5; j < changes.size() && j < i + 8; ++j) tuneAgain |= changes[j].second == 1046;
        }
    }
    EXPECT_TRUE(capsule) << logs[0];
    EXPECT_TRUE(tuneAgain);
}

}  // namespace
