#include "level/analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace level {
namespace {

constexpr int16_t Item = 12, Berserk = 13, Jewel = 16, Teleporter = 17, FilterA = 19, FilterB = 20;

// The field as one word a row, column c in bit c - 2, with a row of
// nothing above and below it so that a search needs no test for the
// edges: row r is element r - 1. A search of a set of cells is then a few
// operations a row, where a cell at a time is mostly mispredicted
// branches on a random level.
using RowBits = std::array<uint32_t, Rows + 2>;
constexpr uint32_t FullRow = (uint32_t{1} << Columns) - 1;

// Bits set in a word, without the processor's instruction, which the
// build does not assume.
int CountBits(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The cells of rows, or of rows and also of others.
int CountBits(const RowBits& rows, const RowBits& others) {
  int count = 0;
  for (int r = 1; r <= Rows; r += 2)
    count += CountBits((rows[r] & others[r]) | uint64_t{rows[r + 1] & others[r + 1]} << 32);
  return count;
}
int CountBits(const RowBits& rows) { return CountBits(rows, rows); }

// What a creature may walk on, row by row, with what a search needs to
// fill a row's stretch of such cells in a few steps: runs[k] holds the
// open cells whose next 2^(k+1) - 1 cells along the row (the higher
// columns) are open too.
struct Ground {
  RowBits open{};
  std::array<RowBits, 4> runs{};
  void Prepare() {
    for (int r = 1; r <= Rows; ++r) {
      uint32_t run = open[r];
      for (int k = 0, shift = 1; k < 4; ++k, shift *= 2) runs[k][r] = run = run & (run >> shift);
    }
  }
  // The stretches of open cells of row r that hold a cell of seeds (a
  // subset of them): upwards in one addition, whose carry runs to the top
  // of each stretch from its lowest seed, then downwards by doubling.
  uint32_t Fill(int r, uint32_t seeds) const {
    const uint32_t open = this->open[r];
    uint32_t fill = (((open + seeds) ^ open) | seeds) & open;
    fill |= open & (fill >> 1);
    fill |= runs[0][r] & (fill >> 2);
    fill |= runs[1][r] & (fill >> 4);
    fill |= runs[2][r] & (fill >> 8);
    fill |= runs[3][r] & (fill >> 16);
    return fill;
  }
};

// Grows reach, from the cells in it wherever they stand, by every open
// cell beside a cell in it and, once it holds a teleporter (when there are
// two or more: a single one sends nowhere), by every teleporter. Rows are
// swept down and up in turn, each filled whole along its row. A sweep
// starts where the one before last changed a row, since the rows past it
// have seen their neighbours as they are, and goes no further than the
// row beyond the last that holds a reached cell; a sweep that changes
// nothing ends the search.
void Flood(const Ground& ground, const RowBits& teleporters, bool teleportersJoin, RowBits& reach) {
  // The first and last rows with a cell of the set, found without a branch
  // a row: what a random level takes is a toss of a coin.
  const auto span = [](const RowBits& rows) {
    uint32_t filled = 0;
    for (int r = 1; r <= Rows; ++r) filled |= uint32_t{rows[r] != 0} << r;
    return std::pair{filled != 0 ? std::countr_zero(filled) : Rows + 1,
                     filled != 0 ? 31 - std::countl_zero(filled) : 0};
  };
  // Plain variables, not structured bindings, which the page's compiler
  // does not let a lambda capture.
  const std::pair<int, int> reachRows = span(reach);
  int top = reachRows.first, bottom = reachRows.second;
  if (top > Rows) return;
  const std::pair<int, int> teleporterRows = span(teleporters);
  bool jumped = !teleportersJoin;
  // Whether the next sweep must pass every row: a jump changes rows the
  // sweep has passed.
  bool everyRow = false;
  const auto jump = [&] {
    jumped = true;
    for (int t = 1; t <= Rows; ++t) reach[t] |= teleporters[t];
    top = std::min(top, teleporterRows.first);
    bottom = std::max(bottom, teleporterRows.second);
  };
  const auto grow = [&](int r) {
    const uint32_t here = reach[r];
    const uint32_t seeds = (here | here << 1 | here >> 1 | reach[r - 1] | reach[r + 1]) & ground.open[r];
    const uint32_t grown = here | ground.Fill(r, seeds);
    reach[r] = grown;
    top = std::min(top, grown != 0 ? r : Rows + 1);
    bottom = std::max(bottom, grown != 0 ? r : 0);
    if (!jumped && (grown & teleporters[r]) != 0) {
      jump();
      everyRow = true;
    }
    return grown != here;
  };
  // A flood that starts on a teleporter jumps at once.
  if (!jumped) {
    uint32_t on = 0;
    for (int r = 1; r <= Rows; ++r) on |= reach[r] & teleporters[r];
    if (on != 0) jump();
  }
  int from = std::max(top - 1, 1);
  for (bool down = true;; down = !down) {
    int changed = 0;  // the last row the sweep changed
    everyRow = false;
    if (down) {
      for (int r = from; r <= std::min(bottom + 1, Rows); ++r) changed = grow(r) ? r : changed;
    } else {
      for (int r = from; r >= std::max(top - 1, 1); --r) changed = grow(r) ? r : changed;
    }
    if (everyRow) {
      from = down ? Rows : 1;
      continue;
    }
    if (changed == 0) break;
    from = down ? changed - 1 : changed + 1;
    if (from < 1 || from > Rows) break;
  }
}

// Bit i % 64 of word i / 64 for cell i.
using Words = std::array<uint64_t, (CellCount + 63) / 64>;

Words ToWords(const RowBits& rows) {
  Words words{};
  for (int r = 0; r < Rows; ++r) {
    const int at = r * Columns, word = at / 64, shift = at % 64;
    words[word] |= uint64_t{rows[r + 1]} << shift;
    if (shift + Columns > 64) words[word + 1] |= uint64_t{rows[r + 1]} >> (64 - shift);
  }
  return words;
}

CellSet ToCellSet(const Words& words) {
  CellSet set;
  for (int w = static_cast<int>(words.size()) - 1; w >= 0; --w) {
    set <<= 64;
    set |= CellSet(words[w]);
  }
  return set;
}

// The cells of each kind that the search and the findings need.
struct CellKinds {
  RowBits mombakWalks{}, enemiesWalk{}, teleporters{}, pickUps{};
};

CellKinds KindsOfCells(const std::array<int16_t, CellCount>& cells) {
  std::array<Words, 4> kinds{};
  int i = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time, by the ranges of blocks that Passable allows
  // (checked here against it). Narrowed to bytes, a number that is no
  // block stays one (it saturates at -128 or 127).
  static_assert([] {
    for (int16_t block = 0; block <= HighestBlock; ++block)
      if (Passable(block, Mombak) != (block == 0 || (block > 11 && block < 21)) ||
          Passable(block, Mombak + 1) != (block == 0 || (block > 11 && block < 19)))
        return false;
    return true;
  }());
  for (; i + 16 <= CellCount; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cells[i]));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cells[i + 8]));
    const __m128i blocks = _mm_packs_epi16(low, high);
    const auto is = [&](int block) { return _mm_cmpeq_epi8(blocks, _mm_set1_epi8(static_cast<char>(block))); };
    const __m128i empty = is(0);
    const __m128i aboveWalls = _mm_cmpgt_epi8(blocks, _mm_set1_epi8(11));
    const __m128i mombakWalks =
        _mm_or_si128(empty, _mm_and_si128(aboveWalls, _mm_cmplt_epi8(blocks, _mm_set1_epi8(21))));
    const __m128i enemiesWalk =
        _mm_or_si128(empty, _mm_and_si128(aboveWalls, _mm_cmplt_epi8(blocks, _mm_set1_epi8(19))));
    const __m128i pickUps = _mm_or_si128(_mm_or_si128(is(Item), is(Berserk)), is(Jewel));
    const int word = i / 64, shift = i % 64;
    kinds[0][word] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(mombakWalks))} << shift;
    kinds[1][word] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(enemiesWalk))} << shift;
    kinds[2][word] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(is(Teleporter)))} << shift;
    kinds[3][word] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(pickUps))} << shift;
  }
#endif
  // The rest a cell at a time (all of them without those instructions),
  // looked up: a bit of each kind in each of four bytes; a number that is
  // no block is 21, which is nothing.
  static constexpr std::array<uint32_t, BlockCount + 1> Kinds = [] {
    std::array<uint32_t, BlockCount + 1> table{};
    for (int16_t block = 0; block <= HighestBlock; ++block)
      table[block] = (Passable(block, Mombak) ? 1u : 0u) | (Passable(block, Mombak + 1) ? 1u << 8 : 0u) |
                     (block == Teleporter ? 1u << 16 : 0u) |
                     (block == Item || block == Berserk || block == Jewel ? 1u << 24 : 0u);
    return table;
  }();
  for (; i < CellCount; ++i) {
    const uint32_t bits = Kinds[std::min<uint16_t>(static_cast<uint16_t>(cells[i]), BlockCount)];
    for (int kind = 0; kind < 4; ++kind) kinds[kind][i / 64] |= uint64_t{bits >> (8 * kind) & 1} << (i % 64);
  }
  CellKinds rows;
  RowBits* const sets[] = {&rows.mombakWalks, &rows.enemiesWalk, &rows.teleporters, &rows.pickUps};
  for (int kind = 0; kind < 4; ++kind) {
    for (int r = 0; r < Rows; ++r) {
      const int at = r * Columns, word = at / 64, shift = at % 64;
      uint64_t row = kinds[kind][word] >> shift;
      if (shift + Columns > 64) row |= kinds[kind][word + 1] << (64 - shift);
      (*sets[kind])[r + 1] = static_cast<uint32_t>(row) & FullRow;
    }
  }
  return rows;
}

bool IsFilter(int16_t block) { return block == FilterA || block == FilterB; }

// A record that stands in the field as a creature; one that the table
// could not hold (a type or cell out of range) is left out.
bool Placed(const CreatureRecord& record) {
  return record.inUse && IsCreatureType(record.type) && InGrid(record.column, record.row);
}

Finding At(FindingKind kind, const CreatureRecord& record, int index) {
  Finding finding{kind};
  finding.column = record.column;
  finding.row = record.row;
  finding.record = static_cast<int16_t>(index);
  return finding;
}

}  // namespace

Severity SeverityOf(FindingKind kind) {
  switch (kind) {
    case FindingKind::NoMombak:
    case FindingKind::MombakOnWall:
    case FindingKind::NothingToPickUp:
    case FindingKind::UnreachablePickUp:
      return Severity::CannotBeFinished;
    case FindingKind::SecondMombak:
    case FindingKind::MombakNotFirst:
    case FindingKind::EnemyOnWall:
    case FindingKind::EnemyOnFilter:
    case FindingKind::SharedCell:
    case FindingKind::LoneTeleporter:
      return Severity::ProbableMistake;
    case FindingKind::EnemyCannotReachMombak:
    case FindingKind::ReachableCells:
    case FindingKind::PickUps:
      break;
  }
  return Severity::Note;
}

std::string Describe(const Finding& finding) {
  switch (finding.kind) {
    case FindingKind::NoMombak:
      return "there is no MOMBAK";
    case FindingKind::MombakOnWall:
      return "MOMBAK stands on a border line, which no creature can pass";
    case FindingKind::NothingToPickUp:
      return "there is nothing to pick up: no item, berserk item or jewel";
    case FindingKind::UnreachablePickUp:
      return std::string(finding.block == Jewel     ? "a jewel"
                         : finding.block == Berserk ? "a berserk item"
                                                    : "an item") +
             " MOMBAK cannot reach";
    case FindingKind::SecondMombak:
      return "a second MOMBAK (the first is creature " + std::to_string(finding.other) + ")";
    case FindingKind::MombakNotFirst:
      return "MOMBAK is not the first creature, as the editor keeps him";
    case FindingKind::EnemyOnWall:
      return "an enemy on a border line, which no creature can pass";
    case FindingKind::EnemyOnFilter:
      return "an enemy on a filter, which enemies cannot pass";
    case FindingKind::SharedCell:
      return "shares its cell with creature " + std::to_string(finding.other);
    case FindingKind::LoneTeleporter:
      return "the only teleporter: it has no other to send a creature to";
    case FindingKind::EnemyCannotReachMombak:
      return "this enemy can never reach MOMBAK";
    case FindingKind::ReachableCells:
      return "MOMBAK can reach " + std::to_string(finding.count) + (finding.count == 1 ? " cell" : " cells");
    case FindingKind::PickUps:
      return std::to_string(finding.count) + (finding.count == 1 ? " thing" : " things") + " to pick up";
  }
  return "";
}

// The findings come the most severe first, so the first of a severity is
// found by halving.
bool Analysis::CanBeFinished() const {
  return findings.empty() || SeverityOf(findings.front().kind) != Severity::CannotBeFinished;
}
bool Analysis::HasProbableMistakes() const {
  const auto mistakes = std::partition_point(findings.begin(), findings.end(), [](const Finding& f) {
    return SeverityOf(f.kind) == Severity::CannotBeFinished;
  });
  return mistakes != findings.end() && SeverityOf(mistakes->kind) == Severity::ProbableMistake;
}
int Analysis::Count(Severity severity) const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [&](const Finding& f) { return SeverityOf(f.kind) == severity; }));
}

Analysis Analyse(const Level& level) {
  Analysis analysis;
  const std::array<int16_t, CellCount>& cells = level.field.cells();
  const CellKinds kinds = KindsOfCells(cells);
  Ground mombakGround, enemyGround;
  mombakGround.open = kinds.mombakWalks;
  enemyGround.open = kinds.enemiesWalk;
  const RowBits& teleporters = kinds.teleporters;
  const RowBits& pickUps = kinds.pickUps;
  analysis.pickUps = CountBits(pickUps);
  const int teleporterCount = CountBits(teleporters);

  // The creatures as sets of record numbers, bit i for record i, found
  // without a branch a record: which stand in the field, which of them are
  // MOMBAK, and each one's cell.
  const CreatureTable& table = level.creatures;
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  std::array<int16_t, MaxCreatures + 1> cellOf{};
  uint32_t placed = 0, mombaks = 0;
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    const bool in = Placed(record);
    placed |= uint32_t{in} << i;
    mombaks |= static_cast<uint32_t>(in & (record.type == Mombak)) << i;
    cellOf[i] = static_cast<int16_t>(in ? CellIndex(record.column, record.row) : 0);
  }
  const uint32_t enemies = placed & ~mombaks;
  const int mombak = mombaks != 0 ? std::countr_zero(mombaks) : 0;  // the record of the first MOMBAK
  const auto each = [](uint32_t records, auto&& what) {
    for (; records != 0; records &= records - 1) what(std::countr_zero(records));
  };

  RowBits reach{};
  if (mombak != 0) {
    const CreatureRecord& him = table.Record(mombak);
    reach[him.row - FirstRow + 1] = uint32_t{1} << (him.column - FirstColumn);
    mombakGround.Prepare();
    Flood(mombakGround, teleporters, teleporterCount >= 2, reach);
  }
  RowBits unreachable{}, unreachablePickUps{};
  for (int r = 1; r <= Rows; ++r) {
    unreachable[r] = mombakGround.open[r] & ~reach[r];
    unreachablePickUps[r] = mombak != 0 ? pickUps[r] & ~reach[r] : 0;
  }
  analysis.reached = ToCellSet(ToWords(reach));
  analysis.unreachable = ToCellSet(ToWords(unreachable));
  analysis.reachableCells = CountBits(reach);
  analysis.unreachablePickUps = CountBits(unreachablePickUps);

  // Room for every finding there can be, so that the list is made once:
  // two of MOMBAK's (none or on a wall, not first), the lack of anything
  // to pick up, the lone teleporter and the two counts; the things he
  // cannot reach; and for each creature at most three (a second MOMBAK or
  // an enemy on a wall or a filter, a shared cell, cut off from MOMBAK).
  std::vector<Finding>& findings = analysis.findings;
  findings.reserve(6 + analysis.unreachablePickUps + 3 * count);
  const auto add = [&](Finding finding) { findings.push_back(finding); };

  // Cannot be finished.
  if (mombak == 0) add({FindingKind::NoMombak});
  if (mombak != 0 && IsBorderPiece(cells[cellOf[mombak]]))
    add(At(FindingKind::MombakOnWall, table.Record(mombak), mombak));
  if (analysis.pickUps == 0) add({FindingKind::NothingToPickUp});
  // Without a MOMBAK nothing can be reached, which the first finding says.
  // In cell order, 64 cells at a time.
  const auto words = ToWords(unreachablePickUps);
  for (int w = 0; w < static_cast<int>(words.size()); ++w) {
    for (uint64_t left = words[w]; left != 0; left &= left - 1) {
      const int cell = 64 * w + std::countr_zero(left);
      Finding finding{FindingKind::UnreachablePickUp};
      finding.column = static_cast<int16_t>(FirstColumn + cell % Columns);
      finding.row = static_cast<int16_t>(FirstRow + cell / Columns);
      finding.block = cells[cell];
      add(finding);
    }
  }

  // Probably a mistake.
  each(mombaks & ~(uint32_t{1} << mombak), [&](int i) {
    Finding finding = At(FindingKind::SecondMombak, table.Record(i), i);
    finding.other = static_cast<int16_t>(mombak);
    add(finding);
  });
  if (mombak > 1) add(At(FindingKind::MombakNotFirst, table.Record(mombak), mombak));
  uint32_t onWalls = 0, onFilters = 0;
  each(enemies, [&](int i) {
    onWalls |= uint32_t{IsBorderPiece(cells[cellOf[i]])} << i;
    onFilters |= uint32_t{IsFilter(cells[cellOf[i]])} << i;
  });
  each(onWalls, [&](int i) { add(At(FindingKind::EnemyOnWall, table.Record(i), i)); });
  each(onFilters, [&](int i) { add(At(FindingKind::EnemyOnFilter, table.Record(i), i)); });
  // The first creature on each cell, as the records come.
  std::array<uint8_t, CellCount> firstOn;
  each(placed, [&](int i) { firstOn[cellOf[i]] = 0; });
  uint32_t sharing = 0;
  std::array<int16_t, MaxCreatures + 1> sharesWith{};
  each(placed, [&](int i) {
    const uint8_t first = firstOn[cellOf[i]];
    sharing |= uint32_t{first != 0} << i;
    sharesWith[i] = first;
    firstOn[cellOf[i]] = first != 0 ? first : static_cast<uint8_t>(i);
  });
  each(sharing, [&](int i) {
    Finding finding = At(FindingKind::SharedCell, table.Record(i), i);
    finding.other = sharesWith[i];
    add(finding);
  });
  if (teleporterCount == 1) {
    Finding finding{FindingKind::LoneTeleporter};
    for (int r = 1; r <= Rows; ++r) {
      if (teleporters[r] == 0) continue;
      finding.column = static_cast<int16_t>(FirstColumn + std::countr_zero(teleporters[r]));
      finding.row = static_cast<int16_t>(FirstRow + r - 1);
    }
    add(finding);
  }

  // For the designer to know. Enemies move alike, so one search, from
  // every cell MOMBAK reaches that an enemy could stand on, finds the cells
  // from which an enemy can reach him; an enemy can when its cell, or a
  // cell it can step into, is one of them.
  if (mombak != 0 && enemies != 0) {
    RowBits towards{};
    for (int r = 1; r <= Rows; ++r) towards[r] = reach[r] & enemyGround.open[r];
    enemyGround.Prepare();
    Flood(enemyGround, teleporters, teleporterCount >= 2, towards);
    uint32_t cutOff = 0;
    each(enemies, [&](int i) {
      const int r = cellOf[i] / Columns + 1;
      const uint32_t cell = uint32_t{1} << (cellOf[i] % Columns);
      // The cell itself and those beside it; the rows above and below the
      // field are never reached.
      const uint32_t beside = cell | cell << 1 | cell >> 1;
      cutOff |=
          uint32_t{((reach[r] & cell) | (towards[r] & beside) | (towards[r - 1] & cell) | (towards[r + 1] & cell)) == 0}
          << i;
    });
    each(cutOff, [&](int i) { add(At(FindingKind::EnemyCannotReachMombak, table.Record(i), i)); });
  }
  Finding reachable{FindingKind::ReachableCells};
  reachable.count = analysis.reachableCells;
  add(reachable);
  Finding pickUpCount{FindingKind::PickUps};
  pickUpCount.count = analysis.pickUps;
  add(pickUpCount);
  return analysis;
}

}  // namespace level
