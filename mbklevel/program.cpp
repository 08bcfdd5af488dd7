// The command table, the help texts and the dispatch of the level tool.
#include <array>
#include <ostream>
#include <string_view>

#include "build_version.h"
#include "mbklevel/commands.h"

namespace mbklevel {

namespace {

constexpr const char* Overview =
    "usage: mbklevel COMMAND [ARGUMENTS...]\n"
    "       mbklevel --help | --version\n"
    "       mbklevel COMMAND --help\n"
    "\n"
    "Checks, draws, shows and converts MOMBAK levels without the editor. A level\n"
    "is a pair of files, NAME.lvl (the grid) and NAME.cre (the creatures); it is\n"
    "named with or without the extension (story, story.lvl and story.cre are the\n"
    "same level), in a folder or not (levels/story).\n"
    "\n"
    "Commands:\n";

constexpr const char* Closing =
    "\n"
    "render, show and export read a level as the editor loads it: a file shorter\n"
    "than its format reads its missing bytes as 0, bytes past it are ignored, and\n"
    "a value out of range refuses the level, named with its file, offset and\n"
    "value (check lists all such problems).\n"
    "\n"
    "Exit status: 0 on success, 1 when a level has a problem or a file cannot be\n"
    "read or written, 2 on a usage error. Results go to standard output, errors to\n"
    "standard error. The pictures, font and MAIN.PAL are read as the editor reads\n"
    "them: from the current folder first, then from the data folder of the\n"
    "program (../share/mbkedit beside bin/ when installed, data/ in the build).\n";

constexpr const char* CheckHelp =
    "usage: mbklevel check [--quiet] NAME...\n"
    "\n"
    "Reads each level pair whole and prints every problem it finds, one a line on\n"
    "standard output:\n"
    "  FILE: offset N: value V: what is wrong\n"
    "where N is the byte offset in the file and V the value found there. The\n"
    "problems: a block number above 20; a creature count outside 0..15; a column\n"
    "outside 2..30, a row outside 2..18 or a type outside 1..7; no MOMBAK; MOMBAK\n"
    "not the first creature; a second MOMBAK; a file shorter or longer than its\n"
    "format (493 bytes for the grid, 2 + 6 x count for the creatures), where the\n"
    "value is the file's length and the line says how long it must be.\n"
    "A file that cannot be read is named on standard error.\n"
    "\n"
    "Options:\n"
    "  -q, --quiet   print nothing; only the exit status tells\n"
    "  -h, --help    this text\n"
    "\n"
    "Exit status: 0 when every level is sound, 1 when one has a problem or cannot\n"
    "be read, 2 on a usage error.\n";

constexpr const char* RenderHelp =
    "usage: mbklevel render NAME... -o OUT [--scale N] [--view test|editor]\n"
    "\n"
    "Draws each level as a PNG with the editor's own drawing, in the colours of\n"
    "MAIN.PAL: the 320 x 200 screen, each pixel N x N (a PNG of 256 palette\n"
    "colours, deflate-compressed). In the test view the field's 29 x 17 cells\n"
    "cover x 10..299, y 10..179 at scale 1.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   the PNG file, or - for standard output; with several\n"
    "                     levels, or when OUT is a folder, the folder (made when\n"
    "                     missing) in which each level gets NAME.png\n"
    "  --scale N          pixels per screen pixel, 1..16 (default 2)\n"
    "  --view test        the test view: the blocks and creatures alone on grey,\n"
    "                     empty cells left grey (default)\n"
    "  --view editor      the editor screen placing creatures: grid lines, the\n"
    "                     creature selector, the buttons\n"
    "  -h, --help         this text\n"
    "\n"
    "A level that cannot be read or is damaged is named on standard error and\n"
    "the others are still drawn; the exit status is then 1.\n";

constexpr const char* ShowHelp =
    "usage: mbklevel show NAME\n"
    "\n"
    "Prints the level as text: the grid of 29 x 17 cells, one character a block\n"
    "(walls as box-drawing pieces, in UTF-8), with the column and row numbers,\n"
    "a legend of the 21 blocks, and the creature table in record order (type,\n"
    "name, column, row).\n"
    "\n"
    "Options:\n"
    "  -h, --help   this text\n";

constexpr const char* ExportHelp =
    "usage: mbklevel export NAME -o FILE.tmx|FILE.tmj|FILE.json|FILE.csv\n"
    "       mbklevel export NAME -o - --format csv\n"
    "\n"
    "Writes the level as a map for the Tiled map editor, in the format its\n"
    "extension names (or --format): TMX (XML) or TMJ/JSON. The map is\n"
    "orthogonal, 29 x 17 tiles of 10 x 10 pixels, not infinite, with two\n"
    "tilesets embedded in it:\n"
    "  blocks     first GID 1, the 21 block pictures, in FILE-blocks.png\n"
    "  creatures  first GID 22, the first picture of each of the 7 creature\n"
    "             types (colour 0 transparent), in FILE-creatures.png\n"
    "where FILE is the map's name without its extension; both pictures are\n"
    "written beside the map. The tile layer \"blocks\" holds GID = block + 1 in\n"
    "CSV, in the order of the .lvl bytes; the object group \"creatures\" (drawn\n"
    "in index order) holds one 10 x 10 tile object per creature in record order,\n"
    "named after its type, at x = (column - 2) x 10 and y = (row - 1) x 10 (a tile\n"
    "object's y is its bottom edge).\n"
    "CSV is the plain grid of block numbers, a line a row; it alone may go to\n"
    "standard output.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the map to write (replaced when it exists)\n"
    "  --format tmx|tmj|json|csv\n"
    "                         the format, whatever the extension\n"
    "  -h, --help             this text\n";

constexpr const char* ImportHelp =
    "usage: mbklevel import FILE.tmx|FILE.tmj|FILE.json -o NAME [--force]\n"
    "       mbklevel import - --format tmx|tmj -o NAME [--force]\n"
    "       mbklevel import LINK -o NAME [--force]\n"
    "\n"
    "LINK is a level's link as mbklevel link or the page's \"Copy a link to this\n"
    "level\" makes it, whole or as its fragment (\"#level=...\"); both files are\n"
    "checked whole before anything is written.\n"
    "\n"
    "Reads a Tiled map and writes it as the level pair NAME.lvl and NAME.cre,\n"
    "the safe way the editor saves: both files are written whole to hidden\n"
    "temporaries and renamed over the old names only when both are complete.\n"
    "\n"
    "It reads what Tiled writes: layer data as CSV, or base64 plain, zlib or gzip\n"
    "compressed; tilesets embedded or in external .tsx (or .tsj/.json) files beside\n"
    "the map. The tilesets are found by their names, \"blocks\" (21 tiles) and\n"
    "\"creatures\" (7), whatever their first GIDs. The tile layer is the one named\n"
    "\"blocks\" (or the only one); GID 0, Tiled's eraser, is block 0. The creatures\n"
    "are the tile objects of the group named \"creatures\" (or the only one), in\n"
    "their order, an object's cell being (x / 10 + 2, y / 10 + 1).\n"
    "\n"
    "Refused, with a message on standard error and nothing written: a map that is\n"
    "not orthogonal, not 29 x 17 tiles of 10 x 10, or infinite; a flipped or\n"
    "rotated tile; a tile that is not one of the 21 blocks; an object without a\n"
    "tile, off the 10-pixel grid, not 10 x 10, turned, outside the field or not one\n"
    "of the 7 creatures; more than 15 creatures; no MOMBAK, MOMBAK not first, or a\n"
    "second MOMBAK; zstd-compressed layer data.\n"
    "\n"
    "Options:\n"
    "  -o, --output NAME   the level to write (NAME, NAME.lvl or NAME.cre)\n"
    "  --force             replace a pair of that name; without it, an existing\n"
    "                      NAME.lvl or NAME.cre refuses the import\n"
    "  --format tmx|tmj|json\n"
    "                      the map's format, whatever the extension (needed for\n"
    "                      standard input)\n"
    "  -h, --help          this text\n";

constexpr const char* LinkHelp =
    "usage: mbklevel link LEVEL [--base URL]\n"
    "\n"
    "Prints the fragment of the level's link, \"#level=\" and the contents raw-\n"
    "deflated in base64url: a version byte (1), the level file, the creature file,\n"
    "as the page's \"Copy a link to this level\" makes it. With --base, the whole\n"
    "link: URL (the page's address, any fragment of it left out) and the fragment.\n"
    "The page opened at the link adds the level to its list; mbklevel import reads\n"
    "it back, byte for byte. A file longer or shorter than its format is refused,\n"
    "so that the link gives back what was read.\n"
    "\n"
    "Options:\n"
    "  --base URL   the page's address, to print the whole link\n"
    "  -h, --help   this text\n";

constexpr std::array<CommandInfo, 6> Table = {{
    {"check", "every problem of each level, with file, byte offset and value", CheckHelp, RunCheck},
    {"render", "a PNG of each level as the test view or the editor shows it", RenderHelp, RunRender},
    {"show", "the grid as text with a legend, and the creature table", ShowHelp, RunShow},
    {"export", "a level as a Tiled map (TMX, TMJ/JSON) or a CSV grid", ExportHelp, RunExport},
    {"import", "a Tiled map or a level's link back to a level pair, with the editor's checks", ImportHelp, RunImport},
    {"link", "the link of a level, for the page: the pair in the address's fragment", LinkHelp, RunLink},
}};

void PrintOverview(std::ostream& out) {
  out << Overview;
  for (const CommandInfo& command : Table) {
    std::string name = command.name;
    name.resize(8, ' ');
    out << "  " << name << command.summary << "\n";
  }
  out << "\nOptions:\n  -h, --help     this text\n  -v, --version  the version and the commit it was built from\n"
      << Closing;
}

// The first line of the command's help, or of the overview.
std::string UsageOf(const CommandInfo* command) {
  if (command == nullptr) return session::UsageLine("mbklevel COMMAND [ARGUMENTS...]", "mbklevel --help");
  const std::string help = command->help;
  const std::string synopsis = help.substr(0, help.find('\n')).substr(std::string_view("usage: ").size());
  return session::UsageLine(synopsis, std::string("mbklevel ") + command->name + " --help");
}

}  // namespace

std::span<const CommandInfo> AllCommands() { return Table; }

int RunProgram(std::span<const std::string> args, Context& io) {
  if (args.empty()) return session::ReportUsageError(io.err, "mbklevel", "no command given", UsageOf(nullptr));
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintOverview(io.out);
    return Success;
  }
  if (first == "--version" || first == "-v") {
    io.out << "mbklevel " << MBK_VERSION << " (commit " << MBK_COMMIT << ")\n";
    return Success;
  }
  const CommandInfo* command = nullptr;
  for (const CommandInfo& entry : Table)
    if (first == entry.name) command = &entry;
  if (command == nullptr) {
    const std::string what = first.size() > 1 && first[0] == '-' ? "unknown option " : "unknown command ";
    return session::ReportUsageError(io.err, "mbklevel", what + session::Quoted(first), UsageOf(nullptr));
  }
  try {
    return command->run(args.subspan(1), io);
  } catch (const session::HelpAsked&) {
    io.out << command->help;
    return Success;
  } catch (const UsageError& e) {
    return session::ReportUsageError(io.err, std::string("mbklevel ") + command->name, e.what(), UsageOf(command));
  }
}

}  // namespace mbklevel
