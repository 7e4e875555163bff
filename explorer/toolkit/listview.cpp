#include "toolkit/listview.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <string>

#include "toolkit/cellviewer.h"
#include "grid/csvfile.h"
#include "toolkit/filterrow.h"
#include "toolkit/findbar.h"
#include "toolkit/itemdelegate.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// ---- The control --------------------------------------------------------------

// The list modes' view. A change of the selection repaints where its
// items are; the list view finds that by the place of every item in it,
// 0.36 s for Ctrl+A over 4,000,000 rows. A selection of more items than a
// view could show repaints the whole view instead.
class ListModeView : public ViewWithoutTypeAhead<QListView> {
protected:
  QRegion visualRegionForSelection(const QItemSelection &selection) const override {
    constexpr qint64 ItemsOnAScreen = 10'000;
    qint64 items = 0;
    for (const QItemSelectionRange &range : selection) {
      items += qint64(range.height()) * range.width();
      if (items > ItemsOnAScreen) return QRegion(viewport()->rect());
    }
    return QListView::visualRegionForSelection(selection);
  }
};

// Grid lines of the report view: a cell's right and bottom edge. The
// lines take a row and a column of pixels of their own, below and right of
// the cell's content, so they never cover its text (an underscore or a
// descender sits on the content's lowest pixel row).
class GridLinesDelegate : public WholeTextDelegate {
public:
  using WholeTextDelegate::WholeTextDelegate;
  // Read at paint time only; whoever changes it has to ask for a repaint, as setGridLines does.
  bool on = false;

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const QSize content = WholeTextDelegate::sizeHint(option, index);
    return on ? content + QSize(1, 1) : content;
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    if (!on) return WholeTextDelegate::paint(painter, option, index);
    QStyleOptionViewItem content = option;
    content.rect.adjust(0, 0, -1, -1);
    WholeTextDelegate::paint(painter, content, index);
    const QRect r = option.rect;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }
};

ListViewControl::ListViewControl(QWidget *parent)
    : QWidget(parent),
      model_(new GridModel(this)),
      stack_(new QStackedWidget(this)),
      icons_(new ListModeView),
      filterHeader_(new FilterHeader),
      report_(new ReportView(filterHeader_)),
      gridDelegate_(new GridLinesDelegate(this)),
      findBar_(new FindBar(this)),
      finder_(*model_) {
  setAutoFillBackground(true);  // an opaque control: its repaints stay its own
  filterRow_ = new FilterRow(*model_, filterHeader_, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(filterRow_);
  layout->addWidget(stack_);
  layout->addWidget(findBar_);
  stack_->addWidget(icons_);
  stack_->addWidget(report_);

  for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(icons_), static_cast<QAbstractItemView *>(report_)}) {
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
      const QPersistentModelIndex cell = index;
      userAction(this, [this, cell] { openCellViewer(cell); });
    });
  }
  // A million items are laid out a batch at a time, all of one size.
  icons_->setUniformItemSizes(true);
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(4096);
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  // The list modes' items are all as wide as one: wide enough for a value
  // of 24 characters, whatever the last row holds; a longer one shows its
  // start, as a report cell does at its column's width.
  auto *iconsDelegate = new WholeTextDelegate(icons_);
  iconsDelegate->minimumChars = 24;
  icons_->setItemDelegate(iconsDelegate);

  report_->header()->setStretchLastSection(false);
  report_->setItemDelegate(gridDelegate_);
  report_->header()->setSectionsClickable(true);
  connect(report_->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { userAction(this, [this, column] { sortByHeader(column); }); });
  // A double-click on a header's edge fits the column by the rows in view.
  connect(report_->header(), &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int column) { userAction(this, [this, column] { fitColumn(column); }); });
  connect(report_->header(), &QHeaderView::sectionResized, this, [this](int column) { keepColumnWidth(column); });
  report_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(report_->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    const QPoint global = report_->header()->mapToGlobal(at);
    userAction(this, [this, global] { showHeaderMenu(global); });
  });
  setFullRowSelect(false);

  connect(model_, &QAbstractItemModel::modelReset, this, &ListViewControl::showSortIndicator);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &ListViewControl::showSortIndicator);
  connect(model_, &QAbstractItemModel::modelReset, this, &ListViewControl::applyColumnWidths);
  connect(model_, &QAbstractItemModel::columnsInserted, this, &ListViewControl::applyColumnWidths);

  // Find: the shortcuts work wherever the focus is within the grid (Ctrl+F
  // wherever setFindShortcutContext says); the bar's keys ask the grid.
  const auto shortcut = [this](QKeySequence keys, std::function<void()> slot) {
    auto *s = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [this, slot] { userAction(this, slot); });
    return s;
  };
  findShortcut_ = shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    if (model_->columnCount() > 0) openFind();
  });
  shortcut(QKeySequence(Qt::Key_F3), [this] { find(false); });
  shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { find(true); });
  connect(findBar_, &FindBar::findNext, this, [this] { userAction(this, [this] { find(false); }); });
  connect(findBar_, &FindBar::findPrevious, this, [this] { userAction(this, [this] { find(true); }); });
  connect(findBar_, &FindBar::closeRequested, this, [this] {
    userAction(this, [this] {
      findBar_->hide();
      currentView()->setFocus(Qt::OtherFocusReason);
    });
  });
  // Filter: the row's requests run through the gate.
  filterShortcut_ = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] {
    if (model_->columnCount() > 0) openFilter();
  });
  connect(filterRow_, &FilterRow::applyRequested, this, [this] { userAction(this, [this] { applyFilter(); }); });
  connect(filterRow_, &FilterRow::closeRequested, this, [this] {
    userAction(this, [this] {
      filterRow_->close();
      currentView()->setFocus(Qt::OtherFocusReason);
      if (currentView()->currentIndex().isValid()) currentView()->scrollTo(currentView()->currentIndex());
    });
  });
  connect(filterRow_, &FilterRow::focusRequested, this, [this](QLineEdit *box) {
    const QPointer<QLineEdit> to = box;
    userAction(this, [this, to] {
      if (!to) return;
      const int column = to->property("filterColumn").toInt();
      if (column >= 0 && mode_ == Report) report_->horizontalScrollBar()->setValue(
          std::clamp(report_->horizontalScrollBar()->value(), filterHeader_->sectionPosition(column) +
                         filterHeader_->sectionSize(column) - report_->viewport()->width(),
                     filterHeader_->sectionPosition(column)));
      to->setFocus(Qt::TabFocusReason);
      to->selectAll();
    });
  });
  connect(report_->horizontalScrollBar(), &QScrollBar::valueChanged, filterHeader_, &FilterHeader::placeBoxes);

  // What was found goes with any change of the cells (not with a sort).
  const auto forget = [this] { finder_.forget(); };
  connect(model_, &QAbstractItemModel::modelReset, this, forget);
  connect(model_, &QAbstractItemModel::rowsInserted, this, forget);
  connect(model_, &QAbstractItemModel::columnsInserted, this, forget);
  connect(model_, &QAbstractItemModel::dataChanged, this, forget);

  contextMenu_ = new QMenu(this);
  headerMenu_ = new QMenu(this);
  // The submenu lives as long as the menu; each of its items is a user action.
  copyAsMenu_ = new QMenu(tr("Copy as"), contextMenu_);
  for (const auto &[text, format] : {std::pair{tr("CSV"), RowFormat::Csv},
                                     {tr("SQL INSERT"), RowFormat::SqlInsert},
                                     {tr("Markdown"), RowFormat::Markdown},
                                     {tr("JSON"), RowFormat::Json}}) {
    const RowFormat f = format;
    connect(copyAsMenu_->addAction(text), &QAction::triggered, this,
            [this, f] { userAction(this, [this, f] { copySelection(f); }); });
  }
  // The View submenu is made once and added to the context menu at each
  // opening; the mark shows the mode on show.
  viewMenu_ = new QMenu(tr("View"), this);
  auto *modes = new QActionGroup(viewMenu_);
  const QString modeNames[] = {tr("Large icons"), tr("Small icons"), tr("List"), tr("Report")};
  for (int mode = LargeIcons; mode <= Report; ++mode) {
    QAction *a = viewMenu_->addAction(modeNames[mode]);
    a->setCheckable(true);
    a->setData(mode);
    modes->addAction(a);
    connect(a, &QAction::triggered, this, [this, mode] {
      userAction(this, [this, mode] {
        setView(mode);
        emit viewModeChosen(mode);
      });
    });
  }

  mode_ = -1;
  setView(LargeIcons);
}

void ListViewControl::setFindShortcutContext(Qt::ShortcutContext context) {
  findShortcut_->setContext(context);
  filterShortcut_->setContext(context);
}

int ListViewControl::View() const { return mode_; }

// Out-of-range modes become the nearest valid one. A change of mode loses the current cell and the
// selection, since attaching the model gives the view a new selection model.
void ListViewControl::setView(int mode) {
  mode = std::clamp(mode, int(LargeIcons), int(Report));
  if (mode == mode_) return;
  // Only the view on show holds the model: a hidden icon view would lay
  // out every item for nothing.
  if (mode == Report) {
    attach(icons_, nullptr);
    attach(report_, model_);
    // applyColumnWidths does nothing while the report is detached, so widths that changed in
    // another mode are caught up with here.
    applyColumnWidths();
    stack_->setCurrentWidget(report_);
  } else {
    // Done even between two icon modes: the settings below then change on an empty view, and the
    // items are laid out for the final ones.
    attach(icons_, nullptr);
    attach(report_, nullptr);
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize);
    if (mode == LargeIcons) {
      icons_->setViewMode(QListView::IconMode);
      icons_->setFlow(QListView::LeftToRight);
      icons_->setIconSize(QSize(2 * small, 2 * small));
      icons_->setGridSize(QSize(twipsToPixels(1260), twipsToPixels(1080)));
      icons_->setWordWrap(true);
    } else {
      icons_->setViewMode(QListView::ListMode);
      icons_->setIconSize(QSize(small, small));
      // An empty size turns the fixed grid off; without this the cells set for large icons would
      // remain in the list modes.
      icons_->setGridSize(QSize());
      icons_->setWordWrap(false);
      icons_->setFlow(mode == SmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
    }
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    attach(icons_, model_);
    stack_->setCurrentWidget(icons_);
  }
  mode_ = mode;
}

// The early return matters: setting the same model again would throw away the selection. After a
// real change the old selection model is deleted, so no pointer to one may be kept across a call
// to setView.
void ListViewControl::attach(QAbstractItemView *view, QAbstractItemModel *model) {
  if (view->model() == model) return;
  // setModel() makes a new selection model each time and leaves the old one.
  QItemSelectionModel *old = view->selectionModel();
  view->setModel(model);
  delete old;
}

void ListViewControl::applyColumnWidths() {
  if (report_->model() != model_) return;
  const auto kept = keptWidths_.find(tableKey_);
  const QScopedValueRollback applying(applyingWidths_, true);
  for (int i = 0; i < model_->columnCount(); ++i) {
    int width = twipsToPixels(model_->columnWidthTwips(i));
    if (kept != keptWidths_.end()) {
      const auto w = kept->second.find(model_->columnText(i));
      if (w != kept->second.end()) width = w->second;
    }
    report_->header()->resizeSection(i, width);
  }
}

void ListViewControl::setShownTable(const QString &database, const QString &table) {
  table_ = table;
  tableKey_ = database + QChar(0) + table;
  applyColumnWidths();
}

// A width the user gave (or a fit made) while a table is shown is kept
// for it; the widths a fill gives its columns are not.
void ListViewControl::keepColumnWidth(int column) {
  if (applyingWidths_ || tableKey_.isEmpty() || column < 0 || column >= model_->columnCount() || report_->model() != model_) return;
  keptWidths_[tableKey_][model_->columnText(column)] = report_->header()->sectionSize(column);
}

// The header and the cells of the rows in view, as the view would draw
// them: their size hints, each bounded by what a row shows of a cell.
int ListViewControl::fittedWidth(int column) const {
  int width = report_->header()->sectionSizeHint(column);
  const QRect area = report_->viewport()->rect();
  const int top = report_->rowAt(area.top());
  if (top < 0) return width;
  const int below = report_->rowAt(area.bottom());
  const int bottom = below < 0 ? model_->rowCount() - 1 : below;
  QStyleOptionViewItem option;
  option.initFrom(report_);
  option.font = report_->font();
  for (int row = top; row <= bottom; ++row)
    width = std::max(width, report_->itemDelegate()->sizeHint(option, model_->index(row, column)).width());
  return width;
}

void ListViewControl::fitColumn(int column) {
  if (report_->model() != model_ || column < 0 || column >= model_->columnCount()) return;
  report_->header()->resizeSection(column, fittedWidth(column));
}

void ListViewControl::fitColumns() {
  for (int c = 0; c < model_->columnCount(); ++c) fitColumn(c);
}

void ListViewControl::showHeaderMenu(const QPoint &globalPos) {
  if (headerMenu_->isVisible() || QApplication::activePopupWidget()) return;
  headerMenu_->clear();
  QAction *fit = headerMenu_->addAction(tr("Fit columns"));
  fit->setEnabled(model_->columnCount() > 0);
  connect(fit, &QAction::triggered, this, [this] { userAction(this, [this] { fitColumns(); }); });
  headerMenu_->popup(globalPos);
}

void ListViewControl::clearColumnHeaders() {
  table_.clear();
  tableKey_.clear();
  model_->clearColumns();
}
void ListViewControl::addColumnHeader(const QString &text, float widthTwips) { model_->addColumn(text, widthTwips); }
void ListViewControl::clearItems() { model_->clearItems(); }
int ListViewControl::addItem(int position, std::string_view text) { return model_->addItem(position, text); }
void ListViewControl::setSubItem(int row, int subItem, std::string_view text) {
  model_->setSubItem(row, subItem, text);
}

void ListViewControl::setFullRowSelect(bool on) {
  fullRowSelect_ = on;
  // The focus frame marks the current cell, not the whole row.
  report_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}
bool ListViewControl::fullRowSelect() const { return fullRowSelect_; }

void ListViewControl::setGridLines(bool on) {
  gridLines_ = on;
  gridDelegate_->on = on;
  report_->viewport()->update();
}
bool ListViewControl::gridLines() const { return gridLines_; }

float ListViewControl::widthTwips() const { return widthTw(this); }

// The icon view serves all modes but Report, and also answers during construction, when mode_ is
// still -1.
QAbstractItemView *ListViewControl::currentView() const {
  return mode_ == Report ? static_cast<QAbstractItemView *>(report_) : icons_;
}

// The three states a header's clicks go through.
void ListViewControl::sortByHeader(int column) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // On an unsorted grid, three clicks on column 2 give ascending, descending and then sort(-1),
  // which leaves no sort column. A click on column 3 at any point starts over with ascending
  // there.
  if (model_->sortColumn() != column) model_->sort(column, Qt::AscendingOrder);
  else if (model_->sortOrder() == Qt::AscendingOrder) model_->sort(column, Qt::DescendingOrder);
  else model_->sort(-1);
  QApplication::restoreOverrideCursor();
  // Sorting moves the current row, perhaps far out of sight; scrolling keeps it before the user.
  if (currentView()->currentIndex().isValid()) currentView()->scrollTo(currentView()->currentIndex());
}

// The arrow is read back from the model instead of being set by the click, so it is also right
// after a reset or a sort started elsewhere.
void ListViewControl::showSortIndicator() {
  QHeaderView *header = report_->header();
  header->setSortIndicatorShown(model_->sortColumn() >= 0);
  header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
}

// The rows of the selection's ranges, each once, top to bottom.
std::vector<int> ListViewControl::selectedRows() const {
  const QItemSelectionModel *selection = currentView()->selectionModel();
  if (!selection) return {};
  const int rows = model_->rowCount();
  std::vector<bool> selected(size_t(rows), false);
  for (const QItemSelectionRange &range : selection->selection())
    for (int r = std::max(range.top(), 0); r <= range.bottom() && r < rows; ++r) selected[size_t(r)] = true;
  std::vector<int> list;
  for (int r = 0; r < rows; ++r)
    if (selected[size_t(r)]) list.push_back(r);
  return list;
}

QString ListViewControl::selectedRowsText(bool withColumnNames) const {
  const std::vector<int> rows = selectedRows();
  RowWriterOptions options;
  options.columnNames = withColumnNames;
  return QString::fromUtf8(rowsText(*model_, RowList{rows.data(), rows.size()}, RowFormat::Tsv, options));
}

// The text goes to the clipboard as UTF-8 bytes, never as a second,
// UTF-16 copy of a big text.
void ListViewControl::copySelection(RowFormat format, bool withColumnNames) {
  const std::vector<int> rows = selectedRows();
  RowWriterOptions options;
  options.columnNames = withColumnNames;
  options.table = table_;
  const bool long_ = rows.size() * size_t(std::max(model_->columnCount(), 1)) > LongCopyCells;
  const BusyScope busy;
  if (long_) emit longTaskStarted();
  const QByteArray text = rowsText(*model_, RowList{rows.data(), rows.size()}, format, options, [&](int percent) {
    if (long_) emit longTaskProgress(percent);
  });
  if (long_) emit longTaskFinished();
  auto *data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), text);
  data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
  QGuiApplication::clipboard()->setMimeData(data);
}

void ListViewControl::openFind() { findBar_->open(); }

void ListViewControl::openFilter() {
  const QModelIndex current = currentView()->currentIndex();
  filterRow_->open(mode_ == Report && current.isValid() ? current.column() : GridFilter::AnyColumn);
}

void ListViewControl::quickFilter(const QModelIndex &cell, bool exclude) {
  if (!cell.isValid()) return;
  const std::optional<QString> condition = GridFilter::quickCondition(*model_, cell.row(), cell.column(), exclude);
  if (!condition) return;
  filterRow_->setCondition(cell.column(), *condition);
  showCurrentOrTop();
  currentView()->setFocus(Qt::OtherFocusReason);
}

void ListViewControl::applyFilter() {
  filterRow_->apply();
  showCurrentOrTop();
}

// After a filter: the current row where it is still shown, else the first rows.
void ListViewControl::showCurrentOrTop() {
  QAbstractItemView *view = currentView();
  if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
  else view->scrollToTop();
}

void ListViewControl::find(bool backward) {
  const QString needle = findBar_->text();
  // With nothing to look for, F3 opens the bar instead.
  if (needle.isEmpty()) return openFind();
  QAbstractItemView *view = currentView();
  // The list modes show column 0 only: a match in another column leaves
  // its row current, and the next search goes on after the match.
  const QModelIndex current = view->currentIndex();
  // Say the match was row 7, column 3, in an icon mode: row 7, column 0 becomes current, and
  // searching from there would find column 3 again. As the rows agree, the search starts from
  // found_ instead. Once the user moves to another row, that cell is the start.
  const QModelIndex from =
      found_.isValid() && current.isValid() && found_.row() == current.row() ? QModelIndex(found_) : current;
  const QModelIndex match = finder_.find(needle, from, backward);
  findBar_->setStatus(match.isValid() ? QString() : tr("no match"));
  if (!match.isValid()) return;
  // Set on success only, so a failed search leaves the earlier match as the starting point.
  found_ = match;
  const QModelIndex shown = mode_ == Report ? match : match.siblingAtColumn(0);
  // Selects the whole row even when full-row selection is off; the view's selection mode limits
  // the user's input, not calls on the selection model.
  view->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(shown);
}

// Ctrl+C in a view: the selected rows whole, not the view's own copy of
// the current cell's shown text. The context menu by mouse (on a
// viewport) and by keyboard (on a view). Each is a user action.
bool ListViewControl::eventFilter(QObject *watched, QEvent *event) {
  QAbstractItemView *view = currentView();
  if (event->type() == QEvent::KeyPress && watched == view) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::Copy)) {
      userAction(this, [this] {
        if (currentView()->selectionModel()->hasSelection()) copySelection(RowFormat::Tsv);
      });
      return true;
    }
    if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
      userAction(this, [this] { contextMenuAtCurrentCell(); });
      return true;
    }
  }
  if (event->type() == QEvent::ContextMenu && (watched == view || watched == view->viewport())) {
    const auto *menu = static_cast<QContextMenuEvent *>(event);
    if (menu->reason() == QContextMenuEvent::Mouse && watched == view->viewport()) {
      const QPersistentModelIndex cell = view->indexAt(menu->pos());
      const QPoint at = menu->globalPos();
      userAction(this, [this, cell, at] { showContextMenu(cell, at); });
    } else {
      userAction(this, [this] { contextMenuAtCurrentCell(); });
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ListViewControl::contextMenuAtCurrentCell() {
  QAbstractItemView *view = currentView();
  const QModelIndex current = view->currentIndex();
  const QRect cell = view->visualRect(current);
  // Without a current cell the rectangle is not valid, and the menu opens in the middle of the
  // view.
  const QPoint at = cell.isValid() ? cell.center() : view->viewport()->rect().center();
  showContextMenu(current, view->viewport()->mapToGlobal(at));
}

// One menu for the life of the control, filled anew each time: it is
// never destroyed under its own handling of the click that chose an item.
void ListViewControl::showContextMenu(const QModelIndex &cell, const QPoint &globalPos) {
  if (contextMenu_->isVisible() || QApplication::activePopupWidget()) return;
  contextMenu_->clear();
  const bool selected = currentView()->selectionModel()->hasSelection();
  const QPersistentModelIndex at = cell;
  // Each item is a user action.
  const auto item = [&](const QString &text, bool enabled, std::function<void()> action) {
    QAction *a = contextMenu_->addAction(text);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, [this, action] { userAction(this, action); });
  };
  item(tr("Copy"), selected, [this] { copySelection(RowFormat::Tsv); });
  item(tr("Copy with column names"), selected, [this] { copySelection(RowFormat::Tsv, true); });
  contextMenu_->addMenu(copyAsMenu_);
  copyAsMenu_->setEnabled(selected);
  contextMenu_->addSeparator();
  item(tr("View value\u2026"), cell.isValid(), [this, at] { openCellViewer(at); });
  item(tr("Find\u2026"), true, [this] { openFind(); });
  const bool columns = model_->columnCount() > 0;
  item(tr("Filter\u2026"), columns, [this] { openFilter(); });
  item(tr("Filter by this value"), GridFilter::quickCondition(*model_, cell.row(), cell.column(), false).has_value(),
       [this, at] { quickFilter(at, false); });
  item(tr("Exclude this value"), GridFilter::quickCondition(*model_, cell.row(), cell.column(), true).has_value(),
       [this, at] { quickFilter(at, true); });
  for (QAction *a : viewMenu_->actions()) a->setChecked(a->data().toInt() == mode_);
  contextMenu_->addMenu(viewMenu_);
  contextMenu_->addSeparator();
  item(tr("Save as CSV\u2026"), model_->columnCount() > 0, [this] { saveCsvAs(); });
  contextMenu_->popup(globalPos);
}

namespace {

// QFileDialog keeps its own state (history, last folder, sidebar, view) in
// Qt's per-user settings, QtProject.conf, written when the dialog goes.
// Korvane writes no file but its settings and what the user saves: while
// one of these lives, Qt's own settings have a folder under a file, where
// no file can be made, and a dialog starts without a history. (Korvane's
// settings are INI files of a path of their own, which this leaves alone.)
struct NoQtSettingsFile {
  NoQtSettingsFile() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/none")); }
  ~NoQtSettingsFile() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString()); }
};

ListViewControl::SavePathPrompt &savePathPrompt() {
  static ListViewControl::SavePathPrompt prompt;
  return prompt;
}

}  // namespace

// One prompt is shared by all controls. The previous one is returned so that a caller can put it
// back; an empty one brings back the file dialog.
ListViewControl::SavePathPrompt ListViewControl::setSavePathPrompt(SavePathPrompt prompt) {
  return std::exchange(savePathPrompt(), std::move(prompt));
}

void ListViewControl::saveCsvAs() {
  const QString suggested = QDir::home().filePath(QStringLiteral("result.csv"));
  QString path;
  if (savePathPrompt()) {
    path = savePathPrompt()(suggested);
  } else {
    const NoQtSettingsFile noQtSettings;  // outlives the dialog, which writes as it goes
    QFileDialog dialog(this, tr("Save as CSV"), suggested, tr("CSV files (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(suggested);
    const BusyScope busy;  // a modal loop: the user's other actions wait
    if (dialog.exec() == QDialog::Accepted) path = dialog.selectedFiles().value(0);
  }
  if (!path.isEmpty()) saveCsv(path);
}

// Busy from start to end, message box included: should a listener to the progress signal let
// events through, user actions still wait and cannot change the model while it is being written.
// The finished signal follows on failure too, before the message.
bool ListViewControl::saveCsv(const QString &path) {
  const BusyScope busy;
  emit longTaskStarted();
  const QString failure = writeCsv(*model_, path, [this](int percent) { emit longTaskProgress(percent); });
  emit longTaskFinished();
  if (failure.isEmpty()) return true;
  MsgBox(tr("The file %1 could not be saved: %2").arg(path, failure), MsgButtons::OK, MsgIcon::Critical);
  return false;
}

void ListViewControl::openCellViewer(const QModelIndex &index) {
  if (!index.isValid()) return;
  const int row = index.row(), column = index.column();
  // A NULL is passed as nullopt, which keeps it distinct from an empty value.
  auto *viewer =
      new CellViewer(model_->columnText(column),
                     model_->isNull(row, column) ? std::nullopt : std::optional(model_->cellBytes(row, column)), this,
                     model_->columnKind(column) == ColumnKind::Bytes);
  viewer->show();
}

}  // namespace toolkit
