// rufo2's start-up pieces in-process: the memory it reserves (with real allocation failures,
// made in a child process whose heap is used up), the passwords it restores, the pictures and
// the maps it loads.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"
#include "test_rufo2_harness.h"

using namespace rufo2;

namespace {

// Runs ReserveMemory in a child whose heap leaves only about `spare` bytes; returns the child's
// exit status and what it printed.
struct ChildResult {
    int status = -1;
    std::string out;
};

ChildResult ReserveWithSpare(size_t spare) {
    const std::string dir = rufo2test::MakeWorkDir();
    const std::string outPath = dir + "/out.txt";
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout)) _exit(90);
        std::setvbuf(stdout, nullptr, _IONBF, 0);  // printing needs no heap
        // No more heap from the system than now and a little, then use up all of it, and give
        // back just `spare` bytes in one piece.
        struct rlimit lim;
        getrlimit(RLIMIT_DATA, &lim);
        lim.rlim_cur = 64u << 20;
        setrlimit(RLIMIT_DATA, &lim);
        static void* chunks[1 << 20];
        size_t n = 0;
        while (n < (1u << 20)) {
            void* p = std::malloc(1024);
            if (!p) break;
            chunks[n++] = p;
        }
        if (n == (1u << 20)) _exit(91);  // the limit did not bite
        for (size_t i = 0; i < spare / 1024 && i < n; ++i) std::free(chunks[n - 1 - i]);
        ReserveMemory();
        std::fputs("reserved\n", stdout);
        _exit(3);
    }
    ChildResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = rufo2test::ReadText(outPath);
    return r;
}

TEST(Rufo2Startup, EachReservationThatCannotBeMadeEndsWithInsufficientMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more memory of its own than the capped heap leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer needs more memory of its own than the capped heap leaves";
#endif
#endif
    struct Case {
        size_t spare;
        bool enough;
    } cases[] = {
        {0, false},                             // not even the first ScreenBuffer
        {80 * 1024, false},                     // the first, not the second
        {150 * 1024, false},                    // two ScreenBuffers, not the BlockSet
        {400 * 1024, true},                     // all three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spare);
        ChildResult r = ReserveWithSpare(c.spare);
        if (c.enough) {
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.out, "reserved\n");
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "Insufficient memory.\n");
        }
    }
}

TEST(Rufo2Startup, PasswordsAreStoredAlteredAndRestoredToFiveUpperCaseWords) {
    // Before the restore no entry reads as a word.
    for (const PasswordString& p : PasswordTable) {
        bool plain = true;
        for (int i = 0; i < p.length; ++i)
            if (!std::isupper(static_cast<unsigned char>(p.chars[i]))) plain = false;
        EXPECT_FALSE(plain);
    }
    RestorePasswords();
    std::set<std::string> seen;
    for (int level = 1; level <= Rufo2Levels; ++level) {
        const PasswordString& p = PasswordTable[level - 1];
        std::string word = LevelPassword(level);
        EXPECT_EQ(word.size(), p.length);
        EXPECT_GE(word.size(), 3u);
        EXPECT_LE(word.size(), 20u);
        for (char ch : word) EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << word;
        seen.insert(word);
    }
    EXPECT_EQ(seen.size(), 5u);
    // Restoring happens once: a second call changes nothing.
    std::string first = LevelPassword(2);
    RestorePasswords();
    EXPECT_EQ(first, LevelPassword(2));
}

TEST(Rufo2Startup, BlocksGiveTheFigurePicturesAndMapsGiveTheirRecords) {
    const std::string dir = rufo2test::MakeWorkDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<uint8_t> blocks(BlocksFileBytes);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i / BlockBytes + i % 7);
    rufo2test::WriteBytes("BLOCKS", blocks);
    std::vector<uint8_t> maps(5 * LevelRecordBytes);
    for (size_t i = 0; i < maps.size(); ++i) maps[i] = static_cast<uint8_t>(i / LevelRecordBytes * 40 + i % 3);
    rufo2test::WriteBytes("MAPS1", maps);
    ReserveMemory();
    LoadBlocks();
    EXPECT_EQ(std::memcmp(BlockSet, blocks.data(), blocks.size()), 0);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(std::memcmp(GuardPicture(k), &blocks[BlockBytes * (171 + k)], BlockBytes), 0) << k;
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(std::memcmp(PlayerPicture(k), &blocks[BlockBytes * (187 + k)], BlockBytes), 0) << k;
    // Entry 0 is blank although block 187 is not; it is the picture between the two groups.
    std::vector<uint8_t> zero(BlockBytes, 0);
    EXPECT_EQ(std::memcmp(PlayerPicture(0), zero.data(), BlockBytes), 0);
    EXPECT_EQ(PlayerPicture(0), GuardPicture(8) + BlockBytes);
    for (int record = 0; record < 5; ++record) {
        LoadLevelMap(record);
        EXPECT_EQ(std::memcmp(LevelMap.cells, &maps[LevelRecordBytes * record], LevelRecordBytes), 0) << record;
    }
    ReleaseMemory();
}

}  // namespace
