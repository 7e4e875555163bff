// The toolkit seam: text conversions, settings store, message boxes,
// loaded windows, twips geometry, skipped steps, pending events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <climits>
#include <memory>
#include <stdexcept>

#include "forms/frmMain_controls.h"
#include "testenv.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"

using namespace toolkit;

namespace {

// Checks the toolkit's functions one group at a time, from number parsing to the end of the
// program. The settings tests share one INI file in the test's private home, and those that write
// it by hand clear it when done. The message box responder and the end hook are also shared by the
// process, so a test that sets one puts it back before it returns. The window tests use real
// widgets and deliver posted events themselves where a deletion has to be seen.
TEST(Text, LenientToIntTakesTheLeadingNumberRoundedHalfToEven) {
  // Parsing stops at the first character that cannot continue the number, and no number at all
  // gives 0. An exponent counts only with digits, so "1e" is 1 but "1e1" is 10. Halves go to the
  // even neighbour, 2.5 to 2 and 3.5 to 4, and values beyond int stop at its limits.
  const std::pair<const char *, int> cases[] = {
      {"2abc", 2},
      {"abc", 0},
      {" 2.5", 2},
      {"3.5", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"-1.5", -2},
      {"", 0},
      {"   ", 0},
      {"\t3", 3},
      {"+3", 3},
      {"-7x", -7},
      {"-", 0},
      {".", 0},
      {".6", 1},
      {"3.", 3},
      {"1e1", 10},
      {"1e", 1},
      {"2e-1", 0},
      {"3 4", 3},
      {"1e400", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(lenientToInt(in), out) << '"' << in << '"';
}

TEST(Text, StrictToFloatTakesOnlyWholeNumbers) {
  // The second argument, -1 here, comes back for anything but one complete finite number. Blanks
  // around it are allowed, a thousands comma is not, and "1e39" fails because it exceeds the range
  // of float.
  const std::pair<const char *, float> cases[] = {
      {"1000", 1000}, {"1000.5", 1000.5f}, {" 12 ", 12}, {"-15", -15}, {"1e3", 1000}, {"abc", -1}, {"12x", -1},
      {"", -1},       {"1,000", -1},       {"inf", -1},  {"nan", -1},  {"1e39", -1},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(strictToFloat(in, -1), out) << '"' << in << '"';
}

TEST(Text, FloatToTextIsShortestDecimalWithoutPointForWholes) {
  const std::pair<float, const char *> cases[] = {
      {1000, "1000"}, {1000.5f, "1000.5"}, {-15, "-15"}, {0.1f, "0.1"}, {1e7f, "10000000"}, {0, "0"},
  };
  for (const auto &[in, out] : cases) {
    EXPECT_EQ(floatToText(in), out);
    // The text must read back as the very same float, which is what bounds how short it may be.
    EXPECT_EQ(strictToFloat(floatToText(in), -1), in);
  }
}

TEST(Settings, PerUserIniUnderTheApplicationAndSection) {
  EXPECT_EQ(GetSetting("Settings", "Nothing", "dflt"), "dflt");
  SaveSetting("Settings", "MainLeft", "1234.5");
  EXPECT_EQ(GetSetting("Settings", "MainLeft", "0"), "1234.5");
  EXPECT_EQ(GetSetting("Other", "MainLeft", "none"), "none");
  SaveSetting("Settings", "Empty", "");
  // A stored empty text is a value; the default is only for a key that is absent.
  EXPECT_EQ(GetSetting("Settings", "Empty", "dflt"), "");

  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane").fileName();
  // Makes sure the tests write below their private home and not into the settings of the user
  // running them.
  EXPECT_TRUE(file.startsWith(QString::fromStdString(korvane::test::privateHome()))) << file.toStdString();
  QSettings raw(file, QSettings::IniFormat);
  EXPECT_EQ(raw.value("Settings/MainLeft").toString(), "1234.5");
}

// The settings file as a user edits it by hand: the lines of section
// "Settings", nothing else.
void handWrittenSettings(const QByteArray &lines) {
  // This object serves only to learn the file's path; the lines are written past QSettings.
  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane").fileName();
  // The folder may not exist yet. A failing ASSERT leaves only this helper, and the calling test
  // goes on.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Settings]\n" + lines);
}

TEST(Settings, AHandWrittenValueReadsAsItsText) {
  // The INI format reads an unquoted comma as a list of values.
  handWrittenSettings("A=2,5\nB=3, x\nC=x,2\nD=\"2,5\"\nE=7\n");
  const std::pair<const char *, int> cases[] = {{"A", 2}, {"B", 3}, {"C", 0}, {"D", 2}, {"E", 7}};
  for (const auto &[key, mode] : cases) EXPECT_EQ(lenientToInt(GetSetting("Settings", key, "0")), mode) << key;
  EXPECT_EQ(GetSetting("Settings", "A", ""), "2,5");

  // The main window applies the stored view mode at its repaint.
  handWrittenSettings("ViewMode=2,5\n");
  {
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.repaint();
    EXPECT_EQ(controls(w).ListView->View(), 2);
  }
  QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane").clear();
}

TEST(Settings, APlacementBeyondAnyScreenCountsAsMissing) {
  // All four texts are valid floats, yet they lie beyond the 1e9 twips at which geometry is held.
  // They are replaced by the defaults, 1000 and 6500, and not moved to the limit.
  handWrittenSettings("MainLeft=1e30\nMainTop=-1e30\nMainWidth=3e38\nMainHeight=-2e9\n");
  {
    frmMain w;
    EXPECT_EQ(leftTw(&w), 1000);
    EXPECT_EQ(topTw(&w), 1000);
    EXPECT_EQ(widthTw(&w), 6500);
    EXPECT_EQ(heightTw(&w), 6500);
  }
  QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane").clear();
}

TEST(MsgBox, ResponderSeesTheRequestWithTheApplicationTitleByDefault) {
  std::vector<MsgBoxRequest> seen;
  setMsgBoxResponder([&](const MsgBoxRequest &r) {
    seen.push_back(r);
    return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::OK;
  });
  EXPECT_EQ(MsgBox("one\rtwo"), MsgResult::OK);
  EXPECT_EQ(MsgBox("sure?", MsgButtons::YesNo, MsgIcon::Information, "Exit"), MsgResult::No);
  // Removes the responder, which refers to a local of this test and would keep the real boxes of
  // the next test from opening.
  setMsgBoxResponder({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].prompt, "one\rtwo");
  EXPECT_EQ(seen[0].title, "Korvane");
  EXPECT_EQ(seen[0].icon, MsgIcon::None);
  EXPECT_EQ(seen[1].title, "Exit");
  EXPECT_EQ(seen[1].icon, MsgIcon::Information);
}

TEST(MsgBox, RealBoxIsModalWithLinesTitleIconAndButtons) {
  struct Case {
    const char *what;
    MsgButtons buttons;
    MsgIcon icon;
    QString title, shownTitle;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButton press;
    MsgResult result;
  };
  const Case cases[] = {
      {"OK, no icon, no title", MsgButtons::OK, MsgIcon::None, "", "Korvane", QMessageBox::NoIcon, QMessageBox::Ok,
       MsgResult::OK},
      {"Yes of YesNo, critical", MsgButtons::YesNo, MsgIcon::Critical, "T", "T", QMessageBox::Critical,
       QMessageBox::Yes, MsgResult::Yes},
      {"No of YesNo, information", MsgButtons::YesNo, MsgIcon::Information, "", "Korvane", QMessageBox::Information,
       QMessageBox::No, MsgResult::No},
  };
  // The ASSERT below ends only the timer's lambda: the loop goes on.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString text, title;
    QMessageBox::Icon icon{};
    bool modal = false;
    // The timer has to be set before MsgBox, which does not return until the box is answered. It
    // fires inside the box's own event loop, reads the box and then presses the button that ends
    // the wait.
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      modal = box->isModal();
      box->button(c.press)->click();
    });
    EXPECT_EQ(MsgBox("line 1\rline 2\r\nline 3", c.buttons, c.icon, c.title), c.result);
    EXPECT_EQ(text, "line 1\nline 2\nline 3");
    EXPECT_EQ(title, c.shownTitle);
    EXPECT_EQ(icon, c.shownIcon);
    EXPECT_TRUE(modal);
  }
}

TEST(LoadedWindows, InLoadOrderAndGoneWhenDestroyed) {
  auto *a = new QWidget, *b = new QWidget, *c = new QWidget;
  for (QWidget *w : {a, b, c, b}) registerLoadedWindow(w);
  ASSERT_EQ(loadedWindowCount(), 3);
  EXPECT_EQ(loadedWindow(0), a);
  EXPECT_EQ(loadedWindow(2), c);
  EXPECT_EQ(loadedWindow(3), nullptr);
  EXPECT_EQ(loadedWindow(-1), nullptr);
  delete b;
  EXPECT_EQ(loadedWindowCount(), 2);
  EXPECT_EQ(loadedWindow(1), c);

  // Unloading runs the window's close steps and takes it off the list at
  // once; it is destroyed from the event loop, whether or not it deletes
  // itself on close.
  int closes = 0;
  struct Counter : QObject {
    int &n;
    explicit Counter(int &n) : n(n) {}
    bool eventFilter(QObject *, QEvent *e) override {
      n += e->type() == QEvent::Close;
      return false;
    }
  } counter(closes);
  c->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QWidget> pa(a), pc(c);
  {
    const BusyScope action;  // the caller: an action, whose code goes on after each unload
    for (QWidget *w : {a, c}) {
      w->installEventFilter(&counter);
      w->show();
      unloadWindow(w);
    }
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(loadedWindowCount(), 0);
    EXPECT_FALSE(pa.isNull()) << "not destroyed under the caller's feet";
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // deleteLater: an event loop's turn
  EXPECT_TRUE(pa.isNull());
  EXPECT_TRUE(pc.isNull());
}

// Two actions held while busy, the first of which unloads a shown window:
// the window's destruction delivers events, and a run of the gate started
// from inside it would take the second action from under the first run.
// Each action runs once, in order, none inside another's run or inside a
// destructor, and the window goes once the action that unloaded it is over.
TEST(Gate, AnActionThatUnloadsAWindowLetsTheNextRunAfterItAndNeverInsideIt) {
  for (bool deleteOnClose : {false, true}) {
    SCOPED_TRACE(deleteOnClose ? "a window deleted on close" : "a plain window");
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    registerLoadedWindow(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<QWidget> alive(window);

    std::vector<std::string> ran;
    int depth = 0, deepest = 0;
    auto track = [&](std::string name, std::function<void()> body) {
      return [&, name, body] {
        deepest = std::max(deepest, ++depth);
        ran.push_back(name);
        body();
        --depth;
      };
    };
    bool alivePastTheFirstAction = false;
    // What an action holds goes when it is over; a destructor that
    // delivers an event there must not start another run either.
    bool inTeardown = false, ranInTeardown = false;
    struct DeliversWhenDestroyed {
      bool *inTeardown;
      ~DeliversWhenDestroyed() {
        if (!inTeardown) return;
        *inTeardown = true;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(qApp, &e);
        *inTeardown = false;
      }
    };
    {
      const BusyScope busy;  // a fill under way: all wait
      userAction(qApp, track("unload", [&] { unloadWindow(window); }));
      userAction(qApp, track("second", [&] { alivePastTheFirstAction = !alive.isNull(); }));
      auto holds = std::make_shared<DeliversWhenDestroyed>(DeliversWhenDestroyed{&inTeardown});
      userAction(qApp, track("third", [holds] {}));
      holds.reset();
      userAction(qApp, track("fourth", [&] { ranInTeardown = inTeardown; }));
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ran, (std::vector<std::string>{"unload", "second", "third", "fourth"}));
    EXPECT_FALSE(ranInTeardown) << "an action ran inside the teardown of the one before";
    EXPECT_EQ(deepest, 1) << "an action ran inside another";
    EXPECT_TRUE(alivePastTheFirstAction) << "destroyed before the code that unloaded it had returned to the loop";
    EXPECT_TRUE(alive.isNull()) << "an unloaded window stays";
    EXPECT_TRUE(isIdle());
  }
}

TEST(Geometry, TwipsReadBackAsSetWhileThePixelHolds) {
  QWidget window;
  QWidget *c = new QWidget(&window);
  moveTw(c, 1000, 20, 2535, 4800);
  // At 15 twips to the pixel, 1000 gives 66.67 and so 67, 20 gives 1.33 and so 1, 2535 gives 169
  // and 4800 gives 320.
  EXPECT_EQ(c->geometry(), QRect(67, 1, 169, 320));
  // The value as set comes back, not 67 * 15 = 1005, for as long as the widget still sits at that
  // pixel.
  EXPECT_EQ(leftTw(c), 1000);
  EXPECT_EQ(topTw(c), 20);
  EXPECT_EQ(widthTw(c), 2535);
  EXPECT_EQ(heightTw(c), 4800);
  c->move(70, 1);  // moved by other means: the pixel counts
  // The left pixel changed, so the remembered twips no longer count and 70 * 15 is given. The top
  // pixel is still 1, so its 20 survives.
  EXPECT_EQ(leftTw(c), 1050);
  EXPECT_EQ(topTw(c), 20);
  setWidthTw(c, 0);
  EXPECT_EQ(widthTw(c), 0);
}

TEST(Geometry, TwipsBeyondAnyScreenStillConvert) {
  // Held at 1e9 twips, the farthest place a window or control takes:
  // 66666667 pixels. Halves go away from zero, as everywhere in the program.
  const std::pair<float, int> cases[] = {
      {1e30f, 66666667}, {-1e30f, -66666667}, {INFINITY, 66666667}, {-INFINITY, -66666667}, {NAN, 0},
      {1e9f, 66666667},  {-7.4f, 0},          {-7.6f, -1},          {-112.5f, -8},          {112.5f, 8},
  };
  // Rounding works on the pixel value: -7.4 / 15 is -0.49 and gives 0, -7.6 / 15 is -0.51 and
  // gives -1, and -112.5 / 15 is exactly -7.5 and gives -8. NaN counts as 0.
  for (const auto &[tw, px] : cases) EXPECT_EQ(twipsToPixels(tw), px) << tw;
}

TEST(Geometry, RefusedSizesThrowStepFailed) {
  QWidget window;
  QWidget *c = new QWidget(&window);
  EXPECT_THROW(setHeightTw(c, -1), StepFailed);
  EXPECT_THROW(setWidthTw(c, -15), StepFailed);
  // Only sizes have a lower bound; a position may lie left of or above the parent.
  EXPECT_NO_THROW(setLeftTw(c, -150));
  window.show();
  window.showMinimized();
  // The control is refused too while the window it sits in is minimized.
  EXPECT_THROW(setWidthTw(c, 300), StepFailed);
  EXPECT_THROW(setLeftTw(&window, 300), StepFailed);
  window.showMaximized();
  EXPECT_THROW(setWidthTw(&window, 3000), StepFailed);
  // A maximized window refuses a new size for itself only; its controls can still be resized.
  EXPECT_NO_THROW(setWidthTw(c, 300));
}

TEST(Steps, FailingStepsAreSkippedAndTheRestRun) {
  std::vector<int> ran;
  // Both StepFailed and an ordinary exception end just their own step. What the step did before
  // throwing stays, so 3 is in the list.
  runSkippingFailures({
      [&] { ran.push_back(1); },
      [&] { throw StepFailed(); },
      [&] {
        ran.push_back(3);
        throw std::runtime_error("x");
      },
      [&] { ran.push_back(4); },
  });
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(Events, DoEventsRunsWhatIsPendingOnce) {
  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  // A queued call waits as a posted event, unlike the timer above, and a single DoEvents has to
  // run both.
  QMetaObject::invokeMethod(
      qApp, [&] { ++ran; }, Qt::QueuedConnection);
  DoEvents();
  EXPECT_EQ(ran, 2);
}

TEST(End, TheHookReplacesTheEnd) {
  int ended = 0;
  const EndProgramHook previous = setEndProgramHook([&] { ++ended; });
  EndProgram();
  EXPECT_EQ(ended, 1);
  // The hook stands in for the whole ending, so the program is not marked as ending and later
  // tests run normally.
  EXPECT_FALSE(programEnding());
  // The hook refers to a local of this test and must not outlive it.
  setEndProgramHook(previous);
}

}  // namespace
