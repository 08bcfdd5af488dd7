// The editor's menu drawn with the built font, compared pixel for pixel
// with a checked-in frame. MBK_REGENERATE_FRAMES=1 (scripts/regen-frames.sh)
// rewrites the frame, and a PNG of it to look at, when a change is meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "tests/support/file_bytes.h"
#include "text/font.h"
#include "text/popup_menu.h"

namespace {

const std::string EditorMenu = "NEW     <N>`LOAD    <L>`SAVE    <S>`TEST    <T>`CHANGE  <X>`QUIT    <Q>`HELP    <H>";
const std::filesystem::path DataFolder = MBK_DATA_DIR;
const std::filesystem::path FrameFolder = std::filesystem::path(MBK_SOURCE_DIR) / "tests" / "text" / "frames";

bool Regenerating() {
  const char* flag = std::getenv("MBK_REGENERATE_FRAMES");
  // getenv gives null for an unset variable, which must be ruled out before a string is made from
  // it. Just the exact value 1 counts.
  return flag != nullptr && std::string(flag) == "1";
}

// A frame as text: a header line, then one "colour count" line per run of
// equal pixels, row by row from the top-left.
std::string EncodeFrame(const platform::Framebuffer& screen) {
  std::ostringstream out;
  out << "mbkedit frame 320x200 runs\n";
  int i = 0;
  // Runs go on across row ends: pixels 7 7 7 0 become "7 3" and "0 1". The int cast below is
  // needed, as a uint8_t would print as a character.
  while (i < platform::VisibleBytes) {
    int run = 1;
    while (i + run < platform::VisibleBytes && screen[i + run] == screen[i]) ++run;
    out << int(screen[i]) << ' ' << run << '\n';
    i += run;
  }
  return out.str();
}

// Reads back what EncodeFrame writes; fault is set just when nullopt is returned. The header has
// to match exactly: after a binary read, a carriage return before the line feed is enough to
// refuse the file.
std::optional<std::vector<uint8_t>> DecodeFrame(const std::string& text, std::string& fault) {
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  if (header != "mbkedit frame 320x200 runs") {
    fault = "not a frame file";
    return std::nullopt;
  }
  std::vector<uint8_t> pixels;
  int colour = 0;
  int run = 0;
  while (in >> colour >> run) {
    // run < 1 is tested before the sum, since a negative run added to the unsigned size would
    // wrap. Insertion waits for the check, so pixels cannot grow past one screen.
    if (colour < 0 || colour > 255 || run < 1 || pixels.size() + run > platform::VisibleBytes) {
      fault = "bad run near pixel " + std::to_string(pixels.size());
      return std::nullopt;
    }
    pixels.insert(pixels.end(), static_cast<size_t>(run), static_cast<uint8_t>(colour));
  }
  // A letter among the numbers also ends the loop, but leaves eof unset.
  if (!in.eof() || pixels.size() != platform::VisibleBytes) {
    fault = "the runs cover " + std::to_string(pixels.size()) + " pixels";
    return std::nullopt;
  }
  return pixels;
}

// The editor's palette when it has been built, for the picture only.
void LoadEditorPalette(platform::Machine& machine) {
  std::ifstream in(DataFolder / "MAIN.PAL", std::ios::binary);
  std::vector<char> bytes(768);
  // A missing or short file leaves the palette as it was. Below, & 63 keeps six bits, so 255
  // becomes 63.
  if (!in.read(bytes.data(), 768)) return;
  for (int i = 0; i < 256; ++i)
    machine.palette[i] = {static_cast<uint8_t>(bytes[3 * i] & 63), static_cast<uint8_t>(bytes[3 * i + 1] & 63),
                          static_cast<uint8_t>(bytes[3 * i + 2] & 63)};
}

TEST(MenuFrame, TheEditorsMenuMatchesTheReferenceFrame) {
  if (!std::filesystem::exists(DataFolder / "scr13.FNT"))
    GTEST_SKIP() << "scr13.FNT is not built yet in " << DataFolder;

  platform::HeadlessHost host;
  platform::Machine machine(host);
  machine.workFolder = DataFolder;
  text::Font font;
  services::PosixFileSystem files;
  auto loaded = text::LoadFont(machine, files, font, "scr13");
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  machine.SetMode(platform::VideoMode::Graphics);
  machine.mouse.Reset(true);
  machine.mouse.Show();
  // Queued before the call, because PopupMenu keeps polling until some input ends it. Escape
  // returns 0 and leaves the menu on the display for the comparison.
  host.Escape();
  ASSERT_EQ(text::PopupMenu(machine, font, 0, 10, EditorMenu), 0);

  const std::filesystem::path framePath = FrameFolder / "menu.frame";
  if (Regenerating()) {
    std::filesystem::create_directories(FrameFolder);
    // The frame holds colour numbers, so the palette loaded next affects the PNG alone. The
    // temporary stream closes at the end of this statement, and the test then goes on to read the
    // new file back through DecodeFrame.
    std::ofstream(framePath, std::ios::binary) << EncodeFrame(machine.display);
    LoadEditorPalette(machine);
    testsupport::WriteBytes(FrameFolder / "menu.png", platform::ScreenPng(machine));
    std::cout << "rewrote " << framePath << '\n';
  }

  std::ifstream in(framePath, std::ios::binary);
  ASSERT_TRUE(in) << framePath << " is missing; scripts/regen-frames.sh writes it";
  std::stringstream text;
  text << in.rdbuf();
  std::string fault;
  std::optional<std::vector<uint8_t>> expected = DecodeFrame(text.str(), fault);
  ASSERT_TRUE(expected) << framePath << ": " << fault;
  for (int i = 0; i < platform::VisibleBytes; ++i)
    ASSERT_EQ(machine.display[i], (*expected)[i]) << "first difference at (" << i % 320 << ", " << i / 320 << ")";
}

}  // namespace
