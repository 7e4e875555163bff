// Names and values a server may hold that are hostile to a careless
// client: quotes, statement separators, comment markers, UTF-8, names as
// long as the server allows, cells with control characters, zero bytes,
// 4-byte UTF-8 and 8 MiB. Each is shown exactly and none changes what a
// statement does.
#include <QFont>

#include "driver.h"

using namespace korvane::test;

namespace {

const QString HostileDb = QStringLiteral("kvh`db'; --\"");
// Names as long as the server allows (64 characters), and UTF-8 names
// longer in bytes than the buffers they are read through (85 for database
// names, 77 for table names).
const QString LongName = QStringLiteral("kvh_") + QString(60, u'l');
const QString WideDbName = QString(u'\u65e5').repeated(29);     // 87 bytes
const QString WideTableName = QString(u'\u672c').repeated(26);  // 78 bytes

// Tables of the hostile database: name and the one value its row holds.
const std::vector<std::pair<QString, QString>> HostileTables = {
    {"x`; DROP TABLE kvh_safe.victim; --", "backquote"},
    {"semi;colon", "semicolon"},
    {"it's \"quoted\"", "quotes"},
    {"with space", "space"},
    {"--dash", "dash"},
    {"ünï_ćødé_日本", "utf8"},
    {LongName, "long"},
    {WideTableName, "wide"},
};

QString quoted(const QString &name) { return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`'; }

class Hostile : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TestDb::hasServer());
    QString sql =
        "DROP DATABASE IF EXISTS kvh_safe; CREATE DATABASE kvh_safe;"
        "CREATE TABLE kvh_safe.victim (n INT); INSERT INTO kvh_safe.victim VALUES (1);"
        "DROP DATABASE IF EXISTS " +
        quoted(HostileDb) + "; CREATE DATABASE " + quoted(HostileDb) + " CHARACTER SET utf8mb4;";
    for (const auto &[table, value] : HostileTables)
      sql += "CREATE TABLE " + quoted(HostileDb) + "." + quoted(table) + " (v VARCHAR(20));" + "INSERT INTO " +
             quoted(HostileDb) + "." + quoted(table) + " VALUES ('" + value + "');";
    for (const QString &db : {LongName, WideDbName})
      sql += "DROP DATABASE IF EXISTS " + quoted(db) + "; CREATE DATABASE " + quoted(db) + ";" + "CREATE TABLE " +
             quoted(db) + ".t (v INT); INSERT INTO " + quoted(db) + ".t VALUES (64);";
    sql +=
        "CREATE TABLE kvh_safe.cells (id INT PRIMARY KEY, v LONGTEXT CHARACTER SET utf8mb4 NULL);"
        "INSERT INTO kvh_safe.cells VALUES (1, 'a\\tb'), (2, 'line1\\nline2\\r\\n'), (3, CONCAT('ab', CHAR(0), 'cd')),"
        " (4, '\U0001F642\U0001F680'), (5, REPEAT('z', 8 * 1024 * 1024)), (6, NULL), (7, '');";
    TestDb::exec(sql.toStdString());
  }
  static void TearDownTestSuite() {
    TestDb::exec(("DROP DATABASE IF EXISTS kvh_safe; DROP DATABASE IF EXISTS " + quoted(HostileDb) +
                  "; DROP DATABASE IF EXISTS " + quoted(LongName) + "; DROP DATABASE IF EXISTS " + quoted(WideDbName) +
                  ";")
                     .toStdString());
  }
};

TEST_F(Hostile, NamesAreShownExactlyAndQuotedInEveryStatement) {
  logonAsTestUser();
  ASSERT_TRUE(Module1::IsConnected);
  ASSERT_NE(databaseNode(HostileDb), nullptr);
  ASSERT_NE(tableNode(LongName, "t"), nullptr) << "a 64-character database name arrives whole";
  ASSERT_NE(tableNode(WideDbName, "t"), nullptr) << "an 87-byte database name arrives whole";
  EXPECT_EQ(databaseNode(HostileDb)->childCount(), int(HostileTables.size()));

  for (const auto &[table, value] : HostileTables) {
    SCOPED_TRACE(table.toStdString());
    [&] {
      QTreeWidgetItem *node = tableNode(HostileDb, table);
      ASSERT_NE(node, nullptr) << "the table name arrives whole";
      click(node);
      EXPECT_EQ(headers(), QStringList({"v"}));
      ASSERT_EQ(grid()->rowCount(), 1);
      EXPECT_EQ(row(0), QStringList({value}));
    }();
  }
  for (const QString &db : {LongName, WideDbName}) {
    click(tableNode(db, "t"));
    EXPECT_EQ(row(0), QStringList({"64"}));
  }
  EXPECT_EQ(TestDb::scalar("SELECT COUNT(*) FROM kvh_safe.victim"), "1") << "no name ran as a statement";
}

TEST_F(Hostile, CellsAreShownAsTheServerSentThem) {
  logonAsTestUser();
  click(tableNode("kvh_safe", "cells"));
  ASSERT_EQ(grid()->rowCount(), 7);
  const QStringList expected = {
      "a\tb",
      "line1\nline2\r\n",
      QString::fromUtf8("ab\0cd", 5),  // kept whole; the row shows "ab"
      QString::fromUtf8("\xF0\x9F\x99\x82\xF0\x9F\x9A\x80"),
      QString(8 * 1024 * 1024, u'z'),
      "NULL",
      "",
  };
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(grid()->cellText(r, 1), expected[r]) << "row " << r + 1;
    EXPECT_EQ(grid()->holdsZeroBytes(r, 1), r == 2) << "row " << r + 1;
  }
  const QModelIndex zeros = grid()->index(2, 1);
  EXPECT_EQ(grid()->data(zeros, Qt::DisplayRole).toString(), "ab") << "shown up to the zero byte";
  EXPECT_EQ(grid()->data(zeros, Qt::ToolTipRole).toString(), toolkit::ZeroBytesToolTip);
  EXPECT_TRUE(grid()->data(zeros, Qt::FontRole).value<QFont>().underline());
}

TEST_F(Hostile, EmptyAndHugeStatementsFromTheQueryDialog) {
  logonAsTestUser();
  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);

  QTest::keyClick(q->txtQuery, Qt::Key_Return);  // nothing typed: an empty statement
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Your Query is not send successful !");

  // A statement of 1 MiB, typed (pasted) whole and sent with Enter.
  const QString big =
      "SELECT LENGTH('" + QString(1024 * 1024, u'q') + "') AS n, 'x`; DROP TABLE kvh_safe.victim; --' AS s";
  q->txtQuery->setText(big);
  ASSERT_EQ(q->txtQuery->text(), big) << "the query box keeps a long statement whole";
  QTest::keyClick(q->txtQuery, Qt::Key_Return);
  EXPECT_EQ(messages.shown.size(), 1u);
  ASSERT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList({"1048576", "x`; DROP TABLE kvh_safe.victim; --"}));
  ASSERT_EQ(q->Combo1->count(), 1);
  EXPECT_EQ(q->Combo1->itemText(0), big);
  EXPECT_EQ(TestDb::scalar("SELECT COUNT(*) FROM kvh_safe.victim"), "1");
}

}  // namespace
