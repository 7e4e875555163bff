// bench_grid_filter: the filter row's conditions applied to the table of
// benchdb.h (1,000,000 rows x 8 columns by default; --rows 10000000 for
// ten million) loaded into a GridModel through libmariadb. For each
// condition: the wall and CPU time of an apply (best of 3; the CPU time
// is the applying thread's, helpers not counted), the rows shown, the
// heap the model keeps for them a shown row and the heap's peak above
// what it held before, a stored row. Then the same after a sort. Goal: a
// number compare on one column within 50 ms at 1,000,000 rows and 0.5 s
// at 10,000,000; "contains" over every column within 0.1 s and 1 s; at
// most 4 bytes kept a shown row, no copy of the cells.
//
//   bench_grid_filter [server and table options of benchdb.h]
#define BENCH_COUNT_HEAP
#include <QCoreApplication>

#include "grid/gridfilter.h"
#include "gridload.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  toolkit::GridModel model;
  bench::loadFromCommandLine(argc, argv, model);
  const double rows = std::max(1, model.storedRowCount());
  const auto column = [&](const char *name) {
    for (int c = 0; c < model.columnCount(); ++c)
      if (model.columnText(c) == name) return c;
    bench::die(std::string("no column ") + name);
  };
  using toolkit::GridFilter;
  const struct {
    const char *what;
    int column;
    const char *condition;
  } cases[] = {
      {"number compare, INT id", column("id"), ">500000"},
      {"number compare, INT qty (NULLs)", column("qty"), "<300000"},
      {"number compare, DECIMAL price", column("price"), "<=2500.25"},
      {"number range, INT id", column("id"), "1000..2000"},
      {"date compare, DATETIME stamp", column("stamp"), ">=2020-01-05 00:00:00"},
      {"text equal, VARCHAR code", column("code"), "=C012345"},
      {"text LIKE, VARCHAR note", column("note"), "LIKE %abc%"},
      {"NULL, DECIMAL rate", column("rate"), "NULL"},
      {"contains, every column, a miss", GridFilter::AnyColumn, "zqzqzq"},
      {"contains, every column, \"C012345\"", GridFilter::AnyColumn, "C012345"},
      {"contains, every column, \"abc\"", GridFilter::AnyColumn, "abc"},
      {"contains, every column, outside ASCII", GridFilter::AnyColumn, "\u00f8\u00f8"},
  };
  for (bool sorted : {false, true}) {
    model.setFilter(nullptr);
    model.sort(sorted ? column("code") : -1, Qt::AscendingOrder);
    if (sorted) std::printf("sorted by code:\n");
    for (const auto &c : cases) {
      GridFilter filter;
      filter.setCondition(c.column, QString::fromUtf8(c.condition));
      const auto [best, kept, peak] = bench::bestOf(
          3, [&] { model.setFilter(nullptr); }, [&] { filter.apply(model); });
      const int shown = model.rowCount();
      std::printf("  %-42s %-24s %.3f s (CPU %.3f)  %9d shown  kept %.2f B/shown row  peak %.2f B/row%s\n", c.what,
                  c.condition, best.wall, best.cpu, shown, shown ? double(kept) / shown : 0.0, double(peak) / rows,
                  filter.problem(c.column).isEmpty() ? "" : "  (did not read)");
    }
  }
  return 0;
}
