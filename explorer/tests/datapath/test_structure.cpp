// A table's own structure from the tree's context menu, against the real
// server: Show structure (its columns and indexes, the statements sent one
// at a time), Show CREATE TABLE (the server's own text, foreign keys and
// index comments included), a refusal with the server's reason; the status
// bar after a fill.
#include <QRegularExpression>

#include "driver.h"
#include "forms/structureview.h"
#include "toolkit/cellviewer.h"

using namespace korvane::test;

namespace {

// Triggers the main window's menu items on tables of a live server and checks which statements
// arrived, what the opened window holds and which message boxes came up. The tables are created
// once and shared by the tests, so the test that drops one puts it back. Each test begins with
// choose(), which logs on if needed and makes a table's node current; opened() then finds the
// window that a menu item made. Filling the grid takes a click on the node instead, as the last
// test does.
const char *const User = "kv_struct";
const char *const Password = "struct-pw";
const ServerSuite Server{.database = "kv_struct", .user = User, .password = Password, .logged = false};

class Structure : public WindowTest {
protected:
  static void SetUpTestSuite() {
    // shops comes first because the foreign key to_shop refers to it. The second table's name
    // holds a space and a backtick, which SQL writes doubled, so a name quoted carelessly would
    // fail.
    Server.setUp(
        "ALTER DATABASE kv_struct CHARACTER SET utf8mb4;"
        "CREATE TABLE kv_struct.shops (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL COMMENT 'what it is called');"
        "CREATE TABLE kv_struct.`odd ``name` (id INT AUTO_INCREMENT PRIMARY KEY, shop INT, price DECIMAL(9,2)"
        " DEFAULT 1.50, note TEXT, KEY by_shop (shop, price) COMMENT 'for the shop pages',"
        " CONSTRAINT to_shop FOREIGN KEY (shop) REFERENCES kv_struct.shops (id)) COMMENT 'items on sale';"
        "CREATE TABLE kv_struct.gone (id INT);"
        "INSERT INTO kv_struct.shops VALUES (1, 'a'), (2, 'b'), (3, 'c');");
  }
  static void TearDownTestSuite() { Server.tearDown(); }

  // Logs on and makes the table's node current, as a right click does.
  void choose(const char *table) {
    if (!Module1::IsConnected) logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    QTreeWidgetItem *node = tableNode("kv_struct", table);
    ASSERT_NE(node, nullptr);
    tree()->setCurrentItem(node);
  }
  template <class W>
  W *opened() const {
    const QList<W *> all = main->findChildren<W *>();
    // The last match is taken as the newest window; null means there is none, which the refusal
    // test relies on.
    return all.isEmpty() ? nullptr : all.last();
  }
};

TEST_F(Structure, ShowStructureGivesTheColumnsAndIndexesOneStatementAtATime) {
  choose("odd `name");
  EXPECT_TRUE(controls(*main).mnuShowStructure->isEnabled());
  logStatements(true);
  // Emptied after logging is switched on and just before the menu item, so that nothing logged
  // earlier enters the comparison.
  TestDb::exec("TRUNCATE mysql.general_log");
  controls(*main).mnuShowStructure->trigger();
  logStatements(false);
  EXPECT_EQ(statementsReceivedFrom(User),
            QStringList({"SHOW FULL COLUMNS FROM `odd ``name` FROM `kv_struct`",
                         "SHOW INDEX FROM `odd ``name` FROM `kv_struct`"}));
  auto *window = opened<StructureWindow>();
  ASSERT_NE(window, nullptr);
  const toolkit::GridModel *columns = window->columns()->model();
  ASSERT_EQ(columns->rowCount(), 4);
  EXPECT_EQ(columns->columnText(0), "Field");
  QStringList names, types;
  for (int r = 0; r < 4; ++r) names << columns->cellText(r, 0), types << columns->cellText(r, 1);
  EXPECT_EQ(names, QStringList({"id", "shop", "price", "note"}));
  EXPECT_EQ(types, QStringList({"int(11)", "int(11)", "decimal(9,2)", "text"}));
  const toolkit::GridModel *indexes = window->indexes()->model();
  // SHOW INDEX gives a row per indexed column: id for PRIMARY, then shop and price for by_shop, 1
  // + 2 = 3. The foreign key adds none, as by_shop already starts with shop.
  EXPECT_EQ(indexes->rowCount(), 3) << "PRIMARY, and by_shop over two columns";
  QStringList keys;
  for (int r = 0; r < indexes->rowCount(); ++r) keys << indexes->cellText(r, 2);
  EXPECT_EQ(keys, QStringList({"PRIMARY", "by_shop", "by_shop"}));
  delete window;

  // Not on a database node.
  tree()->setCurrentItem(databaseNode("kv_struct"));
  EXPECT_FALSE(controls(*main).mnuShowStructure->isEnabled());
  EXPECT_FALSE(controls(*main).mnuShowCreateTable->isEnabled());
}

TEST_F(Structure, ShowCreateTableShowsTheServersOwnText) {
  choose("odd `name");
  controls(*main).mnuShowCreateTable->trigger();
  auto *viewer = opened<toolkit::CellViewer>();
  ASSERT_NE(viewer, nullptr);
  const QString text = viewer->value();
  EXPECT_TRUE(text.startsWith("CREATE TABLE `odd ``name` (")) << text.toStdString();
  for (const char *part : {"KEY `by_shop` (`shop`,`price`) COMMENT 'for the shop pages'",
                           "CONSTRAINT `to_shop` FOREIGN KEY (`shop`) REFERENCES `shops` (`id`)",
                           "COMMENT='items on sale'", "`price` decimal(9,2) DEFAULT 1.50"})
    EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
  delete viewer;
}

TEST_F(Structure, ARefusalShowsTheServersReason) {
  choose("gone");
  // Dropped behind the program's back: the node is still current, so the menu items can be
  // triggered and the refusal comes from the server.
  TestDb::exec("DROP TABLE kv_struct.gone");
  messages.shown.clear();  // the logon's
  controls(*main).mnuShowStructure->trigger();
  controls(*main).mnuShowCreateTable->trigger();
  // One box per menu choice: a further box for SHOW INDEX, after SHOW FULL COLUMNS was refused,
  // would make this three.
  ASSERT_EQ(messages.shown.size(), 2u);
  for (const auto &box : messages.shown) {
    EXPECT_TRUE(box.prompt.contains("doesn't exist")) << box.prompt.toStdString();
    EXPECT_EQ(box.icon, MsgIcon::Critical);
  }
  EXPECT_TRUE(messages.shown[0].prompt.startsWith("The server refused SHOW FULL COLUMNS FROM `gone`"));
  EXPECT_TRUE(messages.shown[1].prompt.startsWith("The server refused SHOW CREATE TABLE `kv_struct`.`gone`"));
  EXPECT_EQ(opened<StructureWindow>(), nullptr);
  // Put back because the set-up runs once per suite, not once per test.
  TestDb::exec("CREATE TABLE kv_struct.gone (id INT)");
}

TEST_F(Structure, TheStatusBarTellsRowsColumnsAndTimes) {
  choose("shops");
  EXPECT_EQ(main->statusText(), "Status");
  click(tableNode("kv_struct", "shops"));
  const QRegularExpression said("^3 rows, 2 columns; server \\d+\\.\\d{3} s, fill \\d+\\.\\d{3} s$");
  EXPECT_TRUE(said.match(main->statusText()).hasMatch()) << main->statusText().toStdString();
  // A filter that keeps the first and the last row: how many are shown.
  const toolkit::RowBits keep = {0b101};
  // 0b101 sets bits 0 and 2, so row 1 is hidden: 2 rows shown, while the leading count stays 3.
  grid()->setFilter(&keep);
  EXPECT_TRUE(main->statusText().startsWith("3 rows (2 shown), 2 columns; server ")) << main->statusText().toStdString();
  grid()->setFilter(nullptr);
  EXPECT_TRUE(said.match(main->statusText()).hasMatch()) << main->statusText().toStdString();
  // A database node empties the grid: nothing to tell.
  click(databaseNode("kv_struct"));
  EXPECT_EQ(main->statusText(), "Status");
}

}  // namespace
