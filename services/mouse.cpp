#include "services/mouse.h"

#include <string_view>

namespace services {

namespace {

using platform::VideoMode;

// The driver counts 640 columns in the 320 x 200 mode. The shifts are
// unsigned, as the old program's were, so 1 comes in as 0 and nothing is
// ever sign-extended.
int16_t FromDriverX(const platform::Machine& machine, int16_t x) {
  if (machine.mode != VideoMode::Graphics) return x;
  return static_cast<int16_t>(static_cast<uint16_t>(x) >> 1);
}

int16_t ToDriverX(const platform::Machine& machine, int16_t x) {
  if (machine.mode != VideoMode::Graphics) return x;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(x) << 1));
}

constexpr platform::PointerShape MakeShape(int16_t hotX, int16_t hotY, std::array<uint16_t, 16> cursor) {
  platform::PointerShape shape;
  shape.hotX = hotX;
  shape.hotY = hotY;
  shape.cursorMask = cursor;
  // Every pixel either keeps the picture beneath or takes the pointer colour.
  for (int row = 0; row < 16; ++row) shape.screenMask[row] = static_cast<uint16_t>(~cursor[row]);
  return shape;
}

constexpr std::array<platform::PointerShape, 5> Shapes = {
    // A small arrow, tip at the top-left pixel.
    MakeShape(0, 0, {0xF000, 0xE000, 0xA000, 0x1000, 0x0800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    // A hollow square.
    MakeShape(7, 7,
              {0xFFFF, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001,
               0x8001, 0x8001, 0xFFFF}),
    // A target: corner brackets and a small ring in the middle.
    MakeShape(7, 7,
              {0x381C, 0x4002, 0x8001, 0x8001, 0x8001, 0x0000, 0x0180, 0x0420, 0x0180, 0x0000, 0x0000, 0x8001, 0x8001,
               0x8001, 0x4002, 0x381C}),
    // A magnifying glass.
    MakeShape(4, 4,
              {0x1F00, 0x2080, 0x4040, 0x8020, 0x8020, 0x8020, 0x4040, 0x2080, 0x1F80, 0x0180, 0x00C0, 0x0060, 0x0070,
               0x0000, 0x0000, 0x0000}),
    // A ring with four ticks pointing inwards.
    MakeShape(4, 4, {0x1F00, 0x2480, 0x4040, 0x8020, 0xC060, 0x8020, 0x4040, 0x2480, 0x1F00, 0, 0, 0, 0, 0, 0, 0}),
};

void Releases(platform::Machine& machine, int button, int16_t& status, int16_t& count, int16_t& x, int16_t& y) {
  machine.Poll();
  platform::ReleaseReading r = machine.mouse.Releases(button);
  // The old program stored y, x, count and the buttons in this order.
  y = r.y;
  x = FromDriverX(machine, r.x);
  count = static_cast<int16_t>(r.count);
  status = static_cast<int16_t>(r.buttons);
}

}  // namespace

const std::array<platform::PointerShape, 5>& PointerShapes() { return Shapes; }

void MouseReset(platform::Machine& machine) {
  if (machine.host().HasMouse()) {
    machine.mouse.Reset(machine.mode == VideoMode::Graphics);
    return;
  }
  machine.SetMode(VideoMode::Text);
  // Printed as DOS printed a "$"-terminated string: at the cursor, no line end.
  constexpr std::string_view message = "ERROR: Mouse not installed.";
  // The mode switch has just homed the cursor, so the text fits its row.
  platform::TextScreen& text = machine.text;
  for (char c : message) {
    if (text.cursorColumn >= platform::TextColumns) break;
    text.At(text.cursorRow, text.cursorColumn++).character = static_cast<uint8_t>(c);
  }
  throw platform::ProgramExit{1};
}

void MouseShow(platform::Machine& machine) { machine.mouse.Show(); }
void MouseHide(platform::Machine& machine) { machine.mouse.Hide(); }

void MouseGetState(platform::Machine& machine, int16_t& x, int16_t& y, int16_t& buttons) {
  machine.Poll();
  platform::MouseReading r = machine.mouse.Read();
  // Buttons first, then y, then x: one variable given for x and y ends up
  // holding x, as it did in the old program.
  buttons = static_cast<int16_t>(r.buttons);
  y = r.y;
  x = FromDriverX(machine, r.x);
}

void MouseSetPosition(platform::Machine& machine, int16_t x, int16_t y) {
  machine.mouse.SetPosition(ToDriverX(machine, x), y);
}

void MouseLeftReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y) {
  Releases(machine, 0, status, count, x, y);
}

void MouseRightReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y) {
  Releases(machine, 1, status, count, x, y);
}

PressesSinceOpen::PressesSinceOpen(const platform::Machine& machine)
    // Held at this moment, whatever the readings have reported so far.
    : heldSinceOpen_(static_cast<int16_t>(machine.mouse.Physical().buttons)) {}

int16_t PressesSinceOpen::NewlyPressed(int16_t buttons) {
  // A held button drops out of the set once a reading shows it up.
  heldSinceOpen_ = static_cast<int16_t>(heldSinceOpen_ & buttons);
  return static_cast<int16_t>(buttons & ~heldSinceOpen_);
}

void MouseSetHorizontalRange(platform::Machine& machine, int16_t minimum, int16_t maximum) {
  machine.mouse.SetHorizontalRange(ToDriverX(machine, minimum), ToDriverX(machine, maximum));
}

void MouseSetVerticalRange(platform::Machine& machine, int16_t minimum, int16_t maximum) {
  machine.mouse.SetVerticalRange(minimum, maximum);
}

void MouseSetCursorShape(platform::Machine& machine, int16_t shape) {
  int index = shape >= 1 && shape <= 5 ? shape - 1 : 0;
  machine.mouse.SetShape(PointerShapes()[index]);
}

}  // namespace services
