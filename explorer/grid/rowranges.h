// Passes over many rows of the store on a few threads at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace toolkit {

// The rows a pass takes at a time: a multiple of 64 (a word of bits) and
// of the store's block.
constexpr uint32_t RangeRows = 1 << 16;

// Runs `work(first, last)` over the rows [0, rows) in ranges of RangeRows,
// on a few threads when there are many. The work only reads the cells and
// writes what is its range's own.
template <class Work>
void overRanges(uint32_t rows, Work work) {
  const uint32_t ranges = (rows + RangeRows - 1) / RangeRows;
  const unsigned threads = std::min({std::max(1u, std::thread::hardware_concurrency()), 16u, ranges});
  std::atomic<uint32_t> next{0};
  const auto run = [&] {
    for (uint32_t k; (k = next++) < ranges;) work(k * RangeRows, std::min(rows, (k + 1) * RangeRows));
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread &t : helpers) t.join();
}

}  // namespace toolkit
