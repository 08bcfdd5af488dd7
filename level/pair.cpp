#include "level/pair.h"

#include "level/format.h"
#include "level/names.h"

namespace level {

platform::Result<void, services::FileError> SaveLevelPair(services::FileSystem& files,
                                                          const std::filesystem::path& folder, const std::string& base,
                                                          const Level& level) {
  const std::vector<uint8_t> levelBytes = EncodeLevel(level.field);
  const std::vector<uint8_t> creatureBytes = EncodeCreatures(level.creatures);
  // A pair of this name spelt otherwise ("NAME.LVL") is the one the load
  // would find: the new pair replaces it instead of standing beside it. A
  // folder that cannot be listed is told by the save itself.
  const auto listed = services::ListFolder(files, folder);
  const std::vector<std::string> names = listed ? *listed : std::vector<std::string>{};
  auto otherSpelling = [&](const std::string& extension) {
    const std::string found = FindLevelFile(names, base, extension).value_or(base + extension);
    return found == base + extension ? std::string() : found;
  };
  return services::SaveFilePair(files, folder, {base + ".lvl", levelBytes, otherSpelling(".lvl")},
                                {base + ".cre", creatureBytes, otherSpelling(".cre")});
}

}  // namespace level
