// The cell store of the grid: one column of cells as UTF-8 bytes, row after
// row, in a few large chunks instead of one object per cell; and the rule
// for how much of a cell the grid draws.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// ---- Number encoding ------------------------------------------------------------
// A cell's length is written as a varint: seven bits a byte, lowest first,
// the top bit set on every byte but the last. Inline: a grid fill writes
// one for every cell.
inline size_t varintSize(size_t n) {
  size_t s = 1;
  while (n >= 0x80) n >>= 7, ++s;
  return s;
}

inline char *putVarint(char *p, size_t n) {
  while (n >= 0x80) *p++ = char(uint8_t(n) | 0x80), n >>= 7;
  *p++ = char(n);
  return p;
}

// Inline for the one-byte length (a cell under 128 bytes): the passes over
// a whole column read one for every cell.
const char *getLongVarint(const char *p, size_t &n);
inline const char *getVarint(const char *p, size_t &n) {
  const uint8_t b = uint8_t(*p);
  if (b < 0x80) return n = b, p + 1;
  return getLongVarint(p, n);
}

// ---- Cell store -----------------------------------------------------------------
// One column of cells, row after row. A cell is its length as a varint
// followed by its bytes. The cells of each block of 16 rows lie together in
// one chunk, and a block record points at the first of them, so reaching a
// cell skips at most 15 others. Chunks never move once written; an append
// that does not fit moves only the unfinished block to a fresh chunk. The
// cost over the bytes is about one byte per cell and half a byte per row.
class CellColumn {
public:
  static constexpr uint32_t BlockRows = 16;
  static constexpr size_t ChunkBytes = 256 * 1024;

  uint32_t size() const { return count_; }

  // Inline: a grid fill appends every cell through here.
  void append(std::string_view s) {
    const size_t need = varintSize(s.size()) + s.size();
    if (count_ % BlockRows == 0 || room() < need) makeRoom(need);
    Chunk &c = chunks_.back();
    char *p = putVarint(c.data.get() + c.used, s.size());
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    c.used += need;
    ++count_;
  }
  std::string_view at(uint32_t row) const;

  // Reads the cells one after another from a row on: a whole-column pass
  // (sort, find, save) walks each block once instead of reaching every
  // cell from its block's start. Past the last cell it reads "".
  class Cursor {
  public:
    Cursor(const CellColumn &column, uint32_t row);
    std::string_view next() {
      if (row_ >= column_->count_) return {};
      if (row_ % BlockRows == 0) {
        const Block &b = column_->blocks_[row_ / BlockRows];
        p_ = column_->chunks_[b.chunk].data.get() + b.offset;
      }
      size_t len;
      p_ = getVarint(p_, len);
      const std::string_view cell(p_, len);
      p_ += len;
      ++row_;
      return cell;
    }

  private:
    const CellColumn *column_;
    uint32_t row_;
    const char *p_ = nullptr;
  };

  // SQL NULL marks: a bit per row, allocated with the first mark, so a
  // column without NULLs costs nothing. A mark belongs to a cell that is
  // there: setNull on a row past the end does nothing.
  void setNull(uint32_t row);
  bool isNull(uint32_t row) const { return marked(nulls_, row); }
  bool hasNulls() const { return !nulls_.empty(); }
  // Marks of the same kind for a value that holds zero bytes: the grid
  // shows such a value up to the first one, and says so.
  void setHoldsZeroBytes(uint32_t row);
  bool holdsZeroBytes(uint32_t row) const { return marked(zeros_, row); }

  // Keeps the first `rows` cells.
  void truncate(uint32_t rows);

  // Rewrite the cells from `row` on (rare, and kept out of the append path):
  // a new value for the cell at `row` (no longer a NULL), or a new cell
  // before it (the marks after it move with their cells).
  void replace(uint32_t row, std::string_view s);
  void insert(uint32_t row, std::string_view s);

  size_t memoryBytes() const;

  // Chunks come with their pages faulted in; this gives back those of the
  // last chunk that no cell has reached yet (a later append takes them
  // again), and the spare room of the NULL marks.
  void releaseSpareRoom();

private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t used = 0;
  };
  struct Block {
    uint32_t chunk;
    uint32_t offset;
  };

  size_t room() const { return chunks_.back().capacity - chunks_.back().used; }
  // Before a cell that opens a block, or that does not fit the open one.
  void makeRoom(size_t need);
  void newChunk(size_t capacity);
  void moveOpenBlock(size_t need);
  // Rewrites the cells from `row` on: `edit` gets them as strings.
  template <class Edit>
  void rewriteFrom(uint32_t row, Edit edit);

  using Marks = std::vector<uint64_t>;  // a bit per row, empty until the first mark
  static bool marked(const Marks &marks, uint32_t row) {
    const size_t word = row / 64;
    return word < marks.size() && (marks[word] >> (row % 64) & 1);
  }
  static void setMark(Marks &marks, uint32_t row, bool on);
  // Both kinds of marks, for what moves or drops them all.
  template <class F>
  void forEachMarks(F f) {
    f(nulls_);
    f(zeros_);
  }

  std::vector<Chunk> chunks_;
  std::vector<Block> blocks_;
  Marks nulls_;
  Marks zeros_;
  uint32_t count_ = 0;
};

// ---- What the grid draws of a cell ---------------------------------------------
// A cell is kept whole, but a row of the grid is one line and a paint must
// not cost more for a big cell than for a small one: the grid draws the
// cell's start up to its first line break, at most `maxChars` characters,
// never cut inside a UTF-8 sequence. Reads at most 4 * maxChars bytes,
// whatever the cell's length.
inline constexpr size_t CellDisplayChars = 300;
std::string_view displayPrefix(std::string_view cell, size_t maxChars = CellDisplayChars);
// A value of bytes shows as hex (appendHexText, columntype.h) of at most
// its first CellDisplayBytes, as many hex digits as a text's characters.
inline constexpr size_t CellDisplayBytes = CellDisplayChars / 2;

// Length of the line break at the start of `s`, 0 if there is none. Line
// breaks as Unicode counts them: LF, CR, CR LF, VT, FF, NEL, LS and PS.
size_t lineBreakAt(std::string_view s);

}  // namespace toolkit
