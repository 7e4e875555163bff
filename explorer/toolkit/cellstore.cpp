/*
 * Packs a column's cells, each a varint length followed by its bytes, into large chunks, and notes
 * the chunk and offset at which each block of BlockRows cells begins. A block lies within one
 * chunk, so at() can start at its offset and walk from length to length. append() keeps this true:
 * when the open block outgrows its chunk, moveOpenBlock() carries it over to another.
 */
#include "cellstore.h"

#include <algorithm>
#include <cstring>

namespace toolkit {

// ---- Number encoding ------------------------------------------------------------

size_t varintSize(size_t n) {
  size_t s = 1;
  while (n >= 0x80) n >>= 7, ++s;
  return s;
}

// Low seven bits first, with the high bit set on every byte but the last: 300 becomes 0xAC 0x02.
char *putVarint(char *p, size_t n) {
  while (n >= 0x80) *p++ = char(uint8_t(n) | 0x80), n >>= 7;
  *p++ = char(n);
  return p;
}

const char *getVarint(const char *p, size_t &n) {
  n = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = uint8_t(*p++);
    n |= size_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return p;
  }
}

// ---- Cell store -----------------------------------------------------------------

void CellColumn::append(std::string_view s) {
  const size_t need = varintSize(s.size()) + s.size();
  if (count_ % BlockRows == 0) {
    if (chunks_.empty() || room() < need) newChunk(std::max(ChunkBytes, need));
    blocks_.push_back({uint32_t(chunks_.size() - 1), uint32_t(chunks_.back().used)});
  } else if (room() < need) {
    moveOpenBlock(need);
  }
  Chunk &c = chunks_.back();
  char *p = putVarint(c.data.get() + c.used, s.size());
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  c.used += need;
  ++count_;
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

void CellColumn::truncate(uint32_t rows) {
  if (rows >= count_) return;
  if (rows == 0) {
    *this = CellColumn();
    return;
  }
  // Read before anything shrinks: the end of the last kept cell becomes the end of its chunk's
  // used bytes.
  const std::string_view last = at(rows - 1);
  const Block &b = blocks_[(rows - 1) / BlockRows];
  Chunk &c = chunks_[b.chunk];
  c.used = size_t(last.data() + last.size() - c.data.get());
  chunks_.resize(b.chunk + 1);
  // Rounds up, so a partly filled last block stays and append() goes on in it.
  blocks_.resize((rows + BlockRows - 1) / BlockRows);
  count_ = rows;
}

size_t CellColumn::memoryBytes() const {
  size_t n = blocks_.capacity() * sizeof(Block) + chunks_.capacity() * sizeof(Chunk);
  for (const Chunk &c : chunks_) n += c.capacity;
  return n;
}

void CellColumn::newChunk(size_t capacity) {
  chunks_.push_back({std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
}

// The open block does not leave room for `need` more bytes: carry its
// cells over to a chunk that holds them and the new cell.
void CellColumn::moveOpenBlock(size_t need) {
  Block &b = blocks_.back();
  Chunk &old = chunks_.back();
  const size_t moved = old.used - b.offset;
  std::unique_ptr<char[]> data(new char[std::max(ChunkBytes, moved + need)]);
  std::memcpy(data.get(), old.data.get() + b.offset, moved);
  if (b.offset == 0) {  // the block had the chunk to itself: replace it
    // Frees the old buffer, so views that at() gave into this block dangle from here on.
    old = {std::move(data), std::max(ChunkBytes, moved + need), moved};
    return;
  }
  // Must come before the push_back, which may reallocate chunks_ and leave `old` dangling.
  old.used = b.offset;  // the rest of the old chunk stays unused
  chunks_.push_back({std::move(data), std::max(ChunkBytes, moved + need), moved});
  b = {uint32_t(chunks_.size() - 1), 0};
}

}  // namespace toolkit
