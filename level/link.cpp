#include "level/link.h"

namespace level {

std::vector<uint8_t> EncodeLinkContents(std::span<const uint8_t> levelFile, std::span<const uint8_t> creatureFile) {
  std::vector<uint8_t> contents;
  contents.reserve(1 + levelFile.size() + creatureFile.size());
  contents.push_back(LinkVersion);
  contents.insert(contents.end(), levelFile.begin(), levelFile.end());
  contents.insert(contents.end(), creatureFile.begin(), creatureFile.end());
  return contents;
}

platform::Result<LinkedPair, std::string> DecodeLinkContents(std::span<const uint8_t> contents) {
  if (contents.empty()) return platform::Fail(std::string("the link holds nothing"));
  if (contents[0] != LinkVersion)
    return platform::Fail("the link is of version " + std::to_string(contents[0]) + ", this editor reads version " +
                          std::to_string(LinkVersion));
  const std::span<const uint8_t> rest = contents.subspan(1);
  if (rest.size() < LevelFileBytes + 2)
    return platform::Fail("the link holds " + std::to_string(rest.size()) + " bytes of files, a level needs at least " +
                          std::to_string(LevelFileBytes + 2));
  const std::span<const uint8_t> levelFile = rest.first(LevelFileBytes), creatureFile = rest.subspan(LevelFileBytes);
  if (auto decoded = DecodeLevel(levelFile); !decoded)
    return platform::Fail("its level file: " + Describe(decoded.error()));
  const auto creatures = DecodeCreatures(creatureFile);
  if (!creatures) return platform::Fail("its creature file: " + Describe(creatures.error()));
  if (creatureFile.size() != CreatureFileBytes(static_cast<int>(creatures->size())))
    return platform::Fail("its creature file is " + std::to_string(creatureFile.size()) + " bytes, and " +
                          std::to_string(creatures->size()) + " creatures take " +
                          std::to_string(CreatureFileBytes(static_cast<int>(creatures->size()))));
  return LinkedPair{{levelFile.begin(), levelFile.end()}, {creatureFile.begin(), creatureFile.end()}};
}

}  // namespace level
