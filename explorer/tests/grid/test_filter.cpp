// The filter over the model: many rows across the ranges it works in,
// with and without a sort; the quick conditions of a cell; what find,
// the selection and a saved CSV make of the rows shown.
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

#include "grid/csvfile.h"
#include "grid/gridfilter.h"
#include "gridtest.h"
#include "qtprint.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using toolkit::GridFilter;
using toolkit::GridModel;

namespace {

// A model with the stored row number in column 0 and `values` in the next columns.
void fill(GridModel &m, const std::vector<std::vector<Cell>> &rows, std::vector<toolkit::ColumnKind> kinds) {
  m.clearItems();
  m.clearColumns();
  m.addColumn("row", 1000);
  for (size_t k = 0; k < kinds.size(); ++k) {
    m.addColumn(QString("c%1").arg(k + 1), 1000);
    m.setColumnKind(int(k) + 1, kinds[k]);
  }
  m.beginBulkAppend();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = m.addItem(int(i) + 1, std::to_string(i));
    for (size_t k = 0; k < rows[i].size(); ++k) {
      m.setSubItem(row, int(k) + 1, rows[i][k].value_or("NULL"));
      if (!rows[i][k]) m.setNull(row, int(k) + 1);
    }
  }
  m.endBulkAppend();
}

std::vector<int> shownRows(const GridModel &m) {
  std::vector<int> rows;
  for (int r = 0; r < m.rowCount(); ++r) rows.push_back(std::stoi(std::string(m.cellBytes(r, 0))));
  return rows;
}

// Enough rows for several of the filter's ranges and threads: integers
// and short texts, NULLs among both; each condition's rows against a plain
// loop, and a sort before or after the filter gives the same order.
TEST(GridFilter, ManyRowsMatchAPlainLoopWithAndWithoutASort) {
  std::mt19937 random(11);
  std::vector<std::vector<Cell>> rows;
  for (int i = 0; i < 300000; ++i) {
    std::string t(size_t(random() % 6), 'x');
    for (char &ch : t) ch = "aAbB-"[random() % 5];
    rows.push_back({random() % 50 == 0 ? Null : Cell(std::to_string(int(random() % 2001) - 1000)),
                    random() % 70 == 0 ? Null : Cell(t)});
  }
  GridModel m;
  using K = toolkit::ColumnKind;
  fill(m, rows, {K::Number, K::Text});
  const auto value = [&](int r) { return rows[size_t(r)][0] ? std::stoi(*rows[size_t(r)][0]) : 0; };
  const auto text = [&](int r) { return rows[size_t(r)][1]; };
  const auto lower = [](std::string s) {
    for (char &c : s) c = char(std::tolower(uint8_t(c)));
    return s;
  };
  const struct {
    const char *number, *text;
    std::function<bool(int)> keeps;
  } cases[] = {
      {"<-990", "", [&](int r) { return rows[size_t(r)][0] && value(r) < -990; }},
      {"", "ab", [&](int r) { return text(r) && lower(*text(r)).find("ab") != std::string::npos; }},
      {"0..10", "NOT NULL", [&](int r) { return rows[size_t(r)][0] && value(r) >= 0 && value(r) <= 10 && text(r); }},
      {"NULL", "", [&](int r) { return !rows[size_t(r)][0]; }},
      {"", "LIKE a%b", [&](int r) {
         return text(r) && text(r)->size() >= 2 && lower(*text(r)).front() == 'a' && lower(*text(r)).back() == 'b';
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " / " << c.text);
    GridFilter filter;
    filter.setCondition(1, c.number);
    filter.setCondition(2, c.text);
    std::vector<int> expected;
    for (int r = 0; r < int(rows.size()); ++r)
      if (c.keeps(r)) expected.push_back(r);
    m.sort(-1);
    filter.apply(m);
    EXPECT_EQ(shownRows(m), expected);
    EXPECT_EQ(m.storedRowCount(), int(rows.size()));

    // Sorted by the number descending: ties in stored order, NULLs last.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      const bool na = !rows[size_t(a)][0], nb = !rows[size_t(b)][0];
      if (na != nb) return nb;
      return !na && value(a) > value(b);
    });
    m.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(shownRows(m), expected) << "filter, then sort";
    m.setFilter(nullptr);
    EXPECT_EQ(m.rowCount(), int(rows.size()));
    filter.apply(m);
    EXPECT_EQ(shownRows(m), expected) << "sort, then filter";
  }
}

// "Filter by this value" keeps exactly the rows whose value is the cell's,
// "Exclude this value" the others that have a value, for every cell of a
// table of kinds: blanks and quotes, the text 'NULL', an operator's and a
// range's signs as a text, bytes, numbers written two ways.
TEST(GridFilter, QuickConditionsKeepTheCellsValueOrTheOthers) {
  using K = toolkit::ColumnKind;
  const std::vector<std::vector<Cell>> rows = {
      {"1.50", " padded ", std::string("\x00\xFF", 2), "-01:00:00", "abc"},
      {"1.5", "\"quoted\"", "", "100:00:00", "ABC"},
      {"-0", "NULL", "A", Null, "a..b"},
      {Null, Null, Null, "23:59:59", "=x"},
      {"0", "", std::string("\x00", 1), "-01:00:00", "<>"},
  };
  // Per column, the rows that hold one value share a number; -1 is NULL.
  const std::vector<std::vector<int>> same = {
      {0, 0, 1, -1, 1}, {0, 1, 2, -1, 3}, {0, 1, 2, -1, 3}, {0, 1, -1, 2, 0}, {0, 0, 1, 2, 3}};
  GridModel m;
  fill(m, rows, {K::Number, K::Text, K::Bytes, K::Time, K::Text});
  for (int c = 1; c <= 5; ++c) {
    const std::vector<int> &value = same[size_t(c) - 1];
    for (int r = 0; r < int(rows.size()); ++r) {
      for (bool exclude : {false, true}) {
        m.setFilter(nullptr);
        const std::optional<QString> box = GridFilter::quickCondition(m, r, c, exclude);
        ASSERT_TRUE(box.has_value());
        SCOPED_TRACE(testing::Message() << "column " << c << " row " << r << ": " << box->toStdString());
        GridFilter filter;
        filter.setCondition(c, *box);
        filter.apply(m);
        EXPECT_EQ(filter.problem(c), QString());
        std::vector<int> expected;
        for (int other = 0; other < int(rows.size()); ++other) {
          const int own = value[size_t(r)], its = value[size_t(other)];
          if (exclude ? its != own && its != -1 : its == own) expected.push_back(other);
        }
        EXPECT_EQ(shownRows(m), expected);
      }
    }
  }
  // What a one-line box cannot hold gets no quick condition.
  fill(m, {{"a\nb"}, {std::string("a\0b", 3)}, {std::string(GridFilter::QuickValueChars + 1, 'x')}}, {K::Text});
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(GridFilter::quickCondition(m, r, 1, false).has_value()) << r;
}

// Find, the selection and a saved CSV go by the rows shown, in the order
// shown.
TEST(GridFilter, FindSelectionAndCsvActOnTheRowsShown) {
  Grid g({{"0", "apple"}, {"1", "pear"}, {"2", "apple pie"}, {"3", "plum"}, {"4", "apricot"}}, 2);
  GridModel &m = *g.lv.model();
  g.click(3, 1);  // plum
  GridFilter filter;
  filter.setCondition(1, "p");
  filter.setCondition(0, "<>2");
  filter.apply(m);
  m.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"plum", "pear", "apricot", "apple"}));
  // The selected row went along with its row.
  EXPECT_EQ(g.copy(), "3\tplum");

  // Find visits only the rows shown: "pie" is in a row filtered out.
  toolkit::GridFinder finder(m);
  EXPECT_FALSE(finder.find("pie", {}, false).isValid());
  const QModelIndex apple = finder.find("apple", {}, false);
  ASSERT_TRUE(apple.isValid());
  EXPECT_EQ(apple.row(), 3);

  // Filtered out, the selection goes.
  filter.setCondition(1, "LIKE a%");
  filter.apply(m);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"apricot", "apple"}));
  EXPECT_EQ(g.copy(), "(not copied)");

  // The CSV holds the rows shown, in the order shown.
  QTemporaryDir dir;
  const QString path = dir.filePath("shown.csv");
  EXPECT_EQ(toolkit::writeCsv(m, path, [](int) {}), QString());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("c0,c1\r\n4,apricot\r\n0,apple\r\n"));
}

}  // namespace
