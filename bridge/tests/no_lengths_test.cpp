// A row given without cell lengths: its cells read "NULL", of the kind
// QUARVO_KIND_NO_LENGTHS, while a SQL NULL cell in it stays
// QUARVO_KIND_SQL_NULL. The client library gives lengths with every stored
// row, so this program stands in for its mysql_fetch_lengths, which the
// bridge calls through its dynamic link: the program's own definition is
// found first, hands on to the library's and gives none while told to.
#include <dlfcn.h>
#include <mysql.h>

#include "bridge_fixture.h"

using namespace quarvo_test;

namespace {

bool withoutLengths = false;

}  // namespace

extern "C" unsigned long *STDCALL mysql_fetch_lengths(MYSQL_RES *result) {
  using Real = unsigned long *(*)(MYSQL_RES *);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mysql_fetch_lengths"));
  return withoutLengths ? nullptr : real(result);
}

namespace {

class NoLengthsTest : public BridgeTest, public testing::WithParamInterface<Form> {
protected:
  void TearDown() override {
    withoutLengths = false;
    BridgeTest::TearDown();
  }
  std::string cellAt(int32_t r, int32_t c) {
    Q_fnCounter(r, c);
    return fetchRow(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, NoLengthsTest, testing::Values(Form::Legacy, Form::Sized),
                         [](const auto &info) { return info.param == Form::Legacy ? "Legacy" : "Sized"; });

TEST_P(NoLengthsTest, CellsOfARowWithoutLengthsReadNull) {
  send("SELECT 'a' AS a, NULL AS b, 'NULL' AS c UNION ALL SELECT 'd', 'e', 'f'");
  ASSERT_EQ(Q_fnNrRows(), 2);
  ASSERT_EQ(Q_fnNrFields(), 3);
  withoutLengths = true;
  EXPECT_EQ(cellAt(1, 1), QUARVO_TEXT_NULL);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NO_LENGTHS});
  EXPECT_EQ(cellAt(1, 2), QUARVO_TEXT_NULL);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL});
  EXPECT_EQ(cellAt(1, 3), QUARVO_TEXT_NULL);
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_NO_LENGTHS});
  // The next row comes with its lengths again.
  withoutLengths = false;
  EXPECT_EQ(cellAt(2, 1), "d");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
  EXPECT_EQ(cellAt(2, 3), "f");
  EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_VALUE});
}

}  // namespace
