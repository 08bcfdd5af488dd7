// mbkedit in a web page: the same editor as the window's, on a canvas. The
// level folder is the page's storage, which the page fills before the
// program starts; the data files come with the program. When the editor
// ends, the page says so and offers to start it again.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/event_loop.h"
#include "editor/screen.h"
#include "editor/start.h"
#include "editor/undo.h"
#include "level/format.h"
#include "level/link.h"
#include "level/pair.h"
#include "platform/machine.h"
#include "platform/web/web_host.h"
#include "services/mouse.h"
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
// Without bytes, the name and the size alone: asked before a file is read,
// so that one far too large is never copied into the program's memory.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mbk_check_level_file(const char* name, const uint8_t* bytes, double size) {
  static std::string reason;
  const auto checked = bytes ? level::CheckLevelFile(name, std::span<const uint8_t>(bytes, static_cast<size_t>(size)))
                             : level::CheckLevelFileSize(name, size < 0 ? 0 : static_cast<uint64_t>(size));
  reason = checked ? "" : level::Describe(checked.error());
  return reason.c_str();
}

namespace {
editor::Editor* running = nullptr;
std::vector<uint8_t> shown;
level::LinkedPair linked;
// A level the page asked to have in the editor: one kept of a visit, or
// one of the folder clicked in its list. Taken at the next pass of the main
// screen (never in the middle of a dialogue).
std::optional<level::Level> resumed;
std::optional<level::History> resumedHistory;  // with it, when its history came too
std::optional<std::string> clicked;

// clang-format off
// kind 0: a kept level put in; 1: a level of the folder loaded, or the
// reason it was not.
EM_JS(void, mbk_taken, (int kind, const char* reason), {
  if (Module.mbkTaken) Module.mbkTaken(kind, UTF8ToString(reason));
});
// clang-format on

void Show(editor::Editor& editor, const level::Level& level) {
  editor.state.level = level;
  services::MouseHide(editor.machine);
  editor::RedrawScreen(editor);
  services::MouseShow(editor.machine);
}

void TakeAskedLevel(editor::Editor& editor) {
  if (resumed) {
    Show(editor, *resumed);
    if (resumedHistory)
      editor.history = std::move(*resumedHistory);
    else
      editor::RestartHistory(editor);
    resumed.reset();
    resumedHistory.reset();
    mbk_taken(0, "");
  }
  if (clicked) {
    const std::string base = *clicked;
    clicked.reset();
    // The load's own reading and checks, both files whole before any
    // change.
    const auto loaded = level::LoadLevelPair(editor.files, editor.machine.workFolder, base);
    if (loaded) {
      // A load is a step of its own, as L is.
      editor::EndStep(editor);
      Show(editor, *loaded);
      editor::EndStep(editor);
    }
    mbk_taken(1, loaded ? "" : level::Describe(loaded.error()).c_str());
  }
}

// The editor's passes, in a function of their own: called from inside the
// try of main, each pass would go through the runtime's exception wrapper,
// a call out to the page and back in.
[[noreturn]] void RunEditor(editor::Editor& editor) {
  for (;;) {
    TakeAskedLevel(editor);
    editor::RunEventPass(editor);
  }
}

}  // namespace

// The files of the level in the editor now (0 the level, 1 its creatures),
// as a save would write them: what the page downloads when this browser
// keeps nothing. Null while no editor runs.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* mbk_current_level(int which, int* size) {
  if (!running) return nullptr;
  shown = which == 0 ? level::EncodeLevel(running->state.level.field)
                     : level::EncodeCreatures(running->state.level.creatures);
  *size = static_cast<int>(shown.size());
  return shown.data();
}

// The undo history of the level in the editor now (level/history.h), kept
// with the level between visits as the window keeps it beside its level.
// Null while no editor runs.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* mbk_current_history(int* size) {
  if (!running) return nullptr;
  // As it stands: what changed since its last step (a drag under way) is
  // caught up as one more step when it is resumed.
  shown = running->history.Encode();
  *size = static_cast<int>(shown.size());
  return shown.data();
}

// The contents of a link to the level in the editor now (level/link.h),
// which the page compresses into its address. Null while no editor runs.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* mbk_link_contents(int* size) {
  if (!running) return nullptr;
  shown = level::EncodeLinkContents(level::EncodeLevel(running->state.level.field),
                                    level::EncodeCreatures(running->state.level.creatures));
  *size = static_cast<int>(shown.size());
  return shown.data();
}

// The contents of a link the page opened, checked whole: an empty string,
// after which mbk_linked_file gives its two files, or the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mbk_check_link(const uint8_t* bytes, int size) {
  static std::string reason;
  auto decoded = level::DecodeLinkContents(std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
  linked = decoded ? std::move(*decoded) : level::LinkedPair{};
  reason = decoded ? "" : decoded.error();
  return reason.c_str();
}

// A file of the link checked last: 0 the level, 1 its creatures.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* mbk_linked_file(int which, int* size) {
  const std::vector<uint8_t>& file = which == 0 ? linked.level : linked.creatures;
  *size = static_cast<int>(file.size());
  return file.data();
}

// The level the page kept of a visit (link contents, level/link.h), to be
// put in the editor at its main screen: an empty string once it is taken
// to be put there, or the reason it is not a level.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mbk_resume_level(const uint8_t* bytes, int size,
                                                             const uint8_t* historyBytes, int historySize) {
  static std::string reason;
  const auto decoded = level::DecodeLinkContents(std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
  if (!decoded) {
    reason = decoded.error();
    return reason.c_str();
  }
  // Both files decode: the link's check is the load's.
  level::Level level;
  level.field = *level::DecodeLevel(decoded->level);
  level::SetCreatures(level.creatures, *level::DecodeCreatures(decoded->creatures));
  resumed = level;
  // A history that cannot be read costs the history, never the level; one
  // that lags the level is caught up by one more step.
  resumedHistory.reset();
  if (historyBytes != nullptr && historySize > 0) {
    auto history = level::History::Decode(std::span<const uint8_t>(historyBytes, static_cast<size_t>(historySize)));
    if (history) {
      history->Commit(level);
      resumedHistory = std::move(*history);
    }
  }
  reason.clear();
  return reason.c_str();
}

// A level of the folder clicked in the page's list, to be loaded at the
// editor's main screen.
extern "C" EMSCRIPTEN_KEEPALIVE void mbk_load_level(const char* base) { clicked = base; }

int main() {
  web::WebFileSystem files;
  // Made in memory at once (the page fills it later, from its storage);
  // the page's own file system would wait for the filling.
  services::PosixFileSystem memory;
  (void)services::MakeFolder(memory, LevelFolder, 0777, services::Parents::Make);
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
      running = &editor;
      editor::StartUp(editor);
      RunEditor(editor);
    } catch (const platform::ProgramExit& exit) {
      running = nullptr;
      status = exit.status;
      // A start-up that could not read a data file said why on the error
      // stream, which the page shows.
    } catch (const std::exception& e) {
      running = nullptr;
      status = 1;
      message = e.what();
    }
  }
  mbk_ended(status, message.c_str());
  return status;
}
