// What the key benchmarks share: a shown grid of many rows and three
// columns (a number, a word, a note) to press keys in, and a clock.
#pragma once

#include <QTest>
#include <chrono>
#include <cstdio>
#include <string>

#include "toolkit/listview.h"

namespace bench {

// Wall milliseconds of a call.
template <class F>
double millis(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Shows `lv` in display mode `mode` and fills it with `rows` rows in one
// bulk append, as the fill does, saying how long that took. False: the
// window never showed.
inline bool showKeyGrid(toolkit::ListViewControl &lv, int mode, int rows, int repeat) {
  lv.resize(1000, 700);
  lv.show();
  if (!QTest::qWaitForWindowExposed(&lv)) return false;
  for (const char *name : {"id", "word", "note"}) lv.addColumnHeader(name, lv.widthTwips() / 8.0f);
  lv.setView(mode);
  const auto filled0 = std::chrono::steady_clock::now();
  lv.model()->beginBulkAppend();
  for (int r = 1; r <= rows; ++r) {
    const int row = lv.addItem(r, std::to_string(r));
    lv.setSubItem(row, 1, "word " + std::to_string(r % 9973));
    lv.setSubItem(row, 2, r % 3 ? "some note" : "another note");
  }
  lv.model()->endBulkAppend();
  std::printf("grid of %d rows x 3 columns filled in %.1f s; worst of %d presses, ms\n", rows,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - filled0).count(), repeat);
  return true;
}

}  // namespace bench
