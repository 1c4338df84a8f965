// Platform options are taken out of the command line before a program reads its own switches,
// and stay available to the program; screenshots are written at their program time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/picture.h"

using namespace platform;

TEST(Options, DashDashOptionsAreRemovedAndKept) {
    std::string shot = std::string(::testing::TempDir()) + "options_shot.png";
    std::string shotArg = "--screenshot=40:" + shot;
    const char* args[] = {"prog", "--headless", "x", "--trace=run.jsonl", "-s",
                          shotArg.c_str(), "--start-level=3", "--", nullptr};
    char* argv[9];
    for (int i = 0; i < 9; ++i) argv[i] = const_cast<char*>(args[i]);
    int argc = 8;
    StartPlatform(&argc, argv);

    // "x" and "-s" keep their places as the first and second arguments; a bare "--" is kept.
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(ProgramArg(1), "x");
    EXPECT_STREQ(ProgramArg(2), "-s");
    EXPECT_STREQ(ProgramArg(3), "--");
    EXPECT_EQ(ProgramArg(4), nullptr);
    EXPECT_TRUE(Headless());
    EXPECT_TRUE(HasOption("trace"));
    EXPECT_STREQ(OptionValue("trace"), "run.jsonl");
    EXPECT_STREQ(OptionValue("start-level"), "3");
    EXPECT_EQ(OptionValue("headless"), nullptr);
    EXPECT_FALSE(HasOption("sound-log"));

    InitGraphics();
    VisiblePicture[0] = 15;
    std::remove(shot.c_str());
    Delay(39);
    EXPECT_EQ(std::fopen(shot.c_str(), "rb"), nullptr);
    Delay(2);
    FILE* f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(0, std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8));
}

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
