// The state trace's file and its line builder.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/trace.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/exit.h"
#include "platform/files.h"
#include "world/cells.h"
#include "world/rules.h"

using namespace platform;

namespace world {

namespace {

std::FILE* traceFile = nullptr;
char tracePath[1024];  // the trace file, for the report of a failed write

// The lines go into chunks (through a staging area, below); a chunk is handed over when it
// reaches the next multiple of ChunkBytes of the file, so that the kernel is given whole
// aligned blocks, which it takes in far more cheaply than ragged ones, to a writer thread, which writes it while the game fills the next one, so
// that the game does not wait for the kernel. The writer is not woken for each chunk (waking a
// thread costs the waker more than formatting a hundred lines): it looks for chunks every PollUs
// microseconds while they come, less often while none do, and is woken only when the game waits
// for it (no chunk free, the end of an attempt, the close). A written chunk is the first to be
// filled again, so that memory is touched only for as many chunks as the writer lags behind
// (many when the kernel holds it up); the close waits for little. Only the writer thread touches
// the file while it runs (it empties it first, off the game's path); the game touches it again
// only after the writer has ended. Without a thread (none could be started) the file is emptied
// at the open and each chunk written when it is handed over.
constexpr size_t ChunkBytes = 256 << 10;
constexpr int ChunkCount = 32;  // 8 MB, for a writer that the kernel holds up for a while
constexpr int PollUs = 250;           // the writer's look while chunks come
constexpr int IdlePollUs = 32 << 10;  // the longest wait between looks while none do
alignas(64) char chunks[ChunkCount][ChunkBytes];
size_t chunkLength[ChunkCount];  // the bytes of each handed-over chunk
int filling = 0;                 // the chunk the lines go into
size_t filled = 0;       // its bytes so far
size_t chunkEnd = ChunkBytes;  // its bytes when full: up to the file's next multiple of ChunkBytes
uint64_t handedBytes = 0;      // the bytes of the chunks handed over since the open
// Under handOver: the chunks handed over and not yet written, first first (a ring of
// pendingCount from pendingFirst), and the free ones, the last written on top.
int pending[ChunkCount];
int pendingFirst = 0, pendingCount = 0;
int freeChunks[ChunkCount];
int freeCount = 0;
bool emptyFailed = false;  // an old file could not be emptied: nothing is written to it

pthread_t writer;
bool writerRunning = false;
std::mutex handOver;               // guards the two lists and writerStop between the threads
std::condition_variable toWriter;  // the game waits for the writer, or it is to stop
std::condition_variable toGame;    // chunks written
bool writerStop = false;

// Writes a chunk; a failure stays in the file's error flag.
void WriteChunk(int chunk) {
    if (!emptyFailed) std::fwrite(chunks[chunk], 1, chunkLength[chunk], traceFile);
}

void* WriterThread(void*) {
    emptyFailed = !EmptyOutput(traceFile, tracePath);
    std::unique_lock<std::mutex> lock(handOver);
    int pollUs = PollUs;
    for (;;) {
        if (pendingCount == 0) {
            if (writerStop) return nullptr;
            toWriter.wait_for(lock, std::chrono::microseconds(pollUs));
            if (pendingCount == 0) pollUs = pollUs < IdlePollUs ? pollUs * 2 : IdlePollUs;
            continue;
        }
        pollUs = PollUs;
        const int chunk = pending[pendingFirst];
        lock.unlock();
        WriteChunk(chunk);
        lock.lock();
        pendingFirst = (pendingFirst + 1) % ChunkCount;
        --pendingCount;
        freeChunks[freeCount++] = chunk;
        toGame.notify_all();  // no system call unless the game waits
    }
}

// Hands the filling chunk to the writer (or writes it) and starts on a free one, waiting while
// none is.
void HandOver() {
    if (filled == 0) return;
#if defined(__SSE2__)
    _mm_sfence();  // the chunk's bypassing stores are seen before the writer is told of it
#endif
    chunkLength[filling] = filled;
    handedBytes += filled;
    chunkEnd = ChunkBytes - handedBytes % ChunkBytes;
    filled = 0;
    if (!writerRunning) {
        WriteChunk(filling);
        return;
    }
    std::unique_lock<std::mutex> lock(handOver);
    pending[(pendingFirst + pendingCount++) % ChunkCount] = filling;
    if (freeCount == 0) {
        toWriter.notify_one();
        toGame.wait(lock, [] { return freeCount > 0; });
    }
    filling = freeChunks[--freeCount];
}

// The lines are built in a small staging area that stays in the cache, and moved into the
// chunk a few kilobytes at a time with stores that bypass the cache: the writer thread's reading
// of a chunk then never takes cache lines from under the game, which would stall its next writes
// to them.
constexpr size_t StagingMark = 8192;  // staged bytes that are moved on
alignas(64) char staging[StagingMark + TraceLine::MaxBytes];
size_t staged = 0;

// Moves the staged bytes into the filling chunk, and on into the next ones as each is full:
// whole 64-byte lines, or all of them when all is set; a rest stays at the staging area's start.
void Unstage(bool all) {
    for (;;) {
        size_t n = all ? staged : staged & ~static_cast<size_t>(63);
        const bool full = n >= chunkEnd - filled;
        if (full) n = chunkEnd - filled;
        char* to = chunks[filling] + filled;
        size_t i = 0;
#if defined(__SSE2__)
        if ((filled & 63) == 0) {
            for (; i + 64 <= n; i += 64) {
                const __m128i* from = reinterpret_cast<const __m128i*>(staging + i);
                __m128i* dest = reinterpret_cast<__m128i*>(to + i);
                _mm_stream_si128(dest, _mm_load_si128(from));
                _mm_stream_si128(dest + 1, _mm_load_si128(from + 1));
                _mm_stream_si128(dest + 2, _mm_load_si128(from + 2));
                _mm_stream_si128(dest + 3, _mm_load_si128(from + 3));
            }
        }
#endif
        std::memcpy(to + i, staging + i, n - i);
        filled += n;
        std::memmove(staging, staging + n, staged - n);
        staged -= n;
        if (!full) return;
        HandOver();
        if (staged < (all ? 1 : 64)) return;
    }
}

// Where the next line goes.
char* FillingEnd() { return staging + staged; }

// Takes the line of length bytes at the staging area's end into the trace.
void Commit(size_t length) {
    staged += length;
    if (staged >= StagingMark) Unstage(false);
}

// Appends at most TraceLine::MaxBytes bytes to the trace.
void Append(const char* text, size_t length) {
    std::memcpy(FillingEnd(), text, length);
    Commit(length);
}

// Writes everything gathered so far and waits until it is written.
void FlushTrace() {
    Unstage(true);
    HandOver();
    if (writerRunning) {
        std::unique_lock<std::mutex> lock(handOver);
        toWriter.notify_one();
        toGame.wait(lock, [] { return pendingCount == 0; });
    }
}

}  // namespace

void TraceLine::UnsignedWide(unsigned long long v) {
    // Two digits at a time from a table of "00" to "99".
    static constexpr char pairs[201] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (v < 10000) {  // positions and lifts: three or four digits without the loop
        const unsigned high = static_cast<unsigned>(v) / 100, low = static_cast<unsigned>(v) % 100;
        if (high < 10) {
            text[length++] = static_cast<char>('0' + high);
        } else {
            std::memcpy(text + length, pairs + high * 2, 2);
            length += 2;
        }
        std::memcpy(text + length, pairs + low * 2, 2);
        length += 2;
        return;
    }
    // Five digits or more (the time): counted first, then written in place from the last one.
    int count = 5;
    for (unsigned long long rest = v / 100000; rest != 0; rest /= 10) ++count;
    char* end = text + length + count;
    length += count;
    while (v >= 100) {
        const unsigned k = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--end = pairs[k + 1];
        *--end = pairs[k];
    }
    if (v >= 10) {
        const unsigned k = static_cast<unsigned>(v) * 2;
        *--end = pairs[k + 1];
        *--end = pairs[k];
    } else {
        *--end = static_cast<char>('0' + v);
    }
}

bool TraceLine::Reuse(const TracePart& part, const long long* values, int count) {
    if (count != part.count || std::memcmp(values, part.values, sizeof values[0] * count) != 0)
        return false;
    std::memcpy(text + length, part.text, part.length);
    length += part.length;
    return true;
}

void TraceLine::Keep(TracePart& part, size_t start, const long long* values, int count) const {
    part.count = -1;
    if (count > TracePart::MaxValues || length - start > sizeof part.text) return;
    part.length = length - start;
    std::memcpy(part.text, text + start, part.length);
    std::memcpy(part.values, values, sizeof values[0] * count);
    part.count = count;
}

void TraceLine::Signed(long long v) {
    if (v < 0) {
        Put('-');
        Unsigned(0ull - static_cast<unsigned long long>(v));
    } else {
        Unsigned(static_cast<unsigned long long>(v));
    }
}

void TraceLine::Bool(bool b) {
    if (b)
        Put("true");
    else
        Put("false");
}

void TraceLine::Keys(const KeyFlagSet& k) {
    const bool f = ActiveGame().functionKeys;
    // The keys are the same on every frame of a pass: the list is formatted when they change.
    const long shown = static_cast<long>(k.bits) | (f ? 1l << 16 : 0);
    if (shown == keysShown) {
        std::memcpy(text + length, keysText, keysLength);
        length += keysLength;
        return;
    }
    const size_t start = length;
    const struct {
        bool held;
        const char* name;
    } keys[] = {{k.Has(GameKey::Left), "Left"}, {k.Has(GameKey::Right), "Right"},
                {k.Has(GameKey::Up), "Up"},     {k.Has(GameKey::Down), "Down"},
                {k.Has(GameKey::Jump), "Jump"}, {f && k.Has(GameKey::F1), "F1"},
                {f && k.Has(GameKey::F2), "F2"}, {f && k.Has(GameKey::F3), "F3"},
                {k.Has(GameKey::Esc), "Esc"},   {k.Has(GameKey::P), "P"}};
    Put('[');
    bool first = true;
    for (const auto& key : keys) {
        if (!key.held) continue;
        if (!first) Put(',');
        first = false;
        Put('"');
        PutString(key.name);
        Put('"');
    }
    Put(']');
    keysShown = -1;
    if (length - start <= sizeof keysText) {
        keysLength = length - start;
        std::memcpy(keysText, text + start, keysLength);
        keysShown = shown;
    }
}

void OpenTrace(const char* path) {
    CloseTrace();
    std::snprintf(tracePath, sizeof tracePath, "%s", path);
    traceFile = OpenOutputUnemptied(path);
    if (!traceFile) {
        ReportOutputFailure("--trace", path);
        return;
    }
    // The lines are gathered here, so the file writes each handed-over chunk in one call.
    std::setvbuf(traceFile, nullptr, _IONBF, 0);
    filling = 0;
    filled = 0;
    chunkEnd = ChunkBytes;
    handedBytes = 0;
    staged = 0;
    pendingFirst = pendingCount = 0;
    for (freeCount = 0; freeCount < ChunkCount - 1; ++freeCount)
        freeChunks[freeCount] = ChunkCount - 1 - freeCount;  // chunk 1 on top
    writerStop = false;
    emptyFailed = false;
    writerRunning = pthread_create(&writer, nullptr, WriterThread, nullptr) == 0;
    if (!writerRunning) emptyFailed = !EmptyOutput(traceFile, path);
}

void CloseTrace() {
    if (!traceFile) return;
    Unstage(true);
    HandOver();
    if (writerRunning) {
        {
            std::lock_guard<std::mutex> lock(handOver);
            writerStop = true;
            toWriter.notify_one();
        }
        pthread_join(writer, nullptr);
        writerRunning = false;
    }
    const bool ok = CloseOutput(traceFile) && !emptyFailed;
    traceFile = nullptr;
    if (!ok) ReportOutputFailure("--trace", tracePath);
}

bool TraceOpen() { return traceFile != nullptr; }

void StartTraceLine(TraceLine& line) {
    line.text = FillingEnd();
    line.length = 0;
}

void WriteTraceLine(const TraceLine& line) {
    if (line.text == FillingEnd())
        Commit(line.length);
    else
        Append(line.text, line.length);
}

void TraceAttemptEnd(int level, unsigned result) {
    if (!traceFile) return;
    char line[160];
    const int length = std::snprintf(
        line, sizeof line, "{\"event\":\"attemptEnd\",\"level\":%d,\"result\":%u,\"score\":%ld,"
        "\"lives\":%u}\n",
        level, result, static_cast<long>(GameValues.score), GameValues.lives);
    Append(line, static_cast<size_t>(length));
    FlushTrace();
}

}  // namespace world
