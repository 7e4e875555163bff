// bench_grid_find: the find bar's search over the table of benchdb.h
// (1,000,000 rows x 8 columns by default) loaded into a GridModel through
// libmariadb: a text no cell holds (every cell read), with an ASCII needle
// and with one outside ASCII, searched afresh (best of 3, wall and CPU);
// then a hit with the same needle again (the cells found are kept), and a
// hit in a sorted grid. Goal: a miss within 0.3 s. Last, one value of
// 100 MiB outside ASCII, searched for a needle outside ASCII that it does
// not hold: the time and the heap's peak above what the grid holds.
//
//   bench_grid_find [server and table options of benchdb.h]
#define BENCH_COUNT_HEAP
#include <QCoreApplication>

#include "gridload.h"
#include "grid/gridfind.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  toolkit::GridModel model;
  bench::loadFromCommandLine(argc, argv, model);
  toolkit::GridFinder finder(model);
  const auto report = [&](const char *what, const QString &needle, bool afresh) {
    bench::Times best;
    QModelIndex found;
    for (int run = 0; run < 3; ++run) {
      if (afresh) finder.forget();
      best.keepBest(bench::timed([&] { found = finder.find(needle, model.index(0, 0), false); }));
    }
    std::printf("  %-44s %.3f s (CPU %.3f)  %s\n", what, best.wall, best.cpu,
                found.isValid()
                    ? QString("found at row %1, column %2").arg(found.row()).arg(found.column()).toUtf8().constData()
                    : "no match");
  };
  report("miss, ASCII needle \"zqzqzq\"", "zqzqzq", true);
  report("miss, ASCII needle with a k \"kqkqkq\"", "kqkqkq", true);
  report("miss, needle outside ASCII \"\u00f8\u00f8\"", QString::fromUtf8("\u00f8\u00f8"), true);
  report("hit \"C012345\", afresh", "C012345", true);
  report("hit \"C012345\", the cells found kept", "C012345", false);
  model.sort(0, Qt::DescendingOrder);
  report("hit \"C012345\", sorted by id descending", "C012345", false);

  toolkit::GridModel big;
  big.addColumn("value", 1000);
  std::string value;
  for (size_t bytes = 100u << 20; value.size() < bytes;) value += "\u00e9";
  big.addItem(1, value);
  value = std::string();
  toolkit::GridFinder bigFinder(big);
  const size_t before = bench::HeapCount::now;
  bench::HeapCount::resetPeak();
  const bench::Times t = bench::timed([&] { bigFinder.find(QString::fromUtf8("\u00f8\u00f8"), {}, false); });
  std::printf("  %-44s %.3f s (CPU %.3f)  heap peak +%.1f MiB\n", "miss in one 100 MiB value outside ASCII", t.wall,
              t.cpu, double(bench::HeapCount::peak - before) / (1 << 20));
  return 0;
}
