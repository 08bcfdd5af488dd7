/*
 * Encodes a level's field and creatures separately and hands both to one save, as a .lvl and a
 * .cre file of the same base name.
 */
#include "editor/level_store.h"

#include "editor/level_format.h"

namespace editor {

services::Result<void, services::FileError> SaveLevelPair(services::FileSystem& files,
                                                          const std::filesystem::path& folder, const std::string& base,
                                                          const Level& level) {
  const std::vector<uint8_t> levelBytes = EncodeLevel(level.field);
  const std::vector<uint8_t> creatureBytes = EncodeCreatures(level.creatures);
  // A failed save goes back to the caller unchanged.
  return services::SaveFilePair(files, folder, {base + ".lvl", levelBytes}, {base + ".cre", creatureBytes});
}

}  // namespace editor
