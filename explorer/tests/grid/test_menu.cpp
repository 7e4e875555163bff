// The grid's context menu: its items, what each does, and how the mouse
// and the keyboard open it.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>

#include "gridtest.h"
#include "qtprint.h"
#include "toolkit/cellviewer.h"
#include "toolkit/findbar.h"
#include "toolkit/toolkit.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using gridtest::choose;
using gridtest::itemTexts;
using gridtest::openMenu;
using gridtest::rightClick;
using toolkit::CellViewer;
using toolkit::ListViewControl;

namespace {

const Cell bigValue = gridtest::repeated("v", 1000) + "end";
const std::vector<std::vector<Cell>> rows = {{"1", "Earth", Null}, {"2", "Mars", *bigValue}, {"3", "a\tb", "x"}};

TEST(GridMenu, TheRightButtonOpensTheItemsOnTheCellUnderIt) {
  Grid g(rows);
  rightClick(g, 1, 2);
  QMenu *menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemTexts(menu),
            (QStringList{"Copy", "Copy with column names", "Copy as", "View value\u2026", "Find\u2026", "Filter\u2026",
                         "Filter by this value", "Exclude this value", "View", "Save as CSV\u2026"}));
  choose("View value\u2026");
  auto *viewer = g.lv.findChild<CellViewer *>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "c2");
  EXPECT_EQ(viewer->value().toStdString(), *bigValue);
  delete viewer;

  // A NULL's viewer.
  rightClick(g, 0, 2);
  choose("View value\u2026");
  viewer = g.lv.findChild<CellViewer *>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isNull());
  delete viewer;
}

// The menu is one for the life of the grid, filled anew at each opening:
// opened again and again, by the mouse and by the keyboard, it holds each
// item once, and a chosen item acts once.
TEST(GridMenu, OpenedManyTimesItHoldsEachItemOnce) {
  Grid g(rows);
  QStringList first;
  int entries = -1;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    if (i % 2) {
      g.click(1, 1);
      QTest::keyClick(g.view(), Qt::Key_Menu);
    } else {
      rightClick(g, 1, 1);
    }
    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QStringList texts = itemTexts(menu);
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size()) << texts.join(", ").toStdString();
    if (i == 0) first = texts, entries = int(menu->actions().size());
    EXPECT_EQ(texts, first);
    EXPECT_EQ(menu->actions().size(), entries) << "separators included";
    menu->hide();
    QApplication::processEvents();
  }
  rightClick(g, 1, 1);
  choose("View value\u2026");
  EXPECT_EQ(g.lv.findChildren<CellViewer *>().size(), 1) << "one viewer for one choice";
  qDeleteAll(g.lv.findChildren<CellViewer *>());
}

TEST(GridMenu, CopyItemsGiveTheSelectedRowsWithAndWithoutNames) {
  Grid g(rows);
  struct Case {
    QString item, clip;
  };
  const Case cases[] = {
      {"Copy", "2\tMars\t" + QString::fromStdString(*bigValue) + "\n3\t\"a\tb\"\tx"},
      {"Copy with column names", "c0\tc1\tc2\n2\tMars\t" + QString::fromStdString(*bigValue) + "\n3\t\"a\tb\"\tx"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    g.click(1, 0);
    g.view()->selectionModel()->select(g.lv.model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QGuiApplication::clipboard()->setText("(not copied)");
    QTest::keyClick(g.view(), Qt::Key_Menu);  // the selection stays as it is
    choose(c.item);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clip);
  }
  // The right button selects the row under it; the same separators as
  // Ctrl+C; a NULL as the text "NULL".
  rightClick(g, 0, 0);
  choose("Copy with column names");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "c0\tc1\tc2\n1\tEarth\tNULL");
  EXPECT_EQ(g.copy(), "1\tEarth\tNULL");
}

TEST(GridMenu, FindAndSaveAsCsv) {
  Grid g(rows);
  rightClick(g, 0, 0);
  choose("Find\u2026");
  EXPECT_TRUE(g.lv.findBar()->isVisible());
  EXPECT_TRUE(g.lv.findBar()->lineEdit()->hasFocus());

  QTemporaryDir dir;
  const QString path = dir.filePath("out.csv");
  QStringList suggested;
  QString answer = path;
  const auto old = ListViewControl::setSavePathPrompt([&](const QString &s) {
    suggested << s;
    return answer;
  });
  rightClick(g, 0, 0);
  choose("Save as CSV\u2026");
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_EQ(suggested[0], QDir::home().filePath("result.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), "c0,c1,c2\r\n1,Earth,\r\n2,Mars," + *bigValue + "\r\n3,a\tb,x\r\n");
  file.close();

  // Cancelled: no file, no box.
  answer.clear();
  QFile::remove(path);
  int boxes = 0;
  const auto oldBox = toolkit::setMsgBoxResponder([&](const toolkit::MsgBoxRequest &) {
    ++boxes;
    return toolkit::MsgResult::OK;
  });
  rightClick(g, 0, 0);
  choose("Save as CSV\u2026");
  EXPECT_EQ(suggested.size(), 2);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(boxes, 0);
  toolkit::setMsgBoxResponder(oldBox);
  ListViewControl::setSavePathPrompt(old);
}

// The Menu key and Shift+F10 open it at the current cell; so does the
// keyboard's context menu event a window system sends.
TEST(GridMenu, TheKeyboardOpensItAtTheCurrentCell) {
  Grid g(rows);
  struct Case {
    const char *how;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"Menu key", [&] { QTest::keyClick(g.view(), Qt::Key_Menu); }},
      {"Shift+F10", [&] { QTest::keyClick(g.view(), Qt::Key_F10, Qt::ShiftModifier); }},
      {"keyboard event",
       [&] {
         QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), g.view()->mapToGlobal(QPoint(1, 1)));
         QApplication::sendEvent(g.view(), &e);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.how);
    g.click(1, 2);
    c.open();
    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QRect cell = g.cellRect(1, 2);
    EXPECT_TRUE(QRect(g.view()->viewport()->mapToGlobal(cell.topLeft()), cell.size()).contains(menu->pos()))
        << "at the current cell";
    choose("View value\u2026");
    auto *viewer = g.lv.findChild<CellViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->value().toStdString(), *bigValue);
    delete viewer;
  }
}

// View > a display mode: the grid shows it at once, the mode on show is
// the one marked, and the choice is told (the window stores it).
TEST(GridMenu, ViewSetsTheDisplayModeChosenAndTellsIt) {
  Grid g(rows);
  std::vector<int> told;
  QObject::connect(&g.lv, &ListViewControl::viewModeChosen, [&](int mode) { told.push_back(mode); });
  const std::pair<const char *, int> cases[] = {{"List", 2}, {"Large icons", 0}, {"Small icons", 1}, {"Report", 3}};
  for (const auto &[caption, mode] : cases) {
    SCOPED_TRACE(caption);
    QTest::keyClick(g.lv.currentView(), Qt::Key_Menu);
    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QMenu *view = nullptr;
    for (QAction *a : menu->actions())
      if (a->text() == "View") view = a->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(itemTexts(view), (QStringList{"Large icons", "Small icons", "List", "Report"}));
    QStringList marked;
    for (QAction *a : view->actions())
      if (a->isChecked()) marked << a->text();
    EXPECT_EQ(marked.size(), 1);
    menu->setActiveAction(view->menuAction());  // the submenu opens, as the mouse over it opens it
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == view; }));
    choose(caption);
    EXPECT_EQ(g.lv.View(), mode);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), mode);
  }
  EXPECT_EQ(told.size(), 4u);
}

// In the report view Left and Right move the current cell along the row,
// as the columns are shown, the row staying selected; View value… by the
// keyboard then shows that cell.
TEST(GridMenu, LeftAndRightMoveTheCurrentCellThatViewValueTakes) {
  Grid g(rows);
  g.view()->header()->moveSection(2, 0);  // shown: c2, c0, c1
  g.click(1, 0);
  struct Step {
    Qt::Key key;
    int column;
  };
  const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 1}, {Qt::Key_Left, 0}, {Qt::Key_Left, 2},
                        {Qt::Key_Left, 2},  {Qt::Key_Right, 0}, {Qt::Key_Left, 2}};
  for (const Step &s : steps) {
    QTest::keyClick(g.view(), s.key);
    EXPECT_EQ(g.view()->currentIndex().row(), 1);
    EXPECT_EQ(g.view()->currentIndex().column(), s.column);
    EXPECT_EQ(g.copy().section('\t', 0, 1), "2\tMars") << "the row stays selected";
  }
  QTest::keyClick(g.view(), Qt::Key_Menu);
  choose("View value\u2026");
  auto *viewer = g.lv.findChild<CellViewer *>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "c2");
  EXPECT_EQ(viewer->value().toStdString(), *bigValue);
  delete viewer;
}

}  // namespace
