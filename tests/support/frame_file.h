// The reference frames of the screen tests: a whole screen as text, a
// header line and then one "colour count" line per run of equal pixels, row
// by row from the top-left. MBK_REGENERATE_FRAMES=1 (scripts/regen-frames.sh)
// rewrites a frame, and a PNG of it beside it to look at, when a change is
// meant.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/result.h"
#include "tests/support/file_bytes.h"

namespace testsupport {

using Frame = std::vector<uint8_t>;  // the 64,000 visible bytes

inline constexpr const char* FrameHeader = "mbkedit frame 320x200 runs";

inline bool RegeneratingFrames() {
  const char* flag = std::getenv("MBK_REGENERATE_FRAMES");
  return flag != nullptr && std::string(flag) == "1";
}

inline std::string EncodeFrame(const platform::Framebuffer& screen) {
  std::ostringstream out;
  out << FrameHeader << '\n';
  int i = 0;
  while (i < platform::VisibleBytes) {
    int run = 1;
    while (i + run < platform::VisibleBytes && screen[i + run] == screen[i]) ++run;
    out << int(screen[i]) << ' ' << run << '\n';
    i += run;
  }
  return out.str();
}

// Exactly the runs of 64,000 pixels: anything after them, a colour outside
// 0..255 or a run that is empty or too long is refused.
inline platform::Result<Frame> DecodeFrame(std::istream& in) {
  std::string header;
  std::getline(in, header);
  if (header != FrameHeader) return platform::Fail(platform::Error{"not a frame file"});
  Frame pixels;
  int colour = 0;
  long run = 0;
  while (in >> colour >> run) {
    if (colour < 0 || colour > 255 || run < 1 || pixels.size() + run > platform::VisibleBytes)
      return platform::Fail(platform::Error{"bad run near pixel " + std::to_string(pixels.size())});
    pixels.insert(pixels.end(), static_cast<size_t>(run), static_cast<uint8_t>(colour));
  }
  if (!in.eof() || pixels.size() != platform::VisibleBytes)
    return platform::Fail(platform::Error{"the runs cover " + std::to_string(pixels.size()) + " pixels"});
  return pixels;
}

inline platform::Result<Frame> ReadFrameFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::Fail(platform::Error{path.string() + " is missing; scripts/regen-frames.sh writes it"});
  auto frame = DecodeFrame(in);
  if (!frame) return platform::Fail(platform::Error{path.string() + ": " + frame.error().message});
  return frame;
}

// The visible screen against the frame file, pixel for pixel; the frame,
// and a PNG of the screen in the machine's palette, are rewritten first
// when that is asked for.
inline void ExpectScreenMatchesFrame(const platform::Machine& machine, const std::filesystem::path& path) {
  if (RegeneratingFrames()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << EncodeFrame(machine.display);
    testsupport::WriteBytes(std::filesystem::path(path).replace_extension(".png"), platform::ScreenPng(machine));
    std::cout << "rewrote " << path << '\n';
  }
  const auto expected = ReadFrameFile(path);
  ASSERT_TRUE(expected) << expected.error().message;
  int differing = 0, first = -1;
  for (int i = 0; i < platform::VisibleBytes; ++i)
    if (machine.display[i] != (*expected)[i] && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0) << path.filename() << ": first difference at (" << first % platform::ScreenWidth << ", "
                          << first / platform::ScreenWidth << ")";
}

}  // namespace testsupport
