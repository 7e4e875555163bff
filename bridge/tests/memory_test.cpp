// A result larger than the memory the process may still take: the client
// library refuses it (CR_OUT_OF_MEMORY, 2008), and every later statement
// still reads its own answer. Plain builds only: the sanitizers reserve
// address space of their own, so no limit can be set under them.
#include <gtest/gtest.h>

#include <string>

#include "bridge_fixture.h"
#include "memorylimit.h"
#include "testenv.h"

using korvane::test::AddressSpaceLimit;
using korvane::test::addressSpaceInUse;
using korvane::test::TestDb;
using namespace quarvo_test;

// The client library's number for "Client run out of memory" (errmsg.h).
constexpr int32_t CR_OUT_OF_MEMORY = 2008;

namespace {

constexpr int kRows = 300000;  // of 200 bytes: some 60 MB of values

class OutOfMemoryTest : public BridgeTest {
protected:
  void SetUp() override {
    if (korvane::test::SanitizedBuild) GTEST_SKIP() << "the sanitizers reserve address space of their own";
    BridgeTest::SetUp();
    send("CREATE TABLE big (id INT, v VARCHAR(200))");
    send("INSERT INTO big SELECT seq, REPEAT(CHAR(65 + seq % 26), 200) FROM seq_1_to_" + std::to_string(kRows));
    // What storing the whole result takes, measured: the limit below leaves
    // half of it.
    const uint64_t before = addressSpaceInUse();
    send("SELECT * FROM big");
    ASSERT_EQ(Q_fnNrRows(), kRows);
    storeSize = addressSpaceInUse() - before;
    Q_FreeMe();
    ASSERT_GT(storeSize, uint64_t(20) << 20);
  }

  // The statement's own one-cell result: its field name and value.
  void expectOwnResult(const std::string &name, const std::string &value) {
    const std::string sql = "SELECT " + value + " AS " + name;
    SCOPED_TRACE(sql);
    ASSERT_EQ(Q_TrimitQuery(sql.c_str()), QUARVO_SENT) << lastError() << " (" << Q_fnLastErrorCode() << ")";
    EXPECT_EQ(Q_fnNrRows(), 1);
    EXPECT_EQ(Q_fnNrFields(), 1);
    EXPECT_EQ(fetchField(), name);
    Q_fnCounter(1, 1);
    EXPECT_EQ(fetchRow(), value);
    Q_FreeMe();
  }

  uint64_t storeSize = 0;
};

TEST_F(OutOfMemoryTest, LaterStatementsReadTheirOwnResults) {
  const struct {
    const char *what;
    const char *statement;
  } refused[] = {
      {"a SELECT", "SELECT * FROM big"},
      {"the first result of a CALL", "CALL two_results()"},
      {"the second result of a CALL", "CALL small_then_big()"},
      // The server refuses the last row, after the client ran out of
      // memory: its error ends the rows that are read and dropped.
      {"a SELECT whose last row the server refuses", "SELECT fail_at_last(id), v FROM big"},
  };
  send("CREATE PROCEDURE two_results() BEGIN SELECT * FROM big; SELECT 'second' AS s; END");
  send("CREATE PROCEDURE small_then_big() BEGIN SELECT 'first' AS f; SELECT * FROM big; END");
  send("CREATE FUNCTION fail_at_last(n INT) RETURNS INT DETERMINISTIC BEGIN IF n = " + std::to_string(kRows) +
       " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'last row refused'; END IF; RETURN n; END");
  AddressSpaceLimit limit(storeSize / 2);
  ASSERT_TRUE(limit.ok());
  int n = 0;
  for (const auto &c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Q_TrimitQuery(c.statement), QUARVO_REFUSED);
    EXPECT_EQ(Q_fnLastErrorCode(), CR_OUT_OF_MEMORY);
    EXPECT_NE(lastError(), "");
    EXPECT_EQ(Q_fnNrRows(), 0);
    EXPECT_EQ(Q_fnNrFields(), 0);
    EXPECT_EQ(Q_MyPing(), 0);
    for (int i = 0; i < 3; ++i, ++n) expectOwnResult("c" + std::to_string(n), std::to_string(111 * (n + 1)));
  }
  // The session is the same one: its current database is still this test's.
  EXPECT_EQ(scalar("SELECT DATABASE()"), db);
}

}  // namespace
