// mbklevel link and the import of a link: the level's address fragment and
// back, byte for byte, and links that are not a level's refused.
#include <random>

#include "tests/mbklevel/tool_support.h"

namespace tooltest {
namespace {

using LinkTool = ToolFixture;

level::Level RandomLevel(std::mt19937& random) {
  level::Level level;
  const bool sparse = random() % 2 == 0;
  for (int16_t& cell : level.field.cells())
    cell = static_cast<int16_t>(sparse && random() % 5 != 0 ? 0 : random() % level::BlockCount);
  level.creatures.count = static_cast<int16_t>(1 + random() % level::MaxCreatures);
  for (int i = 1; i <= level.creatures.count; ++i)
    level.creatures.Record(i) = {true, static_cast<int16_t>(i == 1 ? 1 : 2 + random() % 6),
                                 static_cast<int16_t>(2 + random() % 29), static_cast<int16_t>(2 + random() % 17)};
  return level;
}

std::string Line(const std::string& out) { return out.substr(0, out.find('\n')); }

TEST_F(LinkTool, LinksOfRandomLevelsImportBackByteForByte) {
  std::mt19937 random(200);
  size_t longest = 0;
  for (int round = 0; round < 200; ++round) {
    WriteLevel("level", RandomLevel(random));
    const ToolRun link = Tool({"link", At("level"), "--base", "http://127.0.0.1:8080/#old"});
    ASSERT_EQ(link.status, 0) << link.err;
    const std::string address = Line(link.out);
    ASSERT_EQ(address.rfind("http://127.0.0.1:8080/#level=", 0), 0u) << address;
    longest = std::max(longest, address.size());
    // The whole address one time, the fragment alone the next.
    const std::string given = round % 2 ? address : address.substr(address.find('#'));
    const ToolRun imported = Tool({"import", given, "-o", At("copy"), "--force"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(testsupport::ReadBytes(work / "copy.lvl"), testsupport::ReadBytes(work / "level.lvl")) << round;
    EXPECT_EQ(testsupport::ReadBytes(work / "copy.cre"), testsupport::ReadBytes(work / "level.cre")) << round;
  }
  EXPECT_LE(longest, 800u);
  std::printf("the longest link of 200 random levels: %zu characters\n", longest);
}

TEST_F(LinkTool, ALinkThatIsNotALevelsIsRefusedAndWritesNothing) {
  struct Case {
    std::string link, reason;
  };
  const Case cases[] = {
      {"https://example.org/#other=1", "it is not the link of a level"},
      {"#level=<b>x</b>", "a character that base64url has not"},
      {"#level=A", "it ends in the middle of a byte"},
      {"level=AAAA", "it is not raw deflate"},
      // Raw deflate of the bytes 2 0 0: another version.
      {"#level=Y2JgAAA", "the link is of version 2"},
  };
  for (const Case& each : cases) {
    const ToolRun run = Tool({"import", each.link, "-o", At("copy")});
    EXPECT_EQ(run.status, 1) << each.link;
    EXPECT_NE(run.err.find(each.reason), std::string::npos) << each.link << ": " << run.err;
    EXPECT_FALSE(fs::exists(work / "copy.lvl")) << each.link;
  }
  // A creature file with a byte past its records would not come back as it
  // is: no link is made of it.
  WriteLevel("level", SampleLevel());
  testsupport::Bytes cre = testsupport::ReadBytes(work / "level.cre");
  cre.push_back(0);
  testsupport::WriteBytes(work / "level.cre", cre);
  const ToolRun link = Tool({"link", At("level")});
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("creatures take"), std::string::npos) << link.err;
  EXPECT_EQ(link.out, "");
}

}  // namespace
}  // namespace tooltest
