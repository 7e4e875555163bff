// What the last fetch wrote (Q_fnLastKind): a value, a SQL NULL or which
// in-band text, through both read forms. A row given without lengths is
// no_lengths_test.cpp's; "Use AffectedRows", which only a freshly loaded
// bridge gives, is fresh_state_test.cpp's.
#include <string>
#include <vector>

#include "bridge_fixture.h"

using namespace quarvo_test;

namespace {

class LastKindTest : public BridgeTest, public testing::WithParamInterface<Form> {
protected:
  std::string row() { return fetchRow(GetParam()); }
  std::string field() { return fetchField(GetParam()); }
  void select(const std::string &sql) {
    send(sql);
    Q_fnNrRows();
    Q_fnNrFields();
  }
  std::string cellAt(int32_t r, int32_t c) {
    Q_fnCounter(r, c);
    return row();
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, LastKindTest, testing::Values(Form::Legacy, Form::Sized),
                         [](const auto &info) { return info.param == Form::Legacy ? "Legacy" : "Sized"; });

// One fetch: a row or a field fetch with the counter set first.
struct Fetch {
  enum { Row, Field } what;
  int32_t row, column;
};

struct KindCase {
  const char *what;
  const char *sql;            // sent, then both counts taken
  std::vector<Fetch> before;  // fetches that bring the cursor where the case needs it
  Fetch fetch;                // the fetch whose text and kind are checked
  std::string text;
  int32_t kind;
};

const KindCase kCases[] = {
    // Cells that read "NULL": only a SQL NULL is one.
    {"SQL NULL, first column", "SELECT NULL AS a, 'b' AS b", {}, {Fetch::Row, 1, 1}, "NULL", QUARVO_KIND_SQL_NULL},
    {"SQL NULL, second column",
     "SELECT 'a' AS a, NULL AS b",
     {{Fetch::Row, 1, 1}},
     {Fetch::Row, 1, 2},
     "NULL",
     QUARVO_KIND_SQL_NULL},
    {"the text NULL, first column", "SELECT 'NULL' AS a", {}, {Fetch::Row, 1, 1}, "NULL", QUARVO_KIND_VALUE},
    {"the text NULL, second column",
     "SELECT NULL AS a, 'NULL' AS b",
     {{Fetch::Row, 1, 1}},
     {Fetch::Row, 1, 2},
     "NULL",
     QUARVO_KIND_VALUE},
    {"the text NULL before a zero byte",
     "SELECT CONCAT('NULL', CHAR(0), 'x') AS a",
     {},
     {Fetch::Row, 1, 1},
     "NULL",
     QUARVO_KIND_VALUE},
    // Other values, in-band look-alikes among them.
    {"an empty string", "SELECT '' AS a", {}, {Fetch::Row, 1, 1}, "", QUARVO_KIND_VALUE},
    {"a zero byte first", "SELECT CONCAT(CHAR(0), 'x') AS a", {}, {Fetch::Row, 1, 1}, "", QUARVO_KIND_VALUE},
    {"a number", "SELECT 42 AS a", {}, {Fetch::Row, 1, 1}, "42", QUARVO_KIND_VALUE},
    {"the text ROWS:NULL", "SELECT 'ROWS:NULL' AS a", {}, {Fetch::Row, 1, 1}, "ROWS:NULL", QUARVO_KIND_VALUE},
    {"a field named NULL", "SELECT 1 AS `NULL`, 2 AS b", {}, {Fetch::Field, 1, 1}, "NULL", QUARVO_KIND_VALUE},
    {"a field named NULL, by number", "SELECT 1 AS `NULL`", {}, {Fetch::Field, 1, 1}, "NULL", QUARVO_KIND_VALUE},
    {"a field named RESULT:NULL",
     "SELECT 1 AS `RESULT:NULL`, 2 AS b",
     {},
     {Fetch::Field, 1, 1},
     "RESULT:NULL",
     QUARVO_KIND_VALUE},
    // Each in-band text.
    {"no result, row fetch", "DO 1", {}, {Fetch::Row, 1, 1}, QUARVO_TEXT_RESULT_NULL, QUARVO_KIND_RESULT_NULL},
    {"no result, field fetch", "DO 1", {}, {Fetch::Field, 1, 1}, QUARVO_TEXT_RESULT_NULL, QUARVO_KIND_RESULT_NULL},
    {"rows used up",
     "SELECT 'a' AS a",
     {{Fetch::Row, 1, 1}},
     {Fetch::Row, 2, 1},
     QUARVO_TEXT_ROWS_NULL,
     QUARVO_KIND_ROWS_NULL},
    {"no rows at all",
     "SELECT 1 AS a FROM DUAL WHERE FALSE",
     {},
     {Fetch::Row, 1, 1},
     QUARVO_TEXT_ROWS_NULL,
     QUARVO_KIND_ROWS_NULL},
    {"row counter at the row count",
     "SELECT 'a' AS a, 'b' AS b",
     {{Fetch::Row, 1, 1}},
     {Fetch::Row, 2, 2},
     QUARVO_TEXT_NO_MORE_ROWS,
     QUARVO_KIND_NO_MORE_ROWS},
    {"no row fetched yet",
     "SELECT 'a' AS a, 'b' AS b",
     {},
     {Fetch::Row, 1, 2},
     QUARVO_TEXT_ROW_COUNTER_ERROR,
     QUARVO_KIND_ROW_COUNTER_ERROR},
    {"column past the row",
     "SELECT 'a' AS a, 'b' AS b",
     {{Fetch::Row, 1, 1}},
     {Fetch::Row, 1, 3},
     QUARVO_TEXT_ROW_COUNTER_ERROR,
     QUARVO_KIND_ROW_COUNTER_ERROR},
    {"field number past a one-field result",
     "SELECT 1 AS only_one",
     {},
     {Fetch::Field, 1, 2},
     QUARVO_TEXT_DATA_ERROR,
     QUARVO_KIND_DATA_ERROR},
    {"fields used up",
     "SELECT 1 AS a, 2 AS b",
     {{Fetch::Field, 1, 1}, {Fetch::Field, 1, 1}},
     {Fetch::Field, 1, 1},
     QUARVO_TEXT_COLUMN_COUNTER_ERROR,
     QUARVO_KIND_COLUMN_COUNTER_ERROR},
    {"field fetch off the first column",
     "SELECT 1 AS a, 2 AS b",
     {},
     {Fetch::Field, 1, 2},
     QUARVO_TEXT_COLUMN_COUNTER_ERROR,
     QUARVO_KIND_COLUMN_COUNTER_ERROR},
};

TEST_P(LastKindTest, EachFetchKeepsTheKindOfItsText) {
  for (const KindCase &c : kCases) {
    SCOPED_TRACE(c.what);
    // Counts of a known result first, so that no case meets "Use AffectedRows".
    select("SELECT 1 AS a, 2 AS b");
    select(c.sql);
    auto fetch = [this](const Fetch &f) {
      Q_fnCounter(f.row, f.column);
      return f.what == Fetch::Row ? row() : field();
    };
    for (const Fetch &f : c.before) fetch(f);
    EXPECT_EQ(fetch(c.fetch), c.text);
    EXPECT_EQ(lastKind(), Kind{c.kind});
    EXPECT_EQ(lastKind(), Kind{c.kind}) << "asked again";
    Q_FreeMe();
  }
}

// Asking moves nothing: each fetch still gives the next cell, and the last
// text stays.
TEST_P(LastKindTest, AskingMovesNothing) {
  select("SELECT NULL AS a, 'x' AS b UNION ALL SELECT 'NULL', NULL UNION ALL SELECT '', 'd'");
  std::vector<std::string> cells;
  std::vector<Kind> kinds;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 2; ++j) {
      cells.push_back(cellAt(i, j));
      const Kind kind = lastKind();
      kinds.push_back(kind);
      EXPECT_EQ(lastKind(), kind);
      EXPECT_EQ(lastKind(), kind);
      char text[8] = "xxxxxxx";
      EXPECT_EQ(Q_fnLastText(text, sizeof text), static_cast<int32_t>(cells.back().size()));
      EXPECT_EQ(text, cells.back());
    }
  EXPECT_EQ(cells, (std::vector<std::string>{"NULL", "x", "NULL", "NULL", "", "d"}));
  const Kind value{QUARVO_KIND_VALUE}, sqlNull{QUARVO_KIND_SQL_NULL};
  EXPECT_EQ(kinds, (std::vector<Kind>{sqlNull, value, value, sqlNull, value, value}));
  EXPECT_EQ(cellAt(4, 1), QUARVO_TEXT_ROWS_NULL);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_ROWS_NULL});

  // A one-column walk with the counter left at the first column: only the
  // fetches move the cursor.
  select("SELECT NULL AS a UNION ALL SELECT 'NULL' UNION ALL SELECT 'c'");
  Q_fnCounter(1, 1);
  EXPECT_EQ(row(), "NULL");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  EXPECT_EQ(row(), "NULL");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
  EXPECT_EQ(row(), "c");
  EXPECT_EQ(row(), QUARVO_TEXT_ROWS_NULL);
}

using LastKindSizedTest = BridgeTest;

// A sized fetch given no room writes nothing, yet chooses its text and
// keeps its kind.
TEST_F(LastKindSizedTest, NoRoomStillKeepsTheKind) {
  send("SELECT NULL AS a, 'NULL' AS b UNION ALL SELECT 'c', NULL");
  Q_fnNrRows();
  Q_fnNrFields();
  const struct {
    int32_t row, column, length;
    Kind kind;
  } cells[] = {{1, 1, 4, Kind{QUARVO_KIND_SQL_NULL}},
               {1, 2, 4, Kind{QUARVO_KIND_VALUE}},
               {2, 1, 1, Kind{QUARVO_KIND_VALUE}},
               {2, 2, 4, Kind{QUARVO_KIND_SQL_NULL}},
               {3, 1, 9, Kind{QUARVO_KIND_ROWS_NULL}}};
  for (const auto &c : cells) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
    Q_fnCounter(c.row, c.column);
    char buf[4] = "xxx";
    // Alternately no buffer and no size.
    EXPECT_EQ(Q_fnFetchRowN(c.column == 1 ? nullptr : buf, c.column == 1 ? 64 : 0), c.length);
    EXPECT_STREQ(buf, "xxx");
    EXPECT_EQ(lastKind(), c.kind);
  }
  send("SELECT 1 AS `NULL`, 2 AS b");
  EXPECT_EQ(Q_fnFetchFieldN(nullptr, 0), 4);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
  EXPECT_EQ(Q_fnFetchFieldN(nullptr, 0), 1);
  EXPECT_EQ(Q_fnFetchFieldN(nullptr, 0), static_cast<int32_t>(sizeof QUARVO_TEXT_COLUMN_COUNTER_ERROR - 1));
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_COLUMN_COUNTER_ERROR});
}

// Only a fetch sets the kind, and only a release (a statement, Q_FreeMe)
// takes it back to none.
TEST_P(LastKindTest, OnlyFetchesAndReleasesChangeIt) {
  select("SELECT NULL AS a, 'b' AS b UNION ALL SELECT 'c', 'd'");
  ASSERT_EQ(cellAt(1, 1), "NULL");
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(7, 9);
  char buf[64];
  Q_fnLastText(buf, sizeof buf);
  Q_fnLastError(buf, sizeof buf);
  Q_MyPing();
  Q_AffectedRows();
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  // A logon, refused or not, and a close keep the stored result and the kind.
  EXPECT_EQ(Q_fnConecteaza("127.0.0.1", "qv_nobody", "x", closedPort()), 0);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  EXPECT_EQ(cellAt(1, 2), "b");  // the result is still there
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
  // A statement without a link still releases.
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NONE});
}

TEST_P(LastKindTest, ReleasesTakeItBackToNone) {
  const struct {
    const char *what;
    void (*release)();
  } releases[] = {
      {"Q_FreeMe", [] { Q_FreeMe(); }},
      {"a statement with rows", [] { Q_TrimitQuery("SELECT 1"); }},
      {"a statement without rows", [] { Q_TrimitQuery("DO 1"); }},
      {"a refused statement", [] { Q_TrimitQuery("SELEC 1"); }},
  };
  for (const auto &r : releases) {
    SCOPED_TRACE(r.what);
    [&] {
      select("SELECT NULL AS a");
      ASSERT_EQ(cellAt(1, 1), "NULL");
      ASSERT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
      r.release();
      EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NONE});
      // With nothing stored, an in-band text's kind goes all the same.
      send("DO 1");
      ASSERT_EQ(row(), QUARVO_TEXT_RESULT_NULL);
      ASSERT_EQ(lastKind(), Kind{QUARVO_KIND_RESULT_NULL});
      r.release();
      EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NONE});
    }();
  }
}

}  // namespace
