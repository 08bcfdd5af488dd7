// A fresh machine and editor for each test, on the headless host, with the
// built data files and an empty current folder of its own. Tests script the
// pointer and the keys, run the real start-up and event passes until the
// script has run out, and look at the display memory and the state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/creatures.h"
#include "editor/dialogues.h"
#include "editor/editor.h"
#include "editor/event_loop.h"
#include "editor/images.h"
#include "editor/painting.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "editor/start.h"
#include "platform/headless/headless_host.h"

namespace editortest {

struct Point {
  int x, y;
};

// The middle of a grid cell.
inline Point CellCentre(int column, int row) { return {10 * (column - 1) + 5, 10 * (row - 1) + 5}; }

inline std::filesystem::path MakeTempFolder(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("mbk_" + tag + ".XXXXXX")).string();
  char* made = ::mkdtemp(pattern.data());
  return made == nullptr ? std::filesystem::path() : std::filesystem::path(made);
}

using Screen = std::vector<uint8_t>;  // the 64,000 visible bytes

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    work = MakeTempFolder("work");
    ASSERT_FALSE(work.empty());
    machine.workFolder = work;
    machine.dataFolders = {MBK_DATA_DIR};
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
  }

  void Start() { editor::StartUp(ed); }

  // Event passes until the script has run out. The host ends a script by
  // throwing ScriptExhausted wherever the program waits for more input,
  // which is the normal end here. ProgramExit goes through to the test.
  void RunPasses() {
    // Idle polls at the end let the mouse driver report the whole path of
    // a drag that the script has already handed over.
    host.Wait(SettlePolls);
    try {
      for (;;) editor::RunEventPass(ed);
    } catch (const platform::ScriptExhausted&) {
    }
  }

  // Event passes as RunPasses runs them; the program's exit status, or -1
  // when it did not end.
  int ExitStatusOfPasses() {
    try {
      RunPasses();
    } catch (const platform::ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  void ClickAt(Point p, uint16_t buttons = 1) { host.Click(p.x, p.y, buttons); }

  uint8_t Pixel(int x, int y) const { return machine.display[y * 320 + x]; }
  Screen Visible() const { return Screen(machine.display.begin(), machine.display.begin() + 64000); }

  // Where a cell's picture shows on the screen after a full redraw (the
  // grid lines cover its top row and left column).
  bool CellShowsBlock(int column, int row, int block) const {
    editor::CellPoint origin = editor::CellOrigin(column, row);
    auto picture = ed.state.blockImages.Picture(block);
    for (int y = 1; y < 10; ++y)
      for (int x = 1; x < 10; ++x)
        if (Pixel(origin.x + x, origin.y + y) != picture[4 + y * 10 + x]) return false;
    return true;
  }

  static constexpr int SettlePolls = 800;
  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  editor::Editor ed{machine, files};
  std::filesystem::path work;
};

}  // namespace editortest
