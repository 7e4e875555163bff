// Connecting, sending statements, releasing, closing and pinging.
#include <gmock/gmock.h>

#include <string>
#include <thread>

#include "bridge_fixture.h"
#include "testenv.h"

using korvane::test::TestDb;
using namespace quarvo_test;

namespace {

struct RefusedLogon {
  const char *what;
  std::string user, password;
  int32_t (*port)();
  std::string message;  // part of the client library's message
  int32_t code;         // its number
};
void PrintTo(const RefusedLogon &c, std::ostream *os) { *os << c.what; }

class RefusedLogonTest : public testing::TestWithParam<RefusedLogon> {
protected:
  void TearDown() override { Q_fnClose(); }
};

// A refused or unreachable logon still holds a connection object: a
// statement gives -1 (not -2) and the ping reports the failure. The client
// library's reason is kept until the next logon or statement.
TEST_P(RefusedLogonTest, HoldsAnUnconnectedObject) {
  const RefusedLogon &c = GetParam();
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
  EXPECT_EQ(lastError(), "");
  EXPECT_EQ(Q_fnConecteaza(TestDb::host().c_str(), c.user.c_str(), c.password.c_str(), c.port()), 0);
  const std::string refusal = lastError();
  EXPECT_THAT(refusal, testing::HasSubstr(c.message));
  EXPECT_EQ(Q_fnLastErrorCode(), c.code);
  EXPECT_NE(Q_MyPing(), 0);
  EXPECT_EQ(Q_AffectedRows(), 0);
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(lastError(), refusal) << "only a logon or a statement changes it";
  EXPECT_EQ(Q_fnLastErrorCode(), c.code);
  EXPECT_EQ(Q_fnConecteaza(TestDb::host().c_str(), c.user.c_str(), c.password.c_str(), c.port()), 0);
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_REFUSED);
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_NE(lastError(), "") << "a statement on the unconnected object has a reason too";
  // The failed object is replaced by the next attempt.
  EXPECT_EQ(connectBridge(TestDb::password()), 1);
  EXPECT_EQ(lastError(), "");
  EXPECT_EQ(Q_fnLastErrorCode(), 0);
  EXPECT_EQ(Q_MyPing(), 0);
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
}

INSTANTIATE_TEST_SUITE_P(Logons, RefusedLogonTest,
                         testing::Values(RefusedLogon{"wrong_password", TestDb::user(), "not-the-password",
                                                      [] { return int32_t(TestDb::port()); },
                                                      "Access denied for user '" + TestDb::user() + "'", 1045},
                                         RefusedLogon{"unknown_user", "qv_nobody", "x",
                                                      [] { return int32_t(TestDb::port()); },
                                                      "Access denied for user 'qv_nobody'", 1045},
                                         RefusedLogon{"nothing_listening", TestDb::user(), TestDb::password(),
                                                      closedPort, "Can't connect to server on '127.0.0.1'", 2002}),
                         [](const auto &info) { return std::string(info.param.what); });

using ConnectionTest = BridgeTest;

TEST_F(ConnectionTest, CloseAndPingAreHarmlessWithNothingHeld) {
  EXPECT_EQ(Q_MyPing(), 0);
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(Q_fnClose(), 1);
  EXPECT_EQ(Q_MyPing(), -1);
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
  EXPECT_EQ(Q_AffectedRows(), 0);
}

TEST_F(ConnectionTest, StatementsWithoutRowsStoreNothing) {
  send("SELECT 1, 2");  // counts taken, so the fetch below is not "Use AffectedRows"
  ASSERT_EQ(Q_fnNrFields(), 2);
  for (const char *sql : {"USE `%`", "CREATE TABLE t (n INT)", "INSERT INTO t VALUES (1), (2), (3)",
                          "UPDATE t SET n = n + 1", "SET @qv = 1", "DO 1"}) {
    std::string stmt = sql;
    if (auto at = stmt.find('%'); at != std::string::npos) stmt.replace(at, 1, db);
    SCOPED_TRACE(stmt);
    EXPECT_EQ(Q_TrimitQuery(stmt.c_str()), QUARVO_SENT);
    EXPECT_EQ(Q_fnNrRows(), 0);
    EXPECT_EQ(Q_fnNrFields(), 0);
    EXPECT_EQ(Q_AffectedRows(), 0);
    EXPECT_EQ(fetchRow(), QUARVO_TEXT_RESULT_NULL);
    EXPECT_EQ(fetchField(), QUARVO_TEXT_RESULT_NULL);
  }
}

// A statement that does not go through releases the previous result.
TEST_F(ConnectionTest, FailedStatementReleasesThePreviousResult) {
  const struct {
    const char *what;
    void (*before)();
    int32_t status;
  } cases[] = {
      {"refused by the server", [] {}, QUARVO_REFUSED},
      {"no connection", [] { Q_fnClose(); }, QUARVO_NO_LINK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      if (Q_MyPing() != 0) {
        ASSERT_EQ(connectBridge(TestDb::password()), 1);
      }
      send("SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3");
      ASSERT_EQ(Q_fnNrRows(), 3);
      ASSERT_EQ(Q_fnNrFields(), 1);
      Q_fnCounter(1, 1);
      ASSERT_EQ(fetchRow(), "1");
      c.before();
      EXPECT_EQ(Q_TrimitQuery("SELEKT 2"), c.status);
      EXPECT_EQ(Q_fnNrRows(), 0);
      EXPECT_EQ(Q_fnNrFields(), 0);
      EXPECT_EQ(fetchRow(), QUARVO_TEXT_RESULT_NULL);
      EXPECT_EQ(fetchField(), QUARVO_TEXT_RESULT_NULL);
    }();
  }
}

// A refused statement's reason names what was wrong. Releasing, pinging,
// reading and closing leave it; the next accepted statement empties it, and
// so does a statement that finds no connection object.
TEST_F(ConnectionTest, RefusedStatementKeepsItsReasonUntilTheNextStatement) {
  const struct {
    const char *sql;
    const char *reason;
    const char *accepted;
    int32_t code;
  } cases[] = {
      {"SELECT no_such_column FROM DUAL", "Unknown column 'no_such_column'", "DO 1", 1054},
      {"SELEKT 1", "You have an error in your SQL syntax", "SELECT 1", 1064},
      {"SELECT * FROM no_such_table", "no_such_table' doesn't exist", "SELECT 1 FROM DUAL WHERE FALSE", 1146},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Q_TrimitQuery(c.sql), QUARVO_REFUSED);
    EXPECT_THAT(lastError(), testing::HasSubstr(c.reason));
    EXPECT_EQ(Q_fnLastErrorCode(), c.code);
    Q_FreeMe();
    EXPECT_EQ(Q_MyPing(), 0);
    EXPECT_EQ(Q_fnNrRows(), 0);
    fetchRow();
    fetchField();
    EXPECT_THAT(lastError(), testing::HasSubstr(c.reason));
    EXPECT_EQ(Q_fnLastErrorCode(), c.code) << "the reads leave it";
    send(c.accepted);
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(Q_fnLastErrorCode(), 0);
  }
  EXPECT_EQ(Q_TrimitQuery("SELECT no_such_column"), QUARVO_REFUSED);
  Q_fnClose();
  EXPECT_THAT(lastError(), testing::HasSubstr("no_such_column"));
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);
  EXPECT_EQ(lastError(), "");
  EXPECT_EQ(Q_fnLastErrorCode(), 0);
}

// A connection killed by the server: the next statement is refused with
// the client library's number for a link that is gone (2006 server gone
// away, 2013 lost connection, or the server's 1927 connection killed), and
// the bridge does not reconnect by itself.
TEST_F(ConnectionTest, AKilledLinkIsToldByItsNumber) {
  const std::string id = scalar("SELECT CONNECTION_ID()");
  Q_FreeMe();
  TestDb::exec("KILL CONNECTION " + id);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_REFUSED);
    EXPECT_THAT(Q_fnLastErrorCode(), testing::AnyOf(2006, 2013, 1927)) << lastError();
  }
  EXPECT_NE(Q_MyPing(), 0) << "no reconnect behind the caller's back";
}

TEST_F(ConnectionTest, FreeMeResetsCountersAndIsHarmlessTwice) {
  send("SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'");
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(2, 2);
  Q_FreeMe();
  Q_FreeMe();
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_RESULT_NULL);
  send("SELECT 'e', 'f' UNION ALL SELECT 'g', 'h'");
  // The counters are back at 0: the fetch takes the first cell of the first row.
  EXPECT_EQ(fetchRow(), "e");
  EXPECT_EQ(fetchField(), "e");
}

// The counts last taken outlive new statements, Q_FreeMe and Q_fnClose;
// "No more rows !" compares against them, not against the new result.
TEST_F(ConnectionTest, StoredCountsOutliveTheirResult) {
  send("SELECT 1, 1 UNION ALL SELECT 2, 2 UNION ALL SELECT 3, 3");
  ASSERT_EQ(Q_fnNrRows(), 3);
  ASSERT_EQ(Q_fnNrFields(), 2);
  Q_FreeMe();
  send("USE `" + db + "`");
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(Q_fnNrFields(), 0);
  Q_fnClose();
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
  send("SELECT 1, 'x' UNION ALL SELECT 2, 'y' UNION ALL SELECT 3, 'z' UNION ALL SELECT 4, 'w'");
  Q_fnCounter(1, 1);
  EXPECT_EQ(fetchRow(), "1");
  Q_fnCounter(4, 2);  // RowCounter 3 equals the kept row count 3
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_NO_MORE_ROWS);
}

// Closing leaves the stored result readable and releasable.
TEST_F(ConnectionTest, ResultOutlivesClose) {
  send("SELECT 'kept', 'too'");
  Q_fnNrRows();
  Q_fnNrFields();
  EXPECT_EQ(Q_fnClose(), 1);
  Q_fnCounter(1, 1);
  EXPECT_EQ(fetchRow(), "kept");
  Q_fnCounter(1, 2);
  EXPECT_EQ(fetchRow(), "too");
  Q_FreeMe();
  EXPECT_EQ(fetchRow(), QUARVO_TEXT_RESULT_NULL);
}

TEST_F(ConnectionTest, AffectedRowsStaysZeroWhileConnected) {
  send("CREATE TABLE t (n INT)");
  for (const char *sql : {"INSERT INTO t VALUES (1), (2), (3)", "DELETE FROM t WHERE n > 1", "SELECT n FROM t"}) {
    SCOPED_TRACE(sql);
    send(sql);
    EXPECT_EQ(Q_AffectedRows(), 0);
  }
  // The stored result is untouched by the question.
  EXPECT_EQ(Q_fnNrRows(), 1);
  EXPECT_EQ(Q_fnNrFields(), 1);
  Q_fnCounter(1, 1);
  EXPECT_EQ(fetchRow(), "1");
}

// A CALL answers with its result sets and a closing status. The first
// result is stored, the rest dropped; the link is ready for the next
// statement either way.
TEST_F(ConnectionTest, CallKeepsItsFirstResultAndFreesTheLink) {
  const struct {
    const char *body;
    int32_t status, rows;
    const char *first;
  } cases[] = {
      {"SELECT 'a' AS x UNION ALL SELECT 'b'", QUARVO_SENT, 2, "a"},
      {"BEGIN SELECT 'first'; SELECT 'second', 'more'; END", QUARVO_SENT, 1, "first"},
      {"DO 1", QUARVO_SENT, 0, QUARVO_TEXT_RESULT_NULL},
      {"BEGIN SELECT 'rows'; SELECT * FROM no_such_table; END", QUARVO_REFUSED, 0, QUARVO_TEXT_RESULT_NULL},
  };
  send("SELECT 1");
  ASSERT_EQ(Q_fnNrRows(), 1);  // counts taken: an empty store reads "RESULT:NULL"
  ASSERT_EQ(Q_fnNrFields(), 1);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    send("DROP PROCEDURE IF EXISTS p");
    send(std::string("CREATE PROCEDURE p() ") + c.body);
    EXPECT_EQ(Q_TrimitQuery("CALL p()"), c.status);
    EXPECT_EQ(Q_fnNrRows(), c.rows);
    EXPECT_EQ(fetchRow(), c.first);
    EXPECT_EQ(Q_MyPing(), 0);
    send("SELECT 'next'");
    EXPECT_EQ(fetchRow(), "next");
  }
}

// A statement with columns whose rows cannot be taken is a failure, even
// though the server accepted it: the result header arrived, the rows did not.
TEST_F(ConnectionTest, RowsThatCannotBeTakenAreAFailure) {
  send("CREATE TABLE t (id INT PRIMARY KEY, pad MEDIUMTEXT)");
  send("INSERT INTO t VALUES (1, REPEAT('x', 100000)), (2, 'y'), (3, 'z')");
  send(
      "CREATE FUNCTION fail_on_2(n INT) RETURNS INT DETERMINISTIC "
      "BEGIN IF n = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'row 2 refused'; END IF; RETURN n; END");

  // Row 2 raises an error after the header and row 1 have been sent.
  EXPECT_EQ(Q_TrimitQuery("SELECT fail_on_2(id), pad FROM t ORDER BY id"), QUARVO_REFUSED);
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(lastError(), "row 2 refused");
  EXPECT_EQ(Q_MyPing(), 0);

  // The link is dropped while the rows are on their way: row 2 sleeps
  // until another session kills the connection.
  send("SELECT CONNECTION_ID()");
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(1, 1);
  const std::string id = fetchRow();
  std::thread killer([&] {
    for (int i = 0; i < 1000; ++i) {
      if (TestDb::scalar("SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = " + id) == "User sleep") {
        TestDb::exec("KILL CONNECTION " + id);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the statement never reached its sleep";
  });
  EXPECT_EQ(Q_TrimitQuery("SELECT id, pad, SLEEP(IF(id = 2, 60, 0)) FROM t ORDER BY id"), QUARVO_REFUSED);
  killer.join();
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_NE(lastError(), "");
  EXPECT_NE(Q_MyPing(), 0);
}

}  // namespace
