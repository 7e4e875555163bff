#include "toolkit/cellviewer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMimeData>
#include <QShortcut>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <string>

#include "grid/gridmodel.h"
#include "toolkit/lifetime.h"

namespace toolkit {

namespace {

// Offset, 16 bytes in hex, the same as ASCII (a dot for the others): a
// line each, for the first HexDumpBytes of the value.
QString hexDump(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  const size_t shown = std::min(bytes.size(), CellViewer::HexDumpBytes);
  std::string dump;
  dump.reserve(shown / 16 * 80 + 160);
  char offset[16];
  for (size_t line = 0; line < shown; line += 16) {
    std::snprintf(offset, sizeof offset, "%08zx  ", line);
    dump += offset;
    for (size_t k = 0; k < 16; ++k) {
      if (line + k < shown) {
        const uint8_t b = uint8_t(bytes[line + k]);
        dump += Digits[b >> 4];
        dump += Digits[b & 15];
        dump += ' ';
      } else {
        dump += "   ";
      }
      if (k == 7) dump += ' ';
    }
    dump += " |";
    for (size_t k = line; k < std::min(shown, line + 16); ++k) {
      const char c = bytes[k];
      dump += c >= 0x20 && c < 0x7f ? c : '.';
    }
    dump += "|\n";
  }
  if (shown < bytes.size()) dump += "\u2026 " + std::to_string(bytes.size() - shown) + " more bytes\n";
  if (bytes.empty()) dump += "(no bytes)\n";
  return QString::fromStdString(dump);
}

// A font whose characters all take the same width, judged by its metrics:
// fontconfig's entry of a monospaced font may lack the spacing property
// (Noto Sans Mono's does), so QFontInfo::fixedPitch() can say no to one.
bool monospaced(const QFont &font) {
  const QFontMetricsF metrics(font);
  const qreal advance = metrics.horizontalAdvance(u'M');
  for (const char16_t c : {u'i', u'l', u'W', u'0', u' '})
    if (metrics.horizontalAdvance(c) != advance) return false;
  return advance > 0;
}

// The system's fixed font when it is monospaced, else the first family
// that is (the usual monospaced ones first), else the system's fixed font.
QFont monospacedFont() {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (monospaced(fixed)) return fixed;
  QStringList families = {QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Noto Sans Mono"), QStringLiteral("Liberation Mono"),
                          QStringLiteral("Courier New"), QStringLiteral("Courier")};
  families += QFontDatabase::families();
  for (const QString &family : families) {
    QFont font = fixed;
    font.setFamily(family);
    font.setStyleHint(QFont::TypeWriter);
    if (monospaced(font)) return font;
  }
  return fixed;
}

}  // namespace

CellViewer::CellViewer(const QString &title, std::optional<std::string_view> value, QWidget *parent, bool bytes)
    : QPlainTextEdit(parent),
      value_(value && !bytes ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString()),
      null_(!value),
      hexDump_(value && bytes) {
  // A dialog window, transient for the main window it opens from: it stays
  // above it. It can be resized and maximized like any window.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(null_ ? title + QStringLiteral(" (") + NullText + u')' : title);
  if (null_) setPlaceholderText(NullToolTip);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFont(monospacedFont());
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  resize(720, 480);
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
          [this] { userAction(this, [this] { close(); }); });

  if (hexDump_) {
    setPlainText(hexDump(*value));
    return;
  }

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
  shown.replace(QChar(u'\0'), QChar(u'\u2400'));  // a zero byte, visible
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
  if (hexDump_) return QPlainTextEdit::createMimeDataFromSelection();  // the dump as shown
  const QTextCursor cursor = textCursor();
  const qsizetype from = valueOffset(cursor.selectionStart());
  const qsizetype to = valueOffset(cursor.selectionEnd());
  auto *data = new QMimeData;
  data->setText(value_.mid(from, to - from));
  return data;
}

}  // namespace toolkit
