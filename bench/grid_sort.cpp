// bench_grid_sort: sorting the grid by a column, as a header click does,
// over the table of benchdb.h (1,000,000 rows x 8 columns by default)
// loaded into a GridModel through libmariadb. For each column: its kind,
// the time of an ascending and a descending sort (best of 3), the bytes
// the model keeps for the order a row, and the peak of the heap above what
// it held before the sort, a row. Goal: an integer column within 0.3 s, a
// text column within 0.6 s, at most 8 bytes a row kept.
//
//   bench_grid_sort [server and table options of benchdb.h]
#define BENCH_COUNT_HEAP
#include <QCoreApplication>
#include <algorithm>

#include "gridload.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  toolkit::GridModel model;
  bench::loadFromCommandLine(argc, argv, model);
  const double rows = std::max(1, model.rowCount());
  for (int c = 0; c < model.columnCount(); ++c) {
    bench::HeapTimes best[2];
    for (int d = 0; d < 2; ++d)
      best[d] = bench::bestOf(
          3, [&] { model.sort(-1); }, [&] { model.sort(c, d ? Qt::DescendingOrder : Qt::AscendingOrder); });
    const size_t kept = best[1].kept, peak = std::max(best[0].peak, best[1].peak);
    std::printf(
        "  %-6s ascending %.3f s (CPU %.3f)  descending %.3f s (CPU %.3f)"
        "  kept %.1f B/row  peak %.1f B/row\n",
        model.columnText(c).toUtf8().constData(), best[0].best.wall, best[0].best.cpu, best[1].best.wall, best[1].best.cpu,
        double(kept) / rows, double(peak) / rows);
  }
  return 0;
}
