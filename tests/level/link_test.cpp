/*
 * Packs the two files of a level into the contents of a link, unpacks them again, and checks both
 * directions. The contents are one version byte, then the level file, then the creature file. One
 * test sends random files through EncodeLinkContents and DecodeLinkContents and compares the
 * bytes. The other spoils copies of good contents, one fault in each, and looks for the reason in
 * the error.
 */
#include "level/link.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "level/format.h"

namespace level {
namespace {

using Bytes = std::vector<uint8_t>;

// A level's two files as a save writes them, with count creatures.
std::pair<Bytes, Bytes> RandomFiles(std::mt19937& random, int count) {
  LevelField field;
  for (int16_t& cell : field.cells()) cell = static_cast<int16_t>(random() % BlockCount);
  CreatureTable table;
  table.count = static_cast<int16_t>(count);
  // The first record gets type 1 and the later ones 2 to 7.
  for (int i = 1; i <= count; ++i)
    table.Record(i) = {true, static_cast<int16_t>(i == 1 ? 1 : 2 + random() % 6),
                       static_cast<int16_t>(2 + random() % 29), static_cast<int16_t>(2 + random() % 17)};
  return {EncodeLevel(field), EncodeCreatures(table)};
}

TEST(LevelLink, ContentsGiveBackBothFilesByteForByte) {
  std::mt19937 random(20);
  for (int round = 0; round < 200; ++round) {
    const auto [lvl, cre] = RandomFiles(random, round % (MaxCreatures + 1));
    const Bytes contents = EncodeLinkContents(lvl, cre);
    ASSERT_LE(contents.size(), LargestLinkContents);
    const auto decoded = DecodeLinkContents(contents);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->level, lvl);
    EXPECT_EQ(decoded->creatures, cre);
  }
  // A full table must reach the limit exactly: 1 version byte, 493 of level and 2 + 15 x 6 of
  // creatures make 586.
  std::mt19937 full(7);
  const auto [lvl, cre] = RandomFiles(full, MaxCreatures);
  EXPECT_EQ(EncodeLinkContents(lvl, cre).size(), LargestLinkContents);
}

TEST(LevelLink, ForeignOrDamagedContentsAreRefusedWithTheReason) {
  std::mt19937 random(3);
  const auto [lvl, cre] = RandomFiles(random, 2);
  const Bytes good = EncodeLinkContents(lvl, cre);
  struct Case {
    const char* what;
    Bytes contents;
    std::string reason;
  };
  Bytes otherVersion = good, badCell = good, badCount = good, longer = good, shorter = good;
  otherVersion[0] = 2;
  badCell[1 + 100] = 99;
  badCount[1 + LevelFileBytes] = 16;
  longer.push_back(0);
  shorter.pop_back();
  // Offsets and lengths in the reasons leave out the version byte: 200 bytes of contents hold 199
  // of files, and 495 is a grid of 493 plus a count of 2.
  const Case cases[] = {
      {"empty", {}, "the link holds nothing"},
      {"another version", otherVersion, "the link is of version 2, this editor reads version 1"},
      {"too short for a level", Bytes(good.begin(), good.begin() + 200),
       "the link holds 199 bytes of files, a level needs at least 495"},
      {"a damaged cell", badCell, "its level file: offset 100 holds 99"},
      {"a count past 15", badCount, "its creature file: offset 0 holds 16"},
      {"a byte past the creatures", longer, "its creature file is 15 bytes, and 2 creatures take 14"},
      {"a creature cut short", shorter, "its creature file: the file ends"},
  };
  for (const Case& each : cases) {
    const auto decoded = DecodeLinkContents(each.contents);
    ASSERT_FALSE(decoded) << each.what;
    EXPECT_NE(decoded.error().find(each.reason), std::string::npos) << each.what << ": " << decoded.error();
  }
}

}  // namespace
}  // namespace level
