// The filter row of the grid: how it opens, its keys, when its boxes
// apply, how a box that does not read shows, the quick filters of the
// context menu, and the sort and the saved CSV over the rows it shows.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "gridtest.h"
#include "qtprint.h"
#include "toolkit/filterrow.h"

using gridtest::Cell;
using gridtest::choose;
using gridtest::Grid;
using gridtest::Null;
using gridtest::rightClick;
using toolkit::FilterRow;
using toolkit::GridFilter;

namespace {

const std::vector<std::vector<Cell>> planets = {
    {"1", "Mercury", "0.39"}, {"2", "Venus", "0.72"}, {"3", "Earth", "1"},   {"4", "Mars", "1.52"},
    {"5", "Jupiter", "5.2"},  {"6", "Saturn", Null},  {"7", "NULL", "30.1"},
};

struct FilterGrid : Grid {
  FilterGrid() : Grid(planets) { lv.model()->setColumnKind(2, toolkit::ColumnKind::Number); }
  FilterRow *row() const { return lv.filterRow(); }
  QLineEdit *box(int column) const { return row()->box(column); }
  QWidget *focused() const { return QApplication::focusWidget(); }
  void type(int column, const QString &text) {
    box(column)->selectAll();
    QTest::keyClick(box(column), Qt::Key_Delete);
    QTest::keyClicks(box(column), text);
  }
  void enter(int column) { QTest::keyClick(box(column), Qt::Key_Return); }
  QString count() const { return row()->findChild<QLabel *>("filterCount")->text(); }
};

TEST(GridFilterRow, OpensAtTheCurrentColumnTabsInColumnOrderEscapeShowsEveryRow) {
  FilterGrid g;
  g.click(2, 1);
  QTest::keyClick(g.view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(g.row()->isOpen());
  EXPECT_EQ(g.focused(), g.box(1));
  EXPECT_EQ(g.count(), "7 of 7 rows");
  // Under each header, as wide as its column.
  for (int c = 0; c < 3; ++c) {
    const QRect box = g.box(c)->geometry();
    EXPECT_EQ(box.left(), g.view()->header()->sectionViewportPosition(c)) << c;
    EXPECT_EQ(box.width(), g.view()->header()->sectionSize(c)) << c;
    EXPECT_GT(box.top(), 0) << c;
  }

  // Tab and Shift+Tab go round the columns as they show, then the box for
  // any column; a moved column moves in the round.
  g.view()->header()->moveSection(2, 0);  // c2, c0, c1
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int then;
  } keys[] = {{Qt::Key_Tab, {}, GridFilter::AnyColumn}, {Qt::Key_Tab, {}, 2},
              {Qt::Key_Tab, {}, 0},                    {Qt::Key_Backtab, Qt::ShiftModifier, 2},
              {Qt::Key_Backtab, Qt::ShiftModifier, GridFilter::AnyColumn}};
  for (const auto &k : keys) {
    QTest::keyClick(g.focused(), k.key, k.modifiers);
    EXPECT_EQ(g.focused(), g.box(k.then)) << "then " << k.then;
  }
  g.view()->header()->moveSection(0, 2);

  g.type(1, "ar");
  g.enter(1);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Earth", "Mars"}));
  EXPECT_EQ(g.count(), "2 of 7 rows");
  QTest::keyClick(g.box(1), Qt::Key_Escape);
  EXPECT_FALSE(g.row()->isOpen());
  EXPECT_EQ(g.lv.model()->rowCount(), 7);

  // The close button does the same; the boxes start empty the next time.
  g.lv.openFilter();
  EXPECT_EQ(g.box(1)->text(), "");
  g.type(0, ">5");
  g.enter(0);
  EXPECT_EQ(g.lv.model()->rowCount(), 2);
  QTest::mouseClick(g.row()->findChild<QWidget *>("filterClose"), Qt::LeftButton);
  EXPECT_FALSE(g.row()->isOpen());
  EXPECT_EQ(g.lv.model()->rowCount(), 7);
}

TEST(GridFilterRow, BoxesApplyAfterAPauseOrOnEnterAndCombineWithAnd) {
  FilterGrid g;
  g.view()->setCurrentIndex({});
  g.lv.openFilter();
  EXPECT_EQ(g.focused(), g.box(GridFilter::AnyColumn));  // no current cell
  g.type(GridFilter::AnyColumn, "u");
  EXPECT_EQ(g.lv.model()->rowCount(), 7) << "not while typing";
  QTest::qWait(FilterRow::PauseMs + 200);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Mercury", "Venus", "Jupiter", "Saturn", "NULL"}));
  g.type(2, ">=1");
  g.enter(2);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Jupiter", "NULL"}));
  EXPECT_EQ(g.count(), "2 of 7 rows");
  g.type(2, "NULL");
  g.enter(2);
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Saturn"}));
}

TEST(GridFilterRow, ABoxThatDoesNotReadIsMarkedAndFiltersNothing) {
  FilterGrid g;
  g.lv.openFilter();
  g.type(0, "<4");
  g.type(2, "<abc");
  g.enter(2);
  EXPECT_EQ(g.lv.model()->rowCount(), 3) << "the other box still applies";
  EXPECT_NE(g.box(2)->property("filterProblem").toString(), "");
  EXPECT_TRUE(g.box(2)->toolTip().startsWith("This condition is not applied: \"abc\" is not a number"))
      << g.box(2)->toolTip().toStdString();
  EXPECT_NE(g.box(2)->styleSheet(), g.box(0)->styleSheet());
  EXPECT_EQ(g.box(0)->property("filterProblem").toString(), "");
  EXPECT_TRUE(g.box(0)->toolTip().contains("LIKE")) << "the syntax";
  g.type(2, "<2");
  g.enter(2);
  EXPECT_EQ(g.box(2)->property("filterProblem").toString(), "");
  EXPECT_EQ(g.box(2)->styleSheet(), g.box(0)->styleSheet());
  EXPECT_EQ(g.lv.model()->rowCount(), 3);
}

// The quick filters fill the cell's column box; a NULL gives NULL and
// NOT NULL, the text 'NULL' its value.
TEST(GridFilterRow, QuickFiltersFromTheContextMenuFillTheColumnsBox) {
  FilterGrid g;
  const struct {
    int row, column;
    const char *item, *box;
    std::vector<std::string> shown;  // column 1
  } cases[] = {
      {3, 1, "Filter by this value", "=Mars", {"Mars"}},
      {0, 1, "Exclude this value", "<>Mercury", {"Venus", "Earth", "Mars", "Jupiter", "Saturn", "NULL"}},
      {5, 2, "Filter by this value", "NULL", {"Saturn"}},
      {5, 2, "Exclude this value", "NOT NULL", {"Mercury", "Venus", "Earth", "Mars", "Jupiter", "NULL"}},
      {6, 1, "Filter by this value", "=NULL", {"NULL"}},
      {2, 2, "Filter by this value", "=1", {"Earth"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.box);
    g.row()->close();
    rightClick(g, c.row, c.column);
    choose(c.item);
    ASSERT_TRUE(g.row()->isOpen());
    EXPECT_EQ(g.box(c.column)->text(), c.box);
    EXPECT_EQ(g.column(1), c.shown);
  }
  // Another quick filter on another column adds to the first.
  g.row()->close();
  rightClick(g, 1, 1);
  choose("Exclude this value");
  rightClick(g, 0, 2);
  choose("Exclude this value");
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Earth", "Mars", "Jupiter", "NULL"}));
  EXPECT_EQ(g.count(), "4 of 7 rows");
}

// A header click sorts the rows shown and keeps the filter; Save as CSV
// holds exactly those rows, in that order; a new fill closes the row.
TEST(GridFilterRow, SortAndSaveAsCsvGoByTheRowsShownANewFillClearsTheFilter) {
  FilterGrid g;
  g.lv.openFilter();
  g.type(2, "<10");
  g.enter(2);
  QHeaderView *header = g.view()->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->viewport()->height() / 2));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->viewport()->height() / 2));
  EXPECT_EQ(g.column(1), std::vector<std::string>({"Jupiter", "Mars", "Earth", "Venus", "Mercury"}));
  EXPECT_EQ(g.count(), "5 of 7 rows");

  QTemporaryDir dir;
  const QString path = dir.filePath("shown.csv");
  ASSERT_TRUE(g.lv.saveCsv(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("c0,c1,c2\r\n5,Jupiter,5.2\r\n4,Mars,1.52\r\n3,Earth,1\r\n2,Venus,0.72\r\n"
                                       "1,Mercury,0.39\r\n"));

  g.lv.clearItems();
  EXPECT_FALSE(g.row()->isOpen());
  g.fill(planets);
  EXPECT_EQ(g.lv.model()->rowCount(), 7);
}

}  // namespace
