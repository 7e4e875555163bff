#include "listview.h"

#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit.h"

namespace toolkit {

// ---- Cell store ---------------------------------------------------------------
// One column of cells, row after row. A cell is its length as a varint
// followed by its bytes. The cells of each block of 16 rows lie together in
// one chunk, and a block record points at the first of them, so reaching a
// cell skips at most 15 others. Chunks never move once written; an append
// that does not fit moves only the unfinished block to a fresh chunk. The
// cost over the bytes is about one byte per cell and half a byte per row.

namespace {

constexpr uint32_t BlockRows = 16;
constexpr size_t ChunkBytes = 256 * 1024;

size_t varintSize(size_t n) {
  size_t s = 1;
  while (n >= 0x80) n >>= 7, ++s;
  return s;
}

char *putVarint(char *p, size_t n) {
  while (n >= 0x80) *p++ = char(uint8_t(n) | 0x80), n >>= 7;
  *p++ = char(n);
  return p;
}

const char *getVarint(const char *p, size_t &n) {
  n = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = uint8_t(*p++);
    n |= size_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return p;
  }
}

class CellColumn {
public:
  uint32_t size() const { return count_; }

  void append(std::string_view s) {
    const size_t need = varintSize(s.size()) + s.size();
    if (count_ % BlockRows == 0) {
      if (chunks_.empty() || room() < need) newChunk(std::max(ChunkBytes, need));
      blocks_.push_back({uint32_t(chunks_.size() - 1), uint32_t(chunks_.back().used)});
    } else if (room() < need) {
      moveOpenBlock(need);
    }
    Chunk &c = chunks_.back();
    char *p = putVarint(c.data.get() + c.used, s.size());
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    c.used += need;
    ++count_;
  }

  std::string_view at(uint32_t row) const {
    const Block &b = blocks_[row / BlockRows];
    const char *p = chunks_[b.chunk].data.get() + b.offset;
    size_t len;
    for (uint32_t k = row % BlockRows;; --k) {
      p = getVarint(p, len);
      if (k == 0) return {p, len};
      p += len;
    }
  }

  // Keeps the first `rows` cells.
  void truncate(uint32_t rows) {
    if (rows >= count_) return;
    if (rows == 0) {
      *this = CellColumn();
      return;
    }
    const std::string_view last = at(rows - 1);
    const Block &b = blocks_[(rows - 1) / BlockRows];
    Chunk &c = chunks_[b.chunk];
    c.used = size_t(last.data() + last.size() - c.data.get());
    chunks_.resize(b.chunk + 1);
    blocks_.resize((rows + BlockRows - 1) / BlockRows);
    count_ = rows;
  }

  // Rewrites the cells from `row` on: `edit` gets them as strings.
  template <class Edit>
  void rewriteFrom(uint32_t row, Edit edit) {
    std::vector<std::string> tail;
    tail.reserve(count_ - std::min(row, count_));
    for (uint32_t r = row; r < count_; ++r) tail.emplace_back(at(r));
    edit(tail);
    truncate(row);
    for (const std::string &s : tail) append(s);
  }

  size_t memoryBytes() const {
    size_t n = blocks_.capacity() * sizeof(Block) + chunks_.capacity() * sizeof(Chunk);
    for (const Chunk &c : chunks_) n += c.capacity;
    return n;
  }

private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t used = 0;
  };
  struct Block {
    uint32_t chunk;
    uint32_t offset;
  };

  size_t room() const { return chunks_.back().capacity - chunks_.back().used; }

  void newChunk(size_t capacity) {
    chunks_.push_back({std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
  }

  // The open block does not leave room for `need` more bytes: carry its
  // cells over to a chunk that holds them and the new cell.
  void moveOpenBlock(size_t need) {
    Block &b = blocks_.back();
    Chunk &old = chunks_.back();
    const size_t moved = old.used - b.offset;
    std::unique_ptr<char[]> data(new char[std::max(ChunkBytes, moved + need)]);
    std::memcpy(data.get(), old.data.get() + b.offset, moved);
    if (b.offset == 0) {  // the block had the chunk to itself: replace it
      old = {std::move(data), std::max(ChunkBytes, moved + need), moved};
      return;
    }
    old.used = b.offset;  // the rest of the old chunk stays unused
    chunks_.push_back({std::move(data), std::max(ChunkBytes, moved + need), moved});
    b = {uint32_t(chunks_.size() - 1), 0};
  }

  std::vector<Chunk> chunks_;
  std::vector<Block> blocks_;
  uint32_t count_ = 0;
};

}  // namespace

struct GridModel::Store {
  struct Header {
    QString text;
    float widthTwips;
  };
  std::vector<Header> headers;
  std::vector<CellColumn> cells;  // [0] item texts, [n] sub-item n; short columns end in ""
  int rows = 0;       // items held
  int announced = 0;  // items the views have been told of
  bool bulk = false;
};

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), store_(new Store) {}
GridModel::~GridModel() { delete store_; }

int GridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : store_->announced;
}

int GridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(store_->headers.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return cellText(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section >= 0 && section < int(store_->headers.size()) ? store_->headers[size_t(section)].text
                                                                : QString();
}

void GridModel::clearColumns() {
  beginResetModel();
  store_->headers.clear();
  endResetModel();
}

void GridModel::addColumn(const QString &text, float widthTwips) {
  const int n = int(store_->headers.size());
  beginInsertColumns({}, n, n);
  store_->headers.push_back({text, widthTwips});
  endInsertColumns();
}

QString GridModel::columnText(int column) const {
  return column >= 0 && column < int(store_->headers.size()) ? store_->headers[size_t(column)].text
                                                             : QString();
}

float GridModel::columnWidthTwips(int column) const {
  return column >= 0 && column < int(store_->headers.size())
             ? store_->headers[size_t(column)].widthTwips
             : 0.0f;
}

int GridModel::itemCount() const { return store_->rows; }

void GridModel::clearItems() {
  beginResetModel();
  store_->cells.clear();
  store_->rows = store_->announced = 0;
  endResetModel();
}

int GridModel::addItem(int position, std::string_view text) {
  Store &s = *store_;
  if (s.cells.empty()) s.cells.resize(1);
  const int row = std::clamp(position, 1, s.rows + 1) - 1;
  if (row == s.rows) {  // the usual case: append
    const bool tell = !s.bulk && s.announced == s.rows;
    if (tell) beginInsertRows({}, row, row);
    s.cells[0].append(text);
    ++s.rows;
    if (tell) {
      s.announced = s.rows;
      endInsertRows();
    }
    return row;
  }
  // Inserting before other items shifts them: tell the views of what is
  // pending first, then of this row alone.
  const bool bulk = s.bulk;
  endBulkAppend();
  beginInsertRows({}, row, row);
  for (size_t c = 0; c < s.cells.size(); ++c) {
    if (s.cells[c].size() <= uint32_t(row)) continue;
    s.cells[c].rewriteFrom(uint32_t(row), [&](std::vector<std::string> &tail) {
      tail.insert(tail.begin(), c == 0 ? std::string(text) : std::string());
    });
  }
  ++s.rows;
  s.announced = s.rows;
  endInsertRows();
  s.bulk = bulk;
  return row;
}

void GridModel::setSubItem(int row, int subItem, std::string_view text) {
  Store &s = *store_;
  if (row < 0 || row >= s.rows || subItem < 1) return;
  if (s.cells.size() <= size_t(subItem)) s.cells.resize(size_t(subItem) + 1);
  CellColumn &col = s.cells[size_t(subItem)];
  if (col.size() <= uint32_t(row)) {
    while (col.size() < uint32_t(row)) col.append({});
    col.append(text);
  } else {
    col.rewriteFrom(uint32_t(row), [&](std::vector<std::string> &tail) { tail[0] = text; });
  }
  if (row < s.announced && subItem < columnCount()) {
    const QModelIndex i = index(row, subItem);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
}

std::string_view GridModel::cellBytes(int row, int column) const {
  const Store &s = *store_;
  if (row < 0 || row >= s.rows || column < 0 || size_t(column) >= s.cells.size()) return {};
  const CellColumn &col = s.cells[size_t(column)];
  return uint32_t(row) < col.size() ? col.at(uint32_t(row)) : std::string_view();
}

QString GridModel::cellText(int row, int column) const {
  const std::string_view b = cellBytes(row, column);
  return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void GridModel::beginBulkAppend() { store_->bulk = true; }

void GridModel::endBulkAppend() {
  Store &s = *store_;
  s.bulk = false;
  if (s.rows == s.announced) return;
  beginInsertRows({}, s.announced, s.rows - 1);
  s.announced = s.rows;
  endInsertRows();
}

size_t GridModel::memoryBytes() const {
  size_t n = sizeof(Store) + store_->cells.capacity() * sizeof(CellColumn);
  for (const CellColumn &c : store_->cells) n += c.memoryBytes();
  for (const auto &h : store_->headers) n += sizeof h + size_t(h.text.capacity()) * 2;
  return n;
}

// ---- The control --------------------------------------------------------------

// Grid lines of the report view: a cell's right and bottom edge.
class GridLinesDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool on = false;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!on) return;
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
      icons_(new QListView),
      report_(new QTreeView),
      gridDelegate_(new GridLinesDelegate(this)) {
  setAutoFillBackground(true);  // an opaque control: its repaints stay its own
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  stack_->addWidget(icons_);
  stack_->addWidget(report_);

  for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(icons_),
                               static_cast<QAbstractItemView *>(report_)}) {
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
  }
  // A million items are laid out a batch at a time, all of one size.
  icons_->setUniformItemSizes(true);
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(4096);
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);

  report_->setRootIsDecorated(false);
  report_->setItemsExpandable(false);
  report_->setUniformRowHeights(true);
  report_->header()->setStretchLastSection(false);
  report_->setItemDelegate(gridDelegate_);
  setFullRowSelect(false);

  connect(model_, &QAbstractItemModel::modelReset, this, &ListViewControl::applyColumnWidths);
  connect(model_, &QAbstractItemModel::columnsInserted, this, &ListViewControl::applyColumnWidths);

  mode_ = -1;
  setView(LargeIcons);
}

int ListViewControl::View() const { return mode_; }

void ListViewControl::setView(int mode) {
  mode = std::clamp(mode, int(LargeIcons), int(Report));
  if (mode == mode_) return;
  // Only the view on show holds the model: a hidden icon view would lay
  // out every item for nothing.
  if (mode == Report) {
    attach(icons_, nullptr);
    attach(report_, model_);
    applyColumnWidths();
    stack_->setCurrentWidget(report_);
  } else {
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

void ListViewControl::attach(QAbstractItemView *view, QAbstractItemModel *model) {
  if (view->model() == model) return;
  // setModel() makes a new selection model each time and leaves the old one.
  QItemSelectionModel *old = view->selectionModel();
  view->setModel(model);
  delete old;
}

void ListViewControl::applyColumnWidths() {
  if (report_->model() != model_) return;
  for (int i = 0; i < model_->columnCount(); ++i)
    report_->header()->resizeSection(i, twipsToPixels(model_->columnWidthTwips(i)));
}

void ListViewControl::clearColumnHeaders() { model_->clearColumns(); }
void ListViewControl::addColumnHeader(const QString &text, float widthTwips) {
  model_->addColumn(text, widthTwips);
}
void ListViewControl::clearItems() { model_->clearItems(); }
int ListViewControl::addItem(int position, std::string_view text) {
  return model_->addItem(position, text);
}
void ListViewControl::setSubItem(int row, int subItem, std::string_view text) {
  model_->setSubItem(row, subItem, text);
}

void ListViewControl::setFullRowSelect(bool on) {
  fullRowSelect_ = on;
  report_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  report_->setAllColumnsShowFocus(on);
}
bool ListViewControl::fullRowSelect() const { return fullRowSelect_; }

void ListViewControl::setGridLines(bool on) {
  gridLines_ = on;
  gridDelegate_->on = on;
  report_->viewport()->update();
}
bool ListViewControl::gridLines() const { return gridLines_; }

float ListViewControl::widthTwips() const { return widthTw(this); }

QAbstractItemView *ListViewControl::currentView() const {
  return mode_ == Report ? static_cast<QAbstractItemView *>(report_) : icons_;
}

}  // namespace toolkit
