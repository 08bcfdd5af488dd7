#include "level/analysis.h"

#include <algorithm>
#include <array>
#include <bit>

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
// fill a row's stretch of such cells in a few steps: open[k] holds the
// cells whose next 2^k cells below are open too.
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
  int top = 1, bottom = Rows;  // the first and last rows with a reached cell
  while (top <= Rows && reach[top] == 0) ++top;
  if (top > Rows) return;
  while (reach[bottom] == 0) --bottom;
  bool jumped = !teleportersJoin;
  // Whether the next sweep must pass every row: a jump changes rows the
  // sweep has passed.
  bool everyRow = false;
  const auto grow = [&](int r) {
    const uint32_t here = reach[r];
    const uint32_t seeds = (here | here << 1 | here >> 1 | reach[r - 1] | reach[r + 1]) & ground.open[r];
    reach[r] = here | ground.Fill(r, seeds);
    if (reach[r] == here) return false;
    top = std::min(top, r);
    bottom = std::max(bottom, r);
    if (!jumped && (reach[r] & teleporters[r]) != 0) {
      jumped = everyRow = true;
      for (int t = 1; t <= Rows; ++t) reach[t] |= teleporters[t];
      for (int t = 1; t <= Rows; ++t)
        if (teleporters[t] != 0) top = std::min(top, t), bottom = std::max(bottom, t);
    }
    return true;
  };
  // A flood that starts on a teleporter jumps at once.
  if (!jumped) {
    for (int r = top; r <= bottom && !jumped; ++r) {
      if ((reach[r] & teleporters[r]) == 0) continue;
      jumped = true;
      for (int t = 1; t <= Rows; ++t) {
        reach[t] |= teleporters[t];
        if (teleporters[t] != 0) top = std::min(top, t), bottom = std::max(bottom, t);
      }
    }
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

CellSet ToCellSet(const RowBits& rows) {
  std::array<uint64_t, (CellCount + 63) / 64> words{};
  for (int r = 0; r < Rows; ++r) {
    const int at = r * Columns, word = at / 64, shift = at % 64;
    words[word] |= uint64_t{rows[r + 1]} << shift;
    if (shift + Columns > 64) words[word + 1] |= uint64_t{rows[r + 1]} >> (64 - shift);
  }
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
  // Bit i % 64 of word i / 64 for cell i, a set of words for each kind.
  using Words = std::array<uint64_t, (CellCount + 63) / 64>;
  std::array<Words, 4> kinds{};
  int i = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time. Narrowed to bytes, a number that is no block
  // stays one (it saturates at -128 or 127).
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

  const CreatureTable& table = level.creatures;
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  int mombak = 0;  // the record of the first MOMBAK
  for (int i = 1; i <= count && mombak == 0; ++i)
    if (Placed(table.Record(i)) && table.Record(i).type == Mombak) mombak = i;

  RowBits reach{};
  if (mombak != 0) {
    const CreatureRecord& him = table.Record(mombak);
    reach[him.row - FirstRow + 1] = uint32_t{1} << (him.column - FirstColumn);
    mombakGround.Prepare();
    Flood(mombakGround, teleporters, teleporterCount >= 2, reach);
  }
  RowBits unreachable{};
  for (int r = 1; r <= Rows; ++r) unreachable[r] = mombakGround.open[r] & ~reach[r];
  analysis.reached = ToCellSet(reach);
  analysis.unreachable = ToCellSet(unreachable);
  analysis.reachableCells = CountBits(reach);

  analysis.unreachablePickUps = mombak != 0 ? CountBits(pickUps) - CountBits(pickUps, reach) : 0;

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
  if (mombak != 0 && IsBorderPiece(level.field.At(table.Record(mombak).column, table.Record(mombak).row)))
    add(At(FindingKind::MombakOnWall, table.Record(mombak), mombak));
  if (analysis.pickUps == 0) add({FindingKind::NothingToPickUp});
  // Without a MOMBAK nothing can be reached, which the first finding says.
  if (mombak != 0) {
    for (int r = 1; r <= Rows; ++r) {
      for (uint32_t left = pickUps[r] & ~reach[r]; left != 0; left &= left - 1) {
        const int c = std::countr_zero(left);
        Finding finding{FindingKind::UnreachablePickUp};
        finding.column = static_cast<int16_t>(FirstColumn + c);
        finding.row = static_cast<int16_t>(FirstRow + r - 1);
        finding.block = cells[(r - 1) * Columns + c];
        add(finding);
      }
    }
  }

  // Probably a mistake.
  for (int i = mombak + 1; mombak != 0 && i <= count; ++i) {
    if (!Placed(table.Record(i)) || table.Record(i).type != Mombak) continue;
    Finding finding = At(FindingKind::SecondMombak, table.Record(i), i);
    finding.other = static_cast<int16_t>(mombak);
    add(finding);
  }
  if (mombak > 1) add(At(FindingKind::MombakNotFirst, table.Record(mombak), mombak));
  for (FindingKind kind : {FindingKind::EnemyOnWall, FindingKind::EnemyOnFilter}) {
    for (int i = 1; i <= count; ++i) {
      const CreatureRecord& record = table.Record(i);
      if (!Placed(record) || record.type == Mombak) continue;
      const int16_t block = level.field.At(record.column, record.row);
      if (kind == FindingKind::EnemyOnWall ? IsBorderPiece(block) : IsFilter(block)) add(At(kind, record, i));
    }
  }
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    if (!Placed(record)) continue;
    for (int j = 1; j < i; ++j) {
      const CreatureRecord& before = table.Record(j);
      if (!Placed(before) || before.column != record.column || before.row != record.row) continue;
      Finding finding = At(FindingKind::SharedCell, record, i);
      finding.other = static_cast<int16_t>(j);
      add(finding);
      break;
    }
  }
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
  if (mombak != 0) {
    RowBits towards{};
    bool searched = false;
    for (int i = 1; i <= count; ++i) {
      const CreatureRecord& record = table.Record(i);
      if (!Placed(record) || record.type == Mombak) continue;
      if (!searched) {
        for (int r = 1; r <= Rows; ++r) towards[r] = reach[r] & enemyGround.open[r];
        enemyGround.Prepare();
        Flood(enemyGround, teleporters, teleporterCount >= 2, towards);
        searched = true;
      }
      const int r = record.row - FirstRow + 1;
      const uint32_t cell = uint32_t{1} << (record.column - FirstColumn);
      // The cell itself and those beside it; the rows above and below the
      // field are never reached.
      const uint32_t beside = cell | cell << 1 | cell >> 1;
      const bool reaches =
          ((reach[r] & cell) | (towards[r] & beside) | (towards[r - 1] & cell) | (towards[r + 1] & cell)) != 0;
      if (!reaches) add(At(FindingKind::EnemyCannotReachMombak, record, i));
    }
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
