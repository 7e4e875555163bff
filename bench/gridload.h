// What the grid benchmarks share: the benchmark table of benchdb.h read
// through libmariadb into a GridModel as the fill stores it (the text
// "NULL" stored and marked for a NULL), heap counts, and a clock.
#pragma once

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>

#include "benchdb.h"
#include "grid/gridmodel.h"

namespace bench {

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds of this thread: steadier than wall time on a busy machine.
inline double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall and CPU time of a call.
struct Times {
  double wall = 1e9, cpu = 1e9;
  void keepBest(const Times &t) { wall = std::min(wall, t.wall), cpu = std::min(cpu, t.cpu); }
};
template <class F>
Times timed(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = threadCpuSeconds();
  f();
  return {secondsSince(t0), threadCpuSeconds() - c0};
}

// Heap bytes in use now, and the most since the last resetPeak(): counted
// by the operators new and delete that BENCH_COUNT_HEAP defines below.
struct HeapCount {
  static inline std::atomic<size_t> now{0}, peak{0};
  static void resetPeak() { peak = now.load(); }
};

// The best times of `runs` calls of `f`, each after `reset()`, with the heap
// the last call kept and the most it held above its start during any call.
struct HeapTimes {
  Times best;
  size_t kept = 0, peak = 0;
};
template <class Reset, class F>
HeapTimes bestOf(int runs, Reset reset, F f) {
  HeapTimes r;
  for (int run = 0; run < runs; ++run) {
    reset();
    const size_t before = HeapCount::now;
    HeapCount::resetPeak();
    r.best.keepBest(timed(f));
    r.kept = HeapCount::now - before;
    r.peak = std::max(r.peak, HeapCount::peak - before);
  }
  return r;
}

// Reads the result of `select` into `model`: its columns, with the kinds
// their types give them, then every row, values whole.
inline void loadSelect(MYSQL *link, toolkit::GridModel &model, const std::string &select) {
  if (mysql_real_query(link, select.data(), select.size()) != 0) die(mysql_error(link));
  MYSQL_RES *result = mysql_use_result(link);
  if (!result) die(mysql_error(link));
  const unsigned columns = mysql_num_fields(result);
  MYSQL_FIELD *fields = mysql_fetch_fields(result);
  model.clearColumns();
  model.clearItems();
  for (unsigned c = 0; c < columns; ++c) {
    model.addColumn(QString::fromUtf8(fields[c].name), 1500);
    model.setColumnKind(int(c), toolkit::columnKind(int32_t(fields[c].type), int32_t(fields[c].flags),
                                                    int32_t(fields[c].charsetnr)));
  }
  model.beginBulkAppend();
  int rows = 0;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long *lengths = mysql_fetch_lengths(result);
    int item = 0;
    for (unsigned c = 0; c < columns; ++c) {
      const std::string_view cell = row[c] ? std::string_view(row[c], lengths[c]) : std::string_view("NULL");
      if (c == 0) item = model.addItem(++rows, cell);
      else model.setSubItem(item, int(c), cell);
      if (!row[c]) model.setNull(item, int(c));
    }
  }
  model.endBulkAppend();
  mysql_free_result(result);
}

// Reads the table into `model`.
inline void loadTable(const Options &o, toolkit::GridModel &model) {
  MYSQL *link = connectDirect(o);
  makeTable(link, o);
  loadSelect(link, model, "SELECT * FROM " + o.table());
  mysql_close(link);
}

// The options of the command line; the table read into `model`, and how
// long that took said.
inline Options loadFromCommandLine(int argc, char **argv, toolkit::GridModel &model) {
  const Options o = parse(argc, argv);
  const auto t0 = std::chrono::steady_clock::now();
  loadTable(o, model);
  std::printf("%s: %d rows x %d columns loaded in %.2f s\n", o.table().c_str(), model.rowCount(), model.columnCount(),
              secondsSince(t0));
  return o;
}

}  // namespace bench

// Each benchmark that reports heap figures defines BENCH_COUNT_HEAP before
// including this header, once.
#ifdef BENCH_COUNT_HEAP
void *operator new(size_t size) {
  void *p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const size_t now = bench::HeapCount::now += malloc_usable_size(p);
  size_t peak = bench::HeapCount::peak;
  while (now > peak && !bench::HeapCount::peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void *p) noexcept {
  if (!p) return;
  bench::HeapCount::now -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void *p, size_t) noexcept { operator delete(p); }
void *operator new[](size_t size) { return operator new(size); }
void operator delete[](void *p) noexcept { operator delete(p); }
void operator delete[](void *p, size_t) noexcept { operator delete(p); }
#endif
