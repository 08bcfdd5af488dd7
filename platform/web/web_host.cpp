#include "platform/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/builtin_font.h"
#include "platform/scan_codes.h"
#include "platform/web/browser_input.h"

namespace platform {

namespace {

// ImageData keeps red in the lowest byte of a little-endian pixel.
constexpr PixelLayout CanvasLayout{0, 8, 16, 0xFF000000u};

}  // namespace

// ---- the page's side ----

// clang-format off
// Waits for a timer, or for a message through a channel (a turn of the
// page's event loop without the clamping of short timers); an input event
// ends a wakeable wait at once through Module.mbkWake (`wakeable` 2), or
// any input but a move of the pointer with no button held (1: the program
// does nothing with those now). One timer is kept for all waits: a wait
// that ends sooner than the kept timer fires puts a new one in its place,
// otherwise the kept one stays, and when it fires before the wait is due
// it is set again for the rest. A pointer that moves ends a wait every
// frame, and a wait of its own would make and cancel a timer every frame.
EM_ASYNC_JS(void, mbk_wait, (double milliseconds, int wakeable), {
  await new Promise(resolve => {
    // A wait ended by an input may still get its message later: it must
    // not end the wait that runs then.
    const finish = () => {
      if (Module.mbkWake === finish) Module.mbkWake = null;
      if (Module.mbkTimed && Module.mbkTimed.finish === finish) Module.mbkTimed = null;
      resolve();
    };
    if (wakeable) {
      Module.mbkWake = finish;
      Module.mbkWakeOnMotion = wakeable === 2;
    }
    if (milliseconds > 0) {
      const due = performance.now() + milliseconds;
      Module.mbkTimed = {due, finish};
      if (!Module.mbkTimer || Module.mbkTimerDue > due) {
        if (Module.mbkTimer) clearTimeout(Module.mbkTimer);
        const fire = () => {
          Module.mbkTimer = 0;
          const timed = Module.mbkTimed;
          if (!timed) return;
          // Timers count whole milliseconds: within one of its end, a
          // wait is over.
          const left = timed.due - performance.now();
          if (left <= 1) return timed.finish();
          Module.mbkTimerDue = timed.due;
          Module.mbkTimer = setTimeout(fire, left);
        };
        Module.mbkTimerDue = due;
        Module.mbkTimer = setTimeout(fire, milliseconds);
      }
    } else {
      const channel = Module.mbkChannel || (Module.mbkChannel = new MessageChannel());
      channel.port1.onmessage = finish;
      channel.port2.postMessage(0);
    }
  });
});

EM_JS(void, mbk_wake, (), {
  if (Module.mbkWake) Module.mbkWake();
});

EM_JS(void, mbk_present, (const char* selector, const uint32_t* pixels, int width, int height), {
  const canvas = document.querySelector(UTF8ToString(selector));
  if (!canvas) return;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    if (Module.mbkFit) Module.mbkFit();
    if (Module.mbkCanvasMoved) Module.mbkCanvasMoved();
  }
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  canvas.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
  if (Module.mbkPresented) Module.mbkPresented();
});

// The pointer's moves over the whole page (so that a drag that leaves the
// canvas still ends), by a listener of the page's own: each move only
// queues its place in canvas pixels and ends the program's wait (unless
// the wait leaves a move with no button held for later; the moves that end
// one are counted in Module.mbkMotionWakes), and the program takes the
// queue in order when it next runs. A move costs the page no call into the
// program and no copy of the event. Where the canvas is
// on the page is kept from one move to the next (asking for it makes the
// browser bring its layout up to date, after every move): it changes only
// when the canvas changes size, the window does, or something scrolls.
EM_JS(void, mbk_follow_pointer, (const char* selector), {
  const canvas = document.querySelector(UTF8ToString(selector));
  const moves = Module.mbkMoves = [];
  Module.mbkMotionWakes = 0;
  let box = null;
  const moved = () => { box = null; };
  Module.mbkCanvasMoved = moved;
  Module.mbkFollow = event => {
    if (!box) {
      const r = canvas.getBoundingClientRect();
      box = [r.left, r.top, r.width > 0 ? canvas.width / r.width : 1, r.height > 0 ? canvas.height / r.height : 1];
    }
    // A program that takes no turn for long keeps the newest moves.
    if (moves.length >= 4096) moves.splice(0, 2);
    moves.push((event.clientX - box[0]) * box[2], (event.clientY - box[1]) * box[3]);
    const wake = Module.mbkWake;
    if (wake && (Module.mbkWakeOnMotion || event.buttons !== 0)) {
      ++Module.mbkMotionWakes;
      wake();
    }
  };
  window.addEventListener('mousemove', Module.mbkFollow, true);
  window.addEventListener('resize', moved, true);
  window.addEventListener('scroll', moved, {capture: true, passive: true});
  Module.mbkCanvasWatch = new ResizeObserver(moved);
  Module.mbkCanvasWatch.observe(canvas);
});

EM_JS(void, mbk_unfollow_pointer, (), {
  if (Module.mbkFollow) window.removeEventListener('mousemove', Module.mbkFollow, true);
  if (Module.mbkCanvasMoved) {
    window.removeEventListener('resize', Module.mbkCanvasMoved, true);
    window.removeEventListener('scroll', Module.mbkCanvasMoved, {capture: true});
  }
  if (Module.mbkCanvasWatch) Module.mbkCanvasWatch.disconnect();
  Module.mbkFollow = Module.mbkCanvasMoved = Module.mbkCanvasWatch = null;
});

// Up to `most` queued moves into `out` (x, y in canvas pixels), oldest
// first; returns how many.
EM_JS(int, mbk_take_moves, (double* out, int most), {
  const moves = Module.mbkMoves;
  if (!moves || moves.length === 0) return 0;
  const n = Math.min(moves.length, most * 2);
  for (let i = 0; i < n; ++i) HEAPF64[(out >> 3) + i] = moves[i];
  moves.splice(0, n);
  return n / 2;
});

// Where the canvas is on the page and how many canvas pixels one page pixel
// is: [left, top, canvas pixels per page pixel across, down].
EM_JS(void, mbk_canvas_box, (const char* selector, double* box), {
  const canvas = document.querySelector(UTF8ToString(selector));
  const r = canvas.getBoundingClientRect();
  HEAPF64[box >> 3] = r.left;
  HEAPF64[(box >> 3) + 1] = r.top;
  HEAPF64[(box >> 3) + 2] = r.width > 0 ? canvas.width / r.width : 1;
  HEAPF64[(box >> 3) + 3] = r.height > 0 ? canvas.height / r.height : 1;
});

// kind 0: no pointer; 1: the browser's arrow; 2: the 16 x 16 picture.
EM_JS(void, mbk_pointer, (int kind, const uint32_t* picture, int hotX, int hotY), {
  if (Module.mbkPointer)
    Module.mbkPointer(kind, kind === 2 ? new Uint8ClampedArray(HEAPU8.buffer, picture, 16 * 16 * 4).slice() : null,
                      hotX, hotY);
});

EM_JS(void, mbk_bell, (), {
  if (Module.mbkBell) Module.mbkBell();
});

// True while a control of the page beside the canvas has the keyboard.
EM_JS(int, mbk_typing_elsewhere, (), {
  const e = document.activeElement;
  return e && e !== document.body && e.tagName !== 'CANVAS' ? 1 : 0;
});

// clang-format on

// ---- the host ----

WebHost::WebHost(std::string canvas) : canvas_(std::move(canvas)) {
  start_ = emscripten_get_now();
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, this, true, &WebHost::OnKey);
  emscripten_set_keyup_callback(window, this, true, &WebHost::OnKey);
  emscripten_set_mousedown_callback(canvas_.c_str(), this, true, &WebHost::OnMouse);
  emscripten_set_mouseup_callback(window, this, true, &WebHost::OnMouse);
  emscripten_set_blur_callback(window, this, true, &WebHost::OnBlur);
  mbk_follow_pointer(canvas_.c_str());
}

WebHost::~WebHost() {
  emscripten_html5_remove_all_event_listeners();
  mbk_unfollow_pointer();
}

int64_t WebHost::Micros() const { return static_cast<int64_t>((emscripten_get_now() - start_) * 1000.0); }

ClockReading WebHost::Now() {
  // The page's clock counts milliseconds since 1970, with a fraction.
  return LocalTime(static_cast<int64_t>(std::floor(emscripten_date_now() * 1000.0)));
}

void WebHost::Attach(Machine& machine) {
  if (machine_ == &machine) return;
  machine_ = &machine;
  frames_.MustPresent();
  pointerKnown_ = false;
  settling_.Activity(Micros());
}

// ---- events ----

void WebHost::Noticed() {
  inputArrived_ = true;
  mbk_wake();
}

int WebHost::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  if (host.machine_ == nullptr || mbk_typing_elsewhere()) return 0;
  BrowserKey key;
  key.code = event->code;
  key.key = event->key;
  key.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  key.repeat = event->repeat;
  key.ctrl = event->ctrlKey;
  key.alt = event->altKey;
  key.meta = event->metaKey;
  const bool taken = TakeKey(*host.machine_, key);
  host.Noticed();
  return taken ? 1 : 0;
}

void WebHost::MovePointer(double clientX, double clientY) {
  double box[4];
  mbk_canvas_box(canvas_.c_str(), box);
  MoveTo((clientX - box[0]) * box[2], (clientY - box[1]) * box[3]);
}

void WebHost::MoveTo(double canvasX, double canvasY) {
  const MouseReading to = DriverPosition(machine_->mode, canvasX, canvasY);
  const MouseReading now = machine_->mouse.Physical();
  if (now.x != to.x || now.y != to.y) machine_->mouse.Moved(to.x, to.y);
}

void WebHost::TakeMoves() {
  double moves[2 * 64];
  for (;;) {
    const int count = mbk_take_moves(moves, 64);
    if (count == 0) return;
    if (machine_ == nullptr) continue;
    for (int i = 0; i < count; ++i) MoveTo(moves[2 * i], moves[2 * i + 1]);
    // A move with a button held is a drag, which the program answers as it
    // answers any input; the pointer alone asks for less waiting.
    if (buttons_ != 0)
      inputArrived_ = true;
    else
      pointerMoved_ = true;
  }
}

int WebHost::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  if (host.machine_ == nullptr) return 0;
  // The moves before the button, in their order: a drag starts and ends
  // where the pointer was.
  host.TakeMoves();
  uint16_t bit = 0;
  if (event->button == 0) bit = 1;
  if (event->button == 2) bit = 2;
  if (event->button == 1) bit = 4;
  if (bit == 0) return 0;
  if (type == EMSCRIPTEN_EVENT_MOUSEUP && (host.buttons_ & bit) == 0) return 0;  // not pressed on the canvas
  host.MovePointer(event->clientX, event->clientY);
  host.buttons_ = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? (host.buttons_ | bit) : (host.buttons_ & ~bit);
  host.machine_->mouse.ButtonsChanged(host.buttons_);
  host.Noticed();
  return 1;
}

int WebHost::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
  // Keys and buttons let go while another window has the focus never
  // reach the page: let them go here, so none stays held.
  auto& host = *static_cast<WebHost*>(self);
  if (host.machine_ == nullptr) return 0;
  Keyboard& keyboard = host.machine_->keyboard;
  if (keyboard.shiftFlags & shift::LeftShift) keyboard.ModifierUp(shift::LeftShift, scan::LeftShift);
  if (keyboard.shiftFlags & shift::RightShift) keyboard.ModifierUp(shift::RightShift, scan::RightShift);
  if (keyboard.shiftFlags & shift::Ctrl) keyboard.ModifierUp(shift::Ctrl, scan::Ctrl);
  if (keyboard.shiftFlags & shift::Alt) keyboard.ModifierUp(shift::Alt, scan::Alt);
  if (host.buttons_ != 0) {
    host.buttons_ = 0;
    host.machine_->mouse.ButtonsChanged(0);
  }
  host.Noticed();
  return 0;
}

// ---- the pointer ----

void WebHost::UpdatePointer() {
  const MouseDriver& mouse = machine_->mouse;
  if (pointerKnown_ && mouse.changes == seenMouseChanges_ && machine_->mode == pointerMode_) return;
  seenMouseChanges_ = mouse.changes;
  pointerMode_ = machine_->mode;
  pointerKnown_ = true;
  if (!mouse.Visible()) {
    mbk_pointer(0, nullptr, 0, 0);
  } else if (machine_->mode != VideoMode::Graphics || IsEmptyPointer(mouse.shape)) {
    mbk_pointer(1, nullptr, 0, 0);
  } else {
    const PointerPicture picture = PointerPictureOf(mouse.shape);
    mbk_pointer(2, picture.data(), std::clamp<int>(mouse.shape.hotX, 0, 15), std::clamp<int>(mouse.shape.hotY, 0, 15));
  }
}

// ---- presenting ----

bool WebHost::PresentIfChanged(int64_t now) {
  return frames_.PresentIfChanged(*machine_, now, [&](bool cursorOn) { Present(cursorOn); });
}

void WebHost::Present(bool cursorOn) {
  // The picture at its own size; the page scales the canvas by whole
  // multiples without smoothing.
  const Machine& machine = *machine_;
  const bool text = machine.mode == VideoMode::Text;
  const int width = text ? TextScreenWidth : ScreenWidth;
  const int height = text ? TextScreenHeight : ScreenHeight;
  pixels_.resize(static_cast<size_t>(width) * height);
  const PixelTarget target{pixels_.data(), width};
  if (text)
    RenderTextScreen(machine.text, BuiltinFont(), MapPalette(DefaultPalette(), CanvasLayout), cursorOn, target, 1);
  else
    ConvertAndScale(machine.display, MapPalette(machine.palette, CanvasLayout), target, 1);
  mbk_present(canvas_.c_str(), pixels_.data(), width, height);
  presented_ = true;
}

// ---- polling, frames and idling ----

void WebHost::Yield(int64_t micros, bool wakeable) {
  inputArrived_ = false;
  pointerMoved_ = false;
  mbk_wait(static_cast<double>(micros) / 1000.0, !wakeable ? 0 : machine_->mouse.motionIgnored ? 1 : 2);
  TakeMoves();
  const int64_t now = Micros();
  nextYield_ = now + EventInterval;
  if (inputArrived_) {
    settling_.Activity(now);
    UpdatePointer();
  } else if (pointerMoved_) {
    settling_.PointerMoved();
  }
}

void WebHost::Poll(Machine& machine) {
  Attach(machine);
  int64_t now = Micros();
  // A change is looked for every millisecond and shown as soon as one frame
  // period has passed since the last present: input answered within the
  // frame, and never more than one present per frame. It is looked for
  // before the page gets its turn, which may wait for the page's next frame.
  if (frames_.CheckDue(now) && frames_.FrameDue(now) && PresentIfChanged(now)) settling_.Activity(now);
  // The page's events come in only while the program gives the page its
  // turn; they go straight into the machine then. Right after an input the
  // browser puts its next frame before other tasks, the message of the turn
  // among them: the next input ends the turn too, so that the program
  // answers it in time for that frame.
  if (now >= nextYield_) {
    Yield(0, true);
    now = Micros();
  }
  UpdatePointer();
  // A page cannot move the user's pointer: a position the program sets
  // holds in the driver until the pointer next moves.
  machine.mouse.pendingWarp.reset();
  if (settling_.Settled(now)) Block(now);
}

void WebHost::Block(int64_t now) {
  // What the program changed is shown first: at once when a frame is due,
  // otherwise the wait ends when one is.
  const int64_t owed = frames_.PresentOwedAt(*machine_, now);
  if (owed <= now) {
    if (PresentIfChanged(now)) settling_.Activity(now);
    return;
  }
  const int64_t wake = std::min(WakeTime(*machine_, now), owed);
  Yield(std::clamp<int64_t>(wake - now, 1000, LongestBlock), true);
  frames_.CheckAtNextPoll();
}

void WebHost::WaitFrame(Machine& machine) {
  Attach(machine);
  int64_t now = Micros();
  if (!presented_ && !startWaitSkipped_) {
    // Nothing is on the canvas yet: the program's first picture is drawn
    // at once and shown at the next poll (or the next wait), not an empty
    // screen first and the picture a frame later.
    startWaitSkipped_ = true;
    frames_.CheckAtNextPoll();
    settling_.Activity(now);
    return;
  }
  const int64_t frame = FrameOf(now);
  PresentIfChanged(now);
  UpdatePointer();
  const int64_t wait = FrameStart(frame + 1) - Micros();
  Yield(std::max<int64_t>(0, wait), false);
  // What the program draws now, at the start of the frame, is shown at the
  // first poll after it; a program that waits for frames is busy.
  frames_.CheckAtNextPoll();
  settling_.Activity(Micros());
}

void WebHost::Bell() { mbk_bell(); }

}  // namespace platform
