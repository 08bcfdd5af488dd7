// Measures, from outside the program, the delay from an input event to the
// frame that shows its effect: the input goes in through the X server's test
// extension, and the frame is seen as damage on the program's window.
//
//   mbk_input_latency WINDOW-ID [TRIALS]
//
// Each trial is taken after the program has sat idle (so the wake-up from
// its blocking wait is included), in rounds of six: two presses of a key
// that redraws the whole screen (M, the mode switch, there and back), then
// twice a click that paints one cell while blocks are placed and Ctrl+Z,
// which takes it back and redraws the whole screen.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Waits for the next damage report on the window; false after the timeout.
bool WaitForDamage(Display* display, int damageEvent, Damage damage, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damageEvent + XDamageNotify) {
        XDamageSubtract(display, damage, None, None);
        return true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

void Drain(Display* display, int damageEvent, Damage damage) {
  while (WaitForDamage(display, damageEvent, damage, 50)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mbk_input_latency WINDOW-ID [TRIALS]\n");
    return 2;
  }
  Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  int trials = argc > 2 ? std::atoi(argv[2]) : 40;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "mbk_input_latency: cannot open the display\n");
    return 1;
  }
  int damageEvent = 0, damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
      !XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) {
    std::fprintf(stderr, "mbk_input_latency: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
  int scale = std::max(1, std::min(attributes.width / 320, attributes.height / 200));
  int left = rootX + (attributes.width - 320 * scale) / 2;
  int top = rootY + (attributes.height - 200 * scale) / 2;
  auto screenPoint = [&](int x, int y) { return std::pair{left + x * scale + scale / 2, top + y * scale + scale / 2}; };

  Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  KeyCode m = XKeysymToKeycode(display, XK_m);
  KeyCode z = XKeysymToKeycode(display, XK_z), ctrl = XKeysymToKeycode(display, XK_Control_L);
  std::vector<double> keys, clicks, undos;
  for (int i = 0; i < trials; ++i) {
    const int kind = i % 6 < 2 ? 0 : i % 2 == 0 ? 1 : 2;  // M, click, Ctrl+Z
    const bool key = kind == 0;
    // A cell of the grid for the click, a different one each time, and the
    // pointer parked over the grid without a button for the key.
    auto [px, py] = screenPoint(15 + 10 * (i % 28), 15 + 10 * ((i / 28) % 16));
    XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
    // Ctrl goes down before the program settles: only Z is timed.
    if (kind == 2) XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XFlush(display);
    Drain(display, damageEvent, damage);
    // Long enough for the program to give up polling and block, and a
    // different point of the display frame each time.
    std::this_thread::sleep_for(std::chrono::microseconds(300000 + (i * 7919) % 16667));
    Drain(display, damageEvent, damage);
    auto sent = Clock::now();
    if (kind == 2) {
      XTestFakeKeyEvent(display, z, True, CurrentTime);
      XTestFakeKeyEvent(display, z, False, CurrentTime);
      XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    } else if (key) {
      XTestFakeKeyEvent(display, m, True, CurrentTime);
      XTestFakeKeyEvent(display, m, False, CurrentTime);
    } else {
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XFlush(display);
    if (!WaitForDamage(display, damageEvent, damage, 1000)) {
      std::fprintf(stderr, "trial %d: no frame within 1 s\n", i);
      return 1;
    }
    (kind == 0 ? keys : kind == 1 ? clicks : undos).push_back(Milliseconds(Clock::now() - sent));
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);

  auto report = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
    std::printf("| %s | %zu | %.1f | %.1f | %.1f | %.1f |\n", what, v.size(), at(0.0), at(0.5), at(0.95), v.back());
  };
  std::printf("| input | trials | min (ms) | median (ms) | 95th (ms) | max (ms) |\n|---|---:|---:|---:|---:|---:|\n");
  report("key M (full redraw)", keys);
  report("click (one cell painted)", clicks);
  report("Ctrl+Z (the click taken back, full redraw)", undos);
  return 0;
}
