// Going on after the server went away: a lost link marks the tree's root,
// Reconnect (Ctrl+R, the tree's menu) logs on again with the last accepted
// logon and reads the tree again, and the password it keeps goes with
// Disconnect. Against the real server, whose general log tells what
// arrived.
#include <gmock/gmock.h>

#include <QDirIterator>
#include <QFile>
#include <QIcon>

#include "driver.h"

using namespace korvane::test;

namespace {

const char *const User = "kv_reconnect";
const char *const Password = "reconnect-pw-7Q";
const ServerSuite Server{"kv_reconnect", User, Password};

class Reconnect : public WindowTest {
protected:
  static void SetUpTestSuite() {
    Server.setUp(
        "CREATE TABLE kv_reconnect.t (n INT); INSERT INTO kv_reconnect.t VALUES (1), (2), (3);"
        "CREATE TABLE kv_reconnect.u (n INT);");
  }
  static void TearDownTestSuite() { Server.tearDown(); }

  // Logged on as the test's user: the statements of the logon, from the
  // server's log.
  QStringList logonAndTakeItsStatements() {
    TestDb::exec("TRUNCATE mysql.general_log;");
    logon("127.0.0.1", User, Password);
    EXPECT_TRUE(Module1::IsConnected);
    const QStringList logonStatements = statementsReceivedFrom(User);
    messages.shown.clear();
    TestDb::exec("TRUNCATE mysql.general_log;");
    return logonStatements;
  }

  static void killKorvanesConnection() {
    const std::string id =
        TestDb::scalar(std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '") + User + "'");
    ASSERT_FALSE(id.empty());
    TestDb::exec("KILL CONNECTION " + id);
  }

  bool rootMarked() const { return main->linkMarkedLost(); }
  QString rootToolTip() const { return tree()->node(1) ? tree()->node(1)->toolTip(0) : QString(); }
};

TEST_F(Reconnect, AKilledConnectionIsShownAndCtrlRBringsTheTableBack) {
  const QStringList logonStatements = logonAndTakeItsStatements();
  ASSERT_FALSE(logonStatements.isEmpty());
  QTreeWidgetItem *t = tableNode("kv_reconnect", "t");
  click(t);
  ASSERT_EQ(grid()->rowCount(), 3);
  EXPECT_FALSE(rootMarked());

  killKorvanesConnection();
  // The table opens empty, without a box, and the root says why.
  click(tableNode("kv_reconnect", "t"));
  EXPECT_EQ(grid()->rowCount(), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(rootMarked());
  EXPECT_THAT(rootToolTip().toStdString(), testing::HasSubstr("Ctrl+R reconnects"));
  EXPECT_THAT(rootToolTip().toStdString(), testing::HasSubstr("The connection to 127.0.0.1 was lost"));

  // F5 says what it said, and the root stays marked.
  QTest::keyClick(tree(), Qt::Key_F5);
  EXPECT_EQ(messages.prompts(), std::vector<QString>({"Your Query is not send successful !"}));
  EXPECT_TRUE(rootMarked());
  messages.shown.clear();

  // Ctrl+R: the logon's statements again and nothing else, no box, the
  // mark gone, the database still expanded and the table still selected.
  TestDb::exec("TRUNCATE mysql.general_log;");
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QTest::keyClick(main, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(Module1::IsConnected);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(statementsReceivedFrom(User), logonStatements);
  EXPECT_FALSE(rootMarked());
  EXPECT_TRUE(rootToolTip().isEmpty());
  QTreeWidgetItem *db = databaseNode("kv_reconnect");
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->isExpanded());
  ASSERT_NE(tree()->currentItem(), nullptr);
  EXPECT_EQ(tree()->currentItem(), tableNode("kv_reconnect", "t"));
  EXPECT_TRUE(tree()->currentItem()->isSelected());

  click(tableNode("kv_reconnect", "t"));
  ASSERT_EQ(grid()->rowCount(), 3);
  EXPECT_EQ(row(0), QStringList({"1"}));
}

TEST_F(Reconnect, ARefusedReconnectSaysWhyAndALaterOneTriesAgain) {
  logonAndTakeItsStatements();
  TestDb::exec(std::string("ALTER USER '") + User + "'@'127.0.0.1' IDENTIFIED BY 'changed-pw'");
  controls(*main).mnuReconnect->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "ERROR: You can't connect to 127.0.0.1");
  EXPECT_EQ(messages.shown[0].title, "FSsss!Nu merge ...");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
  EXPECT_THAT(messages.shown[0].detail.toStdString(), testing::HasSubstr("Access denied for user 'kv_reconnect'"));
  EXPECT_FALSE(Module1::IsConnected) << "says what is true";

  TestDb::exec(std::string("ALTER USER '") + User + "'@'127.0.0.1' IDENTIFIED BY '" + Password + "'");
  messages.shown.clear();
  controls(*main).mnuReconnect->trigger();
  EXPECT_TRUE(Module1::IsConnected);
  EXPECT_TRUE(messages.shown.empty());
  click(tableNode("kv_reconnect", "t"));
  EXPECT_EQ(grid()->rowCount(), 3);
}

// Disconnect marks the root as not connected, in a look of its own (not
// the lost link's) with a tooltip that says so and how to log on; a lost
// link's mark gives way to it, and the next logon's tree has neither.
TEST_F(Reconnect, DisconnectMarksTheRootAsNotConnectedUntilTheNextLogon) {
  logonAndTakeItsStatements();
  killKorvanesConnection();
  click(tableNode("kv_reconnect", "t"));
  ASSERT_TRUE(rootMarked());
  QTreeWidgetItem *root = tree()->node(1);
  const QFont lostFont = root->font(0);
  const QIcon lostIcon = root->icon(0);

  controls(*main).mnuDisconnect->trigger();
  root = tree()->node(1);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(main->markedDisconnected());
  EXPECT_FALSE(rootMarked()) << "the lost link's mark gave way";
  EXPECT_EQ(rootToolTip(), QString::fromUtf8("Not connected to 127.0.0.1: disconnected.\nLogon \u203a Connect logs on."));
  EXPECT_TRUE(root->font(0).strikeOut());
  EXPECT_NE(root->font(0), lostFont) << "a look of its own";
  EXPECT_TRUE(root->icon(0).isNull() && !lostIcon.isNull()) << "no warning sign";
  EXPECT_EQ(root->foreground(0).color(), tree()->palette().color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(root->text(0), "127.0.0.1") << "the tree stays as it was";
  EXPECT_NE(tableNode("kv_reconnect", "t"), nullptr);
  // A table opened now shows an empty grid, and the mark stays as it is.
  click(tableNode("kv_reconnect", "t"));
  EXPECT_TRUE(main->markedDisconnected());

  // Disconnected without a lost link first: the same mark.
  logonAndTakeItsStatements();
  EXPECT_FALSE(main->markedDisconnected()) << "the next logon's tree has no mark";
  EXPECT_TRUE(rootToolTip().isEmpty());
  EXPECT_FALSE(tree()->node(1)->font(0).strikeOut());
  controls(*main).mnuDisconnect->trigger();
  EXPECT_TRUE(main->markedDisconnected());
  logonAndTakeItsStatements();
  EXPECT_FALSE(main->markedDisconnected());
  EXPECT_FALSE(rootMarked());
}

// After Disconnect nothing is kept: Ctrl+R sends nothing, and the password
// is in no file under the program's home.
TEST_F(Reconnect, AfterDisconnectNothingIsKeptAndCtrlRDoesNothing) {
  controls(*main).mnuReconnect->trigger();  // never logged on
  EXPECT_TRUE(messages.shown.empty());

  logonAndTakeItsStatements();
  EXPECT_EQ(Module1::LastLogon.password, QByteArray(Password));
  killKorvanesConnection();
  click(tableNode("kv_reconnect", "t"));
  ASSERT_TRUE(rootMarked());

  controls(*main).mnuDisconnect->trigger();
  EXPECT_FALSE(rootMarked()) << "Disconnect clears the lost link's mark";
  EXPECT_FALSE(Module1::LastLogon.kept());
  EXPECT_TRUE(Module1::LastLogon.password.isEmpty());
  EXPECT_TRUE(Module1::LastLogon.user.isEmpty());

  TestDb::exec("TRUNCATE mysql.general_log;");
  controls(*main).mnuReconnect->trigger();
  EXPECT_FALSE(Module1::IsConnected);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(statementsReceivedFrom(User).isEmpty()) << "nothing sent";

  main->close();  // the settings written as at the end of a run
  for (QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       files.hasNext();) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    EXPECT_FALSE(file.readAll().contains(Password)) << file.fileName().toStdString();
  }
}

}  // namespace
