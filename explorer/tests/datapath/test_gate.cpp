// Every user action the program offers, in one table, made at the three
// moments when a pass of pending events runs handlers while work goes on:
// during a fill before its pop-up shows (the fill's one pass), while the
// pop-up shows, and during a save of the grid. Each action runs afterwards,
// in the order made, on the filled grid. Against the real server.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>

#include "driver.h"
#include "toolkit/cellviewer.h"
#include "toolkit/findbar.h"
#include "toolkit/gate.h"

using namespace korvane::test;

namespace {

const char *const User = "kv_gate";
const char *const Password = "gate-pw";
constexpr int Rows = 3000;
// n runs from Rows down to 1 in the result's order; the row of n = 500
// (result row 2500, far below the first screen) holds the word "needle".
constexpr int NeedleRow = Rows - 500;
const ServerSuite Server{"kv_gate", User, Password};

enum class Moment { BeforeThePopUp, WhileThePopUpShows, DuringASave };
const char *name(Moment m) {
  return m == Moment::BeforeThePopUp ? "during a fill, before its pop-up" :
         m == Moment::WhileThePopUpShows ? "while the fill's pop-up shows" : "during a save";
}

// Runs `input` once, inside the first frmPercent's Show: while the pop-up of
// a fill or a save is being shown.
struct OnPopUpShown : QObject {
  std::function<void()> input;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && input && qobject_cast<frmPercent *>(watched)) std::exchange(input, {})();
    return false;
  }
};

class Gate : public WindowTest {
protected:
  static void SetUpTestSuite() {
    Server.setUp("CREATE TABLE kv_gate.many (n INT, word VARCHAR(20));"
                 "INSERT INTO kv_gate.many SELECT " +
                 std::to_string(Rows + 1) + " - seq, CONCAT('w', " + std::to_string(Rows + 1) +
                 " - seq) FROM kv_gate.seq_1_to_" + std::to_string(Rows) +
                 ";"
                 "UPDATE kv_gate.many SET word = 'needle' WHERE n = 500;"
                 "CREATE TABLE kv_gate.one (n INT); INSERT INTO kv_gate.one VALUES (7);");
  }
  static void TearDownTestSuite() { Server.tearDown(); }

  void SetUp() override {
    WindowTest::SetUp();
    savedTo = dir.filePath("saved.csv");
    previousPrompt = toolkit::ListViewControl::setSavePathPrompt([this](const QString &) { return savedTo; });
    qApp->installEventFilter(&onPopUp);
  }
  void TearDown() override {
    qApp->removeEventFilter(&onPopUp);
    toolkit::ListViewControl::setSavePathPrompt(previousPrompt);
    frmPercent::setPercentObserver({});
    WindowTest::TearDown();
  }

  // Logged on, `many` filled, the first row current and selected, the
  // general log emptied.
  void start() {
    logon("127.0.0.1", User, Password);
    ASSERT_TRUE(Module1::IsConnected);
    click(tableNode("kv_gate", "many"));
    ASSERT_EQ(grid()->rowCount(), Rows);
    view()->setCurrentIndex(grid()->index(0, 0));
    messages.shown.clear();
    TestDb::exec("TRUNCATE mysql.general_log;");
  }

  // Makes the input at the moment, then lets everything that waits run.
  // The pop-up's percentages of the work are kept.
  void makeAt(Moment moment, const std::function<void()> &input) {
    percents.clear();
    main->activateWindow();  // where the window's shortcuts work
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    frmPercent::setPercentObserver([this](int16_t p) { percents.push_back(p); });
    switch (moment) {
      case Moment::BeforeThePopUp:
        // Waits in the queue for the fill's one pass of pending events.
        QMetaObject::invokeMethod(qApp, input, Qt::QueuedConnection);
        click(tableNode("kv_gate", "many"));
        break;
      case Moment::WhileThePopUpShows:
        onPopUp.input = input;
        click(tableNode("kv_gate", "many"));
        break;
      case Moment::DuringASave:
        onPopUp.input = input;
        toolkit::userAction(main, [this] { controls(*main).ListView->saveCsvAs(); });
        break;
    }
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    frmPercent::setPercentObserver({});
  }

  // The work under way at the moment counted up to 100 before anything
  // else ran: a fill read its result to the end, a save wrote every row.
  void expectTheWorkFinishedFirst() const {
    const auto drop = std::is_sorted_until(percents.begin(), percents.end());
    ASSERT_NE(drop, percents.begin()) << "no work ran";
    EXPECT_EQ(drop[-1], 100) << "the work was cut short";
  }

  QAbstractItemView *view() const { return controls(*main).ListView->currentView(); }
  int currentRow() const { return view()->currentIndex().row(); }
  QLineEdit *findEdit() const { return controls(*main).ListView->findBar()->lineEdit(); }
  QAction *contextItem(const QString &text) const {
    for (QMenu *menu : controls(*main).ListView->findChildren<QMenu *>())
      for (QAction *a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
  }
  void openContextMenu() {
    QTest::keyClick(view(), Qt::Key_Menu);
    QMenu *menu = controls(*main).ListView->findChild<QMenu *>();
    ASSERT_TRUE(menu && menu->isVisible());
    menu->hide();
  }
  QPoint cellCentre(int row, int column) const {
    return view()->visualRect(grid()->index(row, column)).center();
  }
  static void closeThroughTheFrame(QWidget *window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
  }
  QStringList statements() const { return statementsReceivedFrom(User); }

  QTemporaryDir dir;
  QString savedTo;
  toolkit::ListViewControl::SavePathPrompt previousPrompt;
  OnPopUpShown onPopUp;
  std::vector<int16_t> percents;
};

// What a table click on `many` sends; the fill of the moment sends it once.
QStringList fillStatements(Moment m) {
  return m == Moment::DuringASave ? QStringList() : QStringList({"USE `kv_gate`", "SELECT * FROM `many`"});
}

TEST_F(Gate, EveryActionRunsAfterTheWorkUnderWayInTheOrderMade) {
  struct Action {
    const char *name;
    std::function<void()> prepare;  // before the moment: what the action needs
    std::function<void()> input;    // the user's input, made at the moment
    std::function<void()> check;    // afterwards
  };
  const QString sure = "You are connected to 127.0.0.1 !\rAre you sure to exit ?";
  Moment moment{};
  QPoint cell;
  const auto saving = [&] { return moment == Moment::DuringASave; };
  // The texts of the cell viewers open, which are closed.
  const auto viewerText = [this] {
    QStringList texts;
    for (toolkit::CellViewer *v : controls(*main).ListView->findChildren<toolkit::CellViewer *>()) {
      texts << v->toPlainText();
      delete v;
    }
    return texts;
  };
  const Action actions[] = {
      {"Logon > Connect", [] {}, [this] { controls(*main).mnumnuLogonmnuConnect->trigger(); },
       [] { EXPECT_NE(frmLogon::loaded(), nullptr); }},
      {"Logon > Disconnect", [] {}, [this] { controls(*main).mnuDisconnect->trigger(); },
       [] { EXPECT_FALSE(Module1::IsConnected); }},
      {"Logon > Exit, answered No", [] {}, [this] { controls(*main).mnuExit->trigger(); },
       [&] {
         EXPECT_EQ(messages.prompts(), std::vector<QString>({sure}));
         EXPECT_EQ(programEnds, 0);
       }},
      {"Logon > Exit, answered Yes", [this] { messages.answers.push_back(MsgResult::Yes); },
       [this] { controls(*main).mnuExit->trigger(); }, [this] { EXPECT_EQ(programEnds, 1); }},
      {"Querys > Send Query", [] {}, [this] { controls(*main).mnuSndQuery->trigger(); },
       [] { EXPECT_TRUE(frmQuery::loaded() && frmQuery::loaded()->isVisible()); }},
      {"table click in the tree", [] {},
       [this] {
         QTreeWidgetItem *one = tableNode("kv_gate", "one");
         QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(one).center());
       },
       [&] {
         EXPECT_EQ(statements(), fillStatements(moment) + QStringList({"USE `kv_gate`", "SELECT * FROM `one`"}));
         ASSERT_EQ(grid()->rowCount(), 1);
         EXPECT_EQ(row(0), QStringList({"7"}));
       }},
      {"Down in the tree, from many to one",
       [this] { tree()->setCurrentItem(tableNode("kv_gate", "many")); },
       [this] { QTest::keyClick(tree(), Qt::Key_Down); },
       [this] {
         ASSERT_EQ(grid()->rowCount(), 1);
         EXPECT_EQ(row(0), QStringList({"7"}));
       }},
      {"F5 on the tree", [] {}, [this] { QTest::keyClick(tree(), Qt::Key_F5); },
       [&] { EXPECT_EQ(statements().mid(fillStatements(moment).size()).value(0), "show databases"); }},
      {"Refresh in the tree's menu", [] {}, [this] { controls(*main).mnuRefreshTree->trigger(); },
       [&] { EXPECT_EQ(statements().mid(fillStatements(moment).size()).value(0), "show databases"); }},
      {"Ctrl+R (Reconnect)", [] {}, [this] { QTest::keyClick(tree(), Qt::Key_R, Qt::ControlModifier); },
       [&] {
         EXPECT_TRUE(Module1::IsConnected);
         EXPECT_TRUE(messages.shown.empty());
         EXPECT_EQ(statements().mid(fillStatements(moment).size()).value(0), "show databases");
       }},
      {"header click", [] {},
       [this] {
         QHeaderView *header = controls(*main).ListView->reportView()->header();
         QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
       },
       [this] {
         EXPECT_EQ(grid()->sortColumn(), 0);
         EXPECT_EQ(row(0), QStringList({"1", "w1"})) << "the filled grid sorted";
       }},
      {"Ctrl+F", [this] { tree()->setFocus(); }, [this] {
         QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier); },
       [this] {
         EXPECT_TRUE(controls(*main).ListView->findBar()->isVisible());
         main->activateWindow();  // the pop-up's going left no window active here
         ASSERT_TRUE(QTest::qWaitForWindowActive(main));
         EXPECT_TRUE(findEdit()->hasFocus());
       }},
      {"Enter in the find bar",
       [this] {
         controls(*main).ListView->openFind();
         findEdit()->setText("needle");
       },
       [this] { QTest::keyClick(findEdit(), Qt::Key_Return); },
       [this] {
         EXPECT_EQ(currentRow(), NeedleRow);
         EXPECT_EQ(controls(*main).ListView->findBar()->status(), "");
       }},
      {"F3",
       [this] {
         controls(*main).ListView->openFind();
         findEdit()->setText("needle");
       },
       [this] {
         view()->setFocus();  // the click on the table left it in the tree
         QTest::keyClick(view(), Qt::Key_F3);
       }, [this] { EXPECT_EQ(currentRow(), NeedleRow); }},
      {"Shift+F3",
       [this] {
         controls(*main).ListView->openFind();
         findEdit()->setText("needle");
       },
       [this] {
         view()->setFocus();
         QTest::keyClick(view(), Qt::Key_F3, Qt::ShiftModifier);
       },
       [this] { EXPECT_EQ(currentRow(), NeedleRow); }},
      {"Escape in the find bar", [this] { controls(*main).ListView->openFind(); },
       [this] { QTest::keyClick(findEdit(), Qt::Key_Escape); },
       [this] { EXPECT_FALSE(controls(*main).ListView->findBar()->isVisible()); }},
      // A fill empties the selection: what the user selected went with
      // the grid it was made in.
      {"Ctrl+C in the grid", [&] { view()->setFocus(); QGuiApplication::clipboard()->setText("before"); },
       [this] { QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier); },
       [&] { EXPECT_EQ(QGuiApplication::clipboard()->text(), saving() ? "3000\tw3000" : "before"); }},
      {"Menu key in the grid", [this] { view()->setFocus(); }, [this] { QTest::keyClick(view(), Qt::Key_Menu); },
       [&] {
         QMenu *menu = controls(*main).ListView->findChild<QMenu *>();
         ASSERT_TRUE(menu && menu->isVisible());
         EXPECT_EQ(menu->actions().value(0)->isEnabled(), saving()) << "Copy: the grid's selection";
         menu->hide();
       }},
      {"Copy in the grid's menu", [this] { openContextMenu(); }, [this] { contextItem("Copy")->trigger(); },
       [&] { EXPECT_EQ(QGuiApplication::clipboard()->text(), saving() ? "3000\tw3000" : ""); }},
      {"Copy with column names in the grid's menu", [this] { openContextMenu(); },
       [this] { contextItem("Copy with column names")->trigger(); },
       [&] { EXPECT_EQ(QGuiApplication::clipboard()->text(), saving() ? "n\tword\n3000\tw3000" : "n\tword\n"); }},
      {"View value\u2026 in the grid's menu", [this] { openContextMenu(); },
       [this] { contextItem("View value\u2026")->trigger(); },
       [&] { EXPECT_EQ(viewerText(), saving() ? QStringList({"3000"}) : QStringList()); }},
      {"Find\u2026 in the grid's menu", [this] { openContextMenu(); },
       [this] { contextItem("Find\u2026")->trigger(); },
       [this] { EXPECT_TRUE(controls(*main).ListView->findBar()->isVisible()); }},
      {"Save as CSV\u2026 in the grid's menu", [this] { openContextMenu(); },
       [this] { contextItem("Save as CSV\u2026")->trigger(); },
       [this] {
         QFile saved(savedTo);
         ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
         EXPECT_EQ(saved.readAll().count('\n'), Rows + 1) << "every row of the filled grid";
       }},
      // During a fill the grid has no rows yet: the double-click hits none.
      {"double-click on a cell", [&] { cell = cellCentre(1, 1); },
       [&] {  // a press and release, then the second press as the double-click
         QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cell);
         QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cell);
       },
       [&] { EXPECT_EQ(viewerText(), saving() ? QStringList({"w2999"}) : QStringList()); }},
      {"Send in the query dialog", [this] { openQuery()->txtQuery->setText("DO 1"); },
       [] { QTest::mouseClick(frmQuery::loaded()->CmdSend, Qt::LeftButton); },
       [&] {
         EXPECT_EQ(statements(), fillStatements(moment) + QStringList({"DO 1"}));
         EXPECT_EQ(messages.prompts(), std::vector<QString>({"Command DO 1 was send successfuly."}));
       }},
      {"Enter in the query dialog", [this] { openQuery()->txtQuery->setText("DO 2"); },
       [] { QTest::keyClick(frmQuery::loaded()->txtQuery, Qt::Key_Return); },
       [&] { EXPECT_EQ(statements(), fillStatements(moment) + QStringList({"DO 2"})); }},
      {"Connect in the logon dialog", [] { frmLogon::showForm(); },
       [] { QTest::mouseClick(frmLogon::loaded()->CmdConnect, Qt::LeftButton); },
       [this] { EXPECT_EQ(messages.prompts(), std::vector<QString>({"You must Disconnect first !"})); }},
      {"Cancel in the logon dialog", [] { frmLogon::showForm(); },
       [] { QTest::mouseClick(frmLogon::loaded()->CmdCancel, Qt::LeftButton); },
       [] { EXPECT_EQ(frmLogon::loaded(), nullptr); }},
      {"close of the logon dialog through its frame", [] { frmLogon::showForm(); },
       [] { closeThroughTheFrame(frmLogon::loaded()); }, [] { EXPECT_EQ(frmLogon::loaded(), nullptr); }},
      {"close of the query dialog through its frame", [this] { openQuery(); },
       [] { closeThroughTheFrame(frmQuery::loaded()); }, [] { EXPECT_EQ(frmQuery::loaded(), nullptr); }},
      {"close of the main window through its frame", [] {}, [this] { closeThroughTheFrame(main); },
       [this] {
         EXPECT_FALSE(main->isVisible());
         EXPECT_FALSE(Module1::IsConnected) << "the link closed, as Exit closes it";
       }},
  };

  for (Moment m : {Moment::BeforeThePopUp, Moment::WhileThePopUpShows, Moment::DuringASave}) {
    moment = m;
    for (const Action &a : actions) {
      SCOPED_TRACE(std::string(a.name) + ", " + name(m));
      [&] {
        start();
        a.prepare();
        messages.shown.clear();
        makeAt(m, a.input);
        EXPECT_FALSE(onPopUp.input) << "the moment never came";
        expectTheWorkFinishedFirst();
        a.check();
      }();
      // Back to the start for the next case, also after a failed one.
      onPopUp.input = {};
      messages.answers.clear();
      programEnds = 0;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<toolkit::CellViewer *>(w)) delete viewer;
      controls(*main).ListView->findBar()->hide();
      backToStart();
      main->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    }
  }
}

// Input in the user's order: two header clicks and a find, made together
// early in a fill, end sorted descending with the match current.
TEST_F(Gate, ActionsMadeTogetherRunInTheirOrder) {
  start();
  controls(*main).ListView->openFind();
  findEdit()->setText("needle");
  makeAt(Moment::BeforeThePopUp, [this] {
    QHeaderView *header = controls(*main).ListView->reportView()->header();
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(findEdit(), Qt::Key_Return);
  });
  expectTheWorkFinishedFirst();
  EXPECT_EQ(grid()->sortColumn(), 1);
  EXPECT_EQ(grid()->sortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(row(0), QStringList({"999", "w999"})) << "words descending by text";
  EXPECT_EQ(currentRow(), Rows - 1) << "'needle' last, after every 'w…'";
  EXPECT_EQ(row(currentRow()), QStringList({"500", "needle"}));
}

// F5 and then a click on the table `one`, both made during a fill, while a
// table that sorts first is added: the F5 runs first and reads a tree whose
// nodes come one place later, and the held click still opens `one`, the
// node it named.
TEST_F(Gate, AHeldTreeClickOpensTheNodeItNamedInATreeReadAgainBeforeIt) {
  start();
  TestDb::exec("DROP TABLE IF EXISTS kv_gate.a_first; CREATE TABLE kv_gate.a_first (n INT);");
  makeAt(Moment::BeforeThePopUp, [this] {
    QTest::keyClick(tree(), Qt::Key_F5);
    QTreeWidgetItem *one = tableNode("kv_gate", "one");
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(one).center());
  });
  TestDb::exec("DROP TABLE kv_gate.a_first;");
  ASSERT_NE(tableNode("kv_gate", "a_first"), nullptr) << "the F5 did not read the tree again";
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList({"7"})) << "another node than the one clicked";
  EXPECT_EQ(statements().mid(statements().lastIndexOf("USE `kv_gate`")),
            QStringList({"USE `kv_gate`", "SELECT * FROM `one`"}));
}

// Both dialogs shown; one action posts a close to each and lets the
// pending events run once, as a fill does. The two closes wait for the
// action, then run one after the other: the first unloads its dialog, whose
// destruction delivers events of its own, and the second runs after it,
// never from inside it. Both dialogs are unloaded and gone, the main
// window stays.
TEST_F(Gate, ClosesOfBothDialogsMadeDuringAnActionUnloadThemOneAfterTheOther) {
  frmLogon::showForm();
  openQuery();
  QPointer<QWidget> logonDialog(frmLogon::loaded()), queryDialog(frmQuery::loaded());
  ASSERT_TRUE(logonDialog && queryDialog);
  toolkit::userAction(main, [&] {
    QCoreApplication::postEvent(logonDialog, new QCloseEvent);
    QCoreApplication::postEvent(queryDialog, new QCloseEvent);
    toolkit::DoEvents();
    EXPECT_TRUE(frmLogon::loaded() && frmQuery::loaded()) << "closed while the action ran";
  });
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmLogon::loaded(), nullptr);
  EXPECT_EQ(frmQuery::loaded(), nullptr);
  EXPECT_TRUE(logonDialog.isNull());
  EXPECT_TRUE(queryDialog.isNull());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(toolkit::isIdle());
}

// Cancel in the logon dialog and Send Query from the menu, made in one
// delivery: both wait for it, then run one after the other. Cancel unloads
// the dialog; it is destroyed from the event loop once no action runs, so
// the query dialog is shown by its own action before, never from inside
// the logon dialog's destruction.
TEST_F(Gate, CancelInTheLogonDialogAndSendQueryInOneDeliveryRunOneAfterTheOther) {
  frmLogon::showForm();
  QPointer<QWidget> logonDialog(frmLogon::loaded());
  ASSERT_TRUE(logonDialog);
  bool destroyedInsideAnAction = true, queryShownBeforeTheDestruction = false;
  QObject::connect(logonDialog, &QObject::destroyed, [&] {
    destroyedInsideAnAction = toolkit::Gate::instance().busy();
    queryShownBeforeTheDestruction = frmQuery::loaded() && frmQuery::loaded()->isVisible();
  });
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QTest::mouseClick(frmLogon::loaded()->CmdCancel, Qt::LeftButton);
        controls(*main).mnuSndQuery->trigger();
        EXPECT_TRUE(frmLogon::loaded() && !frmQuery::loaded()) << "an action ran inside the delivery";
      },
      Qt::QueuedConnection);
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(logonDialog.isNull()) << "the cancelled dialog stays";
  EXPECT_FALSE(destroyedInsideAnAction) << "destroyed while an action's code was on the stack";
  EXPECT_TRUE(queryShownBeforeTheDestruction);
  EXPECT_EQ(frmLogon::loaded(), nullptr);
  ASSERT_NE(frmQuery::loaded(), nullptr);
  EXPECT_TRUE(frmQuery::loaded()->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(toolkit::isIdle());
}

}  // namespace
