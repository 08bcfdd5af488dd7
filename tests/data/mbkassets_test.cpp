// The data-file tool, run as the build runs it: its picture/PNG round trip
// and the messages with which it refuses bad sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path Tool = fs::path(MBK_BINARY_DIR) / "tools" / "mbkassets";
const fs::path DataDir = MBK_DATA_DIR;

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the tool is started. An existing file is replaced.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What one run of the tool left behind: its exit status, or -1 when there was no normal exit, and
// the text it wrote to stderr.
struct RunResult {
  int status;
  std::string errors;
};

// Gives each test a scratch folder of its own and runs the real tool through the shell, so the
// tests see just what a build would: exit status, messages and files.
class Mbkassets : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Tool)) << Tool;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs at the same time apart. The name of a parameterised test contains
    // a slash, as in FailsWithFileAndLine/UnknownKey, so the path can be two levels deep and needs
    // create_directories.
    dir_ = fs::temp_directory_path() / ("mbkassets_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every argument goes between single quotes, which lets a path hold spaces; an argument must not
  // contain a single quote itself. Each run overwrites stderr.txt, so the result carries its own
  // copy of the text.
  RunResult Run(const std::vector<std::string>& args) {
    std::string command = "'";
    command += Tool.string();
    command += "'";
    for (const auto& a : args) {
      command += " '";
      command += a;
      command += "'";
    }
    const fs::path errors = dir_ / "stderr.txt";
    command += " 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    const Bytes text = ReadFile(errors);
    // std::system returns a wait status, not the exit status, so it has to be unpacked before a
    // test can compare it with 0 or 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(text.begin(), text.end())};
  }

  fs::path dir_;
};

// Four pictures in 94 palette indices, one for every printable key
// character ('#' among them, also at the start of rows). They include the
// entries whose colour an earlier entry repeats (16 is black like 0, 31 white
// like 15, 248..255 black), which a PNG's colours alone would not tell apart.
std::string ManyIndicesSource() {
  std::vector<int> indices = {16, 31, 248, 255, 0, 15};
  // Fills up to 94 different indices in steps of 11. As 11 and 256 share no factor, j * 11 % 256
  // reaches every index before it repeats, so the loop ends. An index already in the list is
  // passed over: j = 0 gives 0, which is there, and j = 1 adds 11.
  for (int j = 0; indices.size() < 94; ++j)
    if (std::find(indices.begin(), indices.end(), j * 11 % 256) == indices.end()) indices.push_back(j * 11 % 256);
  std::string source = "# many indices\n";
  for (int k = 0; k < 94; ++k)
    source += "key " + std::string(1, static_cast<char>(33 + k)) + " " + std::to_string(indices[k]) + "\n";
  for (int image = 0; image < 4; ++image) {
    source += "image " + std::to_string(image) + "\n";
    for (int y = 0; y < 10; ++y) {
      // The keys run on from row to row and wrap after 94. Image 1, row 9 starts at 190, and 190 %
      // 94 = 2 is '#', so that row looks like the start of a comment line.
      for (int x = 0; x < 10; ++x) source += static_cast<char>(33 + (image * 100 + y * 10 + x) % 94);
      source += "\n";
    }
  }
  return source;
}

TEST_F(Mbkassets, PictureSurvivesPngRoundTripEvenWhereColoursRepeat) {
  const fs::path palette = DataDir / "MAIN.PAL";
  std::vector<fs::path> files = {dir_ / "en3.blk"};
  WriteFile(dir_ / "en3.txt", ManyIndicesSource());
  // The source's file name decides how many images are needed; en3.txt takes the four that
  // ManyIndicesSource writes.
  ASSERT_EQ(Run({"picture", (dir_ / "en3.txt").string(), files[0].string()}).status, 0);
  // Every picture file the build has made goes through as well.
  for (const char* name : {"blocks10.blk", "mombak1A.blk", "en5bx.blk", "en7.blk"})
    if (fs::exists(DataDir / name)) files.push_back(DataDir / name);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const fs::path png = dir_ / "strip.png", back = dir_ / "back.blk";
    ASSERT_EQ(Run({"topng", file.string(), png.string(), palette.string()}).status, 0);
    const RunResult r = Run({"frompng", png.string(), palette.string(), back.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    // Compares the stored indices and headers byte for byte, so index 16 coming back as 0 fails
    // although both are black.
    EXPECT_EQ(ReadFile(back), ReadFile(file));
  }
}

// The checksum that ends a PNG chunk, one bit at a time: it starts with all bits set and is
// inverted at the end. A test that edits a chunk needs it, or the PNG would be damaged and not
// merely hold a strange colour.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The icon is MOMBAK's first picture: in the SVG one square per opaque
// pixel in its colour and none for colour 0; the PNGs are square RGBA of
// the size asked for, and a size that cannot hold the picture is refused.
TEST_F(Mbkassets, IconShowsTheFirstPictureAtEverySize) {
  const fs::path picture = DataDir / "mombak1A.blk", palette = DataDir / "MAIN.PAL", svg = dir_ / "icon.svg";
  ASSERT_EQ(Run({"icon-svg", picture.string(), palette.string(), svg.string()}).status, 0);
  const Bytes pixels = ReadFile(picture), colours = ReadFile(palette), text = ReadFile(svg);
  const std::string svgText(text.begin(), text.end());
  int opaque = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The pixels of the first picture start after its 4-byte header, row by row: (3, 2) is at 4
      // + 20 + 3 = 27.
      const int index = pixels[4 + y * 10 + x];
      const std::string at = "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
      const size_t found = svgText.find(at);
      if (index == 0) {
        EXPECT_EQ(found, std::string::npos) << "a square at the transparent pixel " << x << "," << y;
        continue;
      }
      ++opaque;
      ASSERT_NE(found, std::string::npos) << "no square at " << x << "," << y;
      char fill[16];
      // Widens a 6-bit component to 8 bits by repeating its top two bits at the bottom, so 0 stays
      // 0 and 63 becomes 252 | 3 = 255.
      const auto to8 = [](uint8_t c) { return (c << 2) | (c >> 4); };
      std::snprintf(fill, sizeof fill, "#%02x%02x%02x", to8(colours[3 * index]), to8(colours[3 * index + 1]),
                    to8(colours[3 * index + 2]));
      // Searching from the square's own position finds its own fill; 6 skips fill=" and 7 is the
      // length of #rrggbb.
      EXPECT_EQ(svgText.substr(svgText.find("fill=\"", found) + 6, 7), fill) << x << "," << y;
    }
  }
  // Keeps a nearly empty picture from passing, since transparent pixels only ask that no square is
  // there.
  EXPECT_GT(opaque, 50);

  // None of these sizes is a multiple of the picture's 10 pixels, so the tool has to cope with a
  // scale that is not whole.
  for (int size : {16, 48, 256}) {
    const fs::path png = dir_ / ("icon" + std::to_string(size) + ".png");
    ASSERT_EQ(Run({"icon", picture.string(), palette.string(), std::to_string(size), png.string()}).status, 0);
    const Bytes bytes = ReadFile(png);
    ASSERT_GT(bytes.size(), 26u);
    // PNG numbers have the high byte first: 0, 0, 1, 0 is 256. The width is at 16, after the
    // 8-byte signature and the 4-byte length and type of the first chunk.
    const auto word = [&](size_t at) {
      return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    EXPECT_EQ(word(16), static_cast<uint32_t>(size));  // IHDR width
    EXPECT_EQ(word(20), static_cast<uint32_t>(size));  // height
    EXPECT_EQ(bytes[25], 6) << "not RGBA";             // colour type
  }
  // 9 is one short of the picture's 10 pixels, 1025 is too large and big is no number; none of
  // them may leave a file behind.
  for (const char* size : {"9", "1025", "big"}) {
    const RunResult r = Run({"icon", picture.string(), palette.string(), size, (dir_ / "no.png").string()});
    EXPECT_EQ(r.status, 1) << size;
    EXPECT_FALSE(fs::exists(dir_ / "no.png"));
  }
}

TEST_F(Mbkassets, PngColourOutsideThePaletteIsRefusedNamingThePixel) {
  // One picture of index 1, but for a single pixel of index 2 at (3, 4) in
  // the second picture; then entry 2 of the PNG's colour map is changed to
  // a colour MAIN.PAL does not have.
  Bytes blk;
  for (int image = 0; image < 2; ++image) {
    blk.insert(blk.end(), {10, 0, 10, 0});
    for (int p = 0; p < 100; ++p) blk.push_back(image == 1 && p == 4 * 10 + 3 ? 2 : 1);
  }
  WriteFile(dir_ / "in.blk", blk);
  const fs::path palette = DataDir / "MAIN.PAL", png = dir_ / "in.png";
  ASSERT_EQ(Run({"topng", (dir_ / "in.blk").string(), png.string(), palette.string()}).status, 0);
  Bytes bytes = ReadFile(png);
  const std::string plte = "PLTE";
  auto chunk = std::search(bytes.begin(), bytes.end(), plte.begin(), plte.end());
  ASSERT_NE(chunk, bytes.end());
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The type was found,
  // so the length lies in the 4 bytes before it and the data starts 4 bytes after it.
  const size_t type = chunk - bytes.begin();
  const size_t length = bytes[type - 4] << 24 | bytes[type - 3] << 16 | bytes[type - 2] << 8 | bytes[type - 1];
  bytes[type + 4 + 2 * 3] = 1;  // red of entry 2: no 6-bit component widens to 1
  // The checksum covers the type and the data but not the length, hence 4 + length bytes from the
  // type on. It is stored high byte first, right after the data.
  const uint32_t crc = Crc32(&bytes[type], 4 + length);
  for (int i = 0; i < 4; ++i) bytes[type + 4 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  WriteFile(png, bytes);

  const RunResult r = Run({"frompng", png.string(), palette.string(), (dir_ / "out.blk").string()});
  EXPECT_EQ(r.status, 1);
  // The strip sets the pictures side by side, so column 3 of the second picture is 10 + 3 = 13.
  // The space after the 4 keeps a longer row number from matching.
  EXPECT_NE(r.errors.find("pixel 13,4 "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("not in MAIN.PAL"), std::string::npos) << r.errors;
  EXPECT_FALSE(fs::exists(dir_ / "out.blk"));
}

TEST_F(Mbkassets, PngOfTheWrongShapeIsRefused) {
  // A contact sheet is a PNG, but not a strip of 10 x 10 pictures.
  const fs::path data = dir_ / "data", sheet = dir_ / "sheet.png";
  // This folder gets the palette, the font and a single picture file, so the sheet is made with
  // the other pictures absent.
  fs::create_directories(data);
  fs::copy_file(DataDir / "MAIN.PAL", data / "MAIN.PAL");
  fs::copy_file(DataDir / "scr13.FNT", data / "scr13.FNT");
  WriteFile(dir_ / "en3.txt", ManyIndicesSource());
  ASSERT_EQ(Run({"picture", (dir_ / "en3.txt").string(), (data / "en3.blk").string()}).status, 0);
  const RunResult made = Run({"sheet", data.string(), sheet.string()});
  ASSERT_EQ(made.status, 0) << made.errors;
  // A missing picture file is a notice on stderr and no failure: the status above is still 0.
  EXPECT_NE(made.errors.find("blocks10.blk not found, left out"), std::string::npos) << made.errors;
  const RunResult r = Run({"frompng", sheet.string(), (data / "MAIN.PAL").string(), (dir_ / "o.blk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("10 high and a multiple of 10 wide"), std::string::npos) << r.errors;
  EXPECT_FALSE(fs::exists(dir_ / "o.blk"));
}

// One source text the tool must refuse: the command and file name to run it with, the line the
// message must name, counted from 1, and a part of the message.
struct BadSource {
  const char* what;
  const char* command;
  const char* file;
  // Points into one of the strings defined above the table. They are initialised first because
  // they come first in the same file, and they live as long as the program.
  const char* text;
  int line;
  const char* message;
};

// The label's line and its rows make 11 lines for a whole image, which is what the expected line
// numbers in BadSources count on.
std::string Image(const char* label, int rows = 10) {
  std::string text = std::string("image ") + label + "\n";
  for (int y = 0; y < rows; ++y) text += y == 0 ? "WWWWWWWWWW\n" : "W........W\n";
  return text;
}

const std::string FourImages = Image("a") + Image("b") + Image("c") + Image("d");

void PrintTo(const BadSource& b, std::ostream* os) { *os << b.what; }

// Mbkassets is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RefusedSource : public Mbkassets, public testing::WithParamInterface<BadSource> {};

TEST_P(RefusedSource, FailsWithFileAndLine) {
  const BadSource& bad = GetParam();
  // The output has the same neutral name in every case, so the rules that depend on a name, such
  // as 4 or 21 images, follow from the source's.
  const fs::path source = dir_ / bad.file, out = dir_ / "out.bin";
  WriteFile(source, std::string(bad.text));
  const RunResult r = Run({bad.command, source.string(), out.string()});
  EXPECT_EQ(r.status, 1);
  const std::string where = source.string() + ":" + std::to_string(bad.line) + ": ";
  // rfind with position 0 matches at the very start only, so nothing may come before the file and
  // line on stderr.
  EXPECT_EQ(r.errors.rfind(where, 0), 0u) << r.errors;
  EXPECT_NE(r.errors.find(bad.message), std::string::npos) << r.errors;
  EXPECT_FALSE(fs::exists(out));
}

const std::string Row = "W........W\n";
const std::string Rows9 = Row + Row + Row + Row + Row + Row + Row + Row + Row;
const std::string KeysText = "# two keys\nkey . 0\nkey W 7\n";
const std::string Good = KeysText + FourImages;  // images start on line 4
const std::string WithUnknownKey = KeysText + "image a\n" + Rows9 + "W...x....W\n";
const std::string WithShortRow = KeysText + "image a\n" + Row + "W..W\n";
const std::string Cut = KeysText + "image a\n" + Row + Row;
const std::string ThreeImages = KeysText + Image("a") + Image("b") + Image("c");
const std::string BadIndex = "key . 256\n";
const std::string TwiceKey = "key . 1\nkey . 2\n";
const std::string FontHeader = "# font\nwidth 6\nheight 8\n";
// One row short of a glyph, so each source that uses it decides what the eighth row is.
const std::string GlyphRows7 = "######\n######\n######\n######\n######\n######\n######\n";
const std::string FontWideRow = FontHeader + "glyph 65 A\n" + GlyphRows7 + "#######\n";
const std::string FontCode = FontHeader + "glyph 256\n";
const std::string FontExtraRow = FontHeader + "glyph 65 A\n" + GlyphRows7 + "######\n######\n";
// Entry i is on line i + 2, after the comment line; upTo itself is left out.
std::string PaletteLines(int upTo) {
  std::string text = "# palette\n";
  for (int i = 0; i < upTo; ++i) text += std::to_string(i) + " 1 2 3\n";
  return text;
}
const std::string PaletteBright = PaletteLines(10) + "10 0 64 0\n";
const std::string PaletteShort = PaletteLines(255);

const BadSource BadSources[] = {
    {"UnknownKey", "picture", "en2.txt", WithUnknownKey.c_str(), 14, "unknown key 'x' in column 5"},
    {"ShortRow", "picture", "en2.txt", WithShortRow.c_str(), 6, "row 2 has 4 characters, not 10"},
    {"ImageCut", "picture", "en2.txt", Cut.c_str(), 4, "the image ends after 2 of 10 rows"},
    {"WrongCount", "picture", "en2.txt", ThreeImages.c_str(), 26, "3 images, the editor needs exactly 4"},
    {"Blocks21", "picture", "blocks10.txt", Good.c_str(), 37, "4 images, the editor needs exactly 21"},
    {"BadIndex", "picture", "en2.txt", BadIndex.c_str(), 1, "palette index '256' is not a number 0..255"},
    {"KeyTwice", "picture", "en2.txt", TwiceKey.c_str(), 2, "key '.' is already defined"},
    {"GlyphRowTooWide", "font", "scr13.txt", FontWideRow.c_str(), 12, "expected a row of 6 characters"},
    {"GlyphCode", "font", "scr13.txt", FontCode.c_str(), 4, "character code N 0..255"},
    {"GlyphExtraRow", "font", "scr13.txt", FontExtraRow.c_str(), 13, "a glyph row outside a glyph"},
    {"PaletteComponent", "palette", "MAIN.txt", PaletteBright.c_str(), 12, "component '64' is not a number 0..63"},
    {"PaletteMissing", "palette", "MAIN.txt", PaletteShort.c_str(), 256, "entry 255 is missing"},
};

// The what field becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Mbkassets, RefusedSource, testing::ValuesIn(BadSources),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
