/*
 * Puts a text box under each column header and one more for all columns, and filters the grid's
 * model by what they hold. Typing restarts a timer; when it runs out, or on Enter, a request
 * signal goes out, and apply() reads all the boxes into one filter, runs it on the model and marks
 * the boxes whose condition has a problem. The column boxes exist only while the row is open:
 * open() makes them and hands them to the header, which lays them out along its sections, and
 * close() takes them back and drops the filter. A model reset closes the row directly.
 */
#include "toolkit/filterrow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "grid/gridmodel.h"

namespace toolkit {

// ---- The header ---------------------------------------------------------------

FilterHeader::FilterHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
  connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeBoxes);
  connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeBoxes);
}

// The first box stands for all of them. Without boxes the height is 0, which gives the header back
// its plain size.
int FilterHeader::boxHeight() const { return boxes_.empty() ? 0 : boxes_[0]->sizeHint().height(); }

void FilterHeader::setBoxes(const std::vector<QLineEdit *> &boxes) {
  boxes_ = boxes;
  // The new parent owns the box, and changing the parent hides it; placeBoxes() shows it again
  // where its section is visible.
  for (QLineEdit *box : boxes_) box->setParent(this);
  updateGeometries();
  emit geometriesChanged();  // the view makes room for the header's new height
}

QSize FilterHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.rheight() += boxHeight();
  return size;
}

void FilterHeader::updateGeometries() {
  // The bottom margin keeps the sections out of the strip where the boxes lie. It must match what
  // sizeHint() adds.
  setViewportMargins(0, 0, 0, boxHeight());
  QHeaderView::updateGeometries();
  placeBoxes();
}

void FilterHeader::placeBoxes() {
  // With a header 46 high and boxes 22 high, the boxes start at 24, right below the sections.
  const int top = height() - boxHeight();
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const int section = int(i);
    QLineEdit *box = boxes_[i];
    // The header may have fewer sections than there are boxes; a box without a visible section is
    // hidden, not dropped, so its text still counts in apply().
    if (section >= count() || isSectionHidden(section)) {
      box->hide();
      continue;
    }
    box->setGeometry(sectionViewportPosition(section), top, sectionSize(section), boxHeight());
    box->show();
  }
}

// ---- The row ------------------------------------------------------------------

FilterRow::FilterRow(GridModel &model, FilterHeader *header, QWidget *parent)
    : QWidget(parent), model_(model), header_(header), anyBox_(nullptr), count_(new QLabel(this)) {
  anyBox_ = makeBox(GridFilter::AnyColumn);
  count_->setObjectName(QStringLiteral("filterCount"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto *label = new QLabel(tr("Filter, any column:"), this);
  label->setBuddy(anyBox_);
  auto *close = new QToolButton(this);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setToolTip(tr("Close the filter: show every row"));
  close->setAutoRaise(true);
  close->setObjectName(QStringLiteral("filterClose"));
  layout->addWidget(label);
  layout->addWidget(anyBox_, 1);
  layout->addWidget(count_);
  layout->addWidget(close);
  connect(close, &QToolButton::clicked, this, &FilterRow::closeRequested);

  // Single shot, and started again by each edit, so a run of keys ends in one request, PauseMs
  // after the last.
  pause_.setSingleShot(true);
  pause_.setInterval(PauseMs);
  connect(&pause_, &QTimer::timeout, this, &FilterRow::applyRequested);
  // What the boxes showed goes with the rows they were read for.
  connect(&model_, &QAbstractItemModel::modelReset, this, &FilterRow::close);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, &FilterRow::showCount);
  hide();
}

QLineEdit *FilterRow::makeBox(int column) {
  auto *box = new QLineEdit(this);
  box->setClearButtonEnabled(false);
  box->setProperty("filterColumn", column);
  box->setPlaceholderText(column == GridFilter::AnyColumn ? tr("any column") : tr("filter"));
  box->setAccessibleName(column == GridFilter::AnyColumn ? tr("Filter on any column")
                                                         : tr("Filter on %1").arg(model_.columnText(column)));
  mark(box, {});
  box->installEventFilter(this);
  // Typing costs only this: the boxes are read once typing pauses.
  connect(box, &QLineEdit::textEdited, this, [this] { pause_.start(); });
  return box;
}

void FilterRow::open(int column) {
  // On a row already open only the focus moves; the texts typed so far stay.
  if (!isOpen()) {
    for (int c = 0; c < model_.columnCount(); ++c) columnBoxes_.push_back(makeBox(c));
    header_->setBoxes(columnBoxes_);
    show();
    showCount();
  }
  QLineEdit *target = box(column);
  // The box of a hidden column cannot take the focus, nor can a column out of range, so the box
  // for any column does.
  if (!target || !target->isVisible()) target = anyBox_;
  target->setFocus(Qt::ShortcutFocusReason);
  target->selectAll();
}

void FilterRow::close() {
  // A pause still running would otherwise ask for a filter after the row has closed.
  pause_.stop();
  filter_.clear();
  model_.setFilter(nullptr);
  if (!isOpen() && columnBoxes_.empty()) return;
  // The header must let go of the boxes before they are deleted, as it keeps plain pointers to
  // them.
  header_->setBoxes({});
  for (QLineEdit *b : columnBoxes_) b->deleteLater();  // a key of its own may be on the stack
  columnBoxes_.clear();
  anyBox_->clear();
  mark(anyBox_, {});
  hide();
}

void FilterRow::setCondition(int column, const QString &text) {
  if (!isOpen()) open(column);
  // setText() does not emit textEdited, so the timer stays still and apply() has to be called
  // here.
  if (QLineEdit *b = box(column)) b->setText(text);
  apply();
}

void FilterRow::apply() {
  // Enter may come during the pause; stopping it saves a second run for the same text.
  pause_.stop();
  if (!isOpen()) return;
  // The filter is built anew from all the boxes, so a condition whose box was emptied does not
  // linger.
  filter_.clear();
  filter_.setCondition(GridFilter::AnyColumn, anyBox_->text());
  for (size_t c = 0; c < columnBoxes_.size(); ++c) filter_.setCondition(int(c), columnBoxes_[c]->text());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  filter_.apply(model_);
  QApplication::restoreOverrideCursor();
  mark(anyBox_, filter_.problem(GridFilter::AnyColumn));
  // Each box is marked on every run, so a corrected one loses its warning.
  for (size_t c = 0; c < columnBoxes_.size(); ++c) mark(columnBoxes_[c], filter_.problem(int(c)));
  showCount();
}

QLineEdit *FilterRow::box(int column) const {
  if (column == GridFilter::AnyColumn) return anyBox_;
  return column >= 0 && size_t(column) < columnBoxes_.size() ? columnBoxes_[size_t(column)] : nullptr;
}

QString FilterRow::countText() const { return count_->text(); }

void FilterRow::showCount() {
  count_->setText(tr("%1 of %2 rows").arg(model_.rowCount()).arg(model_.storedRowCount()));
}

// A box that does not read is drawn in the colours of a warning, with the
// reason first in its tooltip; every box's tooltip tells what it takes.
void FilterRow::mark(QLineEdit *box, const QString &problem) {
  box->setProperty("filterProblem", problem);
  box->setStyleSheet(problem.isEmpty() ? QString()
                                       : QStringLiteral("QLineEdit { background-color: #ffd6d6; color: #7a0000; }"));
  box->setToolTip(problem.isEmpty() ? GridFilter::syntax()
                                    : tr("This condition is not applied: %1").arg(problem) + QStringLiteral("\n\n") +
                                          GridFilter::syntax());
}

QLineEdit *FilterRow::nextBox(QLineEdit *from, bool backward) const {
  std::vector<QLineEdit *> order;  // the column boxes as the sections show on screen, then the one for any column
  for (int visual = 0; visual < header_->count(); ++visual) {
    const int logical = header_->logicalIndex(visual);
    if (QLineEdit *b = box(logical); b && logical >= 0 && !header_->isSectionHidden(logical) && b->isVisible())
      order.push_back(b);
  }
  order.push_back(anyBox_);
  // A box not in the round counts as the first one.
  const auto at = std::find(order.begin(), order.end(), from);
  const size_t i = at == order.end() ? 0 : size_t(at - order.begin());
  // Going back adds size - 1 instead of subtracting 1, which keeps the unsigned index from
  // wrapping below 0: of 3 boxes, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 %
  // 3 = 0.
  return order[(i + (backward ? order.size() - 1 : 1)) % order.size()];
}

// The boxes' own keys: Enter applies at once, Escape closes the row, Tab
// and Shift+Tab go round the boxes; each a request that the gate runs.
bool FilterRow::eventFilter(QObject *watched, QEvent *event) {
  auto *b = qobject_cast<QLineEdit *>(watched);
  if (!b || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit applyRequested();
      return true;
    case Qt::Key_Escape:
      emit closeRequested();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab with Ctrl, Alt or another modifier is not taken here and goes on to the box.
      if (key->modifiers() & ~Qt::ShiftModifier) break;
      emit focusRequested(nextBox(b, key->key() == Qt::Key_Backtab || key->modifiers() & Qt::ShiftModifier));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace toolkit
