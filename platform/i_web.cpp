// The browser page's backend (the WebAssembly build): the picture through the palette onto the
// page's canvas, shown at 4:3 with sharp pixels, in or out of fullscreen; the page's keys, its
// on-screen pad and its controllers as set-1 scan codes, its mouse and taps in picture pixels; the
// speaker through Web Audio. The only file that speaks to the page.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <emscripten.h>

#include <chrono>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/speaker.h"
#include "platform/touch.h"

// ---- The page side ----

// Finds the canvas (id "screen"), sizes it to its box at 4:3 (16:10 with --square, whole
// multiples with --integer), and queues the page's events as numbers for the program to read at
// its waits (kind * 65536 + data): 1 key down, 2 key up (set-1 code, bit 7 extended), 3 pointer
// moved (x * 256 + y), 4 button down, 5 button up, 6 focus lost, 7 pad button down, 8 pad button
// up (the Gamepad API's standard button number), 9 stick moved ((x + 128) * 256 + y + 128, each
// -127..127), 10 every pad gone. The first key, click or tap starts the sound, as browsers
// require. Keys the game does not use stay the browser's (F5, F11, F12, Tab, Ctrl and Alt with a
// key); Alt+Enter and the page's button (id "fullscreen") switch fullscreen. The on-screen pad's
// buttons (data-pad: a standard pad button, data-key: a set-1 code) act as a controller and as
// keys. Opened again after a close, it keeps what it set up the first time.
EM_JS(int, web_open, (int square, int integer), {
    if (Module.rufoWeb) return 1;  // opened before: the canvas and its listeners are in place
    const canvas = document.getElementById('screen');
    if (!canvas) return 0;
    canvas.width = 320;
    canvas.height = 200;
    const ctx = canvas.getContext('2d', {alpha: false, willReadFrequently: true});
    const queue = [];
    const web = {canvas: canvas, ctx: ctx, image: ctx.createImageData(320, 200), queue: queue,
                 audio: null, node: null, cursor: "", pads: false, padButtons: [], stick: 0};
    Module.rufoWeb = web;
    const box = canvas.parentElement;
    const fit = () => {
        const aw = box.clientWidth || window.innerWidth, ah = box.clientHeight || window.innerHeight;
        let w, h;
        if (integer) {
            let m = Math.max(1, Math.min(Math.floor(aw / 320), Math.floor(ah / 240)));
            w = 320 * m;
            h = square ? 200 * m : 240 * m;
        } else {
            const sw = square ? 16 : 4, sh = square ? 10 : 3;
            if (aw * sh > ah * sw) { h = ah; w = Math.round(ah * sw / sh); }
            else { w = aw; h = Math.round(aw * sh / sw); }
        }
        canvas.style.width = w + 'px';
        canvas.style.height = h + 'px';
    };
    fit();
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', () => { fit(); canvas.focus(); });
    // Fullscreen holds the program's part of the page (id "play": the canvas's box, its bar),
    // so that the picture stays centred at its shape and the button stays at hand.
    const play = document.getElementById('play') || box;
    web.fullscreen = () => {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else if (play.requestFullscreen) play.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
    };
    const button = document.getElementById('fullscreen');
    if (button) {
        if (document.fullscreenEnabled) button.onclick = web.fullscreen;
        else button.style.display = 'none';
    }
    // KeyboardEvent.code to set-1 make codes; 128 + code for the keys sent after the 224 prefix.
    const codes = {
        Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
        Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15,
        KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24,
        KeyP: 25, BracketLeft: 26, BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30,
        KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
        Semicolon: 39, Quote: 40, Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44,
        KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51, Period: 52,
        Slash: 53, ShiftRight: 54, NumpadMultiply: 55, AltLeft: 56, Space: 57, CapsLock: 58,
        F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
        NumLock: 69, ScrollLock: 70, Numpad7: 71, Numpad8: 72, Numpad9: 73, NumpadSubtract: 74,
        Numpad4: 75, Numpad5: 76, Numpad6: 77, NumpadAdd: 78, Numpad1: 79, Numpad2: 80,
        Numpad3: 81, Numpad0: 82, NumpadDecimal: 83, IntlBackslash: 86, F11: 87, F12: 88,
        IntlRo: 115, IntlYen: 125, NumpadComma: 126,
        NumpadEnter: 128 + 28, ControlRight: 128 + 29, NumpadDivide: 128 + 53, AltRight: 128 + 56,
        Home: 128 + 71, ArrowUp: 128 + 72, PageUp: 128 + 73, ArrowLeft: 128 + 75,
        ArrowRight: 128 + 77, End: 128 + 79, ArrowDown: 128 + 80, PageDown: 128 + 81,
        Insert: 128 + 82, Delete: 128 + 83, MetaLeft: 128 + 91, MetaRight: 128 + 92,
        ContextMenu: 128 + 93, PrintScreen: 128 + 55, Pause: 128 + 69
    };
    // The keys whose browser meaning the page keeps: they reach the game and the browser both.
    const browserKeys = {F5: 1, F11: 1, F12: 1, Tab: 1};
    web.startAudio = () => {
        if (!web.audio) {
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            try { web.audio = new Context({sampleRate: 48000}); } catch (e) { return; }
            const node = web.audio.createScriptProcessor(1024, 0, 1);
            node.onaudioprocess = (ev) => {
                const out = ev.outputBuffer.getChannelData(0);
                const at = Module._RufoWebAudio(out.length) >> 2;
                out.set(HEAPF32.subarray(at, at + out.length));
            };
            node.connect(web.audio.destination);
            web.node = node;
            Module._RufoWebAudioStarted();
        }
        if (web.audio.state === 'suspended') web.audio.resume();
    };
    const typing = document.getElementById('typing');
    // A form control of the page (the editor's file list, upload, buttons) has the keys to itself.
    const inForm = (t) => t !== typing && t instanceof Element && t.matches('input, select, button, textarea');
    let enterTaken = false;  // the Enter of Alt+Enter went to fullscreen; so does its release
    const key = (down) => (e) => {
        let c = codes[e.code];
        if (c === undefined && e.key === 'Enter') c = 28;  // a phone's keyboard names no code
        if (c === undefined) return;
        if (c === 28 && (e.altKey || (!down && enterTaken))) {
            e.preventDefault();
            enterTaken = down;
            if (down && !e.repeat) web.fullscreen();
            return;
        }
        if (down && inForm(e.target)) return;
        if (!(e.ctrlKey || e.altKey || e.metaKey || browserKeys[e.code])) e.preventDefault();
        if (down) web.startAudio();
        if (e.repeat) return;  // the keyboard layer makes the PC's own repeat
        queue.push((down ? 1 : 2) * 65536 + c);
    };
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));
    // A phone's keyboard types characters rather than keys: each becomes its key down and up.
    if (typing) {
        const chars = {' ': 57, '-': 12, '.': 52, ',': 51, '!': 2 + 256, '?': 53 + 256};
        for (let i = 0; i < 26; i++) {
            const u = String.fromCharCode(65 + i);
            chars[u.toLowerCase()] = codes['Key' + u];
            chars[u] = codes['Key' + u] + 256;  // with Shift
        }
        for (let d = 0; d < 10; d++) chars[String(d)] = codes['Digit' + d];
        const press = (c) => {
            if (c > 256) queue.push(65536 + 42);
            queue.push(65536 + (c & 255), 2 * 65536 + (c & 255));
            if (c > 256) queue.push(2 * 65536 + 42);
        };
        typing.addEventListener('input', (e) => {
            if (e.inputType === 'deleteContentBackward') press(14);
            for (const ch of typing.value) if (chars[ch]) press(chars[ch]);
            typing.value = "";
        });
    }
    web.textEntry = (on) => {
        if (!typing) return;
        web.texting = on;
        typing.style.display = on && web.touch ? 'block' : 'none';
        if (on && web.touch) typing.focus();
        else if (document.activeElement === typing) canvas.focus();
    };
    web.touch = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
    // The pad's keyboard button (id "keyboard") opens the phone's keyboard for any other key.
    const keyboard = document.getElementById('keyboard');
    if (keyboard && typing) keyboard.addEventListener('click', () => {
        typing.style.display = "block";
        typing.focus();
    });
    if (typing) typing.addEventListener('blur', () => { if (!web.texting) typing.style.display = "none"; });
    const pad = document.getElementById('pad');
    if (pad && web.touch) pad.style.display = "";
    // The pointer: the mouse, a pen or a finger, in picture pixels. A finger held down drags.
    canvas.style.touchAction = 'none';
    const at = (e) => {
        const r = canvas.getBoundingClientRect();
        let x = Math.floor((e.clientX - r.left) * 320 / r.width);
        let y = Math.floor((e.clientY - r.top) * 200 / r.height);
        x = Math.max(0, Math.min(319, x));
        y = Math.max(0, Math.min(199, y));
        queue.push(3 * 65536 + x * 256 + y);
    };
    canvas.addEventListener('pointermove', at);
    canvas.addEventListener('pointerdown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        canvas.focus();
        if (typing && typing.style.display === 'block') typing.focus();  // the tap opens the keyboard
        web.startAudio();
        canvas.setPointerCapture(e.pointerId);
        at(e);
        queue.push(4 * 65536);
    });
    const up = (e) => { if (e.button === 0 || e.type === 'pointercancel') queue.push(5 * 65536); };
    canvas.addEventListener('pointerup', up);
    canvas.addEventListener('pointercancel', up);
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('blur', () => queue.push(6 * 65536));
    // The on-screen pad: each button held by the finger that pressed it until that finger lifts.
    for (const b of document.querySelectorAll('[data-pad], [data-key]')) {
        const downKind = b.dataset.pad !== undefined ? 7 : 1;
        const value = +(b.dataset.pad !== undefined ? b.dataset.pad : b.dataset.key);
        let held = false;
        b.addEventListener('pointerdown', (e) => {
            e.preventDefault();
            web.startAudio();
            b.setPointerCapture(e.pointerId);
            if (!held) queue.push(downKind * 65536 + value);
            held = true;
        });
        const release = () => { if (held) queue.push((downKind + 1) * 65536 + value); held = false; };
        b.addEventListener('pointerup', release);
        b.addEventListener('pointercancel', release);
        b.addEventListener('lostpointercapture', release);
        b.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    // Controllers are read at the program's waits once one has shown itself.
    window.addEventListener('gamepadconnected', () => { web.pads = true; });
    window.addEventListener('gamepaddisconnected', () => {
        web.padButtons = [];
        web.stick = 0;
        queue.push(10 * 65536);
    });
    web.pollPads = () => {
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        const pressed = [];
        let stick = 128 * 256 + 128, stickSet = false;
        for (const p of pads) {
            if (!p) continue;
            p.buttons.forEach((b, i) => { if (b && (b.pressed || b.value > 0.5)) pressed[i] = true; });
            if (!stickSet && p.axes.length >= 2) {
                const q = (v) => 128 + Math.max(-127, Math.min(127, Math.round(v * 127)));
                stick = q(p.axes[0]) * 256 + q(p.axes[1]);
                stickSet = true;
            }
        }
        const n = Math.max(pressed.length, web.padButtons.length);
        for (let i = 0; i < n && i < 256; i++) {
            if (!!pressed[i] !== !!web.padButtons[i]) queue.push((pressed[i] ? 7 : 8) * 65536 + i);
        }
        web.padButtons = pressed;
        if (stick !== (web.stick || 128 * 256 + 128)) queue.push(9 * 65536 + stick);
        web.stick = stick;
        if (pressed.length) web.startAudio();
    };
    return 1;
});

// The queued page event at the head of the queue, 0 when there is none; it stays queued.
EM_JS(int, web_peek_event, (), {
    const web = Module.rufoWeb;
    return web && web.queue.length ? web.queue[0] : 0;
});

// Takes the head event off the queue.
EM_JS(void, web_drop_event, (), { Module.rufoWeb.queue.shift(); });

// Reads the controllers when one has shown itself, queueing what changed.
EM_JS(void, web_poll_pads, (), {
    const web = Module.rufoWeb;
    if (web && web.pads) web.pollPads();
});

// A menu with tap targets shows or goes: the pad's menu keys (class "menu") show with it.
EM_JS(void, web_menu_shown, (int shown), {
    const pad = document.getElementById('pad');
    if (pad) pad.classList.toggle('menu', shown !== 0);
});

// A screen starts or stops reading typed text: a touch screen's keyboard opens or closes.
EM_JS(void, web_text_entry, (int reading), { Module.rufoWeb.textEntry(reading !== 0); });

// Shows rows top..bottom of 320 x 200 RGBA pixels on the canvas; the system pointer is hidden
// while the program draws its own. The page time of the first picture is kept (firstShown), and
// the pictures shown are counted (shown), for the page's checks.
EM_JS(void, web_show, (const uint8_t* rgba, int top, int bottom, int pointerShown), {
    const web = Module.rufoWeb;
    if (!web.firstShown) web.firstShown = performance.now();
    web.shown = (web.shown || 0) + 1;
    web.image.data.set(HEAPU8.subarray(rgba + top * 1280, rgba + (bottom + 1) * 1280), top * 1280);
    web.ctx.putImageData(web.image, 0, 0, 0, top, 320, bottom - top + 1);
    const cursor = pointerShown ? 'none' : 'default';
    if (web.cursor !== cursor) web.canvas.style.cursor = web.cursor = cursor;
});

// True while the page is hidden (another tab, a minimised window): nothing is drawn then.
EM_JS(int, web_hidden, (), { return document.hidden ? 1 : 0; });

// Stops the sound.
EM_JS(void, web_close, (), {
    const web = Module.rufoWeb;
    if (web && web.audio) web.audio.close();
    if (web) { web.audio = null; web.node = null; }
});

namespace platform {

namespace {

bool videoUp = false;
uint8_t rgba[PictureBytes * 4];
// What the canvas shows now, so that a refresh converts and draws only the rows that changed.
uint8_t shownPicture[PictureBytes];
uint8_t shownPalette[768];
bool shownAll = false;  // false: nothing shown yet, the next refresh draws every row
int shownPointerX = -1, shownPointerY = -1;  // -1: no pointer shown
bool textEntryShown = false;
bool menuShown = false;  // the pad shows the menu's keys

// The pointer: a small arrow with its tip at the pointer position ('#' black, 'o' white), as the
// window draws it.
constexpr int PointerW = 8, PointerH = 14;
const char* const pointerShape[PointerH] = {
    "#       ", "##      ", "#o#     ", "#oo#    ", "#ooo#   ", "#oooo#  ", "#ooooo# ",
    "#oooooo#", "#ooo####", "#o#o#   ", "## #o#  ", "#   #o# ", "    #o# ", "     #  ",
};

// Marks the rows the pointer at (x, y) covers (none for x < 0).
void MarkPointerRows(int x, int y, bool* dirty) {
    if (x < 0) return;
    for (int r = y; r < y + PointerH && r < PictureHeight; r++) dirty[r] = true;
}

// Marks the rows that differ from what the canvas shows (the picture, the palette, the pointer
// at (pointerX, pointerY), -1 for none); false when none does.
bool MarkChangedRows(int pointerX, int pointerY, bool* dirty) {
    SettlePicture();
    const bool all = !shownAll || std::memcmp(shownPalette, PaletteLevels(), 768) != 0;
    bool any = all;
    for (int r = 0; r < PictureHeight; r++) {
        dirty[r] = all || std::memcmp(shownPicture + r * PictureWidth, VisiblePicture + r * PictureWidth,
                                      PictureWidth) != 0;
        any = any || dirty[r];
    }
    if (pointerX != shownPointerX || pointerY != shownPointerY) {
        MarkPointerRows(shownPointerX, shownPointerY, dirty);
        MarkPointerRows(pointerX, pointerY, dirty);
        any = true;
    }
    return any;
}

// The pointer as it would be drawn now: (-1, -1) while it is hidden.
void PointerNow(int* x, int* y) {
    *x = *y = -1;
    if (PointerVisible()) ReadPointer(x, y);
}

// True when a refresh now would draw something (the clock lets a program run through the
// refreshes of a still picture without waiting for them).
bool RefreshWanted() {
    if (!videoUp || web_hidden()) return false;
    int pointerX, pointerY;
    PointerNow(&pointerX, &pointerY);
    bool dirty[PictureHeight];
    return MarkChangedRows(pointerX, pointerY, dirty);
}

void Present() {
    if (!videoUp) return;
    if (web_hidden()) {
        shownAll = false;  // drawn whole when the page shows again
        return;
    }
    const uint8_t* pal = PaletteLevels();
    int pointerX, pointerY;
    PointerNow(&pointerX, &pointerY);
    bool dirty[PictureHeight];
    if (!MarkChangedRows(pointerX, pointerY, dirty)) return;  // nothing changed since the last picture
    int top = 0, bottom = PictureHeight - 1;
    while (!dirty[top]) top++;
    while (!dirty[bottom]) bottom--;
    shownAll = true;
    shownPointerX = pointerX;
    shownPointerY = pointerY;
    std::memcpy(shownPalette, pal, 768);

    // The changed rows through the palette, 6-bit levels widened to 8 bits.
    uint8_t colour[256][3];
    for (int i = 0; i < 256; i++) {
        for (int c = 0; c < 3; c++) colour[i][c] = Level8(pal[3 * i + c]);
    }
    for (int r = top; r <= bottom; r++) {
        if (!dirty[r]) continue;
        const int row = r * PictureWidth;
        std::memcpy(shownPicture + row, VisiblePicture + row, PictureWidth);
        for (int i = row; i < row + PictureWidth; i++) {
            const uint8_t* c = colour[VisiblePicture[i]];
            uint8_t* p = rgba + 4 * i;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
        if (pointerX >= 0 && r >= pointerY && r < pointerY + PointerH) {
            const char* shape = pointerShape[r - pointerY];
            for (int x = 0; x < PointerW && pointerX + x < PictureWidth; x++) {
                if (shape[x] == ' ') continue;
                uint8_t* p = rgba + 4 * (row + pointerX + x);
                p[0] = p[1] = p[2] = shape[x] == 'o' ? 255 : 0;
            }
        }
    }
    web_show(rgba, top, bottom, pointerX >= 0);
}

// The pad buttons of the Gamepad API's standard layout as the controls of the window build's pad.
bool PadControlOf(int button, PadControl* control) {
    switch (button) {
        case 0: *control = PadControl::A; return true;
        case 1: *control = PadControl::B; return true;
        case 2: *control = PadControl::X; return true;
        case 3: *control = PadControl::Y; return true;
        case 8: *control = PadControl::Back; return true;
        case 9: *control = PadControl::Start; return true;
        case 12: *control = PadControl::PadUp; return true;
        case 13: *control = PadControl::PadDown; return true;
        case 14: *control = PadControl::PadLeft; return true;
        case 15: *control = PadControl::PadRight; return true;
        default: return false;
    }
}

// A key or pad button is held for at least this much program time before its release is
// delivered, so that a tap however short is seen by a game that polls its key flags once a frame
// (the mouse driver keeps a click until it is read by itself).
constexpr uint64_t MinPressNs = 40 * NsPerMs;
uint64_t keyDownAt[256], padDownAt[256];
uint8_t tapKey = 0;  // the key a tap on a tap target holds down, 0 for none
uint8_t padChoiceKey[256];  // the menu key a pad button holds down, 0 for none

// True when the release e must wait for its press to have been held long enough.
bool ReleaseTooSoon(int e) {
    const int data = e & 0xFFFF;
    const uint64_t now = MachineTimeNs();
    switch (e >> 16) {
        case 2: return now < keyDownAt[data & 0xFF] + MinPressNs;
        case 8: return now < padDownAt[data & 0xFF] + MinPressNs;
        default: return false;
    }
}

void Pump() {
    if (!videoUp) return;
    web_poll_pads();
    while (const int e = web_peek_event()) {
        if (ReleaseTooSoon(e)) break;  // it and what came after it wait for a later wait
        web_drop_event();
        const int data = e & 0xFFFF;
        PadControl control;
        switch (e >> 16) {
            case 1:
            case 2:
                if (e >> 16 == 1) keyDownAt[data & 0xFF] = MachineTimeNs();
                PostKey(e >> 16 == 1, (uint8_t)(data & 0x7F), (data & 0x80) != 0);
                break;
            case 3:
                PostMouseMove(data >> 8, data & 0xFF);
                break;
            case 4: {
                PostMouseButton(true);
                // A tap on a line of a menu is its key, held while the finger is.
                int x = 0, y = 0;
                ReadPointer(&x, &y);
                tapKey = TapKeyAt(y);
                if (tapKey) PostKey(true, tapKey, false);
                break;
            }
            case 5:
                PostMouseButton(false);
                if (tapKey) PostKey(false, tapKey, false);
                tapKey = 0;
                break;
            case 6:
                ReleaseAllKeys();
                PadReleaseAll();
                break;
            case 7:
            case 8: {
                const bool down = e >> 16 == 7;
                const int b = data & 0xFF;
                if (down) padDownAt[b] = MachineTimeNs();
                if (!PadControlOf(b, &control)) break;
                // On a menu, Jump and Start pick its main choice; the same key goes up again.
                if (down && (control == PadControl::A || control == PadControl::Start) && MainChoiceKey()) {
                    padChoiceKey[b] = MainChoiceKey();
                    PostKey(true, padChoiceKey[b], false);
                } else if (!down && padChoiceKey[b]) {
                    PostKey(false, padChoiceKey[b], false);
                    padChoiceKey[b] = 0;
                } else {
                    PadControlChanged(control, down);
                }
                break;
            }
            case 9:
                PadStickMoved(((data >> 8) - 128) * 258, ((data & 0xFF) - 128) * 258);
                break;
            case 10:
                PadReleaseAll();
                break;
            default:
                break;
        }
    }
}

// A display refresh: the picture to the canvas, the page's keyboard for a text screen, the pad's
// keys for a menu, and the events that came meanwhile.
void Refresh() {
    Present();
    if (TextEntry() != textEntryShown) {
        textEntryShown = TextEntry();
        web_text_entry(textEntryShown ? 1 : 0);
    }
    if ((MainChoiceKey() != 0) != menuShown) {
        menuShown = MainChoiceKey() != 0;
        web_menu_shown(menuShown ? 1 : 0);
    }
    Pump();
}

// Gives the browser the time until the next event: the page draws, its events queue and the
// sound plays meanwhile. Rounded up to whole milliseconds, the unit of the browser's timers.
void Sleep(uint64_t ns) {
    const uint64_t ms = (ns + NsPerMs - 1) / NsPerMs;
    emscripten_sleep(ms > 1000 ? 1000 : (unsigned)ms);
}

// ---- The speaker through Web Audio ----

constexpr int AudioBufferSamples = 1024;  // the page's sound buffer: 21 ms
bool audioUp = false;
SpeakerStream stream;
float audioOut[16384];
unsigned lastHz = 0;  // the tone asked for last, sounded when the sound starts

uint64_t WallNowNs() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A tone change at virtual time ns, placed where the next buffer will render the present.
void Tone(uint64_t ns, unsigned hz) {
    lastHz = hz;
    if (!audioUp) return;
    StreamTone(&stream, ns, hz, WallNowNs());
}

bool Open() {
    if (videoUp) return true;
    if (!web_open(HasOption("square") ? 1 : 0, HasOption("integer") ? 1 : 0)) return false;
    videoUp = true;
    shownAll = false;  // draw at once, whatever was shown before
    Present();
    SetRefreshWanted(RefreshWanted);
    return true;
}

void Close() {
    if (!videoUp) return;
    SetRefreshWanted(nullptr);
    web_close();
    audioUp = false;
    videoUp = false;
}

const DisplayBackend webBackend = {Open, Refresh, Pump, Sleep, Tone, Close};

}  // namespace

const DisplayBackend* WebBackend() { return &webBackend; }

}  // namespace platform

// The page's sound has started (after the first key or click): the tone asked for last sounds.
extern "C" EMSCRIPTEN_KEEPALIVE void RufoWebAudioStarted() {
    using namespace platform;
    StreamReset(&stream, AudioBufferSamples, WallNowNs());
    audioUp = true;
    if (lastHz) Tone(MachineTimeNs(), lastHz);
}

// The program time in milliseconds, for the page's checks of the pace against the wall clock.
extern "C" EMSCRIPTEN_KEEPALIVE double RufoWebProgramMs() { return (double)platform::MachineTimeMs(); }

// Renders the next count samples of the speaker for the page's sound; returns where they are.
extern "C" EMSCRIPTEN_KEEPALIVE float* RufoWebAudio(int count) {
    using namespace platform;
    if (count > (int)(sizeof audioOut / sizeof audioOut[0])) count = (int)(sizeof audioOut / sizeof audioOut[0]);
    StreamRender(&stream, audioOut, count, WallNowNs());
    return audioOut;
}
