// mbkassets: turns the readable sources under assets/ into the editor's
// data files, and converts picture files to and from PNG.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_file.h"
#include "contact_sheet.h"
#include "font.h"
#include "icon.h"
#include "palette.h"
#include "picture_file.h"
#include "picture_png.h"
#include "picture_source.h"
#include "png_io.h"
#include "tool_error.h"

namespace mbkassets {
namespace {

namespace fs = std::filesystem;

// Printed when no command matches, so it has to be kept in step with the branches in Run.
constexpr const char* Usage =
    "usage:\n"
    "  mbkassets picture <base.txt> <base.blk>       picture source to picture file\n"
    "  mbkassets font <scr13.txt> <scr13.FNT>        font source to font file\n"
    "  mbkassets builtin-font <scr13.txt> <out.cpp>  font source to the text screen's built-in font\n"
    "  mbkassets palette <MAIN.txt> <MAIN.PAL>       palette source to palette file\n"
    "  mbkassets topng <file.blk> <out.png> <MAIN.PAL>\n"
    "  mbkassets frompng <in.png> <MAIN.PAL> <out.blk>\n"
    "  mbkassets sheet <datadir> <out.png>           contact sheet of every picture file\n"
    "  mbkassets icon <file.blk> <MAIN.PAL> <size> <out.png>  the first picture as a square icon\n"
    "  mbkassets icon-svg <file.blk> <MAIN.PAL> <out.svg>     the first picture as a scalable icon\n";

// The source's file name without its extension decides how many pictures are asked for: en7.txt is
// parsed for 8, blocks10.txt for 21. The output name plays no part.
void MakePicture(const fs::path& source, const fs::path& out) {
  const std::string base = source.stem().string();
  const auto count = RequiredPictureCount(base);
  if (!count) Fail(source.string() + ": '" + base + "' is not a picture file the editor reads");
  WriteBytes(out, EncodePictures(ParsePictureSource(source, *count)));
}

// Going through WriteBytes gives text the same write-then-rename and keeps newlines as they are on
// every platform.
void WriteText(const fs::path& out, const std::string& text) { WriteBytes(out, Bytes(text.begin(), text.end())); }

// Picks the command from the first argument and returns the exit status: 0 when one ran, 2 when
// none matched. Failures leave as exceptions for main to report. Each command reads and converts
// its input before it starts writing, so a bad source leaves an existing output untouched.
int Run(const std::vector<std::string>& args) {
  // args includes the command itself, hence operands + 1: "picture" with two paths has size 3. A
  // known command with the wrong number of operands therefore ends at the usage text.
  const auto is = [&](const char* command, size_t operands) {
    return args.size() == operands + 1 && args[0] == command;
  };
  if (is("picture", 2)) {
    MakePicture(args[1], args[2]);
  } else if (is("font", 2)) {
    WriteBytes(args[2], EncodeFont(ParseFontSource(args[1])));
  } else if (is("builtin-font", 2)) {
    // Only the file name goes into the generated comment, so the output does not depend on the
    // folder the source lies in.
    WriteText(args[2], BuiltinFontSource(ParseFontSource(args[1]), fs::path(args[1]).filename().string()));
  } else if (is("palette", 2)) {
    WriteBytes(args[2], EncodePalette(ParsePaletteSource(args[1])));
  } else if (is("topng", 3)) {
    const auto pictures = DecodePictures(ReadBytes(args[1]), args[1]);
    WriteIndexedPng(args[2], PicturesToStrip(pictures), ReadPaletteFile(args[3]));
  } else if (is("frompng", 3)) {
    const auto palette = ReadPaletteFile(args[2]);
    const auto strip = ReadPngAsIndices(args[1], palette, fs::path(args[2]).filename().string(),
                                        [&](int width, int height) { CheckStripSize(width, height, args[1]); });
    WriteBytes(args[3], EncodePictures(PicturesFromStrip(strip, args[1])));
  } else if (is("sheet", 2)) {
    // Files left out are only reported on stderr; the sheet is still written and the status stays
    // 0.
    const auto sheet = MakeContactSheet(args[1]);
    for (const auto& name : sheet.leftOut)
      std::fprintf(stderr, "mbkassets: sheet: %s not found, left out\n", name.c_str());
    WriteRgbPng(args[2], sheet.image);
  } else if (is("icon", 4) || is("icon-svg", 3)) {
    // The two commands share their first two operands. The SVG has no size, so its output path is
    // args[3], while the PNG's is args[4].
    const auto pictures = DecodePictures(ReadBytes(args[1]), args[1]);
    if (pictures.empty()) Fail(args[1] + ": holds no picture");
    const auto palette = ReadPaletteFile(args[2]);
    if (args[0] == "icon-svg") {
      WriteText(args[3], MakeIconSvg(pictures[0], palette));
    } else {
      int size = 0;
      // stoi throws for text that does not start with a number and for one too large for int; both
      // get a message naming the operand. MakeIcon checks the range.
      try {
        size = std::stoi(args[3]);
      } catch (const std::exception&) {
        Fail("icon: '" + args[3] + "' is no size in pixels");
      }
      WriteRgbaPng(args[4], MakeIcon(pictures[0], palette, size));
    }
  } else {
    std::fputs(Usage, stderr);
    return 2;
  }
  return 0;
}

}  // namespace
}  // namespace mbkassets

int main(int argc, char** argv) {
  try {
    // The program name in argv[0] is dropped, so args[0] is the command.
    return mbkassets::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mbkassets::ToolError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (const std::exception& e) {
    // Other exceptions, such as a failed allocation, get the program name in front, while a
    // ToolError is printed as it stands. Both end with status 1.
    std::fprintf(stderr, "mbkassets: %s\n", e.what());
  }
  return 1;
}
