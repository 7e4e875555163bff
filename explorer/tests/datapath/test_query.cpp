// The query dialog against the real test server: its history box, and
// sends that arrive while a grid is being filled.
#include "driver.h"

using namespace korvane::test;

namespace {

class QueryDialog : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TestDb::hasServer());
    makeNumbersDatabase("kv_query", "many", 199);
  }
  static void TearDownTestSuite() { TestDb::exec("DROP DATABASE IF EXISTS kv_query;"); }

  // Enter typed in the query box, waiting in the queue for the next pass
  // of pending events.
  static void queueEnter(frmQuery *q) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(q->txtQuery, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier));
  }

  QStringList history(const frmQuery *q) const {
    QStringList h;
    for (int i = 0; i < q->Combo1->count(); ++i) h << q->Combo1->itemText(i);
    return h;
  }
};

TEST_F(QueryDialog, TheHistoryBoxKeepsWhatTheUserLeftInIt) {
  logonAsTestUser();
  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);

  // The first accepted statement enters the list, not the box's text.
  send(q, "DO 1");
  ASSERT_EQ(history(q), QStringList({"DO 1"}));
  EXPECT_EQ(q->Combo1->currentText(), QString());

  // What the user typed into the box stays there, with and without a result.
  QTest::keyClicks(q->Combo1->lineEdit(), "my draft");
  send(q, "DO 2");
  EXPECT_EQ(q->Combo1->currentText(), QString("my draft"));
  send(q, "SELECT n FROM kv_query.many WHERE n < 3");
  EXPECT_FALSE(q->isVisible()) << "a result was shown";
  EXPECT_EQ(history(q), QStringList({"DO 1", "DO 2", "SELECT n FROM kv_query.many WHERE n < 3"}));
  EXPECT_EQ(q->Combo1->currentText(), QString("my draft"));
  EXPECT_EQ(messages.prompts(),
            std::vector<QString>({"Command DO 1 was send successfuly.", "Command DO 2 was send successfuly."}));

  // Picking an entry still copies it into the query box.
  q = openQuery();
  q->Combo1->setCurrentIndex(1);
  emit q->Combo1->activated(1);
  EXPECT_EQ(q->txtQuery->text(), QString("DO 2"));
}

// Enter in the history box's text part sends nothing and adds nothing:
// only statements the server accepted enter the history.
// A statement without a result is echoed by its box up to 300 characters;
// a longer one shows its first 300, "…" and its length, so that the box
// costs no more than a short one's (bench_msgbox_echo). The history keeps
// the whole statement.
TEST_F(QueryDialog, TheBoxEchoesALongStatementsStartAndLength) {
  logonAsTestUser();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  const auto doText = [](qsizetype size) { return QStringLiteral("DO '") + QString(size - 5, u'x') + u'\''; };
  const QString pair = QString::fromUcs4(U"\U0001F600");  // one character, two UTF-16 units
  // A pair across the bound is left out whole.
  const QString atTheBound = QStringLiteral("DO '") + QString(295, u'x') + pair + QStringLiteral("'");
  const struct {
    QString statement, echoed;
  } cases[] = {
      {QStringLiteral("DO 1"), QStringLiteral("DO 1")},
      {doText(300), doText(300)},
      {doText(301), doText(301).left(300) + QStringLiteral("\u2026 (%L1 characters)").arg(301)},
      {doText(1 << 20), doText(1 << 20).left(300) + QStringLiteral("\u2026 (%L1 characters)").arg(1 << 20)},
      {atTheBound, atTheBound.left(299) + QStringLiteral("\u2026 (%L1 characters)").arg(301)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement.size());
    messages.shown.clear();
    q->txtQuery->setText(c.statement);
    QTest::mouseClick(q->CmdSend, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), std::vector<QString>({"Command " + c.echoed + " was send successfuly."}));
    ASSERT_GT(q->Combo1->count(), 0);
    EXPECT_EQ(q->Combo1->itemText(q->Combo1->count() - 1), c.statement) << "the history keeps it whole";
  }
}

TEST_F(QueryDialog, EnterInTheHistoryBoxLeavesTheHistoryAsItWas) {
  logonAsTestUser();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  send(q, "DO 1");
  messages.shown.clear();
  for (const char *typed : {"my draft", "DO 1", "SELECT n FROM kv_query.many"}) {
    SCOPED_TRACE(typed);
    q->Combo1->lineEdit()->clear();
    QTest::keyClicks(q->Combo1->lineEdit(), typed);
    QTest::keyClick(q->Combo1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(history(q), QStringList({"DO 1"}));
    EXPECT_TRUE(q->isVisible());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().prompt.toStdString();
  }
  EXPECT_EQ(grid()->rowCount(), 0);
}

TEST_F(QueryDialog, ASecondSendDuringTheFillSendsItsOwnStatementAfterIt) {
  logonAsTestUser();
  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  // The statement is typed and sent; a second Enter is still in the queue
  // when the fill lets pending events run, with the statement in the box.
  const QString statement = "SELECT n FROM kv_query.many";
  QTest::keyClicks(q->txtQuery, statement);
  queueEnter(q);
  // The held-back send runs when the first send's delivery returns.
  QStringList historyAtTheEnd;
  frmPercent::setPercentObserver([&](int16_t p) {
    if (p == 100 && historyAtTheEnd.isEmpty()) historyAtTheEnd = history(q);
  });
  QTest::mouseClick(q->CmdSend, Qt::LeftButton);
  frmPercent::setPercentObserver({});
  EXPECT_EQ(historyAtTheEnd, QStringList({statement})) << "the second send waits for the fill";
  EXPECT_EQ(history(q), QStringList({statement, statement}));
  EXPECT_EQ(grid()->rowCount(), 199);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().prompt.toStdString();
  EXPECT_TRUE(q->txtQuery->text().isEmpty());
}

TEST_F(QueryDialog, AnEmptySendDuringAFillDoesNothing) {
  logonAsTestUser();
  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  // Enter in the empty query box, queued while a table fills the grid.
  queueEnter(q);
  click(tableNode("kv_query", "many"));
  EXPECT_EQ(grid()->rowCount(), 199);

  QCoreApplication::processEvents();  // where the held-back send would run
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().prompt.toStdString();
  EXPECT_EQ(q->Combo1->count(), 0);
  EXPECT_EQ(grid()->rowCount(), 199);
}

}  // namespace
