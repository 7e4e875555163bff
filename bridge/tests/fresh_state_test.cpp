// A freshly loaded bridge, step by step. The library's state is
// process-wide and its load-time zeros never come back (a stored field
// count is never 0 again), so this program holds this one story only.
#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "testenv.h"

using korvane::test::TestDb;
using namespace quarvo_test;

TEST(FreshBridge, FromLoadToClose) {
  ASSERT_TRUE(TestDb::hasServer());
  // Nothing held yet.
  char reason[8] = "xxxxxxx";
  EXPECT_EQ(Q_fnLastError(reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
  EXPECT_EQ(Q_MyPing(), -1);
  EXPECT_EQ(Q_AffectedRows(), 0);
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(Q_fnNrFields(), 0);
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(Q_fnLastText(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NONE});
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_USE_AFFECTED_ROWS);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_USE_AFFECTED_ROWS});
  EXPECT_EQ(fetchField(), QUARVO_TEXT_RESULT_NULL);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_RESULT_NULL});

  // Before any count is taken the row fetch answers "Use AffectedRows"
  // even with a result stored, and leaves the cursor where it is.
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
  EXPECT_EQ(Q_MyPing(), 0);
  send("SELECT 'a' AS x UNION ALL SELECT 'b'");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NONE});
  EXPECT_EQ(fetchRow(Form::Legacy), QUARVO_TEXT_USE_AFFECTED_ROWS);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_USE_AFFECTED_ROWS});
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_USE_AFFECTED_ROWS);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_USE_AFFECTED_ROWS});
  EXPECT_EQ(Q_AffectedRows(), 0);

  // A statement without rows gives zero counts and keeps the stored ones.
  send("DO 1");
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(Q_fnNrFields(), 0);
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_USE_AFFECTED_ROWS);

  // Counting ends it.
  send("SELECT 'a' AS x UNION ALL SELECT 'b'");
  EXPECT_EQ(Q_fnNrRows(), 2);
  EXPECT_EQ(Q_fnNrFields(), 1);
  EXPECT_EQ(fetchRow(), "a");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
  EXPECT_EQ(fetchField(), "x");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});

  // An empty result: no rows, one field; the fetch now reports no row.
  send("SELECT 1 AS n FROM DUAL WHERE FALSE");
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(Q_fnNrFields(), 1);
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_ROWS_NULL);
  send("DO 1");
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_RESULT_NULL);

  Q_FreeMe();
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
  EXPECT_EQ(Q_MyPing(), -1);
  EXPECT_EQ(Q_fnClose(), 1);
}
