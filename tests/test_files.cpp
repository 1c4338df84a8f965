// The block and map files: every layout written and read back, records found at their byte
// offsets, and short or missing files reported as failures.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "world/cells.h"
#include "world/files.h"
#include "world/trace.h"

using namespace platform;
using namespace world;

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder for each test and process: other runs of the suite may share the machine.
        dir = fs::temp_directory_path() /
              ("rufo_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::vector<uint8_t> Bytes(const char* name) const {
        std::error_code missing;
        const auto size = fs::file_size(dir / name, missing);
        if (missing) {
            ADD_FAILURE() << name << " is not there";
            return {};
        }
        std::vector<uint8_t> out(size);
        FILE* f = std::fopen(Path(name).c_str(), "rb");
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        std::fclose(f);
        return out;
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const {
        ASSERT_TRUE(WriteWholeFile(Path(name).c_str(), bytes.data(), static_cast<long>(bytes.size())));
    }
    fs::path dir;
};

// Runs op in a child process that dies at step `step` of the crash-safe writer, as a crash there
// would end it; true when it died there, false when the write was over before that step.
bool DiesAtStep(int step, int (*op)(const char* path), const char* path) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        SetStepFault(step, [] { _exit(9); });
        op(path);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

// Writes a file as a test fixture, without the writer under test.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// Binds a Unix socket at path (the socket itself is closed; its name stays).
void MakeSocket(const fs::path& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(s);
}

// The names in a folder, and in its folders below.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
}

// A byte pattern that differs from record to record and within a record.
std::vector<uint8_t> Pattern(size_t size, int salt) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; i++) v[i] = static_cast<uint8_t>((i * 7 + i / 251 + salt) & 0xFF);
    return v;
}

TEST_F(FilesTest, BlocksFileRoundTripAndRecords) {
    std::vector<uint8_t> blocks = Pattern(BlocksFileBytes, 3);
    ASSERT_TRUE(WriteBlocksFile(Path("BLOCKS").c_str(), blocks.data()));
    EXPECT_EQ(fs::file_size(dir / "BLOCKS"), 50688u);

    std::vector<uint8_t> back(BlocksFileBytes);
    ASSERT_TRUE(ReadBlocksFile(Path("BLOCKS").c_str(), back.data()));
    EXPECT_EQ(back, blocks);

    // Block n is record n at byte 256 n, the last one included.
    for (int n : {0, 1, 172, 197}) {
        uint8_t block[BlockBytes];
        ASSERT_TRUE(ReadBlockRecord(Path("BLOCKS").c_str(), n, block)) << n;
        EXPECT_TRUE(std::equal(block, block + BlockBytes, blocks.begin() + 256 * n)) << n;
    }
    uint8_t block[BlockBytes];
    EXPECT_FALSE(ReadBlockRecord(Path("BLOCKS").c_str(), 198, block));
    EXPECT_FALSE(ReadBlockRecord(Path("BLOCKS").c_str(), -1, block));

    // Writing one record changes those 256 bytes and nothing else.
    std::vector<uint8_t> one(BlockBytes, 0xAB);
    ASSERT_TRUE(WriteBlockRecord(Path("BLOCKS").c_str(), 100, one.data()));
    std::vector<uint8_t> expected = blocks;
    std::fill(expected.begin() + 25600, expected.begin() + 25856, 0xAB);
    EXPECT_EQ(Bytes("BLOCKS"), expected);
}

TEST_F(FilesTest, ShortOrMissingBlocksFileFails) {
    std::vector<uint8_t> blocks(BlocksFileBytes);
    EXPECT_FALSE(ReadBlocksFile(Path("BLOCKS").c_str(), blocks.data()));
    uint8_t block[BlockBytes] = {};
    // A single record is written only into a file that exists.
    EXPECT_FALSE(WriteBlockRecord(Path("BLOCKS").c_str(), 5, block));
    EXPECT_FALSE(fs::exists(dir / "BLOCKS"));

    Write("BLOCKS", Pattern(BlocksFileBytes - 1, 0));
    EXPECT_FALSE(ReadBlocksFile(Path("BLOCKS").c_str(), blocks.data()));
    EXPECT_TRUE(ReadBlockRecord(Path("BLOCKS").c_str(), 196, block));
    EXPECT_FALSE(ReadBlockRecord(Path("BLOCKS").c_str(), 197, block));
}

TEST_F(FilesTest, OnlyARegularFileIsRead) {
    // A named pipe would block the reader until a writer came; a directory or a device in the
    // place of a data file is no data file either.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    std::vector<uint8_t> bytes(LevelRecordBytes);
    for (const std::string& path : {Path("pipe"), Path("folder"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ReadBlocksFile(path.c_str(), bytes.data()));
        EXPECT_FALSE(ReadLevelRecord(path.c_str(), 0, bytes.data()));
        EXPECT_FALSE(ReadScreenRecord(path.c_str(), 0, bytes.data()));
        EXPECT_FALSE(ReadMapFile(path.c_str(), bytes.data()));
    }
}

TEST_F(FilesTest, MapFileIsExactly220BytesWithCell20_11Last) {
    uint8_t map[ScreenMapBytes];
    for (int c = 1; c <= 20; c++)
        for (int r = 1; r <= 11; r++) map[11 * (c - 1) + (r - 1)] = static_cast<uint8_t>(c * 9 + r);
    // A longer file of the same name is replaced, not overwritten in part.
    Write("MAP.7", Pattern(1000, 1));
    ASSERT_TRUE(WriteMapFile(Path("MAP.7").c_str(), map));
    EXPECT_EQ(fs::file_size(dir / "MAP.7"), 220u);
    std::vector<uint8_t> bytes = Bytes("MAP.7");
    EXPECT_EQ(bytes.back(), 20 * 9 + 11);
    EXPECT_EQ(bytes[0], 1 * 9 + 1);
    EXPECT_EQ(bytes[11], 2 * 9 + 1);  // column 2 begins after the 11 rows of column 1

    uint8_t back[ScreenMapBytes];
    ASSERT_TRUE(ReadMapFile(Path("MAP.7").c_str(), back));
    EXPECT_TRUE(std::equal(map, map + ScreenMapBytes, back));
}

TEST_F(FilesTest, MissingOrShortMapFileFails) {
    uint8_t map[ScreenMapBytes];
    EXPECT_FALSE(ReadMapFile(Path("MAP.1").c_str(), map));
    Write("MAP.1", Pattern(219, 0));
    EXPECT_FALSE(ReadMapFile(Path("MAP.1").c_str(), map));
}

TEST_F(FilesTest, Rufo2LevelFiveIsBytes31680To39599) {
    std::vector<uint8_t> maps = Pattern(5 * LevelRecordBytes, 9);
    Write("MAPS1", maps);
    std::vector<uint8_t> level(LevelRecordBytes);
    ASSERT_TRUE(ReadLevelRecord(Path("MAPS1").c_str(), 4, level.data()));
    EXPECT_TRUE(std::equal(level.begin(), level.end(), maps.begin() + 31680));
    EXPECT_EQ(level.back(), maps[39599]);
    ASSERT_TRUE(ReadLevelRecord(Path("MAPS1").c_str(), 0, level.data()));
    EXPECT_TRUE(std::equal(level.begin(), level.end(), maps.begin()));
    // A record beyond the end, or one cut short, is a failure.
    EXPECT_FALSE(ReadLevelRecord(Path("MAPS1").c_str(), 5, level.data()));
    maps.pop_back();
    Write("MAPS1", maps);
    EXPECT_FALSE(ReadLevelRecord(Path("MAPS1").c_str(), 4, level.data()));
    EXPECT_TRUE(ReadLevelRecord(Path("MAPS1").c_str(), 3, level.data()));
}

TEST_F(FilesTest, Rufo1LevelTwentyIsBytes4620To4839) {
    std::vector<uint8_t> maps = Pattern(22 * ScreenMapBytes, 5);
    Write("MAPS1", maps);
    uint8_t screen[ScreenMapBytes];
    // Level L is record L + 1.
    ASSERT_TRUE(ReadScreenRecord(Path("MAPS1").c_str(), 20 + 1, screen));
    EXPECT_TRUE(std::equal(screen, screen + ScreenMapBytes, maps.begin() + 4620));
    EXPECT_EQ(screen[ScreenMapBytes - 1], maps[4839]);
    ASSERT_TRUE(ReadScreenRecord(Path("MAPS1").c_str(), 1, screen));
    EXPECT_TRUE(std::equal(screen, screen + ScreenMapBytes, maps.begin() + 220));
    EXPECT_FALSE(ReadScreenRecord(Path("MAPS1").c_str(), 22, screen));
    EXPECT_FALSE(ReadScreenRecord(Path("MISSING").c_str(), 1, screen));
}

TEST_F(FilesTest, ReadsGiveTheRunTimeErrorNumbers) {
    Write("TEN", Pattern(10, 0));
    fs::create_directory(dir / "DIR");
    uint8_t out[16];
    struct Case {
        const char* name;
        long offset, size;
        int error;
    } cases[] = {
        {"TEN", 0, 10, 0},
        {"TEN", 4, 6, 0},
        {"TEN", 0, 11, ErrorDiskRead},
        {"TEN", 10, 1, ErrorDiskRead},
        {"MISSING", 0, 1, ErrorFileNotFound},
        {"TEN/INSIDE", 0, 1, ErrorPathNotFound},  // a file where a directory should be
        {"DIR", 0, 1, ErrorAccessDenied},         // a directory is no file to read
    };
    for (const Case& c : cases) EXPECT_EQ(ReadFileBytes(Path(c.name).c_str(), c.offset, out, c.size), c.error) << c.name;
}

TEST_F(FilesTest, ARangeWriteKeepsEveryOtherByte) {
    // Bytes past the 198 blocks stay, and a file too short for the range is filled up with zeros.
    std::vector<uint8_t> longer = Pattern(BlocksFileBytes + 77, 4);
    Write("BLOCKS", longer);
    std::vector<uint8_t> block(BlockBytes, 0xC3);
    ASSERT_EQ(ReplaceFileRange(Path("BLOCKS").c_str(), 197L * BlockBytes, block.data(), BlockBytes), 0);
    std::fill(longer.begin() + 197 * BlockBytes, longer.begin() + 198 * BlockBytes, 0xC3);
    EXPECT_EQ(Bytes("BLOCKS"), longer);

    Write("SHORT", Pattern(100, 1));
    ASSERT_EQ(ReplaceFileRange(Path("SHORT").c_str(), 200, block.data(), 16), 0);
    std::vector<uint8_t> want = Pattern(100, 1);
    want.resize(200, 0);
    want.insert(want.end(), 16, 0xC3);
    EXPECT_EQ(Bytes("SHORT"), want);

    EXPECT_EQ(ReplaceFileRange(Path("MISSING").c_str(), 0, block.data(), 16), ErrorFileNotFound);
    EXPECT_FALSE(fs::exists(dir / "MISSING"));
    EXPECT_FALSE(fs::exists(dir / "MISSING.tmp"));
}

TEST_F(FilesTest, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    const std::vector<uint8_t> old = Pattern(300, 2), fresh = Pattern(300, 9);
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& dir);
        int error;
    } cases[] = {
        {"the disk fills after 100 bytes", [](const fs::path&) { SetWriteFault(100, nullptr); }, ErrorDiskWrite},
        {"the disk is full at once", [](const fs::path&) { SetWriteFault(0, nullptr); }, ErrorDiskWrite},
        {"the file's mode lets no one write it", [](const fs::path& d) { fs::permissions(d / "F", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); }, ErrorAccessDenied},
    };
    for (const Case& c : cases) {
        Write("F", old);
        c.prepare(dir);
        EXPECT_EQ(ReplaceFile(Path("F").c_str(), fresh.data(), 300), c.error) << c.what;
        EXPECT_EQ(ReplaceFileRange(Path("F").c_str(), 10, fresh.data(), 20), c.error) << c.what;
        SetWriteFault(-1, nullptr);
        EXPECT_EQ(Bytes("F"), old) << c.what;
        EXPECT_FALSE(fs::exists(dir / "F.tmp")) << c.what;
        fs::remove(dir / "F");
    }
    // A leftover of a crash is no obstacle, and a directory in the file's place is not replaced.
    Write("F.tmp", Pattern(5, 0));
    EXPECT_EQ(ReplaceFile(Path("F").c_str(), fresh.data(), 300), 0);
    EXPECT_EQ(Bytes("F"), fresh);
    EXPECT_FALSE(fs::exists(dir / "F.tmp"));
    fs::create_directory(dir / "D");
    EXPECT_EQ(ReplaceFile(Path("D").c_str(), fresh.data(), 300), ErrorAccessDenied);
    EXPECT_TRUE(fs::is_directory(dir / "D"));
    EXPECT_FALSE(fs::exists(dir / "D.tmp"));
}

// The two crash-safe writes of the cases below: the whole file, and a range of it (a block save).
const std::vector<uint8_t> oldBytes = Pattern(300, 2), newBytes = Pattern(300, 9);
int ReplaceWhole(const char* path) { return ReplaceFile(path, newBytes.data(), 300); }
int ReplaceRange(const char* path) { return ReplaceFileRange(path, 10, newBytes.data(), 20); }

TEST_F(FilesTest, ACrashOrAFailureAtAnyStepLeavesTheOldFileOrTheNewOneNeverAShortOne) {
    std::vector<uint8_t> ranged = oldBytes;
    std::copy(newBytes.begin(), newBytes.begin() + 20, ranged.begin() + 10);
    struct Case {
        const char* what;
        int (*op)(const char* path);
        std::vector<uint8_t> want;
    } cases[] = {{"whole file", ReplaceWhole, newBytes}, {"range", ReplaceRange, ranged}};
    const std::string f = Path("F");
    for (const Case& c : cases) {
        int steps = 0;
        for (int step = 1; step < 100; ++step) {
            SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(step));
            Write("F", oldBytes);
            const bool died = DiesAtStep(step, c.op, f.c_str());
            const std::vector<uint8_t> now = Bytes("F");
            EXPECT_TRUE(now == oldBytes || now == c.want);
            if (!died) {
                EXPECT_EQ(now, c.want);
                steps = step - 1;
                break;
            }
            // Whatever the crash left beside the file does no harm to the next write.
            ASSERT_EQ(c.op(f.c_str()), 0);
            EXPECT_EQ(Bytes("F"), c.want);
            EXPECT_FALSE(fs::exists(dir / "F.tmp"));
            // The same step failing instead: an error and the old file, or, once the rename is
            // done, the new file and success.
            Write("F", oldBytes);
            SetStepFault(step, nullptr);
            const int e = c.op(f.c_str());
            SetStepFault(0, nullptr);
            EXPECT_EQ(Bytes("F"), e == 0 ? c.want : oldBytes);
            EXPECT_FALSE(fs::exists(dir / "F.tmp"));
        }
        // Create, write (three writes for a range: before it, in it, after it), sync, close,
        // rename, and the directory's sync.
        EXPECT_EQ(steps, c.op == ReplaceWhole ? 6 : 8) << c.what;
    }
}

// What stands at the name decides: a regular file is replaced, a link is written through to its
// target and stays a link, and a file no one may write, a directory, a named pipe or a socket is
// refused with 5 and left as it was, with nothing added beside it.
TEST_F(FilesTest, TheWriterReplacesOnlyARegularFile) {
    const std::vector<uint8_t> old = Pattern(300, 2), fresh = Pattern(300, 9);
    enum class Outcome { Replaced, ThroughLink, Refused };
    struct Case {
        const char* what;
        void (*make)(const fs::path& dir);  // makes "F" (and what it needs)
        Outcome outcome;
        const char* written;  // the regular file that holds the new bytes, when one does
    } cases[] = {
        {"a regular file", [](const fs::path& d) { WriteBytes(d / "F", Pattern(300, 2)); }, Outcome::Replaced, "F"},
        {"a relative link to a file",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             WriteBytes(d / "sub" / "T", Pattern(300, 2));
             fs::create_symlink("sub/T", d / "F");
         },
         Outcome::ThroughLink, "sub/T"},
        {"an absolute link to a link to a file",
         [](const fs::path& d) {
             WriteBytes(d / "T", Pattern(300, 2));
             fs::create_symlink("T", d / "L");
             fs::create_symlink(d / "L", d / "F");
         },
         Outcome::ThroughLink, "T"},
        {"a link to a file not there yet", [](const fs::path& d) { fs::create_symlink("T", d / "F"); },
         Outcome::ThroughLink, "T"},
        {"a read-only file",
         [](const fs::path& d) {
             WriteBytes(d / "F", Pattern(300, 2));
             fs::permissions(d / "F", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         Outcome::Refused, nullptr},
        {"a link to a read-only file",
         [](const fs::path& d) {
             WriteBytes(d / "T", Pattern(300, 2));
             fs::permissions(d / "T", fs::perms::owner_read);
             fs::create_symlink("T", d / "F");
         },
         Outcome::Refused, nullptr},
        {"a directory", [](const fs::path& d) { fs::create_directory(d / "F"); }, Outcome::Refused, nullptr},
        {"a named pipe", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "F").c_str(), 0644), 0); }, Outcome::Refused,
         nullptr},
        {"a link to a named pipe",
         [](const fs::path& d) {
             ASSERT_EQ(mkfifo((d / "P").c_str(), 0644), 0);
             fs::create_symlink("P", d / "F");
         },
         Outcome::Refused, nullptr},
        {"a socket", [](const fs::path& d) { MakeSocket(d / "F"); }, Outcome::Refused, nullptr},
    };
    for (const Case& c : cases) {
        for (int range = 0; range < 2; ++range) {
            SCOPED_TRACE(std::string(c.what) + (range ? ", a range" : ", the whole file"));
            fs::remove_all(dir);
            fs::create_directories(dir);
            c.make(dir);
            const auto typeBefore = fs::symlink_status(dir / "F").type();
            // A range write needs the old file; a link to nothing is for the whole file only.
            if (range && c.outcome != Outcome::Refused && !fs::exists(dir / "F")) continue;
            const std::set<std::string> before = Names(dir);
            const int e = range ? ReplaceFileRange(Path("F").c_str(), 10, fresh.data(), 20)
                                : ReplaceFile(Path("F").c_str(), fresh.data(), 300);
            EXPECT_EQ(fs::symlink_status(dir / "F").type(), typeBefore);
            if (c.outcome == Outcome::Refused) {
                EXPECT_EQ(e, ErrorAccessDenied);
                EXPECT_EQ(Names(dir), before);  // nothing added, nothing replaced
                if (fs::is_regular_file(dir / "F")) {
                    EXPECT_EQ(Bytes("F"), old);
                }
                continue;
            }
            EXPECT_EQ(e, 0);
            std::vector<uint8_t> want = fresh;
            if (range) {
                want = old;
                std::copy(fresh.begin(), fresh.begin() + 20, want.begin() + 10);
            }
            EXPECT_EQ(Bytes(c.written), want);
            EXPECT_EQ(Names(dir), before.count(c.written) ? before : [&] {
                std::set<std::string> b = before;
                b.insert(c.written);
                return b;
            }());
        }
    }
}

// A save that finds its temporary name taken (another editor saving the same file at the same
// moment, or anything else standing there) takes another name and leaves what it found alone;
// two programs saving one file over and over at once never fail.
TEST_F(FilesTest, ATakenTemporaryNameIsLeftAloneAndAnotherTaken) {
    const std::vector<uint8_t> fresh = Pattern(300, 9);
    Write("F", Pattern(300, 2));
    fs::create_directories(dir / "F.tmp" / "keep");
    EXPECT_EQ(ReplaceFile(Path("F").c_str(), fresh.data(), 300), 0);
    EXPECT_EQ(Bytes("F"), fresh);
    EXPECT_TRUE(fs::is_directory(dir / "F.tmp" / "keep"));
    fs::remove_all(dir / "F.tmp");

    // Another writer's temporary file: a regular file it holds locked.
    WriteBytes(dir / "F.tmp", Pattern(5, 1));
    const int held = open(Path("F.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(ReplaceFileRange(Path("F").c_str(), 0, Pattern(20, 4).data(), 20));
    int status = 0;
    waitpid(child, &status, 0);
    close(held);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes("F.tmp"), Pattern(5, 1));
    EXPECT_EQ(Names(dir), (std::set<std::string>{"F", "F.tmp"}));

    fs::remove(dir / "F.tmp");
    std::fflush(nullptr);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            const std::vector<uint8_t> mine = Pattern(300, w);
            for (int i = 0; i < 300; ++i) {
                if (ReplaceFile(Path("F").c_str(), mine.data(), 300) != 0) _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t w : writers) {
        waitpid(w, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(Bytes("F") == Pattern(300, 0) || Bytes("F") == Pattern(300, 1));
    EXPECT_EQ(Names(dir), std::set<std::string>{"F"});
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissions) {
    Write("F", Pattern(10, 0));
    fs::permissions(dir / "F", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(ReplaceFile(Path("F").c_str(), Pattern(20, 1).data(), 20), 0);
    EXPECT_EQ(fs::status(dir / "F").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A change in place behind a journal: a crash at any step leaves, once the journal has been put
// back (the next start), the old file or the new one; a failing step gives an error and the old
// file at once.
int Patch(const char* path) { return PatchFile(path, 100, newBytes.data(), 256); }

TEST_F(FilesTest, AnInPlaceChangeCutOffAtAnyStepIsTakenBackOrStands) {
    std::vector<uint8_t> want = oldBytes;
    want.resize(356);  // the change reaches past the old end
    std::copy(newBytes.begin(), newBytes.begin() + 256, want.begin() + 100);
    const std::string f = Path("F");
    int steps = 0;
    for (int step = 1; step < 100; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Write("F", oldBytes);
        const bool died = DiesAtStep(step, Patch, f.c_str());
        ASSERT_EQ(RecoverPatch(f.c_str()), 0);
        const std::vector<uint8_t> now = Bytes("F");
        EXPECT_TRUE(now == oldBytes || now == want);
        EXPECT_FALSE(fs::exists(dir / "F.jnl"));
        if (!died) {
            EXPECT_EQ(now, want);
            steps = step - 1;
            break;
        }
        // A crash's journal left in place is put back before the next change.
        Write("F", oldBytes);
        DiesAtStep(step, Patch, f.c_str());
        ASSERT_EQ(Patch(f.c_str()), 0);
        EXPECT_EQ(Bytes("F"), want);
        // The step failing instead of dying: an error and the old file.
        Write("F", oldBytes);
        SetStepFault(step, nullptr);
        const int e = Patch(f.c_str());
        SetStepFault(0, nullptr);
        EXPECT_EQ(Bytes("F"), e == 0 ? want : oldBytes);  // only the directory's sync may fail unseen
        EXPECT_FALSE(fs::exists(dir / "F.jnl"));
    }
    // Create the journal, write it, sync, close, sync the directory, write in place, sync, and
    // remove the journal.
    EXPECT_EQ(steps, 8);
}

TEST_F(FilesTest, ATornJournalIsDroppedAndAWholeOnePutBack) {
    // A journal cut short by a crash while it was written: the file was not touched yet.
    Write("F", oldBytes);
    Write("F.jnl", Pattern(20, 4));
    ASSERT_EQ(RecoverPatch(Path("F").c_str()), 0);
    EXPECT_EQ(Bytes("F"), oldBytes);
    EXPECT_FALSE(fs::exists(dir / "F.jnl"));
    // A crash after the write in place, before the journal went: the new bytes are taken back.
    ASSERT_TRUE(DiesAtStep(8, Patch, Path("F").c_str()));
    EXPECT_NE(Bytes("F"), oldBytes);
    ASSERT_EQ(RecoverPatch(Path("F").c_str()), 0);
    EXPECT_EQ(Bytes("F"), oldBytes);
    // The same journal with one old byte changed no longer matches its checksum: dropped.
    ASSERT_TRUE(DiesAtStep(8, Patch, Path("F").c_str()));
    const std::vector<uint8_t> patched = Bytes("F");
    std::vector<uint8_t> journal = Bytes("F.jnl");
    journal[40] ^= 1;
    Write("F.jnl", journal);
    ASSERT_EQ(RecoverPatch(Path("F").c_str()), 0);
    EXPECT_EQ(Bytes("F"), patched);
    EXPECT_FALSE(fs::exists(dir / "F.jnl"));
}

TEST_F(FilesTest, AnInPlaceChangeRefusesAReadOnlyFileAndWritesThroughALink) {
    Write("T", oldBytes);
    fs::create_symlink("T", dir / "L");
    ASSERT_EQ(PatchFile(Path("L").c_str(), 0, newBytes.data(), 10), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "L"));
    std::vector<uint8_t> want = oldBytes;
    std::copy(newBytes.begin(), newBytes.begin() + 10, want.begin());
    EXPECT_EQ(Bytes("T"), want);
    // Read-only for everyone, even for a user whom the system would let write it.
    fs::permissions(dir / "T", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(PatchFile(Path("T").c_str(), 0, oldBytes.data(), 10), ErrorAccessDenied);
    EXPECT_EQ(Bytes("T"), want);
    EXPECT_FALSE(fs::exists(dir / "T.jnl"));
    // Not a regular file, or not there.
    fs::create_directory(dir / "D");
    EXPECT_EQ(PatchFile(Path("D").c_str(), 0, oldBytes.data(), 10), ErrorAccessDenied);
    EXPECT_EQ(PatchFile(Path("M").c_str(), 0, oldBytes.data(), 10), ErrorFileNotFound);
}

// A nearly full disk, for real: a small tmpfs with one page free. Replacing a block file needs
// room for a whole new copy; changing one block in place needs room for its journal only.
// Mounting needs the right to; where it is not given, the test is skipped.
TEST_F(FilesTest, OnANearlyFullDiskABlockIsChangedInPlace) {
    const fs::path mnt = dir / "small";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const std::string blocks = (mnt / "BLOCKS").string(), spare = (mnt / "spare").string();
    const std::vector<uint8_t> old = Pattern(BlocksFileBytes, 3), page(4096, 1);
    ASSERT_TRUE(WriteWholeFile(blocks.c_str(), old.data(), BlocksFileBytes));
    ASSERT_TRUE(WriteWholeFile(spare.c_str(), page.data(), 4096));
    // Fill every page left, then free the spare one.
    FILE* filler = std::fopen((mnt / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    fs::remove(spare);
    const std::vector<uint8_t> block = Pattern(BlockBytes, 7);
    EXPECT_EQ(ReplaceFileRange(blocks.c_str(), 40 * BlockBytes, block.data(), BlockBytes), ErrorDiskWrite);
    ASSERT_EQ(PatchFile(blocks.c_str(), 40 * BlockBytes, block.data(), BlockBytes), 0);
    std::vector<uint8_t> want = old;
    std::copy(block.begin(), block.end(), want.begin() + 40 * BlockBytes);
    std::vector<uint8_t> now(BlocksFileBytes);
    ASSERT_TRUE(ReadBlocksFile(blocks.c_str(), now.data()));
    EXPECT_EQ(now, want);
    EXPECT_FALSE(fs::exists(mnt / "BLOCKS.jnl"));
    EXPECT_FALSE(fs::exists(mnt / "BLOCKS.tmp"));
}

// An output opened unemptied keeps the old bytes until EmptyOutput, which leaves nothing of them;
// then it holds exactly what was written. A device has nothing to empty.
TEST_F(FilesTest, AnOutputIsEmptiedOnlyWhenAskedAndThenHoldsOnlyTheNewBytes) {
    const struct {
        const char* name;
        long oldBytes;  // -1: no old file
    } cases[] = {{"longer", 3 << 20}, {"shorter", 10}, {"empty", 0}, {"absent", -1}};
    const std::vector<uint8_t> fresh = Pattern(5000, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.oldBytes >= 0) WriteBytes(dir / c.name, std::vector<uint8_t>(c.oldBytes, 0xEE));
        FILE* f = OpenOutputUnemptied(Path(c.name).c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fs::file_size(dir / c.name), static_cast<uintmax_t>(c.oldBytes < 0 ? 0 : c.oldBytes));
        ASSERT_TRUE(EmptyOutput(f, Path(c.name).c_str()));
        EXPECT_EQ(fs::file_size(dir / c.name), 0u);
        EXPECT_EQ(std::fwrite(fresh.data(), 1, fresh.size(), f), fresh.size());
        EXPECT_TRUE(CloseOutput(f));
        EXPECT_EQ(Bytes(c.name), fresh);
    }
    EXPECT_EQ(OpenOutputUnemptied((dir / "no such folder" / "t").c_str()), nullptr);
    FILE* device = OpenOutputUnemptied("/dev/null");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(EmptyOutput(device, "/dev/null"));
    EXPECT_TRUE(CloseOutput(device));
}

// A trace written over an old file: the old bytes never stay behind its own lines, whether the
// run closes the trace, is killed after the end of an attempt (which writes out all before it),
// or is killed at any moment while lines are still gathered (then the file is the old one as it
// was or the start of the new lines).
TEST_F(FilesTest, ATraceOverAnOldOneLeavesNothingOfItBehindItsLinesEvenWhenKilled) {
    enum class End { Closed, KilledAfterAttempt, KilledAnywhere };
    const std::string path = Path("trace.jsonl");
    const std::vector<uint8_t> old(3 << 20, 'x');
    // More lines (about 700 KB) than two of the writer's chunks hold.
    std::string lines;
    for (int i = 0; i < 60000; ++i) lines += "{\"n\":" + std::to_string(i) + "}\n";
    const std::string attempt = "{\"event\":\"attemptEnd\",\"level\":3,\"result\":1,\"score\":1230,"
                                "\"lives\":4}\n";
    for (End end : {End::Closed, End::KilledAfterAttempt, End::KilledAnywhere}) {
        SCOPED_TRACE(static_cast<int>(end));
        WriteBytes(path, old);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            GameValues.score = 1230;
            GameValues.lives = 4;
            OpenTrace(path.c_str());
            static TraceLine line;
            for (int i = 0; i < 60000; ++i) {
                StartTraceLine(line);
                line.Put("{\"n\":");
                line.Unsigned(static_cast<unsigned>(i));
                line.Put("}\n");
                WriteTraceLine(line);
            }
            if (end != End::KilledAnywhere) TraceAttemptEnd(3, 1);
            if (end == End::Closed) CloseTrace();
            if (end != End::Closed) raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::vector<uint8_t> bytes = Bytes("trace.jsonl");
        const std::string text(bytes.begin(), bytes.end());
        if (end == End::KilledAnywhere) {
            EXPECT_TRUE(WIFSIGNALED(status));
            if (bytes != old) {
                EXPECT_EQ(text.find('x'), std::string::npos);
                EXPECT_EQ(lines.compare(0, text.size(), text), 0);
            }
        } else {
            EXPECT_EQ(text, lines + attempt);
        }
    }
}

}  // namespace
