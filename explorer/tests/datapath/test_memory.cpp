// A result that does not fit in memory, from the tree and from the query
// dialog, under a lowered address-space limit set from inside (what
// `prlimit --as` does) and measured from what the program holds: the
// program answers, a box says so, and the next statements each show their
// own result. Plain builds only: the sanitizers reserve address space of
// their own, so no limit can be set under them.
#include <gmock/gmock.h>

#include "driver.h"
#include "memorylimit.h"

using namespace korvane::test;

namespace {

constexpr int Rows = 300000;  // of two 100-byte values: some 60 MB

class ResultTooLarge : public WindowTest {
protected:
  static void SetUpTestSuite() {
    if (SanitizedBuild) return;
    ASSERT_TRUE(TestDb::hasServer());
    TestDb::exec(
        "DROP DATABASE IF EXISTS kv_memory; CREATE DATABASE kv_memory;"
        "CREATE TABLE kv_memory.big (v VARCHAR(100), w VARCHAR(100));"
        "INSERT INTO kv_memory.big SELECT REPEAT(CHAR(65 + seq % 26), 100), REPEAT(CHAR(97 + seq % 26), 100) "
        "FROM kv_memory.seq_1_to_" +
        std::to_string(Rows) +
        ";"
        "CREATE TABLE kv_memory.small (n INT); INSERT INTO kv_memory.small VALUES (7), (8);");
  }
  static void TearDownTestSuite() {
    if (!SanitizedBuild) TestDb::exec("DROP DATABASE IF EXISTS kv_memory;");
  }

  void SetUp() override {
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers reserve address space of their own";
    WindowTest::SetUp();
    logonAsTestUser();
    ASSERT_TRUE(Module1::IsConnected);
    // What the client library's copy of the big result takes, measured
    // through the bridge as the program holds it now.
    const uint64_t before = addressSpaceInUse();
    ASSERT_EQ(Q_TrimitQuery("SELECT * FROM kv_memory.big"), QUARVO_SENT);
    ASSERT_EQ(Q_fnNrRows(), Rows);
    storeSize = addressSpaceInUse() - before;
    Q_FreeMe();
    ASSERT_GT(storeSize, uint64_t(20) << 20);
    messages.shown.clear();
  }

  // Three statements from the query dialog, each with its own result in
  // the grid; the dialog hides after each.
  void nextStatementsShowTheirOwnResults() {
    for (int n = 1; n <= 3; ++n) {
      const QString name = QStringLiteral("c%1").arg(n), value = QString::number(111 * n);
      SCOPED_TRACE(name.toStdString());
      frmQuery *q = openQuery();
      ASSERT_NE(q, nullptr);
      messages.shown.clear();
      send(q, QStringLiteral("SELECT %1 AS %2").arg(value, name));
      EXPECT_EQ(messages.prompts(), std::vector<QString>()) << "a box instead of the result";
      EXPECT_EQ(headers(), QStringList({name}));
      ASSERT_EQ(grid()->rowCount(), 1);
      EXPECT_EQ(row(0), QStringList({value}));
    }
    // And a table from the tree.
    click(tableNode("kv_memory", "small"));
    EXPECT_EQ(headers(), QStringList({"n"}));
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(row(1), QStringList({"8"}));
  }

  // The rows the grid shows are whole rows of the table, in its order:
  // the last one too, both its cells (the row under way when memory ran
  // out is not kept).
  void expectWholeRowsOfTheTable() {
    for (int r : {0, grid()->rowCount() / 2, grid()->rowCount() - 1}) {
      if (r < 0) continue;
      SCOPED_TRACE(r);
      EXPECT_EQ(grid()->cellText(r, 0), QString(100, QChar(u'A' + (r + 1) % 26)));
      EXPECT_EQ(grid()->cellText(r, 1), QString(100, QChar(u'a' + (r + 1) % 26)));
    }
  }

  uint64_t storeSize = 0;
};

// The client library cannot hold the result (2008): the statement is
// refused with its reason, and the link stays in step.
TEST_F(ResultTooLarge, RefusedByTheClientLibrary) {
  AddressSpaceLimit limit(storeSize / 2);
  ASSERT_TRUE(limit.ok());

  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  send(q, QStringLiteral("SELECT * FROM kv_memory.big"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Your Query is not send successful !");
  EXPECT_EQ(messages.shown[0].detail, "Client run out of memory");
  nextStatementsShowTheirOwnResults();

  messages.shown.clear();
  click(tableNode("kv_memory", "big"));
  EXPECT_EQ(messages.prompts(), std::vector<QString>({"The result did not fit in memory: none of its rows were read."}));
  EXPECT_EQ(grid()->rowCount(), 0);
  nextStatementsShowTheirOwnResults();
  EXPECT_FALSE(main->linkMarkedLost()) << "the link was kept";
}

// The client library holds the result, the grid's copy of it does not
// fit: the fill stops, the grid keeps the whole rows read, and a box says
// how many of them there are.
TEST_F(ResultTooLarge, StoppedInTheFill) {
  AddressSpaceLimit limit(storeSize + storeSize / 3);
  ASSERT_TRUE(limit.ok());

  const struct {
    const char *from;
    std::function<void()> open;
  } roads[] = {
      {"the query dialog",
       [&] {
         frmQuery *q = openQuery();
         ASSERT_NE(q, nullptr);
         send(q, QStringLiteral("SELECT * FROM kv_memory.big"));
       }},
      {"the tree", [&] { click(tableNode("kv_memory", "big")); }},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.from);
    messages.shown.clear();
    road.open();
    ASSERT_EQ(messages.shown.size(), 1u);
    const int read = grid()->rowCount();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, Rows);
    EXPECT_EQ(messages.shown[0].prompt,
              QStringLiteral("The result did not fit in memory: %L1 of its %L2 rows were read.").arg(read).arg(Rows));
    EXPECT_EQ(headers(), QStringList({"v", "w"}));
    expectWholeRowsOfTheTable();
    EXPECT_EQ(Q_fnNrRows(), 0) << "the result is released";
    nextStatementsShowTheirOwnResults();
  }
}

}  // namespace
