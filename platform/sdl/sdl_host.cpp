#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/builtin_font.h"
#include "platform/scan_codes.h"
#include "platform/sdl/scan_codes.h"

namespace platform {

namespace {

constexpr const char* WindowTitle = "mbkedit \xE2\x80\x94 MOMBAK level editor";
constexpr int BellHz = 880;
constexpr int64_t BellLength = 80000;
constexpr int64_t BellTail = 150000;  // keep the device open until the tone has left it

bool IsEightBitChannels(const SDL_PixelFormat& f) {
  return f.BytesPerPixel == 4 && (f.Rmask >> f.Rshift) == 0xFF && (f.Gmask >> f.Gshift) == 0xFF &&
         (f.Bmask >> f.Bshift) == 0xFF;
}

PixelLayout LayoutOf(const SDL_PixelFormat& f) { return PixelLayout{f.Rshift, f.Gshift, f.Bshift, f.Amask}; }

bool AllZero(const std::array<uint16_t, 16>& words) {
  return std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0; });
}

bool SameShape(const PointerShape& a, const PointerShape& b) {
  return a.hotX == b.hotX && a.hotY == b.hotY && a.screenMask == b.screenMask && a.cursorMask == b.cursorMask;
}

}  // namespace

void SdlHost::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlHost::CursorDeleter::operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
void SdlHost::SurfaceDeleter::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SdlHost::SdlHost(const WindowOptions& options) : options_(options) { start_ = Micros(); }

Result<std::unique_ptr<SdlHost>> SdlHost::Create(const WindowOptions& options) {
  // Ctrl+C and kill end the program as any other would; an editor may also
  // let the screen saver in.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface is all we draw through. Left alone, SDL opens a
  // trial OpenGL window to decide whether to put a texture behind it, which
  // loads the whole GL stack: slower to map and many megabytes larger.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a desktop SDL would fall back to the console's graphics device
  // or to an invisible screen, and the program would run where nobody sees
  // it. Only a video driver asked for by name may go without a desktop.
  // Only the desktops that the environment names are tried, so a missing
  // one costs no complaint of its library on the terminal.
  const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string desktops;
  if (x11 != nullptr) desktops = "x11";
  if (wayland != nullptr) desktops += desktops.empty() ? "wayland" : ",wayland";
  if (!driverNamed && desktops.empty()) return Fail(Error{"neither DISPLAY nor WAYLAND_DISPLAY is set"});
  if (!driverNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, desktops.c_str());
  // A desktop that is busy (a login, a loaded machine) may refuse the first
  // connection; a few tries a tenth of a second apart ride that out.
  int tries = 0;
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && ++tries < 5) SDL_Delay(100);
  if (tries == 5) {
    std::string error = SDL_GetError();
    if (error.empty()) error = "SDL could not start its video";
    if (!driverNamed && x11 != nullptr) error += std::string(", DISPLAY=") + x11;
    if (!driverNamed && wayland != nullptr) error += std::string(", WAYLAND_DISPLAY=") + wayland;
    SDL_Quit();
    return Fail(Error{error});
  }
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (!driverNamed && driver != "x11" && driver != "wayland") {
    SDL_Quit();
    return Fail(Error{"no desktop answered (SDL found only its " + driver + " video driver)"});
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    SDL_Quit();
    return Fail(Error{"no screen attached"});
  }
  return std::unique_ptr<SdlHost>(new SdlHost(options));
}

SdlHost::~SdlHost() {
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  SDL_SetCursor(SDL_GetDefaultCursor());
  cursor_.reset();
  scratch_.reset();
  window_.reset();
  SDL_Quit();
}

int64_t SdlHost::Micros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() - start_;
}

ClockReading SdlHost::Now() {
  using namespace std::chrono;
  return LocalTime(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

void SdlHost::OpenWindow() {
  // A window larger than the screen could not be used whole.
  int scale = options_.scale > 0 ? options_.scale : 2;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::min(scale, FitScale(usable.w, usable.h, ScreenWidth, ScreenHeight));
  fullscreen_ = options_.fullscreen;
  const uint32_t flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_.reset(SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                                 ScreenHeight * scale, flags));
  if (!window_) throw std::runtime_error(std::string("the window could not be opened: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_.get(), ScreenWidth, ScreenHeight);
  frames_.MustPresent();
  pointerKnown_ = false;
  settling_.Activity(Micros());
}

// ---- areas and coordinates ----

SdlHost::Area SdlHost::AreaOf(VideoMode mode, int windowWidth, int windowHeight) const {
  Area a;
  if (mode == VideoMode::Text && (windowWidth < TextScreenWidth || windowHeight < TextScreenHeight)) {
    // The whole text screen, smaller: a prompt is never cut off.
    const FitSize size = FitAspect(windowWidth, windowHeight, TextScreenWidth, TextScreenHeight);
    a.width = size.width;
    a.height = size.height;
    a.shrunk = true;
  } else if (mode == VideoMode::Text) {
    a.scale = FitScale(windowWidth, windowHeight, TextScreenWidth, TextScreenHeight);
    a.width = TextScreenWidth * a.scale;
    a.height = TextScreenHeight * a.scale;
  } else {
    a.scale = FitScale(windowWidth, windowHeight, ScreenWidth, ScreenHeight);
    a.width = ScreenWidth * a.scale;
    a.height = ScreenHeight * a.scale;
  }
  a.x = (windowWidth - a.width) / 2;
  a.y = (windowHeight - a.height) / 2;
  return a;
}

SdlHost::Area SdlHost::CurrentArea(VideoMode mode) const {
  int w = ScreenWidth * 2, h = ScreenHeight * 2;
  if (window_) SDL_GetWindowSize(window_.get(), &w, &h);
  return AreaOf(mode, w, h);
}

void SdlHost::MovePointer(Machine& machine, int windowX, int windowY) {
  Area a = CurrentArea(machine.mode);
  int x, y;
  if (machine.mode == VideoMode::Graphics) {
    x = std::clamp((windowX - a.x) / a.scale, 0, ScreenWidth - 1) * 2;
    y = std::clamp((windowY - a.y) / a.scale, 0, ScreenHeight - 1);
  } else {
    x = std::clamp((windowX - a.x) * 640 / a.width, 0, 639);
    y = std::clamp((windowY - a.y) * 200 / a.height, 0, 199);
  }
  MouseReading now = machine.mouse.Physical();
  if (now.x != x || now.y != y) machine.mouse.Moved(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void SdlHost::FollowWarp(Machine& machine) {
  if (!machine.mouse.pendingWarp) return;
  MouseReading to = *machine.mouse.pendingWarp;
  machine.mouse.pendingWarp.reset();
  // Taking the pointer from another window would surprise the user.
  if (SDL_GetMouseFocus() != window_.get()) return;
  Area a = CurrentArea(machine.mode);
  int wx, wy;
  if (machine.mode == VideoMode::Graphics) {
    wx = a.x + (to.x / 2) * a.scale + a.scale / 2;
    wy = a.y + to.y * a.scale + a.scale / 2;
  } else {
    wx = a.x + (2 * to.x + 1) * a.width / 1280;
    wy = a.y + (2 * to.y + 1) * a.height / 400;
  }
  SDL_WarpMouseInWindow(window_.get(), wx, wy);
}

// ---- events ----

bool SdlHost::TakeEvents(Machine& machine) {
  bool any = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    HandleEvent(machine, event);
    any = true;
  }
  return any;
}

void SdlHost::HandleEvent(Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      MovePointer(machine, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = 0;
      if (event.button.button == SDL_BUTTON_LEFT) bit = 1;
      if (event.button.button == SDL_BUTTON_RIGHT) bit = 2;
      if (event.button.button == SDL_BUTTON_MIDDLE) bit = 4;
      if (bit == 0) break;
      MovePointer(machine, event.button.x, event.button.y);
      buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      machine.mouse.ButtonsChanged(buttons_);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(machine, event);
      break;
    case SDL_TEXTINPUT:
      HandleText(machine, event.text.text);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          // Closing the window quits as Q does, also where Q would only be
          // a letter typed at a prompt or a key that ends a message.
          machine.closeRequested = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          frames_.MustPresent();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void SdlHost::HandleKey(Machine& machine, const SDL_Event& event) {
  const SDL_Keysym& key = event.key.keysym;
  const bool down = event.type == SDL_KEYDOWN;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  // The window's own keys never reach the program.
  if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
    if (down && !event.key.repeat) {
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      frames_.MustPresent();
    }
    return;
  }
  uint16_t modifier = 0;
  switch (key.scancode) {
    case SDL_SCANCODE_LSHIFT:
      modifier = shift::LeftShift;
      break;
    case SDL_SCANCODE_RSHIFT:
      modifier = shift::RightShift;
      break;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      modifier = shift::Ctrl;
      break;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      modifier = shift::Alt;
      break;
    default:
      break;
  }
  const uint8_t pc = PcScanCode(key.scancode);
  if (modifier != 0) {
    if (!down)
      machine.keyboard.ModifierUp(modifier, pc);
    else if (!event.key.repeat)
      machine.keyboard.ModifierDown(modifier, pc);
    return;
  }
  if (!down) {
    if (pc != 0) machine.keyboard.KeyUp(pc);
    return;
  }
  lastScanCode_ = 0;
  // Ctrl and a letter gives the PC's control character (Ctrl+Z 26) with the
  // scan code of the key, the letter as the layout has it; Cmd on a Mac
  // keyboard does so for Z and Y, undo and redo. Ctrl with Alt is AltGr on
  // some systems, which types a character of its own.
  const bool letter = key.sym >= SDLK_a && key.sym <= SDLK_z;
  const bool undoKey = key.sym == SDLK_z || key.sym == SDLK_y;
  if (letter && !(key.mod & KMOD_ALT) && ((key.mod & KMOD_CTRL) || ((key.mod & KMOD_GUI) && undoKey))) {
    const char upper = static_cast<char>('A' + (key.sym - SDLK_a));
    machine.keyboard.KeyDown(ControlCharacter(upper), pc != 0 ? pc : ScanCodeOfCharacter(upper));
    return;
  }
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      machine.keyboard.KeyDown('\r', scan::Enter);
      return;
    case SDL_SCANCODE_ESCAPE:
      machine.keyboard.KeyDown(27, scan::Escape);
      return;
    case SDL_SCANCODE_BACKSPACE:
      machine.keyboard.KeyDown('\b', scan::Backspace);
      return;
    case SDL_SCANCODE_TAB:
      machine.keyboard.KeyDown('\t', scan::Tab);
      return;
    default:
      break;
  }
  // The keypad's arrows and page keys, with Num Lock off, type nothing.
  const bool keypadMove = key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_PERIOD &&
                          key.scancode != SDL_SCANCODE_KP_5 && !(key.mod & KMOD_NUM);
  if (IsExtendedKey(key.scancode) || keypadMove)
    machine.keyboard.KeyDown(0, pc);
  else
    lastScanCode_ = pc;  // its character comes as text
}

void SdlHost::HandleText(Machine& machine, const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 32 || c > 126) continue;
    // The key-down just before the text says which key typed it.
    uint8_t scanCode = lastScanCode_ != 0 ? lastScanCode_ : ScanCodeOfCharacter(static_cast<char>(c));
    machine.keyboard.KeyDown(c, scanCode);
  }
  lastScanCode_ = 0;
}

// ---- the pointer ----

void SdlHost::UpdatePointer(Machine& machine) {
  const MouseDriver& mouse = machine.mouse;
  int scale = machine.mode == VideoMode::Graphics ? CurrentArea(machine.mode).scale : 0;
  if (pointerKnown_ && mouse.changes == seenMouseChanges_ && scale == cursorScale_) return;
  seenMouseChanges_ = mouse.changes;
  // The text screen, and a shape without any pointer pixel, get the
  // system's arrow.
  bool system = scale == 0 || AllZero(mouse.shape.cursorMask);
  if (!pointerKnown_ || system != cursorIsSystem_ || scale != cursorScale_ ||
      (!system && !SameShape(mouse.shape, cursorShape_))) {
    SDL_Cursor* built = nullptr;
    if (!system) {
      // The shape is a 16 x 16 picture of screen pixels: it grows with the
      // window. AND with the screen mask, then XOR with the cursor mask, in
      // SDL's terms: mask = not screen, data = not (screen xor cursor).
      const int size = 16 * scale;
      const int rowBytes = size / 8;
      std::vector<uint8_t> data(static_cast<size_t>(rowBytes) * size, 0), mask(data.size(), 0);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          int bit = 15 - x / scale;
          bool screen = (mouse.shape.screenMask[y / scale] >> bit) & 1;
          bool cursor = (mouse.shape.cursorMask[y / scale] >> bit) & 1;
          uint8_t value = static_cast<uint8_t>(0x80 >> (x % 8));
          if (!screen) mask[y * rowBytes + x / 8] |= value;
          if (screen == cursor) data[y * rowBytes + x / 8] |= value;
        }
      int hotX = std::clamp(mouse.shape.hotX * scale + scale / 2, 0, size - 1);
      int hotY = std::clamp(mouse.shape.hotY * scale + scale / 2, 0, size - 1);
      built = SDL_CreateCursor(data.data(), mask.data(), size, size, hotX, hotY);
    }
    SDL_SetCursor(built != nullptr ? built : SDL_GetDefaultCursor());
    cursor_.reset(built);
    cursorIsSystem_ = built == nullptr;
    cursorShape_ = mouse.shape;
    cursorScale_ = scale;
  }
  SDL_ShowCursor(mouse.Visible() ? SDL_ENABLE : SDL_DISABLE);
  pointerKnown_ = true;
}

// ---- presenting ----

bool SdlHost::PresentIfChanged(const Machine& machine, int64_t now) {
  return frames_.PresentIfChanged(machine, now, [&](bool cursorOn) { Present(machine, cursorOn); });
}

void SdlHost::Present(const Machine& machine, bool cursorOn) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr) return;
  const Area a = AreaOf(machine.mode, surface->w, surface->h);
  const bool inside = a.x >= 0 && a.y >= 0;
  const bool direct = inside && IsEightBitChannels(*surface->format);

  SDL_Surface* target = surface;
  int x0 = a.x, y0 = a.y;
  if (!direct) {
    if (!scratch_ || scratch_->w != a.width || scratch_->h != a.height)
      scratch_.reset(SDL_CreateRGBSurfaceWithFormat(0, a.width, a.height, 32, SDL_PIXELFORMAT_XRGB8888));
    if (!scratch_) return;
    target = scratch_.get();
    x0 = y0 = 0;
  }
  const PixelLayout layout = LayoutOf(*target->format);
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  PixelTarget pixels{static_cast<uint32_t*>(target->pixels) + static_cast<ptrdiff_t>(y0) * (target->pitch / 4) + x0,
                     target->pitch / 4};
  if (machine.mode == VideoMode::Text && a.shrunk) {
    fullText_.resize(static_cast<size_t>(TextScreenWidth) * TextScreenHeight);
    RenderTextScreen(machine.text, BuiltinFont(), MapPalette(DefaultPalette(), layout), cursorOn,
                     PixelTarget{fullText_.data(), TextScreenWidth}, 1);
    ShrinkPixels(fullText_.data(), TextScreenWidth, TextScreenHeight, pixels, a.width, a.height);
  } else if (machine.mode == VideoMode::Text) {
    RenderTextScreen(machine.text, BuiltinFont(), MapPalette(DefaultPalette(), layout), cursorOn, pixels, a.scale);
  } else {
    ConvertAndScale(machine.display, MapPalette(machine.palette, layout), pixels, a.scale);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  if (!direct) {
    SDL_FillRect(surface, nullptr, black);
    SDL_Rect to{a.x, a.y, a.width, a.height};
    SDL_BlitSurface(scratch_.get(), nullptr, surface, &to);
  } else {
    // The letterbox: only the bands around the picture are cleared.
    SDL_Rect bands[4] = {{0, 0, surface->w, a.y},
                         {0, a.y + a.height, surface->w, surface->h - a.y - a.height},
                         {0, a.y, a.x, a.height},
                         {a.x + a.width, a.y, surface->w - a.x - a.width, a.height}};
    for (const SDL_Rect& band : bands)
      if (band.w > 0 && band.h > 0) SDL_FillRect(surface, &band, black);
  }
  SDL_UpdateWindowSurface(window_.get());
}

// ---- polling, frames and idling ----

void SdlHost::Poll(Machine& machine) {
  if (!window_) OpenWindow();
  int64_t now = Micros();
  if (now >= nextEventCheck_) {
    nextEventCheck_ = now + EventInterval;
    if (TakeEvents(machine)) settling_.Activity(now);
    UpdatePointer(machine);
  }
  FollowWarp(machine);
  // A change is looked for every millisecond and shown as soon as one frame
  // period has passed since the last present: input answered within the
  // frame, and never more than one present per frame.
  if (frames_.CheckDue(now)) {
    if (frames_.FrameDue(now) && PresentIfChanged(machine, now)) settling_.Activity(now);
    CloseAudioWhenDone(now);
  }
  if (settling_.Settled(now)) Block(machine, now);
}

void SdlHost::Block(Machine& machine, int64_t now) {
  // What the program changed is shown first: at once when a frame is due,
  // otherwise the wait ends when one is.
  const int64_t owed = frames_.PresentOwedAt(machine, now);
  if (owed <= now) {
    if (PresentIfChanged(machine, now)) settling_.Activity(now);
    return;
  }
  int64_t wake = std::min(WakeTime(machine, now), owed);
  if (audioDevice_ != 0) wake = std::min(wake, audioCloseAt_);
  int timeout = static_cast<int>(std::clamp<int64_t>((wake - now + 999) / 1000, 1, LongestBlock / 1000));
  SDL_Event event;
  const bool woken = SDL_WaitEventTimeout(&event, timeout) != 0;
  now = Micros();
  if (woken) {
    HandleEvent(machine, event);
    TakeEvents(machine);
    UpdatePointer(machine);
    settling_.Activity(now);
    nextEventCheck_ = now + EventInterval;
  }
  // Whatever woke the host, the screen is looked at by the next poll.
  frames_.CheckAtNextPoll();
}

void SdlHost::WaitFrame(Machine& machine) {
  if (!window_) OpenWindow();
  int64_t now = Micros();
  nextEventCheck_ = now + EventInterval;
  TakeEvents(machine);
  UpdatePointer(machine);
  FollowWarp(machine);
  int64_t frame = FrameOf(now);
  PresentIfChanged(machine, now);
  CloseAudioWhenDone(now);
  int64_t wait = FrameStart(frame + 1) - Micros();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
  // What the program draws now, at the start of the frame, is shown at the
  // first poll after it; a program that waits for frames is busy.
  frames_.CheckAtNextPoll();
  settling_.Activity(Micros());
}

// ---- the bell ----

void SdlHost::Bell() {
  if (!audioTried_) {
    // Sound starts at the first bell, not at start-up: most sessions never
    // ring it, and an audio stack costs memory and start-up time.
    audioTried_ = true;
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  if (!audioReady_) return;
  if (audioDevice_ == 0) {
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    // Asking for the list first keeps the sound library from complaining on
    // the terminal about a device that is not there.
    if (SDL_GetNumAudioDevices(0) > 0) audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audioDevice_ == 0) {
      // No sound here: the bell stays silent, and no audio thread is left.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioReady_ = false;
      return;
    }
    SDL_PauseAudioDevice(audioDevice_, 0);
  }
  const int samples = static_cast<int>(22050 * BellLength / 1000000);
  const int halfPeriod = 22050 / (2 * BellHz);
  std::vector<int16_t> tone(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) tone[i] = (i / halfPeriod) % 2 == 0 ? 3000 : -3000;
  SDL_QueueAudio(audioDevice_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
  audioCloseAt_ = Micros() + BellLength + BellTail;
}

void SdlHost::CloseAudioWhenDone(int64_t now) {
  // An open device keeps a thread playing silence: close it after the tone.
  if (audioDevice_ == 0 || now < audioCloseAt_) return;
  if (SDL_GetQueuedAudioSize(audioDevice_) != 0) {
    audioCloseAt_ = now + BellTail;
    return;
  }
  SDL_CloseAudioDevice(audioDevice_);
  audioDevice_ = 0;
}

}  // namespace platform
