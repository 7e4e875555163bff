// Many rows selected and copied: the selection keys and clicks, the keys
// that move along a column, a sort that keeps the selection, Copy as from the context menu, big copies
// under the progress pop-up; columns fitted to the rows in view, and the
// widths a table keeps.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>

#include "gridtest.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;

namespace {

QMenu *openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

QAction *item(QMenu *menu, const QString &text) {
  for (QAction *a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The first cell of each selected row, in the shown order.
QStringList selectedIds(const Grid &g) {
  QStringList ids;
  for (int r : g.lv.selectedRows()) ids << g.lv.model()->cellText(r, 0);
  return ids;
}

std::vector<std::vector<Cell>> numbered(int n) {
  std::vector<std::vector<Cell>> rows;
  for (int i = 0; i < n; ++i) rows.push_back({std::to_string(i), "name " + std::to_string(i % 3), "x"});
  return rows;
}

TEST(GridSelection, ClicksAndKeysSelectManyRows) {
  Grid g(numbered(8));
  QWidget *viewport = g.view()->viewport();
  const auto click = [&](int row, Qt::KeyboardModifiers mods) {
    QTest::mouseClick(viewport, Qt::LeftButton, mods, g.cellRect(row, 0).center());
  };
  click(1, {});
  click(3, Qt::ShiftModifier);
  EXPECT_EQ(selectedIds(g), QStringList({"1", "2", "3"}));
  QTest::keyClick(g.view(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selectedIds(g), QStringList({"1", "2", "3", "4"}));
  QTest::keyClick(g.view(), Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(g.view(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(selectedIds(g), QStringList({"1", "2"}));
  click(6, Qt::ControlModifier);
  click(1, Qt::ControlModifier);
  EXPECT_EQ(selectedIds(g), QStringList({"2", "6"}));
  QTest::keyClick(g.view(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selectedIds(g).size(), 8);
  click(0, {});
  EXPECT_EQ(selectedIds(g), QStringList({"0"}));
}

// Home and End, with Ctrl or without, go to the first or the last row in
// the current column; Page Down and Page Up go to the row as far below or
// above the current row's top as the view is high, at most to the last or
// the first row. Scrolled to the end, the top row still shows whole.
TEST(GridKeys, HomeEndAndPagesMoveAlongTheCurrentColumn) {
  Grid g(numbered(300));
  const int rowHeight = g.cellRect(1, 0).top() - g.cellRect(0, 0).top();
  ASSERT_GT(rowHeight, 0);
  // A view that is not a whole number of rows high: counted from the
  // current row's bottom instead of its top, a page goes a row less far.
  for (int h = 300; g.view()->viewport()->height() % rowHeight == 0 && h < 300 + rowHeight; ++h) {
    g.lv.resize(600, h);
    QApplication::processEvents();
  }
  const int height = g.view()->viewport()->height();
  ASSERT_NE(height % rowHeight, 0);
  const int pageDown = height / rowHeight, pageUp = height / rowHeight + 1;
  struct Case {
    const char *name;
    int row, column;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toRow;
  };
  const Case cases[] = {
      {"Home", 150, 1, Qt::Key_Home, {}, 0},
      {"End", 150, 2, Qt::Key_End, {}, 299},
      {"Ctrl+Home", 150, 2, Qt::Key_Home, Qt::ControlModifier, 0},
      {"Ctrl+End", 150, 1, Qt::Key_End, Qt::ControlModifier, 299},
      {"Page Down", 150, 1, Qt::Key_PageDown, {}, 150 + pageDown},
      {"Page Up", 150, 2, Qt::Key_PageUp, {}, 150 - pageUp},
      {"Page Up near the top", 2, 1, Qt::Key_PageUp, {}, 0},
      {"Page Down near the end", 297, 2, Qt::Key_PageDown, {}, 299},
      {"Shift+End", 150, 1, Qt::Key_End, Qt::ShiftModifier, 299},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g.click(c.row, c.column);
    QTest::keyClick(g.view(), c.key, c.modifiers);
    EXPECT_EQ(g.view()->currentIndex().row(), c.toRow);
    EXPECT_EQ(g.view()->currentIndex().column(), c.column);
    const size_t selected = c.modifiers & Qt::ShiftModifier ? size_t(std::abs(c.toRow - c.row)) + 1 : 1;
    EXPECT_EQ(g.lv.selectedRows().size(), selected);
    const QRect current = g.cellRect(c.toRow, c.column);
    EXPECT_TRUE(g.view()->viewport()->rect().contains(current)) << "the current cell is scrolled to";
  }
  QTest::keyClick(g.view(), Qt::Key_End);
  const int top = g.view()->verticalScrollBar()->value();
  EXPECT_EQ(g.cellRect(top, 0).top(), 0) << "the top row shows whole";
  EXPECT_GT(g.view()->viewport()->height() - g.cellRect(299, 0).bottom(), 1) << "room is left below the last row";

  // The scroll bar's end shows the last row, whatever changed the rows.
  const auto expectLastRowAtTheEnd = [&](const char *after) {
    QApplication::processEvents();
    QScrollBar *bar = g.view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int last = g.lv.model()->rowCount() - 1;
    EXPECT_TRUE(g.view()->viewport()->rect().contains(g.cellRect(last, 0))) << after;
    EXPECT_FALSE(g.view()->viewport()->rect().contains(g.cellRect(last, 0).translated(0, rowHeight))) << after;
  };
  expectLastRowAtTheEnd("the fill");
  toolkit::RowBits everyThird(300 / 64 + 1, 0);
  for (int r = 0; r < 300; r += 3) everyThird[size_t(r / 64)] |= uint64_t(1) << (r % 64);
  g.lv.model()->setFilter(&everyThird);
  ASSERT_EQ(g.lv.model()->rowCount(), 100);
  expectLastRowAtTheEnd("a filter");
  g.lv.model()->sort(0, Qt::DescendingOrder);
  expectLastRowAtTheEnd("a sort of the rows shown");
  g.lv.model()->setFilter(nullptr);
  ASSERT_EQ(g.lv.model()->rowCount(), 300);
  expectLastRowAtTheEnd("the filter's end");
  // A fill as the program makes it, the rows announced at once, into a
  // grid that never showed rows.
  Grid fresh({});
  fresh.lv.clearItems();
  fresh.lv.model()->beginBulkAppend();
  fresh.fill(numbered(250));
  fresh.lv.model()->endBulkAppend();
  QApplication::processEvents();
  QScrollBar *bar = fresh.view()->verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_TRUE(fresh.view()->viewport()->rect().contains(fresh.cellRect(249, 0))) << "a fresh grid's fill";
}

// A header click sorts; the same rows stay selected and are copied in the
// order now shown.
TEST(GridSelection, ASortKeepsTheSelectedRowsAndCopyFollowsTheShownOrder) {
  Grid g({{"1", "b", "x"}, {"2", "c", "y"}, {"3", "a", "z"}, {"4", "d", "w"}});
  g.click(0, 0);
  QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, g.cellRect(2, 0).center());
  EXPECT_EQ(g.copy(), "1\tb\tx\n3\ta\tz");
  QHeaderView *header = g.view()->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
  ASSERT_EQ(g.lv.model()->sortColumn(), 1);
  EXPECT_EQ(selectedIds(g), QStringList({"3", "1"}));
  EXPECT_EQ(g.copy(), "3\ta\tz\n1\tb\tx");
}

TEST(GridSelection, CopyAsGivesEachFormOfTheSelection) {
  Grid g({{"1", "it's", Null}, {"2", "a|b", "c\"d"}});
  g.lv.setShownTable("shop", "items");
  g.click(0, 0);
  QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, g.cellRect(1, 0).center());
  const struct {
    QString item;
    std::string clip;
  } cases[] = {
      {"CSV", "c0,c1,c2\r\n1,it's,\r\n2,a|b,\"c\"\"d\"\r\n"},
      {"SQL INSERT",
       "INSERT INTO `items` (`c0`, `c1`, `c2`) VALUES ('1', 'it\\'s', NULL);\n"
       "INSERT INTO `items` (`c0`, `c1`, `c2`) VALUES ('2', 'a|b', 'c\\\"d');\n"},
      {"Markdown", "| c0 | c1 | c2 |\n| --- | --- | --- |\n| 1 | it's | NULL |\n| 2 | a\\|b | c\"d |\n"},
      {"JSON", "[\n  {\"c0\": \"1\", \"c1\": \"it's\", \"c2\": null},\n  {\"c0\": \"2\", \"c1\": \"a|b\", \"c2\": \"c\\\"d\"}\n]\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    QGuiApplication::clipboard()->setText("(not copied)");
    QTest::keyClick(g.view(), Qt::Key_Menu);
    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QAction *copyAs = item(menu, "Copy as");
    ASSERT_NE(copyAs, nullptr);
    ASSERT_NE(copyAs->menu(), nullptr);
    // "Copy as" comes right after the two copies, before View value.
    EXPECT_EQ(menu->actions().indexOf(copyAs), 2);
    EXPECT_EQ(copyAs->menu()->actions().size(), 4);
    QAction *form = item(copyAs->menu(), c.item);
    ASSERT_NE(form, nullptr);
    menu->close();
    form->trigger();
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.clip);
  }
}

TEST(GridSelection, ABigCopyRunsUnderThePopUp) {
  const int rows = int(toolkit::ListViewControl::LongCopyCells / 3) + 1;
  Grid g(numbered(rows));
  QSignalSpy started(&g.lv, &toolkit::ListViewControl::longTaskStarted);
  QSignalSpy finished(&g.lv, &toolkit::ListViewControl::longTaskFinished);
  QSignalSpy progress(&g.lv, &toolkit::ListViewControl::longTaskProgress);
  g.click(0, 0);
  EXPECT_EQ(g.copy(), "0\tname 0\tx");
  EXPECT_EQ(started.count(), 0);
  QTest::keyClick(g.view(), Qt::Key_A, Qt::ControlModifier);
  const QString all = g.copy();
  EXPECT_EQ(all.count(u'\n'), rows - 1);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(finished.count(), 1);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().at(0).toInt(), 100);
}

// A narrow column is widened to its header and its values in view; a
// wider value in a row out of view does not count.
TEST(GridFit, ADoubleClickOnAHeadersEdgeFitsTheRowsInView) {
  std::vector<std::vector<Cell>> rows = numbered(2000);
  rows[1][1] = "a value wider than the rest of the column";
  rows[1999][1] = gridtest::repeated("W", 250);
  Grid g(rows);
  QHeaderView *header = g.view()->header();
  header->resizeSection(1, 20);
  const int fits = g.view()->itemDelegate()->sizeHint(QStyleOptionViewItem(), g.lv.model()->index(1, 1)).width();
  const QPoint edge(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, edge);
  EXPECT_GE(header->sectionSize(1), fits);
  EXPECT_LT(header->sectionSize(1), fits * 2) << "a row out of view was measured";

  // Fit columns, from the header's context menu, fits every column.
  header->resizeSection(0, 5);
  header->resizeSection(1, 5);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 5), header->mapToGlobal(QPoint(10, 5)));
  QApplication::sendEvent(header->viewport(), &menuEvent);
  QApplication::processEvents();
  QMenu *menu = openMenu();
  ASSERT_NE(menu, nullptr);
  QAction *fit = item(menu, "Fit columns");
  ASSERT_NE(fit, nullptr);
  menu->close();
  fit->trigger();
  QApplication::processEvents();
  EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
  EXPECT_GE(header->sectionSize(1), fits);
}

TEST(GridFit, ATableKeepsItsWidthsForTheRun) {
  Grid g(numbered(3));
  const auto show = [&](const QString &table) {
    g.lv.clearColumnHeaders();
    g.lv.clearItems();
    for (int c = 0; c < 3; ++c) g.lv.addColumnHeader(QString("c%1").arg(c), 1500);
    g.fill(numbered(3));
    g.lv.setShownTable("db", table);
  };
  QHeaderView *header = g.view()->header();
  show("a");
  const int fillWidth = header->sectionSize(1);
  header->resizeSection(1, fillWidth + 77);
  show("b");
  EXPECT_EQ(header->sectionSize(1), fillWidth);
  show("a");
  EXPECT_EQ(header->sectionSize(1), fillWidth + 77);
  // A query's result (no table) gets the fill's widths.
  g.lv.clearColumnHeaders();
  for (int c = 0; c < 3; ++c) g.lv.addColumnHeader(QString("c%1").arg(c), 1500);
  EXPECT_EQ(header->sectionSize(1), fillWidth);
}

}  // namespace
