#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/builtin_font.h"

namespace {

using platform::HeadlessHost;
using platform::Machine;

TEST(HeadlessHost, EachStepIsTakenAtOnePollAndWaitLetsPollsPass) {
  HeadlessHost host;
  Machine machine(host);
  host.Key('a').Wait(3).Key('b');
  machine.Poll();
  EXPECT_EQ(machine.keyboard.Queued(), 1u);
  for (int i = 0; i < 3; ++i) {
    machine.Poll();
    EXPECT_EQ(machine.keyboard.Queued(), 1u) << "poll " << i;
  }
  machine.Poll();
  EXPECT_EQ(machine.keyboard.Queued(), 2u);
  EXPECT_TRUE(host.ScriptDone());
}

TEST(HeadlessHost, ThrowsScriptExhaustedOnceTheGraceAfterTheScriptHasPassed) {
  HeadlessHost host;
  Machine machine(host);
  host.Key('a');
  machine.Poll();
  for (int i = 0; i < HeadlessHost::GracePolls; ++i) ASSERT_NO_THROW(machine.Poll()) << "poll " << i;
  EXPECT_THROW(machine.Poll(), platform::ScriptExhausted);
}

TEST(HeadlessHost, APendingTimedWaitIsNotTakenForWaitingOnInput) {
  HeadlessHost host;
  Machine machine(host);
  uint8_t flag = 0;
  machine.timedWaitFlag = &flag;
  machine.timedWaitDeadline = host.Now().microsecondsSinceMidnight + 60'000'000;  // a minute
  for (int i = 0; i < 3 && !(flag & 0x80); ++i) machine.Poll();
  EXPECT_EQ(flag & 0x80, 0x80);
  EXPECT_GE(host.Now().microsecondsSinceMidnight, machine.timedWaitDeadline);
}

TEST(HeadlessHost, PointerMovesAreInPixelsOfTheMode) {
  HeadlessHost host;
  Machine machine(host);
  machine.SetMode(platform::VideoMode::Graphics);
  machine.mouse.Reset(true);
  host.Move(10, 20).Press(1);
  machine.Poll();
  machine.Poll();
  EXPECT_EQ(machine.mouse.Physical().x, 20);
  EXPECT_EQ(machine.mouse.Physical().y, 20);
  EXPECT_EQ(machine.mouse.Physical().buttons, 1);
  machine.SetMode(platform::VideoMode::Text);
  host.Move(10, 20);
  machine.Poll();
  EXPECT_EQ(machine.mouse.Physical().x, 10);
}

TEST(HeadlessHost, ShiftStepsChangeTheShiftWord) {
  HeadlessHost host;
  Machine machine(host);
  host.ShiftDown().ShiftUp();
  machine.Poll();
  EXPECT_EQ(machine.keyboard.shiftFlags, platform::shift::LeftShift);
  machine.Poll();
  EXPECT_EQ(machine.keyboard.shiftFlags, 0);
  EXPECT_TRUE(machine.keyboard.Empty());
}

// ---- screenshots ----

// What the test reads back of a PNG written by WriteScreenPng.
struct DecodedPng {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colourType = 0;
  std::vector<uint8_t> rgb;
};

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Bit by bit, on purpose: not the encoder's table.
uint32_t SlowCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// Reads the chunks, checking every CRC, and unpacks the stored deflate
// blocks that the encoder writes, checking the Adler-32 sum.
DecodedPng ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedPng png;
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_GE(bytes.size(), 8u);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
  std::vector<uint8_t> zlib;
  bool ended = false;
  for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
    uint32_t length = BigEndian(bytes, at);
    std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
    EXPECT_LE(at + 12 + length, bytes.size());
    EXPECT_EQ(BigEndian(bytes, at + 8 + length), SlowCrc(&bytes[at + 4], length + 4)) << type;
    const uint8_t* data = &bytes[at + 8];
    if (type == "IHDR") {
      png.width = BigEndian(bytes, at + 8);
      png.height = BigEndian(bytes, at + 12);
      png.bitDepth = data[8];
      png.colourType = data[9];
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ((zlib.at(0) * 256 + zlib.at(1)) % 31, 0) << "zlib header check";
  std::vector<uint8_t> raw;
  for (size_t at = 2;;) {
    uint8_t header = zlib.at(at);
    EXPECT_EQ(header & 6, 0) << "stored block";
    size_t length = zlib.at(at + 1) | zlib.at(at + 2) << 8;
    EXPECT_EQ(length ^ 0xFFFF, size_t(zlib.at(at + 3) | zlib.at(at + 4) << 8));
    raw.insert(raw.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + length);
    at += 5 + length;
    if (header & 1) {
      uint32_t a = 1, b = 0;
      for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
      EXPECT_EQ(BigEndian(zlib, at), b << 16 | a);
      break;
    }
  }
  size_t stride = png.width * 3 + 1;
  EXPECT_EQ(raw.size(), stride * png.height);
  for (uint32_t y = 0; y < png.height; ++y) {
    EXPECT_EQ(raw[y * stride], 0) << "filter of row " << y;
    png.rgb.insert(png.rgb.end(), raw.begin() + y * stride + 1, raw.begin() + (y + 1) * stride);
  }
  return png;
}

class ScreenPngTest : public testing::Test {
 protected:
  std::filesystem::path Path() const {
    return std::filesystem::path(testing::TempDir()) /
           (std::string("mbk_") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
  }
  void TearDown() override { std::filesystem::remove(Path()); }

  HeadlessHost host;
  Machine machine{host};
};

TEST_F(ScreenPngTest, TheGraphicsScreenIs320By200ThroughThePalette) {
  machine.SetMode(platform::VideoMode::Graphics);
  machine.palette[77] = {63, 32, 0};
  machine.display[5 * 320 + 7] = 77;
  machine.display[199 * 320 + 319] = 15;
  platform::WriteScreenPng(machine, Path());
  DecodedPng png = ReadPng(Path());
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 2);
  ASSERT_EQ(png.rgb.size(), 320u * 200 * 3);
  auto pixel = [&](int x, int y) {
    size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
    return std::vector<int>{png.rgb[at], png.rgb[at + 1], png.rgb[at + 2]};
  };
  EXPECT_EQ(pixel(7, 5), (std::vector<int>{255, 129, 0}));
  EXPECT_EQ(pixel(319, 199), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(ScreenPngTest, TheTextScreenIs640By400InCellsOf8By16) {
  machine.SetMode(platform::VideoMode::Text);
  machine.text.At(0, 0).character = 'A';
  machine.text.At(24, 79).character = 219;
  platform::WriteScreenPng(machine, Path());
  DecodedPng png = ReadPng(Path());
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  ASSERT_EQ(png.rgb.size(), 640u * 400 * 3);
  const auto& font = platform::BuiltinFont();
  // Every row of a glyph appears twice; lit pixels are light grey.
  for (auto [row, column] : {std::pair{0, 0}, std::pair{24, 79}}) {
    uint8_t character = machine.text.At(row, column).character;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        bool lit = font[character * 8 + y / 2] & (0x80 >> x);
        size_t at = ((static_cast<size_t>(row) * 16 + y) * 640 + column * 8 + x) * 3;
        ASSERT_EQ(png.rgb[at], lit ? 0xAA : 0) << row << "," << column << " " << x << "," << y;
        ASSERT_EQ(png.rgb[at + 2], png.rgb[at]);
      }
  }
}

TEST_F(ScreenPngTest, AFileThatCannotBeWrittenIsAnError) {
  EXPECT_THROW(platform::WriteScreenPng(machine, Path() / "no" / "such.png"), std::runtime_error);
}

}  // namespace
