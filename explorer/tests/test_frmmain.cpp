// frmMain through real widgets: placement and view mode in the settings
// store, unloading of the other windows, layout and splitter.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QComboBox>
#include <QWindow>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <array>
#include <functional>
#include <memory>

#include "forms/frmLogon.h"
#include "forms/frmMain_controls.h"
#include "forms/frmQuery.h"
#include "forms/mainlayout.h"
#include "qtprint.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace toolkit;

namespace {

// The marker lets a test tell a key that was never written from one stored as an empty string,
// which a default of "" would hide.
QString stored(const char *key) { return GetSetting("Settings", key, "<missing>"); }
void store(const char *key, const QString &value) { SaveSetting("Settings", key, value); }

// A test first puts settings in with store(), then calls open(), and then reaches the widgets
// through controls(*w). Placement has to be stored before open(), since the tests look at the
// restored bounds right after it.
class FrmMain : public ::testing::Test {
protected:
  // Each test begins with an empty settings store, so a value left by an earlier test cannot pass
  // for a first-run default or for something the window saved.
  void SetUp() override { QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane").clear(); }
  void TearDown() override {
    // The main window goes first, then whatever is still registered, from the last index down. The
    // loop reads the count afresh each round, so it ends only because deleting a window also takes
    // it off the list.
    w.reset();
    while (loadedWindowCount() > 0) delete loadedWindow(loadedWindowCount() - 1);
    destroyUnloadedWindows();
  }

  frmMain &open() {
    // The new window is built before the assignment deletes an old one. Tests that open several in
    // a row therefore call w.reset() first, or two main windows would exist for a moment.
    w = std::make_unique<frmMain>();
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return *w;
  }

  // The outer width set as the user would, by dragging the frame.
  void setOuterWidth(float tw) {
    // resize() takes the size without the frame, so the frame's share is subtracted. 8010 twips
    // are 534 pixels at 15 twips each; with a frame 2 pixels wider than its content the call asks
    // for 532.
    w->resize(twipsToPixels(tw) - (w->frameGeometry().width() - w->width()), w->height());
    // The resize has to be handled before the caller reads any control, because the layout follows
    // from it.
    QCoreApplication::processEvents();
  }

  // The pointer pressed on the splitter, moved to `pointer` (twips in the
  // client area, horizontally) and released there.
  void drag(float pointer) {
    QWidget *img = controls(*w).imgSplitter;
    const QPoint start(img->width() / 2, 10);
    // Mouse positions are relative to the splitter, while `pointer` is relative to the client
    // area. With the splitter at x = 169, 4500 twips become 300 - 169 = 131. The point is worked
    // out before the press, because the release moves the splitter.
    const QPoint end(twipsToPixels(pointer) - img->x(), 10);
    QTest::mousePress(img, Qt::LeftButton, {}, start);
    QTest::mouseMove(img, end);
    EXPECT_TRUE(controls(*w).picSplitter->isVisible());
    QTest::mouseRelease(img, Qt::LeftButton, {}, end);
  }

  std::vector<QRect> layoutNow() const {
    // The order matters to callers: index 2 is the drag bar, which one test leaves out of its
    // comparison.
    std::vector<QRect> r;
    for (QWidget *c : {static_cast<QWidget *>(controls(*w).Tree), controls(*w).imgSplitter, controls(*w).picSplitter,
                       static_cast<QWidget *>(controls(*w).ListView), static_cast<QWidget *>(controls(*w).lblTitle[0]),
                       static_cast<QWidget *>(controls(*w).lblTitle[1])})
      r.push_back(c->geometry());
    return r;
  }

  // Null until open() has run, so controls(*w) must not be used before that. It stays set after
  // close(), which lets tests look at the settings and the window list while the object still
  // exists.
  std::unique_ptr<frmMain> w;
};

TEST_F(FrmMain, ShellHasItsCaptionsMenusAndControls) {
  // The date is read on both sides of open(), since the panel takes its date somewhere in between
  // and midnight may pass meanwhile.
  const QDate dayBefore = QDate::currentDate();
  open();
  EXPECT_EQ(w->windowTitle(), "Project1");
  EXPECT_EQ(controls(*w).mnumnuLogon->title(), "Logon");
  EXPECT_EQ(controls(*w).mnumnuLogonmnuConnect->text(), "Connect");
  EXPECT_EQ(controls(*w).mnuDisconnect->text(), "Disconnect");
  EXPECT_EQ(controls(*w).mnuExit->text(), "Exit");
  EXPECT_EQ(controls(*w).mnuQuery->title(), "Querys");
  EXPECT_EQ(controls(*w).mnuSndQuery->text(), "Send Query");
  EXPECT_EQ(controls(*w).mnuSndQuery->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(controls(*w).lblTitle[0]->text(), " TreeView:");
  EXPECT_EQ(controls(*w).lblTitle[1]->text(), " ListView:");
  EXPECT_EQ(controls(*w).imgSplitter->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_FALSE(controls(*w).picSplitter->isVisible());
  EXPECT_EQ(controls(*w).picSplitter->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
  EXPECT_FALSE(controls(*w).List1->isVisible());
  // isVisible() is true only when the parents are shown too, so this check depends on open()
  // having shown the window.
  EXPECT_TRUE(controls(*w).sbStatusBar->isVisible());
  const auto panels = controls(*w).sbStatusBar->findChildren<QLabel *>();
  ASSERT_EQ(panels.size(), 3);
  EXPECT_EQ(panels[0]->text(), "Status");
  // 1440 twips are 96 pixels.
  for (QLabel *p : panels) EXPECT_GE(p->minimumWidth(), twipsToPixels(1440));
  // Across midnight the panel shows either day.
  const QString shown = panels[1]->text();
  const QDate dayAfter = QDate::currentDate();
  const QStringList days = {QLocale().toString(dayBefore, QLocale::ShortFormat),
                            QLocale().toString(dayAfter, QLocale::ShortFormat)};
  EXPECT_TRUE(days.contains(shown)) << shown.toStdString();
}

TEST_F(FrmMain, FirstRunOpensAtTheDefaultsInLargeIcons) {
  open();
  // 1000 twips are 66.67 pixels and round to 67, which would be 1005 twips read back. The outer
  // getters still report the 1000 that was asked for, not the rounded pixels.
  EXPECT_EQ(w->outerLeft(), 1000);
  EXPECT_EQ(w->outerTop(), 1000);
  EXPECT_EQ(w->outerWidth(), 6500);
  EXPECT_EQ(w->outerHeight(), 6500);
  // The same placement in whole pixels: 1000 / 15 rounds up to 67, and 6500 / 15 = 433.33 rounds
  // down to 433.
  EXPECT_EQ(w->frameGeometry(), QRect(67, 67, 433, 433));
  EXPECT_FALSE(w->isMaximized());
  EXPECT_EQ(controls(*w).ListView->View(), 0);
}

TEST_F(FrmMain, StoredPlacementIsRestoredAndNonNumbersCountAsMissing) {
  struct Case {
    const char *left, *top, *width, *height;
    // Used as a holder for four twips values (left, top, width, height), so that one comparison
    // covers them all.
    QRect outerTw;
  };
  // Each value falls back by itself: with "abc" as the left edge, left becomes 1000 while the
  // other three are kept. Text with trailing letters, such as "12x" or "1e", counts as no number
  // here, unlike the view mode, where "2abc" is read as 2.
  const Case cases[] = {
      {"1500", "1200", "7005", "5505", {1500, 1200, 7005, 5505}},
      {"abc", "1200", "7005", "5505", {1000, 1200, 7005, 5505}},
      {"1500", "", "12x", "5505", {1500, 1000, 6500, 5505}},
      {"1500", "1200", "7005", "1e", {1500, 1200, 7005, 6500}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.top + " " + c.width + " " + c.height);
    // All four keys are written in every round, so nothing from the round before can show through.
    store("MainLeft", c.left);
    store("MainTop", c.top);
    store("MainWidth", c.width);
    store("MainHeight", c.height);
    open();
    EXPECT_EQ(QRect(w->outerLeft(), w->outerTop(), w->outerWidth(), w->outerHeight()), c.outerTw);
    w.reset();
  }
}

// Deliberate deviation: a placement no screen shows moves onto the primary screen.
TEST_F(FrmMain, PlacementOffEveryScreenOpensOnThePrimaryScreen) {
  // 300000 twips are 20000 pixels, and the top edge lies equally far the other way.
  store("MainLeft", "300000");
  store("MainTop", "-300000");
  store("MainWidth", "7005");
  store("MainHeight", "5505");
  open();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Just the top left corner is checked, so the test also holds on a screen smaller than the
  // window. The stored size must survive the move.
  EXPECT_TRUE(screen.contains(w->frameGeometry().topLeft()));
  EXPECT_EQ(w->outerWidth(), 7005);
  EXPECT_EQ(w->outerHeight(), 5505);
}

TEST_F(FrmMain, CloseWritesPlacementAndViewMode) {
  store("MainLeft", "1500");
  store("MainTop", "1200");
  store("MainWidth", "7005");
  store("MainHeight", "5505");
  // Read as 2 from its leading digits. The close writes the mode in use, so the store ends up with
  // a plain "2".
  store("ViewMode", "2abc");
  open();
  // For a top-level window move() places the frame, in pixels: 30 * 15 = 450 and 40 * 15 = 600
  // twips are what the close must write.
  w->move(30, 40);
  w->close();
  EXPECT_EQ(stored("MainLeft"), "450");
  EXPECT_EQ(stored("MainTop"), "600");
  EXPECT_EQ(stored("MainWidth"), "7005");
  EXPECT_EQ(stored("MainHeight"), "5505");
  EXPECT_EQ(stored("ViewMode"), "2");
}

TEST_F(FrmMain, CloseWhileMinimizedKeepsPlacementAndWritesViewMode) {
  store("MainLeft", "1500");
  store("MainTop", "1200");
  // The fraction cannot come from whole pixels, where 467 * 15 = 7005, so finding it unchanged
  // afterwards shows that the key was not rewritten from the window's size.
  store("MainWidth", "7005.5");
  store("MainHeight", "5505");
  store("ViewMode", " 2.5");
  open();
  // Moved and resized first: a placement written now would differ from
  // the stored one.
  w->move(30, 40);
  setOuterWidth(8010);
  w->resize(w->width(), w->height() + 20);
  QCoreApplication::processEvents();
  // Without a real change of place and size, the checks below would pass even if the close had
  // written the placement.
  ASSERT_NE(w->outerLeft(), 1500);
  ASSERT_NE(w->outerWidth(), 7005.5);
  w->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(w->isMinimized());
  w->close();
  EXPECT_EQ(stored("MainLeft"), "1500");
  EXPECT_EQ(stored("MainTop"), "1200");
  EXPECT_EQ(stored("MainWidth"), "7005.5");
  EXPECT_EQ(stored("MainHeight"), "5505");
  // The stored text was " 2.5", so a plain "2" proves that the close did reach its saving step and
  // left out just the placement.
  EXPECT_EQ(stored("ViewMode"), "2");
}

TEST_F(FrmMain, MaximizedCloseStoresMaximizedBoundsAndNextStartIsNormal) {
  open();
  w->showMaximized();
  // The window system may maximize with a delay, and the state can change before the size does.
  // 433 is the default frame width, so a larger one shows that the new bounds have arrived.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized() && w->frameGeometry().width() > 433; }));
  const QRect maxi = w->frameGeometry();
  w->close();
  EXPECT_EQ(stored("MainLeft"), QString::number(maxi.x() * 15));
  EXPECT_EQ(stored("MainWidth"), QString::number(maxi.width() * 15));
  EXPECT_EQ(stored("MainHeight"), QString::number(maxi.height() * 15));
  w.reset();

  open();
  // The maximized state itself is not kept. The next window has the same bounds, but as an
  // ordinary placement.
  EXPECT_FALSE(w->isMaximized());
  EXPECT_EQ(w->frameGeometry(), maxi);
}

// Records the order in which windows get their close event.
class CloseRecorder : public QObject {
public:
  std::vector<QString> order;
  // Turns true if the view mode is already in the store when some recorded window closes, and then
  // stays true. It relies on the store having been emptied in SetUp().
  bool savedBeforeAnyClose = false;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Close) {
      order.push_back(o->objectName());
      savedBeforeAnyClose |= stored("ViewMode") != "<missing>";
    }
    // False passes the event on to the window. True would swallow the close, and the window would
    // stay open.
    return false;
  }
};

TEST_F(FrmMain, CloseUnloadsTheOtherWindowsLastOpenedFirstThenSaves) {
  open();
  CloseRecorder recorder;
  // Each QPointer turns null when its window is deleted, which is how the test sees the deletion
  // without touching a dead object.
  QPointer<QWidget> first = new QWidget, second = new QWidget;
  first->setObjectName("first");
  second->setObjectName("second");
  for (QWidget *d : {first.data(), second.data()}) {
    // Registration order is the opening order, so "second" must be closed before "first".
    registerLoadedWindow(d);
    d->installEventFilter(&recorder);
    d->show();
  }
  w->close();
  EXPECT_EQ(recorder.order, (std::vector<QString>{"second", "first"}));
  EXPECT_FALSE(recorder.savedBeforeAnyClose);
  QCoreApplication::sendPostedEvents();  // unloaded windows go from the event loop
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  // Together with the flag above this fixes the order: nothing was saved while the other windows
  // closed, yet the mode is there at the end.
  EXPECT_EQ(stored("ViewMode"), "0");
  // The one left is the main window, whose object the fixture still owns.
  EXPECT_EQ(loadedWindowCount(), 1);
}

// Owned by the main window (transient for it), the dialogs stay above it;
// the main window stays usable beside them.
TEST_F(FrmMain, MenusShowTheDialogsModelessOwnedByTheMainWindowAndCloseUnloadsThem) {
  open();
  controls(*w).mnumnuLogonmnuConnect->trigger();
  // The menu's action is triggered directly for the first dialog, the second is opened by its
  // shortcut, so both ways are covered. This order also decides the indexes 1 and 2 checked below;
  // index 0 is the main window.
  QTest::keySequence(w.get(), QKeySequence("Ctrl+Q"));
  ASSERT_NE(frmLogon::loaded(), nullptr);
  ASSERT_NE(frmQuery::loaded(), nullptr);
  for (QWidget *d : {static_cast<QWidget *>(frmLogon::loaded()), static_cast<QWidget *>(frmQuery::loaded())}) {
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->parentWidget(), w.get());
    // A widget has no window handle until its native window is created, and the next line would
    // compare null with null or pass for the wrong reason.
    ASSERT_NE(d->windowHandle(), nullptr);
    EXPECT_EQ(d->windowHandle()->transientParent(), w->windowHandle());
    EXPECT_FALSE(d->isModal());
  }
  EXPECT_EQ(loadedWindow(1), frmLogon::loaded());
  EXPECT_EQ(loadedWindow(2), frmQuery::loaded());
  w->close();
  EXPECT_EQ(frmLogon::loaded(), nullptr);
  EXPECT_EQ(frmQuery::loaded(), nullptr);
}

// F10 opens the first menu (Down, Enter: Connect); Enter in Login presses
// Connect; Escape closes Login and Send Quey as their close boxes do.
TEST_F(FrmMain, KeysReachTheMenusAndTheDialogsButtons) {
  open();
  QTest::keyClick(w.get(), Qt::Key_F10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == controls(*w).mnumnuLogon; }));
  QTest::keyClick(controls(*w).mnumnuLogon, Qt::Key_Down);
  QTest::keyClick(controls(*w).mnumnuLogon, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frmLogon::loaded() != nullptr; }));

  QStringList boxes;
  // The responder holds a reference to `boxes`, so the old one must be put back before this test
  // returns. For that reason no ASSERT stands between here and the restore: a failing one would
  // return early.
  const auto old = setMsgBoxResponder([&](const MsgBoxRequest &r) {
    boxes << r.prompt;
    return MsgResult::OK;
  });
  frmLogon *logon = frmLogon::loaded();
  logon->txtHost->clear();  // Connect then answers "Must HOST !"
  // Two places with two Enter keys each make the four boxes expected below. The second place is
  // the Cancel button: even with the key sent there, Enter presses Connect.
  for (QWidget *at : {static_cast<QWidget *>(logon->txtUser), static_cast<QWidget *>(logon->CmdCancel)}) {
    QTest::keyClick(at, Qt::Key_Return);
    QTest::keyClick(at, Qt::Key_Enter, Qt::KeypadModifier);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes, QStringList(4, "Must HOST !"));
  setMsgBoxResponder(old);
  EXPECT_EQ(frmLogon::loaded(), logon) << "Enter does not close the dialog";

  QTest::keyClick(logon->txtPasswd, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(frmLogon::loaded(), nullptr);

  // Functions instead of widget pointers, because each round opens a new dialog and its fields
  // exist only after the menu entry was triggered.
  const std::function<QWidget *(frmQuery *)> places[] = {[](frmQuery *q) { return q->txtQuery; },
                                                        [](frmQuery *q) { return q->Combo1; }};
  for (const auto &place : places) {
    controls(*w).mnuSndQuery->trigger();
    ASSERT_NE(frmQuery::loaded(), nullptr);
    QTest::keyClick(place(frmQuery::loaded()), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmQuery::loaded(), nullptr);
  }
}

// A display mode chosen in the grid's View menu is stored at once, so the
// next repaint of the window, which applies the stored mode, keeps it.
TEST_F(FrmMain, ViewModeChosenIsStoredAndKeptByTheRepaints) {
  open();
  // The window starts in mode 0, so 0 comes last and each choice is a real change from the one
  // before.
  for (int mode : {3, 1, 2, 0}) {
    SCOPED_TRACE(mode);
    // The view is asked for again each round, since the control shows another widget after a
    // change of mode.
    QTest::keyClick(controls(*w).ListView->currentView(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *view = nullptr;
    // The entry sought is recognised by having a submenu, not by its text.
    for (QAction *a : menu->actions())
      if (a->menu()) view = a;
    ASSERT_NE(view, nullptr);
    // The submenu lists the modes in the order of their numbers, so the mode serves as the index.
    // value() yields null when the index is out of range, which the next check catches.
    QAction *item = view->menu()->actions().value(mode);
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Triggering an action from code does not close the popup, and an open one would be mistaken
    // for the next round's menu.
    menu->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("ViewMode"), QString::number(mode));
    controls(*w).ListView->setView(mode == 3 ? 0 : 3);  // as a grid loader would
    // repaint() paints before it returns, so the mode can be checked at once without running the
    // event loop.
    w->repaint();
    EXPECT_EQ(controls(*w).ListView->View(), mode);
  }
}

TEST_F(FrmMain, EveryRepaintOfTheWindowAppliesTheStoredViewModeLeniently) {
  // The leading number counts, and halves go to the even neighbour: 1.5 and 2.5 both give 2. Text
  // without a number, or an empty one, gives 0.
  const std::pair<const char *, int> cases[] = {
      {"0", 0}, {"1", 1}, {"3", 3}, {"2abc", 2}, {"abc", 0}, {" 2.5", 2}, {"1.5", 2}, {"", 0},
  };
  open();
  for (const auto &[text, mode] : cases) {
    SCOPED_TRACE(text);
    store("ViewMode", text);
    controls(*w).ListView->setView(mode == 3 ? 0 : 3);  // as a grid loader would
    w->repaint();
    EXPECT_EQ(controls(*w).ListView->View(), mode);
  }
}

TEST_F(FrmMain, RepaintsOfControlsAreNotRepaintsOfTheWindow) {
  open();
  // No mode is stored here, so a repaint of the window would set the view back to 0. Staying at 3
  // shows that the child's repaint did not count as one.
  controls(*w).ListView->setView(3);
  for (QWidget *child : {static_cast<QWidget *>(controls(*w).ListView), static_cast<QWidget *>(controls(*w).Tree),
                         static_cast<QWidget *>(controls(*w).sbStatusBar), controls(*w).picTitles,
                         static_cast<QWidget *>(controls(*w).lblTitle[1]), static_cast<QWidget *>(w->menuBar())}) {
    child->repaint();
    EXPECT_EQ(controls(*w).ListView->View(), 3) << child->metaObject()->className();
  }
  // The gap between the tree and the list view is the window's own surface.
  const QRect gap(controls(*w).ListView->x() - 1, controls(*w).ListView->y() + 5, 1, 5);
  w->centralWidget()->repaint(gap);
  EXPECT_EQ(controls(*w).ListView->View(), 0);
}

// ---- Layout -------------------------------------------------------------------

TEST_F(FrmMain, ControlsFillTheClientAreaDownToTheStatusBar) {
  open();
  // Measured in the window's coordinates, because the status bar and the controls need not share a
  // parent.
  const int statusTop = controls(*w).sbStatusBar->mapTo(w.get(), QPoint(0, 0)).y();
  for (QWidget *c : {static_cast<QWidget *>(controls(*w).Tree), static_cast<QWidget *>(controls(*w).ListView),
                     controls(*w).imgSplitter}) {
    EXPECT_EQ(topTw(c), 300) << c->metaObject()->className();
    EXPECT_EQ(c->mapTo(w.get(), QPoint(0, c->height())).y(), statusTop) << c->metaObject()->className();
  }
  EXPECT_EQ(controls(*w).picTitles->width(), w->width());
  // The right margin is 100 twips: at the default width of 6500 the list view ends at 6400.
  EXPECT_EQ(leftTw(controls(*w).ListView) + widthTw(controls(*w).ListView), w->outerWidth() - 100);
  EXPECT_EQ(widthTw(controls(*w).lblTitle[0]), widthTw(controls(*w).Tree));
  EXPECT_EQ(leftTw(controls(*w).lblTitle[1]), leftTw(controls(*w).ListView) + 20);
  EXPECT_EQ(widthTw(controls(*w).lblTitle[1]), widthTw(controls(*w).ListView) - 40);
}

TEST_F(FrmMain, WidthBelowTheMinimumBecomes3000) {
  store("MainWidth", "2000");
  open();
  EXPECT_EQ(w->outerWidth(), 3000);
  setOuterWidth(1500);
  EXPECT_EQ(w->outerWidth(), 3000);
  // At 3000 the lowest split, 1500, and the highest, 3000 - 1500, are the same.
  EXPECT_EQ(widthTw(controls(*w).Tree), 1500);
}

TEST_F(FrmMain, DragsStopAtTheBoundsAndTheReleaseLaysOut) {
  struct Case {
    // `bar` is the drag bar's left edge while the button is down, `tree` the tree's width after
    // the release; the two have separate bounds. Widths and pointers are multiples of 15, so that
    // they are whole pixels and nothing is rounded.
    float outer, pointer, bar, tree;
  };
  const Case cases[] = {
      {6510, 3000, 3000, 3000},  // inside the bounds
      {6510, -9000, 500, 1500},  // far left: bar at 500, tree at its least
      {6510, 9000, 6010, 5010},  // far right: bar at width - 500, tree at width - 1500
      {6510, 1005, 1005, 1500},  // bar left of 1500
      {3000, 2400, 2400, 1500},  // at the minimum width the tree is always 1500
      {3000, 600, 600, 1500},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pointer);
    store("MainWidth", QString::number(c.outer));
    open();
    QWidget *img = controls(*w).imgSplitter;
    const QPoint end(twipsToPixels(c.pointer) - img->x(), 10);
    // Pressed 2 pixels into the splitter, yet the bar is expected at the pointer itself: the grab
    // offset is not carried along.
    QTest::mousePress(img, Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseMove(img, end);
    EXPECT_TRUE(controls(*w).picSplitter->isVisible());
    EXPECT_EQ(leftTw(controls(*w).picSplitter), c.bar);
    EXPECT_EQ(widthTw(controls(*w).picSplitter), 75);
    EXPECT_EQ(heightTw(controls(*w).picSplitter), heightTw(img) - 20);
    QTest::mouseRelease(img, Qt::LeftButton, {}, end);
    EXPECT_FALSE(controls(*w).picSplitter->isVisible());
    EXPECT_EQ(widthTw(controls(*w).Tree), c.tree);
    EXPECT_EQ(leftTw(img), c.tree);
    EXPECT_EQ(leftTw(controls(*w).ListView), c.tree + 40);
    w.reset();
  }
}

TEST_F(FrmMain, NarrowingShrinksTheTreeAndWideningDoesNotGiveItBack) {
  open();
  drag(4500);
  ASSERT_EQ(widthTw(controls(*w).Tree), 4500);
  setOuterWidth(5010);
  // The tree must leave 1500 twips beside it: 5010 - 1500 = 3510. Back at 6510 the limit would be
  // 5010, but the reduced width is by then the current split and is kept.
  EXPECT_EQ(widthTw(controls(*w).Tree), 3510);
  setOuterWidth(6510);
  EXPECT_EQ(widthTw(controls(*w).Tree), 3510);
}

TEST_F(FrmMain, PressAndReleaseWithoutMovingChangesNothing) {
  open();
  const auto before = layoutNow();
  // Three pixels into the splitter: a release that took the pointer as the new split would shift
  // everything by 45 twips.
  QTest::mousePress(controls(*w).imgSplitter, Qt::LeftButton, {}, QPoint(3, 10));
  QTest::mouseRelease(controls(*w).imgSplitter, Qt::LeftButton, {}, QPoint(3, 10));
  auto after = layoutNow();
  after[2] = before[2];  // the hidden bar itself was placed at the splitter
  EXPECT_EQ(after, before);
  EXPECT_FALSE(controls(*w).picSplitter->isVisible());
}

TEST_F(FrmMain, MoveWithoutPressChangesNothing) {
  open();
  const auto before = layoutNow();
  QTest::mouseMove(controls(*w).imgSplitter, QPoint(2, 10));
  // 60 pixels left of the splitter, or 900 twips, which is enough to show if a move without a
  // press were taken for a drag.
  QTest::mouseMove(controls(*w).imgSplitter, QPoint(-60, 10));
  EXPECT_EQ(layoutNow(), before);
  EXPECT_FALSE(controls(*w).picSplitter->isVisible());
}

TEST_F(FrmMain, StepsThatFailAreSkipped) {
  open();
  const float treeHeight = heightTw(controls(*w).Tree);
  // So short that the tree's height would fall below zero: the height
  // steps fail, the tree and the list view keep their heights, and the
  // widths are still laid out.
  w->resize(twipsToPixels(5010), 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(heightTw(controls(*w).Tree), treeHeight);
  EXPECT_EQ(heightTw(controls(*w).ListView), treeHeight);
  EXPECT_EQ(leftTw(controls(*w).ListView) + widthTw(controls(*w).ListView), w->outerWidth() - 100);

  // Minimized, nothing moves.
  const auto before = layoutNow();
  w->showMinimized();
  QCoreApplication::processEvents();
  float x = 2000;
  // The argument is passed by reference and could come back changed; here both it and the controls
  // must stay as they are.
  w->SizeControls(x);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(layoutNow(), before);
}

TEST_F(FrmMain, SizeControlsClampsItsArgumentInPlace) {
  open();
  // At the default width of 6500 the range is 1500 to 6500 - 1500 = 5000, so the three values hit
  // the lower bound, the inside and the upper bound.
  const std::pair<float, float> cases[] = {{100, 1500}, {2000, 2000}, {99999, 5000}};
  for (auto [asked, got] : cases) {
    float x = asked;
    w->SizeControls(x);
    EXPECT_EQ(x, got);
    EXPECT_EQ(widthTw(controls(*w).Tree), got);
  }
}

// The layout's numbers, steps 1 to 14 in one pure function: the splitter
// brought into range, the list view's right edge at outer width - 100, and
// a refused size leaving what the control holds for the steps after it.
// A plan's values in the order of the steps.
std::array<float, 13> stepValues(const mainlayout::Plan &p) {
  // The comparison sees just what is listed here, so a value added to the plan needs an entry and
  // a larger array. Failure messages count from 0: step value 4 is the list view's width.
  return {p.x,
          p.treeWidth,
          p.splitterLeft,
          p.listViewLeft,
          p.listViewWidth,
          p.caption0Width,
          p.caption1Left,
          p.caption1Width,
          p.listViewTop,
          p.treeHeight,
          p.listViewHeight,
          p.splitterTop,
          p.splitterHeight};
}

// For the design size: 2535 lies within 1500 to 5085, the list view starts at 2535 + 40 = 2575 and
// is 6585 - 100 - 2575 = 3910 wide, its caption starts 20 further in and is 40 narrower, and the
// heights are 5000 - 300 - 270 = 4430.
TEST(MainLayout, ThePlanForEachSplitAndWindow) {
  struct Case {
    const char *what;
    // The held sizes matter once a size is refused. At width 1000 the split is 1000 - 1500 = -500,
    // the tree keeps 2535, so the list view's width is 1000 - 2535 - 140 = -1675. That is refused
    // as well, and its caption gets 3210 - 40 = 3170.
    mainlayout::Input in;
    mainlayout::Plan out;
  };
  // Input: x, outer width, inner height, titles' bottom, status bar, tree top,
  // then what the tree (width, height) and the list view (width) hold now.
  const Case cases[] = {
      {"design size",
       {2535, 6585, 5000, 300, 270, 300, 2535, 4800, 3210},
       {2535, 2535, 2535, 2575, 3910, 2535, 2595, 3870, 300, 4430, 4430, 300, 4430}},
      {"left of the lowest position",
       {1000, 6585, 5000, 300, 270, 300, 2535, 4800, 3210},
       {1500, 1500, 1500, 1540, 4945, 1500, 1560, 4905, 300, 4430, 4430, 300, 4430}},
      {"right of outer width - 1500",
       {9000, 6510, 5000, 300, 270, 300, 2535, 4800, 3210},
       {5010, 5010, 5010, 5050, 1360, 5010, 5070, 1320, 300, 4430, 4430, 300, 4430}},
      {"at the minimum width the tree is 1500",
       {2400, 3000, 5000, 300, 270, 300, 2535, 4800, 3210},
       {1500, 1500, 1500, 1540, 1360, 1500, 1560, 1320, 300, 4430, 4430, 300, 4430}},
      {"both bounds: the upper one wins",
       {100, 2000, 5000, 300, 270, 300, 2535, 4800, 3210},
       {500, 500, 500, 540, 1360, 500, 560, 1320, 300, 4430, 4430, 300, 4430}},
      {"a negative split is refused: the widths read what the controls hold",
       {2000, 1000, 5000, 300, 270, 300, 2535, 4800, 3210},
       {-500, -500, -500, -460, -1675, 2535, -440, 3170, 300, 4430, 4430, 300, 4430}},
      {"status bar hidden: taller by its height",
       {2535, 6585, 5000, 300, 0, 300, 2535, 4800, 3210},
       {2535, 2535, 2535, 2575, 3910, 2535, 2595, 3870, 300, 4700, 4700, 300, 4700}},
      {"too short: the heights keep the tree's",
       {2535, 6585, 400, 300, 270, 300, 2535, 4800, 3210},
       {2535, 2535, 2535, 2575, 3910, 2535, 2595, 3870, 300, -170, 4800, 300, 4800}},
      {"the top of the tree is copied, wherever it is",
       {2535, 6585, 5000, 300, 270, 705, 2535, 4800, 3210},
       {2535, 2535, 2535, 2575, 3910, 2535, 2595, 3870, 705, 4430, 4430, 705, 4430}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Planned and expected values pass through the same function, so they are compared in the same
    // order.
    const auto got = stepValues(mainlayout::plan(c.in)), want = stepValues(c.out);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "step value " << i;
  }
}

}  // namespace
