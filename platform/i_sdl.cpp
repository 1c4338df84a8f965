// The SDL2 window backend: shows the picture in the shape it had on a PC monitor with sharp
// pixels, turns SDL's keyboard and mouse into the PC's scan codes and pointer, and sounds the
// speaker through an audio device. The only file of the project that includes SDL.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/scaler.h"
#include "platform/settings.h"
#include "platform/snapshot.h"
#include "platform/speaker.h"
#include "platform/window_away.h"

// Last: its X headers define short names (None, AnyKey) that the platform's headers use.
#include <SDL_syswm.h>

namespace platform {

namespace {

// Keeps standard error quiet while the libraries under SDL probe for devices: they print their
// own complaints there, and the program says in one line what it does instead.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved < 0) return;
        dup2(saved, 2);
        close(saved);
    }
};

// Starts SDL's video under the C locale. With the video SDL opens the X input method, which reads
// the compose table of the locale the environment names: for a UTF-8 locale half a megabyte of
// text, about 10 ms of the start. The program takes raw keys only and never composes text, so
// the C locale's small table serves it as well. The environment is as it was afterwards.
int StartVideo() {
    char saved[256];
    const char* given = std::getenv("LC_ALL");
    const bool had = given != nullptr;
    const bool keep = had && std::strlen(given) >= sizeof saved;  // too long to put back: left alone
    if (had && !keep) std::snprintf(saved, sizeof saved, "%s", given);
    if (!keep) setenv("LC_ALL", "C", 1);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);  // the events come with it
    if (!keep && had) setenv("LC_ALL", saved, 1);
    else if (!keep) unsetenv("LC_ALL");
    return started;
}

// The program's name: the last part of argv[0].
const char* ProgramName() {
    const char* name = ProgramArg(0);
    if (!name || !*name) return "program";
    const char* slash = std::strrchr(name, '/');
    return slash && slash[1] ? slash + 1 : name;
}

// ---- Scan codes: SDL's scancodes are USB usages; the PC wants set-1 make codes ----

struct KeyMap {
    SDL_Scancode sdl;
    uint8_t code;
    bool extended;
};

const KeyMap keyMap[] = {
    {SDL_SCANCODE_ESCAPE, 1, false},
    {SDL_SCANCODE_1, 2, false}, {SDL_SCANCODE_2, 3, false}, {SDL_SCANCODE_3, 4, false},
    {SDL_SCANCODE_4, 5, false}, {SDL_SCANCODE_5, 6, false}, {SDL_SCANCODE_6, 7, false},
    {SDL_SCANCODE_7, 8, false}, {SDL_SCANCODE_8, 9, false}, {SDL_SCANCODE_9, 10, false},
    {SDL_SCANCODE_0, 11, false}, {SDL_SCANCODE_MINUS, 12, false}, {SDL_SCANCODE_EQUALS, 13, false},
    {SDL_SCANCODE_BACKSPACE, 14, false}, {SDL_SCANCODE_TAB, 15, false},
    {SDL_SCANCODE_Q, 16, false}, {SDL_SCANCODE_W, 17, false}, {SDL_SCANCODE_E, 18, false},
    {SDL_SCANCODE_R, 19, false}, {SDL_SCANCODE_T, 20, false}, {SDL_SCANCODE_Y, 21, false},
    {SDL_SCANCODE_U, 22, false}, {SDL_SCANCODE_I, 23, false}, {SDL_SCANCODE_O, 24, false},
    {SDL_SCANCODE_P, 25, false}, {SDL_SCANCODE_LEFTBRACKET, 26, false},
    {SDL_SCANCODE_RIGHTBRACKET, 27, false}, {SDL_SCANCODE_RETURN, 28, false},
    {SDL_SCANCODE_LCTRL, 29, false},
    {SDL_SCANCODE_A, 30, false}, {SDL_SCANCODE_S, 31, false}, {SDL_SCANCODE_D, 32, false},
    {SDL_SCANCODE_F, 33, false}, {SDL_SCANCODE_G, 34, false}, {SDL_SCANCODE_H, 35, false},
    {SDL_SCANCODE_J, 36, false}, {SDL_SCANCODE_K, 37, false}, {SDL_SCANCODE_L, 38, false},
    {SDL_SCANCODE_SEMICOLON, 39, false}, {SDL_SCANCODE_APOSTROPHE, 40, false},
    {SDL_SCANCODE_GRAVE, 41, false}, {SDL_SCANCODE_LSHIFT, 42, false},
    {SDL_SCANCODE_BACKSLASH, 43, false}, {SDL_SCANCODE_NONUSHASH, 43, false},
    {SDL_SCANCODE_Z, 44, false}, {SDL_SCANCODE_X, 45, false}, {SDL_SCANCODE_C, 46, false},
    {SDL_SCANCODE_V, 47, false}, {SDL_SCANCODE_B, 48, false}, {SDL_SCANCODE_N, 49, false},
    {SDL_SCANCODE_M, 50, false}, {SDL_SCANCODE_COMMA, 51, false}, {SDL_SCANCODE_PERIOD, 52, false},
    {SDL_SCANCODE_SLASH, 53, false}, {SDL_SCANCODE_RSHIFT, 54, false},
    {SDL_SCANCODE_KP_MULTIPLY, 55, false}, {SDL_SCANCODE_LALT, 56, false},
    {SDL_SCANCODE_SPACE, 57, false}, {SDL_SCANCODE_CAPSLOCK, 58, false},
    {SDL_SCANCODE_F1, 59, false}, {SDL_SCANCODE_F2, 60, false}, {SDL_SCANCODE_F3, 61, false},
    {SDL_SCANCODE_F4, 62, false}, {SDL_SCANCODE_F5, 63, false}, {SDL_SCANCODE_F6, 64, false},
    {SDL_SCANCODE_F7, 65, false}, {SDL_SCANCODE_F8, 66, false}, {SDL_SCANCODE_F9, 67, false},
    {SDL_SCANCODE_F10, 68, false}, {SDL_SCANCODE_NUMLOCKCLEAR, 69, false},
    {SDL_SCANCODE_SCROLLLOCK, 70, false},
    {SDL_SCANCODE_KP_7, 71, false}, {SDL_SCANCODE_KP_8, 72, false}, {SDL_SCANCODE_KP_9, 73, false},
    {SDL_SCANCODE_KP_MINUS, 74, false}, {SDL_SCANCODE_KP_4, 75, false},
    {SDL_SCANCODE_KP_5, 76, false}, {SDL_SCANCODE_KP_6, 77, false},
    {SDL_SCANCODE_KP_PLUS, 78, false}, {SDL_SCANCODE_KP_1, 79, false},
    {SDL_SCANCODE_KP_2, 80, false}, {SDL_SCANCODE_KP_3, 81, false},
    {SDL_SCANCODE_KP_0, 82, false}, {SDL_SCANCODE_KP_PERIOD, 83, false},
    {SDL_SCANCODE_SYSREQ, 84, false},  // Alt with Print Screen
    {SDL_SCANCODE_NONUSBACKSLASH, 86, false},
    {SDL_SCANCODE_F11, 87, false},  // F12 is the window's screenshot key
    // Keys of Japanese and Brazilian keyboards.
    {SDL_SCANCODE_INTERNATIONAL2, 112, false}, {SDL_SCANCODE_INTERNATIONAL1, 115, false},
    {SDL_SCANCODE_INTERNATIONAL4, 121, false}, {SDL_SCANCODE_INTERNATIONAL5, 123, false},
    {SDL_SCANCODE_INTERNATIONAL3, 125, false}, {SDL_SCANCODE_KP_COMMA, 126, false},
    // The extended keys, sent after the 224 prefix.
    {SDL_SCANCODE_KP_ENTER, 28, true}, {SDL_SCANCODE_RCTRL, 29, true},
    {SDL_SCANCODE_KP_DIVIDE, 53, true}, {SDL_SCANCODE_RALT, 56, true},
    {SDL_SCANCODE_HOME, 71, true}, {SDL_SCANCODE_UP, 72, true}, {SDL_SCANCODE_PAGEUP, 73, true},
    {SDL_SCANCODE_LEFT, 75, true}, {SDL_SCANCODE_RIGHT, 77, true}, {SDL_SCANCODE_END, 79, true},
    {SDL_SCANCODE_DOWN, 80, true}, {SDL_SCANCODE_PAGEDOWN, 81, true},
    {SDL_SCANCODE_INSERT, 82, true}, {SDL_SCANCODE_DELETE, 83, true},
    {SDL_SCANCODE_LGUI, 91, true}, {SDL_SCANCODE_RGUI, 92, true},
    {SDL_SCANCODE_APPLICATION, 93, true},
    // Keys whose byte sequences the keyboard layer builds itself.
    {SDL_SCANCODE_PRINTSCREEN, PrintScreenKeyCode, true},
    {SDL_SCANCODE_PAUSE, PauseKeyCode, true},
};

// Set-1 code of each SDL scancode (0 none), bit 7 for the extended keys.
uint8_t scanTable[SDL_NUM_SCANCODES];

void BuildScanTable() {
    std::memset(scanTable, 0, sizeof scanTable);
    for (const KeyMap& k : keyMap) scanTable[k.sdl] = static_cast<uint8_t>(k.code | (k.extended ? 0x80 : 0));
}

// ---- The picture on the window ----

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* pictureTexture = nullptr;  // 320 x 200, the picture through the palette
SDL_Texture* scaledTexture = nullptr;   // the picture enlarged by whole multiples
SDL_Texture* pointerTexture = nullptr;  // the mouse pointer's arrow
int scaledW = 0, scaledH = 0;
bool videoUp = false;
bool videoStarted = false;  // SDL's video is up (the display check leaves it up for the window)
bool audioKept = false;     // SDL's audio is up with no device open (a failed open)
bool fullscreen = false;
bool systemCursorShown = true;
bool enterConsumed = false;  // the Enter of Alt+Enter went to the window; so will its release
bool consumed[SDL_NUM_SCANCODES];  // keys whose press went to the window; so will their release
uint32_t pixels[PictureBytes];
// What the window shows now, so that a refresh with nothing new costs nothing.
uint8_t shownPicture[PictureBytes];
uint8_t shownPalette[768];
RowColours shownColours;  // the colours of each row of shownPicture
int shownPointerX = -1, shownPointerY = -1;  // -1: no pointer shown
int shownOutW = 0, shownOutH = 0;
bool redrawNeeded = true;  // the window needs drawing whatever it shows (exposed, resized)
Uint32 titleMessageEnd = 0;  // SDL ticks when the title's message goes; 0 while none is shown

// Window scaling chosen by the options.
bool integerScaling = false;
bool squarePixels = false;

// Where the picture lands in the window's drawable area, and by how much it was enlarged with
// nearest neighbour before the last (smooth) step.
ScaleLayout layout = {0, 0, PictureWidth, PictureHeight, 1, 1};

// The layout's place as SDL's rectangle.
SDL_Rect LayoutRect() { return SDL_Rect{layout.x, layout.y, layout.w, layout.h}; }

// The pointer: a small arrow with its tip at the pointer position ('#' black, 'o' white).
constexpr int PointerW = 8, PointerH = 14;
const char* const pointerShape[PointerH] = {
    "#       ",
    "##      ",
    "#o#     ",
    "#oo#    ",
    "#ooo#   ",
    "#oooo#  ",
    "#ooooo# ",
    "#oooooo#",
    "#ooo####",
    "#o#o#   ",
    "## #o#  ",
    "#   #o# ",
    "    #o# ",
    "     #  ",
};

bool CreatePointerTexture() {
    uint32_t shape[PointerW * PointerH];
    for (int y = 0; y < PointerH; y++) {
        for (int x = 0; x < PointerW; x++) {
            const char c = pointerShape[y][x];
            shape[y * PointerW + x] = c == '#' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0x00000000u;
        }
    }
    pointerTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       PointerW, PointerH);
    if (!pointerTexture) return false;
    SDL_UpdateTexture(pointerTexture, nullptr, shape, PointerW * 4);
    SDL_SetTextureBlendMode(pointerTexture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(pointerTexture, SDL_ScaleModeNearest);
    return true;
}

bool CreateTextures() {
    pictureTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, PictureWidth, PictureHeight);
    if (!pictureTexture) return false;
    SDL_SetTextureScaleMode(pictureTexture, SDL_ScaleModeNearest);
    return CreatePointerTexture();
}

void DestroyTextures() {
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    if (pictureTexture) SDL_DestroyTexture(pictureTexture);
    if (pointerTexture) SDL_DestroyTexture(pointerTexture);
    scaledTexture = pictureTexture = pointerTexture = nullptr;
    scaledW = scaledH = 0;
}

// The intermediate texture of the whole-multiple enlargement, made again when its size changes.
bool EnsureScaledTexture(int w, int h) {
    if (scaledTexture && scaledW == w && scaledH == h) return true;
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scaledTexture) {
        scaledW = scaledH = 0;
        return false;
    }
    scaledW = w;
    scaledH = h;
    return true;
}

void UpdateSystemCursor() {
    const bool show = !fullscreen && !PointerVisible();
    if (show != systemCursorShown) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
        systemCursorShown = show;
    }
}

unsigned shownIcon = 0;  // the serial of the icon the window has

// Gives the window the program's icon when it has set a new one.
void ShowIcon() {
    unsigned serial = 0;
    const uint8_t* rgba = WindowIcon(&serial);
    if (!rgba || serial == shownIcon) return;
    shownIcon = serial;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), 16, 16, 32, 16 * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// ---- Drawing straight into the window's surface, when SDL would draw in software ----

// Without a graphics device the window is drawn here rather than through SDL's software
// renderer: the same two steps (whole multiples, then a smooth last step) done once into the
// window's own pixels, only for the rows that changed, and only those rows sent to the display.
bool surfaceMode = false;

Scaler scaler;

// The picture rows r0..r1 into the window's surface, the whole window when whole.
bool PresentSurface(bool whole, int r0, int r1) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || layout.w > MaxScaledSize ||
        layout.h > MaxScaledSize || layout.x + layout.w > surface->w || layout.y + layout.h > surface->h)
        return false;
    if (PrepareScaler(&scaler, layout)) whole = true;
    int y0 = 0, y1 = layout.h - 1;
    if (!whole) WindowRowsShowing(scaler, r0, r1, &y0, &y1);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (whole) {
        // Black around the picture; the picture's own place is drawn below.
        const SDL_Rect border[4] = {{0, 0, surface->w, layout.y},
                                    {0, layout.y + layout.h, surface->w, surface->h - layout.y - layout.h},
                                    {0, layout.y, layout.x, layout.h},
                                    {layout.x + layout.w, layout.y, surface->w - layout.x - layout.w, layout.h}};
        for (const SDL_Rect& r : border)
            if (r.w > 0 && r.h > 0) SDL_FillRect(surface, &r, 0xFF000000u);
    }
    uint8_t* topLeft = static_cast<uint8_t*>(surface->pixels) + (size_t)layout.y * surface->pitch + layout.x * 4;
    ScaleRows(&scaler, pixels, topLeft, (size_t)surface->pitch, y0, y1);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window);
    } else if (y1 >= y0) {
        SDL_Rect band = {layout.x, layout.y + y0, layout.w, y1 - y0 + 1};
        SDL_UpdateWindowSurfaceRects(window, &band, 1);
    }
    return true;
}

// The drawable size of the window in pixels.
void OutputSize(int* w, int* h) {
    *w = *h = 0;
    if (renderer) SDL_GetRendererOutputSize(renderer, w, h);
    else SDL_GetWindowSizeInPixels(window, w, h);
}

// The pointer's arrow over the picture's pixels (the window's own drawing puts it there; the
// renderer draws it as a texture of its own).
void DrawPointerOver(int px, int py) {
    for (int y = 0; y < PointerH; y++) {
        if (py + y < 0 || py + y >= PictureHeight) continue;
        for (int x = 0; x < PointerW; x++) {
            if (px + x < 0 || px + x >= PictureWidth) continue;
            const char c = pointerShape[y][x];
            if (c != ' ') pixels[(py + y) * PictureWidth + px + x] = c == '#' ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
}

// Widens picture rows lo..hi of the pointer's rows at py into the changed range r0..r1.
void TakeRows(int py, int* r0, int* r1) {
    if (py < 0) return;
    const int lo = py, hi = py + PointerH - 1 < PictureHeight - 1 ? py + PointerH - 1 : PictureHeight - 1;
    if (lo < *r0) *r0 = lo;
    if (hi > *r1) *r1 = hi;
}

void Present() {
    if (!videoUp) return;
    SettlePicture();
    ShowIcon();

    const uint8_t* pal = PaletteLevels();
    int outW = 0, outH = 0;
    OutputSize(&outW, &outH);
    int pointerX = -1, pointerY = -1;
    if (PointerVisible()) ReadPointer(&pointerX, &pointerY);
    const bool whole = redrawNeeded || outW != shownOutW || outH != shownOutH;
    // A new palette redraws only the rows that show a colour it changed.
    static uint32_t colour[256];
    bool recoloured[256] = {};
    bool anyRecoloured = false;
    if (whole || std::memcmp(shownPalette, pal, 768) != 0) anyRecoloured = Recolour(pal, colour, recoloured);
    int r0 = 0, r1 = PictureHeight - 1;  // the picture rows to draw again
    if (!whole) {
        ChangedRows(shownPicture, VisiblePicture, shownColours, recoloured, anyRecoloured, &r0, &r1);
        if (pointerX != shownPointerX || pointerY != shownPointerY) {
            TakeRows(shownPointerY, &r0, &r1);
            TakeRows(pointerY, &r0, &r1);
        }
        if (r1 < 0) {
            std::memcpy(shownPalette, pal, 768);  // a change of colours no pixel shows
            return;
        }
    }
    redrawNeeded = false;
    shownOutW = outW;
    shownOutH = outH;
    shownPointerX = pointerX;
    shownPointerY = pointerY;
    std::memcpy(shownPalette, pal, 768);
    std::memcpy(shownPicture + r0 * PictureWidth, VisiblePicture + r0 * PictureWidth,
                (size_t)(r1 - r0 + 1) * PictureWidth);
    NoteRowColours(&shownColours, shownPicture, r0, r1);

    // The picture through the palette (its 6-bit levels widened to 8 bits above).
    for (int i = r0 * PictureWidth; i < (r1 + 1) * PictureWidth; i++) pixels[i] = colour[VisiblePicture[i]];

    layout = ComputeLayout(outW, outH, integerScaling, squarePixels);
    if (surfaceMode) {
        if (pointerX >= 0) DrawPointerOver(pointerX, pointerY);
        if (!PresentSurface(whole, r0, r1)) redrawNeeded = true;
        UpdateSystemCursor();
        return;
    }
    SDL_Rect band = {0, r0, PictureWidth, r1 - r0 + 1};
    SDL_UpdateTexture(pictureTexture, &band, pixels + r0 * PictureWidth, PictureWidth * 4);
    const int w = PictureWidth * layout.mx, h = PictureHeight * layout.my;

    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (EnsureScaledTexture(w, h)) {
        // Step one: sharp enlargement by whole multiples, with the pointer over it.
        SDL_SetRenderTarget(renderer, scaledTexture);
        SDL_RenderCopy(renderer, pictureTexture, nullptr, nullptr);
        if (pointerX >= 0) {
            SDL_Rect r = {pointerX * layout.mx, pointerY * layout.my, PointerW * layout.mx,
                          PointerH * layout.my};
            SDL_RenderCopy(renderer, pointerTexture, nullptr, &r);
        }
        SDL_SetRenderTarget(renderer, nullptr);
        // Step two: smooth only the last, fractional step to the window.
        const bool exact = layout.w == w && layout.h == h;
        SDL_SetTextureScaleMode(scaledTexture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        const SDL_Rect dest = LayoutRect();
        SDL_RenderCopy(renderer, scaledTexture, nullptr, &dest);
    } else {
        // No intermediate texture: one nearest-neighbour step straight to the window.
        const SDL_Rect dest = LayoutRect();
        SDL_RenderCopy(renderer, pictureTexture, nullptr, &dest);
        if (pointerX >= 0) {
            SDL_Rect r = {layout.x + pointerX * layout.w / PictureWidth, layout.y + pointerY * layout.h / PictureHeight,
                          PointerW * layout.w / PictureWidth, PointerH * layout.h / PictureHeight};
            SDL_RenderCopy(renderer, pointerTexture, nullptr, &r);
        }
    }
    SDL_RenderPresent(renderer);
    UpdateSystemCursor();
}

void Pump();

// True when a refresh now would show something new: the clock lets an idle wait sleep through
// the refreshes that would not. A title message asks for every refresh until it goes.
bool RefreshWanted() {
    if (!videoUp) return false;
    // A picture owed (drawn only when looked at) comes with the refresh: it counts as new.
    if (redrawNeeded || titleMessageEnd != 0 || OwedPicture) return true;
    unsigned serial = 0;
    if (WindowIcon(&serial) && serial != shownIcon) return true;
    int outW = 0, outH = 0;
    OutputSize(&outW, &outH);
    if (outW != shownOutW || outH != shownOutH) return true;
    int pointerX = -1, pointerY = -1;
    if (PointerVisible()) ReadPointer(&pointerX, &pointerY);
    if (pointerX != shownPointerX || pointerY != shownPointerY) return true;
    return std::memcmp(shownPalette, PaletteLevels(), 768) != 0 ||
           std::memcmp(shownPicture, VisiblePicture, PictureBytes) != 0;
}

// A display refresh: the picture to the window, and the events that came meanwhile (so that
// a program that never needs to sleep still hears its keyboard).
void Refresh() {
    Present();
    Pump();
}

// Window coordinates (points) to picture pixels through the current layout.
void WindowToPicture(int wx, int wy, int* px, int* py) {
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window, &winW, &winH);
    OutputSize(&outW, &outH);
    if (winW < 1) winW = 1;
    if (winH < 1) winH = 1;
    // Drawable pixels at the centre of the point.
    const double ox = (wx + 0.5) * outW / winW, oy = (wy + 0.5) * outH / winH;
    int x = (int)std::floor((ox - layout.x) * PictureWidth / layout.w);
    int y = (int)std::floor((oy - layout.y) * PictureHeight / layout.h);
    *px = x < 0 ? 0 : x > PictureWidth - 1 ? PictureWidth - 1 : x;
    *py = y < 0 ? 0 : y > PictureHeight - 1 ? PictureHeight - 1 : y;
}

void ToggleFullscreen() {
    fullscreen = !fullscreen;
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        fullscreen = !fullscreen;
    }
    redrawNeeded = true;
    UpdateSystemCursor();
    if (Settings.fullscreen != fullscreen) {
        Settings.fullscreen = fullscreen;
        SaveSettings();
    }
}

// ---- The window's title: the program's, or for a moment a message after it ----

constexpr Uint32 TitleMessageMs = 2500;

void ShowTitleMessage(const char* message) {
    char title[512];
    std::snprintf(title, sizeof title, "%s - %s", ProgramTitle(), message);
    SDL_SetWindowTitle(window, title);
    titleMessageEnd = SDL_GetTicks() + TitleMessageMs;
    if (titleMessageEnd == 0) titleMessageEnd = 1;
}

// Puts the program's own title back once a message has been shown long enough.
void ExpireTitleMessage() {
    if (titleMessageEnd == 0 || !SDL_TICKS_PASSED(SDL_GetTicks(), titleMessageEnd)) return;
    titleMessageEnd = 0;
    SDL_SetWindowTitle(window, ProgramTitle());
}

// ---- Volume and mute, the window's own keys ----

void SetOutputGain();

// The volume as the title shows it.
void ShowVolume() {
    char message[64];
    if (Settings.mute) std::snprintf(message, sizeof message, "sound muted");
    else std::snprintf(message, sizeof message, "volume %d", Settings.volume);
    ShowTitleMessage(message);
}

// Mute on or off, or the volume a step of 10 down (-1) or up (+1).
void ChangeVolume(int step) {
    if (step == 0) {
        Settings.mute = !Settings.mute;
    } else {
        int v = Settings.volume + 10 * step;
        v = v < 0 ? 0 : v > 100 ? 100 : v;
        Settings.volume = static_cast<uint8_t>(v);
        Settings.mute = false;
    }
    SetOutputGain();
    ShowVolume();
    SaveSettings();
}

// The window's key for sound: 0 mute, -1 down, +1 up; false for a key that is not one.
// Alt with M, minus and plus (the keypad's too), and the keyboard's own sound keys.
bool VolumeKey(const SDL_KeyboardEvent& k, int* step) {
    const SDL_Scancode sc = k.keysym.scancode;
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    if (sc == SDL_SCANCODE_MUTE || sc == SDL_SCANCODE_AUDIOMUTE || (alt && sc == SDL_SCANCODE_M)) *step = 0;
    else if (sc == SDL_SCANCODE_VOLUMEDOWN || (alt && (sc == SDL_SCANCODE_MINUS || sc == SDL_SCANCODE_KP_MINUS)))
        *step = -1;
    else if (sc == SDL_SCANCODE_VOLUMEUP || (alt && (sc == SDL_SCANCODE_EQUALS || sc == SDL_SCANCODE_KP_PLUS)))
        *step = 1;
    else return false;
    return true;
}

// F12: the picture as the next numbered PNG in the current directory.
void SaveScreenshot() {
    char name[256];
    char message[300];
    if (SaveNumberedScreenshot(ProgramName(), name, sizeof name)) {
        std::fprintf(stderr, "%s: screenshot %s\n", ProgramName(), name);
        std::snprintf(message, sizeof message, "screenshot %s", name);
    } else {
        std::fprintf(stderr, "%s: cannot write a screenshot in the current directory\n", ProgramName());
        std::snprintf(message, sizeof message, "cannot write a screenshot");
    }
    ShowTitleMessage(message);
}

void HandleKey(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Scancode sc = k.keysym.scancode;
    if (sc == SDL_SCANCODE_F12) {
        if (down && !k.repeat) SaveScreenshot();
        return;
    }
    const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    if (enter && down && (k.keysym.mod & KMOD_ALT)) {
        if (!k.repeat) ToggleFullscreen();
        enterConsumed = true;
        return;
    }
    if (enter && !down && enterConsumed) {
        enterConsumed = false;
        return;
    }
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    int step = 0;
    if (down && VolumeKey(k, &step)) {
        if (!k.repeat) ChangeVolume(step);
        consumed[sc] = true;
        return;
    }
    if (!down && consumed[sc]) {
        consumed[sc] = false;
        return;
    }
    if (k.repeat) return;  // the keyboard layer makes the PC's own repeat
    const uint8_t m = scanTable[sc];
    if (m == 0) return;
    PostKey(down, m & 0x7F, (m & 0x80) != 0);
}

// ---- Game controllers: opened as they are plugged in, their controls sent as keys ----

bool padsUp = false;
int16_t stickX = 0, stickY = 0;

bool PadControlOf(uint8_t button, PadControl* control) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: *control = PadControl::PadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: *control = PadControl::PadRight; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: *control = PadControl::PadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: *control = PadControl::PadDown; return true;
        case SDL_CONTROLLER_BUTTON_A: *control = PadControl::A; return true;
        case SDL_CONTROLLER_BUTTON_B: *control = PadControl::B; return true;
        case SDL_CONTROLLER_BUTTON_X: *control = PadControl::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: *control = PadControl::Y; return true;
        case SDL_CONTROLLER_BUTTON_START: *control = PadControl::Start; return true;
        case SDL_CONTROLLER_BUTTON_BACK: *control = PadControl::Back; return true;
        default: return false;
    }
}

void OpenPads() {
    QuietStderr quiet;
    padsUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void ClosePads() {
    if (!padsUp) return;
    PadReleaseAll();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padsUp = false;
}

void HandlePadEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
                SDL_GameControllerClose(pad);
            }
            stickX = stickY = 0;
            PadReleaseAll();
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadControl control;
            if (PadControlOf(e.cbutton.button, &control)) {
                PadControlChanged(control, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickX = e.caxis.value;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stickY = e.caxis.value;
            PadStickMoved(stickX, stickY);
            break;
        default:
            break;
    }
}

void PauseAudioWhileHeld();

uint64_t WallNowNs();

// ---- Looking for events ----

// A look (SDL_PumpEvents) reads every source of events: the display's connection, the game
// controllers and their plugging, the signals, SDL's own timed work (a focus change it holds
// back a moment). It costs a dozen system calls, and SDL's own wait makes two looks before it
// sleeps. On X the window's wait watches the display's connection itself: a wait that ends
// with nothing on it needs no look for the display, and the other sources are looked at every
// LookEveryNs (SDL's own wait looked at them only as a wait began, up to a second apart). With
// a controller plugged in SDL's own wait is used, which looks at it every millisecond.
constexpr uint64_t LookEveryNs = 50 * NsPerMs;
uint64_t lastLookNs = 0;   // the wall time of the last look
uint64_t quietAtNs = 0;    // the wall time the display's connection was last seen with nothing new
bool lookOwed = false;     // the display's connection (or a signal) brought something: look now

// The X display's connection when the window is on X, for the wait to watch.
Display* xDisplay = nullptr;
int xConnection = -1;

void WatchDisplayConnection() {
    xDisplay = nullptr;
    xConnection = -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    xDisplay = info.info.x11.display;
    xConnection = ConnectionNumber(xDisplay);
}

void Pump() {
    if (!videoUp) return;
    // One look, then the events it brought (SDL_PollEvent would look again for each). Several
    // waits often come within a millisecond (a sleep, the refresh after it, the next step):
    // within a millisecond of the display's connection last seen quiet, and within LookEveryNs
    // of the last look, only the events SDL holds are taken.
    const uint64_t now = WallNowNs();
    if (lookOwed || now - quietAtNs >= NsPerMs || now - lastLookNs >= LookEveryNs) {
        SDL_PumpEvents();
        lastLookNs = quietAtNs = now;
        lookOwed = false;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
            case SDL_QUIT:
                RequestQuit();
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(e.key);
                break;
            case SDL_MOUSEMOTION: {
                int x = 0, y = 0;
                WindowToPicture(e.motion.x, e.motion.y, &x, &y);
                PostMouseMove(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    int x = 0, y = 0;
                    WindowToPicture(e.button.x, e.button.y, &x, &y);
                    PostMouseMove(x, y);
                    PostMouseButton(e.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // Without the focus no controller events come either: let go of the pad too.
                        PadReleaseAll();
                        ReleaseAllKeys();
                        enterConsumed = false;
                        std::memset(consumed, 0, sizeof consumed);
                        WindowChanged(WindowChange::FocusLost);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: WindowChanged(WindowChange::FocusGained); break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: WindowChanged(WindowChange::Minimised); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN: WindowChanged(WindowChange::Restored); break;
                    default: break;
                }
                redrawNeeded = true;  // exposed, resized, shown again: draw at the next refresh
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                HandlePadEvent(e);
                break;
            case SDL_RENDER_TARGETS_RESET:
                redrawNeeded = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                DestroyTextures();
                if (renderer) CreateTextures();
                redrawNeeded = true;
                break;
            default:
                break;
        }
    }
    ExpireTitleMessage();
    PauseAudioWhileHeld();
}

// Waits up to ns, returning early when an OS event arrives (it stays queued for Pump). Inside
// an interrupt handler nothing is delivered, so there it is a plain sleep. The wait is rounded
// up to whole milliseconds, SDL's unit: one wake an event, at most a millisecond late, rather
// than a second short sleep for the remainder. On X it watches the display's connection itself
// (see LookEveryNs).
void Sleep(uint64_t ns) {
    if (!videoUp || InInterrupt()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
        return;
    }
    const uint64_t ms = (ns + NsPerMs - 1) / NsPerMs;
    const int timeout = ms > 1000 ? 1000 : (int)ms;
    if (!xDisplay || SDL_NumJoysticks() > 0) {
        SDL_WaitEventTimeout(nullptr, timeout);
        lastLookNs = quietAtNs = WallNowNs();  // SDL looked as the wait ended
        lookOwed = false;
        return;
    }
    // Events SDL holds, or Xlib has read already (while it waited for a reply), are not on
    // the connection: the wait ends at once. XPending also sends what the window has asked.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XPending(xDisplay) > 0) {
        lookOwed = true;
        return;
    }
    pollfd watch = {xConnection, POLLIN, 0};
    const int ready = poll(&watch, 1, timeout);
    if (ready != 0) lookOwed = true;  // something to read, or a signal (SDL turns it into an event)
    else quietAtNs = WallNowNs();
}

// ---- The speaker through the audio device ----

SDL_AudioDeviceID audioDevice = 0;
constexpr int AudioBufferSamples = 512;  // 10.7 ms: a change reaches the sound in about two
SpeakerStream stream;                    // shared with the audio thread under the device's lock

uint64_t WallNowNs() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float outputGain = 1;  // the volume, shared with the audio thread under the device's lock
bool audioPaused = false;  // the device is stopped while program time stands still

void AudioCallback(void*, Uint8* stream_, int len) {
    float* out = reinterpret_cast<float*>(stream_);
    const int count = len / (int)sizeof(float);
    StreamRender(&stream, out, count, WallNowNs());
    if (outputGain != 1)
        for (int i = 0; i < count; ++i) out[i] *= outputGain;
}

// The volume and mute of the settings into the sound.
void SetOutputGain() {
    const float gain = Settings.mute ? 0.0f : Settings.volume / 100.0f;
    if (!audioDevice) {
        outputGain = gain;
        return;
    }
    SDL_LockAudioDevice(audioDevice);
    outputGain = gain;
    SDL_UnlockAudioDevice(audioDevice);
}

// While program time stands still the device stops where it is: the sound, like the program,
// goes on from the same sample.
void PauseAudioWhileHeld() {
    if (!audioDevice || TimeHeld() == audioPaused) return;
    audioPaused = TimeHeld();
    SDL_PauseAudioDevice(audioDevice, audioPaused ? 1 : 0);
}

// A tone change at virtual time ns, placed one buffer ahead of the sound.
void Tone(uint64_t ns, unsigned hz) {
    if (!audioDevice) return;
    SDL_LockAudioDevice(audioDevice);
    StreamTone(&stream, ns, hz, WallNowNs());
    SDL_UnlockAudioDevice(audioDevice);
}

// Opens the audio device and starts it; false when there is none.
bool OpenAudioDevice() {
    if (!audioKept && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioKept = false;
    StreamReset(&stream, AudioBufferSamples, WallNowNs());
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = SpeakerSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = AudioBufferSamples;
    want.callback = AudioCallback;
    SDL_AudioSpec have;
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audioDevice) {
        // Stopping the audio part now would wait up to 100 ms for the driver's device watch to
        // notice; it is left up and goes with the process (QuitSdl).
        audioKept = true;
        return false;
    }
    SetOutputGain();
    audioPaused = false;
    SDL_PauseAudioDevice(audioDevice, 0);
    return true;
}

// The sound: without a device the program says so in one line and plays on silently.
void OpenAudio() {
    bool opened = false;
    {
        QuietStderr quiet;
        opened = OpenAudioDevice();
    }
    if (!opened) std::fprintf(stderr, "%s: no sound device; playing without sound\n", ProgramName());
}

void CloseAudio() {
    if (!audioDevice) return;
    SDL_CloseAudioDevice(audioDevice);
    audioDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL stopped; the audio part left up after a failed open stays (its stop would stall the
// program's end by up to 100 ms, and the next open uses it).
void QuitSdl() {
    videoStarted = false;
    if (!audioKept) {
        SDL_Quit();
        return;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- Opening and closing ----

// The window's title: the one the program gave, else its name.
void WindowTitle(char* out, size_t size) { std::snprintf(out, size, "%s", ProgramTitle()); }

// A first window size that fits the desktop: the shown shape at a whole multiple.
void StartSize(int* w, int* h) {
    SDL_Rect usable = {0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            usable.w = mode.w;
            usable.h = mode.h;
        }
    }
    const int maxW = usable.w * 9 / 10, maxH = usable.h * 9 / 10;
    if (integerScaling) {
        int mx = 1, my = 1;
        IntegerMultiples(maxW / PictureWidth, maxH / PictureHeight, squarePixels, &mx, &my);
        *w = PictureWidth * mx;
        *h = PictureHeight * my;
        return;
    }
    const int unitH = squarePixels ? PictureHeight : 240;
    int k = 1;
    while (k < 6 && PictureWidth * (k + 1) <= maxW && unitH * (k + 1) <= maxH) k++;
    *w = PictureWidth * k;
    *h = unitH * k;
}

// True when the renderer draws through OpenGL on a software rasteriser (no graphics card): for
// a picture that changes a few times a second it costs several times what SDL's own software
// renderer costs, most of it in waking the rasteriser's threads.
bool SoftwareRasteriser(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned GlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(GlRenderer));
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

// True when a renderer has been asked for by name (SDL_RENDER_DRIVER): then it is used as SDL
// chooses it.
bool RendererChosen() {
    const char* name = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return name && *name;
}

// True when the machine has no graphics device (no direct-rendering node).
bool NoGraphicsDevice() {
    DIR* dir = opendir("/dev/dri");
    if (!dir) return true;
    bool any = false;
    while (const dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "renderD", 7) == 0 || std::strncmp(e->d_name, "card", 4) == 0) any = true;
    }
    closedir(dir);
    return !any;
}

// SDL's software renderer, showing its frames straight in the window rather than through a
// further OpenGL step.
SDL_Renderer* SoftwareRenderer(SDL_Window* w) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

bool Open() {
    if (videoUp) return true;
    integerScaling = HasOption("integer") || Settings.integer;
    squarePixels = HasOption("square") || Settings.square;
    BuildScanTable();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    int started = 0;
    if (!videoStarted) {
        QuietStderr quiet;
        started = StartVideo();
    }
    if (started != 0) {
        std::fprintf(stderr, "platform: cannot open a window (%s)\n", SDL_GetError());
        return false;
    }
    char title[128];
    WindowTitle(title, sizeof title);
    int w = 0, h = 0;
    StartSize(&w, &h);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) {
        // The clock paces the refresh: no renderer waits for the display's own.
        // Without a graphics device OpenGL can only rasterise in software: not worth its start.
        const bool chosen = RendererChosen();
        if (!chosen && NoGraphicsDevice())
            renderer = nullptr;
        else
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer && !chosen && SoftwareRasteriser(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        // Drawing in software: by hand into the window's surface, cheaper than SDL's software
        // renderer (a renderer asked for by name is kept, or SDL's software one in its place).
        surfaceMode = !renderer && !chosen;
        if (surfaceMode) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        else if (!renderer) renderer = SoftwareRenderer(window);
    }
    if (!window || (!surfaceMode && (!renderer || !CreateTextures())) ||
        (surfaceMode && !SDL_GetWindowSurface(window))) {
        std::fprintf(stderr, "platform: cannot open a window (%s)\n", SDL_GetError());
        DestroyTextures();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        surfaceMode = false;
        QuitSdl();
        return false;
    }
    videoStarted = true;
    SDL_SetWindowMinimumSize(window, PictureWidth, PictureHeight);
    SDL_StopTextInput();  // raw keys only: no input method composing text over the picture
    fullscreen = false;
    redrawNeeded = true;
    systemCursorShown = true;
    enterConsumed = false;
    std::memset(consumed, 0, sizeof consumed);
    ResetWindowState();
    videoUp = true;
    WatchDisplayConnection();
    SetIdleRefreshWanted(RefreshWanted);
    if (Settings.fullscreen) ToggleFullscreen();
    Present();  // the first picture before the audio device, which may take a while to open
    OpenAudio();
    OpenPads();
    return true;
}

void Close() {
    if (!videoUp) return;
    SetIdleRefreshWanted(nullptr);
    ClosePads();
    CloseAudio();
    DestroyTextures();
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    videoUp = false;
    xDisplay = nullptr;
    xConnection = -1;
    surfaceMode = false;
    ResetScaler(&scaler);
    QuitSdl();
}

// True when there is a display to open the window on.
bool WindowDisplayPresent() {
    // A video driver named in the environment is the user's choice, whatever it is.
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER")) {
        if (*chosen) return true;
    }
    // Otherwise SDL falls back on drivers that draw nowhere when no display answers.
    // A display that answers stays open for the window: SDL's video starts once.
    if (videoStarted) return true;
    bool present = false;
    {
        QuietStderr quiet;
        if (StartVideo() == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            present = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                      SDL_GetNumVideoDisplays() > 0;
            if (present) videoStarted = true;
            else SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    return present;
}

const DisplayBackend windowBackend = {Open, Refresh, Pump, Sleep, Tone, Close};

}  // namespace

}  // namespace platform

// The module's entry points, looked up by name when a program wants a window: the backend, and
// whether there is a display for it.
extern "C" const platform::DisplayBackend* RufoWindowBackend() { return &platform::windowBackend; }
extern "C" bool RufoDisplayPresent() { return platform::WindowDisplayPresent(); }
