// The real window: SDL events in, the display memory (through the colour
// registers) or the text screen out, scaled by whole multiples and
// letterboxed. Only this folder knows SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"
#include "platform/present.h"
#include "platform/result.h"

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace platform {

// How the window first opens.
struct WindowOptions {
  int scale = 0;  // times 320 x 200, at most what fits the screen; 0: 2 where it fits
  bool fullscreen = false;
};

class SdlHost : public Host {
 public:
  // Initialises SDL without opening the window yet (it opens at the first
  // poll, so a start-up that fails before that never shows one). Fails
  // with a one-line reason when there is no display.
  static Result<std::unique_ptr<SdlHost>> Create(const WindowOptions& options = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Poll(Machine& machine) override;
  void WaitFrame(Machine& machine) override;
  void Bell() override;
  ClockReading Now() override;

 private:
  explicit SdlHost(const WindowOptions& options);

  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const;
  };
  struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
  };

  // Where the picture of the current mode sits in the window, in window
  // pixels, and its scale over 320 x 200 (graphics) or 640 x 400 (text).
  // A text screen in a window smaller than 640 x 400 is shrunk to fit.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0, scale = 1;
    bool shrunk = false;
  };

  int64_t Micros() const;
  void OpenWindow();
  bool TakeEvents(Machine& machine);
  void HandleEvent(Machine& machine, const SDL_Event& event);
  void HandleKey(Machine& machine, const SDL_Event& event);
  void HandleText(Machine& machine, const char* text);
  void MovePointer(Machine& machine, int windowX, int windowY);
  Area AreaOf(VideoMode mode, int windowWidth, int windowHeight) const;
  Area CurrentArea(VideoMode mode) const;
  void UpdatePointer(Machine& machine);
  void FollowWarp(Machine& machine);
  // Presents when the screen changed since the last present (or must be
  // drawn again); returns whether the program changed something.
  bool PresentIfChanged(const Machine& machine, int64_t now);
  void Present(const Machine& machine, bool cursorOn);
  void Block(Machine& machine, int64_t now);
  void CloseAudioWhenDone(int64_t now);

  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Cursor, CursorDeleter> cursor_;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> scratch_;
  std::vector<uint32_t> fullText_;  // the text screen at 640 x 400, before it is shrunk
  int64_t start_ = 0;               // steady clock at creation, microseconds
  WindowOptions options_;

  // Polling and idling.
  int64_t nextEventCheck_ = 0;
  Settling settling_;

  // What the window shows now and when it was presented.
  ShownFrames frames_;

  // The pointer.
  uint32_t seenMouseChanges_ = 0;
  bool pointerKnown_ = false;
  PointerShape cursorShape_;
  int cursorScale_ = 0;
  bool cursorIsSystem_ = true;
  uint16_t buttons_ = 0;

  // Keys.
  uint8_t lastScanCode_ = 0;
  bool fullscreen_ = false;

  // The bell.
  bool audioTried_ = false;
  bool audioReady_ = false;
  uint32_t audioDevice_ = 0;
  int64_t audioCloseAt_ = 0;
};

}  // namespace platform
