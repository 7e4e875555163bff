// What the grid tests share: a shown grid filled as a fill leaves it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/listview.h"

namespace gridtest {

// A cell as the fill gives it: its text, or std::nullopt for a SQL NULL
// (stored as the text "NULL" and marked, as the fill does).
using Cell = std::optional<std::string>;
inline const Cell Null = std::nullopt;

inline std::string repeated(std::string_view piece, size_t bytes) {
  std::string s;
  s.reserve(bytes + piece.size());
  while (s.size() < bytes) s += piece;
  s.resize(bytes);
  return s;
}

// A shown report view, as a fill leaves it, with rows of cells (the first
// of each row its item, the rest its sub-items), columns named c0, c1, ...
struct Grid {
  toolkit::ListViewControl lv;
  explicit Grid(const std::vector<std::vector<Cell>> &rows, int columns = 3) {
    for (int c = 0; c < columns; ++c) lv.addColumnHeader(QString("c%1").arg(c), 1500);
    lv.setView(toolkit::ListViewControl::Report);
    lv.setFullRowSelect(true);
    lv.setGridLines(true);
    fill(rows);
    lv.resize(600, 300);
    lv.show();
    lv.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&lv));
  }
  void fill(const std::vector<std::vector<Cell>> &rows) {
    for (const auto &cells : rows) {
      const int row = lv.addItem(lv.model()->itemCount() + 1, cells[0].value_or("NULL"));
      if (!cells[0]) lv.setNull(row, 0);
      for (size_t k = 1; k < cells.size(); ++k) {
        lv.setSubItem(row, int(k), cells[k].value_or("NULL"));
        if (!cells[k]) lv.setNull(row, int(k));
      }
    }
  }
  toolkit::ReportView *view() const { return lv.reportView(); }
  QRect cellRect(int row, int column) const { return view()->visualRect(lv.model()->index(row, column)); }
  void click(int row, int column) {
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellRect(row, column).center());
  }
  QString copy() {
    QGuiApplication::clipboard()->setText("(not copied)");
    QTest::keyClick(lv.currentView(), Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  }
  // The cells of a column as the view shows them, top to bottom.
  std::vector<std::string> column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < lv.model()->rowCount(); ++r)
      out.push_back(lv.model()->isNull(r, c) ? "<NULL>" : std::string(lv.model()->cellBytes(r, c)));
    return out;
  }
};

// ---- The context menu ------------------------------------------------------------

inline QMenu *openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

inline QStringList itemTexts(QMenu *menu) {
  QStringList texts;
  for (QAction *a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  return texts;
}

// Chooses an item of the open menu, as a click on it would.
inline void choose(const QString &text) {
  QMenu *menu = openMenu();
  ASSERT_NE(menu, nullptr) << "no menu open";
  QAction *item = nullptr;
  for (QAction *a : menu->actions())
    if (a->text() == text) item = a;
  ASSERT_NE(item, nullptr) << text.toStdString();
  ASSERT_TRUE(item->isEnabled()) << text.toStdString();
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  QApplication::processEvents();
}

// Opens the menu with the right button on a cell: the click, and the
// context menu event the window system sends with it (QTest sends none).
inline void rightClick(Grid &g, int row, int column) {
  QWidget *viewport = g.view()->viewport();
  const QPoint at = g.cellRect(row, column).center();
  QTest::mouseClick(viewport, Qt::RightButton, {}, at);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &menu);
  QApplication::processEvents();
}

}  // namespace gridtest
