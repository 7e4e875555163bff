// The list view: one control, four modes, one compact model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <functional>
#include <string>

#include "grid/gridtest.h"
#include "qtprint.h"
#include "testenv.h"
#include "toolkit/cellviewer.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using gridtest::Grid;
using gridtest::repeated;
using toolkit::CellViewer;
using toolkit::GridModel;
using toolkit::ListViewControl;

namespace {

TEST(ListView, FourModesOverOneModelOnlyTheShownViewHoldsIt) {
  ListViewControl lv;
  lv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
  EXPECT_EQ(lv.View(), ListViewControl::LargeIcons);
  struct Case {
    int asked, mode;
    QListView::ViewMode viewMode;
    QListView::Flow flow;
  };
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
  EXPECT_TRUE(lv.reportView()->verticalHeader()->isHidden()) << "the report view shows no row header";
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
  // Column widths go in as twips and come out as pixels at 15 twips each: 1440 / 15 = 96, 2880 /
  // 15 = 192, 720 / 15 = 48.
  const int widths[] = {96, 192, 48};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lv.reportView()->header()->sectionSize(i), widths[i]);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "name");
  // The model keeps the width in twips as given, while the header above holds it in pixels.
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
  // Asking for a cell of a row that no longer exists gives an empty text.
  EXPECT_EQ(m->cellText(0, 0), "");
  lv.clearColumnHeaders();
  EXPECT_EQ(m->columnCount(), 0);
}

TEST(GridModel, ItemsGoAtTheirOneBasedPositionsWithTheirSubItems) {
  GridModel m;
  struct Step {
    int position;
    const char *text;
    int row;
  };
  // Positions count from 1, returned rows from 0. The list grows as b; b d; a b d; a b c d.
  // Position 99 lies past the end, so "e" is appended as row 4, and position 0 goes to the front,
  // which pushes the others down by one.
  const Step steps[] = {{1, "b", 0}, {2, "d", 1}, {1, "a", 0}, {3, "c", 2}, {99, "e", 4}, {0, "0", 0}};
  for (const Step &s : steps) {
    const int row = m.addItem(s.position, s.text);
    EXPECT_EQ(row, s.row) << s.text;
    // Each sub-item is set right after its item, so the later insertions in front of it must carry
    // it along. The loop below finds "b1" beside "b" even though that row moved twice.
    m.setSubItem(row, 1, std::string(s.text) + "1");
  }
  // Row 4 now holds "d". Its sub-item 2 is skipped and no column was ever added: the model takes
  // cells without headers, and the other rows stay empty at sub-item 3.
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
  // Column 0 is the item's own text, which setSubItem does not touch.
  m.setSubItem(0, 0, "x");
  m.setSubItem(-1, 1, "x");
  EXPECT_EQ(m.itemCount(), 6);
  EXPECT_EQ(m.cellText(0, 0), "0");
}

TEST(GridModel, CellsComeBackByteForByte) {
  GridModel m;
  // The last value needs its explicit length of 10, because a literal with a NUL inside would
  // otherwise end after "nul".
  std::vector<std::string> values = {"",
                                     "x",
                                     std::string(127, 'a'),
                                     std::string(128, 'b'),
                                     std::string(16384, 'c'),
                                     std::string(300000, 'd'),
                                     "Z\xC3\xBCrich \xE2\x9C\x93",
                                     std::string("nul\0inside", 10)};
  // The lengths step by 37 modulo 3001. As the two share no factor, the first 3001 values take
  // every length from 0 to 3000 once, in scattered order: 0, 37, 74 and so on, with 33 at i = 82.
  for (int i = 0; i < 5000; ++i) values.push_back(std::string(size_t(i * 37 % 3001), char('A' + i % 26)));
  m.beginBulkAppend();
  for (size_t i = 0; i < values.size(); ++i) {
    const int row = m.addItem(int(i) + 1, values[i]);
    // Column 2 takes the same values in reverse, so long and short cells meet in one row. Column 1
    // is left out on purpose and must read as empty between them.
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
  // Column 2 of row r was filled from index size - 1 - r, hence size - 3 for row 2 and size - 5
  // for row 4, the neighbours of the replaced cell.
  EXPECT_EQ(m.cellBytes(2, 2), values[values.size() - 3]);
  EXPECT_EQ(m.cellBytes(4, 2), values[values.size() - 5]);
  EXPECT_EQ(m.cellText(6, 0), QString::fromUtf8("Zürich ✓"));
}

TEST(GridModel, ABulkAppendIsAnnouncedOnce) {
  GridModel m;
  m.addColumn("c", 1000);
  // The signal carries parent, first row and last row, so in the checks below index 1 is the first
  // new row and index 2 the last.
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  m.addItem(1, "first");
  EXPECT_EQ(inserted.count(), 1);
  m.beginBulkAppend();
  for (int i = 0; i < 1000; ++i) m.addItem(m.itemCount() + 1, std::to_string(i));
  EXPECT_EQ(m.itemCount(), 1001);
  // During a bulk append itemCount already counts the new items, but rowCount, which the views go
  // by, stays at what was last announced.
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(inserted.count(), 1);
  m.endBulkAppend();
  EXPECT_EQ(m.rowCount(), 1001);
  ASSERT_EQ(inserted.count(), 2);
  // One signal covers the whole batch: rows 1 to 1000, after the row 0 announced earlier.
  EXPECT_EQ(inserted[1][1].toInt(), 1);
  EXPECT_EQ(inserted[1][2].toInt(), 1000);
}

// The heap the model takes, as the allocator counts it.
TEST(GridModel, CostsLittleMoreThanTheBytes) {
  constexpr int rows = 200000, columns = 8;
  // Taken before the model exists, so the difference at the end covers the model and its cells.
  // The short-lived strings of the loop are gone by then.
  const size_t before = korvane::test::heapInUse();
  GridModel m;
  size_t bytes = 0;
  m.beginBulkAppend();
  for (int r = 0; r < rows; ++r) {
    // The product stays within int: 199999 * 7919 is about 1.58 billion.
    const std::string cell = std::to_string(r * 7919 % 100000000) + "-v";
    const int row = m.addItem(r + 1, cell);
    for (int c = 1; c < columns; ++c) m.setSubItem(row, c, cell);
    bytes += cell.size() * columns;
  }
  m.endBulkAppend();
  const size_t held = korvane::test::heapInUse() - before;
  // At most 30 percent on top of the text itself. A row of eight 10-byte cells holds 80 bytes and
  // may cost no more than 104, which leaves no room for a separate string object per cell.
  EXPECT_LT(held, bytes * 13 / 10) << "cell bytes " << bytes;
  EXPECT_GE(held, bytes) << "the heap count missed the cells";
}

// ---- Big cells: a row shows one bounded line, the whole value stays ----------

TEST(GridModel, ViewsGetOneBoundedLineOfACellTheWholeValueStays) {
  GridModel m;
  m.addColumn("v", 1500);
  const std::string big = repeated("ab", size_t(32) << 20);
  struct Case {
    std::string cell;
    QString shown, tip;
  };
  // The shown text ends at the first line break, and an ellipsis marks that something follows,
  // even if that is only the break itself, as after "Zürich". The tooltip keeps the lines, turns
  // CR LF into LF and drops a trailing break.
  const Case cases[] = {
      {"Earth", "Earth", "Earth"},
      {"NULL", "NULL", "NULL"},
      {"", "", ""},
      {"first\nsecond\r\nthird", "first\u2026", "first\nsecond\nthird"},
      {"Z\xC3\xBCrich\n", "Z\u00fcrich\u2026", "Z\u00fcrich"},
  };
  for (const Case &c : cases) m.addItem(m.itemCount() + 1, c.cell);
  m.addItem(m.itemCount() + 1, big);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].cell);
    const QModelIndex at = m.index(int(i), 0);
    EXPECT_EQ(m.data(at, Qt::DisplayRole).toString(), cases[i].shown);
    EXPECT_EQ(m.data(at, Qt::ToolTipRole).toString(), cases[i].tip);
    EXPECT_EQ(m.cellBytes(int(i), 0), cases[i].cell);
  }
  // The 32 MiB cell: a few hundred characters shown, a preview of a few
  // lines of at most 100 characters, and the whole value in the model.
  const QModelIndex at = m.index(int(std::size(cases)), 0);
  const QString shown = m.data(at, Qt::DisplayRole).toString();
  EXPECT_GE(shown.size(), 100);
  EXPECT_LE(shown.size(), 1000);
  EXPECT_TRUE(shown.startsWith("ababab"));
  EXPECT_TRUE(shown.endsWith(u'\u2026'));
  const QString tip = m.data(at, Qt::ToolTipRole).toString();
  EXPECT_LE(tip.size(), 1100);
  EXPECT_TRUE(tip.endsWith(u'\u2026'));
  // 100 characters of the value plus the ellipsis of a cut line.
  for (const QString &line : tip.split(u'\n')) EXPECT_LE(line.size(), 101);
  // The value is plain ASCII, so characters and bytes count the same.
  EXPECT_EQ(m.cellText(int(std::size(cases)), 0).size(), qsizetype(big.size()));
}

TEST(ListView, RowsStayOneLineHighWhateverTheCell) {
  const int oneLine = Grid({{"x", "y", "z"}}).cellRect(0, 0).height();
  ASSERT_GT(oneLine, 0);
  // The third value holds U+2028, a line separator that Qt also breaks at. Its literal is split in
  // two because the hex escape would otherwise take the following "b" as another digit.
  const std::string values[] = {"three\nline\nvalue", "CR\rand\r\nCRLF",
                                "a\xE2\x80\xA8"
                                "b",
                                repeated("ab", size_t(1) << 20), repeated("line\n", size_t(1) << 20)};
  for (const std::string &v : values) {
    // Only the first 20 bytes go into the trace, since some values are a megabyte long.
    SCOPED_TRACE(v.substr(0, 20));
    // The first row sets the height of all (uniform row heights).
    Grid g({{"1", v, "z"}, {v, "2", v}});
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(g.cellRect(r, c).height(), oneLine) << r << "," << c;
  }
}

// Every row is as tall as the delegate asks for the cells of the first
// row shown, with grid lines a pixel more, after whatever changed the rows:
// a fill, a sort, a filter and its end.
TEST(ListView, RowsAreAsTallAsTheFirstRowsCellsAsk) {
  Grid g({{gridtest::Null, "name", "1"}, {"2", "gjpq_", "x"}, {"3", "other", "y"}});
  auto *view = g.view();
  const auto asked = [&] {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    int height = 0;
    for (int c = 0; c < 3; ++c)
      height = std::max(height, view->itemDelegate()->sizeHint(option, g.lv.model()->index(0, c)).height());
    return height;
  };
  const auto expectRowsAsAsked = [&](const char *after) {
    QApplication::processEvents();
    const int height = asked();
    ASSERT_GT(height, QFontMetrics(view->font()).height()) << after;
    for (int r = 0; r < g.lv.model()->rowCount(); ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(g.cellRect(r, c).height(), height) << after << ": " << r << "," << c;
  };
  expectRowsAsAsked("the fill");
  const int withLines = g.cellRect(0, 0).height();
  g.lv.model()->sort(1, Qt::DescendingOrder);
  expectRowsAsAsked("a sort");
  toolkit::RowBits keep{0b110};
  g.lv.model()->setFilter(&keep);
  expectRowsAsAsked("a filter");
  g.lv.model()->setFilter(nullptr);
  expectRowsAsAsked("the filter's end");
  g.lv.clearItems();
  g.lv.setGridLines(false);
  g.fill({{"1", "2", "3"}, {"4", "5", "6"}});
  expectRowsAsAsked("a fill without grid lines");
  EXPECT_EQ(g.cellRect(0, 0).height(), withLines - 1) << "grid lines take a pixel row of their own";
}

TEST(ListView, CtrlCCopiesTheSelectedRowsWholeAsTabSeparatedText) {
  const std::string big = repeated("0123456789", size_t(1) << 20) + "\tend";
  Grid g({{"1", "NULL", big}, {"2", "Earth"}, {"3", "multi\nline", "x"}});
  // Quoted: it holds a tab.
  const QString bigText = "\"" + QString::fromStdString(big) + "\"";

  g.click(1, 0);
  EXPECT_EQ(g.copy(), "2\tEarth\t") << "a sub-item never set copies as an empty field";
  g.click(0, 2);
  EXPECT_EQ(g.copy(), "1\tNULL\t" + bigText);

  // Several rows: in row order, a line each.
  QItemSelectionModel *sel = g.view()->selectionModel();
  sel->clearSelection();
  sel->select(g.lv.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  sel->select(g.lv.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(g.copy(), "1\tNULL\t" + bigText + "\n3\t\"multi\nline\"\tx");

  // A single selected cell still copies its whole row.
  g.lv.setFullRowSelect(false);
  g.click(2, 1);
  EXPECT_EQ(g.copy(), "3\t\"multi\nline\"\tx");

  // Nothing selected: the clipboard keeps what it had.
  g.view()->selectionModel()->clearSelection();
  EXPECT_EQ(g.copy(), "(not copied)");

  // The list mode copies the same way.
  g.lv.setView(ListViewControl::List);
  QTest::mouseClick(g.lv.currentView()->viewport(), Qt::LeftButton, {},
                    g.lv.currentView()->visualRect(g.lv.model()->index(0, 0)).center());
  EXPECT_EQ(g.copy(), "1\tNULL\t" + bigText);
}

TEST(ListView, DoubleClickOnACellOpensAViewerWithTheWholeValue) {
  // Long lines, with a surrogate pair where a long line is cut for the
  // view, and every kind of line break.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string value = "x" +
                            [&] {
                              std::string e;
                              for (int i = 0; i < 5000; ++i) e += emoji;
                              return e;
                            }() +
                            "\r\n" + repeated("ab", 4096) + "\n" + repeated("cd", 10001) + "\rlast\xE2\x80\xA9" +
                            "after PS\n";
  const QString whole = QString::fromStdString(value);
  Grid g({{"1", "short", value}});
  // A double-click as the window system delivers it: press, release,
  // double-click, release.
  const QPoint at = g.cellRect(0, 2).center();
  QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, at);
  auto *viewer = g.lv.findChild<CellViewer *>();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_EQ(viewer->windowTitle(), "c2");
  EXPECT_TRUE(viewer->isReadOnly());
  // Monospaced by its metrics (fontconfig's entry of a monospaced font may
  // say nothing of its spacing).
  const QFontMetricsF metrics(viewer->font());
  EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'M'));
  EXPECT_NE(viewer->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(viewer->value(), whole);

  // The view holds the whole text, its long lines cut into blocks of a
  // bounded length.
  QString shown = viewer->toPlainText();
  QString expected = whole;
  shown.remove(u'\n');
  for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator)}) expected.remove(c);
  EXPECT_EQ(shown, expected);
  for (QTextBlock b = viewer->document()->begin(); b.isValid(); b = b.next()) {
    ASSERT_LE(b.length(), 10000);
    ASSERT_FALSE(b.text().endsWith(QChar(0xD83D))) << "a cut between the halves of a surrogate pair";
    // The value has no empty line: CR LF is one line break, not two.
    if (b.next().isValid()) {
      ASSERT_FALSE(b.text().isEmpty()) << "block " << b.blockNumber();
    }
  }

  // Copying gives the value back as it is: all of it, or a part that
  // spans a cut.
  viewer->selectAll();
  viewer->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
  // A part across the end of a line of exactly one block ("abab…", its
  // line break copied), and one across a cut of a long line ("cdcd…", the
  // cut not copied).
  struct Part {
    const char *line;
    int chars;
  };
  for (const Part &p : {Part{"abab", 200}, Part{"cdcd", 199}}) {
    SCOPED_TRACE(p.line);
    const int docStart = viewer->document()->find(p.line).selectionStart();
    QTextCursor part(viewer->document());
    part.setPosition(docStart + 4000);
    part.setPosition(docStart + 4200, QTextCursor::KeepAnchor);
    viewer->setTextCursor(part);
    viewer->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole.mid(whole.indexOf(p.line) + 4000, p.chars));
  }

  viewer->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(g.lv.findChild<CellViewer *>(), nullptr) << "a closed viewer is deleted";
}

// Every glyph of a value inside its row: at the default font and at 1.5
// and 2 times its size, the report view with its grid lines, the icon and
// list modes (whose items all take the size of the last) and the tree show
// the underscores of a_b__c_. No font is assumed:
// a_b__c_ is compared with abc in the next row of the same view; the
// underscores sit below the letters, so its ink reaches lower under its
// row's top, unless a grid line or the row's clip covers the lowest pixels.
int lowestInk(const QImage &image, const QRect &row) {
  int lowest = -1;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) lowest = y - row.top();
  return lowest;
}

TEST(ListView, EveryGlyphOfAValueIsInsideItsRow) {
  const QFont base = QApplication::font();
  for (const double scale : {1.0, 1.5, 2.0}) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * scale);
    SCOPED_TRACE(font.toString().toStdString());
    struct View {
      const char *name;
      std::function<QAbstractItemView *()> make;
    };
    ListViewControl lv;
    lv.setFont(font);
    lv.addColumnHeader("v", 3000);
    for (const char *text : {"a_b__c_", "abc", "abd"}) lv.addItem(lv.model()->itemCount() + 1, text);
    lv.setFullRowSelect(true);
    lv.setGridLines(true);
    lv.resize(400, 300);
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    toolkit::TreeViewControl tree;
    tree.setFont(font);
    for (const char *text : {"a_b__c_", "abc", "abd"}) tree.addNode({}, text, text);
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const View views[] = {
        {"report", [&] { lv.setView(ListViewControl::Report); return lv.currentView(); }},
        {"large icons", [&] { lv.setView(ListViewControl::LargeIcons); return lv.currentView(); }},
        {"small icons", [&] { lv.setView(ListViewControl::SmallIcons); return lv.currentView(); }},
        {"list", [&] { lv.setView(ListViewControl::List); return lv.currentView(); }},
        {"tree", [&] { return static_cast<QAbstractItemView *>(&tree); }},
    };
    for (const View &v : views) {
      SCOPED_TRACE(v.name);
      QAbstractItemView *view = v.make();
      view->clearSelection();
      view->setCurrentIndex({});
      QApplication::processEvents();
      const QImage shot = view->viewport()->grab().toImage();
      const QAbstractItemModel *m = view->model();
      const QRect underscored = view->visualRect(m->index(0, 0)), plain = view->visualRect(m->index(1, 0));
      ASSERT_EQ(underscored.height(), plain.height());
      EXPECT_GT(lowestInk(shot, underscored), lowestInk(shot, plain)) << "the underscores are not drawn";
    }
  }
}

}  // namespace
