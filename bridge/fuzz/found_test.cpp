// Faults the export fuzzer found, each cut down to the calls that show it.
#include <gtest/gtest.h>

#include "quarvo.h"
#include "testenv.h"

using korvane::test::TestDb;

namespace {

// A CALL answers with its rows and then the procedure's closing status.
// Left pending on the link, that status makes the client library refuse
// every later statement ("Commands out of sync") until a new logon.
TEST(FuzzFound, StatementsAfterACallAreAccepted) {
  ASSERT_TRUE(TestDb::hasServer()) << "no test server";
  TestDb::exec("DROP DATABASE IF EXISTS qv_fuzz_call; CREATE DATABASE qv_fuzz_call;"
               " CREATE PROCEDURE qv_fuzz_call.p() SELECT 1 AS one");
  ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(),
                           TestDb::port()),
            1);
  EXPECT_EQ(Q_TrimitQuery("CALL qv_fuzz_call.p()"), QUARVO_SENT);
  EXPECT_EQ(Q_fnNrRows(), 1);
  EXPECT_EQ(Q_MyPing(), 0);
  EXPECT_EQ(Q_TrimitQuery("SELECT 2"), QUARVO_SENT);
  Q_FreeMe();
  Q_fnClose();
  TestDb::exec("DROP DATABASE qv_fuzz_call");
}

}  // namespace
