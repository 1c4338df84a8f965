// The file layer: a file is opened for reading without waiting (a named pipe would otherwise
// block until a writer comes) and read only when it is a regular file; every write goes through
// one crash-safe writer: a temporary file beside the old one, flushed to the disk, renamed over it.
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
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
    // The new name on the disk too; the file itself is whole either way.
    char dir[PATH_MAX];
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(dir, ".");
    } else {
        size_t len = slash == path ? 1 : static_cast<size_t>(slash - path);
        std::memcpy(dir, path, len);
        dir[len] = 0;
    }
    // Past the rename the new file stands: a fault here skips the directory's sync.
    if (StepFails()) return 0;
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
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

}  // namespace platform
