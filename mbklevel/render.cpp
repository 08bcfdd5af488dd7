// mbklevel render: a PNG of each level, drawn by the editor's own drawing.
#include <ostream>
#include <system_error>

#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"

namespace mbklevel {

int RunRender(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  int scale = 2;
  std::string viewName = "test";
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Number("--scale", scale, 1, 16);
  line.Choice("--view", viewName, {"test", "editor"});
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("render needs at least one level");
  if (!output) throw UsageError("render needs -o OUT");
  const View view = viewName == "test" ? View::Test : View::Editor;
  for (const std::string& name : parsed.names)
    if (name == "-") throw UsageError("render reads a pair of files, not standard input");

  std::error_code ec;
  const std::filesystem::path out(*output);
  const bool several = parsed.names.size() > 1;
  if (several && *output == "-") throw UsageError("several levels need a folder for -o, not standard output");
  const bool intoFolder = several || (*output != "-" && std::filesystem::is_directory(out, ec));
  if (several && !std::filesystem::is_directory(out, ec) && !std::filesystem::create_directory(out, ec)) {
    io.err << "mbklevel: " << Shown(out) << ": " << ec.message() << "\n";
    return Failed;
  }

  auto painter = LevelPainter::Create(io.files, io.dataFolders);
  if (!painter) {
    io.err << "mbklevel: " << painter.error().message << "\n";
    return Failed;
  }
  int status = Success;
  for (const std::string& given : parsed.names) {
    const LevelName name = NameLevel(given);
    auto level = LoadLevel(io.files, name);
    if (!level) {
      io.err << "mbklevel: " << level.error().message << "\n";
      status = Failed;
      continue;
    }
    (*painter)->Draw(*level, view);
    const std::filesystem::path target = intoFolder ? out / (name.base + ".png") : out;
    if (auto written = WriteFileBytes(target, EncodePng((*painter)->Screen(scale))); !written) {
      io.err << "mbklevel: " << written.error().message << "\n";
      status = Failed;
    }
  }
  return status;
}

}  // namespace mbklevel
