// The listing of the level files before a load, where the old program ran
// the shell's directory command.
#pragma once

#include <filesystem>

#include "platform/machine.h"
#include "services/file_system.h"

namespace editor {

// Prints the names of the level files in the folder that the load can
// reach (".lvl" in either case, a base name that can be typed; of two
// spellings of one level the one the load takes) and that are regular
// files (a link counts as what it points to), sorted without regard to
// case, in slots of 16 columns at the text cursor, starting on a line of
// their own and ending with the cursor at the start of a line. Only the
// names are looked at: no file is opened. An empty folder, and one that
// cannot be read, are said in one line.
void ListLevelFiles(platform::Machine& machine, services::FileSystem& files, const std::filesystem::path& folder);

}  // namespace editor
