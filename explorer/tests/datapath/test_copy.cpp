// The copy forms against the real server: a table of hostile values is
// opened from the tree, its rows written in every form and read back by a
// real reader (Python's csv and json), every field against the server's
// own bytes (HEX()); the INSERTs are replayed into an empty copy of the
// table, which then holds the same rows, byte for byte.
#include <QByteArray>
#include <QStringDecoder>

#include "../grid/readback.h"
#include "driver.h"
#include "grid/rowwriters.h"

using namespace korvane::test;
using gridtest::HexField;
using gridtest::HexRows;
using gridtest::readBack;
using toolkit::RowFormat;
using toolkit::RowList;

namespace {

const char *const User = "kv_copy";
const char *const Password = "copy-pw";
const ServerSuite Server{.database = "kv_copy", .user = User, .password = Password, .logged = false};

// The columns, and for each whether it holds bytes (copied as 0x hex).
const std::vector<std::pair<std::string, bool>> Columns = {
    {"id", false}, {"t", false}, {"b", true}, {"i", false}, {"u", false}, {"big \"dec\"|x", false}, {"bt", true}};

class Copy : public WindowTest {
protected:
  static void SetUpTestSuite() {
    Server.setUp(
        "ALTER DATABASE kv_copy CHARACTER SET utf8mb4;"
        "DROP DATABASE IF EXISTS kv_copy_into; CREATE DATABASE kv_copy_into CHARACTER SET utf8mb4;"
        "SET NAMES utf8mb4;"
        "CREATE TABLE kv_copy.hostile (id INT PRIMARY KEY, t VARCHAR(300) CHARACTER SET utf8mb4, b VARBINARY(300),"
        " i BIGINT, u BIGINT UNSIGNED, `big \"dec\"|x` DECIMAL(65,30), bt BIT(12));"
        "INSERT INTO kv_copy.hostile VALUES"
        " (1, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (2, 'NULL', X'', -9223372036854775808, 18446744073709551615,"
        "   99999999999999999999999999999999999.999999999999999999999999999999, b'0'),"
        " (3, '', X'00', 9223372036854775807, 0,"
        "   -99999999999999999999999999999999999.999999999999999999999999999999, b'111111111111'),"
        " (4, 'tab\\there\\t', X'FF', 0, 9007199254740993, 0.000000000000000000000000000001, b'101010101010'),"
        " (5, 'crlf\\r\\nand cr\\ronly lf\\nend\\r\\n', X'0D0A', 9007199254740992, 9007199254740992, -0.5, b'1'),"
        " (6, 'say \"hi\", it''s \"\"', X'22', -9007199254740993, 1, 12345678901234567890.5, NULL),"
        " (7, 'back\\\\slash \\\\0 \\\\n \\\\', X'5C', -1, 2, 1, NULL),"
        " (8, '\xF0\x9F\x98\x80 Z\xC3\xBCrich \xE2\x9C\x93 \xE2\x80\xA8', X'F09F9880', 1, 3, 2, NULL),"
        " (9, CONCAT('a', CHAR(0), 'b', CHAR(0)), X'610062', 2, 4, 3, NULL),"
        " (10, '| pipe | and \\\\| and ---', X'7C', 3, 5, 4, NULL),"
        " (11, CONCAT(CHAR(26), ' spaces ', CHAR(1), CHAR(31), CHAR(127)), X'1A', 4, 6, 5, NULL),"
        " (12, '{\"a\": [1, 2], \"b\": null}', X'7B7D', 5, 7, 6, NULL),"
        " (13, '  ', X'20', 6, 8, 7, NULL);"
        "INSERT INTO kv_copy.hostile SELECT 14, 'every byte',"
        " UNHEX(GROUP_CONCAT(LPAD(HEX(seq), 2, '0') ORDER BY seq SEPARATOR '')), NULL, NULL, NULL, NULL"
        " FROM kv_copy.seq_0_to_255;");
  }
  static void TearDownTestSuite() {
    Server.tearDown();
    TestDb::exec("DROP DATABASE IF EXISTS kv_copy_into;");
  }

  void open() {
    if (!Module1::IsConnected) logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    click(tableNode("kv_copy", "hostile"));
    ASSERT_EQ(grid()->rowCount(), 14);
    ASSERT_EQ(grid()->columnCount(), int(Columns.size()));
  }

  // The server's bytes of a row of `table` (by id), each column's HEX(), or
  // nullopt for NULL.
  static std::vector<HexField> serverRow(const std::string &table, int id) {
    std::string select = "SELECT CONCAT_WS(','";
    for (const auto &[name, bytes] : Columns)
      select += ", IFNULL(HEX(CONCAT(" + Statements::QuotedIdentifier(QString::fromStdString(name)).toStdString() +
                ")), 'N')";  // CONCAT: a BIT's bytes, not its number
    select += ") FROM " + table + " WHERE id = " + std::to_string(id);
    std::vector<HexField> fields;
    for (const QString &f : QString::fromStdString(TestDb::scalar(select)).split(u','))
      fields.push_back(f == "N" ? HexField() : HexField(f.toStdString()));
    return fields;
  }

  // What a reader of `form` gives for a field the server holds as `hex`.
  static HexField expected(const char *form, const HexField &hex, bool bytes) {
    const std::string name = form;
    if (!hex) {
      if (name == "json") return {};
      return gridtest::hexOf(name == "csv" ? "" : "NULL");
    }
    if (bytes) return gridtest::hexOf(hex->empty() ? "" : "0x" + *hex);
    if (name != "markdown") return hex;
    // A Markdown table writes every line break as <br>, read back as LF.
    QByteArray text = QByteArray::fromHex(QByteArray::fromStdString(*hex));
    text.replace("\r\n", "\n").replace('\r', '\n');
    return gridtest::hexOf(text.toStdString());
  }
};

TEST_F(Copy, EveryFormReadsBackAsTheServersValues) {
  open();
  // The rows in a shown order of a sort, a selection of them out of order
  // given in that order: the text follows the order given.
  grid()->sort(0, Qt::DescendingOrder);
  std::vector<int> rows;
  for (int r = 0; r < grid()->rowCount(); ++r) rows.push_back((r * 5) % grid()->rowCount());
  const struct {
    const char *name;
    RowFormat format;
  } forms[] = {{"tsv", RowFormat::Tsv}, {"csv", RowFormat::Csv}, {"markdown", RowFormat::Markdown}, {"json", RowFormat::Json}};
  for (const auto &form : forms) {
    SCOPED_TRACE(form.name);
    toolkit::RowWriterOptions options;
    options.columnNames = true;
    const std::string text =
        toolkit::rowsText(*grid(), RowList{rows.data(), rows.size()}, form.format, options).toStdString();
    const HexRows read = readBack(form.name, text);
    ASSERT_EQ(read.size(), rows.size()) << text.substr(0, 2000);
    for (size_t k = 0; k < rows.size(); ++k) {
      const int id = grid()->cellText(rows[k], 0).toInt();
      SCOPED_TRACE("id " + std::to_string(id));
      const std::vector<HexField> server = serverRow("kv_copy.hostile", id);
      ASSERT_EQ(read[k].size(), Columns.size());
      for (size_t c = 0; c < Columns.size(); ++c) {
        const HexField want = expected(form.name, server[c], Columns[c].second);
        EXPECT_EQ(read[k][c], want) << "column " << Columns[c].first;
      }
    }
  }
}

// JSON: integers a double holds exactly are numbers; larger ones and
// decimals are the server's text.
TEST_F(Copy, JsonNumbersAreNumbersOnlyWhereExact) {
  open();
  const std::vector<int> rows = {3, 4, 5};  // ids 4, 5, 6
  const std::string json = toolkit::rowsText(*grid(), RowList{rows.data(), rows.size()}, RowFormat::Json).toStdString();
  EXPECT_NE(json.find("\"i\": 0, \"u\": \"9007199254740993\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"i\": 9007199254740992, \"u\": 9007199254740992"), std::string::npos) << json;
  EXPECT_NE(json.find("\"i\": \"-9007199254740993\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"big \\\"dec\\\"|x\": \"-0.500000000000000000000000000000\""), std::string::npos) << json;
}

TEST_F(Copy, InsertsReplayedIntoAnEmptyCopyGiveTheSameRows) {
  open();
  grid()->sort(3, Qt::AscendingOrder);  // any shown order: every row is there once
  TestDb::exec("DROP TABLE IF EXISTS kv_copy_into.hostile; CREATE TABLE kv_copy_into.hostile LIKE kv_copy.hostile;");
  toolkit::RowWriterOptions options;
  options.table = "hostile";
  const std::string inserts =
      toolkit::rowsText(*grid(), RowList{nullptr, size_t(grid()->rowCount())}, RowFormat::SqlInsert, options).toStdString();
  EXPECT_EQ(std::count(inserts.begin(), inserts.end(), '\n'), 14) << "one statement a line";
  // Bytes go as 0x hex, never raw: the statements are text a person can
  // paste, valid UTF-8, whatever the bytes.
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(strict.decode(QByteArray::fromStdString(inserts)));
  EXPECT_FALSE(strict.hasError()) << "the INSERTs are not valid UTF-8";
  EXPECT_NE(inserts.find(", 0x" + *serverRow("kv_copy.hostile", 14)[2] + ", NULL"), std::string::npos);
  TestDb::exec("SET NAMES utf8mb4; USE kv_copy_into; " + inserts);
  EXPECT_EQ(TestDb::scalar("SELECT COUNT(*) FROM kv_copy_into.hostile"), "14");
  for (int id = 1; id <= 14; ++id) {
    SCOPED_TRACE("id " + std::to_string(id));
    EXPECT_EQ(serverRow("kv_copy_into.hostile", id), serverRow("kv_copy.hostile", id));
  }
}

}  // namespace
