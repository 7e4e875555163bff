// The grid's cell store on its own: the length encoding, a column of cells
// kept byte for byte across its blocks and chunks, and how much of a cell
// the grid draws.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "grid/cellstore.h"

using toolkit::CellColumn;
using toolkit::displayPrefix;

namespace {

TEST(CellStore, LengthsAreSevenBitsAByteLowestFirst) {
  struct Case {
    size_t n;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string(1, '\0')},
      {1, "\x01"},
      {127, "\x7f"},
      {128, "\x80\x01"},
      {300, "\xac\x02"},
      {16383, "\xff\x7f"},
      {16384, "\x80\x80\x01"},
      {size_t(1) << 32, "\x80\x80\x80\x80\x10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    char buf[16];
    const char *end = toolkit::putVarint(buf, c.n);
    EXPECT_EQ(std::string(buf, size_t(end - buf)), c.bytes);
    EXPECT_EQ(toolkit::varintSize(c.n), c.bytes.size());
    size_t back = 0;
    EXPECT_EQ(toolkit::getVarint(buf, back), end);
    EXPECT_EQ(back, c.n);
  }
}

// Cells that land on every path of an append: a block opening in the
// current chunk or a fresh one, an open block carried over to a new chunk
// (alone in its chunk or behind other blocks), cells larger than a chunk,
// empty cells and bytes of every value.
std::vector<std::string> awkwardCells() {
  const size_t chunk = CellColumn::ChunkBytes;
  std::vector<std::string> cells;
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  cells.push_back(all);
  cells.push_back("");
  for (int i = 0; i < 40; ++i) cells.push_back(std::string(size_t(i * 997 % 5000), char('a' + i % 26)));
  cells.push_back(std::string(chunk - 100, 'x'));    // fills most of a chunk mid-block
  cells.push_back(std::string(200, 'y'));            // no room: the open block moves
  cells.push_back(std::string(chunk * 2 + 7, 'z'));  // larger than a chunk
  for (int i = 0; i < 20; ++i) cells.push_back(std::to_string(i));
  cells.push_back(std::string(chunk, 'w'));
  cells.push_back("");
  return cells;
}

TEST(CellStore, KeepsEveryCellByteForByteAcrossBlocksAndChunks) {
  const std::vector<std::string> cells = awkwardCells();
  CellColumn col;
  for (const std::string &c : cells) col.append(c);
  ASSERT_EQ(col.size(), cells.size());
  for (uint32_t r = 0; r < col.size(); ++r) ASSERT_EQ(col.at(r), cells[r]) << "row " << r;

  // Cut back into the middle of a block, then grow again.
  col.truncate(43);
  EXPECT_EQ(col.size(), 43u);
  for (size_t r = 43; r < cells.size(); ++r) col.append(cells[cells.size() - 1 - (r - 43)]);
  for (uint32_t r = 0; r < col.size(); ++r) {
    const std::string &want = r < 43 ? cells[r] : cells[cells.size() - 1 - (r - 43)];
    ASSERT_EQ(col.at(r), want) << "row " << r;
  }

  // Inserting before a row keeps the rows before it and shifts the rest.
  col.insert(5, "inserted");
  EXPECT_EQ(col.at(4), cells[4]);
  EXPECT_EQ(col.at(5), "inserted");
  EXPECT_EQ(col.at(6), cells[5]);
  col.truncate(0);
  EXPECT_EQ(col.size(), 0u);
  col.append("again");
  EXPECT_EQ(col.at(0), "again");
}

TEST(CellStore, TheGridDrawsTheStartOfACellUpToItsFirstLineBreak) {
  struct Case {
    std::string cell;
    size_t maxChars;
    std::string shown;
  };
  const Case cases[] = {
      {"", 10, ""},
      {"plain", 10, "plain"},
      {"first\nsecond", 10, "first"},
      {"first\r\nsecond", 10, "first"},
      {"first\rsecond", 10, "first"},
      {"\nleading break", 10, ""},
      {"tab\there", 10, "tab\there"},
      {"v\vf\f", 10, "v"},
      {"a\xC2\x85"
       "b",
       10, "a"},  // NEL
      {"a\xE2\x80\xA8"
       "b",
       10, "a"},  // LINE SEPARATOR
      {"a\xE2\x80\xA9"
       "b",
       10, "a"},  // PARAGRAPH SEPARATOR
      {"a\xE2\x80\xA6"
       "b",
       10,
       "a\xE2\x80\xA6"
       "b"},  // "…" is no break
      {"0123456789abc", 10, "0123456789"},
      {"0123456789\nabc", 10, "0123456789"},
      // Characters, not bytes, and never a part of one.
      {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 3, "\xC3\xBC\xC3\xBC\xC3\xBC"},      // üüüü
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本語
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},              // 😀😀
      {"a\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80"
       "bc",
       4, "a\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"\xE6\x97\xA5\n\xE6\x97\xA5", 5, "\xE6\x97\xA5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cell) + " max " + std::to_string(c.maxChars));
    EXPECT_EQ(displayPrefix(c.cell, c.maxChars), c.shown);
  }

  // Stray continuation bytes count at most four to a character.
  const std::string stray(1000, '\x80');
  EXPECT_LE(displayPrefix(stray, 10).size(), 40u);
  EXPECT_GE(displayPrefix(stray, 10).size(), 10u);

  // By default a row shows a few hundred characters of a long line.
  const std::string longLine(100000, 'q');
  EXPECT_GE(displayPrefix(longLine).size(), 100u);
  EXPECT_LE(displayPrefix(longLine).size(), 1000u);
}

// The prefix is found without reading the rest of the cell: a cell that
// runs on into memory that cannot be read gives its prefix all the same.
TEST(CellStore, TheDrawnStartIsFoundWithoutReadingTheRest) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  char *mem = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
  std::fill(mem, mem + page, 'a');
  // The cell claims a hundred pages; only the first can be read.
  const std::string_view cell(mem, 100 * page);
  EXPECT_EQ(displayPrefix(cell, 300), std::string(300, 'a'));
  EXPECT_EQ(toolkit::lineBreakAt(cell), 0u);
  munmap(mem, 2 * page);
}

}  // namespace
