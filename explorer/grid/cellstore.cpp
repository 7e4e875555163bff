#include "grid/cellstore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace toolkit {

// ---- Number encoding ------------------------------------------------------------

const char *getLongVarint(const char *p, size_t &n) {
  n = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = uint8_t(*p++);
    n |= size_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return p;
  }
}

// ---- Cell store -----------------------------------------------------------------

void CellColumn::makeRoom(size_t need) {
  if (count_ % BlockRows != 0) return moveOpenBlock(need);
  if (chunks_.empty() || room() < need) newChunk(std::max(ChunkBytes, need));
  blocks_.push_back({uint32_t(chunks_.size() - 1), uint32_t(chunks_.back().used)});
}

std::string_view CellColumn::at(uint32_t row) const {
  const Block &b = blocks_[row / BlockRows];
  const char *p = chunks_[b.chunk].data.get() + b.offset;
  size_t len;
  for (uint32_t k = row % BlockRows;; --k) {
    p = getVarint(p, len);
    if (k == 0) return {p, len};
    p += len;
  }
}

CellColumn::Cursor::Cursor(const CellColumn &column, uint32_t row) : column_(&column), row_(row) {
  if (row_ < column.count_ && row_ % BlockRows != 0) {
    const std::string_view cell = column.at(row_);
    p_ = cell.data() - varintSize(cell.size());
  }
}

void CellColumn::setMark(Marks &marks, uint32_t row, bool on) {
  const size_t word = row / 64;
  const uint64_t bit = uint64_t(1) << (row % 64);
  if (word >= marks.size()) {
    if (!on) return;
    marks.resize(word + 1);
  }
  marks[word] = on ? marks[word] | bit : marks[word] & ~bit;
}

void CellColumn::setNull(uint32_t row) {
  if (row < count_) setMark(nulls_, row, true);
}

void CellColumn::setHoldsZeroBytes(uint32_t row) {
  if (row < count_) setMark(zeros_, row, true);
}

void CellColumn::truncate(uint32_t rows) {
  if (rows >= count_) return;
  if (rows == 0) {
    *this = CellColumn();
    return;
  }
  forEachMarks([&](Marks &marks) {
    if (marks.size() > (rows + 63) / 64) marks.resize((rows + 63) / 64);
    for (uint32_t r = rows; r < std::min<size_t>(count_, marks.size() * 64); ++r) setMark(marks, r, false);
  });
  const std::string_view last = at(rows - 1);
  const Block &b = blocks_[(rows - 1) / BlockRows];
  Chunk &c = chunks_[b.chunk];
  c.used = size_t(last.data() + last.size() - c.data.get());
  chunks_.resize(b.chunk + 1);
  blocks_.resize((rows + BlockRows - 1) / BlockRows);
  count_ = rows;
}

// The marks stay where they are: the callers move them.
template <class Edit>
void CellColumn::rewriteFrom(uint32_t row, Edit edit) {
  std::vector<std::string> tail;
  tail.reserve(count_ - std::min(row, count_));
  for (uint32_t r = row; r < count_; ++r) tail.emplace_back(at(r));
  edit(tail);
  Marks nulls = std::move(nulls_), zeros = std::move(zeros_);
  truncate(row);
  for (const std::string &s : tail) append(s);
  nulls_ = std::move(nulls);
  zeros_ = std::move(zeros);
}

void CellColumn::replace(uint32_t row, std::string_view s) {
  rewriteFrom(row, [&](std::vector<std::string> &tail) { tail[0] = s; });
  forEachMarks([&](Marks &marks) { setMark(marks, row, false); });
}

void CellColumn::insert(uint32_t row, std::string_view s) {
  rewriteFrom(row, [&](std::vector<std::string> &tail) { tail.insert(tail.begin(), std::string(s)); });
  forEachMarks([&](Marks &marks) {
    if (marks.empty()) return;
    for (uint32_t r = count_ - 1; r > row; --r) setMark(marks, r, marked(marks, r - 1));
    setMark(marks, row, false);
  });
}

size_t CellColumn::memoryBytes() const {
  size_t n = blocks_.capacity() * sizeof(Block) + chunks_.capacity() * sizeof(Chunk) + (nulls_.capacity() + zeros_.capacity()) * 8;
  for (const Chunk &c : chunks_) n += c.capacity;
  return n;
}

namespace {

// The whole pages within [begin, begin + size).
void adviseWholePages(char *begin, size_t size, int advice) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(begin) + size) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void *>(first), end - first, advice);
}

// A chunk is large enough for the allocator to map it afresh, and the
// kernel would then fault its pages in one at a time as cells are written:
// a trap for each page, some 40,000 of them for a million rows. Asking for
// the pages up front costs one call. (A kernel without the advice ignores it.)
std::unique_ptr<char[]> allocateChunk(size_t capacity) {
  std::unique_ptr<char[]> data(new char[capacity]);
  adviseWholePages(data.get(), capacity, MADV_POPULATE_WRITE);
  return data;
}

}  // namespace

void CellColumn::releaseSpareRoom() {
  forEachMarks([](Marks &marks) { marks.shrink_to_fit(); });
  if (!chunks_.empty()) {
    Chunk &c = chunks_.back();
    adviseWholePages(c.data.get() + c.used, c.capacity - c.used, MADV_DONTNEED);
  }
}

void CellColumn::newChunk(size_t capacity) { chunks_.push_back({allocateChunk(capacity), capacity, 0}); }

// The open block does not leave room for `need` more bytes: carry its
// cells over to a chunk that holds them and the new cell.
// An allocation that fails (std::bad_alloc) leaves the column as it was.
void CellColumn::moveOpenBlock(size_t need) {
  Block &b = blocks_.back();
  const size_t oldIndex = chunks_.size() - 1;
  const size_t moved = chunks_[oldIndex].used - b.offset;
  const size_t capacity = std::max(ChunkBytes, moved + need);
  std::unique_ptr<char[]> data = allocateChunk(capacity);
  std::memcpy(data.get(), chunks_[oldIndex].data.get() + b.offset, moved);
  if (b.offset == 0) {  // the block had the chunk to itself: replace it
    chunks_[oldIndex] = {std::move(data), capacity, moved};
    return;
  }
  chunks_.push_back({std::move(data), capacity, moved});
  chunks_[oldIndex].used = b.offset;  // the rest of the old chunk stays unused
  b = {uint32_t(chunks_.size() - 1), 0};
}

// ---- What the grid draws of a cell ---------------------------------------------

size_t lineBreakAt(std::string_view s) {
  if (s.empty()) return 0;
  switch (s[0]) {
    case '\r':
      return s.size() > 1 && s[1] == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
      return 1;
  }
  if (s.starts_with("\xC2\x85")) return 2;                                       // NEL
  if (s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9")) return 3;  // LS, PS
  return 0;
}

std::string_view displayPrefix(std::string_view cell, size_t maxChars) {
  size_t end = 0;
  for (size_t chars = 0; chars < maxChars && end < cell.size() && !lineBreakAt(cell.substr(end)); ++chars) {
    // One character: a lead byte and the continuation bytes after it (at
    // most three, so that malformed bytes cannot run on unbounded).
    size_t len = 1;
    while (len < 4 && end + len < cell.size() && (uint8_t(cell[end + len]) & 0xC0) == 0x80) ++len;
    end += len;
  }
  return cell.substr(0, end);
}

}  // namespace toolkit
