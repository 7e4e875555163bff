// Sort by a header click: the order of the values, the three-click cycle,
// and the selection that goes with its rows.
#include <QHeaderView>
#include <algorithm>
#include <random>

#include "gridtest.h"
#include "qtprint.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using toolkit::GridModel;

namespace {

// A model with the stored row number in column 0 and `values` in column 1.
void fillValues(GridModel &m, const std::vector<Cell> &values) {
  // The tests fill one model case after case, so the rows and columns of the previous case have to
  // go before the new ones are added.
  m.clearItems();
  m.clearColumns();
  m.addColumn("row", 1000);
  m.addColumn("value", 1000);
  for (size_t i = 0; i < values.size(); ++i) {
    // The stored number is written into the row's own first cell, so it moves with the row through
    // a sort and shownRows can read the order back from it.
    const int row = m.addItem(int(i) + 1, std::to_string(i));
    // A NULL gets the text "NULL" as well as the mark. The sort therefore has to go by the mark:
    // read as text, that cell would turn a column of numbers into a column of texts.
    m.setSubItem(row, 1, values[i].value_or("NULL"));
    if (!values[i]) m.setNull(row, 1);
  }
}

// The stored rows in the order the view shows them.
std::vector<int> shownRows(const GridModel &m) {
  std::vector<int> rows;
  // The index r counts shown rows, while the number read from column 0 is a stored row. For "10",
  // "9", "11" sorted ascending by value the result is 1, 0, 2.
  for (int r = 0; r < m.rowCount(); ++r) rows.push_back(std::stoi(std::string(m.cellBytes(r, 0))));
  return rows;
}

TEST(GridSort, ValuesComeInOrderNumbersByValueOthersByFoldedText) {
  struct Case {
    const char *what;
    std::vector<Cell> values;
    // Descending is written out because it is not ascending reversed where values tie. In the
    // first case "+2.50" (row 2) and "2.5" (row 7) are equal, so 2 stands before 7 in both lists.
    std::vector<int> ascending, descending;  // stored rows
  };
  // Several cases are built so that a shortcut gives another order. As doubles, 9007199254740993
  // and 9007199254740992 are equal and would stay in stored order, 0 before 1, where 1 before 0 is
  // expected. 1e400 and 2e400 would both be infinite, and 1e-400 would be zero. The "_" comes
  // first only if letters are folded to lower case, since its code lies between "Z" and "a".
  const Case cases[] = {
      {"signs, decimals, exponents; equal values keep their order",
       {"10", "-1", "+2.50", "1e3", "-.5", "3.", "1E-7", "2.5", "0", "-0"},
       {1, 4, 8, 9, 6, 2, 7, 5, 0, 3},
       {3, 0, 5, 2, 7, 6, 8, 9, 4, 1}},
      {"integers near 2^53 and at the ends of int64",
       {"9007199254740993", "9007199254740992", "9223372036854775807", "-9223372036854775808", "9007199254740994"},
       {3, 1, 0, 4, 2},
       {2, 4, 0, 1, 3}},
      {"integers and decimals by value beyond a double's digits",
       {"9007199254740993", "9007199254740992.5", "9007199254740992", "1.00000000000000001", "1"},
       {4, 3, 2, 1, 0},
       {0, 1, 2, 3, 4}},
      {"numbers beyond a double's range",
       {"1e400", "-1e400", "1e-400", "2e400", "0"},
       {1, 4, 2, 0, 3},
       {3, 0, 2, 4, 1}},
      {"one text makes the column text", {"10", "9", "abc", "100"}, {0, 3, 1, 2}, {2, 1, 3, 0}},
      {"an empty text makes the column text", {"10", "", "9"}, {1, 0, 2}, {2, 0, 1}},
      {"a number with a blank is text", {"10", " 9", "9"}, {1, 0, 2}, {2, 0, 1}},
      {"a sign before a sign is text", {"10", "+-5", "9"}, {1, 0, 2}, {2, 0, 1}},
      {"NULLs first ascending, last descending, in their order; numbers still",
       {"2", Null, "10", Null, "-3"},
       {1, 3, 4, 0, 2},
       {2, 0, 4, 1, 3}},
      {"ASCII letters folded, ties kept in both directions",
       {"b", "a", "B", "A", "b", "_", "Z"},
       {5, 1, 3, 0, 2, 4, 6},
       {6, 0, 2, 4, 1, 3, 5}},
      {"multibyte: code point order, not folded", {"é", "e", "z", "É", "ä"}, {1, 2, 3, 4, 0}, {0, 4, 3, 2, 1}},
      {"past the first eight bytes",
       {"abcdefghZ", "ABCDEFGHa", "abcdefgh", "abcdefg", std::string("ab\0", 3), "ab"},
       {5, 4, 3, 2, 1, 0},
       {0, 1, 2, 3, 4, 5}},
  };
  GridModel m;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fillValues(m, c.values);
    m.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(shownRows(m), c.ascending);
    m.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(shownRows(m), c.descending);
    // Column -1 takes the sort away, so the expected order is simply 0, 1, 2 and so on, even after
    // two sorts.
    m.sort(-1);
    std::vector<int> stored(c.values.size());
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = int(i);
    EXPECT_EQ(shownRows(m), stored);
  }
}

// A column's kind, as the server's type gives it, decides its order: the
// same values sort by value, by their signed length, by text or by bytes.
TEST(GridSort, TheColumnsKindDecidesTheOrder) {
  struct Case {
    const char *what;
    toolkit::ColumnKind kind;
    std::vector<Cell> values;
    std::vector<int> ascending;
    // Leaving this empty is right only if no two values compare equal. In the last case "b" and
    // "B" tie: reversing 2, 0, 1, 3 would give 3, 1, 0, 2, but the tie must stay 0, 1.
    std::vector<int> descending = {};  // none: ascending reversed (no ties)
  };
  using K = toolkit::ColumnKind;
  // The first two cases hold the same four values, so only the kind can explain the different
  // result: as text "10" comes before "9", as numbers 9 comes before 10. For bytes, 0xFF must come
  // last; compared as signed characters it would come first.
  const Case cases[] = {
      {"a text column of numbers by text", K::Text, {"10", "007", "9", "-5"}, {3, 1, 0, 2}},
      {"the same values as numbers", K::Number, {"10", "007", "9", "-5"}, {3, 1, 2, 0}},
      {"unsigned 64-bit and decimals of 65 digits", K::Number,
       {"18446744073709551615", "18446744073709551614", "9223372036854775808",
        "99999999999999999999999999999999999.999999999999999999999999999998",
        "99999999999999999999999999999999999.999999999999999999999999999999"},
       {2, 1, 0, 3, 4}},
      {"times by their signed length", K::Time,
       {"100:00:00", "-838:59:59", "23:59:59.5", "-00:00:01", "23:59:59", "00:00:00"},
       {1, 3, 5, 4, 2, 0}},
      {"dates and date-times by their digits", K::Time,
       {"2024-02-29 23:59:59", "1000-01-01 00:00:00", "2024-02-29 23:59:58", "9999-12-31 00:00:00"},
       {1, 2, 0, 3}},
      {"bytes, unsigned and not folded", K::Bytes,
       {"\xFF", "a", "B", "\x7F", std::string("\0", 1), "A"},
       {4, 5, 2, 1, 3, 0}},
      {"texts folded, ties in stored order both ways", K::Text, {"b", "B", "a", "\xC3\xA9"}, {2, 0, 1, 3}, {3, 0, 1, 2}},
  };
  GridModel m;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fillValues(m, c.values);
    // The kind is set after the fill, because fillValues removes the columns and adds them anew.
    m.setColumnKind(1, c.kind);
    m.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(shownRows(m), c.ascending);
    const std::vector<int> descending =
        c.descending.empty() ? std::vector<int>(c.ascending.rbegin(), c.ascending.rend()) : c.descending;
    m.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(shownRows(m), descending);
  }
}

// Many rows, across blocks and chunks of the store, against orders worked
// out here: integers, and texts folded by the C library.
TEST(GridSort, ManyRowsMatchAPlainStableSort) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Cell> integers, texts;
  for (int i = 0; i < 20000; ++i) {
    // Only 2001 different values, -1000 to 1000, are spread over 20000 rows, so there are many
    // ties and a sort that is not stable shows up.
    integers.push_back(std::to_string(int64_t(random() % 2001) - 1000));
    // Texts are 0 to 11 bytes long, except that every 997th row, from row 0 on, gets 300000 bytes
    // more.
    std::string t(size_t(random() % 12 + (i % 997 == 0 ? 300000 : 0)), 'x');
    // Bytes are drawn one at a time, so the two bytes of "é" also turn up alone or in the wrong
    // order, and the texts need not be valid UTF-8.
    for (char &ch : t) ch = "aAbB\xC3\xA9 "[random() % 7];
    texts.push_back(t);
  }
  const auto check = [](const std::vector<Cell> &values, auto less) {
    GridModel m;
    fillValues(m, values);
    for (bool descending : {false, true}) {
      std::vector<int> expected(values.size());
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = int(i);
      std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        // Descending swaps the arguments instead of negating the result. Equal values then answer
        // false both ways, which a stable sort needs to leave them in stored order. The values are
        // read without a test for NULL, so the lists passed in must hold none.
        return descending ? less(*values[size_t(b)], *values[size_t(a)]) : less(*values[size_t(a)], *values[size_t(b)]);
      });
      m.sort(1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
      EXPECT_EQ(shownRows(m), expected) << (descending ? "descending" : "ascending");
    }
  };
  check(integers, [](const std::string &a, const std::string &b) { return std::stoll(a) < std::stoll(b); });
  check(texts, [](const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // The casts keep bytes above 0x7F from reaching tolower as negative numbers, for which it is
      // not defined.
      return std::tolower(uint8_t(x)) < std::tolower(uint8_t(y));
    });
  });
}

// How a column reads is decided by every one of its cells, however many:
// the one that decides may sit among the last rows, past the rows the
// first of several readers takes.
TEST(GridSort, EveryCellOfALongColumnDecidesHowItReads) {
  using toolkit::ColumnKind;
  using toolkit::ValueOrder;
  constexpr int Rows = 200'000;
  struct Case {
    const char *what;
    ColumnKind kind;
    // The first text fills the whole column except for one cell halfway down and one in the last
    // row.
    const char *most, *middle, *last;
    ValueOrder order;
  };
  // One cell is enough to change the answer: 2.5 turns integers into numbers, "abc" turns numbers
  // into texts although the kind is Number, and a date turns durations into dates.
  const Case cases[] = {
      {"integers", ColumnKind::Number, "12", "-7", "3", ValueOrder::Integers},
      {"a decimal at the end", ColumnKind::Number, "12", "-7", "2.5", ValueOrder::Numbers},
      {"a text at the end", ColumnKind::Number, "12", "1e5", "abc", ValueOrder::Texts},
      {"a text in the middle", ColumnKind::Number, "1.5", "x", "3", ValueOrder::Texts},
      {"TIMEs", ColumnKind::Time, "12:00:00", "-1:30:00", "838:59:59", ValueOrder::Durations},
      {"a date at the end", ColumnKind::Time, "12:00:00", "-1:30:00", "2027-01-01", ValueOrder::Dates},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    GridModel m;
    std::vector<Cell> values(Rows, c.most);
    values[Rows / 2] = c.middle;
    values[Rows - 1] = c.last;
    fillValues(m, values);
    m.setColumnKind(1, c.kind);
    // The order is asked for without a sort before it, so the answer has to come from the cells
    // and the kind alone.
    EXPECT_EQ(m.valueOrder(1), c.order);
  }
  // Doubles cannot tell apart two values at the end: the sort compares
  // the whole column exactly.
  GridModel m;
  std::vector<Cell> values(Rows, "0.5");
  // The larger value is stored first. As doubles both become 9007199254740992, and a tie would
  // leave them in this order; only an exact comparison swaps them. Both exceed 0.5, so they end up
  // in the last two shown rows.
  values[Rows - 2] = "9007199254740993";
  values[Rows - 1] = "9007199254740992.5";
  fillValues(m, values);
  m.setColumnKind(1, ColumnKind::Number);
  m.sort(1, Qt::AscendingOrder);
  EXPECT_EQ(std::string(m.cellBytes(Rows - 2, 1)), "9007199254740992.5");
  EXPECT_EQ(std::string(m.cellBytes(Rows - 1, 1)), "9007199254740993");
}

TEST(GridSort, HeaderClicksCycleAscendingDescendingResultOrder) {
  Grid g({{"0", "b"}, {"1", "c"}, {"2", "a"}});
  QHeaderView *header = g.view()->header();
  const auto clickHeader = [&](int section) {
    // The click lands in the middle of the section, away from its edges, where a drag or double
    // click would concern the width.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  struct Step {
    int section;
    std::vector<std::string> shown;
    // When this is false, the section and order of the indicator are not checked, and the order
    // given in the step has no meaning.
    bool indicator;
    Qt::SortOrder order;
  };
  // Each step builds on the clicks before it. The click on column 0 shows the same rows as the
  // result's order, so only the indicator tells the two apart. The last step shows that a return
  // to column 1 starts at ascending again.
  const Step steps[] = {
      {1, {"a", "b", "c"}, true, Qt::AscendingOrder},
      {1, {"c", "b", "a"}, true, Qt::DescendingOrder},
      {1, {"b", "c", "a"}, false, {}},
      {1, {"a", "b", "c"}, true, Qt::AscendingOrder},
      {0, {"b", "c", "a"}, true, Qt::AscendingOrder},
      {1, {"a", "b", "c"}, true, Qt::AscendingOrder},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "after the click that shows " << s.shown[0] << s.shown[1] << s.shown[2]);
    clickHeader(s.section);
    EXPECT_EQ(g.column(1), s.shown);
    EXPECT_EQ(header->isSortIndicatorShown(), s.indicator);
    if (s.indicator) {
      EXPECT_EQ(header->sortIndicatorSection(), s.section);
      EXPECT_EQ(header->sortIndicatorOrder(), s.order);
    }
  }
  // A new fill starts in the result's order, without an indicator.
  for (bool columnsToo : {false, true}) {
    SCOPED_TRACE(columnsToo);
    // In the first round column 1 is still sorted ascending from the steps above, so this click
    // makes it descending; in the second it starts from no sort. Either way the indicator is on
    // before the clearing.
    clickHeader(1);
    ASSERT_TRUE(header->isSortIndicatorShown());
    g.lv.clearItems();
    if (columnsToo) {
      g.lv.clearColumnHeaders();
      for (int c = 0; c < 3; ++c) g.lv.addColumnHeader(QString("c%1").arg(c), 1500);
    }
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(g.lv.model()->sortColumn(), -1);
    g.fill({{"0", "b"}, {"1", "c"}, {"2", "a"}});
    EXPECT_EQ(g.column(1), (std::vector<std::string>{"b", "c", "a"}));
  }
  // The fill API on a sorted grid puts it back in the result's order: its
  // rows are stored rows.
  clickHeader(1);
  // With the sort on, shown row 2 is "c", which is stored row 1. The text must go to stored row 2,
  // the row of "a", and that is the last row once the order is reset.
  g.lv.setSubItem(2, 2, "on stored row 2");
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_EQ(g.column(2), (std::vector<std::string>{"", "", "on stored row 2"}));
}

// What the views read goes through the order: the cells, the NULL marks,
// the selection, the current cell and what Ctrl+C copies.
TEST(GridSort, TheViewReadsItsRowsAndKeepsItsSelectionOnThem) {
  Grid g({{"3", "three"}, {"1", Null}, {"2", "two"}});
  GridModel *m = g.lv.model();
  g.click(2, 1);  // "2"
  m->sort(0, Qt::DescendingOrder);
  EXPECT_EQ(g.column(0), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(g.column(1), (std::vector<std::string>{"three", "two", "<NULL>"}));
  EXPECT_EQ(m->data(m->index(2, 1), Qt::ToolTipRole).toString(), "NULL (no value)");
  EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), "two");
  // Descending by column 0 shows the stored rows 0, 2, 1, so shown row 2 maps to stored row 1.
  EXPECT_EQ(m->storedRow(0), 0);
  EXPECT_EQ(m->storedRow(2), 1);
  EXPECT_EQ(g.view()->currentIndex(), m->index(1, 1));
  // The clicked row has moved from shown row 2 to 1 and is still the one copied. The tab at the
  // end stands before the empty third column.
  EXPECT_EQ(g.copy(), "2\ttwo\t");

  // Several rows copy in the view's order.
  g.view()->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(g.copy(), "2\ttwo\t\n1\tNULL\t");
  m->sort(0, Qt::AscendingOrder);
  // The selection was not touched between the two copies; only the sort turned the lines round.
  EXPECT_EQ(g.copy(), "1\tNULL\t\n2\ttwo\t");
  // The row of "2" is in the middle in both directions, so the current cell has the same index as
  // before.
  EXPECT_EQ(g.view()->currentIndex(), m->index(1, 1));
}

}  // namespace
