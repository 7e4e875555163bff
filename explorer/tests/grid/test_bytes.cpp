// A column of bytes (BINARY, VARBINARY, BLOB, BIT): its cells show as 0x
// and hex of a bounded start, copy as 0x and the hex of the whole value,
// and sort and find still work on the bytes themselves.
#include <QFont>

#include "gridtest.h"
#include "qtprint.h"
#include "grid/gridfind.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using gridtest::repeated;
using toolkit::ColumnKind;
using toolkit::GridModel;

namespace {

const std::string Uuid("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);

// Column 1 holds bytes, column 2 text; each row's column 0 is its number.
struct BytesGrid : Grid {
  explicit BytesGrid(const std::vector<std::vector<Cell>> &rows) : Grid({}) {
    lv.model()->setColumnKind(1, ColumnKind::Bytes);
    lv.model()->setColumnKind(2, ColumnKind::Text);
    fill(rows);
  }
};

// The hex of `bytes` as the grid writes it.
QString hexOf(const std::string &bytes) {
  return bytes.empty() ? QString() : "0x" + QString::fromLatin1(QByteArray::fromStdString(bytes).toHex().toUpper());
}

TEST(GridBytes, ACellOfBytesShowsAs0xAndUpperCaseHexOfABoundedStart) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += char(i * 37);
  const std::string long1k = repeated(std::string("\xCD\x00", 2), 1000);
  const std::string big = repeated(std::string("\x01\xFE", 2), size_t(32) << 20);
  BytesGrid g({{"0", Uuid, Uuid},
               {"1", "hi", "hi"},
               {"2", "", ""},
               {"3", Null, Null},
               {"4", hundred, "x"},
               {"5", long1k, "x"},
               {"6", big, "x"}});
  GridModel *m = g.lv.model();
  m->setHoldsZeroBytes(0, 1);  // as the fill marks a value it got cut at a zero byte
  m->setHoldsZeroBytes(0, 2);
  struct Case {
    int row;
    QString shown, tip;
  };
  const Case cases[] = {
      {0, "0x00112233445566778899AABBCCDDEEFF", "0x00112233445566778899AABBCCDDEEFF\n16 bytes"},
      {1, "0x6869", "0x6869\n2 bytes"},
      {2, "", ""},
      {3, "NULL", "NULL (no value)"},
      {4, hexOf(hundred), hexOf(hundred) + "\n100 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    const QModelIndex at = m->index(c.row, 1);
    EXPECT_EQ(m->data(at, Qt::DisplayRole).toString(), c.shown);
    EXPECT_EQ(m->data(at, Qt::ToolTipRole).toString(), c.tip);
  }
  // A longer value shows the hex of its start and "…", as much for 32 MiB
  // as for 2,000 bytes.
  for (const auto &[row, value] : {std::pair(5, &long1k), std::pair(6, &big)}) {
    SCOPED_TRACE(row);
    const QString shown = m->data(m->index(row, 1), Qt::DisplayRole).toString();
    ASSERT_TRUE(shown.endsWith(u'\u2026'));
    const QString hex = shown.chopped(1);
    EXPECT_EQ(hex.size() % 2, 0);
    EXPECT_GE(hex.size(), 2 + 2 * 100);
    EXPECT_LE(hex.size(), 1000);
    EXPECT_EQ(hex, hexOf(value->substr(0, size_t(hex.size() - 2) / 2)));
    EXPECT_EQ(m->data(m->index(row, 1), Qt::ToolTipRole).toString(),
              shown + "\n" + QString::number(value->size()) + " bytes");
  }
  EXPECT_EQ(m->data(m->index(5, 1), Qt::DisplayRole).toString().size(),
            m->data(m->index(6, 1), Qt::DisplayRole).toString().size());
  // Hex shows every byte, a zero byte too: no mark of a value cut short.
  EXPECT_FALSE(m->data(m->index(0, 1), Qt::FontRole).isValid());
  EXPECT_FALSE(m->data(m->index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_TRUE(m->data(m->index(0, 2), Qt::FontRole).value<QFont>().underline()) << "a text still is marked";
  // A text column shows its text, the bytes column's neighbour its own.
  EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "hi");
  EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), "1");

  // Every mode shows column 0; a grid whose first column is of bytes shows
  // it as hex in the icon modes too.
  m->setColumnKind(0, ColumnKind::Bytes);
  for (int mode : {0, 1, 2}) {
    g.lv.setView(mode);
    EXPECT_EQ(g.lv.currentView()->model()->data(m->index(1, 0), Qt::DisplayRole).toString(), "0x31") << mode;
  }
}

TEST(GridBytes, CopyGivesTheHexOfTheWholeValue) {
  const std::string cut(500, '\x7F');
  BytesGrid g({{"0", Uuid, "a"}, {"1", "", "b"}, {"2", Null, "c"}, {"3", cut, "d"}, {"4", "NULL", "e"}});
  const QString copied[] = {"0\t0x00112233445566778899AABBCCDDEEFF\ta", "1\t\tb", "2\tNULL\tc",
                            "3\t0x" + QString("7F").repeated(int(cut.size())) + "\td", "4\t0x4E554C4C\te"};
  for (int row = 0; row < 5; ++row) {
    g.click(row, 0);
    EXPECT_EQ(g.copy(), copied[row]) << row;
  }
}

TEST(GridBytes, SortAndFindWorkOnTheBytes) {
  // Bytes order: by unsigned byte value, shorter first on a common start,
  // NULL first; the hex texts would order them the same, but a text sort
  // would fold 'a' and 'A' and put 0x80 elsewhere.
  BytesGrid g({{"0", "a", "x"},
               {"1", "\x80", "x"},
               {"2", Null, "x"},
               {"3", "A", "x"},
               {"4", std::string("\x00", 1), "x"},
               {"5", "", "x"},
               {"6", "ab", "x"}});
  GridModel *m = g.lv.model();
  m->sort(1, Qt::AscendingOrder);
  std::vector<int> rows;
  for (int r = 0; r < m->rowCount(); ++r) rows.push_back(std::stoi(std::string(m->cellBytes(r, 0))));
  EXPECT_EQ(rows, std::vector<int>({2, 5, 4, 3, 0, 6, 1}));
  m->sort(-1);

  // Find looks for the text in the bytes, not in the hex that shows.
  toolkit::GridFinder finder(*m);
  const QModelIndex ab = finder.find("ab", {}, false);
  EXPECT_EQ(std::pair(ab.row(), ab.column()), std::pair(6, 1));
  EXPECT_FALSE(finder.find("0x61", {}, false).isValid());
  EXPECT_FALSE(finder.find("6162", {}, false).isValid());
}

}  // namespace
