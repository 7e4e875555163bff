// The server's reason for a refusal: the message boxes keep their texts,
// titles, icons and buttons, and carry the server's (or the client
// library's) message as their details.
#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <fstream>

#include "driver.h"

using namespace korvane::test;
using testing::AnyOf;
using testing::HasSubstr;

namespace {

class ServerMessages : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TestDb::hasServer());
    makeUser("kv_msg", "msg-pw");
  }
  static void TearDownTestSuite() { dropUser("kv_msg"); }

  const MsgBoxRequest &last() const { return messages.shown.back(); }
};

// M6: the fixed text, title, icon and button, with the reason beneath.
TEST_F(ServerMessages, RefusedLogonCarriesTheReason) {
  const struct {
    const char *what;
    QString host, password;
    std::string reason;
  } cases[] = {
      {"wrong password", "127.0.0.1", "not-the-password", "Access denied for user 'kv_msg'@'127.0.0.1'"},
      // Loopback, where no server listens.
      {"no server", "127.0.0.2", "msg-pw", "Can't connect to server on '127.0.0.2'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      messages.shown.clear();
      logon(c.host, "kv_msg", c.password);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(last().prompt, "ERROR: You can't connect to " + c.host);
      EXPECT_EQ(last().title, "FSsss!Nu merge ...");
      EXPECT_EQ(last().icon, MsgIcon::Critical);
      EXPECT_EQ(last().buttons, MsgButtons::OK);
      EXPECT_THAT(last().detail.toStdString(), HasSubstr(c.reason));
    }();
  }
  // An accepted logon has nothing to tell beneath M5.
  messages.shown.clear();
  logon("127.0.0.1", "kv_msg", "msg-pw");
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].prompt, "Successfuly Connect at 127.0.0.1");
  EXPECT_EQ(messages.shown[0].detail, "");
}

// M7: "show databases;" fails because the link was dropped while M5 was
// open; the box says why.
TEST_F(ServerMessages, RefusedShowDatabasesCarriesTheReason) {
  toolkit::setMsgBoxResponder([this](const MsgBoxRequest &r) {
    messages.shown.push_back(r);
    if (r.title == "OK")
      TestDb::exec(
          "SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'kv_msg' INTO @id;"
          "EXECUTE IMMEDIATE CONCAT('KILL CONNECTION ', @id)");
    return MsgResult::OK;
  });
  logon("127.0.0.1", "kv_msg", "msg-pw");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(last().prompt, "Your Query is not send successful !");
  EXPECT_EQ(last().title, "Korvane");
  EXPECT_EQ(last().icon, MsgIcon::None);
  EXPECT_EQ(last().buttons, MsgButtons::OK);
  EXPECT_THAT(last().detail.toStdString(),
              AnyOf(HasSubstr("Lost connection"), HasSubstr("gone away"), HasSubstr("killed")));
}

// The query dialog's refusal names what was wrong; an accepted statement's
// message has nothing beneath it.
TEST_F(ServerMessages, RefusedStatementCarriesTheServersMessage) {
  logon("127.0.0.1", "kv_msg", "msg-pw");
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  messages.shown.clear();
  send(q, "SELECT no_such_column");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last().prompt, "Your Query is not send successful !");
  EXPECT_EQ(last().title, "Korvane");
  EXPECT_EQ(last().icon, MsgIcon::None);
  EXPECT_EQ(last().buttons, MsgButtons::OK);
  EXPECT_THAT(last().detail.toStdString(), HasSubstr("Unknown column 'no_such_column'"));
  send(q, "DO 1");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(last().prompt, "Command DO 1 was send successfuly.");
  EXPECT_EQ(last().detail, "");
}

// A statement bound by the option files' init-command: the server refuses
// it once it has run for max_statement_time, and the box says why.
TEST_F(ServerMessages, AStatementPastTheFilesTimeBoundIsRefusedWithTheReason) {
  const std::string optionFile = privateHome() + "/.my.cnf";
  std::ofstream(optionFile) << "[korvane]\ninit-command=SET SESSION max_statement_time=1\n";
  const std::shared_ptr<void> remove(nullptr, [&](void *) { std::remove(optionFile.c_str()); });
  logon("127.0.0.1", "kv_msg", "msg-pw");
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  messages.shown.clear();
  QElapsedTimer clock;
  clock.start();
  send(q, "SELECT SLEEP(5)");
  const qint64 ms = clock.elapsed();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last().prompt, "Your Query is not send successful !");
  EXPECT_EQ(last().detail, "Query execution was interrupted (max_statement_time exceeded)");
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 4000) << "refused at the bound, not after the statement's own five seconds";
  EXPECT_EQ(q->Combo1->count(), 0);
}

// The server's diagnostics for the statement it refused last, read as a
// result row (Level, Code, Message) rather than through Q_fnLastError:
// the message as the server wrote it.
QString serverDiagnostic() {
  if (Q_TrimitQuery("SHOW ERRORS") != QUARVO_SENT || Q_fnNrRows() != 1 || Q_fnNrFields() != 3) return "(no diagnostic)";
  Module1::FixedWidthBuffer cell(Module1::QueryCellWidth);
  Q_fnCounter(1, 1);
  cell.fetchRow();
  Q_fnCounter(1, 3);
  const QString message = cell.fetchRow();
  Q_FreeMe();
  return message;
}

// The real box: the unchanged text, title, icon and OK button, and the
// server's message whole as its detailed text. The names of 64 characters
// each (the longest the server takes) make a message of over 150 bytes.
TEST_F(ServerMessages, TheRealBoxShowsTheMessageAsItsDetails) {
  logon("127.0.0.1", "kv_msg", "msg-pw");
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  toolkit::setMsgBoxResponder({});
  QString text, title, details;
  QMessageBox::Icon icon{};
  bool onlyOk = false;
  // Answered once it shows: what is pending when it is asked for (input,
  // posted events) runs before it appears.
  QTimer untilShown;
  untilShown.setInterval(5);
  QObject::connect(&untilShown, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    untilShown.stop();
    text = box->text();
    title = box->windowTitle();
    details = box->detailedText();
    icon = box->icon();
    onlyOk = box->standardButtons() == QMessageBox::Ok;
    box->button(QMessageBox::Ok)->click();
  });
  untilShown.start();
  const QString database(64, u'd'), table = QString(63, u't') + u'9';
  send(q, "SELECT * FROM `" + database + "`.`" + table + "`");
  const QString message = serverDiagnostic();
  EXPECT_EQ(text, "Your Query is not send successful !");
  EXPECT_EQ(title, "Korvane");
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_TRUE(onlyOk);
  EXPECT_THAT(message.toStdString(), HasSubstr(database.toStdString()));
  EXPECT_THAT(message.toStdString(), HasSubstr(table.toStdString()));
  EXPECT_GT(message.size(), 150);
  EXPECT_EQ(details, message);
}

}  // namespace
