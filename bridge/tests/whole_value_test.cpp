// The whole value of a cell, zero bytes included (Q_fnLastValue, told by
// Q_fnLastCut), and what the server said of each column (type, flags,
// character set), through both read forms.
#include <gmock/gmock.h>

#include <string>

#include "bridge_fixture.h"
#include "testenv.h"

using namespace quarvo_test;

namespace {

std::string lastValue() {
  const int32_t n = Q_fnLastValue(nullptr, 0);
  std::string whole(static_cast<size_t>(n) + 1, '\x7f');
  EXPECT_EQ(Q_fnLastValue(whole.data(), n + 1), n);
  EXPECT_EQ(whole.back(), '\0');
  whole.pop_back();
  return whole;
}

std::string hexOf(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) hex += {digits[b >> 4], digits[b & 15]};
  return hex;
}

class WholeValueTest : public BridgeTest, public testing::WithParamInterface<Form> {};

TEST_P(WholeValueTest, AValueWithZeroBytesIsWholeAndItsCutIsTold) {
  // id, then the value as text (VARCHAR) and as bytes (VARBINARY); the
  // fixed width of the cell buffers is 74 and 68: one zero byte past them.
  const std::string past74 = std::string(80, 'p') + '\0' + "tail";
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += char(b);
  const std::vector<std::string> values = {
      std::string("\0abc", 4), std::string("abc\0def", 7), std::string("abc\0", 4), std::string(3, '\0'),
      past74, "plain", "",
  };
  send("CREATE TABLE t (id INT, tx VARCHAR(200) CHARACTER SET latin1, bx VARBINARY(300))");
  for (size_t i = 0; i < values.size(); ++i)
    send("INSERT INTO t VALUES (" + std::to_string(i) + ", X'" + hexOf(values[i]) + "', X'" + hexOf(values[i]) + "')");
  send("INSERT INTO t VALUES (99, NULL, X'" + hexOf(everyByte) + "')");

  ASSERT_EQ(Q_TrimitQuery("SELECT id, tx, bx FROM t ORDER BY id"), QUARVO_SENT);
  const int32_t rows = Q_fnNrRows();
  ASSERT_EQ(rows, int32_t(values.size()) + 1);
  for (int32_t r = 1; r <= rows; ++r) {
    const bool last = r == rows;
    const std::string &v = last ? everyByte : values[size_t(r - 1)];
    SCOPED_TRACE("value " + hexOf(v));
    const std::string upToZero = v.substr(0, v.find('\0'));
    for (int32_t c = 1; c <= 3; ++c) {
      Q_fnCounter(r, c);
      const std::string text = fetchRow(GetParam());
      if (c == 1) {
        EXPECT_EQ(Q_fnLastCut(), 0);
        continue;
      }
      if (c == 2 && last) {  // a SQL NULL: its in-band text, nothing cut
        EXPECT_EQ(text, "NULL");
        EXPECT_EQ(lastValue(), "NULL");
        EXPECT_EQ(Q_fnLastCut(), 0);
        continue;
      }
      EXPECT_EQ(text, upToZero) << "the fetch writes the value up to its first zero byte";
      EXPECT_EQ(Q_fnLastCut(), upToZero.size() < v.size() ? 1 : 0);
      EXPECT_EQ(hexOf(lastValue()), hexOf(v)) << "column " << c;
      // Asking moves nothing, and a small buffer gets the value's start.
      char small[3] = {'x', 'x', 'x'};
      EXPECT_EQ(Q_fnLastValue(small, 3), int32_t(v.size()));
      EXPECT_EQ(std::string(small, std::min<size_t>(2, v.size())), v.substr(0, 2));
    }
  }
  Q_FreeMe();
  EXPECT_EQ(lastValue(), "") << "released with the result";
  EXPECT_EQ(Q_fnLastCut(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, WholeValueTest, testing::Values(Form::Legacy, Form::Sized));

// Type code, the flags that say how to read a column, the character set
// (numbers and dates come in the binary character set too: only a text
// column's type tells bytes from text).
TEST_F(BridgeTest, EachColumnSaysWhatTheServerSentOfIt) {
  send("CREATE TABLE k (i INT, u BIGINT UNSIGNED, d DECIMAL(65,30), f DOUBLE, y YEAR, dt DATETIME, tm TIME,"
       " v VARCHAR(10) CHARACTER SET utf8mb4, b VARBINARY(10), bl BLOB, bt BIT(8))");
  ASSERT_EQ(Q_TrimitQuery("SELECT * FROM k"), QUARVO_SENT);
  const struct {
    int32_t type;
    bool isUnsigned, isNumeric, isBinaryCharset;
  } expected[] = {
      {3, false, true, true},    {8, true, true, true},    {246, false, true, true}, {5, false, true, true},
      {13, true, true, true},    {12, false, false, true}, {11, false, false, true}, {253, false, false, false},
      {253, false, false, true}, {252, false, false, true}, {16, true, false, true},
  };
  ASSERT_EQ(Q_fnNrFields(), int32_t(std::size(expected)));
  for (int32_t c = 1; c <= int32_t(std::size(expected)); ++c) {
    SCOPED_TRACE(c);
    const auto &e = expected[c - 1];
    EXPECT_EQ(Q_fnFieldType(c), e.type);
    EXPECT_EQ((Q_fnFieldFlags(c) & QUARVO_FIELD_NUMERIC) != 0, e.isNumeric);
    if (e.isNumeric) EXPECT_EQ((Q_fnFieldFlags(c) & QUARVO_FIELD_UNSIGNED) != 0, e.isUnsigned);
    EXPECT_EQ(Q_fnFieldCharset(c) == QUARVO_CHARSET_BINARY, e.isBinaryCharset) << Q_fnFieldCharset(c);
  }
  for (int32_t outside : {0, -1, int32_t(std::size(expected)) + 1}) {
    EXPECT_EQ(Q_fnFieldType(outside), -1);
    EXPECT_EQ(Q_fnFieldFlags(outside), -1);
    EXPECT_EQ(Q_fnFieldCharset(outside), -1);
  }
  Q_FreeMe();
  EXPECT_EQ(Q_fnFieldType(1), -1) << "no stored result";
}

}  // namespace
