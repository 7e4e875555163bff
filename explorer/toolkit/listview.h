// The grid: one widget with the four display modes over one compact item
// model (gridmodel.h).
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>
#include <string_view>

#include "grid/gridfind.h"
#include "grid/gridmodel.h"

class QMenu;
class QShortcut;
class QStackedWidget;
class QListView;
class QTreeView;
class QAbstractItemView;
class QAbstractItemModel;
class QModelIndex;

namespace toolkit {

class ListViewControl : public QWidget {
  Q_OBJECT
public:
  enum Mode { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

  explicit ListViewControl(QWidget *parent = nullptr);

  int View() const;
  void setView(int mode);  // 0..3; other values are clamped into range

  GridModel *model() const { return model_; }

  // Column headers and items, in the terms the windows use.
  void clearColumnHeaders();
  void addColumnHeader(const QString &text, float widthTwips);
  void clearItems();
  int addItem(int position, std::string_view text);
  void setSubItem(int row, int subItem, std::string_view text);
  void setNull(int row, int column) { model_->setNull(row, column); }

  // The two display options switched on before a fill.
  void setFullRowSelect(bool on);
  bool fullRowSelect() const;
  void setGridLines(bool on);
  bool gridLines() const;

  // Width of the control in twips.
  float widthTwips() const;

  // The view showing the current mode (for tests and benchmarks).
  QAbstractItemView *currentView() const;
  QTreeView *reportView() const { return report_; }

  // A click on a column header sorts by it: ascending, then descending,
  // then back to the result's order; the header shows the direction. A
  // new fill starts in the result's order.
  //
  // A row shows only the start of each cell; the whole values stay
  // reachable. Ctrl+C puts the selected rows on the clipboard as
  // tab-separated text, a line per row in the view's order, every cell
  // whole (a NULL as the text "NULL", a value of a column of bytes as 0x
  // and its hex, appendHexText); with column names, a line of them
  // first. A double-click on a cell opens a CellViewer (cellviewer.h) with
  // its whole value.
  QString selectedRowsText(bool withColumnNames = false) const;

  // Every one of the grid's user actions (a header click, a key, a menu
  // item, a double-click, the find bar's keys) goes through the gate
  // (userAction, lifetime.h). Keys that type text start no search of the
  // rows: the views' type-ahead is off, and finding is the find bar's.
  //
  // The context menu (right button; the Menu key or Shift+F10 at the
  // current cell): "Copy", "Copy with column names", "View value…" (the
  // cell under the mouse, or the current one), "Find…", "Save as CSV…".
  //
  // Save as CSV asks for a file (the prompt below) and saves every row in
  // the view's order (csvfile.h), under a BusyScope, telling its progress
  // through the long-task signals. saveCsv is the save itself: true when
  // done; on failure it says so in a message box (naming the file and the
  // system's reason) and returns false, no file left behind.
  bool saveCsv(const QString &path);
  void saveCsvAs();

  // Where Save as CSV asks for its file: the real one is a file dialog
  // offering `suggested`; tests answer instead. An empty answer cancels.
  // Returns the previous prompt; an empty one restores the dialog.
  using SavePathPrompt = std::function<QString(const QString &suggested)>;
  static SavePathPrompt setSavePathPrompt(SavePathPrompt prompt);

  // Find: Ctrl+F opens the find bar (findbar.h) under the grid; Enter or
  // F3 goes to the next cell whose whole value holds its text (gridfind.h),
  // Shift+Enter or Shift+F3 to the previous one, in the view's order from
  // the current cell, wrapping at the ends: its row selected and scrolled
  // to, the cell current. The bar says "no match" when no cell holds the
  // text. Escape closes it, the focus back on the grid.
  void openFind();
  void find(bool backward);
  // Where Ctrl+F works: within the grid (the default), or in its whole
  // window (Qt::WindowShortcut); it opens the bar only over a result with
  // columns.
  void setFindShortcutContext(Qt::ShortcutContext context);
  class FindBar *findBar() const {
    return findBar_;
  }

signals:
  // A long save: the window shows its progress pop-up meanwhile. Progress
  // comes only when the percent changes.
  void longTaskStarted();
  void longTaskProgress(int percent);  // 0..100
  void longTaskFinished();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void showContextMenu(const QModelIndex &cell, const QPoint &globalPos);
  void contextMenuAtCurrentCell();
  void openCellViewer(const QModelIndex &index);
  void sortByHeader(int column);
  void showSortIndicator();
  void attach(QAbstractItemView *view, QAbstractItemModel *model);
  void applyColumnWidths();

  GridModel *model_;
  QStackedWidget *stack_;
  QListView *icons_;   // modes 0, 1, 2
  QTreeView *report_;  // mode 3
  int mode_ = LargeIcons;
  bool fullRowSelect_ = false;
  bool gridLines_ = false;
  class GridLinesDelegate *gridDelegate_;
  class FindBar *findBar_;
  QShortcut *findShortcut_;
  QMenu *contextMenu_;
  GridFinder finder_;
  QPersistentModelIndex found_;  // the last match, also in a column the view does not show
};

}  // namespace toolkit
