// The list view: one control, four modes, one compact model.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <string>

#include "listview.h"
#include "toolkit.h"

using toolkit::GridModel;
using toolkit::ListViewControl;

namespace {

TEST(ListView, FourModesOverOneModelOnlyTheShownViewHoldsIt) {
  ListViewControl lv;
  lv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
  EXPECT_EQ(lv.View(), ListViewControl::LargeIcons);
  struct Case { int asked, mode; QListView::ViewMode viewMode; QListView::Flow flow; };
  const Case cases[] = {
      {3, 3, {}, {}},
      {0, 0, QListView::IconMode, QListView::LeftToRight},
      {1, 1, QListView::ListMode, QListView::LeftToRight},
      {2, 2, QListView::ListMode, QListView::TopToBottom},
      {7, 3, {}, {}},
      {-1, 0, QListView::IconMode, QListView::LeftToRight},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked);
    lv.setView(c.asked);
    EXPECT_EQ(lv.View(), c.mode);
    QAbstractItemView *shown = lv.currentView();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->model(), lv.model());
    for (auto *other : lv.findChildren<QAbstractItemView *>()) {
      if (other != shown && !qobject_cast<QHeaderView *>(other)) {
        EXPECT_NE(other->model(), lv.model());
      }
    }
    if (c.mode == 3) {
      EXPECT_EQ(shown, lv.reportView());
    } else {
      auto *list = qobject_cast<QListView *>(shown);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->viewMode(), c.viewMode);
      EXPECT_EQ(list->flow(), c.flow);
      EXPECT_TRUE(list->uniformItemSizes());
    }
  }
  EXPECT_TRUE(lv.reportView()->uniformRowHeights());
  EXPECT_TRUE(lv.autoFillBackground());
}

TEST(ListView, ReportShowsHeadersWithTheirWidthsAndItemsWithSubItems) {
  ListViewControl lv;
  lv.addColumnHeader("id", 1440);
  lv.addColumnHeader("name", 2880);
  lv.addColumnHeader("moons", 720);
  lv.setView(ListViewControl::Report);
  lv.setFullRowSelect(true);
  lv.setGridLines(true);
  EXPECT_TRUE(lv.fullRowSelect());
  EXPECT_TRUE(lv.gridLines());
  EXPECT_EQ(lv.reportView()->selectionBehavior(), QAbstractItemView::SelectRows);

  GridModel *m = lv.model();
  ASSERT_EQ(m->columnCount(), 3);
  const int widths[] = {96, 192, 48};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lv.reportView()->header()->sectionSize(i), widths[i]);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "name");
  EXPECT_EQ(m->columnWidthTwips(2), 720);

  const int r = lv.addItem(1, "3");
  lv.setSubItem(r, 1, "Earth");
  lv.setSubItem(r, 2, "1");
  lv.setSubItem(lv.addItem(2, "4"), 1, "Mars");  // sub-item 2 never set
  EXPECT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "Earth");
  EXPECT_EQ(m->cellText(0, 2), "1");
  EXPECT_EQ(m->cellText(1, 2), "");
  EXPECT_FALSE(m->data(m->index(0, 1), Qt::DecorationRole).isValid());

  lv.clearItems();
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_EQ(m->cellText(0, 0), "");
  lv.clearColumnHeaders();
  EXPECT_EQ(m->columnCount(), 0);
}

TEST(GridModel, ItemsGoAtTheirOneBasedPositionsWithTheirSubItems) {
  GridModel m;
  struct Step { int position; const char *text; int row; };
  const Step steps[] = {{1, "b", 0}, {2, "d", 1}, {1, "a", 0}, {3, "c", 2}, {99, "e", 4}, {0, "0", 0}};
  for (const Step &s : steps) {
    const int row = m.addItem(s.position, s.text);
    EXPECT_EQ(row, s.row) << s.text;
    m.setSubItem(row, 1, std::string(s.text) + "1");
  }
  m.setSubItem(4, 3, "d3");
  const char *texts[] = {"0", "a", "b", "c", "d", "e"};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(m.cellText(r, 0), texts[r]);
    EXPECT_EQ(m.cellText(r, 1), QString(texts[r]) + "1");
  }
  EXPECT_EQ(m.cellText(4, 3), "d3");
  EXPECT_EQ(m.cellText(3, 3), "");
  // Out of range: nothing changes.
  m.setSubItem(6, 1, "x");
  m.setSubItem(0, 0, "x");
  m.setSubItem(-1, 1, "x");
  EXPECT_EQ(m.itemCount(), 6);
  EXPECT_EQ(m.cellText(0, 0), "0");
}

TEST(GridModel, CellsComeBackByteForByte) {
  GridModel m;
  std::vector<std::string> values = {"", "x", std::string(127, 'a'), std::string(128, 'b'),
                                     std::string(16384, 'c'), std::string(300000, 'd'),
                                     "Z\xC3\xBCrich \xE2\x9C\x93", std::string("nul\0inside", 10)};
  for (int i = 0; i < 5000; ++i) values.push_back(std::string(size_t(i * 37 % 3001), char('A' + i % 26)));
  m.beginBulkAppend();
  for (size_t i = 0; i < values.size(); ++i) {
    const int row = m.addItem(int(i) + 1, values[i]);
    m.setSubItem(row, 2, values[values.size() - 1 - i]);
  }
  m.endBulkAppend();
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(m.cellBytes(int(i), 0), values[i]) << i;
    ASSERT_EQ(m.cellBytes(int(i), 1), "") << i;
    ASSERT_EQ(m.cellBytes(int(i), 2), values[values.size() - 1 - i]) << i;
  }
  // Replacing a cell in the middle leaves the others as they were.
  m.setSubItem(3, 2, "new");
  EXPECT_EQ(m.cellBytes(3, 2), "new");
  EXPECT_EQ(m.cellBytes(2, 2), values[values.size() - 3]);
  EXPECT_EQ(m.cellBytes(4, 2), values[values.size() - 5]);
  EXPECT_EQ(m.cellText(6, 0), QString::fromUtf8("Zürich ✓"));
}

TEST(GridModel, ABulkAppendIsAnnouncedOnce) {
  GridModel m;
  m.addColumn("c", 1000);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  m.addItem(1, "first");
  EXPECT_EQ(inserted.count(), 1);
  m.beginBulkAppend();
  for (int i = 0; i < 1000; ++i) m.addItem(m.itemCount() + 1, std::to_string(i));
  EXPECT_EQ(m.itemCount(), 1001);
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(inserted.count(), 1);
  m.endBulkAppend();
  EXPECT_EQ(m.rowCount(), 1001);
  ASSERT_EQ(inserted.count(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 1);
  EXPECT_EQ(inserted[1][2].toInt(), 1000);
}

TEST(GridModel, CostsLittleMoreThanTheBytes) {
  GridModel m;
  constexpr int rows = 200000, columns = 8;
  size_t bytes = 0;
  m.beginBulkAppend();
  for (int r = 0; r < rows; ++r) {
    const std::string cell = std::to_string(r * 7919 % 100000000) + "-v";
    const int row = m.addItem(r + 1, cell);
    for (int c = 1; c < columns; ++c) m.setSubItem(row, c, cell);
    bytes += cell.size() * columns;
  }
  m.endBulkAppend();
  EXPECT_LT(m.memoryBytes(), bytes * 13 / 10) << "cell bytes " << bytes;
}

}  // namespace
