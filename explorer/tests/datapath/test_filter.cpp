// The filter's conditions against the server's own WHERE: a table of
// typed values read into the grid by a table click, each condition typed
// as a box holds it, and the rows it keeps compared with those of a
// SELECT … WHERE of the same condition. Texts: the grid folds ASCII
// letters only and pads nothing, so the server compares them under a
// binary collation with the ASCII letters folded by hand (FOLD below);
// "contains" folds as the find bar does, which for these letters is the
// server's LOWER().
#include <gmock/gmock.h>

#include "driver.h"
#include "grid/gridfilter.h"

using namespace korvane::test;
using toolkit::GridFilter;

namespace {

const char *const User = "kv_filter";
const char *const Password = "filter-pw";
const ServerSuite Server{.database = "kv_filter", .user = User, .password = Password, .logged = false};

// A text with its ASCII letters folded to lower case, nothing else: the
// grid's text rule, in SQL under a binary collation without padding.
std::string fold(const std::string &expression) {
  std::string s = "(" + expression + ") COLLATE utf8mb4_nopad_bin";
  for (char c = 'A'; c <= 'Z'; ++c) s = "REPLACE(" + s + ", '" + c + "', '" + char(c | 0x20) + "')";
  return s;
}

// FOLD(x) in a condition's SQL stands for fold(x).
std::string expandFolds(std::string sql) {
  for (size_t at; (at = sql.find("FOLD(")) != std::string::npos;) {
    size_t end = at + 5;
    for (int depth = 1; depth > 0; ++end) depth += sql[end] == '(' ? 1 : sql[end] == ')' ? -1 : 0;
    sql.replace(at, end - at, fold(sql.substr(at + 5, end - at - 6)));
  }
  return sql;
}

class Filter : public WindowTest {
protected:
  static void SetUpTestSuite() {
    Server.setUp(
        "ALTER DATABASE kv_filter CHARACTER SET utf8mb4;"
        "CREATE TABLE kv_filter.vals (id INT PRIMARY KEY, i INT, u BIGINT UNSIGNED, d DECIMAL(65,30), f DOUBLE,"
        " day DATE, at DATETIME(6), len TIME, t VARCHAR(40) CHARACTER SET utf8mb4, b VARBINARY(8));"
        "INSERT INTO kv_filter.vals VALUES"
        " (1, 10, 18446744073709551615, 0.000000000000000000000000000001, 1.5e300, '2024-02-29',"
        "   '2024-02-29 00:00:00', '-838:59:59', 'abc', X'00FF'),"
        " (2, -3, 18446744073709551614, 0.000000000000000000000000000002, -2e-300, '1000-01-01',"
        "   '2024-02-29 23:59:59.500000', '100:00:00', 'ABC', X'7F'),"
        " (3, 7, 9223372036854775808, 99999999999999999999999999999999999.999999999999999999999999999999, 3.25,"
        "   '9999-12-31', '1999-12-31 23:59:59.999999', '-00:00:01', 'NULL', X'80'),"
        " (4, 100, 9223372036854775807, -99999999999999999999999999999999999.999999999999999999999999999999,"
        "   -1e10, '2000-06-15', '1000-01-01 00:00:00.000001', '23:59:59', 'abd', X'FF00'),"
        " (5, 0, 0, 0, 0, '2024-02-28', '2024-03-01 00:00:00', '12:30:00', '\xC3\x89t\xC3\xA9', X''),"
        " (6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (7, 1, 1, 1.5, 1e-5, '2024-02-29', '2024-02-29 12:00:00.000001', '-12:30:00', 'x\xF0\x9F\x98\x80y',"
        "   X'616263'),"
        " (8, 15, 7, 7, 7, '2000-01-01', '2000-01-01 00:00:00', '00:00:00', '7', X'41'),"
        " (9, -2147483648, 18446744073709551615, -0.5, -1.5e-300, '0001-01-01', '9999-12-31 23:59:59.999999',"
        "   '838:59:59', 'b c', X'0041'),"
        " (10, 2147483647, 2, 1.500000000000000000000000000001, 1e300, '2024-03-01', '2024-02-28 23:59:59',"
        "   '00:00:00.5', '', X'00');");
  }
  static void TearDownTestSuite() { Server.tearDown(); }

  void open() {
    if (!Module1::IsConnected) logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    click(tableNode("kv_filter", "vals"));
    ASSERT_EQ(grid()->rowCount(), 10);
  }

  QStringList idsShown() const {
    QStringList ids;
    for (int r = 0; r < grid()->rowCount(); ++r) ids << grid()->cellText(r, 0);
    return ids;
  }

  // The ids of the rows the server's WHERE keeps, in the order of id.
  static QStringList idsWhere(const std::string &where) {
    const std::string ids = TestDb::scalar("SELECT IFNULL(GROUP_CONCAT(id ORDER BY id SEPARATOR ','), '') FROM "
                                           "kv_filter.vals WHERE " + expandFolds(where));
    return QString::fromStdString(ids).split(u',', Qt::SkipEmptyParts);
  }
};

TEST_F(Filter, EachConditionKeepsTheRowsOfTheServersWhere) {
  open();
  struct Case {
    const char *column;  // "" for the box of any column
    const char *box;
    const char *where;
  };
  const Case cases[] = {
      // Integers by value, not as texts ("10" < "7" as texts).
      {"i", "<7", "i < 7"},
      {"i", ">=7", "i >= 7"},
      {"i", "=7", "i = 7"},
      {"i", "<>7", "i <> 7"},
      {"i", "!= 7", "i <> 7"},
      {"i", "-3..15", "i BETWEEN -3 AND 15"},
      {"i", "<=-2147483648", "i <= -2147483648"},
      {"i", ">2.5", "i > 2.5"},
      {"i", "=1e1", "i = 1e1"},
      {"i", "LIKE 1%", "i LIKE '1%'"},
      {"i", "NULL", "i IS NULL"},
      {"i", "NOT NULL", "i IS NOT NULL"},
      {"i", "1", "i LIKE '%1%'"},
      // BIGINT UNSIGNED at its ends, past int64.
      {"u", ">9223372036854775807", "u > 9223372036854775807"},
      {"u", "=18446744073709551615", "u = 18446744073709551615"},
      {"u", "<18446744073709551615", "u < 18446744073709551615"},
      {"u", "<=9223372036854775808", "u <= 9223372036854775808"},
      {"u", "9223372036854775807..18446744073709551614", "u BETWEEN 9223372036854775807 AND 18446744073709551614"},
      // DECIMAL(65,30): thirty fraction digits, exactly.
      {"d", ">0.000000000000000000000000000001", "d > 0.000000000000000000000000000001"},
      {"d", "=1.5", "d = 1.5"},
      {"d", ">1.5", "d > 1.5"},
      {"d", "<-1e30", "d < -1e30"},
      {"d", ">=99999999999999999999999999999999999.999999999999999999999999999999",
       "d >= 99999999999999999999999999999999999.999999999999999999999999999999"},
      {"d", "-0.5..0", "d BETWEEN -0.5 AND 0"},
      // DOUBLE with exponents.
      {"f", "<0", "f < 0"},
      {"f", ">=1e300", "f >= 1e300"},
      {"f", "=3.25", "f = 3.25"},
      {"f", ">-1e-299", "f > -1e-299"},
      {"f", "-1e11..1e-5", "f BETWEEN -1e11 AND 1e-5"},
      {"f", "=0.00001", "f = 0.00001"},
      // Dates in time order; a date is its midnight.
      {"day", "<2000-01-01", "day < '2000-01-01'"},
      {"day", "=2024-02-29", "day = '2024-02-29'"},
      {"day", ">=2024-02-29 00:00:01", "day >= '2024-02-29 00:00:01'"},
      {"day", "2000-01-01..2024-02-29", "day BETWEEN '2000-01-01' AND '2024-02-29'"},
      {"day", "<>2024-02-29", "day <> '2024-02-29'"},
      // DATETIME(6): microseconds count.
      {"at", "=2024-02-29", "at = '2024-02-29'"},
      {"at", ">2024-02-29 12:00:00", "at > '2024-02-29 12:00:00'"},
      {"at", "<2000-01-01", "at < '2000-01-01'"},
      {"at", ">=2024-02-29 23:59:59.5", "at >= '2024-02-29 23:59:59.5'"},
      {"at", "2024-02-28..2024-03-01", "at BETWEEN '2024-02-28' AND '2024-03-01'"},
      // TIME by its signed length.
      {"len", "<00:00:00", "len < '00:00:00'"},
      {"len", ">-01:00:00", "len > '-01:00:00'"},
      {"len", "=100:00:00", "len = '100:00:00'"},
      {"len", "-838:59:59..-00:00:01", "len BETWEEN '-838:59:59' AND '-00:00:01'"},
      {"len", ">=12:30", "len >= '12:30'"},
      {"len", ">0:00:00.4", "len > '0:00:00.4'"},
      // Texts: ASCII letters folded, no padding; NULL is not the text 'NULL'.
      {"t", "=abc", "FOLD(t) = FOLD('abc')"},
      {"t", "<abd", "FOLD(t) < FOLD('abd')"},
      {"t", ">=b", "FOLD(t) >= FOLD('b')"},
      {"t", "a..abc", "FOLD(t) BETWEEN FOLD('a') AND FOLD('abc')"},
      {"t", "=\"\"", "t = ''"},
      {"t", "NULL", "t IS NULL"},
      {"t", "NOT NULL", "t IS NOT NULL"},
      {"t", "=NULL", "t = 'NULL'"},
      {"t", "=\"NULL\"", "t = 'NULL'"},
      {"t", "nul", "LOWER(t) COLLATE utf8mb4_nopad_bin LIKE '%nul%'"},
      {"t", "B", "LOWER(t) COLLATE utf8mb4_nopad_bin LIKE '%b%'"},
      {"t", "\xC3\xA9", "LOWER(t) COLLATE utf8mb4_nopad_bin LIKE CONCAT('%', LOWER('\xC3\xA9'), '%')"},
      {"t", "LIKE a_c", "FOLD(t) LIKE FOLD('a_c')"},
      {"t", "LIKE x_y", "FOLD(t) LIKE FOLD('x_y')"},
      {"t", "LIKE %", "t LIKE '%'"},
      {"t", "LIKE \\%", "t LIKE '\\\\%'"},
      {"t", "=b c", "FOLD(t) = FOLD('b c')"},
      {"t", "<7", "FOLD(t) < FOLD('7')"},
      // Binary values by their bytes, written 0x and hex.
      {"b", "=0x00FF", "b = X'00FF'"},
      {"b", "<0x80", "b < X'80'"},
      {"b", ">=0x7f", "b >= X'7F'"},
      {"b", "0x00", "LOCATE(X'00', b) > 0"},
      {"b", "=0x", "b = X''"},
      {"b", "LIKE a%", "b LIKE 'a%'"},
      {"b", "LIKE A%", "b LIKE 'A%'"},
      {"b", "0x0041..0x7F", "b BETWEEN X'0041' AND X'7F'"},
      // Any column: each column reads the condition as its own values,
      // the columns it does not read for left out.
      {"", "=7", "id = 7 OR i = 7 OR u = 7 OR d = 7 OR f = 7 OR FOLD(t) = FOLD('7')"},
      {"", "NULL", "i IS NULL"},
      {"", "2024-02-29", "LOWER(CONCAT_WS('|', day, at)) LIKE '%2024-02-29%'"},
  };
  GridFilter filter;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.box);
    const int column = *c.column ? int(headers().indexOf(c.column)) : GridFilter::AnyColumn;
    ASSERT_TRUE(column >= 0 || column == GridFilter::AnyColumn);
    filter.clear();
    filter.setCondition(column, QString::fromUtf8(c.box));
    filter.apply(*grid());
    EXPECT_EQ(filter.problem(column), QString());
    EXPECT_EQ(idsShown(), idsWhere(c.where));
  }

  // Boxes combine with AND.
  filter.clear();
  filter.setCondition(int(headers().indexOf("i")), "<100");
  filter.setCondition(int(headers().indexOf("t")), "LIKE a%");
  filter.setCondition(GridFilter::AnyColumn, "NOT NULL");
  filter.apply(*grid());
  EXPECT_EQ(idsShown(), idsWhere("i < 100 AND FOLD(t) LIKE 'a%'"));
}

// A condition that does not read for its column is marked with a reason
// and keeps every row; the other boxes still apply.
TEST_F(Filter, AConditionThatDoesNotReadForItsColumnFiltersNothing) {
  open();
  const struct {
    const char *column, *box;
  } cases[] = {
      {"i", "<abc"},       {"u", "=12abc"},        {"d", ">1,5"},          {"f", "1..x"},
      {"day", "<tomorrow"}, {"day", "=2024-13-01"}, {"at", ">2024-02-29 25:00"}, {"len", "<5"},
      {"len", "=12:61:00"}, {"b", "=abc"},          {"b", "=0x0"},          {"t", "=\"open"},
      {"i", "=\"7"},
  };
  GridFilter filter;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.box);
    const int column = int(headers().indexOf(c.column));
    filter.clear();
    filter.setCondition(column, c.box);
    filter.setCondition(int(headers().indexOf("id")), "<=5");
    filter.apply(*grid());
    EXPECT_NE(filter.problem(column), QString());
    EXPECT_EQ(filter.problem(int(headers().indexOf("id"))), QString());
    EXPECT_EQ(idsShown(), QStringList({"1", "2", "3", "4", "5"}));
  }
  // On any column: marked only when it reads for none.
  filter.clear();
  filter.setCondition(GridFilter::AnyColumn, "<2024-13-01 00:00");
  filter.apply(*grid());
  EXPECT_EQ(filter.problem(GridFilter::AnyColumn), QString());  // the text column reads it
  filter.clear();
  filter.setCondition(GridFilter::AnyColumn, "=\"open");
  filter.apply(*grid());
  EXPECT_NE(filter.problem(GridFilter::AnyColumn), QString());
  EXPECT_EQ(grid()->rowCount(), 10);
}

// A filter then a sort, and a sort then a filter, show the same rows in
// the same order: the server's WHERE with its ORDER BY.
TEST_F(Filter, FilterThenSortEqualsSortThenFilter) {
  open();
  GridFilter filter;
  filter.setCondition(int(headers().indexOf("t")), "NOT NULL");
  filter.setCondition(int(headers().indexOf("u")), ">0");
  for (const char *column : {"i", "d", "f", "at", "len", "t", "b"}) {
    SCOPED_TRACE(column);
    const int c = int(headers().indexOf(column));
    grid()->sort(-1);
    grid()->setFilter(nullptr);
    filter.apply(*grid());
    grid()->sort(c, Qt::DescendingOrder);
    const QStringList filteredThenSorted = idsShown();
    grid()->sort(-1);
    grid()->setFilter(nullptr);
    grid()->sort(c, Qt::DescendingOrder);
    filter.apply(*grid());
    EXPECT_EQ(idsShown(), filteredThenSorted);
    const std::string ordered = std::string(column) == "t" ? fold("t") : column;
    const std::string ids = TestDb::scalar("SELECT GROUP_CONCAT(id ORDER BY " + ordered + " IS NULL, " + ordered +
                                           " DESC, id SEPARATOR ',') FROM kv_filter.vals WHERE t IS NOT NULL AND u > 0");
    EXPECT_EQ(filteredThenSorted, QString::fromStdString(ids).split(u','));
  }
}

}  // namespace
