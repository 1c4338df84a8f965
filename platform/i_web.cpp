// The browser page's backend (the WebAssembly build): the picture through the palette onto the
// page's canvas, shown at 4:3 with sharp pixels; the page's keys as set-1 scan codes and its
// mouse in picture pixels; the speaker through Web Audio. The only file that speaks to the page.
#include <emscripten.h>

#include <chrono>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/speaker.h"

// ---- The page side ----

// Finds the canvas (id "screen"), sizes it to the page at 4:3 (16:10 with --square, whole
// multiples with --integer), and queues the page's key, mouse and focus events as numbers for
// the program to read at its waits: 1 key down, 2 key up (set-1 code, bit 7 extended), 3 pointer
// moved (x * 256 + y), 4 button down, 5 button up, 6 focus lost. The first key or click starts the
// sound, as browsers require. Opened again after a close, it keeps what it set up the first time.
EM_JS(int, web_open, (int square, int integer), {
    if (Module.rufoWeb) return 1;  // opened before: the canvas and its listeners are in place
    const canvas = document.getElementById('screen');
    if (!canvas) return 0;
    canvas.width = 320;
    canvas.height = 200;
    const ctx = canvas.getContext('2d', {alpha: false});
    const queue = [];
    const web = {canvas: canvas, ctx: ctx, image: ctx.createImageData(320, 200), queue: queue,
                 audio: null, node: null};
    Module.rufoWeb = web;
    const fit = () => {
        const box = canvas.parentElement;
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
        Numpad3: 81, Numpad0: 82, NumpadDecimal: 83, IntlBackslash: 86, F11: 87,
        IntlRo: 115, IntlYen: 125, NumpadComma: 126,
        NumpadEnter: 128 + 28, ControlRight: 128 + 29, NumpadDivide: 128 + 53, AltRight: 128 + 56,
        Home: 128 + 71, ArrowUp: 128 + 72, PageUp: 128 + 73, ArrowLeft: 128 + 75,
        ArrowRight: 128 + 77, End: 128 + 79, ArrowDown: 128 + 80, PageDown: 128 + 81,
        Insert: 128 + 82, Delete: 128 + 83, MetaLeft: 128 + 91, MetaRight: 128 + 92,
        ContextMenu: 128 + 93, PrintScreen: 128 + 55, Pause: 128 + 69
    };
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
    const key = (down) => (e) => {
        const c = codes[e.code];
        if (c === undefined) return;
        e.preventDefault();
        if (down) web.startAudio();
        if (e.repeat) return;  // the keyboard layer makes the PC's own repeat
        queue.push((down ? 1 : 2) * 65536 + c);
    };
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));
    const at = (e) => {
        const r = canvas.getBoundingClientRect();
        let x = Math.floor((e.clientX - r.left) * 320 / r.width);
        let y = Math.floor((e.clientY - r.top) * 200 / r.height);
        x = Math.max(0, Math.min(319, x));
        y = Math.max(0, Math.min(199, y));
        queue.push(3 * 65536 + x * 256 + y);
    };
    canvas.addEventListener('mousemove', at);
    canvas.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        web.startAudio();
        at(e);
        queue.push(4 * 65536);
    });
    window.addEventListener('mouseup', (e) => {
        if (e.button !== 0) return;
        queue.push(5 * 65536);
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('blur', () => queue.push(6 * 65536));
    return 1;
});

// The next queued page event, 0 when there is none.
EM_JS(int, web_next_event, (), {
    const web = Module.rufoWeb;
    return web && web.queue.length ? web.queue.shift() : 0;
});

// Shows 320 x 200 RGBA pixels on the canvas; the system pointer is hidden while the program
// draws its own. The page time of the first picture is kept (firstShown) for the page's checks.
EM_JS(void, web_show, (const uint8_t* rgba, int pointerShown), {
    const web = Module.rufoWeb;
    if (!web.firstShown) web.firstShown = performance.now();
    web.image.data.set(HEAPU8.subarray(rgba, rgba + 256000));
    web.ctx.putImageData(web.image, 0, 0);
    web.canvas.style.cursor = pointerShown ? 'none' : 'default';
});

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
// What the canvas shows now, so that a refresh with nothing new costs nothing.
uint8_t shownPicture[PictureBytes];
uint8_t shownPalette[768];
int shownPointerX = -2, shownPointerY = -2;  // -1: no pointer shown; -2: nothing shown yet

// The pointer: a small arrow with its tip at the pointer position ('#' black, 'o' white), as the
// window draws it.
constexpr int PointerW = 8, PointerH = 14;
const char* const pointerShape[PointerH] = {
    "#       ", "##      ", "#o#     ", "#oo#    ", "#ooo#   ", "#oooo#  ", "#ooooo# ",
    "#oooooo#", "#ooo####", "#o#o#   ", "## #o#  ", "#   #o# ", "    #o# ", "     #  ",
};

void Present() {
    if (!videoUp) return;
    const uint8_t* pal = PaletteLevels();
    int pointerX = -1, pointerY = -1;
    if (PointerVisible()) ReadPointer(&pointerX, &pointerY);
    if (pointerX == shownPointerX && pointerY == shownPointerY && std::memcmp(shownPalette, pal, 768) == 0 &&
        std::memcmp(shownPicture, VisiblePicture, PictureBytes) == 0) {
        return;
    }
    shownPointerX = pointerX;
    shownPointerY = pointerY;
    std::memcpy(shownPalette, pal, 768);
    std::memcpy(shownPicture, VisiblePicture, PictureBytes);

    // The picture through the palette, 6-bit levels widened to 8 bits.
    uint8_t colour[256][3];
    for (int i = 0; i < 256; i++) {
        for (int c = 0; c < 3; c++) colour[i][c] = Level8(pal[3 * i + c]);
    }
    for (int i = 0; i < PictureBytes; i++) {
        const uint8_t* c = colour[VisiblePicture[i]];
        uint8_t* p = rgba + 4 * i;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }
    if (pointerX >= 0) {
        for (int y = 0; y < PointerH && pointerY + y < PictureHeight; y++) {
            for (int x = 0; x < PointerW && pointerX + x < PictureWidth; x++) {
                const char s = pointerShape[y][x];
                if (s == ' ') continue;
                uint8_t* p = rgba + 4 * ((pointerY + y) * PictureWidth + pointerX + x);
                p[0] = p[1] = p[2] = s == 'o' ? 255 : 0;
            }
        }
    }
    web_show(rgba, pointerX >= 0);
}

void Pump() {
    if (!videoUp) return;
    while (const int e = web_next_event()) {
        const int data = e & 0xFFFF;
        switch (e >> 16) {
            case 1:
            case 2:
                PostKey(e >> 16 == 1, (uint8_t)(data & 0x7F), (data & 0x80) != 0);
                break;
            case 3:
                PostMouseMove(data >> 8, data & 0xFF);
                break;
            case 4:
            case 5:
                PostMouseButton(e >> 16 == 4);
                break;
            case 6:
                ReleaseAllKeys();
                break;
            default:
                break;
        }
    }
}

// A display refresh: the picture to the canvas, and the events that came meanwhile.
void Refresh() {
    Present();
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
    shownPointerX = shownPointerY = -2;  // draw at once, whatever was shown before
    Present();
    return true;
}

void Close() {
    if (!videoUp) return;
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
