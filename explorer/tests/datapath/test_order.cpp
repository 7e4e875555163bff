// Clicks in any order: what the user does while a grid is being filled, or
// while another action's message box is open, waits until that is over and
// then takes effect, in the user's order, without pulling a window from
// under its own code. Checked against the real server, with its general
// log telling which statements arrived, in order.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>

#include "driver.h"

using namespace korvane::test;

namespace {

const char *const User = "kv_order";
const char *const Password = "order-pw";
const ServerSuite Server{"kv_order", User, Password};

class ClickOrder : public WindowTest {
protected:
  static void SetUpTestSuite() {
    Server.setUp(
        "CREATE TABLE kv_order.many (n INT); INSERT INTO kv_order.many SELECT seq FROM kv_order.seq_1_to_2000;"
        "CREATE TABLE kv_order.one (n INT); INSERT INTO kv_order.one VALUES (7);");
  }
  static void TearDownTestSuite() { Server.tearDown(); }

  void logonAsOrderUser() {
    logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    QCoreApplication::processEvents();
    messages.shown.clear();
    TestDb::exec("TRUNCATE mysql.general_log;");
  }

  // The statements Korvane's connection sent since the log was emptied
  // (the log keeps them without their closing semicolon).
  static QStringList statementsReceived() { return statementsReceivedFrom(User); }

  // A close request of the window system (the frame's close box), waiting
  // in the queue for the next pass of pending events.
  static void queueCloseBox(QWidget *window) {
    ASSERT_NE(window->windowHandle(), nullptr);
    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
  }
  static void queueClick(QWidget *widget, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  }
  static void queueClick(QWidget *widget) { queueClick(widget, widget->rect().center()); }
  static void queueEnter(QWidget *widget) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(widget, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier));
  }

  // Each box runs pending events while it is open, as a modal box's own
  // loop does, then gives the next answer.
  void boxesRunPendingEvents() {
    toolkit::setMsgBoxResponder([this](const toolkit::MsgBoxRequest &r) {
      messages.shown.push_back(r);
      QCoreApplication::processEvents();
      if (!messages.answers.empty()) {
        const MsgResult a = messages.answers.front();
        messages.answers.pop_front();
        return a;
      }
      return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::OK;
    });
  }

  // Lets everything that waits run.
  static void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // deleteLater: an event loop's turn
  }
};

// The query dialog is closed through its frame while its own send fills
// the grid: the send finishes, then the dialog goes.
TEST_F(ClickOrder, ClosingTheQueryDialogDuringItsOwnSend) {
  logonAsOrderUser();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  QPointer<frmQuery> dialog(q);
  QTest::keyClicks(q->txtQuery, "SELECT n FROM kv_order.many");
  queueCloseBox(q);
  bool loadedAtTheEnd = false;
  frmPercent::setPercentObserver([&](int16_t p) {
    if (p == 100) loadedAtTheEnd = frmQuery::loaded() == q;
  });
  QTest::mouseClick(q->CmdSend, Qt::LeftButton);  // the close runs when the send's delivery returns
  frmPercent::setPercentObserver({});
  EXPECT_TRUE(loadedAtTheEnd) << "unloaded under its own send";
  EXPECT_EQ(grid()->rowCount(), 2000);

  settle();
  EXPECT_EQ(frmQuery::loaded(), nullptr) << "the close took effect after the send";
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(statementsReceived(), QStringList({"SELECT n FROM kv_order.many"}));
}

// A send and a close of the main window, both made during a fill: the send
// runs after the fill and shows its box; the close waits until that box is
// answered, then unloads the dialog.
TEST_F(ClickOrder, HeldBackCloseWaitsForTheBoxOfTheHeldBackSendBeforeIt) {
  logonAsOrderUser();
  boxesRunPendingEvents();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  q->txtQuery->setText("SET @x = 1");
  queueEnter(q->txtQuery);
  queueCloseBox(main);
  bool visibleAtTheEnd = false;
  frmPercent::setPercentObserver([&](int16_t p) {
    if (p == 100) visibleAtTheEnd = main->isVisible();
  });
  click(tableNode("kv_order", "many"));
  frmPercent::setPercentObserver({});
  EXPECT_TRUE(visibleAtTheEnd);
  EXPECT_EQ(grid()->rowCount(), 2000);

  settle();
  EXPECT_EQ(messages.prompts(), std::vector<QString>({"Command SET @x = 1 was send successfuly."}));
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(frmQuery::loaded(), nullptr);
  EXPECT_EQ(statementsReceived(), QStringList({"USE `kv_order`", "SELECT * FROM `many`", "SET @x = 1"}));
}

// Every action a user can start, made while a fill runs or while another
// action's box is open: it takes effect after that, and ends where it
// would have ended alone.
TEST_F(ClickOrder, EveryActionWaitsForAFillOrAnotherActionsBox) {
  struct Ending {
    bool mainVisible = true, logonLoaded = false, queryLoaded = false, connected = true;
    int programEnds = 0;
    QStringList statements;        // after those of the fill or the box
    std::vector<QString> prompts;  // after those of the box
    QStringList firstRow;          // the grid's first row, when it changes
  };
  struct Case {
    const char *action;
    std::function<void()> make;  // queues the user's input
    Ending ending;
  };
  const QString notAgain = "You must Disconnect first !";
  const QString sure = "You are connected to 127.0.0.1 !\rAre you sure to exit ?";
  const Case cases[] = {
      {"Send",
       [this] {
         frmQuery *q = frmQuery::loaded();
         q->txtQuery->setText("DO 7");
         queueEnter(q->txtQuery);
       },
       {true, true, true, true, 0, {"DO 7"}, {"Command DO 7 was send successfuly."}, {}}},
      {"Connect", [] { queueClick(frmLogon::loaded()->CmdConnect); }, {true, true, true, true, 0, {}, {notAgain}, {}}},
      {"Disconnect",
       [this] { QMetaObject::invokeMethod(controls(*main).mnuDisconnect, "trigger", Qt::QueuedConnection); },
       {true, true, true, false, 0, {}, {}, {}}},
      {"Exit",
       [this] {
         messages.answers.push_back(MsgResult::Yes);
         QMetaObject::invokeMethod(controls(*main).mnuExit, "trigger", Qt::QueuedConnection);
       },
       {true, true, true, true, 1, {}, {sure}, {}}},
      {"close of the main window", [this] { queueCloseBox(main); }, {false, false, false, false, 0, {}, {}, {}}},
      {"close of the query dialog",
       [] { queueCloseBox(frmQuery::loaded()); },
       {true, true, false, true, 0, {}, {}, {}}},
      {"Cancel of the logon dialog",
       [] { queueClick(frmLogon::loaded()->CmdCancel); },
       {true, false, true, true, 0, {}, {}, {}}},
      {"table click",
       [this] {
         QTreeWidgetItem *one = tableNode("kv_order", "one");
         tree()->ensureVisible(one);
         queueClick(tree()->viewport(), tree()->visualItemRect(one).center());
       },
       {true, true, true, true, 0, {"USE `kv_order`", "SELECT * FROM `one`"}, {}, {"7"}}},
  };
  enum Moment { DuringAFill, WhileABoxIsOpen };
  for (Moment moment : {DuringAFill, WhileABoxIsOpen}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.action) + (moment == DuringAFill ? " during a fill" : " while a box is open"));
      [&] {
        logonAsOrderUser();
        boxesRunPendingEvents();
        programEnds = 0;
        // Both dialogs open, the logon dialog ready to connect again.
        frmLogon *logonDialog = frmLogon::showForm();
        logonDialog->txtUser->setText(User);
        logonDialog->txtPasswd->setText(Password);
        ASSERT_NE(openQuery(), nullptr);
        const QStringList before =
            moment == DuringAFill ? QStringList({"USE `kv_order`", "SELECT * FROM `many`"}) : QStringList();
        std::vector<QString> promptsBefore;
        if (moment == WhileABoxIsOpen) promptsBefore.push_back(sure);

        c.make();
        if (moment == DuringAFill) {
          // The fill counts up to 100 before anything held back runs.
          std::vector<int16_t> percents;
          frmPercent::setPercentObserver([&](int16_t p) { percents.push_back(p); });
          click(tableNode("kv_order", "many"));
          frmPercent::setPercentObserver({});
          const auto drop = std::is_sorted_until(percents.begin(), percents.end());
          ASSERT_NE(drop, percents.begin());
          EXPECT_EQ(drop[-1], 100) << "the fill read its own result to the end";
        } else {
          messages.answers.push_front(MsgResult::No);  // Exit asked, and refused, while the user acts
          controls(*main).mnuExit->trigger();
        }
        settle();

        const Ending &e = c.ending;
        EXPECT_EQ(main->isVisible(), e.mainVisible);
        EXPECT_EQ(frmLogon::loaded() != nullptr, e.logonLoaded);
        EXPECT_EQ(frmQuery::loaded() != nullptr, e.queryLoaded);
        EXPECT_EQ(Module1::IsConnected, e.connected);
        EXPECT_EQ(programEnds, e.programEnds);
        EXPECT_EQ(statementsReceived(), before + e.statements);
        std::vector<QString> prompts = promptsBefore;
        prompts.insert(prompts.end(), e.prompts.begin(), e.prompts.end());
        EXPECT_EQ(messages.prompts(), prompts);
        if (!e.firstRow.isEmpty()) {
          ASSERT_GE(grid()->rowCount(), 1);
          EXPECT_EQ(row(0), e.firstRow);
        }
      }();

      // Back to the start for the next case, also after a failed one.
      messages.install();
      messages.answers.clear();
      backToStart();
      main->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    }
  }
}

}  // namespace
