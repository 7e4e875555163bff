// Drives Korvane's windows the way a person does, against a real server:
// a main window per test, the logon dialog filled and pressed, tree nodes
// clicked, statements sent from the query dialog. Message boxes are
// answered here and kept; the end of the program is only counted.
#pragma once

#include <gtest/gtest.h>
#include <quarvo.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <deque>

#include "forms/frmLogon.h"
#include "forms/frmMain_controls.h"
#include "forms/frmPercent.h"
#include "forms/frmQuery.h"
#include "qtprint.h"
#include "state/module1.h"
#include "testenv.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

namespace korvane::test {

using toolkit::MsgBoxRequest;
using toolkit::MsgButtons;
using toolkit::MsgIcon;
using toolkit::MsgResult;

// Makes database `db` afresh, with one table `table` whose column n holds
// 1 to `rows` (the server's sequence engine gives the numbers).
inline void makeNumbersDatabase(const std::string &db, const std::string &table, int rows) {
  TestDb::exec("DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db + "; CREATE TABLE " + db + "." + table +
               " (n INT); INSERT INTO " + db + "." + table + " SELECT seq FROM " + db + ".seq_1_to_" +
               std::to_string(rows) + ";");
}

// Answers message boxes and keeps what they said.
struct MessageLog {
  std::vector<MsgBoxRequest> shown;
  std::deque<MsgResult> answers;  // default: OK, or No for a Yes/No box

  void install() {
    toolkit::setMsgBoxResponder([this](const MsgBoxRequest &r) {
      shown.push_back(r);
      if (!answers.empty()) {
        MsgResult a = answers.front();
        answers.pop_front();
        return a;
      }
      return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::OK;
    });
  }
  std::vector<QString> prompts() const {
    std::vector<QString> p;
    for (const auto &r : shown) p.push_back(r.prompt);
    return p;
  }
};

// Makes `user`@127.0.0.1 afresh with `password`, with all rights on
// `grantOn` (a GRANT's level, such as "db.*") unless that is empty.
inline void makeUser(const std::string &user, const std::string &password, const std::string &grantOn = {}) {
  const std::string account = "'" + user + "'@'127.0.0.1'";
  TestDb::exec("DROP USER IF EXISTS " + account + "; CREATE USER " + account + " IDENTIFIED BY '" + password + "';" +
               (grantOn.empty() ? "" : "GRANT ALL ON " + grantOn + " TO " + account + ";"));
}
inline void dropUser(const std::string &user) { TestDb::exec("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'"); }

// The server's general log, written to its table, on or off: what
// statementsReceivedFrom reads.
inline void logStatements(bool on) {
  TestDb::exec(on ? "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1;" : "SET GLOBAL general_log = 0;");
}

// What most server suites set up once and undo at their end: database
// `database` afresh, whose tables `makeTables` makes (statements that name
// the database); `user` with `password` and all rights on it; the general
// log on, unless `logged` is false. A suite declares one and calls setUp
// from its SetUpTestSuite, tearDown from its TearDownTestSuite.
struct ServerSuite {
  std::string database, user, password;
  bool logged = true;

  void setUp(const std::string &makeTables = {}) const {
    ASSERT_TRUE(TestDb::hasServer());
    TestDb::exec("DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " + database + ";");
    if (!makeTables.empty()) TestDb::exec(makeTables);
    makeUser(user, password, database + ".*");
    if (logged) logStatements(true);
  }
  void tearDown() const {
    if (logged) logStatements(false);
    TestDb::exec("DROP DATABASE IF EXISTS " + database + ";");
    dropUser(user);
  }
};

// The statements the server received from `user`'s connections since
// mysql.general_log was last emptied, in order (the log keeps them without
// their closing semicolon). The log must be on, written to its table.
inline QStringList statementsReceivedFrom(const std::string &user) {
  const std::string all = TestDb::scalar(
      "SELECT GROUP_CONCAT(CONVERT(argument USING utf8mb4) ORDER BY event_time SEPARATOR '\\n') "
      "FROM mysql.general_log WHERE command_type = 'Query' AND user_host LIKE '" +
      user + "[%'");
  return QString::fromStdString(all).split(u'\n', Qt::SkipEmptyParts);
}

class WindowTest : public testing::Test {
protected:
  void SetUp() override {
    messages.install();
    toolkit::setEndProgramHook([this] { ++programEnds; });
    main = new frmMain;
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  }

  void TearDown() override {
    backToStart();
    delete main;
    toolkit::setMsgBoxResponder({});
    toolkit::setEndProgramHook({});
  }

  // Leaves the bridge as a fresh start would find it, with no dialog loaded.
  void backToStart() {
    Q_FreeMe();
    Q_fnClose();
    Module1::IsConnected = false;
    delete frmLogon::loaded();
    delete frmQuery::loaded();
    toolkit::destroyUnloadedWindows();
  }

  // Opens the logon dialog from the menu, types into it and presses Connect.
  void logon(const QString &host, const QString &user, const QString &password) {
    controls(*main).mnumnuLogonmnuConnect->trigger();
    frmLogon *dialog = frmLogon::loaded();
    ASSERT_NE(dialog, nullptr);
    for (auto [box, text] :
         {std::pair{dialog->txtHost, host}, {dialog->txtUser, user}, {dialog->txtPasswd, password}}) {
      box->selectAll();
      QTest::keyClick(box, Qt::Key_Delete);
      QTest::keyClicks(box, text);
    }
    QTest::mouseClick(dialog->CmdConnect, Qt::LeftButton);
  }
  void logonAsTestUser(const QString &host = QStringLiteral("127.0.0.1")) {
    logon(host, QString::fromStdString(TestDb::user()), QString::fromStdString(TestDb::password()));
  }

  toolkit::TreeViewControl *tree() const { return controls(*main).Tree; }

  QTreeWidgetItem *databaseNode(const QString &name) const {
    QTreeWidgetItem *root = tree()->node(1);
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(0) == name) return root->child(i);
    return nullptr;
  }
  QTreeWidgetItem *tableNode(const QString &database, const QString &table) const {
    QTreeWidgetItem *db = databaseNode(database);
    for (int i = 0; db && i < db->childCount(); ++i)
      if (db->child(i)->text(0) == table) return db->child(i);
    return nullptr;
  }

  // Clicks a node the way a person does: makes it visible, then clicks it.
  void click(QTreeWidgetItem *node) {
    ASSERT_NE(node, nullptr);
    tree()->ensureVisible(node);
    const QRect r = tree()->visualItemRect(node);
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
  }

  toolkit::GridModel *grid() const { return controls(*main).ListView->model(); }
  QStringList headers() const {
    QStringList h;
    for (int c = 0; c < grid()->columnCount(); ++c) h << grid()->columnText(c);
    return h;
  }
  QStringList row(int r) const {
    QStringList cells;
    for (int c = 0; c < grid()->columnCount(); ++c) cells << grid()->cellText(r, c);
    return cells;
  }

  frmQuery *openQuery() {
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    frmQuery *q = frmQuery::loaded();
    if (!q) {  // the shortcut needs an active window; the menu item is the same action
      controls(*main).mnuSndQuery->trigger();
      q = frmQuery::loaded();
    }
    return q;
  }
  void send(frmQuery *q, const QString &statement, bool withEnter = false) {
    QTest::keyClicks(q->txtQuery, statement);
    if (withEnter) QTest::keyClick(q->txtQuery, Qt::Key_Return);
    else QTest::mouseClick(q->CmdSend, Qt::LeftButton);
  }

  MessageLog messages;
  int programEnds = 0;
  frmMain *main = nullptr;
};

}  // namespace korvane::test
