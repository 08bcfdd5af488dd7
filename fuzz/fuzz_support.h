// A fresh machine and editor for each fuzz input, started once from the
// built data files and then copied, so an input starts from a clean state.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/commands.h"
#include "editor/creatures.h"
#include "editor/data_files.h"
#include "editor/dialogues.h"
#include "editor/editor.h"
#include "editor/images.h"
#include "editor/painting.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "editor/start.h"
#include "platform/headless/headless_host.h"
#include "tests/support/invariants.h"

namespace fuzzsupport {

inline const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "mbkfuzz.XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    return std::filesystem::path(made);
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct Session {
  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  editor::Editor editor{machine, files};
  Session() {
    machine.workFolder = WorkFolder();
    machine.dataFolders = {MBK_DATA_DIR};
  }
};

// The state right after start-up, made once.
inline const editor::Editor& StartedEditor() {
  static Session* session = [] {
    auto* s = new Session;
    try {
      editor::StartUp(s->editor);
    } catch (const platform::ScriptExhausted&) {
    }
    return s;
  }();
  return session->editor;
}

// A session whose editor holds the started state, on the graphics screen.
inline std::unique_ptr<Session> FreshSession() {
  auto s = std::make_unique<Session>();
  const auto& started = StartedEditor();
  s->editor.state = started.state;
  s->editor.font = started.font;
  s->editor.lastPalette = started.lastPalette;
  s->machine.SetMode(platform::VideoMode::Graphics);
  s->machine.mouse.Reset(true);
  return s;
}

inline void RequireInvariants(const editor::EditorState& state) {
  std::string broken = testsupport::CheckInvariants(state);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
}

}  // namespace fuzzsupport
