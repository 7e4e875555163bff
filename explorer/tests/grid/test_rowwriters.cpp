// The copy forms' exact texts for small grids filled by hand: what each
// form makes of NULLs, kinds, names, one cell, no rows; JSON that stays
// valid over bytes that are no UTF-8.
#include "gridtest.h"
#include "grid/rowwriters.h"
#include "readback.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using toolkit::ColumnKind;
using toolkit::RowFormat;
using toolkit::RowList;

namespace {

std::string text(const Grid &g, std::vector<int> rows, RowFormat format, bool names = false, QString table = {}) {
  toolkit::RowWriterOptions options;
  options.columnNames = names;
  options.table = table;
  return toolkit::rowsText(*g.lv.model(), RowList{rows.data(), rows.size()}, format, options).toStdString();
}

// Columns n (a number), t (a text), b (bytes).
struct Kinds : Grid {
  explicit Kinds(const std::vector<std::vector<Cell>> &rows) : Grid({}, 0) {
    lv.clearColumnHeaders();
    for (const char *name : {"n", "t", "b"}) lv.addColumnHeader(name, 1500);
    lv.model()->setColumnKind(0, ColumnKind::Number);
    lv.model()->setColumnKind(1, ColumnKind::Text);
    lv.model()->setColumnKind(2, ColumnKind::Bytes);
    fill(rows);
  }
};

TEST(RowWriters, EachFormWritesItsRules) {
  const Kinds g({{"-12", "it's \"x\"\t|\\", std::string("\x00\xff", 2)},
                 {Null, "NULL", ""},
                 {"1.50", "a\r\nb\rc\nd", Null},
                 {"9007199254740993", "", "A"}});
  const struct {
    RowFormat format;
    bool names;
    std::string text;
  } cases[] = {
      {RowFormat::Tsv, false,
       "-12\t\"it's \"\"x\"\"\t|\\\"\t0x00FF\n"
       "NULL\tNULL\t\n"
       "1.50\t\"a\r\nb\rc\nd\"\tNULL\n"
       "9007199254740993\t\t0x41"},
      {RowFormat::Tsv, true,
       "n\tt\tb\n"
       "-12\t\"it's \"\"x\"\"\t|\\\"\t0x00FF\n"
       "NULL\tNULL\t\n"
       "1.50\t\"a\r\nb\rc\nd\"\tNULL\n"
       "9007199254740993\t\t0x41"},
      {RowFormat::Csv, false,
       "n,t,b\r\n"
       "-12,\"it's \"\"x\"\"\t|\\\",0x00FF\r\n"
       ",NULL,\"\"\r\n"
       "1.50,\"a\r\nb\rc\nd\",\r\n"
       "9007199254740993,\"\",0x41\r\n"},
      {RowFormat::SqlInsert, false,
       "INSERT INTO `t``1` (`n`, `t`, `b`) VALUES (-12, 'it\\'s \\\"x\\\"\t|\\\\', 0x00FF);\n"
       "INSERT INTO `t``1` (`n`, `t`, `b`) VALUES (NULL, 'NULL', '');\n"
       "INSERT INTO `t``1` (`n`, `t`, `b`) VALUES (1.50, 'a\\r\\nb\\rc\\nd', NULL);\n"
       "INSERT INTO `t``1` (`n`, `t`, `b`) VALUES (9007199254740993, '', 0x41);\n"},
      {RowFormat::Markdown, false,
       "| n | t | b |\n"
       "| ---: | --- | --- |\n"
       "| -12 | it's \"x\"\t\\|\\\\ | 0x00FF |\n"
       "| NULL | NULL |  |\n"
       "| 1.50 | a<br>b<br>c<br>d | NULL |\n"
       "| 9007199254740993 |  | 0x41 |\n"},
      {RowFormat::Json, false,
       "[\n"
       "  {\"n\": -12, \"t\": \"it's \\\"x\\\"\\t|\\\\\", \"b\": \"0x00FF\"},\n"
       "  {\"n\": null, \"t\": \"NULL\", \"b\": \"\"},\n"
       "  {\"n\": \"1.50\", \"t\": \"a\\r\\nb\\rc\\nd\", \"b\": null},\n"
       "  {\"n\": \"9007199254740993\", \"t\": \"\", \"b\": \"0x41\"}\n"
       "]\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.format));
    EXPECT_EQ(text(g, {0, 1, 2, 3}, c.format, c.names, "t`1"), c.text);
  }
}

TEST(RowWriters, OneCellAloneNoRowsAndRepeatedNames) {
  Grid one({{"say \"hi\"\tthere"}}, 1);
  EXPECT_EQ(text(one, {0}, RowFormat::Tsv), "say \"hi\"\tthere");
  EXPECT_EQ(text(one, {0}, RowFormat::Tsv, true), "c0\n\"say \"\"hi\"\"\tthere\"");

  Grid none({{"x", "y", "z"}});
  EXPECT_EQ(text(none, {}, RowFormat::Tsv), "");
  EXPECT_EQ(text(none, {}, RowFormat::Tsv, true), "c0\tc1\tc2\n");
  EXPECT_EQ(text(none, {}, RowFormat::Csv), "c0,c1,c2\r\n");
  EXPECT_EQ(text(none, {}, RowFormat::SqlInsert), "");
  EXPECT_EQ(text(none, {}, RowFormat::Json), "[]\n");
  EXPECT_EQ(text(none, {}, RowFormat::Markdown), "| c0 | c1 | c2 |\n| --- | --- | --- |\n");
  // A query's result has no table: `result`.
  EXPECT_EQ(text(none, {0}, RowFormat::SqlInsert), "INSERT INTO `result` (`c0`, `c1`, `c2`) VALUES ('x', 'y', 'z');\n");

  Grid same({{"1", "2", "3", "4"}}, 0);
  for (const char *name : {"a", "a", "a_2", "a"}) same.lv.addColumnHeader(name, 1500);
  same.fill({{"1", "2", "3", "4"}});
  EXPECT_EQ(text(same, {0}, RowFormat::Json), "[\n  {\"a\": \"1\", \"a_2\": \"2\", \"a_2_2\": \"3\", \"a_3\": \"4\"}\n]\n");
}

// Bytes that are no UTF-8 in a text column: the JSON still reads, each
// stray byte a U+FFFD, the valid sequences kept; control characters escaped.
TEST(RowWriters, JsonStaysValidOverAnyBytes) {
  const std::string cases[] = {
      std::string("\xff\xfe", 2),        std::string("a\xc3", 2),      std::string("\xc3\x28", 2),
      std::string("\xe2\x82", 2),        std::string("\xed\xa0\x80", 3), std::string("\xf4\x90\x80\x80", 4),
      std::string("\xc0\xaf", 2),        std::string("\x00\x01\x1f\x7f", 4), std::string("\xf0\x9f\x98\x80 ok", 7),
      std::string("\xe2\x80\xa8\"\\/", 6)};
  std::vector<std::vector<Cell>> rows;
  for (const std::string &c : cases) rows.push_back({c});
  Grid g(rows, 1);
  std::vector<int> all(rows.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  const gridtest::HexRows read = gridtest::readBack("json", text(g, all, RowFormat::Json));
  ASSERT_EQ(read.size(), rows.size());
  const std::string replacement = "\xef\xbf\xbd";
  const std::string expected[] = {replacement + replacement,
                                  "a" + replacement,
                                  replacement + "(",
                                  replacement + replacement,
                                  replacement + replacement + replacement,
                                  replacement + replacement + replacement + replacement,
                                  replacement + replacement,
                                  std::string("\x00\x01\x1f\x7f", 4),
                                  cases[8],
                                  cases[9]};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(read[i][0], gridtest::hexOf(expected[i])) << i;
}

}  // namespace

// More rows than the writer takes in one batch, copied in an order that
// jumps back and forth across the batches and the store's blocks, with
// NULLs, empty cells and cells of a long length: each line holds the cells
// of the row asked for at its place.
TEST(RowWriters, AShuffledOrderAcrossBatchesKeepsEachRowsCells) {
  constexpr int Rows = 300000;  // the writer's batch is 262,144 rows
  std::vector<std::vector<Cell>> cells(Rows);
  for (int r = 0; r < Rows; ++r) {
    const Cell second = r % 7 == 3 ? Null : Cell(std::string(size_t(r % 1000 == 0 ? 200 : r % 5), char('a' + r % 26)));
    cells[size_t(r)] = {std::to_string(r), second};
  }
  Grid g(cells, 2);
  std::vector<int> order(Rows);
  for (int i = 0; i < Rows; ++i) order[size_t(i)] = int(int64_t(i) * 7919 % Rows);
  std::string expected;
  for (int i = 0; i < Rows; ++i) {
    const std::vector<Cell> &row = cells[size_t(order[size_t(i)])];
    if (i > 0) expected += '\n';
    expected += *row[0] + '\t' + row[1].value_or("NULL");
  }
  EXPECT_TRUE(text(g, order, RowFormat::Tsv) == expected);
}
