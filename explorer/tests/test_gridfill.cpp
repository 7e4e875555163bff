// The grid fill's loop alone, without windows, against the test server.
#include <gtest/gtest.h>
#include <quarvo.h>

#include <string>
#include <vector>

#include "bridgesession.h"
#include "state/gridfill.h"
#include "state/module1.h"
#include "grid/gridmodel.h"

namespace {

class GridFill : public korvane::test::BridgeSession {
protected:
  // Sends `sql` and pours its result into `model`; returns the rows each
  // beforeRow call saw, with the items the model held at that moment.
  std::vector<std::pair<int32_t, int>> pour(const std::string &sql, toolkit::GridModel &model) {
    EXPECT_EQ(Q_TrimitQuery(sql.c_str()), QUARVO_SENT) << sql;
    const int32_t rows = Q_fnNrRows(), columns = Q_fnNrFields();
    for (int32_t c = 0; c < columns; ++c) model.addColumn(QString::number(c), 100);
    std::vector<std::pair<int32_t, int>> calls;
    PourResult(model, rows, columns, Module1::TableCellWidth,
               [&](int32_t r) { calls.emplace_back(r, model.itemCount()); });
    return calls;
  }
};

TEST_F(GridFill, EveryCellLandsWholeInItsPlaceAndEachRowIsAnnouncedBeforeItIsRead) {
  const std::string longValue(5000, 'x');
  toolkit::GridModel model;
  const auto calls = pour(
      "SELECT 1, 'a', '' UNION ALL SELECT 2, REPEAT('x', 5000), 'Zürich' UNION ALL "
      "SELECT 3, NULL, 'NULL'",
      model);
  const std::vector<std::pair<int32_t, int>> expected = {{1, 0}, {2, 1}, {3, 2}};
  EXPECT_EQ(calls, expected);
  const std::vector<std::vector<std::string>> cells = {
      {"1", "a", ""}, {"2", longValue, "Zürich"}, {"3", "NULL", "NULL"}};
  ASSERT_EQ(model.itemCount(), 3);
  EXPECT_EQ(model.rowCount(), 3);  // announced once the loop ends
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(model.cellBytes(r, c), cells[size_t(r)][size_t(c)]) << r << "," << c;
      // Only the SQL NULL is marked; the four letters are a value.
      EXPECT_EQ(model.isNull(r, c), r == 2 && c == 1) << r << "," << c;
    }
}

TEST_F(GridFill, AnEmptyResultAddsNothing) {
  toolkit::GridModel model;
  EXPECT_TRUE(pour("SELECT 1 FROM DUAL WHERE FALSE", model).empty());
  EXPECT_EQ(model.itemCount(), 0);
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
