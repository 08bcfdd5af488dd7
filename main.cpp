// mbkedit: the MOMBAK level editor in a window. The editor runs until Q or
// QUIT, or until the window is closed: the host then sets the machine's
// close request, and the next poll ends the program as Q does, wherever the
// editor waits. A data file that is missing stops it at start-up, before the
// window opens.
#include <cstdio>
#include <exception>
#include <string>

#include "editor/editor.h"
#include "editor/start.h"
#include "platform/data_folders.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"
#include "services/file_system.h"

int main() {
  std::string error;
  auto host = platform::SdlHost::Create(error);
  if (!host) {
    std::fprintf(stderr, "mbkedit: needs a display (%s)\n", error.c_str());
    return 1;
  }
  platform::Machine machine(*host);
  machine.dataFolders = platform::DataFoldersOfExecutable();
  try {
    services::PosixFileSystem files;
    editor::Editor editor(machine, files);
    editor::Start(editor);
  } catch (const platform::ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mbkedit: %s\n", e.what());
    return 1;
  }
}
