// A read-only window with the whole value of one grid cell: monospace,
// wrapped, scrolled. Opened from the grid by a double-click on a cell.
#pragma once

#include <QPlainTextEdit>
#include <optional>
#include <string_view>
#include <vector>

namespace toolkit {

class CellViewer : public QPlainTextEdit {
  Q_OBJECT
public:
  // A window of its own, deleted when closed; a child of `parent`, so it
  // goes when the grid goes, and stays above the main window (transient
  // for it). No value (std::nullopt) is a SQL NULL: the
  // title says "(NULL)" after `title`, the text is empty and shows "NULL
  // (no value)" in the placeholder's grey. A text's zero bytes show as
  // "␀". The value of a column of bytes (`bytes`) shows as a hex dump:
  // an offset, 16 bytes in hex, the same as ASCII, a line each; past
  // HexDumpBytes a last line tells how many more bytes the value has.
  CellViewer(const QString &title, std::optional<std::string_view> value, QWidget *parent = nullptr,
             bool bytes = false);
  static constexpr size_t HexDumpBytes = size_t(1) << 20;

  // The whole value ("" for a NULL).
  const QString &value() const { return value_; }
  bool isNull() const { return null_; }

  // A line of the value longer than this is shown as several blocks of the
  // text view: the view lays out a block whole, and a wrapped 32 MiB line
  // would take it minutes. Copying gives back the value as it is.
  static constexpr qsizetype BlockChars = 4096;

protected:
  void closeEvent(QCloseEvent *event) override;
  QMimeData *createMimeDataFromSelection() const override;

private:
  qsizetype valueOffset(int documentPosition) const;

  QString value_;
  bool null_;
  bool hexDump_;
  std::vector<qsizetype> blockStarts_;  // offset in value_ of each block's first character
};

}  // namespace toolkit
