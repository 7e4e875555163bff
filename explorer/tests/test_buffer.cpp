// The fixed-width buffer reader against the test server, through the bridge.
#include <gtest/gtest.h>
#include <quarvo.h>

#include <string>

#include "state/module1.h"
#include "testenv.h"

using korvane::test::TestDb;
using Module1::FixedWidthBuffer;

namespace {

class BufferReader : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(TestDb::hasServer());
    ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(), 0), 1);
  }
  void TearDown() override {
    Q_FreeMe();
    Q_fnClose();
  }
  static void query(const std::string &sql) {
    ASSERT_EQ(Q_TrimitQuery(sql.c_str()), 0) << sql;
    Q_fnNrRows();
    Q_fnNrFields();
  }
};

TEST_F(BufferReader, AShorterValueAfterALongerOneComesBackAlone) {
  query("SELECT 'abcdefgh' UNION ALL SELECT 'ab' UNION ALL SELECT ''");
  FixedWidthBuffer buf(Module1::QueryCellWidth);
  Q_fnCounter(1, 1);
  EXPECT_EQ(buf.fetchRow(), "abcdefgh");
  Q_fnCounter(2, 1);
  EXPECT_EQ(buf.fetchRow(), "ab");
  // The buffer still holds the tail of the earlier value after the NUL.
  EXPECT_EQ(buf.contents(), QByteArray("ab\0defgh\0", 9) + QByteArray(Module1::QueryCellWidth - 9, ' '));
  Q_fnCounter(3, 1);
  EXPECT_EQ(buf.fetchRow(), "");
}

TEST_F(BufferReader, AValueOfExactlyTheWidthComesBackWhole) {
  const int cellWidths[] = {Module1::DatabaseNameWidth, Module1::TableNameWidth, Module1::TableCellWidth,
                            Module1::QueryCellWidth};
  for (int width : cellWidths) {
    SCOPED_TRACE(width);
    query("SELECT REPEAT('y'," + std::to_string(width) + ")");
    FixedWidthBuffer buf(width);
    Q_fnCounter(1, 1);
    EXPECT_EQ(buf.fetchRow(), QString(width, u'y'));
    EXPECT_EQ(buf.contents(), QByteArray(width, 'y'));
  }
  const std::string name(size_t(Module1::FieldNameWidth), 'f');
  query("SELECT 1 AS `" + name + "`");
  FixedWidthBuffer field(Module1::FieldNameWidth);
  Q_fnCounter(1, 1);
  EXPECT_EQ(field.fetchField().toStdString(), name);
  EXPECT_EQ(field.contents().toStdString(), name);
}

TEST_F(BufferReader, AValueLongerThanTheWidthIsReadWhole) {
  query("SELECT REPEAT('x',10000) UNION ALL SELECT 'short'");
  FixedWidthBuffer buf(Module1::QueryCellWidth);
  Q_fnCounter(1, 1);
  EXPECT_EQ(buf.fetchRow(), QString(10000, u'x'));
  Q_fnCounter(2, 1);
  EXPECT_EQ(buf.fetchRow(), "short");
}

TEST_F(BufferReader, TextsTravelAsUtf8) {
  query("SELECT CONVERT(_utf8mb4 0x5AC3BC72696368E29C93 USING utf8mb4)");
  FixedWidthBuffer buf(Module1::TableCellWidth);
  Q_fnCounter(1, 1);
  EXPECT_EQ(buf.fetchRow(), QString::fromUtf8("Zürich✓"));
}

}  // namespace
