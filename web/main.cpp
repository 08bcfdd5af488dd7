// mbkedit in a web page: the same editor as the window's, on a canvas. The
// level folder is the page's storage, which the page fills before the
// program starts; the data files come with the program. When the editor
// ends, the page says so and offers to start it again.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "editor/start.h"
#include "level/format.h"
#include "platform/machine.h"
#include "platform/web/web_host.h"
#include "web/web_file_system.h"

namespace {

constexpr const char* LevelFolder = "/levels";
constexpr const char* DataFolder = "/data";
// A level file is 493 bytes and a creature file at most 92: anything much
// larger is not one.
constexpr int LargestLevelFile = 65536;

// clang-format off
EM_JS(void, mbk_ended, (int status, const char* message), {
  if (Module.mbkEnded) Module.mbkEnded(status, UTF8ToString(message));
});

// clang-format on

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A base name that can be typed at the load prompt and comes through it as
// it is: printable ASCII, no blank at either end (the prompt drops those),
// no extension and no folder (the prompt refuses those).
bool TypeableBase(const std::string& base) {
  if (base.empty() || base.front() == ' ' || base.back() == ' ') return false;
  for (const char c : base)
    if (c < 32 || c > 126 || c == '.' || c == '/') return false;
  return true;
}

}  // namespace

// Whether a file the user adds from their disk may go into the level
// folder: a name the load dialogue accepts and contents it would load.
// Returns an empty string, or the reason in one line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mbk_check_level_file(const char* name, const uint8_t* bytes, int size) {
  static std::string reason;
  const std::string file = name;
  const bool level = EndsWith(file, ".lvl");
  const std::string base = file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
  if (!level && !EndsWith(file, ".cre")) {
    reason = file + ": only .lvl and .cre files are levels";
  } else if (!TypeableBase(base)) {
    reason = file + ": the load prompt cannot take that name (no dots, no blanks at either end, keyboard letters only)";
  } else if (size > LargestLevelFile) {
    reason = file + ": " + std::to_string(size) + " bytes is too large for a level file";
  } else {
    const std::span<const uint8_t> data(bytes, static_cast<size_t>(size));
    std::optional<level::FormatError> problem;
    if (level) {
      if (auto decoded = level::DecodeLevel(data); !decoded) problem = decoded.error();
    } else if (auto decoded = level::DecodeCreatures(data); !decoded) {
      problem = decoded.error();
    }
    reason = !problem ? ""
                      : file + ": offset " + std::to_string(problem->offset) + " holds " +
                            std::to_string(problem->value) + ", " + problem->message;
  }
  return reason.c_str();
}

int main() {
  web::WebFileSystem files;
  // There when the page could not reach its storage too: in memory then.
  (void)services::MakeFolder(files, LevelFolder, 0777, services::Parents::Make);
  chdir(LevelFolder);

  int status = 0;
  std::string message;
  {
    platform::WebHost host("#screen");
    platform::Machine machine(host);
    machine.workFolder = LevelFolder;
    machine.dataFolders = {DataFolder};
    try {
      editor::Editor editor(machine, files);
      editor::Start(editor);
    } catch (const platform::ProgramExit& exit) {
      status = exit.status;
      // A start-up that could not read a data file said why on the error
      // stream, which the page shows.
    } catch (const std::exception& e) {
      status = 1;
      message = e.what();
    }
  }
  mbk_ended(status, message.c_str());
  return status;
}
