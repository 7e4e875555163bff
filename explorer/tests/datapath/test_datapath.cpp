// The explorer's data path against the real test server: logon, the
// database tree, the table browser, the grid with its progress pop-up, the
// query dialog, Disconnect and Exit.
#include <gmock/gmock.h>

#include <QApplication>

#include "driver.h"

using namespace korvane::test;

namespace {

// Each object here feeds a particular check: items mixes NULL, an empty string and a
// 5000-character cell, empty_one has columns but no rows, and the row counts of one, eight and
// many fix the percentages the progress test expects. The odd names need quoting, with the doubled
// backtick standing for a single one in the name. The database localhost can equal a typed host
// name, and kv_limited has rights on kv_shop alone. The leading drops let the script run again
// after a run that was cut short.
const char *const DataSql = R"SQL(
DROP DATABASE IF EXISTS kv_shop;
CREATE DATABASE kv_shop CHARACTER SET utf8mb4;
CREATE TABLE kv_shop.items (id INT PRIMARY KEY, name VARCHAR(40) NULL, price DECIMAL(8,2) NULL, note TEXT NULL);
INSERT INTO kv_shop.items VALUES (1, 'pen', 1.50, NULL), (2, NULL, 2.00, ''), (3, 'book', NULL, REPEAT('x', 5000));
CREATE TABLE kv_shop.empty_one (a INT, b VARCHAR(5), c DATE);
CREATE TABLE kv_shop.eight (n INT);
INSERT INTO kv_shop.eight SELECT seq FROM kv_shop.seq_1_to_8;
CREATE TABLE kv_shop.one (n INT);
INSERT INTO kv_shop.one VALUES (7);
CREATE TABLE kv_shop.many (n INT);
INSERT INTO kv_shop.many SELECT seq FROM kv_shop.seq_1_to_199;
DROP DATABASE IF EXISTS `kv odd``name`;
CREATE DATABASE `kv odd``name` CHARACTER SET utf8mb4;
CREATE TABLE `kv odd``name`.`t;--x` (v VARCHAR(10));
INSERT INTO `kv odd``name`.`t;--x` VALUES ('odd');
DROP DATABASE IF EXISTS `kv_ünï日本`;
CREATE DATABASE `kv_ünï日本` CHARACTER SET utf8mb4;
CREATE TABLE `kv_ünï日本`.`tåble` (w VARCHAR(10));
INSERT INTO `kv_ünï日本`.`tåble` VALUES ('ü');
DROP DATABASE IF EXISTS localhost;
CREATE DATABASE localhost;
CREATE TABLE localhost.t (n INT);
INSERT INTO localhost.t VALUES (5);
DROP USER IF EXISTS 'kv_limited'@'127.0.0.1';
CREATE USER 'kv_limited'@'127.0.0.1' IDENTIFIED BY 'limited-pw';
GRANT SELECT ON kv_shop.* TO 'kv_limited'@'127.0.0.1';
)SQL";

// Watches the progress pop-up from outside, as a person would see it: each
// time a window "Form1" is shown, and whether one is on screen holding its
// progress control (at 75, 150 twips, 6765 x 390).
class PopupWatch : public QObject {
public:
  // A filter on the application object sees the events of every widget, so the pop-up is noticed
  // although the code under test creates and destroys it itself.
  PopupWatch() { qApp->installEventFilter(this); }
  ~PopupWatch() override { qApp->removeEventFilter(this); }

  // Counts since construction; a test that clicks more than once sets it back to 0 before the
  // click it wants to measure.
  int shows = 0;

  // The expected rectangle is the twips position divided by 15 twips per pixel: 75 / 15 = 5, 150 /
  // 15 = 10, 6765 / 15 = 451 and 390 / 15 = 26. Searching direct children alone keeps a widget
  // nested inside the control, whose geometry has another origin, from matching.
  static bool onScreenWithItsControl() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() != "Form1" || !w->isVisible()) continue;
      for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && c->geometry() == QRect(5, 10, 451, 26)) return true;
    }
    return false;
  }
  // Visibility is not asked here, so a pop-up that was merely hidden still counts as existing.
  // That is what lets a test tell destroyed from hidden.
  static bool exists() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "Form1") return true;
    return false;
  }

protected:
  // Child widgets receive Show events as well, hence the isWindow test; the title must already be
  // set when the window is shown for it to count.
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto *w = static_cast<QWidget *>(o);
      if (w->isWindow() && w->windowTitle() == "Form1") ++shows;
    }
    // False passes the event on to its receiver. Returning true would swallow it and change the
    // behaviour being watched.
    return false;
  }
};

// The tables are made once for the whole suite and shared by the tests, so a test must leave them
// as it found them. A test that needs to drop or alter a database creates one of its own, as the
// kv_gone and a0Case tests do.
class DataPath : public WindowTest {
protected:
  static void SetUpTestSuite() {
    // A fatal failure leaves this function at once, so the script is not sent when there is no
    // server.
    ASSERT_TRUE(TestDb::hasServer());
    TestDb::exec(DataSql);
  }
  // Must name each database and the user that DataSql creates; dropping a database takes its
  // tables along.
  static void TearDownTestSuite() {
    TestDb::exec(
        "DROP DATABASE IF EXISTS kv_shop; DROP DATABASE IF EXISTS `kv odd``name`;"
        "DROP DATABASE IF EXISTS `kv_ünï日本`; DROP DATABASE IF EXISTS localhost; DROP USER IF EXISTS "
        "'kv_limited'@'127.0.0.1';");
  }

  // Logged on, kv_shop.one in the grid (kv_shop the current database), no
  // message recorded, then the query dialog opened.
  frmQuery *openQueryOnShop() {
    // The order matters. The click makes kv_shop the current database, so queries can name its
    // tables without a prefix, and leaves one row in the grid to compare against. The messages are
    // cleared after that because a successful logon records one itself.
    logonAsTestUser();
    click(tableNode("kv_shop", "one"));
    messages.shown.clear();
    return openQuery();
  }
};

// ---- Logon -----------------------------------------------------------------

TEST_F(DataPath, TheDialogsAsDesigned) {
  // The variable is needed just while the menu action opens the dialog. It is unset before the
  // first ASSERT, so a failure below cannot leave it set for later tests.
  qputenv("KORVANE_DEFAULT_LOGON_PASSWORD", "from-deployment");
  controls(*main).mnumnuLogonmnuConnect->trigger();
  qunsetenv("KORVANE_DEFAULT_LOGON_PASSWORD");
  frmLogon *logon = frmLogon::loaded();
  ASSERT_NE(logon, nullptr);
  EXPECT_EQ(logon->windowTitle(), "Login");
  EXPECT_EQ(toolkit::pixelsToTwips(logon->width()), 4680);
  EXPECT_EQ(toolkit::pixelsToTwips(logon->height()), 1710);
  // Positions and sizes are in twips, converted from whole pixels at 15 to the pixel, so 1275 is
  // 85 pixels and the float comparisons below are exact.
  struct Control {
    QWidget *widget;
    QString text;
    float left, top, width, height;
  };
  // This local hides the controls() helper for the rest of the test, so the main window's controls
  // can't be reached through that name below this point.
  const std::vector<Control> controls = {
      {logon->txtHost, "127.0.0.1", 1275, 75, 3315, 315},
      {logon->txtUser, "root", 1275, 450, 3315, 315},
      {logon->txtPasswd, "from-deployment", 1275, 825, 3315, 315},
      {logon->CmdConnect, "&Connect", 1275, 1275, 1365, 315},
      {logon->CmdCancel, "Canc&el", 3225, 1275, 1365, 315},
  };
  for (const Control &c : controls) {
    SCOPED_TRACE(c.text.toStdString());
    const auto *edit = qobject_cast<QLineEdit *>(c.widget);
    // What is not a line edit is taken to be a push button by an unchecked cast; a control of
    // another kind in the table would need its own branch. The text of a button is compared with
    // its & mnemonic mark included.
    EXPECT_EQ(edit ? edit->text() : static_cast<QPushButton *>(c.widget)->text(), c.text);
    EXPECT_EQ(toolkit::leftTw(c.widget), c.left);
    EXPECT_EQ(toolkit::topTw(c.widget), c.top);
    EXPECT_EQ(toolkit::widthTw(c.widget), c.width);
    EXPECT_EQ(toolkit::heightTw(c.widget), c.height);
  }
  EXPECT_EQ(logon->txtPasswd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(logon->txtPasswd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, logon->txtPasswd),
            '*');
  EXPECT_FALSE(logon->CmdConnect->isDefault() || logon->CmdConnect->autoDefault());
  EXPECT_FALSE(logon->CmdCancel->isDefault() || logon->CmdCancel->autoDefault());
  // Focus order: host, user, password, Connect, Cancel.
  auto nextTabStop = [](QWidget *w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  EXPECT_EQ(nextTabStop(logon->txtHost), logon->txtUser);
  EXPECT_EQ(nextTabStop(logon->txtUser), logon->txtPasswd);
  EXPECT_EQ(nextTabStop(logon->txtPasswd), logon->CmdConnect);
  EXPECT_EQ(nextTabStop(logon->CmdConnect), logon->CmdCancel);

  frmQuery *query = openQuery();
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->windowTitle(), "Send Quey");
  EXPECT_EQ(toolkit::pixelsToTwips(query->width()), 7530);
  EXPECT_EQ(toolkit::pixelsToTwips(query->height()), 1935);
  EXPECT_EQ(query->Frame1->title(), "History of Query");
  EXPECT_EQ(query->Combo1->parentWidget(), static_cast<QWidget *>(query->Frame1));
  EXPECT_TRUE(query->Combo1->isEditable());
  EXPECT_FALSE(query->CmdSend->isDefault() || query->CmdSend->autoDefault());

  frmPercent popup(main);
  EXPECT_EQ(popup.windowTitle(), "Form1");
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  // Qt::Tool is made of several bits that other window types share, so the type is masked out and
  // compared as a whole; a plain bit test would also accept some other types.
  EXPECT_EQ(popup.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "not in the taskbar";
  EXPECT_EQ(toolkit::pixelsToTwips(popup.width()), 6930);
  EXPECT_EQ(toolkit::pixelsToTwips(popup.height()), 720);
  EXPECT_TRUE(popup.hasProgressBar());
}

TEST_F(DataPath, EmptyBoxesAreRefusedOneAtATime) {
  struct Case {
    QString host, user, password, prompt;
  };
  // A box holding spaces counts as empty for host and user. The last case leaves all three empty
  // and still expects one prompt, the one for the host, which pins the order of the checks and
  // that the first failure ends them.
  const std::vector<Case> cases = {
      {"", "u", "p", "Must HOST !"},   {"   ", "u", "p", "Must HOST !"},  {"h", "", "p", "Must USER !"},
      {"h", "  ", "p", "Must USER !"}, {"h", "u", "", "Must PASSWORD !"}, {"", "", "", "Must HOST !"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(("host '" + c.host + "', user '" + c.user + "', password '" + c.password + "'").toStdString());
    // The body is a lambda called on the spot so that a failed ASSERT leaves this case alone and
    // the loop goes on with the next one. The other case loops in these tests do the same.
    [&] {
      messages.shown.clear();
      logon(c.host, c.user, c.password);
      ASSERT_EQ(messages.shown.size(), 1u) << c.prompt.toStdString();
      EXPECT_EQ(messages.shown[0].prompt, c.prompt);
      EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
      EXPECT_EQ(messages.shown[0].title, "Don't work ...");
      EXPECT_NE(frmLogon::loaded(), nullptr) << "the dialog stays open";
      EXPECT_FALSE(Module1::IsConnected);
    }();
  }
}

TEST_F(DataPath, RefusedPasswordKeepsTheDialogAndTheHostTried) {
  // The host is typed with a space on each side: the error message shows it trimmed, while
  // CurrentHost keeps it exactly as typed.
  logon(" 127.0.0.1 ", QString::fromStdString(TestDb::user()), "wrong password");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "ERROR: You can't connect to 127.0.0.1");
  EXPECT_EQ(messages.shown[0].title, "FSsss!Nu merge ...");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
  EXPECT_EQ(Module1::CurrentHost, " 127.0.0.1 ");
  EXPECT_EQ(Module1::ConnectResult, 0);
  EXPECT_FALSE(Module1::IsConnected);
  frmLogon *dialog = frmLogon::loaded();
  ASSERT_NE(dialog, nullptr);
  // The refused password is still in its box, so the retry below has to replace it; host and user
  // are left as they were.
  EXPECT_EQ(dialog->txtPasswd->text(), "wrong password");
  // A retry with the right password from the same dialog works.
  dialog->txtPasswd->setText(QString::fromStdString(TestDb::password()));
  QTest::mouseClick(dialog->CmdConnect, Qt::LeftButton);
  EXPECT_TRUE(Module1::IsConnected);
}

TEST_F(DataPath, ReopenedAfterCancelCloseOrLogonTheDialogHasItsInitialTexts) {
  qputenv("KORVANE_DEFAULT_LOGON_PASSWORD", TestDb::password().c_str());
  // A shared_ptr runs its deleter even when it holds a null pointer, which a unique_ptr would not,
  // so the variable is unset however the test ends.
  const std::shared_ptr<void> unset(nullptr, [](void *) { qunsetenv("KORVANE_DEFAULT_LOGON_PASSWORD"); });
  // The logon ending has to stay last, because the check after the loop reads the connection state
  // that the final ending leaves behind. It replaces the user alone: the password is the initial
  // one from the environment, and the host keeps its surrounding spaces.
  const std::pair<const char *, std::function<void(frmLogon *)>> endings[] = {
      {"Cancel", [](frmLogon *d) { QTest::mouseClick(d->CmdCancel, Qt::LeftButton); }},
      {"close box", [](frmLogon *d) { d->close(); }},
      {"logon",
       [](frmLogon *d) {
         d->txtUser->setText(QString::fromStdString(TestDb::user()));
         QTest::mouseClick(d->CmdConnect, Qt::LeftButton);
       }},
  };
  for (const auto &[how, end] : endings) {
    SCOPED_TRACE(how);
    [&] {
      controls(*main).mnumnuLogonmnuConnect->trigger();
      frmLogon *dialog = frmLogon::loaded();
      ASSERT_NE(dialog, nullptr);
      // Both texts are changed away from their initial values, so a dialog that was hidden and
      // shown again would be caught by the comparisons after the reopening.
      dialog->txtHost->setText(" 127.0.0.1 ");
      dialog->txtUser->setText("someone");
      end(dialog);
      // An object given to deleteLater is normally destroyed when control gets back to the event
      // loop, which does not happen inside a test body. Sending the deferred deletes by hand makes
      // the dialog go now.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(frmLogon::loaded(), nullptr) << "unloaded, not hidden";

      controls(*main).mnumnuLogonmnuConnect->trigger();
      dialog = frmLogon::loaded();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->txtHost->text(), "127.0.0.1");
      EXPECT_EQ(dialog->txtUser->text(), "root");
      EXPECT_EQ(dialog->txtPasswd->text(), QString::fromStdString(TestDb::password()));
    }();
    // Closed even after a failed case, so that the next one opens it afresh.
    if (frmLogon *dialog = frmLogon::loaded()) dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(Module1::IsConnected) << "the last ending was a logon";
}

TEST_F(DataPath, SuccessfulLogonBuildsTheTreeWithTheHostAsTyped) {
  // One leading and two trailing spaces: the message shows the host trimmed, but the root node has
  // to carry it untouched.
  logonAsTestUser(" 127.0.0.1  ");
  // At least one message is asserted before index 0 is read; the exact count is checked afterwards
  // without stopping the test.
  ASSERT_GE(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Successfuly Connect at 127.0.0.1");
  EXPECT_EQ(messages.shown[0].title, "OK");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
  EXPECT_EQ(messages.shown.size(), 1u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmLogon::loaded(), nullptr) << "the dialog is unloaded";
  EXPECT_TRUE(Module1::IsConnected);

  ASSERT_GE(tree()->nodeCount(), 1);
  EXPECT_EQ(tree()->node(1)->text(0), " 127.0.0.1  ");
  EXPECT_TRUE(tree()->node(1)->isExpanded());

  // The key list pairs with the database nodes, and the keys count up.
  const QTreeWidgetItem *root = tree()->node(1);
  // Asserted, not just expected, because the loop uses the same index on both lists.
  ASSERT_EQ(controls(*main).List1->count(), root->childCount());
  // A key is the database name followed by its position counted from 1, so a first database named
  // abc would have the key abc1.
  for (int i = 0; i < root->childCount(); ++i)
    EXPECT_EQ(controls(*main).List1->item(i)->text(), root->child(i)->text(0) + QString::number(i + 1));

  // Every table hangs under its own database, names whole and exact.
  EXPECT_NE(tableNode("kv_shop", "items"), nullptr);
  EXPECT_NE(tableNode("kv_shop", "empty_one"), nullptr);
  EXPECT_NE(tableNode("kv odd`name", "t;--x"), nullptr);
  EXPECT_NE(tableNode("kv_ünï日本", "tåble"), nullptr);
  ASSERT_NE(databaseNode("kv_shop"), nullptr);
  // The five tables of kv_shop in DataSql; adding one there means changing this number.
  EXPECT_EQ(databaseNode("kv_shop")->childCount(), 5);
  EXPECT_EQ(databaseNode("kv odd`name")->childCount(), 1);
}

TEST_F(DataPath, SecondLogonShowsOnlyTheNewAccountsDatabases) {
  logonAsTestUser();
  ASSERT_NE(databaseNode("kv odd`name"), nullptr);
  controls(*main).mnuDisconnect->trigger();
  EXPECT_FALSE(Module1::IsConnected);
  // The old nodes have to be there still at this point, otherwise their absence after the second
  // logon would prove nothing.
  EXPECT_NE(databaseNode("kv odd`name"), nullptr) << "Disconnect leaves the tree";

  logon("127.0.0.1", "kv_limited", "limited-pw");
  ASSERT_TRUE(Module1::IsConnected);
  EXPECT_EQ(tree()->node(1)->text(0), "127.0.0.1");
  // The limited account has no rights on this database, so a node for it could only be left over
  // from the first logon.
  EXPECT_EQ(databaseNode("kv odd`name"), nullptr);
  ASSERT_NE(databaseNode("kv_shop"), nullptr);
  EXPECT_EQ(tableNode("kv_shop", "items")->parent(), databaseNode("kv_shop"));
}

TEST_F(DataPath, ConnectWhileConnectedOnlyWarns) {
  logonAsTestUser();
  messages.shown.clear();
  const int nodes = tree()->nodeCount();
  // None of these values could log on, but the warning about the open connection comes first, and
  // CurrentHost below shows that the new host was not stored either.
  logon("elsewhere", "x", "y");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "You must Disconnect first !");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
  EXPECT_EQ(messages.shown[0].title, "Korvane");
  EXPECT_EQ(tree()->nodeCount(), nodes);
  EXPECT_EQ(Module1::CurrentHost, "127.0.0.1");
}

TEST_F(DataPath, DatabaseNamesThatRepeatOrCollideKeepTheTreeUsable) {
  logonAsTestUser();
  // Names as a server could list them: names that differ only in case
  // (two databases), a name that comes back later, an empty first name,
  // and a key collision (db1 + 1 = db11, db + 11 = db11).
  struct Case {
    const char *names;
    QStringList texts;
    QStringList keys;
  };
  // A name equal to the one just before it is merged, whereas one that comes back later gets a
  // node of its own. The number in a key counts nodes and not rows: for x, x, y the second x adds
  // nothing, so y is y2 although it is the third row. An empty first name takes no number, which
  // makes z the first key, z1.
  const std::vector<Case> cases = {
      {"SELECT 'Test' UNION ALL SELECT 'test' UNION ALL SELECT 'x'", {"Test", "test", "x"}, {"Test1", "test2", "x3"}},
      {"SELECT 'x' UNION ALL SELECT 'x' UNION ALL SELECT 'y'", {"x", "y"}, {"x1", "y2"}},
      {"SELECT 'a' UNION ALL SELECT 'b' UNION ALL SELECT 'a'", {"a", "b", "a"}, {"a1", "b2", "a3"}},
      {"SELECT '' UNION ALL SELECT 'z'", {"z"}, {"z1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names);
    [&] {
      // LoadTree works on the result this query leaves pending, so the query must succeed, and its
      // row and column counts are passed on as arguments.
      ASSERT_EQ(Q_TrimitQuery(c.names), 0);
      const int32_t rows = Q_fnNrRows(), cols = Q_fnNrFields();
      main->LoadTree(rows, cols);
      QStringList texts, keys;
      // Starts at 2 to pass over the root. Everything after it is collected, so a surplus node
      // makes the comparison fail too.
      for (int n = 2; n <= tree()->nodeCount(); ++n) texts << tree()->node(n)->text(0);
      for (int i = 0; i < controls(*main).List1->count(); ++i) keys << controls(*main).List1->item(i)->text();
      EXPECT_EQ(texts, c.texts);
      EXPECT_EQ(keys, c.keys);
    }();
  }

  // Nine fillers, d0 to d8, take positions 2 to 10 and push db to position 11. Its plain key db11
  // is then the one that db1 already got at position 1.
  QString collide = "SELECT 'db1'";
  for (int i = 0; i < 9; ++i) collide += QStringLiteral(" UNION ALL SELECT 'd%1'").arg(i);
  collide += " UNION ALL SELECT 'db'";
  ASSERT_EQ(Q_TrimitQuery(collide.toUtf8().constData()), 0);
  const int32_t rows = Q_fnNrRows(), cols = Q_fnNrFields();
  main->LoadTree(rows, cols);
  // The root and eleven databases.
  ASSERT_EQ(tree()->nodeCount(), 12);
  ASSERT_EQ(controls(*main).List1->count(), 11);
  // A set drops duplicates, so its size equals the number of nodes only if no key occurs twice.
  QSet<QString> keys;
  for (int i = 0; i < controls(*main).List1->count(); ++i) keys.insert(controls(*main).List1->item(i)->text());
  EXPECT_EQ(keys.size(), 11) << "every database node has its own key";
  EXPECT_EQ(tree()->node(12)->text(0), "db");
}

// ---- Table browser and grid ---------------------------------------------------

// Databases whose names differ only in case are two on a server that tells
// them apart (the Linux default): both in the tree, each with its tables.
TEST_F(DataPath, DatabasesThatDifferOnlyInCaseAreBothInTheTree) {
  // Checked before anything is created: on a server that folds case the two names would mean the
  // same database.
  ASSERT_EQ(TestDb::scalar("SELECT @@lower_case_table_names"), "0") << "the test server must tell a0Case from a0case";
  TestDb::exec(
      "DROP DATABASE IF EXISTS a0Case; DROP DATABASE IF EXISTS a0case; CREATE DATABASE a0Case; CREATE DATABASE "
      "a0case; CREATE TABLE a0Case.t (v VARCHAR(10)); CREATE TABLE a0case.t (v VARCHAR(10)); CREATE TABLE "
      "a0case.only_lower (n INT); INSERT INTO a0Case.t VALUES ('upper'); INSERT INTO a0case.t VALUES ('lower');");
  logonAsTestUser();
  ASSERT_NE(databaseNode("a0Case"), nullptr);
  ASSERT_NE(databaseNode("a0case"), nullptr);
  // The two databases differ in their number of tables as well as in the row of t, so mixing them
  // up shows both in the tree and in the grid.
  EXPECT_EQ(databaseNode("a0Case")->childCount(), 1);
  EXPECT_EQ(databaseNode("a0case")->childCount(), 2);
  click(tableNode("a0Case", "t"));
  EXPECT_EQ(row(0), QStringList({"upper"}));
  click(tableNode("a0case", "t"));
  EXPECT_EQ(row(0), QStringList({"lower"}));
  click(tableNode("a0case", "only_lower"));
  EXPECT_EQ(headers(), QStringList({"n"}));
  TestDb::exec("DROP DATABASE a0Case; DROP DATABASE a0case;");
}

TEST_F(DataPath, ClickingATableFillsTheGrid) {
  logonAsTestUser();
  // The width is fixed so that the column widths are predictable: 3210 / 8 = 401.25 twips for each
  // of the four columns.
  toolkit::setWidthTw(controls(*main).ListView, 3210);
  QCoreApplication::processEvents();  // the window's repaint for the narrower list view
  click(tableNode("kv_shop", "items"));
  EXPECT_EQ(headers(), QStringList({"id", "name", "price", "note"}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(grid()->columnWidthTwips(c), 401.25f) << "header " << c;
  ASSERT_EQ(grid()->rowCount(), 3);
  // An SQL NULL appears as the text NULL, while an empty string, as in the last cell of the next
  // row, stays empty.
  EXPECT_EQ(row(0), QStringList({"1", "pen", "1.50", "NULL"}));
  EXPECT_EQ(row(1), QStringList({"2", "NULL", "2.00", ""}));
  EXPECT_EQ(row(2).mid(0, 3), QStringList({"3", "book", "NULL"}));
  EXPECT_EQ(row(2)[3], QString(5000, u'x')) << "a long cell arrives whole";
  EXPECT_EQ(controls(*main).ListView->View(), toolkit::ListViewControl::Report);
  EXPECT_TRUE(controls(*main).ListView->fullRowSelect());
  EXPECT_TRUE(controls(*main).ListView->gridLines());
  EXPECT_EQ(Q_fnNrRows(), 0) << "the result is released after the fill";

  // A backtick in the database name, and a semicolon and comment dashes in the table name, reach
  // the grid only if both names are quoted as identifiers.
  click(tableNode("kv odd`name", "t;--x"));
  EXPECT_EQ(headers(), QStringList({"v"}));
  ASSERT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList({"odd"}));

  click(tableNode("kv_ünï日本", "tåble"));
  EXPECT_EQ(row(0), QStringList({"ü"}));
}

// The headers come from the columns of the result, not from its first row, so they appear without
// one.
TEST_F(DataPath, EmptyTableShowsHeadersOnly) {
  logonAsTestUser();
  click(tableNode("kv_shop", "empty_one"));
  EXPECT_EQ(headers(), QStringList({"a", "b", "c"}));
  EXPECT_EQ(grid()->rowCount(), 0);
}

TEST_F(DataPath, DatabaseNodeEmptiesTheGridAndRootChangesNothing) {
  logonAsTestUser();
  click(tableNode("kv_shop", "one"));
  ASSERT_EQ(grid()->rowCount(), 1);

  click(tree()->node(1));
  EXPECT_EQ(grid()->rowCount(), 1) << "a click on the root changes nothing";
  EXPECT_EQ(headers(), QStringList({"n"}));

  // Unlike a click on an empty table, a click on a database node removes the headers along with
  // the rows.
  click(databaseNode("kv_shop"));
  EXPECT_EQ(grid()->rowCount(), 0);
  EXPECT_EQ(headers(), QStringList());
}

// The browser tells a table node from a database node by the parent's text
// alone: it fills the grid when that text differs, ignoring letter case,
// from the host as typed with its end spaces removed.
TEST_F(DataPath, ParentTextNotLevelTellsTablesFromDatabases) {
  struct Case {
    const char *what;
    QString host, database, table;  // no table: the database node is clicked
    bool fills;
    QStringList firstRow;
  };
  // In the first two cases the trimmed host equals the parent text localhost when case is ignored,
  // so a real table is treated as a database and the grid is emptied. In the third the root's text
  // keeps its spaces and so differs from the trimmed host: the database node is treated as a
  // table, and the fill runs but yields neither headers nor rows.
  const Case cases[] = {
      {"a table under a database named as the host, in other letters", "LocalHost", "localhost", "t", false, {}},
      {"the same with the host typed between spaces", " LocalHost ", "localhost", "t", false, {}},
      {"a database node under a host typed between spaces", " 127.0.0.1 ", "kv_shop", "", true, {}},
      {"a database node", "127.0.0.1", "kv_shop", "", false, {}},
      {"a table under a host typed between spaces", " 127.0.0.1 ", "kv_shop", "one", true, {"7"}},
  };
  PopupWatch popup;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      logonAsTestUser(c.host);
      ASSERT_TRUE(Module1::IsConnected);
      click(tableNode("kv_shop", "eight"));  // something for the click to empty
      ASSERT_EQ(grid()->rowCount(), 8);
      // A fill switches the list to report mode, which is 3. Starting from 0 makes that switch
      // visible even when the fill brings no data.
      controls(*main).ListView->setView(0);  // as a repaint with the stored mode 0 does
      // The click on eight above has already shown the pop-up once.
      popup.shows = 0;

      click(c.table.isEmpty() ? databaseNode(c.database) : tableNode(c.database, c.table));
      EXPECT_EQ(popup.shows, c.fills ? 1 : 0) << "the fill ran";
      EXPECT_EQ(controls(*main).ListView->View(), c.fills ? 3 : 0);
      EXPECT_EQ(headers(), c.firstRow.isEmpty() ? QStringList() : QStringList({"n"}));
      EXPECT_EQ(grid()->rowCount(), c.firstRow.isEmpty() ? 0 : 1);
      if (!c.firstRow.isEmpty() && grid()->rowCount() > 0) {
        EXPECT_EQ(row(0), c.firstRow);
      }
      EXPECT_EQ(Q_fnNrRows(), 0) << "the result is released";
    }();
    // Even after a failed case, so that the next one can log on again.
    controls(*main).mnuDisconnect->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Deliberate deviation: a table whose USE is refused gets no SELECT at all.
TEST_F(DataPath, ATableWhoseDatabaseWentAwayShowsNothing) {
  TestDb::exec(
      "DROP DATABASE IF EXISTS kv_gone; CREATE DATABASE kv_gone;"
      "CREATE TABLE kv_gone.one (n INT); INSERT INTO kv_gone.one VALUES (99);");
  logonAsTestUser();
  click(tableNode("kv_shop", "one"));  // kv_shop is now the current database
  ASSERT_EQ(row(0), QStringList({"7"}));
  // The node is fetched while the database exists; the tree is not reloaded after the drop, so it
  // still offers the table.
  QTreeWidgetItem *gone = tableNode("kv_gone", "one");
  ASSERT_NE(gone, nullptr);
  TestDb::exec("DROP DATABASE kv_gone;");
  click(gone);
  EXPECT_EQ(grid()->rowCount(), 0) << "not kv_shop.one, the table of the same name in the current database";
  EXPECT_EQ(headers(), QStringList());
}

TEST_F(DataPath, ThePopUpIsOnScreenWithItsControlWhileItCountsTheRowsLoaded) {
  logonAsTestUser();
  PopupWatch popup;
  std::vector<int> seen;
  bool alwaysOnScreen = true;
  // The observer is static and holds references to locals of this test, so it must be removed
  // before they go out of scope. The asserts sit inside the case lambda, which means the removal
  // at the end is reached even when one of them fails.
  frmPercent::setPercentObserver([&](int16_t percent) {
    seen.push_back(percent);
    // The &= keeps a single miss: once false, it stays false over the later calls and cases.
    alwaysOnScreen &= PopupWatch::onScreenWithItsControl();
  });
  struct Case {
    const char *table;
    std::vector<int> percents;  // empty: checked below
  };
  // The percentage is 100 * row / rows, with halves rounded to the even number. Of eight rows, row
  // 1 is 12.5 and gives 12, row 3 is 37.5 and gives 38, row 5 is 62.5 and gives 62, and row 7 is
  // 87.5 and gives 88.
  const Case cases[] = {
      {"one", {100}},
      {"eight", {12, 25, 38, 50, 62, 75, 88, 100}},
      {"many", {}},
      {"empty_one", {}},  // shown, and destroyed without a percentage
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    [&] {
      seen.clear();
      popup.shows = 0;
      click(tableNode("kv_shop", c.table));
      EXPECT_EQ(popup.shows, 1);
      EXPECT_TRUE(alwaysOnScreen) << "a percentage was set while the pop-up was not on screen";
      EXPECT_FALSE(PopupWatch::exists()) << "the pop-up is destroyed after the fill";
      if (std::string(c.table) == "many") {
        // One call for each row. Row 1 of 199 is about 0.503 percent and rounds up to 1, and row 2
        // is about 1.005 and gives 1 again.
        ASSERT_EQ(seen.size(), 199u);
        EXPECT_EQ(seen.front(), 1);
        EXPECT_EQ(seen[1], 1);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      } else {
        EXPECT_EQ(seen, c.percents);
      }
    }();
  }
  frmPercent::setPercentObserver({});
}

TEST_F(DataPath, AClickDuringAFillWaitsForIt) {
  logonAsTestUser();
  QTreeWidgetItem *many = tableNode("kv_shop", "many"), *one = tableNode("kv_shop", "one");
  // Scrolling moves the items, so both are brought into view before the click position is taken
  // from the rectangle of one.
  tree()->ensureVisible(one);
  tree()->ensureVisible(many);
  // A click on another table, waiting in the queue when the fill of the
  // first lets pending events run.
  const QPoint at = tree()->visualItemRect(one).center();
  QWidget *viewport = tree()->viewport();
  // Posted events belong to the queue, which deletes them, so they must be created with new. The
  // release reports no button as held, because that is the state after it.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        viewport, new QMouseEvent(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  // The held-back click runs once the fill is over, when the first
  // click's delivery returns.
  std::vector<int16_t> percents;
  frmPercent::setPercentObserver([&](int16_t p) { percents.push_back(p); });
  click(many);
  frmPercent::setPercentObserver({});
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100) << "the first fill read its own result to the end";
  // Each fill reaches 100 exactly once: row 198 of 199 is about 99.5 but still rounds to 99, and
  // the table one has a single row.
  EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 2) << "two fills, one after the other";
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList({"7"}));
}

TEST_F(DataPath, ClosingTheMainWindowDuringAFillWaitsForIt) {
  logonAsTestUser();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  // The close arrives while the grid is being filled from the query
  // dialog, whose send is still running.
  QCoreApplication::postEvent(main, new QCloseEvent);
  bool visibleAtTheEnd = false;
  frmPercent::setPercentObserver([&](int16_t p) {
    // 100 is reported at the last row, so this records whether the window was still there when the
    // fill was about to end.
    if (p == 100) visibleAtTheEnd = main->isVisible();
  });
  send(q, "SELECT n FROM kv_shop.many");  // the held-back close runs when the send's delivery returns
  frmPercent::setPercentObserver({});
  EXPECT_TRUE(visibleAtTheEnd) << "not closed in the middle of the fill";
  EXPECT_EQ(grid()->rowCount(), 199);
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(frmQuery::loaded(), nullptr) << "the close unloaded the dialog";
  // Closing saved the view mode, which the fill had set to report. The default none tells a
  // setting that was not written from one with a wrong value.
  EXPECT_EQ(toolkit::GetSetting("Settings", "ViewMode", "none"), "3");
}

// ---- Query dialog -------------------------------------------------------------

TEST_F(DataPath, QueryAcceptedWithoutAResultTellsSoAndKeepsTheGrid) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->windowTitle(), "Send Quey");
  // USE succeeds without returning columns, which separates this path from a query whose result
  // has columns but no rows.
  send(q, "USE kv_shop");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Command USE kv_shop was send successfuly.");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);
  EXPECT_EQ(messages.shown[0].title, "Korvane");
  EXPECT_TRUE(q->txtQuery->text().isEmpty());
  EXPECT_TRUE(q->isVisible());
  // Still the row of kv_shop.one that openQueryOnShop put there.
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(q->Combo1->count(), 1);
}

TEST_F(DataPath, QueryRefusedTellsSoWithoutAHistoryEntry) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  send(q, "SELEKT nonsense", /*withEnter=*/true);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Your Query is not send successful !");
  // The box is emptied after a refusal too, and the statement is not kept in the history, so it
  // can't be picked again.
  EXPECT_TRUE(q->txtQuery->text().isEmpty());
  EXPECT_EQ(q->Combo1->count(), 0);
}

TEST_F(DataPath, QueryResultFillsTheGridAndHidesTheDialogKeepingItsHistory) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  // The table has no database prefix; the statement relies on kv_shop being current from the click
  // in openQueryOnShop.
  send(q, "SELECT n, n * 2 AS twice FROM eight WHERE n <= 2", /*withEnter=*/true);
  EXPECT_EQ(messages.shown.size(), 0u);
  EXPECT_FALSE(q->isVisible());
  EXPECT_EQ(headers(), QStringList({"n", "twice"}));
  ASSERT_EQ(grid()->rowCount(), 2);
  EXPECT_EQ(row(1), QStringList({"2", "4"}));

  // The dialog was hidden and not unloaded, so opening it again brings back the same history.
  q = openQuery();
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->Combo1->count(), 1);
  EXPECT_EQ(q->Combo1->itemText(0), "SELECT n, n * 2 AS twice FROM eight WHERE n <= 2");
}

TEST_F(DataPath, QueryColumnsWithoutRowsFillTheGridWithHeadersOnly) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  send(q, "SELECT * FROM empty_one");
  EXPECT_EQ(headers(), QStringList({"a", "b", "c"}));
  EXPECT_EQ(grid()->rowCount(), 0);
}

TEST_F(DataPath, QueryPickedFromTheHistoryIsNotSentAndEntersTheHistoryAgain) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  // Neither statement returns a result, so the dialog stays open between them, and they become
  // history entries 0 and 1.
  send(q, "USE kv_shop");
  send(q, "DO 1");
  ASSERT_EQ(q->Combo1->count(), 2);
  messages.shown.clear();

  q->Combo1->setCurrentIndex(0);
  // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test has
  // to emit it itself.
  emit q->Combo1->activated(0);
  EXPECT_EQ(q->txtQuery->text(), "USE kv_shop");
  EXPECT_EQ(messages.shown.size(), 0u) << "picking sends nothing";
  QTest::keyClick(q->txtQuery, Qt::Key_Return);
  // Repeated statements are not merged: the resent one is appended as entry 2 and the old entry 0
  // stays.
  EXPECT_EQ(q->Combo1->count(), 3);
  EXPECT_EQ(q->Combo1->itemText(2), "USE kv_shop");
  EXPECT_EQ(q->Combo1->itemText(0), "USE kv_shop");
}

// An empty statement is sent too; the server decides.
TEST_F(DataPath, QueryEmptyIsSentAndRefused) {
  frmQuery *q = openQueryOnShop();
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(q->txtQuery->text().isEmpty());
  QTest::mouseClick(q->CmdSend, Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown.back().prompt, "Your Query is not send successful !");
}

TEST_F(DataPath, AfterDisconnectTheServerDoesNotAnswer) {
  logonAsTestUser(" 127.0.0.1");
  controls(*main).mnuDisconnect->trigger();
  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  send(q, "SELECT 1");
  ASSERT_EQ(messages.shown.size(), 1u);
  // The two spaces are intended: one belongs to the message and the other to the host, which is
  // kept as typed even after Disconnect.
  EXPECT_EQ(messages.shown[0].prompt, "Server  127.0.0.1 don't answer !");
  EXPECT_EQ(q->Combo1->count(), 0);
  EXPECT_TRUE(q->txtQuery->text().isEmpty());
}

TEST_F(DataPath, ExitAsksWhileConnected) {
  logonAsTestUser(" 127.0.0.1 ");
  messages.shown.clear();
  // The answer is queued before the action is triggered, because the question is asked and
  // answered while trigger() runs.
  messages.answers = {MsgResult::No};
  controls(*main).mnuExit->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  // The host's own spaces add to those of the message, which gives two on each side.
  EXPECT_EQ(messages.shown[0].prompt, "You are connected to  127.0.0.1  !\rAre you sure to exit ?");
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
  EXPECT_EQ(messages.shown[0].title, "Korvane");
  // The test process goes on after Exit; the end of the program is counted here instead of taking
  // place.
  EXPECT_EQ(programEnds, 0);
  EXPECT_EQ(Q_MyPing(), 0) << "the connection stays open";

  // Yes closes the connection as well as ending the program, which the ping shows by going from 0
  // to -1.
  messages.answers = {MsgResult::Yes};
  controls(*main).mnuExit->trigger();
  EXPECT_EQ(programEnds, 1);
  EXPECT_EQ(Q_MyPing(), -1) << "the connection is closed";

  // Not connected: no question.
  Module1::IsConnected = false;
  messages.shown.clear();
  controls(*main).mnuExit->trigger();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(programEnds, 2);
}

}  // namespace
