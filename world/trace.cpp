// The state trace's file and its line builder.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/trace.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/exit.h"
#include "platform/files.h"
#include "world/cells.h"
#include "world/rules.h"

using namespace platform;

namespace world {

namespace {

std::FILE* traceFile = nullptr;
char tracePath[1024];  // the trace file, for the report of a failed write

// The lines are gathered in one of two large buffers; a full one is handed to a writer thread,
// which writes it while the game fills the other, so that the game does not wait for the kernel.
// Only the writer thread touches the file while it runs; the game touches it again only after
// the writer has ended. Without a thread (none could be started) the buffers are written in place.
constexpr size_t BufferBytes = 1 << 20;
char buffers[2][BufferBytes];
int filling = 0;    // the buffer the lines go into
size_t filled = 0;  // its bytes so far

pthread_t writer;
bool writerRunning = false;
std::mutex handOver;
std::condition_variable handedOver;  // a buffer handed over, or its writing finished, or the end
const char* pending = nullptr;       // the buffer being written, nullptr when the writer is free
size_t pendingBytes = 0;
bool writerStop = false;

void* WriterThread(void*) {
    std::unique_lock<std::mutex> lock(handOver);
    for (;;) {
        handedOver.wait(lock, [] { return pending != nullptr || writerStop; });
        if (!pending) return nullptr;  // stopped with nothing left to write
        const char* data = pending;
        const size_t bytes = pendingBytes;
        lock.unlock();
        std::fwrite(data, 1, bytes, traceFile);  // a failure stays in the file's error flag
        lock.lock();
        pending = nullptr;
        handedOver.notify_all();
    }
}

// Waits until the writer has finished the buffer it was given.
void WaitWritten(std::unique_lock<std::mutex>& lock) {
    handedOver.wait(lock, [] { return pending == nullptr; });
}

// Hands the filled buffer to the writer (or writes it) and starts on the other one.
void HandOver() {
    if (filled == 0) return;
    if (!writerRunning) {
        std::fwrite(buffers[filling], 1, filled, traceFile);
    } else {
        std::unique_lock<std::mutex> lock(handOver);
        WaitWritten(lock);
        pending = buffers[filling];
        pendingBytes = filled;
        handedOver.notify_all();
    }
    filling ^= 1;
    filled = 0;
}

// Appends bytes to the trace, handing over the buffer first when they do not fit.
void Append(const char* text, size_t length) {
    if (filled + length > BufferBytes) HandOver();
    std::memcpy(buffers[filling] + filled, text, length);
    filled += length;
}

// Writes everything gathered so far and waits until it is written.
void FlushTrace() {
    HandOver();
    if (writerRunning) {
        std::unique_lock<std::mutex> lock(handOver);
        WaitWritten(lock);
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
    traceFile = std::fopen(path, "w");
    if (!traceFile) {
        ReportOutputFailure("--trace", path);
        return;
    }
    // The lines are buffered here, so the file writes each handed-over buffer in one call.
    std::setvbuf(traceFile, nullptr, _IONBF, 0);
    filling = 0;
    filled = 0;
    pending = nullptr;
    writerStop = false;
    writerRunning = pthread_create(&writer, nullptr, WriterThread, nullptr) == 0;
}

void CloseTrace() {
    if (!traceFile) return;
    HandOver();
    if (writerRunning) {
        {
            std::lock_guard<std::mutex> lock(handOver);
            writerStop = true;
            handedOver.notify_all();
        }
        pthread_join(writer, nullptr);
        writerRunning = false;
    }
    const bool ok = CloseOutput(traceFile);
    traceFile = nullptr;
    if (!ok) ReportOutputFailure("--trace", tracePath);
}

bool TraceOpen() { return traceFile != nullptr; }

void WriteTraceLine(const TraceLine& line) { Append(line.text, line.length); }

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
