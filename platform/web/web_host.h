// The page: the display memory (through the colour registers) or the text
// screen drawn into a <canvas>, the page's mouse and key events in. Only
// this folder knows the browser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;
struct EmscriptenFocusEvent;

namespace platform {

class WebHost : public Host {
 public:
  // Listens to the canvas named by the CSS selector (mouse buttons go down
  // on it; moves and releases are followed on the whole page, so a drag
  // that leaves the canvas still ends) and to the page's keys.
  explicit WebHost(std::string canvas);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Poll(Machine& machine) override;
  void WaitFrame(Machine& machine) override;
  void Bell() override;
  ClockReading Now() override;

 private:
  static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static int OnBlur(int type, const EmscriptenFocusEvent* event, void* self);

  int64_t Micros() const;
  void Attach(Machine& machine);
  void MovePointer(double clientX, double clientY);
  void MoveTo(double canvasX, double canvasY);
  // The pointer's moves queued by the page since the last look, into the
  // machine in their order.
  void TakeMoves();
  void UpdatePointer();
  bool PresentIfChanged(int64_t now);
  void Present(bool cursorOn);
  void Block(int64_t now);
  // Gives the page its turn: waits up to `micros` (0: only lets pending
  // events in), ended early by an input event when `wakeable`.
  void Yield(int64_t micros, bool wakeable);
  // Something came in: the program has work again.
  void Noticed();

  std::string canvas_;
  Machine* machine_ = nullptr;
  double start_ = 0;  // the page's clock at creation, milliseconds

  // Polling and idling.
  int64_t nextYield_ = 0;
  Settling settling_;
  bool inputArrived_ = false;  // an input the program answers
  bool pointerMoved_ = false;  // the pointer moved with no button held

  // What the canvas shows now and when it was presented.
  ShownFrames frames_;
  std::vector<uint32_t> pixels_;
  bool presented_ = false;
  bool startWaitSkipped_ = false;

  // The pointer.
  uint32_t seenMouseChanges_ = 0;
  bool pointerKnown_ = false;
  VideoMode pointerMode_ = VideoMode::Text;
  uint16_t buttons_ = 0;
};

}  // namespace platform
