// The file layer: a file is opened for reading without waiting (a named pipe would otherwise
// block until a writer comes) and read only when it is a regular file; every write goes through
// one crash-safe writer: a temporary file beside the old one, flushed to the disk, renamed over it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

long writeFaultBytes = -1;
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

// The temporary file of one crash-safe write, and the file it replaces.
struct TempFile {
    char target[PATH_MAX];  // the file replaced: the name given, or where its links lead
    char path[PATH_MAX];    // the temporary file beside it
    int fd;
    long written;  // bytes so far, for the tests' fault limit
};

// The file a write to path replaces: path itself, or the file its symbolic links lead to (a link
// is written through and stays). 0 or the error number.
int ResolveTarget(const char* path, char* target) {
    if (std::strlen(path) >= PATH_MAX) return ErrorPathNotFound;
    std::strcpy(target, path);
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(target, &st) != 0) return errno == ENOENT ? 0 : ErrorNumber(errno, ErrorAccessDenied);
        if (!S_ISLNK(st.st_mode)) return 0;
        if (links == 40) return ErrorPathNotFound;  // a loop of links
        char link[PATH_MAX];
        const ssize_t n = readlink(target, link, sizeof link - 1);
        if (n < 0) return ErrorNumber(errno, ErrorAccessDenied);
        link[n] = 0;
        if (link[0] == '/') {
            std::strcpy(target, link);
            continue;
        }
        // A relative link is read from the folder that holds it.
        char* slash = std::strrchr(target, '/');
        const size_t keep = slash ? static_cast<size_t>(slash - target) + 1 : 0;
        if (keep + static_cast<size_t>(n) >= PATH_MAX) return ErrorPathNotFound;
        std::memcpy(target + keep, link, static_cast<size_t>(n) + 1);
    }
}

// True when the mode of the file lets the one who runs the program write it. Root is held to the
// mode bits too: a file no one may write is a read-only file, as it was where these programs
// come from.
bool ModeAllowsWriting(const struct stat& st) {
    const uid_t uid = geteuid();
    if (uid == 0) return (st.st_mode & 0222) != 0;
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == getegid();
    gid_t groups[256];
    const int count = getgroups(256, groups);
    for (int i = 0; i < count && !inGroup; ++i) inGroup = groups[i] == st.st_gid;
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

// Opens name as a fresh temporary file, locked for as long as it is open, so that another writer
// knows it is in use. A leftover of an earlier crash (a file nobody holds locked, or a link)
// goes first. -1 with errno EEXIST when the name is taken by another writer or by something that
// is no leftover; -1 with errno set on any other failure.
int CreateTemp(const char* name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Another writer may have taken this file for a leftover between the open and the
            // lock: the lock waits until it has let go, and then the name must still be ours.
            struct stat mine, named;
            if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && lstat(name, &named) == 0 &&
                mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
                return fd;
            close(fd);
            continue;
        }
        if (errno != EEXIST) return -1;
        struct stat st;
        if (lstat(name, &st) != 0) continue;  // gone meanwhile: try again
        if (S_ISLNK(st.st_mode)) {
            unlink(name);  // never written through
            continue;
        }
        if (!S_ISREG(st.st_mode)) break;
        const int other = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (other < 0) continue;
        struct stat held, again;
        const bool leftover = flock(other, LOCK_EX | LOCK_NB) == 0 && fstat(other, &held) == 0 &&
                              lstat(name, &again) == 0 && held.st_ino == again.st_ino &&
                              held.st_dev == again.st_dev;
        if (leftover) unlink(name);
        close(other);
        if (!leftover) break;
    }
    errno = EEXIST;
    return -1;
}

// Creates the temporary file beside the file path names, fresh, with the old file's permissions
// if there is one. Only a regular file that its mode lets be written is replaced: anything else at
// the name (a directory, a device, a named pipe, a socket) is refused with 5, nothing changed.
// The temporary name is path + ".tmp", or, while another writer holds that, ".tmp1" to ".tmp99".
int BeginReplace(const char* path, TempFile* t) {
    t->fd = -1;
    t->written = 0;
    t->path[0] = 0;
    int e = ResolveTarget(path, t->target);
    if (e != 0) return e;
    struct stat old;
    const bool hadOld = lstat(t->target, &old) == 0;
    if (hadOld && (!S_ISREG(old.st_mode) || !ModeAllowsWriting(old))) return ErrorAccessDenied;
    if (StepFails()) return ErrorAccessDenied;
    for (int k = 0; k < 100; ++k) {
        char suffix[8] = "";
        if (k > 0) std::snprintf(suffix, sizeof suffix, "%d", k);
        const int n = std::snprintf(t->path, sizeof t->path, "%s.tmp%s", t->target, suffix);
        if (n < 0 || n >= static_cast<int>(sizeof t->path)) return ErrorPathNotFound;
        t->fd = CreateTemp(t->path);
        if (t->fd >= 0) break;
        if (errno != EEXIST) {
            t->path[0] = 0;
            return errno == ENOENT ? ErrorPathNotFound : ErrorNumber(errno, ErrorAccessDenied);
        }
    }
    if (t->fd < 0) {
        t->path[0] = 0;
        return ErrorAccessDenied;
    }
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
    if (t->path[0]) unlink(t->path);  // while it is still locked, so it is ours
    if (t->fd >= 0) close(t->fd);
    t->fd = -1;
    t->path[0] = 0;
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

// Puts the temporary file on the disk and renames it over the file it replaces, still locked so
// that no other writer takes it for a leftover; then closes it. 0 or the error number.
int FinishReplace(TempFile* t) {
    if (StepFails() || fsync(t->fd) != 0) {
        int e = ErrorNumber(errno, ErrorDiskWrite);
        AbandonReplace(t);
        return e;
    }
    if (StepFails() || rename(t->path, t->target) != 0) {
        int e = ErrorNumber(errno, ErrorDiskWrite);
        AbandonReplace(t);
        return e;
    }
    // Past the rename the new file stands, its bytes already on the disk: a failing close or a
    // fault from here on changes nothing of it.
    const bool faultAtClose = StepFails();
    close(t->fd);
    t->fd = -1;
    if (faultAtClose) return 0;
    // The new name on the disk too; the file itself is whole either way.
    if (StepFails()) return 0;
    SyncDirectoryOf(t->target);
    return 0;
}

}  // namespace

std::FILE* OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}

// The open does not wait (a pipe would block until a writer came), and only a regular file is
// then read, with ordinary blocking reads.
const char* WriteErrorText(int error) {
    switch (error) {
        case ErrorFileNotFound:
        case ErrorPathNotFound: return "no such folder";
        case ErrorTooManyOpenFiles: return "too many open files";
        case ErrorAccessDenied: return "read-only, or not a regular file";
        case ErrorDiskRead: return "the old file cannot be read";
        default: return "the disk is full or failed";
    }
}

bool CloseOutput(std::FILE* f) {
    bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    if (ok) {
        const int fd = fileno(f);
        ssize_t n = -1;
        do n = write(fd, "", 0);
        while (n < 0 && errno == EINTR);
        ok = n == 0;
    }
    return std::fclose(f) == 0 && ok;
}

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

long ReadUpToAt(int fd, long offset, uint8_t* out, long size) {
    long got = 0;
    while (got < size) {
        ssize_t n = pread(fd, out + got, static_cast<size_t>(size - got), offset + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
    }
    return got;
}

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
    const long got = ReadUpToAt(fd, offset, out, size);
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
    return FinishReplace(&t);
}

int CheckReplaceable(const char* path) {
    TempFile t;
    const int e = BeginReplace(path, &t);
    AbandonReplace(&t);
    return e;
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
    return FinishReplace(&t);
}

}  // namespace platform

// In-place changes behind a journal. The journal (path + ".jnl") holds, little-endian:
//   0-7 "RUFOJNL1", 8-15 the offset, 16-23 the count of bytes, 24-31 the file's old length,
//   32-35 a checksum (FNV-1a) of bytes 0-31 and the old bytes, 36.. the old bytes (zeros past
//   the old end).
// It reaches the disk before the file is touched, so that a crash at any point leaves either a
// whole journal (the old bytes are put back on the next start) or an untouched file.
namespace platform {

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

// Opens the file to change in place: an existing regular file whose mode lets the one who runs the
// program write it (followed through a symbolic link). 0 or the error number.
int OpenForPatching(const char* path, int* fd, long* length) {
    *fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) return ErrorNumber(errno, ErrorAccessDenied);
    struct stat st;
    int flags = -1;
    if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) || !ModeAllowsWriting(st) ||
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

}  // namespace platform
