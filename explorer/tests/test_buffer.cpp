// The fixed-width buffer reader against the test server, through the bridge.
#include <gtest/gtest.h>
#include <quarvo.h>

#include <string>

#include "bridgesession.h"
#include "state/module1.h"

using Module1::FixedWidthBuffer;

namespace {

class BufferReader : public korvane::test::BridgeSession {
protected:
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

// Each use's buffer holds a value of exactly its width, written out here,
// with no room to spare: the value fills the buffer and its NUL falls on
// the closing one.
TEST_F(BufferReader, AValueOfExactlyTheWidthFillsTheBuffer) {
  const struct {
    const char *use;
    int buffer;  // the width the explorer's readers use
    int width;   // the width that use is made for
    bool fieldName;
  } cases[] = {
      {"database names", Module1::DatabaseNameWidth, 85, false},
      {"table names", Module1::TableNameWidth, 77, false},
      {"field names", Module1::FieldNameWidth, 78, true},
      {"cells of a table", Module1::TableCellWidth, 74, false},
      {"cells of a statement's result", Module1::QueryCellWidth, 68, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.use);
    const std::string value(size_t(c.width), 'y');
    query(c.fieldName ? "SELECT 1 AS `" + value + "`" : "SELECT '" + value + "'");
    FixedWidthBuffer buf(c.buffer);
    Q_fnCounter(1, 1);
    EXPECT_EQ((c.fieldName ? buf.fetchField() : buf.fetchRow()).toStdString(), value);
    EXPECT_EQ(buf.contents().toStdString(), value);
  }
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
