// The progress pop-up during a fill: shown by the window system before the
// first percentage is set, without timers running meanwhile.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "driver.h"
#include "tondra.h"

using namespace korvane::test;

namespace {

class PopUp : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TestDb::hasServer());
    makeNumbersDatabase("kv_popup_off", "rows", 300);
  }
  static void TearDownTestSuite() { TestDb::exec("DROP DATABASE IF EXISTS kv_popup_off;"); }
};

// Starts a zero timer when the pop-up is shown, after the fill's one pass
// of pending events.
struct TimerAtShow : QObject {
  QTimer timer;
  int fired = 0;
  TimerAtShow() {
    timer.setSingleShot(true);
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [this] { ++fired; });
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && qobject_cast<frmPercent *>(watched)) timer.start();
    return false;
  }
};

frmPercent *shownPopUp() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<frmPercent *>(w); p && p->isVisible()) return p;
  return nullptr;
}

TEST_F(PopUp, IsExposedBeforeTheFirstPercentAndNoTimerRunsMeanwhile) {
  logonAsTestUser();
  TimerAtShow timerAtShow;
  qApp->installEventFilter(&timerAtShow);
  int percents = 0, exposed = 0, painted = 0, timersDuringFill = 0;
  frmPercent::setPercentObserver([&](int16_t) {
    ++percents;
    frmPercent *popup = shownPopUp();
    exposed += popup && popup->windowHandle() && popup->windowHandle()->isExposed();
    painted += popup && popup->testAttribute(Qt::WA_Mapped);
    timersDuringFill += timerAtShow.fired;
  });
  click(tableNode("kv_popup_off", "rows"));
  frmPercent::setPercentObserver({});
  qApp->removeEventFilter(&timerAtShow);

  EXPECT_EQ(percents, 300);
  EXPECT_EQ(exposed, 300) << "Qt drops the repaints of a window not yet exposed";
  EXPECT_EQ(painted, 300);
  EXPECT_EQ(timersDuringFill, 0);
  EXPECT_EQ(shownPopUp(), nullptr) << "the pop-up is gone after the fill";
  QTest::qWait(0);
  EXPECT_EQ(timerAtShow.fired, 1) << "the timer waited for the fill, and runs after it";
}

// When ProgressBar2 cannot be made, the first fill says so once, naming the
// component and the loader's reason; every fill still loads its rows.
TEST_F(PopUp, WithoutItsProgressBarTheFillSaysWhyOnceAndGoesOn) {
  // The user's registry hides the build's: it names a library that is not there.
  const std::string registry = qEnvironmentVariable("KORVANE_REGISTRY_DIR").toStdString() + "/components.tsv";
  std::ofstream(registry) << "class\t" << tondra::CLSID_ProgressBar2.toString()
                          << "\tTondra.ProgressBar2\t{00000000-0000-0000-0000-000000000000}\tApartment\t0x00000000\t"
                          << "/nonexistent/libTondra.so\n";
  const std::shared_ptr<void> restore(nullptr, [&](void *) { std::remove(registry.c_str()); });

  logonAsTestUser();
  messages.shown.clear();
  click(tableNode("kv_popup_off", "rows"));
  click(tableNode("kv_popup_off", "rows"));
  EXPECT_EQ(grid()->rowCount(), 300);
  ASSERT_EQ(messages.shown.size(), 1u) << "once a run";
  const MsgBoxRequest &m = messages.shown[0];
  EXPECT_THAT(m.prompt.toStdString(), testing::HasSubstr("ProgressBar2"));
  EXPECT_THAT(m.prompt.toStdString(), testing::HasSubstr("/nonexistent/libTondra.so"));
  EXPECT_THAT(m.prompt.toStdString(), testing::HasSubstr("No such file"));
  EXPECT_EQ(m.icon, MsgIcon::Critical);
  EXPECT_EQ(m.title, "Korvane");
}

// Rounded from the double quotient r / rows * 100, halves to even: where
// the exact share is a half the quotient may fall on either side of it.
// A save of the grid shows its progress in the same pop-up, from 0 to 100,
// and the pop-up goes when the save is over.
TEST_F(PopUp, ASaveOfTheGridShowsItsProgress) {
  logonAsTestUser();
  click(tableNode("kv_popup_off", "rows"));
  ASSERT_EQ(grid()->rowCount(), 300);
  std::vector<int16_t> seen;
  bool shownWhileSaving = true;
  frmPercent::setPercentObserver([&](int16_t p) {
    seen.push_back(p);
    shownWhileSaving &= shownPopUp() != nullptr;
  });
  const QString path = QDir::temp().filePath("kv_popup_save.csv");
  EXPECT_TRUE(controls(*main).ListView->saveCsv(path));
  frmPercent::setPercentObserver({});
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(shownWhileSaving);
  EXPECT_EQ(shownPopUp(), nullptr) << "gone once the save is over";
  QFile::remove(path);
}

TEST(PercentLoaded, RoundsTheDoubleQuotientHalvesToEven) {
  struct Case {
    int32_t row, rows;
    int16_t percent;
  };
  const Case cases[] = {
      {0, 5, 0},
      {1, 200, 0},
      {3, 200, 2},
      {1, 8, 12},
      {3, 8, 38},
      {1, 3, 33},
      {2, 3, 67},
      {23, 40, 57},    // the quotient is 57.49999999999999
      {109, 200, 55},  // the quotient is 54.50000000000001
      {999999, 1000000, 100},
      {5, 1000000, 0},
      {1, 1, 100},
      {1073741823, 2147483647, 50},
      {2147483647, 2147483647, 100},
  };
  for (const Case &c : cases)
    EXPECT_EQ(frmPercent::percentLoaded(c.row, c.rows), c.percent) << c.row << " of " << c.rows;
}

}  // namespace
