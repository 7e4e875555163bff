// Every byte as the server sent it, and each column by its own type: the
// grid filled from a table click keeps values with zero bytes whole, sorts
// each column as its type says, right-aligns numbers, and saves a CSV
// whose every field matches the server's bytes (HEX() through the client)
// and which is valid UTF-8. Against the real server.
#include <gmock/gmock.h>

#include <QAbstractItemView>
#include <QFile>
#include <QItemSelectionModel>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "driver.h"
#include "toolkit/cellviewer.h"

using namespace korvane::test;

namespace {

const char *const User = "kv_types";
const char *const Password = "types-pw";

class Types : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TestDb::hasServer());
    TestDb::exec(
        "DROP DATABASE IF EXISTS kv_types; CREATE DATABASE kv_types CHARACTER SET utf8mb4;"
        // Values of each type, in an order that is none of their sorts.
        "CREATE TABLE kv_types.sorts (id INT, code VARCHAR(10), n INT, d DECIMAL(65,30), u BIGINT UNSIGNED,"
        " f DOUBLE, day DATE, at DATETIME, len TIME, b VARBINARY(4));"
        "INSERT INTO kv_types.sorts VALUES"
        " (1, '10', 10, 0.000000000000000000000000000002, 18446744073709551615, 1.5e300, '2024-02-29',"
        "   '2024-02-29 23:59:59', '-838:59:59', X'FF'),"
        " (2, '007', -3, 0.000000000000000000000000000001, 18446744073709551614, -2e-300, '1000-01-01',"
        "   '1999-12-31 00:00:00', '100:00:00', X'7F'),"
        " (3, '9', 7, 99999999999999999999999999999999999.999999999999999999999999999999, 0, 3.25, '9999-12-31',"
        "   '2024-03-01 00:00:00', '-00:00:01', X'00'),"
        " (4, '08', 100, -99999999999999999999999999999999999.999999999999999999999999999999, 9223372036854775808,"
        "   -1e10, '2000-06-15', '1000-01-01 00:00:00', '23:59:59', X'80'),"
        " (5, '-5', 0, 0, 1, 0, '2024-02-28', '2024-02-29 23:59:58', '99:59:59', ''),"
        " (6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
        // Texts with zero bytes and bytes of every value.
        "CREATE TABLE kv_types.bytes (id INT, t VARCHAR(40) CHARACTER SET utf8mb4, b VARBINARY(300), bl BLOB,"
        " bt BIT(12));"
        "INSERT INTO kv_types.bytes VALUES"
        " (1, CONCAT('abc', CHAR(0), 'def'), X'00FF00', X'', b'101010101010'),"
        " (2, CONCAT(CHAR(0), 'abc'), X'', X'0A0D222C', b'0'),"
        " (3, CONCAT('end', CHAR(0)), NULL, NULL, NULL),"
        " (4, 'plain, \"quoted\"', X'C0AF', X'E2828C', b'111111111111'),"
        " (5, '', X'6869', X'00', b'1');"
        "INSERT INTO kv_types.bytes SELECT 6, 'every byte', UNHEX(GROUP_CONCAT(LPAD(HEX(seq), 2, '0') SEPARATOR '')),"
        " NULL, NULL FROM kv_types.seq_0_to_255;"
        // Numbers one double cannot tell apart, about a power of ten.
        "CREATE TABLE kv_types.close (id INT, d DECIMAL(30,20), u BIGINT UNSIGNED);"
        "INSERT INTO kv_types.close VALUES (1, 10, 10000000000000000001),"
        " (2, 9.99999999999999999999, 9999999999999999998), (3, 10.00000000000000000001, 10000000000000000000),"
        " (4, 9.99999999999999999998, 9999999999999999999);"
        "CREATE TABLE kv_types.texts (id INT, t VARCHAR(20) CHARACTER SET utf8mb4);"
        "INSERT INTO kv_types.texts VALUES (1, 'caf\u00e9'), (2, 'plain'), (3, NULL), (4, '\u00dcn\u00ef, \"q\"'),"
        " (5, '');");
    makeUser(User, Password, "kv_types.*");
  }
  static void TearDownTestSuite() {
    TestDb::exec("DROP DATABASE IF EXISTS kv_types;");
    dropUser(User);
  }

  void open(const char *table) {
    if (!Module1::IsConnected) logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    click(tableNode("kv_types", table));
  }

  // The grid saved as CSV, the file's bytes.
  QByteArray savedCsv() const {
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.csv");
    EXPECT_TRUE(controls(*main).ListView->saveCsv(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  static bool strictUtf8(const QByteArray &bytes) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(strict.decode(bytes));
    return !strict.hasError();
  }

  // Fields by RFC 4180: quoted ones may hold commas, quotes and line ends.
  // A quoted field is given as "q:" and its text.
  static std::vector<std::vector<std::string>> csvRecords(const QByteArray &csv) {
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
      const char ch = csv[i];
      if (quoted) {
        if (ch == '"' && i + 1 < csv.size() && csv[i + 1] == '"') field += '"', ++i;
        else if (ch == '"') quoted = false;
        else field += ch;
      } else if (ch == '"') {
        quoted = wasQuoted = true;
      } else if (ch == ',' || (ch == '\r' && csv.mid(i, 2) == "\r\n")) {
        records.back().push_back(wasQuoted ? "q:" + field : field);
        field.clear();
        wasQuoted = false;
        if (ch == '\r') ++i, records.emplace_back();
      } else {
        field += ch;
      }
    }
    records.pop_back();  // after the last CRLF
    return records;
  }

  // The ids of the rows as the view shows them.
  QStringList idsShown() const {
    QStringList ids;
    for (int r = 0; r < grid()->rowCount(); ++r) ids << grid()->cellText(r, 0);
    return ids;
  }

  // The ids in the server's own order of `column`, NULLs first.
  static QStringList idsOrderedByServer(const std::string &column) {
    return QString::fromStdString(
               TestDb::scalar("SELECT GROUP_CONCAT(id ORDER BY " + column + " IS NOT NULL, " + column +
                              ", id SEPARATOR ',') FROM kv_types.sorts"))
        .split(u',');
  }
};

TEST_F(Types, EachColumnSortsByItsTypeAndNumbersAlignRight) {
  open("sorts");
  ASSERT_EQ(grid()->rowCount(), 6);
  // The server orders numbers, dates, times and bytes as their types say.
  for (const char *column : {"n", "d", "u", "f", "day", "at", "len", "b"}) {
    SCOPED_TRACE(column);
    const int c = int(headers().indexOf(column));
    ASSERT_GE(c, 0);
    grid()->sort(c, Qt::AscendingOrder);
    EXPECT_EQ(idsShown(), idsOrderedByServer(column));
  }
  // A VARCHAR of numbers sorts as text: "-5" < "007" < "08" < "10" < "9".
  grid()->sort(int(headers().indexOf("code")), Qt::AscendingOrder);
  EXPECT_EQ(idsShown(), QStringList({"6", "5", "2", "4", "1", "3"}));
  grid()->sort(-1);

  for (const char *column : {"id", "n", "d", "u", "f"})
    EXPECT_EQ(grid()->data(grid()->index(0, int(headers().indexOf(column))), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter))
        << column;
  for (const char *column : {"code", "day", "b"})
    EXPECT_FALSE(grid()->data(grid()->index(0, int(headers().indexOf(column))), Qt::TextAlignmentRole).isValid())
        << column;
}

// Decimals of 20 places about 10 and unsigned 64-bit integers about 10^19:
// a double holds each group as one value; the sort orders them as the
// server's ORDER BY does, both ways.
TEST_F(Types, NumbersADoubleCannotTellApartSortAsTheServerOrdersThem) {
  open("close");
  ASSERT_EQ(grid()->rowCount(), 4);
  for (const char *column : {"d", "u"}) {
    for (const char *direction : {"ASC", "DESC"}) {
      SCOPED_TRACE(std::string(column) + " " + direction);
      grid()->sort(int(headers().indexOf(column)),
                   std::string(direction) == "ASC" ? Qt::AscendingOrder : Qt::DescendingOrder);
      const QStringList server = QString::fromStdString(
                                     TestDb::scalar(std::string("SELECT GROUP_CONCAT(id ORDER BY ") + column + " " +
                                                    direction + " SEPARATOR ',') FROM kv_types.close"))
                                     .split(u',');
      EXPECT_EQ(idsShown(), server);
      EXPECT_NE(server, QStringList({"1", "2", "3", "4"})) << "the table's order is no sort";
    }
  }
  grid()->sort(-1);
}

// Every field of the saved file, parsed, against the server's own bytes;
// the file is strict UTF-8.
TEST_F(Types, ASavedCsvHoldsTheServersBytesAndIsUtf8) {
  open("bytes");
  ASSERT_EQ(grid()->rowCount(), 6);
  const QByteArray csv = savedCsv();
  EXPECT_TRUE(strictUtf8(csv)) << "the file is not valid UTF-8";

  const auto records = csvRecords(csv);
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0], std::vector<std::string>({"id", "t", "b", "bl", "bt"}));

  const std::string hexes = TestDb::scalar(
      "SELECT GROUP_CONCAT(CONCAT_WS(':', id, IFNULL(HEX(t), '-'), IFNULL(HEX(b), '-'), IFNULL(HEX(bl), '-'),"
      " IFNULL(HEX(CONCAT(bt)), '-')) ORDER BY id SEPARATOR ';') FROM kv_types.bytes");  // a BIT's bytes, not its number
  const QStringList rows = QString::fromStdString(hexes).split(u';');
  ASSERT_EQ(rows.size(), 6);
  for (int r = 0; r < 6; ++r) {
    const QStringList server = rows[r].split(u':');
    const auto &saved = records[size_t(r) + 1];
    SCOPED_TRACE(rows[r].toStdString());
    ASSERT_EQ(saved.size(), 5u);
    // The text: its bytes whole (quoted as RFC 4180 asks), "" when empty.
    const QByteArray text = QByteArray::fromHex(server[1].toLatin1());
    const std::string unquoted = saved[1].starts_with("q:") ? saved[1].substr(2) : saved[1];
    EXPECT_EQ(QByteArray::fromStdString(unquoted).toHex(), text.toHex());
    if (text.isEmpty()) EXPECT_EQ(saved[1], "q:");
    // The bytes: 0x and upper-case hex, "" when empty, nothing for NULL.
    for (int c : {2, 3, 4}) {
      const QString hex = server[c];
      const std::string expected = hex == "-" ? "" : hex.isEmpty() ? "q:" : "0x" + hex.toStdString();
      EXPECT_EQ(saved[size_t(c)], expected) << "column " << c;
    }
  }
}

// A binary value shows as 0x and the server's HEX() of it (a key that
// starts with a zero byte, as many UUID keys do, too); copying gives that
// text. The grid's tooltip tells how many bytes there are.
TEST_F(Types, BinaryValuesShowAndCopyAs0xAndTheServersHex) {
  open("bytes");
  ASSERT_EQ(grid()->rowCount(), 6);
  const QStringList hexes = QString::fromStdString(
                                TestDb::scalar("SELECT GROUP_CONCAT(CONCAT_WS(':', IFNULL(HEX(b), '-'), IFNULL(HEX(bl), "
                                               "'-'), IFNULL(HEX(CONCAT(bt)), '-')) ORDER BY id SEPARATOR ';') "
                                               "FROM kv_types.bytes WHERE id < 6"))
                                .split(u';');
  ASSERT_EQ(hexes.size(), 5);
  for (int r = 0; r < 5; ++r) {
    const QStringList server = hexes[r].split(u':');
    for (int c : {2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const QString hex = server[c - 2];
      const QString expected = hex == "-" ? "NULL" : hex.isEmpty() ? "" : "0x" + hex;
      EXPECT_EQ(grid()->data(grid()->index(r, c), Qt::DisplayRole).toString(), expected);
      EXPECT_EQ(grid()->isNull(r, c), hex == "-");
    }
  }
  EXPECT_EQ(grid()->data(grid()->index(0, 2), Qt::ToolTipRole).toString(), "0x00FF00\n3 bytes");
  controls(*main).ListView->currentView()->setCurrentIndex(grid()->index(0, 0));
  controls(*main).ListView->currentView()->selectionModel()->select(
      grid()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(controls(*main).ListView->selectedRowsText(), QString("1\tabc") + QChar(0) + "def\t0x00FF00\t\t0x0AAA");
}

// A text that arrives as no UTF-8 (a lone surrogate, or latin1 bytes after
// a SET NAMES from the query dialog) is saved as its bytes, 0x and hex, as
// a binary value is: the file is strict UTF-8 and each field, parsed, is
// the server's bytes (HEX() of the same values in the same character set).
TEST_F(Types, TextThatIsNotUtf8IsSavedAsItsBytes) {
  open("texts");
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  const struct {
    const char *setNames, *select, *hexes;
  } cases[] = {
      {nullptr, "SELECT _ucs2 0xD800 AS s, CONCAT('a', _ucs2 0xDFFF, 'b') AS m, 'caf\u00e9' AS ok",
       "SELECT CONCAT_WS(':', HEX(CONVERT(_ucs2 0xD800 USING utf8mb4)), HEX(CONVERT(CONCAT('a', _ucs2 0xDFFF, 'b') USING "
       "utf8mb4)), HEX(CONVERT('caf\u00e9' USING utf8mb4)))"},
      {"SET NAMES latin1", "SELECT t FROM kv_types.texts ORDER BY id",
       "SELECT GROUP_CONCAT(IFNULL(HEX(CONVERT(t USING latin1)), '-') ORDER BY id SEPARATOR ':') FROM kv_types.texts"},
  };
  // Typed as a paste would (the test's key clicks are ASCII only).
  const auto sendText = [&](const char *statement) {
    q->txtQuery->setText(QString::fromUtf8(statement));
    QTest::mouseClick(q->CmdSend, Qt::LeftButton);
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.select);
    if (c.setNames) sendText(c.setNames);
    sendText(c.select);
    ASSERT_GT(grid()->columnCount(), 0) << "no result in the grid";
    const QByteArray csv = savedCsv();
    EXPECT_TRUE(strictUtf8(csv)) << "the file is not valid UTF-8";
    // The values, a row a column or a column a row: the fields after the
    // header in the file's order.
    std::vector<std::string> fields;
    const auto records = csvRecords(csv);
    for (size_t r = 1; r < records.size(); ++r) fields.insert(fields.end(), records[r].begin(), records[r].end());
    const QStringList hexes = QString::fromStdString(TestDb::scalar(c.hexes)).split(u':');
    ASSERT_EQ(fields.size(), size_t(hexes.size()));
    int hexed = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const QString hex = hexes[qsizetype(i)];
      const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
      const std::string unquoted = fields[i].starts_with("q:") ? fields[i].substr(2) : fields[i];
      if (hex == "-") EXPECT_EQ(fields[i], "") << "NULL";
      else if (bytes.isEmpty()) EXPECT_EQ(fields[i], "q:");
      else if (strictUtf8(bytes)) EXPECT_EQ(QByteArray::fromStdString(unquoted).toHex(), bytes.toHex());
      else {
        EXPECT_EQ(fields[i], "0x" + hex.toStdString());
        ++hexed;
      }
    }
    EXPECT_GT(hexed, 0) << "no value of this case arrived as no UTF-8";
  }
  sendText("SET NAMES utf8mb4");
}

TEST_F(Types, ZeroBytesAreKeptShownUpToTheFirstAndViewedWhole) {
  open("bytes");
  ASSERT_EQ(grid()->rowCount(), 6);
  const struct {
    int row;
    QByteArray whole;
    QString shown;
  } cells[] = {{0, QByteArray("abc\0def", 7), "abc"}, {1, QByteArray("\0abc", 4), ""}, {2, QByteArray("end\0", 4), "end"}};
  for (const auto &c : cells) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(QByteArray::fromStdString(std::string(grid()->cellBytes(c.row, 1))), c.whole);
    EXPECT_TRUE(grid()->holdsZeroBytes(c.row, 1));
    EXPECT_EQ(grid()->data(grid()->index(c.row, 1), Qt::DisplayRole).toString(), c.shown);
    EXPECT_EQ(grid()->data(grid()->index(c.row, 1), Qt::ToolTipRole).toString(), toolkit::ZeroBytesToolTip);
  }
  EXPECT_FALSE(grid()->holdsZeroBytes(3, 1));

  // The viewer: the text whole, its zero byte visible; bytes as a hex dump.
  toolkit::CellViewer text("t", grid()->cellBytes(0, 1), nullptr, false);
  EXPECT_EQ(text.toPlainText(), QString::fromUtf8("abc\u2400def"));
  toolkit::CellViewer bytes("b", grid()->cellBytes(5, 2), nullptr, true);
  const QStringList lines = bytes.toPlainText().split(u'\n');
  ASSERT_GE(lines.size(), 16);
  EXPECT_EQ(lines[0], "00000000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f  |................|");
  EXPECT_EQ(lines[4], "00000040  40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f  |@ABCDEFGHIJKLMNO|");
  EXPECT_EQ(lines[15], "000000f0  f0 f1 f2 f3 f4 f5 f6 f7  f8 f9 fa fb fc fd fe ff  |................|");
}

}  // namespace
