// The tree's refresh: F5 on the tree, or "Refresh" in its context menu,
// reads the databases and their tables again with the statements of a
// logon, and keeps the expanded nodes and the selection by name. Checked
// against the real server, whose general log tells what arrived.
#include <gmock/gmock.h>

#include <QAction>

#include "driver.h"

using namespace korvane::test;

namespace {

// The account is this fixture's own: the general log is filtered by this name, so statements run
// through TestDb to prepare the server don't count as the program's.
const char *const User = "kv_refresh";
const char *const Password = "refresh-pw";

class TreeRefresh : public WindowTest {
protected:
  // Runs before each test rather than once a suite, because the tests drop a table or a database
  // from what is created here.
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(TestDb::hasServer());
    TestDb::exec(
        "DROP DATABASE IF EXISTS kv_refresh; DROP DATABASE IF EXISTS kv_refresh_gone;"
        "CREATE DATABASE kv_refresh; CREATE TABLE kv_refresh.a (n INT); CREATE TABLE kv_refresh.b (n INT);"
        "CREATE DATABASE kv_refresh_gone; CREATE TABLE kv_refresh_gone.t (n INT);");
    // In a grant's database pattern "_" matches any one character, so it is escaped, while "%"
    // lets the one grant cover both kv_refresh and kv_refresh_gone.
    makeUser(User, Password, "`kv\\_refresh%`.*");
    logStatements(true);
    logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    QCoreApplication::processEvents();
    messages.shown.clear();
  }
  // Also runs when an assertion in SetUp failed halfway, which is why the drops say IF EXISTS.
  void TearDown() override {
    WindowTest::TearDown();
    logStatements(false);
    TestDb::exec("DROP DATABASE IF EXISTS kv_refresh; DROP DATABASE IF EXISTS kv_refresh_gone;");
    dropUser(User);
  }

  // Sends statements from the query dialog, as a user would.
  void sendFromQueryDialog(std::initializer_list<const char *> statements) {
    for (const char *statement : statements) {
      frmQuery *q = openQuery();
      ASSERT_NE(q, nullptr);
      send(q, statement);
    }
    // An accepted statement without a result is echoed in a box; clearing these leaves a later
    // check for no messages to the refresh alone.
    messages.shown.clear();
  }

  static QStringList statementsReceived() { return statementsReceivedFrom(User); }

  // What a logon sends to read the tree now on the screen.
  QStringList statementsOfALogon() const {
    QStringList sent = {"show databases"};
    QTreeWidgetItem *root = tree()->node(1);
    for (int i = 0; root && i < root->childCount(); ++i)
      sent << "USE `" + root->child(i)->text(0) + "`"
           << "show tables";
    return sent;
  }

  QAction *refreshAction() const {
    for (QAction *a : tree()->actions())
      if (a->text() == "Refresh") return a;
    return nullptr;
  }
};

TEST_F(TreeRefresh, F5ReadsTheTreeAgainAndKeepsWhatWasExpandedAndSelected) {
  ASSERT_NE(tableNode("kv_refresh_gone", "t"), nullptr);
  databaseNode("kv_refresh")->setExpanded(true);
  tree()->setCurrentItem(tableNode("kv_refresh", "b"));
  sendFromQueryDialog({"CREATE TABLE kv_refresh.c (n INT)", "DROP DATABASE kv_refresh_gone"});
  // Must follow the dialog's statements: they arrive under the same user and would otherwise be
  // counted with the refresh's.
  TestDb::exec("TRUNCATE mysql.general_log;");

  QTest::keyClick(tree(), Qt::Key_F5);

  EXPECT_NE(tableNode("kv_refresh", "c"), nullptr) << "the new table is in the tree";
  EXPECT_EQ(databaseNode("kv_refresh_gone"), nullptr) << "the dropped database is gone";
  ASSERT_NE(databaseNode("kv_refresh"), nullptr);
  EXPECT_TRUE(databaseNode("kv_refresh")->isExpanded());
  EXPECT_EQ(tree()->currentItem(), tableNode("kv_refresh", "b"));
  EXPECT_TRUE(tableNode("kv_refresh", "b")->isSelected());
  EXPECT_EQ(statementsReceived(), statementsOfALogon());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TreeRefresh, TheContextMenusRefreshDropsASelectionWhoseNodeIsGone) {
  ASSERT_NE(refreshAction(), nullptr);
  EXPECT_EQ(tree()->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(refreshAction()->shortcut(), QKeySequence(Qt::Key_F5));
  tree()->setCurrentItem(tableNode("kv_refresh", "a"));  // shows it: its database opens
  databaseNode("kv_refresh_gone")->setExpanded(true);
  // Has to come after setCurrentItem, which opens this database. The two databases now differ, so
  // a refresh that expanded all nodes or none would fail one of the last two checks.
  databaseNode("kv_refresh")->setExpanded(false);
  sendFromQueryDialog({"DROP TABLE kv_refresh.a"});

  refreshAction()->trigger();

  EXPECT_EQ(tableNode("kv_refresh", "a"), nullptr);
  EXPECT_TRUE(tree()->selectedItems().isEmpty()) << "no other node is chosen in its place";
  EXPECT_TRUE(databaseNode("kv_refresh_gone")->isExpanded());
  EXPECT_FALSE(databaseNode("kv_refresh")->isExpanded());
}

TEST_F(TreeRefresh, AfterDisconnectARefreshSendsNothingAndKeepsTheTree) {
  const int nodes = tree()->nodeCount();
  controls(*main).mnuDisconnect->trigger();
  // Empties the log of the logon made in SetUp, so that any entry found below was sent by F5.
  TestDb::exec("TRUNCATE mysql.general_log;");
  QTest::keyClick(tree(), Qt::Key_F5);
  EXPECT_EQ(tree()->nodeCount(), nodes);
  EXPECT_TRUE(statementsReceived().isEmpty());
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
