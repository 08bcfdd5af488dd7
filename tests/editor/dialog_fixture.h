// A started editor in a fresh, empty level folder, driven through the real
// event loop by a HeadlessHost script; the text screen, the display memory
// and the files on disk are read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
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
#include "tests/support/file_bytes.h"
#include "tests/support/switchable_files.h"

namespace editor::testing {

namespace fs = std::filesystem;
using Bytes = testsupport::Bytes;

// A scripted host that can take a picture of the machine in the middle of
// a script: at the first poll at which only the given number of steps is
// left, that is, when the program has done everything the earlier steps
// led to and asks for more input.
class CapturingHost : public platform::HeadlessHost {
 public:
  void Poll(platform::Machine& machine) override {
    if (captureWhenLeft && !captured && StepsLeft() == *captureWhenLeft) {
      captured = true;
      mode = machine.mode;
      display = machine.display;
      text = machine.text;
    }
    HeadlessHost::Poll(machine);
  }

  std::optional<size_t> captureWhenLeft;
  bool captured = false;
  platform::VideoMode mode = platform::VideoMode::Text;
  platform::Framebuffer display{};
  platform::TextScreen text;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mbk_dialogs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    machine_.workFolder = folder_;
    machine_.dataFolders = {MBK_DATA_DIR};
    StartUp(editor_);
    ASSERT_EQ(machine_.mode, platform::VideoMode::Graphics);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The steps scripted after this call are those left when the picture is
  // taken (see CapturingHost). A few idle polls first let the program act
  // on the last step, which a poll of the other device may have taken in.
  void Mark() {
    host_.Wait(8);
    markedSteps_ = host_.StepsLeft();
  }

  // Event passes until the script has run out: the editor then waits for
  // input that never comes, wherever it is (the loop, a prompt, a wait).
  // A wait that is cut short this way is not resumed, so a script runs a
  // dialogue to its end, and Mark() shows what was on the way.
  void Run() {
    host_.captured = false;
    host_.captureWhenLeft.reset();
    if (markedSteps_) host_.captureWhenLeft = host_.StepsLeft() - *markedSteps_;
    markedSteps_.reset();
    try {
      for (int pass = 0; pass < 1000000; ++pass) RunEventPass(editor_);
      FAIL() << "the event loop never waited for the script";
    } catch (const platform::ScriptExhausted&) {
    }
  }

  // The text screen at the mark (or now, without one).
  const platform::TextScreen& Text() const { return host_.captured ? host_.text : machine_.text; }
  platform::VideoMode ModeAtMark() const { return host_.captured ? host_.mode : machine_.mode; }
  const platform::Framebuffer& DisplayAtMark() const { return host_.captured ? host_.display : machine_.display; }

  // The text screen, each row without its trailing blanks.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < platform::TextRows; ++r) {
      std::string row = Text().Row(r);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  // The first row that starts with the text (blanks included), or -1.
  int RowStarting(const std::string& text) const {
    for (int r = 0; r < platform::TextRows; ++r)
      if (Text().Row(r).starts_with(text)) return r;
    return -1;
  }
  // The rows after the first one that starts with the text, up to the
  // cursor's row.
  std::vector<std::string> RowsAfter(const std::string& text) const {
    const int first = RowStarting(text);
    if (first < 0) return {"(no row starts with \"" + text + "\")"};
    const auto rows = Rows();
    const int end = std::max(first + 1, Text().cursorRow);
    return std::vector<std::string>(rows.begin() + first + 1, rows.begin() + end);
  }

  static Bytes Read(const fs::path& path) { return testsupport::ReadBytes(path); }
  static void Write(const fs::path& path, const Bytes& bytes) { testsupport::WriteBytes(path, bytes); }
  std::set<std::string> Names() const { return testsupport::NamesIn(folder_); }

  fs::path folder_;
  CapturingHost host_;
  std::optional<size_t> markedSteps_;
  platform::Machine machine_{host_};
  testsupport::SwitchableFiles files_;
  Editor editor_{machine_, files_};
};

}  // namespace editor::testing
