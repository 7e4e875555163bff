// A SQL NULL told from the text 'NULL': how the grid shows, describes,
// copies and opens each, and what the marks cost.
#include <QFont>
#include <QImage>
#include <QListView>
#include <QPalette>

#include "gridtest.h"
#include "qtprint.h"
#include "testenv.h"
#include "toolkit/cellviewer.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using toolkit::CellViewer;
using toolkit::GridModel;
using toolkit::ListViewControl;

namespace {

TEST(GridNulls, ANullShowsAsNullInItsOwnStyleTheTextNullAsAnyValue) {
  Grid g({{"1", Null, "NULL"}, {"2", "", "null"}});
  const GridModel *m = g.lv.model();
  struct Case {
    int row, column;
    bool null;
    QString shown, tip;
  };
  const Case cases[] = {
      {0, 1, true, "NULL", "NULL (no value)"}, {0, 2, false, "NULL", "NULL"}, {1, 1, false, "", ""},
      {1, 2, false, "null", "null"},           {0, 0, false, "1", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    const QModelIndex at = m->index(c.row, c.column);
    EXPECT_EQ(m->isNull(c.row, c.column), c.null);
    EXPECT_EQ(m->data(at, Qt::DisplayRole).toString(), c.shown);
    EXPECT_EQ(m->data(at, Qt::ToolTipRole).toString(), c.tip);
    const QVariant font = m->data(at, Qt::FontRole), color = m->data(at, Qt::ForegroundRole);
    EXPECT_EQ(font.isValid() && font.value<QFont>().italic(), c.null);
    EXPECT_EQ(color.isValid(), c.null);
    if (c.null) {
      // Only italic is set: size and family stay the view's.
      EXPECT_EQ(font.value<QFont>().resolveMask(), QFont::StyleResolved);
      const QColor grey = color.value<QBrush>().color();
      const QColor text = QGuiApplication::palette().color(QPalette::Text);
      EXPECT_NE(grey, text);
      EXPECT_EQ(grey.saturation(), 0) << "a grey";
    }
    // Copying gives the stored text: "NULL" for the NULL too.
    EXPECT_EQ(m->cellText(c.row, c.column), c.null ? "NULL" : c.shown);
  }
  EXPECT_FALSE(m->isNull(-1, 1));
  EXPECT_FALSE(m->isNull(0, 7));
  EXPECT_FALSE(m->isNull(2, 1));
}

// The darkest pixel within a cell, its edges left out: text drawn in the
// text colour is near black, in the placeholder grey it is not.
int darkest(const QImage &image, QRect cell) {
  int low = 255;
  cell.adjust(2, 2, -2, -2);
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) low = std::min(low, qGray(image.pixel(x, y)));
  return low;
}

TEST(GridNulls, EveryModeDrawsANullGreyAndTheTextNullDarkGridLinesStay) {
  Grid g({{Null, Null, "x"}, {"NULL", "NULL", "y"}});
  for (int mode : {int(ListViewControl::Report), int(ListViewControl::List), int(ListViewControl::SmallIcons),
                   int(ListViewControl::LargeIcons)}) {
    SCOPED_TRACE(mode);
    g.lv.setView(mode);
    QAbstractItemView *view = g.lv.currentView();
    view->selectionModel()->clearSelection();
    view->setCurrentIndex({});
    QApplication::processEvents();
    const QImage image = view->viewport()->grab().toImage();
    const GridModel *m = g.lv.model();
    const int null = darkest(image, view->visualRect(m->index(0, 0)));
    const int text = darkest(image, view->visualRect(m->index(1, 0)));
    EXPECT_LT(text, 80) << "the text NULL in the text colour";
    EXPECT_GT(null, text + 50) << "the NULL lighter: grey";
    if (mode == ListViewControl::Report) {
      const QRect r = view->visualRect(m->index(0, 1));
      const QColor line = view->palette().color(QPalette::Mid);
      EXPECT_EQ(image.pixel(r.right(), r.center().y()), line.rgb()) << "grid line right of a NULL";
      EXPECT_EQ(image.pixel(r.center().x(), r.bottom()), line.rgb()) << "grid line under a NULL";
    }
  }
}

TEST(GridNulls, CopyGivesTheTextNullTheViewerSaysNull) {
  Grid g({{"1", Null, "NULL"}});
  g.click(0, 1);
  EXPECT_EQ(g.copy(), "1\tNULL\tNULL");

  struct Case {
    int column;
    bool null;
    QString title, value;
  };
  for (const Case &c : {Case{1, true, "c1 (NULL)", ""}, Case{2, false, "c2", "NULL"}}) {
    SCOPED_TRACE(c.column);
    const QPoint at = g.cellRect(0, c.column).center();
    QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, at);
    auto *viewer = g.lv.findChild<CellViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->isNull(), c.null);
    EXPECT_EQ(viewer->windowTitle(), c.title);
    EXPECT_EQ(viewer->value(), c.value);
    EXPECT_EQ(viewer->toPlainText(), c.value);
    EXPECT_EQ(viewer->placeholderText(), c.null ? "NULL (no value)" : "");
    delete viewer;
  }
}

// The marks go with their cells: through an insertion before them, a new
// text for a cell, a cleared grid.
TEST(GridNulls, MarksFollowTheirCellsAndGoWithTheItems) {
  GridModel m;
  for (int c = 0; c < 3; ++c) m.addColumn(QString("c%1").arg(c), 1000);
  for (int r = 0; r < 40; ++r) {
    const int row = m.addItem(r + 1, std::to_string(r));
    m.setSubItem(row, 1, "NULL");
    if (r % 3 == 0) m.setNull(row, 1);
  }
  m.setNull(5, 2);   // a sub-item never set: the cell is made, empty
  m.setNull(40, 1);  // out of range: nothing
  m.setNull(0, -1);
  EXPECT_TRUE(m.isNull(5, 2));
  EXPECT_EQ(m.cellBytes(5, 2), "");

  m.addItem(1, "first");  // every stored row moves down one
  for (int r = 0; r < 40; ++r) EXPECT_EQ(m.isNull(r + 1, 1), r % 3 == 0) << r;
  EXPECT_FALSE(m.isNull(0, 1));
  EXPECT_TRUE(m.isNull(6, 2));

  m.setSubItem(1, 1, "now a value");
  EXPECT_FALSE(m.isNull(1, 1));
  EXPECT_TRUE(m.isNull(4, 1)) << "the marks after a rewritten cell stay";

  m.clearItems();
  const int row = m.addItem(1, "again");
  m.setSubItem(row, 1, "NULL");
  EXPECT_FALSE(m.isNull(0, 1)) << "a new fill starts without marks";
}

// A column without NULLs costs nothing; one with costs a bit a row.
TEST(GridNulls, MarksCostAtMostABitARow) {
  constexpr int rows = 200000;
  const auto fill = [](GridModel &m, bool nulls) {
    m.beginBulkAppend();
    for (int r = 0; r < rows; ++r) {
      const int row = m.addItem(r + 1, "x");
      m.setSubItem(row, 1, "NULL");
      if (nulls) m.setNull(row, 1);
    }
    m.endBulkAppend();
  };
  size_t held[2];
  for (bool nulls : {false, true}) {
    const size_t before = korvane::test::heapInUse();
    GridModel m;
    fill(m, nulls);
    held[nulls] = korvane::test::heapInUse() - before;
  }
  EXPECT_LE(held[1] - held[0], size_t(rows / 8 + 64));
  EXPECT_GE(held[1], held[0] + rows / 8) << "the marks were not counted";
}

}  // namespace
