// A level's pair of files in a folder: base + ".lvl" and base + ".cre",
// written the safe way of the file layer, so that the editor and every
// other program on the core save a level alike.
#pragma once

#include <filesystem>
#include <string>

#include "level/level.h"
#include "services/file_system.h"

namespace level {

// Both files are replaced only once both are complete on disk; on a
// failure the old pair is as it was and the error names the file. A pair
// of the base name with extensions in other letters ("NAME.LVL") is
// replaced by the new one, written in lower case.
platform::Result<void, services::FileError> SaveLevelPair(services::FileSystem& files,
                                                          const std::filesystem::path& folder, const std::string& base,
                                                          const Level& level);

}  // namespace level
