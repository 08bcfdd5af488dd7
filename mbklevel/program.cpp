// The command table, the help texts and the dispatch of the level tool.
#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "build_version.h"
#include "mbklevel/commands.h"

namespace mbklevel {

namespace {

// Turns a command line into one call: RunProgram looks up the first argument in Table, hands the
// remaining ones to that entry's function and returns its exit status. A command reports a request
// for help or a wrong argument by throwing, and RunProgram catches HelpAsked and UsageError and
// prints the text of the chosen entry. The help texts are therefore more than prose: UsageOf cuts
// the synopsis of an error message out of a text's first line. PrintOverview lays the list built
// from Table between the two fixed halves, Overview and Closing. Nothing here changes at run time.
constexpr const char* Overview =
    "usage: mbklevel COMMAND [ARGUMENTS...]\n"
    "       mbklevel --help | --version\n"
    "       mbklevel COMMAND --help\n"
    "\n"
    "Checks, analyses, draws, shows and converts MOMBAK levels without the\n"
    "editor. A level is a pair of files, NAME.lvl (the grid) and NAME.cre (the\n"
    "creatures); it is named with or without the extension (story, story.lvl and\n"
    "story.cre are the same level), in a folder or not (levels/story).\n"
    "\n"
    "Commands:\n";

// Printed straight after the options list, so the leading newline is what makes the blank line
// between them. The exit statuses told here are a contract for scripts: a change to the values of
// Success and Failed, or to the status of a usage error, has to be made in this text and in the
// command texts that repeat it.
constexpr const char* Closing =
    "\n"
    "render, show and export read a level as the editor loads it: a file shorter\n"
    "than its format reads its missing bytes as 0, bytes past it are ignored, and\n"
    "a value out of range refuses the level, named with its file, offset and\n"
    "value (check lists all such problems).\n"
    "\n"
    "Exit status: 0 on success, 1 when a level has a problem or a file cannot be\n"
    "read or written, 2 on a usage error. Results go to standard output (the\n"
    "problems that check finds are its result), errors to standard error. The\n"
    "pictures, font and MAIN.PAL are read as the editor reads them: from the\n"
    "current folder first, then from the data folder of the program\n"
    "(../share/mbkedit beside bin/ when installed, data/ in the build).\n";

// The numbers hang together and change together: columns 2..30 are 29 values and rows 2..18 are
// 17, so a grid of one byte a cell is 29 x 17 = 493 bytes. A creature file with the largest count,
// 15, is 2 + 6 x 15 = 92 bytes long, and one with MOMBAK alone is 8.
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

// A second MOMBAK shows how this command differs from check: check counts it as a problem and
// exits with 1, while here it is a probable mistake, so a level that can otherwise be finished
// gives 0, and 1 with --strict. The analysis view of render marks these same findings, so a new
// rule belongs in both descriptions.
constexpr const char* LintHelp =
    "usage: mbklevel lint [--format text|json] [--quiet] [--strict] NAME...\n"
    "\n"
    "Tells whether each level can be finished: which cells MOMBAK can reach, and\n"
    "what stands in his way. One finding a line on standard output:\n"
    "  FILE: [creature N, ][cell C,R: ]SEVERITY: what it is\n"
    "where C,R is the cell's column and row and N the creature's record number.\n"
    "The severities and what each holds:\n"
    "  cannot be finished   no MOMBAK; MOMBAK on a border line; an item, berserk\n"
    "                       item or jewel MOMBAK cannot reach; nothing to pick up\n"
    "  probably a mistake   a second MOMBAK, or MOMBAK not the first creature (the\n"
    "                       editor loads neither); an enemy on a border line or a\n"
    "                       filter; two creatures on one cell; a single teleporter\n"
    "  note                 an enemy that can never reach MOMBAK; how many cells\n"
    "                       MOMBAK can reach, and how many things there are to pick\n"
    "                       up\n"
    "\n"
    "The rules are what the blocks do: no creature passes a border line (1..11);\n"
    "MOMBAK passes the filters (19, 20), enemies do not; a teleporter (17) sends a\n"
    "creature to another one, so all teleporters join, and a single one leads\n"
    "nowhere; items (12), berserk items (13) and jewels (16) are to be picked up.\n"
    "Our assumptions beside them: a creature moves one cell up, down, left or\n"
    "right; the edges do not wrap; blocks 0, 14, 15 and 18 can be walked on.\n"
    "\n"
    "A level is read as the editor loads it, except that MOMBAK out of place or\n"
    "twice is told as a finding (check names such a file as a problem). A level\n"
    "that cannot be read is named on standard error.\n"
    "\n"
    "Options:\n"
    "  --format text   one finding a line (default)\n"
    "  --format json   one JSON document: for each level its name, canBeFinished,\n"
    "                  probableMistakes, reachableCells, pickUps and its findings\n"
    "                  (severity, kind, file, column, row, creature, message...),\n"
    "                  or error for one that cannot be read\n"
    "  -q, --quiet     print nothing; only the exit status tells\n"
    "  --strict        a probable mistake fails the level too\n"
    "  -h, --help      this text\n"
    "\n"
    "Exit status: 1 when a level cannot be finished (with --strict also when it\n"
    "has a probable mistake) or cannot be read, 0 otherwise, 2 on a usage error.\n";

// The limits 1..16, the default scale 2, the three view names and the default view are written a
// second time in RunRender, which is what enforces them. The field's extent follows from cells of
// 10 pixels after a margin of 10: 29 x 10 = 290 gives x 10..299, and 17 x 10 = 170 gives y
// 10..179. At the default scale the picture is 640 x 400.
constexpr const char* RenderHelp =
    "usage: mbklevel render NAME... -o OUT [--scale N] [--view test|editor|analysis]\n"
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
    "  --view analysis    the test view with what lint finds: the cells of its\n"
    "                     findings outlined in white and black, the cells MOMBAK\n"
    "                     could walk on but cannot reach shaded (the editor's A)\n"
    "  -h, --help         this text\n"
    "\n"
    "A level that cannot be read or is damaged is named on standard error and\n"
    "the others are still drawn; the exit status is then 1.\n";

// The box-drawing pieces take several bytes each in UTF-8, so a printed row of 29 characters can
// be longer than 29 bytes: a script that cuts columns out of this output has to count characters.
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
    "       mbklevel export NAME... -o FOLDER [--format tmx|tmj|csv] [--world]\n"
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
    "standard output. Every tile is named after what its block does (\"wall\n"
    "left-right\", \"jewel\"...) and typed for scripts (\"wall\", \"item\", \"mombak\",\n"
    "\"enemy\"...); the blocks carry the edge Wang set \"walls\" with the arms of\n"
    "each wall piece, so that Tiled's terrain brush draws walls whose arms meet.\n"
    "\n"
    "With several levels, or when -o names a folder (one that exists, or that\n"
    "ends in /; made when missing), each level becomes NAME.tmx in the folder\n"
    "(NAME.tmj with --format tmj), and all of them share one pair of external\n"
    "tilesets written beside them: mombak-blocks.tsx and mombak-creatures.tsx\n"
    "with their pictures. Two levels of one name refuse the export. With\n"
    "--world, also levels.world, a Tiled world laying the maps out side by side\n"
    "in a grid, and levels.tiled-project, a Tiled project whose view lists the\n"
    "folder: open the project in Tiled, then the world (Map > Load World).\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the map to write (replaced when it exists), or the\n"
    "                         folder of the maps\n"
    "  --world                with a folder: the world and the project too\n"
    "  --format tmx|tmj|json|csv\n"
    "                         the format, whatever the extension\n"
    "  -h, --help             this text\n";

// The example of a moved object follows from its centre. A 10 x 10 object at x 68.75 has its
// centre at 73.75, in tile 7 counted from 0; y 60 is the bottom edge, so the centre is at 55, in
// tile 5. The field begins at column 2 and row 2, hence column 9, row 7. The flipped tile at x 3,
// y 4 gains the same 2 and becomes column 5, row 6.
constexpr const char* ImportHelp =
    "usage: mbklevel import FILE.tmx|FILE.tmj|FILE.json -o NAME [--force] [--strict]\n"
    "       mbklevel import MAP... -o FOLDER [--force] [--strict]\n"
    "       mbklevel import - --format tmx|tmj -o NAME [--force] [--strict]\n"
    "       mbklevel import LINK -o NAME [--force]\n"
    "\n"
    "LINK is a level's link as mbklevel link or the page's \"Copy a link to this\n"
    "level\" makes it, whole or as its fragment (\"#level=...\"); both files are\n"
    "checked whole before anything is written.\n"
    "\n"
    "Reads a Tiled map and writes it as the level pair NAME.lvl and NAME.cre,\n"
    "the safe way the editor saves: both files are written whole to hidden\n"
    "temporaries and renamed over the old names only when both are complete.\n"
    "With several maps, or when -o names a folder (one that exists, or that ends\n"
    "in /; made when missing), each map becomes the pair of its name in the\n"
    "folder (maps/story.tmx gives FOLDER/story.lvl and story.cre); a map whose\n"
    "name the editor could not load (a '.', a blank at either end, more than 42\n"
    "characters) or that a map before it already gave is refused, the others\n"
    "imported.\n"
    "\n"
    "It reads what Tiled writes: layer data as CSV, or base64 plain, zlib or gzip\n"
    "compressed; tilesets embedded or in external .tsx (or .tsj/.json) files beside\n"
    "the map. The tilesets are found by their names, \"blocks\" (21 tiles) and\n"
    "\"creatures\" (7), whatever their first GIDs. The tile layer is the one named\n"
    "\"blocks\" (or the only one); GID 0, Tiled's eraser, is block 0. The creatures\n"
    "are the tile objects of the group named \"creatures\" (or the only one), in\n"
    "their order, an object's cell being (x / 10 + 2, y / 10 + 1).\n"
    "\n"
    "What Tiled's free editing leaves is put right, one line on standard error for\n"
    "each change: an object off the 10-pixel grid (dragged with snapping off) goes\n"
    "to the cell that holds its centre (a tile object's y is its bottom edge):\n"
    "  moved MOMBAK from x 68.75, y 60 to column 9, row 7\n"
    "and MOMBAK anywhere in the object list is written first, the others in their\n"
    "order. With --strict both are refused instead.\n"
    "\n"
    "Refused, with a message on standard error and nothing written: a map that is\n"
    "not orthogonal, not 29 x 17 tiles of 10 x 10, or infinite; a flipped or\n"
    "rotated tile; a tile that is not one of the 21 blocks; an object without a\n"
    "tile, not 10 x 10, turned, with its centre outside the field or not one of\n"
    "the 7 creatures; more than 15 creatures; no MOMBAK, or a second MOMBAK;\n"
    "zstd-compressed layer data. A message names a place both as Tiled shows it\n"
    "(a tile's x and y from 0, an object's x and y in pixels) and as the game\n"
    "counts cells: \"the tile at x 3, y 4 (column 5, row 6) is flipped or rotated\".\n"
    "\n"
    "Options:\n"
    "  -o, --output NAME   the level to write (NAME, NAME.lvl or NAME.cre), or\n"
    "                      the folder of the levels\n"
    "  --force             replace a pair of that name; without it, an existing\n"
    "                      NAME.lvl or NAME.cre refuses the import\n"
    "  --strict            refuse an object off the grid and MOMBAK not first,\n"
    "                      instead of moving them\n"
    "  --format tmx|tmj|json\n"
    "                      the map's format, whatever the extension (needed for\n"
    "                      standard input)\n"
    "  -h, --help          this text\n";

// The two tileset names are the ones ExportHelp gives for a folder of maps; a renamed tileset has
// to be renamed in both texts.
constexpr const char* TiledExtensionHelp =
    "usage: mbklevel tiled-extension [--install [--to FOLDER]]\n"
    "\n"
    "The Tiled extension mbk-format.js adds the map format \"MOMBAK level (*.lvl)\"\n"
    "to Tiled: File > Open reads NAME.lvl with the NAME.cre beside it as the map\n"
    "export writes, and saving as a .lvl writes the pair with the checks of import\n"
    "(a map the editor could not hold is refused with Tiled's error, nothing\n"
    "written). It also works on Tiled's command line:\n"
    "  tiled --export-map tmx story.lvl story.tmx\n"
    "  tiled --export-map mbk story.tmx story.lvl\n"
    "\n"
    "Without options, prints where the extension is installed with the program.\n"
    "With --install, copies it with the tilesets its maps use (mombak-blocks.tsx,\n"
    "mombak-creatures.tsx and their pictures) into the folder mbkedit/ of Tiled's\n"
    "extensions ($XDG_CONFIG_HOME/tiled/extensions, or ~/.config/tiled/extensions),\n"
    "made when missing; Tiled loads it at its next start. Run it again after an\n"
    "upgrade.\n"
    "\n"
    "Options:\n"
    "  --install      put the extension where Tiled looks for it\n"
    "  --to FOLDER    with --install: this folder instead\n"
    "  -h, --help     this text\n";

// For a level with MOMBAK alone the contents come to 1 + 493 + 8 = 502 bytes before they are
// deflated. The version byte comes first, so a reader can tell the layout before it reads the
// rest.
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

// Each row gives the name typed by the user, the summary for the overview, the help text and the
// function to run. The order of the rows is the order of the printed list. The count 8 must grow
// with a new row: too small a count does not compile, but too large a one does and leaves empty
// entries whose names the loops below would read.
constexpr std::array<CommandInfo, 8> Table = {{
    {"check", "every problem of each level, with file, byte offset and value", CheckHelp, RunCheck},
    {"lint", "whether each level can be finished, and what stands in the way", LintHelp, RunLint},
    {"render", "a PNG of each level: the test view, the editor screen or the analysis", RenderHelp, RunRender},
    {"show", "the grid as text with a legend, and the creature table", ShowHelp, RunShow},
    {"export", "a level as a Tiled map (TMX, TMJ/JSON) or a CSV grid", ExportHelp, RunExport},
    {"import", "a Tiled map or a level's link back to a level pair, with the editor's checks", ImportHelp, RunImport},
    {"link", "the link of a level, for the page: the pair in the address's fragment", LinkHelp, RunLink},
    {"tiled-extension", "the Tiled extension that opens and saves levels in Tiled", TiledExtensionHelp,
     RunTiledExtension},
}};

// Writes to the stream it is given and leaves the exit status to the caller. The list comes from
// Table, so a new command appears here without a change to the text.
void PrintOverview(std::ostream& out) {
  out << Overview;
  size_t width = 0;
  // The widest name sets the column, plus 2 blanks as the gap. At present that is
  // \"tiled-extension\" with 15 characters, so width is 17 and \"check\" is followed by 12 blanks.
  // The pass over the names has to be complete before the first line is printed.
  for (const CommandInfo& command : Table) width = std::max(width, std::string_view(command.name).size() + 2);
  for (const CommandInfo& command : Table) {
    std::string name = command.name;
    // Only ever lengthens the name, since width is larger than the longest one; a smaller width
    // would cut names off.
    name.resize(width, ' ');
    out << "  " << name << command.summary << "\n";
  }
  out << "\nOptions:\n  -h, --help     this text\n  -v, --version  the version and the commit it was built from\n"
      << Closing;
}

// The first line of the command's help, or of the overview.
std::string UsageOf(const CommandInfo* command) {
  // Null means that no command was recognised, so the synopsis is the general one and the hint
  // points to the overview.
  if (command == nullptr) return session::UsageLine("mbklevel COMMAND [ARGUMENTS...]", "mbklevel --help");
  const std::string help = command->help;
  // Takes the first line and drops its first 7 characters without looking at them, so a help text
  // must begin with \"usage: \"; a first line shorter than that would make substr throw. CheckHelp
  // gives \"mbklevel check [--quiet] NAME...\". Where a text has several usage lines, as for
  // export and import, the error shows the first.
  const std::string synopsis = help.substr(0, help.find('\n')).substr(std::string_view("usage: ").size());
  return session::UsageLine(synopsis, std::string("mbklevel ") + command->name + " --help");
}

}  // namespace

// Gives other files a view of the table, which is local to this one. The array lives as long as
// the program, so the span and pointers to its entries stay valid.
std::span<const CommandInfo> AllCommands() { return Table; }

int RunProgram(std::span<const std::string> args, Context& io) {
  // Must come before args[0] and the later subspan(1), both of which need at least one argument.
  if (args.empty()) return session::ReportUsageError(io.err, "mbklevel", "no command given", UsageOf(nullptr));
  const std::string& first = args[0];
  // Looks at the first argument alone: \"mbklevel help check\" prints the overview too, and a
  // --help after a command's name is left to that command.
  if (first == "--help" || first == "-h" || first == "help") {
    PrintOverview(io.out);
    return Success;
  }
  // MBK_VERSION and MBK_COMMIT are set into the program when it is built, so nothing is looked up
  // at run time.
  if (first == "--version" || first == "-v") {
    io.out << "mbklevel " << MBK_VERSION << " (commit " << MBK_COMMIT << ")\n";
    return Success;
  }
  // Stays null when no entry matches. The loop runs on after a match, so with two entries of one
  // name the later would win; names in Table have to differ. They are matched whole and by case,
  // with no abbreviations.
  const CommandInfo* command = nullptr;
  for (const CommandInfo& entry : Table)
    if (first == entry.name) command = &entry;
  if (command == nullptr) {
    // A lone \"-\" and an empty argument count as commands; \"-x\" is called an option.
    const std::string what = first.size() > 1 && first[0] == '-' ? "unknown option " : "unknown command ";
    return session::ReportUsageError(io.err, "mbklevel", what + session::Quoted(first), UsageOf(nullptr));
  }
  // Covers the command's whole run, so a UsageError thrown late, after work has begun, is still
  // reported as one. Other exceptions pass through to the caller.
  try {
    // The command gets its arguments without its own name: \"render story -o a.png\" arrives as
    // story, -o, a.png.
    return command->run(args.subspan(1), io);
  } catch (const session::HelpAsked&) {
    // Help that was asked for is a result: it goes to standard output with status 0, unlike the
    // usage line of an error.
    io.out << command->help;
    return Success;
  } catch (const UsageError& e) {
    // The command's name is added here, so the messages commands throw do not need to begin with
    // it.
    return session::ReportUsageError(io.err, std::string("mbklevel ") + command->name, e.what(), UsageOf(command));
  }
}

}  // namespace mbklevel
