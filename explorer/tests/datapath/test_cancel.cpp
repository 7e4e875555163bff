// Cancel through the windows, against the real server: a statement of the
// query dialog stopped on the server (refused with the server's reason,
// the link kept for the next one), and a logon to a host that takes the
// connection and never answers, given up with the logon dialog left open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "driver.h"
#include "toolkit/waitbox.h"

using namespace korvane::test;

namespace {

// Presses Escape in the wait box once it is open; keeps what it said and
// when it opened.
struct CancelWhenShown {
  QString what;
  qint64 openedAfterMs = -1, pressedAtMs = -1;
  QElapsedTimer clock;
  QTimer poll;

  CancelWhenShown() {
    clock.start();
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [this] {
      QDialog *box = toolkit::openWaitBox();
      if (!box) return;
      poll.stop();
      openedAfterMs = clock.elapsed();
      what = box->findChild<QLabel *>(QStringLiteral("waitWhat"))->text();
      QTimer::singleShot(300, [this] {
        pressedAtMs = clock.elapsed();
        if (QDialog *b = toolkit::openWaitBox()) QTest::keyClick(b, Qt::Key_Escape);
      });
    });
    poll.start();
  }
};

class Cancel : public WindowTest {
protected:
  static void SetUpTestSuite() {
    makeNumbersDatabase("kv_cancel", "numbers", 3);
    makeUser("kv_cancel", "cancel-pw", "kv_cancel.*");
  }
  static void TearDownTestSuite() {
    dropUser("kv_cancel");
    TestDb::exec("DROP DATABASE IF EXISTS kv_cancel");
  }
  const MsgBoxRequest &last() const { return messages.shown.back(); }
};

TEST_F(Cancel, AStatementStoppedOnTheServerIsRefusedAndTheLinkStays) {
  logon("127.0.0.1", "kv_cancel", "cancel-pw");
  ASSERT_TRUE(Module1::IsConnected);
  const std::string link = TestDb::scalar("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'kv_cancel'");
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  messages.shown.clear();
  // Longer than the box shows: its first 80 characters.
  const QString statement = QStringLiteral("SELECT SLEEP(30) AS `") + QString(90, u'x') + u'`';
  CancelWhenShown cancel;
  send(q, statement);
  const qint64 endedAt = cancel.clock.elapsed();
  EXPECT_EQ(cancel.what, statement.left(80));
  EXPECT_GE(cancel.openedAfterMs, 500);
  EXPECT_LT(endedAt - cancel.pressedAtMs, 500) << "Cancel took its time";
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last().prompt, "Your Query is not send successful !");
  EXPECT_EQ(last().detail, "Query execution was interrupted");
  EXPECT_EQ(q->Combo1->count(), 0) << "a cancelled statement went into the history";
  EXPECT_EQ(TestDb::scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT SLEEP(30)%'"),
            "0");
  EXPECT_FALSE(main->linkMarkedLost());

  send(q, "SELECT n FROM kv_cancel.numbers");
  EXPECT_EQ(messages.shown.size(), 1u);
  ASSERT_EQ(grid()->rowCount(), 3);
  EXPECT_EQ(row(2), QStringList({"3"}));
  EXPECT_EQ(TestDb::scalar("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'kv_cancel'"), link)
      << "not the same link";
}

TEST_F(Cancel, ALogonGivenUpLeavesTheDialogOpenAndSaysSo) {
  // A host that takes the connection and never answers, named by the
  // option files' port.
  const int host = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(host, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(host, 8), 0);
  ASSERT_EQ(getsockname(host, reinterpret_cast<sockaddr *>(&addr), &len), 0);
  const std::shared_ptr<void> closeHost(nullptr, [host](void *) { close(host); });
  const std::string optionFile = privateHome() + "/.my.cnf";
  std::ofstream(optionFile) << "[korvane]\nport=" << ntohs(addr.sin_port) << "\n";
  const std::shared_ptr<void> remove(nullptr, [&](void *) { std::remove(optionFile.c_str()); });

  CancelWhenShown cancel;
  logon("127.0.0.1", "kv_cancel", "cancel-pw");
  EXPECT_EQ(cancel.what, QStringLiteral("Connecting to 127.0.0.1\u2026"));
  EXPECT_LT(cancel.clock.elapsed() - cancel.pressedAtMs, 500) << "Cancel took its time";
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last().prompt, "The logon to 127.0.0.1 was given up.");
  EXPECT_EQ(last().icon, MsgIcon::Information);
  EXPECT_FALSE(Module1::IsConnected);
  frmLogon *dialog = frmLogon::loaded();
  ASSERT_NE(dialog, nullptr) << "the logon dialog closed";
  EXPECT_EQ(dialog->txtUser->text(), "kv_cancel");

  // The host hangs up on the attempt given up; the next Connect, on the
  // server's port again, logs on.
  std::remove(optionFile.c_str());
  close(accept(host, nullptr, nullptr));
  messages.shown.clear();
  QTest::mouseClick(dialog->CmdConnect, Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last().prompt, "Successfuly Connect at 127.0.0.1");
  EXPECT_TRUE(Module1::IsConnected);
}

}  // namespace
