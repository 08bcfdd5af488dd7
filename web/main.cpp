// mbkedit in a web page: the same editor as the window's, on a canvas. The
// level folder is the page's storage, which the page fills before the
// program starts; the data files come with the program. When the editor
// ends, the page says so and offers to start it again.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "editor/editor.h"
#include "editor/start.h"
#include "level/pair.h"
#include "platform/machine.h"
#include "platform/web/web_host.h"
#include "web/web_file_system.h"

namespace {

constexpr const char* LevelFolder = "/levels";
constexpr const char* DataFolder = "/data";

// clang-format off
EM_JS(void, mbk_ended, (int status, const char* message), {
  if (Module.mbkEnded) Module.mbkEnded(status, UTF8ToString(message));
});

// clang-format on

}  // namespace

// Whether a file the user adds from their disk may go into the level
// folder: a name the load dialogue reaches and contents it would load.
// Returns an empty string, or the reason in one line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mbk_check_level_file(const char* name, const uint8_t* bytes, int size) {
  static std::string reason;
  const auto checked = level::CheckLevelFile(name, std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
  reason = checked ? "" : level::Describe(checked.error());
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
