// mbkedit: the MOMBAK level editor in a window. The editor runs until Q or
// QUIT, or until the window is closed: the host then sets the machine's
// close request, and the next poll ends the program as Q does, wherever the
// editor waits. A data file that is missing stops it at start-up, before the
// window opens. The level in memory is kept in the user's state folder while
// it runs and whenever it ends, with its undo history, and `--resume`
// starts with both. Given a level file, it starts in that file's folder
// with that level loaded.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "build_version.h"
#include "editor/editor.h"
#include "editor/event_loop.h"
#include "editor/screen.h"
#include "editor/start.h"
#include "editor/undo.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"
#include "services/data_lookup.h"
#include "services/file_system.h"
#include "services/mouse.h"
#include "session/command_line.h"
#include "session/keeping_host.h"
#include "session/level_keeper.h"
#include "session/options.h"

namespace {

int64_t SteadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int Usage(const std::string& error) {
  return session::ReportUsageError(std::cerr, "mbkedit", error,
                                   session::UsageLine(session::Synopsis, "mbkedit --help"));
}

// A level in place of the empty one that start-up made.
void ShowLevel(editor::Editor& editor, const level::Level& level) {
  editor.state.level = level;
  services::MouseHide(editor.machine);
  editor::RedrawScreen(editor);
  services::MouseShow(editor.machine);
}

// The newest kept level no running editor holds, in place of the empty one
// that start-up made; when there is none, the empty one stays and one line
// says why. When others wait too, one line says which this is.
void Resume(editor::Editor& editor, session::LevelKeeper& keeper) {
  const auto resumed = keeper.Resume();
  if (!resumed) {
    std::fprintf(stderr, "mbkedit: %s; starting with an empty level\n", resumed.error().message.c_str());
    return;
  }
  if (!resumed->note.empty()) std::fprintf(stderr, "mbkedit: %s\n", resumed->note.c_str());
  const level::Level& kept = resumed->level;
  editor.state.level = kept;
  // A history that cannot be read costs the history, never the level.
  if (auto history = session::ReadKeptHistory(editor.files, keeper.folder(), kept, resumed->base)) {
    editor.history = std::move(*history);
  } else {
    std::fprintf(stderr, "mbkedit: %s; the level is back, without its undo history\n", history.error().message.c_str());
    editor::RestartHistory(editor);
  }
  ShowLevel(editor, kept);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = session::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) return Usage(parsed.error);
  const session::Options& options = parsed.options;
  if (options.help) {
    std::fputs(session::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("mbkedit %s (commit %s)\n", MBK_VERSION, MBK_COMMIT);
    return 0;
  }
  services::PosixFileSystem files;
  const auto place = session::FindStartPlace(files, options);
  if (!place) return Usage(place.error().message);
  // A level file given is read and checked whole before any window opens.
  std::optional<level::Level> given;
  if (place->level) {
    auto loaded = session::LoadStartLevel(files, *place);
    if (!loaded) {
      std::fprintf(stderr, "mbkedit: %s\n", loaded.error().message.c_str());
      return 1;
    }
    given = std::move(*loaded);
  }

  // Caught before the window is made, so that no library takes them first.
  session::CatchEndingSignals();
  session::LevelKeeper keeper(session::StateFolder(), files, SteadyMicros, std::cerr, session::Writing::InBackground);

  auto window = platform::SdlHost::Create({options.scale, options.fullscreen});
  if (!window) {
    std::fprintf(stderr, "mbkedit: needs a display (%s)\n", window.error().message.c_str());
    return 1;
  }
  session::KeepingHost host(**window, keeper);
  platform::Machine machine(host);
  machine.dataFolders = services::DataFoldersOfExecutable(files);
  if (!place->folder.empty()) machine.workFolder = place->folder;
  editor::Editor editor(machine, files);
  int status = 1;
  try {
    editor::StartUp(editor);
    if (options.resume) Resume(editor, keeper);
    if (given) {
      ShowLevel(editor, *given);
      editor::RestartHistory(editor);
    }
    keeper.Watch(editor.state.level, &editor.history);
    for (;;) editor::RunEventPass(editor);
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mbkedit: %s\n", e.what());
  }
  // Q, a closed window, or a failure: the last change is kept too.
  keeper.KeepNow();
  if (const int signal = session::PendingEndingSignal(); signal != 0) session::EndBySignal(signal);
  return status;
}
