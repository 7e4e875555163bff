/*
 * Lays out the find bar and turns its keys and close button into signals. It neither searches nor
 * hides itself when closeRequested() is emitted: whoever connects to the signals does that and
 * reports the outcome through setStatus().
 */
#include "toolkit/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace toolkit {

FindBar::FindBar(QWidget *parent) : QWidget(parent), edit_(new QLineEdit(this)), status_(new QLabel(this)) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto *label = new QLabel(tr("Find:"), this);
  label->setBuddy(edit_);
  auto *close = new QToolButton(this);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setToolTip(tr("Close"));
  close->setAutoRaise(true);
  layout->addWidget(label);
  layout->addWidget(edit_, 1);
  layout->addWidget(status_);
  layout->addWidget(close);
  connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
  // textEdited comes only from the user's edits, not from setText(), and clears a status that
  // belonged to the previous text.
  connect(edit_, &QLineEdit::textEdited, this, [this] { setStatus({}); });
  hide();
}

QString FindBar::text() const { return edit_->text(); }

void FindBar::open() {
  show();
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
}

void FindBar::setStatus(const QString &status) { status_->setText(status); }
QString FindBar::status() const { return status_->text(); }

// QLineEdit leaves Enter and Escape unaccepted, so they propagate from the edit line to this
// handler.
void FindBar::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->modifiers() & Qt::ShiftModifier) emit findPrevious();
      else emit findNext();
      return;
    case Qt::Key_Escape:
      emit closeRequested();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace toolkit
