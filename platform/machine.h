// The PC as the program sees it: display memory, video mode, colour
// registers, mouse driver, keyboard, text screen, DOS file handles and the
// clock. It is a model, not an emulator: the program calls into it directly,
// and a Host (SDL window or scripted headless) connects it to the world.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/text_screen.h"

namespace platform {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int VisibleBytes = ScreenWidth * ScreenHeight;  // 64,000

// 65,536 bytes addressed by a 16-bit offset; the first 64,000 are visible.
using Framebuffer = std::array<uint8_t, 65536>;

// One colour register: red, green, blue, 6 bits each (0..63).
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

// The BIOS mode byte at 0040:0049.
enum class VideoMode : uint8_t { Text = 0x03, Graphics = 0x13 };

// The standard VGA 256-colour default palette, loaded by every mode switch.
const Palette& DefaultPalette();

// A wall-clock reading: date and time of day.
struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int64_t microsecondsSinceMidnight = 0;
};

class Machine;

// Connects a Machine to the world. Every poll of the program goes through
// Machine::Poll to the host, which takes pending input into the machine and
// presents the screen when it changed and a display frame is due.
class Host {
 public:
  virtual ~Host() = default;
  // Takes in pending events; presents when due; blocks briefly when the
  // program has polled for a while without seeing anything new.
  virtual void Poll(Machine& machine) = 0;
  // Presents what changed and returns at the start of the next display frame.
  virtual void WaitFrame(Machine& machine) = 0;
  // Sounds the bell (a short tone, or nothing where there is no sound).
  virtual void Bell() = 0;
  virtual ClockReading Now() = 0;
  // False when there is no pointing device: MouseReset then ends the program.
  virtual bool HasMouse() const { return true; }
};

// Thrown by EndProgram; main returns the status, a test checks it.
struct ProgramExit {
  int status;
};

// Open files of the DOS model: handles 0..4 belong to the standard devices.
struct DosFileTable {
  static constexpr int FirstHandle = 5;
  static constexpr int MaxHandles = 20;
  std::array<int, MaxHandles> fds;  // POSIX descriptor, or -1 when free
  // Closes a descriptor left open when the machine goes: set by the file
  // services that opened it, since the machine makes no file calls itself.
  void (*release)(int fd) = nullptr;
  DosFileTable() { fds.fill(-1); }
};

class Machine {
 public:
  explicit Machine(Host& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return *host_; }

  // Every poll of input or clock by the program comes through here. Throws
  // ProgramExit{0} once the window has been closed.
  void Poll();
  // Start of the next display frame (the vertical retrace).
  void WaitFrame() { host_->WaitFrame(*this); }
  void Bell();

  // Switches the video mode: clears the screen (display memory or the text
  // screen), loads the default palette and homes the text cursor.
  void SetMode(VideoMode newMode);

  Framebuffer display{};
  VideoMode mode = VideoMode::Text;
  Palette palette;
  MouseDriver mouse;
  Keyboard keyboard;
  TextScreen text;
  DosFileTable files;

  // The current folder: level files, and relative names of the file services.
  std::filesystem::path workFolder = ".";
  // Where read-only data files are looked for after the current folder.
  std::vector<std::filesystem::path> dataFolders;

  uint32_t bellCount = 0;

  // The user closed the window. The next poll ends the program the way Q
  // does (the text screen, status 0), wherever it is waiting: in the menu,
  // at a prompt or in a message, a close must not be taken for a key.
  bool closeRequested = false;

  // A pending StartTimedWait: bit 7 of *flag is set once the deadline passed.
  uint8_t* timedWaitFlag = nullptr;
  int64_t timedWaitDeadline = 0;  // microseconds since midnight

 private:
  Host* host_;
};

// Resolves a name relative to the machine's current folder.
std::filesystem::path InWorkFolder(const Machine& machine, const std::string& name);

}  // namespace platform
