// The counter-driven cursor: counts, counters, the row walk, cells, field
// names and the in-band texts. Every cursor case runs through both read
// forms, which must choose the same texts.
#include <climits>
#include <string>
#include <vector>

#include "bridge_fixture.h"

using namespace quarvo_test;

namespace {

TEST(Counter, WrapsIn32Bits) {
  const struct {
    int32_t r, c, sum;
  } cases[] = {
      {1, 1, 0},
      {3, 4, 5},
      {0, 0, -2},
      {INT32_MIN, 1, INT32_MAX},
      {INT32_MAX, INT32_MAX, -4},
      {INT32_MIN, INT32_MIN, -2},
  };
  for (const auto &c : cases) EXPECT_EQ(Q_fnCounter(c.r, c.c), c.sum) << c.r << ", " << c.c;
  Q_fnCounter(1, 1);
}

class CursorTest : public BridgeTest, public testing::WithParamInterface<Form> {
protected:
  std::string row() { return fetchRow(GetParam()); }
  std::string field() { return fetchField(GetParam()); }
  // Sends a statement and takes both counts, as a reader does.
  void select(const std::string &sql, int32_t rows, int32_t fields) {
    send(sql);
    ASSERT_EQ(Q_fnNrRows(), rows);
    ASSERT_EQ(Q_fnNrFields(), fields);
  }
  std::string cellAt(int32_t r, int32_t c) {
    Q_fnCounter(r, c);
    return row();
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, CursorTest, testing::Values(Form::Legacy, Form::Sized),
                         [](const auto &info) { return info.param == Form::Legacy ? "Legacy" : "Sized"; });

const char *const k3x2 = "SELECT 1 AS n, 'one' AS s UNION ALL SELECT 2, 'two' UNION ALL SELECT 3, 'three'";

TEST_P(CursorTest, WalksRowsInOrderThenReportsTheEnd) {
  select(k3x2, 3, 2);
  // Nothing fetched yet: no current row for another column.
  EXPECT_EQ(cellAt(1, 2), QUARVO_TEXT_ROW_COUNTER_ERROR);
  std::vector<std::string> cells;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 2; ++j) cells.push_back(cellAt(i, j));
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "one", "2", "two", "3", "three"}));
  EXPECT_EQ(cellAt(4, 1), QUARVO_TEXT_ROWS_NULL);
  EXPECT_EQ(cellAt(4, 2), QUARVO_TEXT_NO_MORE_ROWS);
  EXPECT_EQ(cellAt(2, 2), QUARVO_TEXT_ROW_COUNTER_ERROR);  // the rows are used up
  EXPECT_EQ(cellAt(4, 1), QUARVO_TEXT_ROWS_NULL);          // and stay so
  // A new result starts at its first row, with no current row.
  select(k3x2, 3, 2);
  EXPECT_EQ(cellAt(1, 2), QUARVO_TEXT_ROW_COUNTER_ERROR);
  EXPECT_EQ(cellAt(1, 1), "1");
}

// Only a request for the first column moves the cursor; the row number
// positions nothing.
TEST_P(CursorTest, OnlyTheFirstColumnMovesTheCursor) {
  select(k3x2, 3, 2);
  EXPECT_EQ(cellAt(1, 1), "1");
  EXPECT_EQ(cellAt(1, 1), "2");
  EXPECT_EQ(cellAt(1, 2), "two");
  EXPECT_EQ(cellAt(3, 2), "two");
  // A one-column result read without the counter, as table names are.
  select("SELECT 'a' UNION ALL SELECT 'b' UNION ALL SELECT 'c'", 3, 1);
  Q_fnCounter(1, 1);
  EXPECT_EQ(row(), "a");
  EXPECT_EQ(row(), "b");
  EXPECT_EQ(row(), "c");
  EXPECT_EQ(row(), QUARVO_TEXT_ROWS_NULL);
}

TEST_P(CursorTest, CellsAreTheirTextsCutAtTheFirstZeroByte) {
  send("CREATE TABLE bin (b BIT(16), v VARBINARY(8))");
  send("INSERT INTO bin VALUES (b'0100000100000000', X'42004300')");
  const struct {
    const char *what, *select, *first, *second;
  } cases[] = {
      {"NULL first", "SELECT NULL, 'b'", "NULL", "b"},
      {"NULL second", "SELECT 'a', NULL", "a", "NULL"},
      {"empty strings", "SELECT '', ''", "", ""},
      {"zero byte", "SELECT CONCAT('ab', CHAR(0), 'cd'), CONCAT(CHAR(0), 'x')", "ab", ""},
      {"binary after a zero byte", "SELECT X'6100FF', X'00'", "a", ""},
      {"bit and binary columns", "SELECT b, v FROM bin", "A", "B"},
      {"UTF-8", "SELECT 'ăîșț€', '😀'", "ăîșț€", "😀"},
      {"numbers and dates", "SELECT CAST(1.50 AS DECIMAL(5,2)), DATE '2024-02-29'", "1.50", "2024-02-29"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    select(c.select, 1, 2);
    EXPECT_EQ(cellAt(1, 1), c.first);
    EXPECT_EQ(cellAt(1, 2), c.second);
  }
}

// Column numbers outside the result never read outside the row, whatever
// count the caller kept.
TEST_P(CursorTest, ColumnsOutsideTheRowAreACounterError) {
  select(k3x2, 3, 2);
  ASSERT_EQ(cellAt(1, 1), "1");
  for (int32_t column : {0, 3, 100, INT32_MIN}) EXPECT_EQ(cellAt(1, column), QUARVO_TEXT_ROW_COUNTER_ERROR) << column;
  EXPECT_EQ(cellAt(1, 2), "one");  // the current row is still there
  // A kept field count larger than the new result's.
  select("SELECT 1, 2, 3", 1, 3);
  send("SELECT 'a', 'b'");
  ASSERT_EQ(cellAt(1, 1), "a");
  EXPECT_EQ(cellAt(1, 3), QUARVO_TEXT_ROW_COUNTER_ERROR);
}

TEST_P(CursorTest, FieldNamesComeInOrderUntilTheyRunOut) {
  select("SELECT 1 AS alpha, 2 AS beta, 3 AS gamma", 1, 3);
  EXPECT_EQ(field(), "alpha");
  EXPECT_EQ(field(), "beta");
  EXPECT_EQ(field(), "gamma");
  EXPECT_EQ(field(), QUARVO_TEXT_COLUMN_COUNTER_ERROR);
  EXPECT_EQ(field(), QUARVO_TEXT_COLUMN_COUNTER_ERROR);
  // The field cursor belongs to the result: the next one starts afresh.
  Q_FreeMe();
  select("SELECT 1 AS delta, 2 AS epsilon", 1, 2);
  EXPECT_EQ(field(), "delta");
}

// With a kept field count of 1 the field is taken by number: the one name
// comes back every time, and a number outside the result is a data error.
TEST_P(CursorTest, OneFieldResultGivesItsNameEveryTime) {
  select("SELECT 1 AS only_one UNION ALL SELECT 2", 2, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field(), "only_one");
  // Reading the rows leaves the column counter at 0, as the tree loader does.
  EXPECT_EQ(row(), "1");
  EXPECT_EQ(field(), "only_one");
  for (int32_t column : {2, 0, 51, INT32_MIN}) {
    Q_fnCounter(1, column);
    EXPECT_EQ(field(), QUARVO_TEXT_DATA_ERROR) << column;
  }
}

TEST_P(CursorTest, FieldFetchOutsideTheFirstColumnOrWithoutResult) {
  select("SELECT 1 AS a, 2 AS b", 1, 2);
  for (int32_t column : {2, 3, 0, 51}) {
    Q_fnCounter(1, column);
    EXPECT_EQ(field(), QUARVO_TEXT_COLUMN_COUNTER_ERROR) << column;
  }
  Q_FreeMe();
  EXPECT_EQ(field(), QUARVO_TEXT_RESULT_NULL);
}

}  // namespace
