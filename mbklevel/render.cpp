// mbklevel render: a PNG of each level, drawn by the editor's own drawing.
#include <ostream>

#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"

namespace mbklevel {

// Draws the named levels one after another and writes a PNG for each. Arguments are checked first
// and wrong ones thrown as UsageError, before a folder is made or a file written. One painter and
// one encoder then serve the whole batch, each level passing through LoadLevel, Draw, CheckOutput,
// EncodePng and WriteFileBytes. A failing level is reported and skipped, while a painter that
// cannot be made ends the command.
int RunRender(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  int scale = 2;
  std::string viewName = "test";
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Number("--scale", scale, 1, 16);
  line.Choice("--view", viewName, {"test", "editor", "analysis"});
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("render needs at least one level");
  if (!output) throw UsageError("render needs -o OUT");
  const View view = viewName == "test" ? View::Test : viewName == "editor" ? View::Editor : View::Analysis;
  for (const std::string& name : parsed.names)
    if (name == "-") throw UsageError("render reads a pair of files, not standard input");

  const std::filesystem::path out(*output);
  const bool several = parsed.names.size() > 1;
  if (several && *output == "-") throw UsageError("several levels need a folder for -o, not standard output");
  // "-o pictures/" names a folder, made when missing as for several levels.
  const bool namedFolder = output->ends_with('/');
  // \"-\" is kept from the folder lookup, so a folder of that name cannot take the place of
  // standard output.
  const bool intoFolder = several || namedFolder || (*output != "-" && services::IsFolder(io.files, out));
  std::vector<LevelName> names;
  std::vector<std::filesystem::path> inputs;
  for (const std::string& given : parsed.names) {
    names.push_back(NameLevel(given));
    for (const auto& file : PairFiles(io, names.back())) inputs.push_back(file);
  }
  // One level given twice, as story and story.lvl, has equal folders and is let through: its
  // picture is simply written again.
  if (intoFolder) {
    // Two levels of one base name would make one picture, the second over
    // the first: refused before anything is drawn.
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = i + 1; j < names.size(); ++j)
        if (names[i].base == names[j].base && names[i].folder.lexically_normal() != names[j].folder.lexically_normal())
          throw UsageError(session::Quoted(parsed.names[i]) + " and " + session::Quoted(parsed.names[j]) +
                           " would both be drawn as " + session::Quoted(Shown(out / (names[i].base + ".png"))) +
                           ": render them into two folders");
  }
  // A single level going into a folder without the final slash needs no making: IsFolder has just
  // found it.
  if (several || namedFolder) {
    if (auto made = services::MakeFolder(io.files, out, 0777, services::Parents::MustExist); !made) {
      io.err << "mbklevel: " << Shown(out) << ": " << made.error().reason << "\n";
      return Failed;
    }
  }

  auto painter = LevelPainter::Create(io.files, io.dataFolders, view);
  if (!painter) {
    io.err << "mbklevel: " << painter.error().message << "\n";
    return Failed;
  }
  int status = Success;
  // Looked up before the first write, so each target is compared with the files of the whole
  // batch, later levels included.
  const ReadFiles read(io, inputs);
  // One encoder for the whole batch.
  platform::PngEncoder encoder;
  for (const LevelName& name : names) {
    auto level = LoadLevel(io.files, name);
    if (!level) {
      io.err << "mbklevel: " << level.error().message << "\n";
      // Not reset by later successes: one bad level among ten gives nine pictures and status 1.
      status = Failed;
      continue;
    }
    (*painter)->Draw(*level);
    const std::filesystem::path target = intoFolder ? out / (name.base + ".png") : out;
    if (auto allowed = CheckOutput(io, target, read); !allowed) {
      io.err << "mbklevel: " << allowed.error().message << "\n";
      status = Failed;
      continue;
    }
    // Screen shows the display memory and the encoder lends its bytes, both good until the next
    // picture, so the write has to finish within this round.
    if (auto written = WriteFileBytes(io, target, EncodePng(encoder, (*painter)->Screen(scale))); !written) {
      io.err << "mbklevel: " << written.error().message << "\n";
      status = Failed;
    }
  }
  return status;
}

}  // namespace mbklevel
