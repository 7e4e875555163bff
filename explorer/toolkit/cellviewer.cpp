#include "toolkit/cellviewer.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QShortcut>
#include <QTextBlock>
#include <algorithm>

#include "grid/gridmodel.h"
#include "toolkit/lifetime.h"

namespace toolkit {

CellViewer::CellViewer(const QString &title, std::optional<std::string_view> value, QWidget *parent)
    : QPlainTextEdit(parent),
      value_(value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString()),
      null_(!value) {
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(null_ ? title + QStringLiteral(" (") + NullText + u')' : title);
  if (null_) setPlaceholderText(NullToolTip);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  resize(720, 480);
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
          [this] { userAction(this, [this] { close(); }); });

  // The text shown: each line of the value a block, a line longer than
  // BlockChars cut into blocks of that length (never between the two
  // halves of a surrogate pair). A line ends at CR LF, at LF, and at every
  // character that the text document itself would start a block at.
  const auto endsLine = [](QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
  };
  QString shown;
  shown.reserve(value_.size() + value_.size() / BlockChars + 1);
  const qsizetype n = value_.size();
  qsizetype start = 0;
  for (;;) {
    blockStarts_.push_back(start);
    qsizetype end = start;
    while (end < n && end - start < BlockChars && !endsLine(value_[end])) ++end;
    if (end < n && end - start == BlockChars && value_[end].isLowSurrogate()) --end;
    shown.append(QStringView(value_).mid(start, end - start));
    if (end == n) break;
    shown += u'\n';
    start = end;
    if (endsLine(value_[start])) {  // a line break of the value, not a cut of a long line
      const bool crlf = value_[start] == u'\r' && start + 1 < n && value_[start + 1] == u'\n';
      start += crlf ? 2 : 1;
    }
  }
  setPlainText(shown);
}

void CellViewer::closeEvent(QCloseEvent *event) {
  if (holdBackClose(this, event)) return;  // a close through the frame is a user action
  QPlainTextEdit::closeEvent(event);
}

qsizetype CellViewer::valueOffset(int documentPosition) const {
  const QTextBlock block = document()->findBlock(documentPosition);
  if (!block.isValid()) return value_.size();
  return std::min(value_.size(), blockStarts_[size_t(block.blockNumber())] + (documentPosition - block.position()));
}

// Copy and drag give the selected part of the value itself, without the
// breaks that cut its long lines into blocks.
QMimeData *CellViewer::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const qsizetype from = valueOffset(cursor.selectionStart());
  const qsizetype to = valueOffset(cursor.selectionEnd());
  auto *data = new QMimeData;
  data->setText(value_.mid(from, to - from));
  return data;
}

}  // namespace toolkit
