#include "grid/gridmodel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <bit>
#include <string>
#include <optional>
#include <vector>

#include "grid/cellstore.h"
#include "grid/gridsort.h"
#include "grid/rowranges.h"

namespace toolkit {

struct GridModel::Store {
  struct Header {
    QString text;
    float widthTwips;
    ColumnKind kind = ColumnKind::Unknown;
  };
  std::vector<Header> headers;
  std::vector<CellColumn> cells;  // [0] item texts, [n] sub-item n; short columns end in ""
  int rows = 0;                   // items held
  int announced = 0;              // items the views have been told of
  bool bulk = false;
  std::vector<uint32_t> order;  // view row -> stored row; empty: the same
  int sortColumn = -1;
  Qt::SortOrder sortOrder = Qt::AscendingOrder;
  mutable std::vector<std::optional<ValueOrder>> orders;  // [column], until the cells change
  bool filtered = false;
  std::vector<uint32_t> shown;  // filtered: view row -> stored row, a subset of `order`

  uint32_t sorted(int viewRow) const {
    return size_t(viewRow) < order.size() ? order[size_t(viewRow)] : uint32_t(viewRow);
  }
  uint32_t stored(int viewRow) const {
    if (filtered) return size_t(viewRow) < shown.size() ? shown[size_t(viewRow)] : uint32_t(rows);
    return sorted(viewRow);
  }
  int viewRows() const { return filtered ? int(shown.size()) : announced; }
  // A view row that names a held item (without a filter also one of a
  // bulk append not yet announced).
  bool holds(int viewRow) const { return viewRow >= 0 && viewRow < (filtered ? int(shown.size()) : rows); }
  // The filter over the sort's order: the rows of `keep`, in that order.
  // Counted and then written a range of the order at a time, on a few
  // threads, each range into its own part of `shown`.
  void showOnly(const RowBits &keep) {
    const uint32_t n = uint32_t(announced);
    const auto word = [&](uint32_t w) {  // the bits of rows held only
      const uint64_t bits = w < keep.size() ? keep[w] : 0;
      return w == n / 64 ? bits & ((uint64_t(1) << (n % 64)) - 1) : bits;
    };
    const auto kept = [&](uint32_t r) { return word(r / 64) >> (r % 64) & 1; };
    std::vector<size_t> at((n + RangeRows - 1) / RangeRows + 1, 0);  // where each range's rows start
    overRanges(n, [&](uint32_t first, uint32_t last) {
      size_t count = 0;
      if (order.empty()) {
        for (uint32_t w = first / 64; w * 64 < last; ++w) count += size_t(std::popcount(word(w)));
      } else {
        for (uint32_t v = first; v < last && v < order.size(); ++v) count += kept(order[v]);
      }
      at[first / RangeRows + 1] = count;
    });
    for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
    std::vector<uint32_t>().swap(shown);
    shown.resize(at.back());  // exactly: 4 bytes a shown row
    overRanges(n, [&](uint32_t first, uint32_t last) {
      uint32_t *out = shown.data() + at[first / RangeRows];
      if (order.empty()) {
        for (uint32_t w = first / 64; w * 64 < last; ++w)
          for (uint64_t bits = word(w); bits; bits &= bits - 1) *out++ = w * 64 + uint32_t(std::countr_zero(bits));
      } else {
        for (uint32_t v = first; v < last && v < order.size(); ++v)
          if (kept(order[v])) *out++ = order[v];
      }
    });
    filtered = true;
  }
  void dropFilter() {
    filtered = false;
    std::vector<uint32_t>().swap(shown);
  }
  // The view rows that show the stored rows `wanted` (a few: the views'
  // persistent indexes), Hidden for one not shown. In the stored order a
  // search each; in a sort's order one pass over the rows shown, which
  // ends once each is found.
  static constexpr uint32_t Hidden = UINT32_MAX;
  std::vector<uint32_t> viewRowsOf(const std::vector<uint32_t> &wanted) const {
    std::vector<uint32_t> at(wanted.size(), Hidden);
    if (order.empty()) {
      for (size_t k = 0; k < wanted.size(); ++k) {
        const uint32_t r = wanted[k];
        if (!filtered) {
          if (r < uint32_t(announced)) at[k] = r;
        } else if (const auto i = std::lower_bound(shown.begin(), shown.end(), r); i != shown.end() && *i == r) {
          at[k] = uint32_t(i - shown.begin());
        }
      }
      return at;
    }
    std::vector<std::pair<uint32_t, size_t>> byRow;  // stored row, place in `wanted`
    for (size_t k = 0; k < wanted.size(); ++k) byRow.emplace_back(wanted[k], k);
    std::sort(byRow.begin(), byRow.end());
    size_t left = 0;  // stored rows not found yet, each counted once
    for (size_t i = 0; i < byRow.size(); ++i) left += i == 0 || byRow[i].first != byRow[i - 1].first;
    const int n = viewRows();
    for (int v = 0; v < n && left > 0; ++v) {
      const uint32_t r = stored(v);
      auto i = std::lower_bound(byRow.begin(), byRow.end(), std::pair(r, size_t(0)));
      if (i == byRow.end() || i->first != r) continue;
      for (; i != byRow.end() && i->first == r; ++i) at[i->second] = uint32_t(v);
      --left;
    }
    return at;
  }
};

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), store_(std::make_unique<Store>()) {}
GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : store_->viewRows(); }

int GridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(store_->headers.size());
}

namespace {

// What a row of the grid shows of a cell: its display prefix, with "…"
// when the cell goes on after it. A value that holds zero bytes shows up
// to the first one within that prefix.
QString displayText(std::string_view cell, bool holdsZeroBytes = false) {
  std::string_view shown = displayPrefix(cell);
  if (holdsZeroBytes) {
    // The search covers the prefix only, so a zero byte further on leaves the usual text with its
    // "…".
    const size_t zero = shown.find('\0');
    if (zero != std::string_view::npos) return QString::fromUtf8(shown.data(), qsizetype(zero));
  }
  QString text = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
  // The prefix also stops at a line break, so "ab\ncd" shows as "ab…".
  if (shown.size() < cell.size()) text += u'\u2026';
  return text;
}

// What a row shows of a value of bytes: the hex of its start, with "…"
// when more bytes follow.
QString hexDisplayText(std::string_view cell) {
  std::string hex;
  appendHexText(hex, cell.substr(0, CellDisplayBytes));
  QString text = QString::fromLatin1(hex.data(), qsizetype(hex.size()));
  if (cell.size() > CellDisplayBytes) text += u'\u2026';
  return text;
}

// A tooltip's preview of a cell: its first lines, a longer line cut into
// lines of 100 characters, at most 10 lines; "…" when the cell goes on.
QString previewText(std::string_view cell) {
  QString text;
  for (int line = 0; line < 10 && !cell.empty(); ++line) {
    const std::string_view part = displayPrefix(cell, 100);
    if (line > 0) text += u'\n';
    text += QString::fromUtf8(part.data(), qsizetype(part.size()));
    cell.remove_prefix(part.size());
    // Removes nothing when the part was cut at 100 characters, so a line of 250 becomes parts of
    // 100, 100 and 50. A break right after a full part goes with it and leaves no blank line.
    cell.remove_prefix(lineBreakAt(cell));
  }
  if (!cell.empty()) text += u'\u2026';
  return text;
}

}  // namespace

// The views get a bounded part of a cell, never the whole value: Qt lays
// out the whole of a text it draws or measures, before eliding it.
QVariant GridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  const bool null = isNull(index.row(), index.column());
  // A value of bytes shows whole as hex, its zero bytes too.
  const bool bytes = columnKind(index.column()) == ColumnKind::Bytes;
  const bool zeros = !null && !bytes && holdsZeroBytes(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      if (null) return NullText;
      if (bytes) return hexDisplayText(cellBytes(index.row(), index.column()));
      return displayText(cellBytes(index.row(), index.column()), zeros);
    case Qt::ToolTipRole: {
      if (null) return NullToolTip;
      if (zeros) return ZeroBytesToolTip;
      const std::string_view cell = cellBytes(index.row(), index.column());
      if (cell.empty()) return {};
      if (bytes)
        return hexDisplayText(cell) + u'\n' + QString::number(cell.size()) +
               (cell.size() == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
      return previewText(cell);
    }
    case Qt::FontRole: {
      if (!null && !zeros) return {};
      QFont font;  // only the one attribute set: the rest is the view's
      if (null) font.setItalic(true);
      else font.setUnderline(true);
      return font;
    }
    case Qt::ForegroundRole:
      if (null) return QGuiApplication::palette().brush(QPalette::PlaceholderText);
      if (zeros) return QGuiApplication::palette().brush(QPalette::Link);
      return {};
    case Qt::TextAlignmentRole:
      if (columnKind(index.column()) == ColumnKind::Number) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section >= 0 && section < int(store_->headers.size()) ? store_->headers[size_t(section)].text : QString();
}

void GridModel::clearColumns() {
  beginResetModel();
  store_->headers.clear();
  store_->order.clear();
  store_->sortColumn = -1;
  store_->dropFilter();
  store_->orders.clear();
  endResetModel();
}

void GridModel::addColumn(const QString &text, float widthTwips) {
  const int n = int(store_->headers.size());
  beginInsertColumns({}, n, n);
  store_->headers.push_back({text, widthTwips});
  endInsertColumns();
}

QString GridModel::columnText(int column) const {
  return column >= 0 && column < int(store_->headers.size()) ? store_->headers[size_t(column)].text : QString();
}

float GridModel::columnWidthTwips(int column) const {
  return column >= 0 && column < int(store_->headers.size()) ? store_->headers[size_t(column)].widthTwips : 0.0f;
}

void GridModel::setColumnKind(int column, ColumnKind kind) {
  if (column >= 0 && column < int(store_->headers.size())) store_->headers[size_t(column)].kind = kind;
  store_->orders.clear();
}

ValueOrder GridModel::valueOrder(int column) const {
  const Store &s = *store_;
  if (s.orders.size() != s.headers.size()) s.orders.assign(s.headers.size(), std::nullopt);
  if (column < 0 || size_t(column) >= s.orders.size()) return ValueOrder::Texts;
  std::optional<ValueOrder> &order = s.orders[size_t(column)];
  if (!order) order = toolkit::valueOrder(storedColumn(column), uint32_t(s.announced), columnKind(column));
  return *order;
}

ColumnKind GridModel::columnKind(int column) const {
  return column >= 0 && column < int(store_->headers.size()) ? store_->headers[size_t(column)].kind
                                                              : ColumnKind::Unknown;
}

// Rows held, which during a bulk append can exceed rowCount().
int GridModel::itemCount() const { return store_->rows; }

void GridModel::clearItems() {
  beginResetModel();
  store_->cells.clear();
  store_->rows = store_->announced = 0;
  store_->order.clear();
  store_->sortColumn = -1;
  store_->dropFilter();
  store_->orders.clear();
  endResetModel();
}

int GridModel::addItem(int position, std::string_view text) {
  Store &s = *store_;
  showStoredOrder();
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
    s.cells[c].insert(uint32_t(row), c == 0 ? text : std::string_view());
  }
  ++s.rows;
  s.announced = s.rows;
  endInsertRows();
  s.bulk = bulk;
  return row;
}

void GridModel::setNull(int row, int column) { markCell(row, column, &CellColumn::setNull); }

void GridModel::markCell(int row, int column, void (CellColumn::*mark)(uint32_t)) {
  Store &s = *store_;
  if (row < 0 || row >= s.rows || column < 0) return;
  showStoredOrder();
  if (column > 0) {
    if (s.cells.size() <= size_t(column)) s.cells.resize(size_t(column) + 1);
    CellColumn &col = s.cells[size_t(column)];
    while (col.size() <= uint32_t(row)) col.append({});  // a mark belongs to a cell
  }
  (s.cells[size_t(column)].*mark)(uint32_t(row));
  if (row < s.announced && column < columnCount()) {
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
  }
}

bool GridModel::isNull(int row, int column) const {
  const Store &s = *store_;
  if (!s.holds(row) || column < 0 || size_t(column) >= s.cells.size()) return false;
  return s.cells[size_t(column)].isNull(s.stored(row));
}

void GridModel::setHoldsZeroBytes(int row, int column) { markCell(row, column, &CellColumn::setHoldsZeroBytes); }

bool GridModel::holdsZeroBytes(int row, int column) const {
  const Store &s = *store_;
  if (!s.holds(row) || column < 0 || size_t(column) >= s.cells.size()) return false;
  return s.cells[size_t(column)].holdsZeroBytes(s.stored(row));
}

void GridModel::setSubItem(int row, int subItem, std::string_view text) {
  Store &s = *store_;
  if (row < 0 || row >= s.rows || subItem < 1) return;
  showStoredOrder();
  if (s.cells.size() <= size_t(subItem)) s.cells.resize(size_t(subItem) + 1);
  CellColumn &col = s.cells[size_t(subItem)];
  if (col.size() <= uint32_t(row)) {
    while (col.size() < uint32_t(row)) col.append({});
    col.append(text);
  } else {
    col.replace(uint32_t(row), text);
  }
  if (row < s.announced && subItem < columnCount()) {
    const QModelIndex i = index(row, subItem);
    emit dataChanged(i, i);
  }
}

std::string_view GridModel::cellBytes(int row, int column) const {
  const Store &s = *store_;
  if (!s.holds(row) || column < 0 || size_t(column) >= s.cells.size()) return {};
  const CellColumn &col = s.cells[size_t(column)];
  const uint32_t stored = s.stored(row);
  return stored < col.size() ? col.at(stored) : std::string_view();
}

QString GridModel::cellText(int row, int column) const {
  const std::string_view b = cellBytes(row, column);
  return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void GridModel::showStoredOrder() {
  store_->orders.clear();  // the cells change
  if (store_->filtered) setFilter(nullptr);
  if (store_->sortColumn >= 0) sort(-1);
}

template <class Change>
void GridModel::relayout(Change change) {
  Store &s = *store_;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  std::vector<uint32_t> storedRows;
  for (const QModelIndex &i : from) storedRows.push_back(s.stored(i.row()));
  change();
  if (!from.isEmpty()) {
    const std::vector<uint32_t> now = s.viewRowsOf(storedRows);
    QModelIndexList to;
    for (qsizetype k = 0; k < from.size(); ++k)
      to.append(now[size_t(k)] == Store::Hidden ? QModelIndex() : index(int(now[size_t(k)]), from[k].column()));
    changePersistentIndexList(from, to);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::sort(int column, Qt::SortOrder order) {
  Store &s = *store_;
  if (column < 0 || column >= columnCount()) column = -1;
  if (column < 0 && s.sortColumn < 0) return;
  std::vector<uint32_t> next;
  if (column >= 0) {
    const CellColumn *cells = size_t(column) < s.cells.size() ? &s.cells[size_t(column)] : nullptr;
    next = sortedRows(cells, uint32_t(s.announced), order == Qt::DescendingOrder, s.headers[size_t(column)].kind);
  }
  relayout([&] {
    // A filter keeps its rows, in the new order.
    RowBits keep;
    if (s.filtered) {
      keep.assign(size_t(s.announced) / 64 + 1, 0);
      for (uint32_t r : s.shown) keep[r / 64] |= uint64_t(1) << (r % 64);
    }
    s.order = std::move(next);
    s.sortColumn = column;
    s.sortOrder = order;
    if (s.filtered) s.showOnly(keep);
  });
}

void GridModel::setFilter(const RowBits *keep) {
  Store &s = *store_;
  if (!keep && !s.filtered) return;
  relayout([&] {
    if (keep) s.showOnly(*keep);
    else s.dropFilter();
  });
}

bool GridModel::filtered() const { return store_->filtered; }
int GridModel::storedRowCount() const { return store_->announced; }

int GridModel::sortColumn() const { return store_->sortColumn; }
Qt::SortOrder GridModel::sortOrder() const { return store_->sortOrder; }
int GridModel::storedRow(int viewRow) const { return int(store_->stored(viewRow)); }

// The column is in stored order, so callers pair it with storedRow(). It may have fewer cells than
// there are rows, and the pointer does not outlast a resize or clearing of the columns.
const CellColumn *GridModel::storedColumn(int column) const {
  return column >= 0 && size_t(column) < store_->cells.size() ? &store_->cells[size_t(column)] : nullptr;
}

void GridModel::beginBulkAppend() { store_->bulk = true; }

void GridModel::dropUnannouncedItemsFrom(int row) {
  Store &s = *store_;
  row = std::max(row, s.announced);
  if (row >= s.rows) return;
  for (CellColumn &c : s.cells) c.truncate(uint32_t(row));
  s.rows = row;
}

void GridModel::endBulkAppend() {
  Store &s = *store_;
  s.bulk = false;
  for (CellColumn &c : s.cells) c.releaseSpareRoom();
  if (s.rows == s.announced) return;
  s.orders.clear();
  beginInsertRows({}, s.announced, s.rows - 1);
  s.announced = s.rows;
  endInsertRows();
}

size_t GridModel::memoryBytes() const {
  size_t n = sizeof(Store) + store_->cells.capacity() * sizeof(CellColumn) + store_->order.capacity() * 4 +
             store_->shown.capacity() * 4;
  for (const CellColumn &c : store_->cells) n += c.memoryBytes();
  for (const auto &h : store_->headers) n += sizeof h + size_t(h.text.capacity()) * 2;
  return n;
}

}  // namespace toolkit
