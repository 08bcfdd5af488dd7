// The level tool run in the test process: a command line through
// RunProgram with string streams, the built data files and a temporary
// folder of its own, and a PNG read back through the programs' PNG module.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "level/format.h"
#include "level/level.h"
#include "mbklevel/commands.h"
#include "platform/png/png.h"
#include "tests/support/file_bytes.h"

namespace tooltest {

namespace fs = std::filesystem;
using testsupport::Bytes;

struct ToolRun {
  int status;
  std::string out, err;
};

// The PNG's pixels as 8-bit RGB, or nothing when it cannot be read.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
inline RgbImage ReadPng(const fs::path& path) {
  const auto png = platform::DecodePng(testsupport::ReadBytes(path));
  if (!png) return {};
  RgbImage image{png->width, png->height, {}};
  image.rgb.reserve(png->rgba.size() / 4 * 3);
  for (size_t i = 0; i < png->rgba.size(); i += 4)
    image.rgb.insert(image.rgb.end(), png->rgba.begin() + i, png->rgba.begin() + i + 3);
  return image;
}

class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mbk_tool.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work, ec);
  }

  ToolRun Tool(std::vector<std::string> args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    mbklevel::Context io{files, out, err, in, {MBK_DATA_DIR}};
    const int status = mbklevel::RunProgram(args, io);
    return {status, out.str(), err.str()};
  }

  std::string At(const std::string& name) const { return (work / name).string(); }

  void WriteLevel(const std::string& base, const level::Level& level) {
    testsupport::WriteBytes(work / (base + ".lvl"), level::EncodeLevel(level.field));
    testsupport::WriteBytes(work / (base + ".cre"), level::EncodeCreatures(level.creatures));
  }

  // A level with every block and MOMBAK in a corner, enemies in the others.
  static level::Level SampleLevel() {
    level::Level level;
    for (int i = 0; i < level::CellCount; ++i) level.field.cells()[i] = static_cast<int16_t>((i * 7) % 21);
    level.creatures.count = 4;
    level.creatures.Record(1) = {true, 1, 2, 2};
    level.creatures.Record(2) = {true, 3, 30, 2};
    level.creatures.Record(3) = {true, 7, 2, 18};
    level.creatures.Record(4) = {true, 5, 30, 18};
    return level;
  }

  services::PosixFileSystem files;
  fs::path work;
};

}  // namespace tooltest
