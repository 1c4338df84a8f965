// The block and map files: whole fixed-size records located by record number times record size.
// Every operation opens the file, does its work and closes it, except the block file that a game
// holds open while it reads a level's blocks one by one. Every write goes through one
// crash-safe writer: a temporary file beside the old one, flushed to the disk, renamed over it.
#include "world/files.h"

#include "platform/display.h"
#include "platform/options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace world {

namespace {

long writeFaultBytes = -1;
int openBlocks = -1;  // the block file held open, -1 for none
void (*writeFault)() = nullptr;
int faultStep = 0;  // the step of the crash-safe writer that fails (0: none)
void (*stepFault)() = nullptr;
int stepsTaken = 0;

// One step of a crash-safe write is about to be taken; true when the tests' fault is set for it
// (its routine has then run, and may have ended the process).
bool StepFails() {
    ++stepsTaken;
    if (stepsTaken != faultStep) return false;
    if (stepFault) stepFault();
    return true;
}

// The run-time error number of a failed system call; otherwise is the number of the operation
// (100 for a read, 101 for a write, 5 for an open) when the cause has no number of its own.
int ErrorNumber(int err, int otherwise) {
    switch (err) {
        case ENOENT: return ErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return ErrorPathNotFound;
        case EMFILE:
        case ENFILE: return ErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case EEXIST:
        case EBUSY: return ErrorAccessDenied;
        default: return otherwise;
    }
}

// Opens an existing regular file for reading. A directory, a device or a named pipe cannot be
// opened as a file: the open does not wait (a pipe would block until a writer came), and only
// a regular file is then read, with ordinary blocking reads. 0 or the number.
int OpenForReading(const char* path, int* fd) {
    *fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) return ErrorNumber(errno, ErrorAccessDenied);
    struct stat st;
    int flags = -1;
    if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) || (flags = fcntl(*fd, F_GETFL)) < 0 ||
        fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(*fd);
        *fd = -1;
        return ErrorAccessDenied;
    }
    return 0;
}

// Reads up to size bytes; the count read (less at the end of the file), or -1 on an error.
long ReadUpTo(int fd, uint8_t* out, long size) {
    long got = 0;
    while (got < size) {
        ssize_t n = read(fd, out + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
    }
    return got;
}

// The temporary file of one crash-safe write.
struct TempFile {
    char path[PATH_MAX];
    int fd;
    long written;  // bytes so far, for the tests' fault limit
};

// Creates the temporary file beside path, fresh, with the old file's permissions if there is one.
int BeginReplace(const char* path, TempFile* t) {
    t->fd = -1;
    t->written = 0;
    int n = std::snprintf(t->path, sizeof t->path, "%s.tmp", path);
    if (n < 0 || n >= static_cast<int>(sizeof t->path)) return ErrorPathNotFound;
    // A leftover of an earlier crash goes first, so that the write never follows a link there.
    unlink(t->path);
    struct stat old;
    bool hadOld = stat(path, &old) == 0 && S_ISREG(old.st_mode);
    if (StepFails()) return ErrorAccessDenied;
    t->fd = open(t->path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (t->fd < 0) return errno == ENOENT ? ErrorPathNotFound : ErrorNumber(errno, ErrorAccessDenied);
    if (hadOld) fchmod(t->fd, old.st_mode & 07777);
    return 0;
}

// Appends size bytes to the temporary file. 0 or 101.
int WriteTemp(TempFile* t, const uint8_t* data, long size) {
    long allowed = size;
    bool faulted = false;
    if (writeFaultBytes >= 0 && t->written + size > writeFaultBytes) {
        allowed = writeFaultBytes - t->written;
        if (allowed < 0) allowed = 0;
        faulted = true;
    }
    long done = 0;
    while (done < allowed) {
        if (StepFails()) return ErrorDiskWrite;
        ssize_t n = write(t->fd, data + done, static_cast<size_t>(allowed - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ErrorNumber(errno, ErrorDiskWrite);
        done += n;
    }
    t->written += done;
    if (faulted) {
        if (writeFault) writeFault();
        return ErrorDiskWrite;
    }
    return 0;
}

// Abandons the temporary file; the old file is untouched.
void AbandonReplace(TempFile* t) {
    if (t->fd >= 0) close(t->fd);
    t->fd = -1;
    unlink(t->path);
}

// Syncs the directory that holds path, so that a new or removed name is on the disk.
void SyncDirectoryOf(const char* path) {
    char dir[PATH_MAX];
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(dir, ".");
    } else {
        size_t len = slash == path ? 1 : static_cast<size_t>(slash - path);
        std::memcpy(dir, path, len);
        dir[len] = 0;
    }
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// Puts the temporary file on the disk and renames it over path. 0 or the error number.
int FinishReplace(const char* path, TempFile* t) {
    if (StepFails() || fsync(t->fd) != 0) {
        int e = ErrorNumber(errno, ErrorDiskWrite);
        AbandonReplace(t);
        return e;
    }
    int fd = t->fd;
    t->fd = -1;
    if (StepFails()) {
        close(fd);
        AbandonReplace(t);
        return ErrorDiskWrite;
    }
    if (close(fd) != 0) {
        AbandonReplace(t);
        return ErrorDiskWrite;
    }
    if (StepFails() || rename(t->path, path) != 0) {
        int e = ErrorNumber(errno, ErrorDiskWrite);
        AbandonReplace(t);
        return e;
    }
    // The new name on the disk too; the file itself is whole either way. Past the rename the new
    // file stands: a fault here skips the directory's sync.
    if (StepFails()) return 0;
    SyncDirectoryOf(path);
    return 0;
}

bool ReadAt(const char* path, long offset, uint8_t* out, long size) {
    return ReadFileBytes(path, offset, out, size) == 0;
}

}  // namespace

void SetWriteFault(long bytes, void (*fault)()) {
    writeFaultBytes = bytes;
    writeFault = fault;
}

void SetStepFault(int step, void (*fault)()) {
    faultStep = step;
    stepFault = fault;
    stepsTaken = 0;
}

int WriteStepsTaken() { return stepsTaken; }

int ReadFileBytes(const char* path, long offset, uint8_t* out, long size) {
    if (offset < 0 || size < 0) return ErrorDiskRead;
    int fd = -1;
    int e = OpenForReading(path, &fd);
    if (e != 0) return e;
    long got = -1;
    if (lseek(fd, offset, SEEK_SET) == offset) got = ReadUpTo(fd, out, size);
    close(fd);
    return got == size ? 0 : ErrorDiskRead;
}

int ReplaceFile(const char* path, const uint8_t* data, long size) {
    if (size < 0) return ErrorDiskWrite;
    TempFile t;
    int e = BeginReplace(path, &t);
    if (e == 0) e = WriteTemp(&t, data, size);
    if (e != 0) {
        AbandonReplace(&t);
        return e;
    }
    return FinishReplace(path, &t);
}

int ReplaceFileRange(const char* path, long offset, const uint8_t* data, long size) {
    if (offset < 0 || size < 0) return ErrorDiskWrite;
    int in = -1;
    int e = OpenForReading(path, &in);
    if (e != 0) return e;
    TempFile t;
    e = BeginReplace(path, &t);
    // The old bytes before the range, the new ones, then the old ones after it.
    static uint8_t chunk[65536];
    long pos = 0;
    bool ended = false;
    while (e == 0 && pos < offset) {
        long want = offset - pos < static_cast<long>(sizeof chunk) ? offset - pos : static_cast<long>(sizeof chunk);
        long got = ended ? 0 : ReadUpTo(in, chunk, want);
        if (got < 0) {
            e = ErrorDiskRead;
            break;
        }
        if (got < want) {
            // The range begins past the end: the gap is filled with zeros.
            std::memset(chunk + got, 0, static_cast<size_t>(want - got));
            ended = true;
        }
        e = WriteTemp(&t, chunk, want);
        pos += want;
    }
    if (e == 0) e = WriteTemp(&t, data, size);
    if (e == 0 && !ended && lseek(in, offset + size, SEEK_SET) != offset + size) e = ErrorDiskRead;
    while (e == 0 && !ended) {
        long got = ReadUpTo(in, chunk, static_cast<long>(sizeof chunk));
        if (got < 0) {
            e = ErrorDiskRead;
            break;
        }
        if (got == 0) break;
        e = WriteTemp(&t, chunk, got);
    }
    close(in);
    if (e != 0) {
        AbandonReplace(&t);
        return e;
    }
    return FinishReplace(path, &t);
}

bool OpenBlockFile(const char* path) {
    CloseBlockFile();
    return OpenForReading(path, &openBlocks) == 0;
}

bool ReadOpenBlock(int n, uint8_t* block) {
    if (openBlocks < 0 || n < 0 || n >= BlockCount) return false;
    const long offset = static_cast<long>(n) * BlockBytes;
    return lseek(openBlocks, offset, SEEK_SET) == offset &&
           ReadUpTo(openBlocks, block, BlockBytes) == BlockBytes;
}

void CloseBlockFile() {
    if (openBlocks < 0) return;
    close(openBlocks);
    openBlocks = -1;
}

bool ReadBlocksFile(const char* path, uint8_t* blocks) {
    return ReadAt(path, 0, blocks, BlocksFileBytes);
}

bool WriteBlocksFile(const char* path, const uint8_t* blocks) {
    return WriteWholeFile(path, blocks, BlocksFileBytes);
}

void ShowBlockAsWindowIcon(int n) {
    if (platform::Headless()) return;
    uint8_t block[BlockBytes];
    if (ReadBlockRecord("BLOCKS", n, block)) platform::SetWindowIcon(block);
}

bool ReadBlockRecord(const char* path, int n, uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    return ReadAt(path, static_cast<long>(n) * BlockBytes, block, BlockBytes);
}

bool WriteBlockRecord(const char* path, int n, const uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    return ReplaceFileRange(path, static_cast<long>(n) * BlockBytes, block, BlockBytes) == 0;
}

bool ReadLevelRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * LevelRecordBytes, map, LevelRecordBytes);
}

bool ReadScreenRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * ScreenMapBytes, map, ScreenMapBytes);
}

bool ReadMapFile(const char* path, uint8_t* map) {
    return ReadAt(path, 0, map, ScreenMapBytes);
}

bool WriteMapFile(const char* path, const uint8_t* map) {
    return WriteWholeFile(path, map, ScreenMapBytes);
}

bool WriteWholeFile(const char* path, const uint8_t* data, long size) {
    return ReplaceFile(path, data, size) == 0;
}

}  // namespace world

// In-place changes behind a journal. The journal (path + ".jnl") holds, little-endian:
//   0-7 "RUFOJNL1", 8-15 the offset, 16-23 the count of bytes, 24-31 the file's old length,
//   32-35 a checksum (FNV-1a) of bytes 0-31 and the old bytes, 36.. the old bytes (zeros past
//   the old end).
// It reaches the disk before the file is touched, so that a crash at any point leaves either a
// whole journal (the old bytes are put back on the next start) or an untouched file.
namespace world {

namespace {

constexpr int JournalHeaderBytes = 36;
// The most bytes one change may carry: a rufo2 level record, with room to spare.
constexpr long MaxPatchBytes = 65536;
uint8_t journal[JournalHeaderBytes + MaxPatchBytes];

void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}
uint32_t JournalSum(const uint8_t* j, long oldBytes) {
    uint32_t h = 2166136261u;
    for (long i = 0; i < JournalHeaderBytes + oldBytes; ++i) {
        if (i >= 32 && i < 36) continue;  // the checksum's own bytes
        h = (h ^ j[i]) * 16777619u;
    }
    return h;
}

bool JournalPath(const char* path, char* out) {
    int n = std::snprintf(out, PATH_MAX, "%s%s", path, JournalEnding);
    return n >= 0 && n < PATH_MAX;
}

// Opens the file to change in place: an existing regular file whose mode lets someone write it
// (followed through a symbolic link). 0 or the error number.
int OpenForPatching(const char* path, int* fd, long* length) {
    *fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) return ErrorNumber(errno, ErrorAccessDenied);
    struct stat st;
    int flags = -1;
    if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
        (flags = fcntl(*fd, F_GETFL)) < 0 || fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(*fd);
        *fd = -1;
        return ErrorAccessDenied;
    }
    *length = static_cast<long>(st.st_size);
    return 0;
}

// Writes all size bytes at offset. 0 or 101.
int WriteAllAt(int fd, const uint8_t* data, long size, long offset) {
    long done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ErrorNumber(errno, ErrorDiskWrite);
        done += n;
    }
    return 0;
}

// Puts the journal's old bytes back into the open file and cuts it to its old length.
int PutBack(int fd, const uint8_t* j) {
    const long offset = static_cast<long>(Get64(j + 8)), size = static_cast<long>(Get64(j + 16));
    const long oldLength = static_cast<long>(Get64(j + 24));
    long keep = oldLength - offset;
    if (keep > size) keep = size;
    if (keep > 0) {
        int e = WriteAllAt(fd, j + JournalHeaderBytes, keep, offset);
        if (e != 0) return e;
    }
    if (ftruncate(fd, oldLength) != 0 || fsync(fd) != 0) return ErrorDiskWrite;
    return 0;
}

}  // namespace

int RecoverPatch(const char* path) {
    char jpath[PATH_MAX];
    if (!JournalPath(path, jpath)) return ErrorPathNotFound;
    int jfd = open(jpath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (jfd < 0) return errno == ENOENT ? 0 : ErrorNumber(errno, ErrorAccessDenied);
    struct stat st;
    if (fstat(jfd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(jfd);
        return ErrorAccessDenied;
    }
    const long got = ReadUpTo(jfd, journal, static_cast<long>(sizeof journal));
    close(jfd);
    bool whole = false;
    if (got >= JournalHeaderBytes && std::memcmp(journal, "RUFOJNL1", 8) == 0) {
        const uint64_t size = Get64(journal + 16), offset = Get64(journal + 8), length = Get64(journal + 24);
        whole = size <= static_cast<uint64_t>(MaxPatchBytes) && offset <= LONG_MAX / 2 &&
                length <= LONG_MAX / 2 && got == JournalHeaderBytes + static_cast<long>(size) &&
                static_cast<uint32_t>(journal[32] | journal[33] << 8 | journal[34] << 16 |
                                      static_cast<uint32_t>(journal[35]) << 24) ==
                    JournalSum(journal, static_cast<long>(size));
    }
    if (whole) {
        int fd = -1;
        long length = 0;
        int e = OpenForPatching(path, &fd, &length);
        if (e != 0) return e;
        e = PutBack(fd, journal);
        close(fd);
        if (e != 0) return e;
    }
    if (unlink(jpath) != 0) return ErrorNumber(errno, ErrorAccessDenied);
    SyncDirectoryOf(jpath);
    return 0;
}

int PatchFile(const char* path, long offset, const uint8_t* data, long size) {
    if (offset < 0 || size < 0 || size > MaxPatchBytes || offset > LONG_MAX / 2) return ErrorDiskWrite;
    int e = RecoverPatch(path);
    if (e != 0) return e;
    int fd = -1;
    long length = 0;
    e = OpenForPatching(path, &fd, &length);
    if (e != 0) return e;
    char jpath[PATH_MAX];
    if (!JournalPath(path, jpath)) {
        close(fd);
        return ErrorPathNotFound;
    }
    // The journal: the header and the old bytes.
    std::memcpy(journal, "RUFOJNL1", 8);
    Put64(journal + 8, static_cast<uint64_t>(offset));
    Put64(journal + 16, static_cast<uint64_t>(size));
    Put64(journal + 24, static_cast<uint64_t>(length));
    std::memset(journal + JournalHeaderBytes, 0, static_cast<size_t>(size));
    long have = length - offset < size ? length - offset : size;
    if (have > 0 && (lseek(fd, offset, SEEK_SET) != offset ||
                     ReadUpTo(fd, journal + JournalHeaderBytes, have) != have)) {
        close(fd);
        return ErrorDiskRead;
    }
    const uint32_t sum = JournalSum(journal, size);
    for (int i = 0; i < 4; ++i) journal[32 + i] = static_cast<uint8_t>(sum >> (8 * i));

    TempFile t;
    t.fd = -1;
    t.written = 0;
    std::snprintf(t.path, sizeof t.path, "%s", jpath);
    if (StepFails()) {
        close(fd);
        return ErrorAccessDenied;
    }
    t.fd = open(jpath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (t.fd < 0) {
        e = ErrorNumber(errno, ErrorAccessDenied);
        close(fd);
        return e;
    }
    e = WriteTemp(&t, journal, JournalHeaderBytes + size);
    if (e == 0 && (StepFails() || fsync(t.fd) != 0)) e = ErrorDiskWrite;
    if (e == 0 && StepFails()) e = ErrorDiskWrite;
    if (e == 0) {
        int jfd = t.fd;
        t.fd = -1;
        if (close(jfd) != 0) e = ErrorDiskWrite;
    }
    if (e != 0) {
        AbandonReplace(&t);  // the file is untouched
        close(fd);
        return e;
    }
    if (!StepFails()) SyncDirectoryOf(jpath);
    // The journal stands: now the change itself, which needs no new room on the disk unless it
    // lengthens the file.
    if (StepFails()) e = ErrorDiskWrite;
    if (e == 0) e = WriteAllAt(fd, data, size, offset);
    if (e == 0 && (StepFails() || fsync(fd) != 0)) e = ErrorDiskWrite;
    close(fd);
    if (e != 0) {
        // Put the old bytes back at once; if even that fails, the journal waits for the next start.
        RecoverPatch(path);
        return e;
    }
    // The change is done once the journal has gone; a journal that stays would put the old
    // bytes back, so a failure here takes the change back now.
    if (StepFails() || unlink(jpath) != 0) {
        RecoverPatch(path);
        return ErrorDiskWrite;
    }
    SyncDirectoryOf(jpath);
    return 0;
}

}  // namespace world
