// The editor's menu drawn with the built font, compared pixel for pixel
// with a checked-in frame (tests/support/frame_file.h says how it is kept
// and rewritten).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "tests/support/frame_file.h"
#include "text/font.h"
#include "text/popup_menu.h"

namespace {

const std::string EditorMenu = "NEW     <N>`LOAD    <L>`SAVE    <S>`TEST    <T>`CHANGE  <X>`QUIT    <Q>`HELP    <H>";
const std::filesystem::path DataFolder = MBK_DATA_DIR;
const std::filesystem::path FrameFolder = std::filesystem::path(MBK_SOURCE_DIR) / "tests" / "text" / "frames";

// The editor's palette when it has been built, for the picture that a
// rewrite puts beside the frame; the frame itself holds colour numbers.
void LoadEditorPalette(platform::Machine& machine) {
  std::ifstream in(DataFolder / "MAIN.PAL", std::ios::binary);
  std::vector<char> bytes(768);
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
  host.Escape();
  ASSERT_EQ(text::PopupMenu(machine, font, 0, 10, EditorMenu), 0);

  LoadEditorPalette(machine);
  testsupport::ExpectScreenMatchesFrame(machine, FrameFolder / "menu.frame");
}

}  // namespace
