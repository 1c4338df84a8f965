// The keyboard as the PC gave it. The keyboard side turns key presses into the set-1 bytes a
// keyboard sends (prefixes, break codes, typematic repeat), one byte per keyboard interrupt; the
// system's own handler in vector 9 keeps the shift state and fills the buffer of typed
// characters; KeyWaiting and ReadChar read that buffer as the two DOS calls did.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/ports.h"

namespace platform {

namespace {

// ---- The keyboard side ----

constexpr uint8_t PrefixE0 = 0xE0;
constexpr uint8_t PrefixE1 = 0xE1;
constexpr uint8_t CodeCtrl = 29;
constexpr uint8_t CodeScrollLock = 70;

// Keys held down now, by make code, extended keys at code + 128.
bool held[256];

// Typematic setting: delay before the first repeat and the time between repeats.
uint64_t repeatDelayNs = 500 * NsPerMs;
uint64_t repeatPeriodNs = 0;
// The key that repeats (the last one pressed), -1 when none; a generation number lets a
// scheduled repeat of a key released since then fall away.
int repeatKey = -1;
uintptr_t repeatGeneration = 0;
uint64_t nextRepeatNs = 0;

// Time between repeats of rate code r: (8 + r mod 8) * 2^(r div 8 mod 4) / 240 s
// (code 0: 33.3 ms, 30 a second; code 11: 91.7 ms, 10.9 a second; code 31: 500 ms).
uint64_t RepeatPeriodNs(int rateCode) {
    const uint64_t a = static_cast<uint64_t>(rateCode & 7);
    const uint64_t b = static_cast<uint64_t>((rateCode >> 3) & 3);
    return ((8 + a) << b) * 1000000000ull / 240;
}

// Bytes waiting to be sent while an interrupt handler runs: a keyboard cannot interrupt one.
constexpr int QueueSize = 64;
uint8_t queue[QueueSize];
int queueHead = 0, queueCount = 0;
bool flushScheduled = false;
KeyObserver keyObserver = nullptr;

void KeyboardInterrupt() { RaiseInterrupt(VecKeyboard); }

// One byte, one keyboard interrupt.
void DeliverByte(uint8_t b) {
    SetKeyboardPort(b);
    RunAsInterrupt(KeyboardInterrupt);
}

void FlushQueue(void*) {
    flushScheduled = false;
    while (queueCount > 0) {
        const uint8_t b = queue[queueHead];
        queueHead = (queueHead + 1) % QueueSize;
        --queueCount;
        DeliverByte(b);
    }
}

void SendByte(uint8_t b) {
    if (!InInterrupt() && queueCount == 0) {
        DeliverByte(b);
        return;
    }
    if (queueCount == QueueSize) return;  // the keyboard's own buffer overflows: the byte is lost
    queue[(queueHead + queueCount) % QueueSize] = b;
    ++queueCount;
    if (!flushScheduled) {
        flushScheduled = true;
        ScheduleAt(MachineTimeNs(), FlushQueue, nullptr);
    }
}

// The bytes of one make (or repeat) of key k.
void SendMake(int k) {
    const uint8_t code = static_cast<uint8_t>(k & 0x7F);
    const bool extended = k & 0x80;
    if (extended && code == PrintScreenKeyCode) {
        SendByte(PrefixE0);
        SendByte(0x2A);
        SendByte(PrefixE0);
        SendByte(0x37);
        return;
    }
    if (extended) SendByte(PrefixE0);
    SendByte(code);
}

// The bytes of the release of key k.
void SendBreak(int k) {
    const uint8_t code = static_cast<uint8_t>(k & 0x7F);
    const bool extended = k & 0x80;
    if (extended && code == PrintScreenKeyCode) {
        SendByte(PrefixE0);
        SendByte(0xB7);
        SendByte(PrefixE0);
        SendByte(0xAA);
        return;
    }
    if (extended) SendByte(PrefixE0);
    SendByte(static_cast<uint8_t>(code | 0x80));
}

void RepeatDue(void* context) {
    if (reinterpret_cast<uintptr_t>(context) != repeatGeneration || repeatKey < 0) return;
    SendMake(repeatKey);
    nextRepeatNs += repeatPeriodNs;
    ScheduleAt(nextRepeatNs, RepeatDue, reinterpret_cast<void*>(repeatGeneration));
}

// Starts the typematic delay of the repeating key from now.
void StartRepeat() {
    ++repeatGeneration;
    if (repeatKey < 0) return;
    nextRepeatNs = MachineTimeNs() + repeatDelayNs;
    ScheduleAt(nextRepeatNs, RepeatDue, reinterpret_cast<void*>(repeatGeneration));
}

// ---- The system's keyboard handler and its buffer ----

// Shift-state bits.
constexpr uint8_t RightShiftBit = 0x01, LeftShiftBit = 0x02, CtrlBit = 0x04, AltBit = 0x08;
constexpr uint8_t ScrollLockBit = 0x10, NumLockBit = 0x20, CapsLockBit = 0x40;

uint8_t shiftState = 0;
// Which Ctrl and Alt keys are down (the shift-state bit means either), and which toggle keys
// are down (so that their repeats do not toggle again).
bool leftCtrl = false, rightCtrl = false, leftAlt = false, rightAlt = false;
uint8_t togglesHeld = 0;
bool afterE0 = false;
int pauseBytesLeft = 0;

// The typed-character buffer: 16-bit entries, scan code high, character low.
constexpr int BufferSize = 16;
uint16_t buffer[BufferSize];
int bufferHead = 0, bufferCount = 0;
// The scan code that the next ReadChar gives after it gave 0.
bool scanPending = false;
uint8_t pendingScan = 0;

void PutEntry(uint16_t entry) {
    if (bufferCount == BufferSize) return;  // full: the key is dropped
    buffer[(bufferHead + bufferCount) % BufferSize] = entry;
    ++bufferCount;
}

// What a key puts into the buffer in each modifier state; 0 means nothing.
struct KeyChars {
    uint16_t plain, shift, ctrl, alt;
    bool letter;  // Caps Lock swaps its cases
    bool keypad;  // Num Lock swaps plain and shifted
};

constexpr uint16_t Entry(int scan, int ch) { return static_cast<uint16_t>(scan << 8 | ch); }

constexpr int KeyCodes = 89;

struct CharTable {
    KeyChars k[KeyCodes];
};

// One key that types characters: the entries of its plain, shifted, Ctrl and Alt states.
constexpr void Chars(CharTable& t, int code, int plain, int shift, int ctrl, int alt) {
    t.k[code] = {plain ? Entry(code, plain) : uint16_t{0}, shift ? Entry(code, shift) : uint16_t{0},
                 ctrl ? Entry(code, ctrl) : uint16_t{0}, alt ? Entry(code, alt) : uint16_t{0},
                 false, false};
}

// The US layout of the PC's BIOS for the keys without the E0 prefix.
constexpr CharTable BuildCharTable() {
    CharTable t{};
    // Letters: lower, upper, Ctrl 1..26, Alt 0 and the scan code.
    const char* rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int first[3] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i]; ++i) {
            const int code = first[r] + i;
            const int lower = rows[r][i];
            t.k[code] = {Entry(code, lower), Entry(code, lower - 32), Entry(code, lower - 96),
                         Entry(code, 0), true, false};
        }
    }
    // The digit row: Ctrl only on 2 (a 0 character with scan code 3) and 6 (character 30).
    const char* digits = "1234567890";
    const char* shifted = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
        const int code = 2 + i;
        t.k[code] = {Entry(code, digits[i]), Entry(code, shifted[i]), 0, Entry(120 + i, 0), false,
                     false};
    }
    t.k[3].ctrl = Entry(3, 0);
    t.k[7].ctrl = Entry(7, 30);
    Chars(t, 12, '-', '_', 31, 0);
    t.k[12].alt = Entry(130, 0);
    Chars(t, 13, '=', '+', 0, 0);
    t.k[13].alt = Entry(131, 0);
    Chars(t, 26, '[', '{', 27, 0);
    Chars(t, 27, ']', '}', 29, 0);
    Chars(t, 39, ';', ':', 0, 0);
    Chars(t, 40, '\'', '"', 0, 0);
    Chars(t, 41, '`', '~', 0, 0);
    Chars(t, 43, '\\', '|', 28, 0);
    Chars(t, 86, '\\', '|', 28, 0);  // the extra key of ISO keyboards
    Chars(t, 51, ',', '<', 0, 0);
    Chars(t, 52, '.', '>', 0, 0);
    Chars(t, 53, '/', '?', 0, 0);
    Chars(t, 1, 27, 27, 27, 0);   // Esc
    Chars(t, 14, 8, 8, 127, 0);   // Backspace
    Chars(t, 28, 13, 13, 10, 0);  // Enter
    Chars(t, 57, 32, 32, 32, 32); // Space
    t.k[15] = {Entry(15, 9), Entry(15, 0), Entry(148, 0), 0, false, false};  // Tab
    // Function keys: a 0 character and a scan code of their own in every state.
    for (int i = 0; i < 10; ++i) {
        t.k[59 + i] = {Entry(59 + i, 0), Entry(84 + i, 0), Entry(94 + i, 0), Entry(104 + i, 0),
                       false, false};
    }
    for (int i = 0; i < 2; ++i) {
        t.k[87 + i] = {Entry(133 + i, 0), Entry(135 + i, 0), Entry(137 + i, 0), Entry(139 + i, 0),
                       false, false};
    }
    // The keypad with Num Lock off: cursor keys; shifted: digits.
    const int pad[11] = {71, 72, 73, 75, 76, 77, 79, 80, 81, 82, 83};
    const char* padChars = "7894561230.";
    const int padCtrl[11] = {119, 141, 132, 115, 143, 116, 117, 145, 118, 146, 147};
    for (int i = 0; i < 11; ++i) {
        const int code = pad[i];
        t.k[code] = {Entry(code, 0), Entry(code, padChars[i]), Entry(padCtrl[i], 0), 0, false,
                     true};
    }
    t.k[74] = {Entry(74, '-'), Entry(74, '-'), Entry(142, 0), 0, false, false};
    t.k[78] = {Entry(78, '+'), Entry(78, '+'), Entry(144, 0), 0, false, false};
    t.k[55] = {Entry(55, '*'), Entry(55, '*'), Entry(150, 0), 0, false, false};
    return t;
}

constexpr CharTable Keys = BuildCharTable();

// The entry of an E0-prefixed key, or 0: the grey cursor keys give a 0 character and their
// scan code (Ctrl: as on the keypad; Alt: scan code + 80); keypad Enter and slash type.
uint16_t ExtendedEntry(uint8_t code, bool ctrl, bool alt) {
    switch (code) {
        case 28:
            return alt ? 0 : ctrl ? Entry(28, 10) : Entry(28, 13);
        case 53:
            return alt ? Entry(164, 0) : ctrl ? Entry(149, 0) : Entry(53, '/');
        case 71: case 72: case 73: case 75: case 77: case 79: case 80: case 81: case 82: case 83:
            if (alt) return Entry(code + 80, 0);
            if (ctrl) return Keys.k[code].ctrl;
            return Entry(code, 0);  // with or without Shift
        default:
            return 0;
    }
}

// The entry of a key without prefix in the current shift state, or 0.
uint16_t PlainEntry(uint8_t code, bool shift, bool ctrl, bool alt) {
    if (code >= KeyCodes) return 0;
    const KeyChars& k = Keys.k[code];
    if (alt) return k.alt;
    if (ctrl) return k.ctrl;
    bool upper = shift;
    if (k.letter && (shiftState & CapsLockBit)) upper = !upper;
    if (k.keypad && (shiftState & NumLockBit)) upper = !upper;
    return upper ? k.shift : k.plain;
}

void SetBit(uint8_t bit, bool on) {
    shiftState = on ? static_cast<uint8_t>(shiftState | bit) : static_cast<uint8_t>(shiftState & ~bit);
}

// A lock key: toggles its state on the first make only, not on its repeats.
void Toggle(uint8_t bit, bool make) {
    if (make) {
        if (!(togglesHeld & bit)) shiftState ^= bit;
        togglesHeld |= bit;
    } else {
        togglesHeld &= static_cast<uint8_t>(~bit);
    }
}

}  // namespace

// ---- Keyboard side ----

void SetKeyRepeat(int delayCode, int rateCode) {
    repeatDelayNs = static_cast<uint64_t>((delayCode & 3) + 1) * 250 * NsPerMs;
    repeatPeriodNs = RepeatPeriodNs(rateCode & 31);
    // The keyboard takes a new setting by starting the held key's delay again.
    StartRepeat();
}

void SetKeyObserver(KeyObserver observer) { keyObserver = observer; }

void PostKey(bool down, uint8_t code, bool extended) {
    if (keyObserver) keyObserver(down, code, extended);
    code &= 0x7F;
    const int k = code | (extended ? 0x80 : 0);
    if (extended && code == PauseKeyCode) {
        // Pause sends its sequence when pressed and nothing when released; it does not repeat.
        if (!down) return;
        if (held[CodeCtrl] || held[CodeCtrl | 0x80]) {
            SendByte(PrefixE0);
            SendByte(CodeScrollLock);
            SendByte(PrefixE0);
            SendByte(CodeScrollLock | 0x80);
        } else {
            const uint8_t seq[6] = {PrefixE1, 0x1D, 0x45, PrefixE1, 0x9D, 0xC5};
            for (uint8_t b : seq) SendByte(b);
        }
        return;
    }
    if (down) {
        if (held[k]) return;
        held[k] = true;
        SendMake(k);
        repeatKey = k;
        StartRepeat();
    } else {
        // A release is sent even for a key not seen going down (it went down before the
        // program started, or outside its window).
        held[k] = false;
        SendBreak(k);
        if (repeatKey == k) {
            repeatKey = -1;
            StartRepeat();
        }
    }
}

void ReleaseAllKeys() {
    for (int k = 0; k < 256; ++k) {
        if (held[k]) PostKey(false, static_cast<uint8_t>(k & 0x7F), k & 0x80);
    }
}

bool IsPrefixByte(uint8_t b) { return b == PrefixE0 || b == PrefixE1; }

// ---- The system's keyboard handler ----

void SystemKeyboardHandler() {
    const uint8_t s = InPort(0x60);
    if (pauseBytesLeft > 0) {  // the rest of the Pause key's sequence
        --pauseBytesLeft;
        return;
    }
    if (s == PrefixE1) {
        // Pause: the games do not use the PC's pause state, so the key does nothing here.
        pauseBytesLeft = 5;
        afterE0 = false;
        return;
    }
    if (s == PrefixE0) {
        afterE0 = true;
        return;
    }
    const bool extended = afterE0;
    afterE0 = false;
    const bool make = !(s & 0x80);
    const uint8_t code = s & 0x7F;

    switch (code) {
        case 42:
        case 54:
            // E0 2A and E0 36 are the extra shifts some keyboards send around grey keys.
            if (!extended) SetBit(code == 42 ? LeftShiftBit : RightShiftBit, make);
            return;
        case 29:
            (extended ? rightCtrl : leftCtrl) = make;
            SetBit(CtrlBit, leftCtrl || rightCtrl);
            return;
        case 56:
            (extended ? rightAlt : leftAlt) = make;
            SetBit(AltBit, leftAlt || rightAlt);
            return;
        case 58:
            Toggle(CapsLockBit, make);
            return;
        case 69:
            if (!extended) Toggle(NumLockBit, make);
            return;
        case 70:
            if (shiftState & CtrlBit) {
                // Ctrl-Break: the break interrupt, and nothing in the buffer.
                if (make) RaiseInterrupt(VecBreak);
                return;
            }
            if (!extended) Toggle(ScrollLockBit, make);
            return;
        default:
            break;
    }
    if (!make) return;

    const bool shift = shiftState & (LeftShiftBit | RightShiftBit);
    const bool ctrl = shiftState & CtrlBit;
    const bool alt = shiftState & AltBit;
    const uint16_t entry = extended ? ExtendedEntry(code, ctrl, alt)
                                    : PlainEntry(code, shift, ctrl, alt);
    if (entry != 0) PutEntry(entry);
}

void InstallSystemKeyboard() {
    SetVector(VecKeyboard, SystemKeyboardHandler);
    repeatDelayNs = 500 * NsPerMs;
    repeatPeriodNs = RepeatPeriodNs(11);
}

void ClearShiftState() {
    shiftState = 0;
    leftCtrl = rightCtrl = leftAlt = rightAlt = false;
}

uint8_t ShiftState() { return shiftState; }

// ---- The two DOS calls on the buffer ----

bool KeyWaiting() { return scanPending || bufferCount > 0; }

uint8_t ReadChar() {
    if (scanPending) {
        scanPending = false;
        return pendingScan;
    }
    while (bufferCount == 0) IdleToEvent();  // only the keyboard interrupt fills the buffer
    const uint16_t entry = buffer[bufferHead];
    bufferHead = (bufferHead + 1) % BufferSize;
    --bufferCount;
    const uint8_t ch = static_cast<uint8_t>(entry & 0xFF);
    const uint8_t scan = static_cast<uint8_t>(entry >> 8);
    if (ch == 0 || (ch == 0xE0 && scan != 0)) {
        scanPending = true;
        pendingScan = scan;
        return 0;
    }
    return ch;
}

void DrainTypedKeys() {
    while (KeyWaiting()) ReadChar();
}

}  // namespace platform
