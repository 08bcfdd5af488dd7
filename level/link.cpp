/*
 * Turns a level's two files into the bytes a link carries and back, and those bytes, once
 * compressed, into base64url text and back. The compression itself lies between the two pairs and
 * is the caller's work: EncodeLinkContents comes before it and LinkFragment after,
 * CompressedOfLink before the unpacking and DecodeLinkContents after. Both decoders return a
 * one-line reason on bad input, and neither gives back part of a result.
 */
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
  // Enough for the whole level file and the first two bytes of the creature file, so first() and
  // subspan() below stay in range.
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

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string LinkFragment(std::span<const uint8_t> compressed) {
  std::string text(LinkKey);
  uint32_t bits = 0;
  int count = 0;
  for (uint8_t byte : compressed) {
    // At most 12 bits wait here; older ones above them may shift out unharmed, since the mask
    // below takes six at a time.
    bits = bits << 8 | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += Alphabet[(bits >> count) & 63];
    }
  }
  // The last bits are padded with zeros on the right: the single byte FF gives '_' for its first
  // six bits and, from the last two, 110000, which is 48 and 'w'.
  if (count > 0) text += Alphabet[(bits << (6 - count)) & 63];
  return text;
}

platform::Result<std::vector<uint8_t>, std::string> CompressedOfLink(std::string_view link) {
  if (const size_t hash = link.find('#'); hash != std::string_view::npos) link.remove_prefix(hash + 1);
  if (link.substr(0, LinkKey.size()) != LinkKey)
    return platform::Fail(std::string("it is not the link of a level (no \"#level=\" in it)"));
  link.remove_prefix(LinkKey.size());
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : link) {
    const int value = ValueOf(c);
    if (value < 0) return platform::Fail(std::string("the link is damaged (a character that base64url has not)"));
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    // For "_w" the values 63 and 48 make twelve bits, of which FF goes out and four zeros stay;
    // "_x" would leave 0001 and be refused below.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  // Six bits or more left over, or any of them set, is no end of bytes.
  if (count >= 6 || (bits & ((1u << count) - 1)) != 0)
    return platform::Fail(std::string("the link is damaged (it ends in the middle of a byte)"));
  return out;
}

}  // namespace level
