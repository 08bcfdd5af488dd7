// The viewer of the help document on the text screen.
#include "text/document_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;

// Drives the document viewer with scripted keys on a headless machine and reads the result off the
// text screen. A test writes a document into the scratch folder, queues keys on the host and runs
// the viewer. If no queued key makes it return, the host throws ScriptExhausted when it has no
// more input, and the screen stays as the viewer last drew it, ready to be checked. Where the
// viewer does return, the tests also check that the script was used up.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetTextMode(machine); }
  std::string Row(int row) const {
    std::string s = machine.text.Row(row);
    // A blank row gives npos, and npos + 1 wraps to 0, so the whole string is erased and the row
    // reads as empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  fs::path Document(int lines) {
    auto path = folder / "help.doc";
    std::ofstream out(path, std::ios::binary);
    for (int i = 1; i <= lines; ++i) out << "line " << i << "\r\n";
    return path;
  }
  void View(const fs::path& path) { text::ViewDocument(machine, files, path); }
  // Runs the viewer over the script and looks at the screen it was showing
  // when the script ran out.
  void ViewUntilTheScriptRunsOut(const fs::path& path) { EXPECT_THROW(View(path), platform::ScriptExhausted); }

  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  testsupport::ScratchFolder scratch;
  // Bound to the path inside scratch, so it has to be declared after it.
  const fs::path& folder = scratch.path();
};

TEST_F(ViewerTest, ShowsTheFirstPageAndAStatusLine) {
  ViewUntilTheScriptRunsOut(Document(30));
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Row(23), "line 24");
  // rfind from position 0 can only match at the start, so this tests the prefix and leaves the
  // rest of the row open.
  EXPECT_EQ(Row(24).rfind("help.doc  lines 1-24 of 30", 0), 0u) << Row(24);
  EXPECT_NE(Row(24).find("Esc: back"), std::string::npos);
  EXPECT_FALSE(machine.text.cursorVisible);
}

TEST_F(ViewerTest, ScrollsByLineAndPageWithinTheDocument) {
  struct Case {
    std::vector<uint8_t> keys;
    const char* top;
  };
  const Case cases[] = {
      {{scan::Down, scan::Down}, "line 3"},
      {{scan::Down, scan::Up, scan::Up}, "line 1"},
      {{scan::End}, "line 7"},
      {{scan::PageDown}, "line 7"},  // never past the last full page
      {{scan::End, scan::Home}, "line 1"},
      {{scan::End, scan::PageUp}, "line 1"},
      {{scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down}, "line 7"},
      {{scan::Left, scan::F1}, "line 1"},
  };
  auto path = Document(30);
  for (const Case& c : cases) {
    for (uint8_t key : c.keys) host.ExtendedKey(key);
    ViewUntilTheScriptRunsOut(path);
    EXPECT_EQ(Row(0), c.top);
  }
}

TEST_F(ViewerTest, EscapeOrQReturnsToAClearTextScreen) {
  auto path = Document(3);
  for (char key : {'\x1b', 'q', 'Q'}) {
    // The key that scrolls comes first, so the viewer must take it and go on before the second one
    // ends it. View is called directly here, as it has to return without an exception.
    host.ExtendedKey(scan::Down).Key(key);
    View(path);
    EXPECT_TRUE(host.ScriptDone());
    EXPECT_EQ(Row(0), "");
    EXPECT_TRUE(machine.text.cursorVisible);
  }
}

TEST_F(ViewerTest, AnExtendedKeyWithTheScanCodeOfQDoesNotReturn) {
  // Both arrive as extended keys, so neither counts as the plain q or Escape that returns, and the
  // viewer runs on until the script is empty.
  host.ExtendedKey(scan::Q).ExtendedKey(scan::Escape);
  ViewUntilTheScriptRunsOut(Document(3));
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_TRUE(host.ScriptDone());
}

TEST_F(ViewerTest, ExpandsTabsAndCutsLongLines) {
  auto path = folder / "wide.doc";
  std::ofstream(path) << "a\tb\tc\n" << std::string(100, 'x') << "\nlast";
  ViewUntilTheScriptRunsOut(path);
  // Tab stops stand every 8 columns: b lands in column 8 and c in column 16.
  EXPECT_EQ(Row(0), "a       b       c");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  // The last line has no newline and still counts, which makes three.
  EXPECT_EQ(Row(2), "last");
  EXPECT_EQ(Row(24).rfind("wide.doc  lines 1-3 of 3", 0), 0u) << Row(24);
}

TEST_F(ViewerTest, ADocumentOfTheLimitIsShown) {
  auto path = folder / "long.doc";
  {
    // The inner block closes the stream, so that everything is on disk before the size is checked.
    std::ofstream out(path, std::ios::binary);
    // 63 characters and the newline make 64 bytes, so the limit of 1048576 bytes holds exactly
    // 16384 lines.
    std::string line(63, 'y');
    line += '\n';
    for (size_t i = 0; i < text::DocumentLimit / line.size(); ++i) out << line;
  }
  ASSERT_EQ(fs::file_size(path), text::DocumentLimit);
  ViewUntilTheScriptRunsOut(path);
  EXPECT_EQ(Row(0), std::string(63, 'y'));
  EXPECT_EQ(Row(24).rfind("long.doc  lines 1-24 of 16384", 0), 0u) << Row(24);
}

// Whatever stands in place of the document is said in one line, and the
// key that returns is taken. None of them may block the open or read
// without end.
TEST_F(ViewerTest, WhatCannotBeShownIsSaidAndAnyKeyReturns) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    std::string said;
  };
  const Case cases[] = {
      {"nothere.doc", [](const fs::path&) {}, "Cannot open nothere.doc: No such file or directory"},
      {"dir.doc", [](const fs::path& p) { fs::create_directory(p); }, "Cannot open dir.doc: Is a directory"},
      {"pipe.doc", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << std::strerror(errno); },
       "Cannot open pipe.doc: not a regular file"},
      {"zero.doc", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Cannot open zero.doc: not a regular file"},
      {"huge.doc",
       [](const fs::path& p) {
         // The temporary creates an empty file and closes it at once; resize_file needs an
         // existing file to stretch to one byte over the limit.
         std::ofstream{p};
         fs::resize_file(p, text::DocumentLimit + 1);
       },
       "Cannot open huge.doc: it is longer than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    platform::SetTextMode(machine);
    c.make(folder / c.name);
    // Queued beforehand, because View waits for a key after the message and would otherwise run
    // out of script.
    host.Key('x');
    View(folder / c.name);
    EXPECT_EQ(Row(0), c.said);
    EXPECT_EQ(Row(1), "Press any key");
    EXPECT_EQ(machine.text.cursorRow, 2) << c.name;
    EXPECT_EQ(machine.text.cursorColumn, 0) << c.name;
    EXPECT_TRUE(machine.keyboard.Empty()) << "the key that returns is taken";
    EXPECT_TRUE(host.ScriptDone()) << c.name;
  }
}

// A read that fails half way, as a damaged disk does.
class FailingRead : public services::PosixFileSystem {
 public:
  // Only reading is replaced, so the document still opens normally and the error comes from the
  // first read.
  int Read(int, uint8_t*, size_t, size_t& done) override {
    done = 0;
    return EIO;
  }
};

TEST_F(ViewerTest, ReadsThroughTheFileSystemItIsGiven) {
  FailingRead failing;
  host.Key('x');
  // Called directly instead of through View, which would pass the fixture's own files.
  text::ViewDocument(machine, failing, Document(3));
  EXPECT_EQ(Row(0), "Cannot open help.doc: Input/output error");
  EXPECT_TRUE(host.ScriptDone());
}

}  // namespace
