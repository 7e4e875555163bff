// Find: which values hold the text, the find bar and its keys, the order
// of the matches in the view.
#include <QLineEdit>

#include "gridtest.h"
#include "qtprint.h"
#include "toolkit/findbar.h"
#include "grid/gridfind.h"
#include "toolkit/toolkit.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using gridtest::repeated;
using toolkit::ListViewControl;
using toolkit::TextMatcher;

namespace {

TEST(GridFind, AValueHoldsTheTextCaseFoldedAnywhere) {
  struct Case {
    const char *needle, *cell;
    bool found;
  };
  const Case cases[] = {
      {"earth", "Planet EARTH", true},
      {"EaRt", "earth", true},
      {"earth", "eart", false},
      {"xyz", "abcdefghijkXYZ", true},                 // in the last positions, after the whole words
      {"needle", "0123456789012345nEeDlE0123", true},  // within a word of eight
      {"@b", "`b`B", false},                           // '@' is not folded like a letter
      {"_", "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f_", true},
      {"a_b", "A_B", true},
      {"@", "`", false},  // 0x40 and 0x60 are no case pair
      {"[", "{", false},
      {"é", "CAFÉ", true},
      {"É", "café", true},
      {"ß", "STRAẞE", true},
      {"ẞ", "straße", true},
      {"ss", "straße", false},
      {"k", "\u212A", true},  // the Kelvin sign folds to k
      {"S", "\u017F", true},  // the long s folds to s
      {"ks", "\u212A\u017F", true},
      {"ü", "Z\u00dcrich", true},
      {"σ", "ΣΊΣΥΦΟΣ", true},
      {"ø", "smørrebrød", true},
      {"", "anything", false},
      {"x", "", false},
      {"😀", "a😀b", true},
      {"øøx", "ØØØX", true},  // a partial match that overlaps the real one
      {"éaéb", "éaéaébé", true},
      {"éaéb", "éaéaéc", false},
      {"ab",
       "a\xFF"
       "b",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.needle << " in " << c.cell);
    EXPECT_EQ(TextMatcher(QString::fromUtf8(c.needle)).matches(c.cell), c.found);
  }
}

// Bytes that are no well-formed UTF-8 equal no character: an overlong
// form, a surrogate, a truncated sequence, a stray continuation byte. A
// broken decoder would read C0 AF as '/' or C1 AB as 'k'.
TEST(GridFind, InvalidUtf8EqualsNoCharacter) {
  struct Case {
    const char *what, *needle, *cell;
    bool found;
  };
  const Case cases[] = {
      {"overlong '/' of two bytes", "\u00E9/", "\xC3\xA9\xC0\xAF", false},
      {"the same cell, needle '/'", "/", "\xC3\xA9\xC0\xAF", false},
      {"overlong '/' of three bytes", "\u00F8/", "\xC3\xB8\xE0\x80\xAF", false},
      {"overlong '/' of four bytes", "\u00F8/", "\xC3\xB8\xF0\x80\x80\xAF", false},
      {"overlong 'k' after a Kelvin sign", "kk", "\xE2\x84\xAA\xC1\xAB", false},
      {"a surrogate is no U+FFFD", "\u00F8\uFFFD", "\xC3\xB8\xED\xA0\x80", false},
      {"a truncated sequence is no U+FFFD", "\u00F8\uFFFD", "\xC3\xB8\xC3", false},
      {"a stray continuation byte is no U+FFFD", "\u00F8\uFFFD", "\xC3\xB8\xBF", false},
      {"past U+10FFFF", "\u00F8\uFFFD", "\xC3\xB8\xF4\x90\x80\x80", false},
      {"a real U+FFFD", "\u00F8\uFFFD", "\xC3\xB8\xEF\xBF\xBD", true},
      {"a real Kelvin sign", "kk", "\xE2\x84\xAAk", true},
      {"the text after an invalid byte", "\u00E9x", "\xC0\xC3\xA9x", true},
      {"a four-byte character", "\U0001F642", "a\xF0\x9F\x99\x82", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextMatcher(QString::fromUtf8(c.needle)).matches(c.cell), c.found);
  }
}

// The search looks over many cells' bytes at once before it searches each
// cell: a value holding the needle is found wherever it stands among
// others (a block's first, middle or last cell, any byte of a word, the
// end of the bytes looked over), and never across two cells.
TEST(GridFind, AValueIsFoundAmongManyCellsAndNeverAcrossTwo) {
  struct Case {
    const char *needle, *cell;
  };
  const Case cases[] = {
      {"earth", "Plant EARTH"},  // the second letter in upper case
      {"EA", "xea"},
      {"xyz", "abcdefghijkXYZ"},  // at the end of the value
      {"q", "Q"},                 // a needle of one byte
      {"k", "\u212A"},            // a letter outside ASCII folding to the first
      {"ks", "k\u017F"},          // ... to the second
      {"ø", "SMØR"},
      {"a_b", "A_B"},
  };
  const int rows = 40;
  const auto filler = [](int row) { return std::string("0123456789").substr(0, size_t(row % 11)); };
  toolkit::GridModel m;
  m.addColumn("filler", 1000);
  m.addColumn("value", 1000);
  for (int r = 0; r < rows; ++r) m.setSubItem(m.addItem(r + 1, filler(r)), 1, filler(r + 3));
  for (const Case &c : cases) {
    for (int row : {0, 1, 7, 14, 15, 16, 31, 39})
      for (size_t shift = 0; shift < 24; ++shift)
        for (const std::string after : {"", "--------"}) {
          SCOPED_TRACE(testing::Message()
                       << c.needle << " in row " << row << " after " << shift << " before " << after.size());
          m.setSubItem(row, 1, std::string(shift, '-') + c.cell + after);
          toolkit::GridFinder finder(m);
          const QModelIndex found = finder.find(QString::fromUtf8(c.needle), {}, false);
          EXPECT_EQ(std::pair(found.row(), found.column()), std::pair(row, 1));
          m.setSubItem(row, 1, filler(row + 3));
        }
  }
  m.setSubItem(5, 1, "xxea");
  m.setSubItem(6, 1, "rth");
  EXPECT_FALSE(toolkit::GridFinder(m).find("earth", {}, false).isValid());
}

// Typing in the grid starts no search of the rows (the views' type-ahead
// would read every row at each key): a letter leaves the current row where
// it is, in the report view and in the list and icon modes alike.
TEST(GridFind, ALetterTypedInTheGridDoesNotMoveTheCurrentRow) {
  Grid g({{"alpha", "1", "x"}, {"beta", "2", "x"}, {"bravo", "3", "x"}, {"charlie", "4", "x"}, {" space", "5", "x"}});
  // Each text typed apart from the last: a type-ahead would take each as a
  // search of its own (keys more than 1 ms apart).
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(1);
  for (int mode : {int(ListViewControl::Report), int(ListViewControl::List), int(ListViewControl::SmallIcons),
                   int(ListViewControl::LargeIcons)}) {
    SCOPED_TRACE(mode);
    g.lv.setView(mode);
    QAbstractItemView *view = g.lv.currentView();
    view->setFocus();
    for (const char *typed : {"b", "c", "bra", "C", " "}) {
      SCOPED_TRACE(typed);
      view->setCurrentIndex(g.lv.model()->index(0, 0));
      QTest::qWait(5);
      QTest::keyClicks(view, typed);
      EXPECT_EQ(view->currentIndex().row(), 0);
    }
  }
  QApplication::setKeyboardInputInterval(interval);
}

// A grid and its find bar, driven by keys.
struct FindGrid : Grid {
  using Grid::Grid;
  QLineEdit *edit() { return lv.findBar()->lineEdit(); }
  void type(const QString &text) {
    QTest::keyClick(lv.currentView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(lv.findBar()->isVisible());
    EXPECT_TRUE(edit()->hasFocus());
    // Typed over the selected old text; QTest spells out only ASCII keys.
    for (char32_t c : text.toUcs4()) {
      if (c < 0x80) QTest::keyClick(edit(), char(c));
      else QTest::sendKeyEvent(QTest::Click, edit(), Qt::Key_unknown, QString::fromUcs4(&c, 1), {});
    }
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(edit(), key, modifiers); }
  std::pair<int, int> current() const {
    const QModelIndex i = lv.currentView()->currentIndex();
    return {i.row(), i.column()};
  }
  bool rowSelected(int row) const { return lv.currentView()->selectionModel()->isRowSelected(row, {}); }
};

TEST(GridFind, TheWholeValueIsSearchedPastWhatTheRowShows) {
  const std::string longTail = repeated("x", 400) + "Needle";
  const std::string acrossPrefix = repeated("y", 298) + "abcdef";  // the shown prefix ends after "ab"
  const std::string multibyte = repeated("é", 350) + "Øre";
  FindGrid g({{"a", "short"}, {"b", longTail}, {"c", acrossPrefix}, {"d", multibyte}, {"e", "line\ntwo"}});
  ASSERT_EQ(g.lv.model()->data(g.lv.model()->index(2, 1), Qt::DisplayRole).toString().size(), 301);
  struct Case {
    QString needle;
    std::pair<int, int> cell;
  };
  const Case cases[] = {
      {"NEEDLE", {1, 1}}, {"abcdef", {2, 1}}, {"yabc", {2, 1}}, {"éøRE", {3, 1}}, {"ÉÉ", {3, 1}}, {"two", {4, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.needle.toStdString());
    g.click(0, 0);
    g.type(c.needle);
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.current(), c.cell);
    EXPECT_TRUE(g.rowSelected(c.cell.first));
    EXPECT_EQ(g.lv.findBar()->status(), "");
  }
}

TEST(GridFind, MatchesComeRowByRowColumnByColumnWrappingBothWays) {
  FindGrid g({{"-", "-", "x"}, {"x", "-", "X"}, {"-", "x", "-"}});
  g.click(1, 0);
  g.type("x");
  using Cell2 = std::pair<int, int>;
  const std::vector<Cell2> forward = {{1, 2}, {2, 1}, {0, 2}, {1, 0}, {1, 2}};
  for (size_t k = 0; k < forward.size(); ++k) {
    k == 0 ? g.key(Qt::Key_Return) : g.key(Qt::Key_F3);
    EXPECT_EQ(g.current(), forward[k]) << k;
  }
  const std::vector<Cell2> backward = {{1, 0}, {0, 2}, {2, 1}, {1, 2}};
  for (size_t k = 0; k < backward.size(); ++k) {
    k == 0 ? g.key(Qt::Key_Return, Qt::ShiftModifier) : g.key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(g.current(), backward[k]) << k;
  }
  // F3 on the grid itself, the bar closed, goes on with the same text.
  g.key(Qt::Key_Escape);
  QTest::keyClick(g.view(), Qt::Key_F3);
  EXPECT_EQ(g.current(), (Cell2{2, 1}));
  QTest::keyClick(g.view(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(g.current(), (Cell2{1, 2}));
}

TEST(GridFind, NoMatchIsSaidInTheBarEscapeClosesIt) {
  FindGrid g({{"1", "Earth"}, {"2", Null}, {"3", "NULL"}});
  std::vector<QString> boxes;
  const auto old = toolkit::setMsgBoxResponder([&](const toolkit::MsgBoxRequest &r) {
    boxes.push_back(r.prompt);
    return toolkit::MsgResult::OK;
  });
  g.click(0, 0);
  g.type("mars");
  g.key(Qt::Key_Return);
  EXPECT_EQ(g.lv.findBar()->status(), "no match");
  EXPECT_EQ(g.current(), (std::pair{0, 0})) << "the current cell stays";
  // A NULL holds no value: only the text 'NULL' matches, again and again.
  g.type("null");
  EXPECT_EQ(g.lv.findBar()->status(), "") << "typing clears the status";
  for (int k = 0; k < 2; ++k) {
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.current(), (std::pair{2, 1}));
    EXPECT_EQ(g.lv.findBar()->status(), "") << "the only match, found again";
  }
  EXPECT_TRUE(boxes.empty());
  toolkit::setMsgBoxResponder(old);

  g.key(Qt::Key_Escape);
  EXPECT_FALSE(g.lv.findBar()->isVisible());
  EXPECT_TRUE(g.view()->hasFocus());

  // A cell changed after a search is searched again.
  g.type("mars");
  g.key(Qt::Key_Return);
  EXPECT_EQ(g.lv.findBar()->status(), "no match");
  g.lv.setSubItem(1, 1, "Mars");
  g.key(Qt::Key_Return);
  EXPECT_EQ(g.current(), (std::pair{1, 1}));
}

// After a sort, the matches come in the view's order and the view's row
// is the one selected.
TEST(GridFind, TheOrderIsTheViewsAfterASort) {
  FindGrid g({{"1", "hit"}, {"3", "miss"}, {"2", "hit"}, {"4", "miss"}});
  g.lv.model()->sort(0, Qt::DescendingOrder);  // 4 3 2 1
  g.click(0, 0);
  g.type("hit");
  const std::pair<int, int> expected[] = {{2, 1}, {3, 1}, {2, 1}};
  for (const auto &cell : expected) {
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.current(), cell);
    EXPECT_TRUE(g.rowSelected(cell.first));
  }
  EXPECT_EQ(g.copy(), "2\thit\t");
}

// The list modes show column 0 only: the match's row is current, and the
// next search goes on after the cell found, not after column 0.
TEST(GridFind, ListModesGoOnAfterTheCellFound) {
  FindGrid g({{"a", "x", "x"}, {"b", "-", "-"}, {"c", "-", "x"}});
  g.lv.setView(ListViewControl::List);
  g.type("x");
  const int rows[] = {0, 0, 2, 0};
  for (int row : rows) {
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.current(), (std::pair{row, 0}));
  }
}

}  // namespace
