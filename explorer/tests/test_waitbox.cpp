// A call run off the user-interface thread (toolkit/waitbox.h): nothing
// runs beside a short one; a long one gets the box after half a second,
// under which windows repaint and the gate holds the user's actions; Cancel
// by button, Escape or frame; work that is let go.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "toolkit/lifetime.h"
#include "toolkit/waitbox.h"

using namespace toolkit;
using namespace std::chrono_literals;

namespace {

// Work that runs until it is told to end, or for `limit` at most.
struct StoppableWork {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::function<void()> work(std::chrono::milliseconds limit) const {
    return [stop = stop, limit] {
      const auto until = std::chrono::steady_clock::now() + limit;
      while (!*stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    };
  }
};

class PaintCounter : public QWidget {
public:
  int paints = 0;

protected:
  void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST(WaitBox, AShortCallLooksAsAnyCall) {
  bool eventRan = false;
  QTimer::singleShot(0, [&] { eventRan = true; });
  const WaitResult r = RunWhileWaiting({QStringLiteral("short"), [] { std::this_thread::sleep_for(300ms); }, {}});
  EXPECT_FALSE(r.cancelled);
  EXPECT_FALSE(eventRan) << "events ran while a short call waited";
  QCoreApplication::processEvents();
  EXPECT_TRUE(eventRan);
}

// The box opens once the call has taken half a second, not before; under
// it windows repaint and user actions wait for the call's end.
TEST(WaitBox, ALongCallGetsTheBoxAfterHalfASecond) {
  PaintCounter window;
  window.resize(100, 100);
  window.show();
  QCoreApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  qint64 firstEventMs = -1;
  QString what, seconds;
  int paintsUnder = -1;
  bool actionRanUnder = false, actionRan = false;
  QTimer::singleShot(0, [&] {
    firstEventMs = clock.elapsed();
    if (QDialog *box = openWaitBox()) {
      what = box->findChild<QLabel *>(QStringLiteral("waitWhat"))->text();
    }
    userAction(&window, [&] { actionRan = true; });
    const int before = window.paints;
    window.update();
    QTimer::singleShot(700, [&, before] {
      paintsUnder = window.paints - before;
      actionRanUnder = actionRan;
      if (QDialog *box = openWaitBox()) seconds = box->findChild<QLabel *>(QStringLiteral("waitSeconds"))->text();
    });
  });
  const WaitResult r = RunWhileWaiting({QStringLiteral("SELECT SLEEP(2)"), [] { std::this_thread::sleep_for(1500ms); }, {}});
  EXPECT_FALSE(r.cancelled);
  EXPECT_GE(firstEventMs, 500) << "the box opened early";
  EXPECT_LT(firstEventMs, 800) << "the box opened late";
  EXPECT_EQ(what, "SELECT SLEEP(2)");
  EXPECT_EQ(seconds, "1 s");
  EXPECT_GT(paintsUnder, 0) << "the window did not repaint under the box";
  EXPECT_FALSE(actionRanUnder) << "a user action ran while the call did";
  EXPECT_EQ(openWaitBox(), nullptr) << "the box outlived its call";
  QCoreApplication::processEvents();
  EXPECT_TRUE(actionRan) << "the held action never ran";
}

// The window system's input aimed at another window while the box is up
// (a click, keys; a close through the frame: realwindow_waitinput.sh) does not reach it then, and
// is not lost: it is delivered in its order once the call is over.
TEST(WaitBox, InputBesideTheBoxIsDeliveredAfterTheCall) {
  struct Recorder : QWidget {
    QStringList got;
    void mousePressEvent(QMouseEvent *) override { got << "press"; }
    void mouseReleaseEvent(QMouseEvent *) override { got << "release"; }
    void keyPressEvent(QKeyEvent *e) override { got << e->text(); }
  } window;
  window.resize(100, 100);
  window.show();
  window.activateWindow();
  QCoreApplication::processEvents();
  QStringList gotUnder;
  bool boxUnder = false;
  QTimer::singleShot(700, [&] {
    boxUnder = openWaitBox() != nullptr;
    QWindow *w = window.windowHandle();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(w, Qt::Key_A);
    QTest::keyClick(w, Qt::Key_B);
    gotUnder = window.got;
  });
  RunWhileWaiting({QStringLiteral("SELECT SLEEP(2)"), [] { std::this_thread::sleep_for(1200ms); }, {}});
  EXPECT_TRUE(boxUnder);
  EXPECT_EQ(gotUnder, QStringList()) << "input reached the window under the box";
  QCoreApplication::processEvents();
  EXPECT_EQ(window.got, QStringList({"press", "release", "a", "b"}));
  EXPECT_TRUE(isIdle());
}

// Clicks on two views of one window under one box: each press and release
// keeps its own place, so each view takes its click on its own item (a
// release held without its place landed where the next click was made).
TEST(WaitBox, ClicksOnTwoViewsUnderOneBoxEachHitTheirItem) {
  QWidget window;
  auto *layout = new QHBoxLayout(&window);
  auto *table = new QTableWidget(5, 2);
  auto *tree = new QTreeWidget;
  layout->addWidget(table);
  layout->addWidget(tree);
  for (const char *name : {"one", "two"}) tree->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QStringList clicked;
  QObject::connect(table, &QTableWidget::cellClicked, [&](int row, int) { clicked << QStringLiteral("cell %1").arg(row); });
  QObject::connect(tree, &QTreeWidget::itemClicked, [&](QTreeWidgetItem *item) { clicked << item->text(0); });
  const QPoint cell = table->viewport()->mapTo(&window, table->visualRect(table->model()->index(1, 0)).center());
  const QPoint two = tree->viewport()->mapTo(&window, tree->visualItemRect(tree->topLevelItem(1)).center());
  QTimer::singleShot(700, [&] {
    QWindow *w = window.windowHandle();
    QTest::mouseClick(w, Qt::LeftButton, {}, cell);
    QTest::mouseMove(w, two);
    QTest::mouseClick(w, Qt::LeftButton, {}, two);
    QTest::mouseMove(w, QPoint(1, 1));
  });
  RunWhileWaiting({QStringLiteral("SELECT SLEEP(2)"), [] { std::this_thread::sleep_for(1200ms); }, {}});
  EXPECT_EQ(clicked, QStringList()) << "a click took effect under the box";
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.join(u',').toStdString(), "cell 1,two");
  EXPECT_TRUE(isIdle());
}

// Each way to press Cancel asks the work to end; the call is over as soon
// as the work has ended.
TEST(WaitBox, CancelByButtonEscapeOrFrameEndsTheWork) {
  const struct {
    const char *how;
    void (*press)(QDialog *);
  } ways[] = {
      {"button", [](QDialog *b) { b->findChild<QPushButton *>(QStringLiteral("waitCancel"))->click(); }},
      {"Escape", [](QDialog *b) { QTest::keyClick(b, Qt::Key_Escape); }},
      {"frame", [](QDialog *b) { b->close(); }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.how);
    StoppableWork w;
    std::atomic<int> asked{0};
    QElapsedTimer pressed;
    QTimer::singleShot(100, [&] {
      ASSERT_NE(openWaitBox(), nullptr);
      pressed.start();
      way.press(openWaitBox());
      way.press(openWaitBox());  // twice: asked once
    });
    const WaitResult r = RunWhileWaiting({QStringLiteral("x"), w.work(10s), [&, stop = w.stop] {
                                            ++asked;
                                            *stop = true;
                                            return CancelAnswer::Ending;
                                          }});
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.letGo);
    EXPECT_EQ(asked, 1);
    EXPECT_LT(pressed.elapsed(), 500);
  }
}

// Nothing to stop yet: Cancel asks again until the work can be stopped.
TEST(WaitBox, CancelAsksAgainUntilItCanStop) {
  StoppableWork w;
  std::atomic<int> asked{0};
  QTimer::singleShot(0, [] { openWaitBox()->reject(); });
  const WaitResult r = RunWhileWaiting({QStringLiteral("x"), w.work(10s), [&, stop = w.stop] {
                                          if (++asked < 3) return CancelAnswer::NotYet;
                                          *stop = true;
                                          return CancelAnswer::Ending;
                                        }});
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(asked, 3);
}

// Work that is given up: the wait ends at once; the work ends later on its
// own, with what it owns.
TEST(WaitBox, WorkLetGoEndsTheWaitAtOnce) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  QElapsedTimer pressed;
  QTimer::singleShot(0, [&] {
    pressed.start();
    openWaitBox()->reject();
  });
  const WaitResult r = RunWhileWaiting({QStringLiteral("Connecting to 127.0.0.1…"),
                                        [ended] {
                                          std::this_thread::sleep_for(2s);
                                          *ended = true;
                                        },
                                        [] { return CancelAnswer::LetGo; }});
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.letGo);
  EXPECT_LT(pressed.elapsed(), 200);
  EXPECT_FALSE(*ended);
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(*ended);
}

}  // namespace

