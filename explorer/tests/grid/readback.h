// A copied text read back by a real reader (Python's csv and json, through
// readback.py): its rows, each field the hex of its UTF-8 bytes, or
// std::nullopt for a JSON null.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <optional>
#include <string>
#include <vector>

#include "testenv.h"

namespace gridtest {

using HexField = std::optional<std::string>;
using HexRows = std::vector<std::vector<HexField>>;

// `form`: tsv, csv, markdown or json. A text the reader refuses fails the
// test with the reader's reason and gives no rows.
inline HexRows readBack(const char *form, const std::string &text) {
  QTemporaryFile file;
  if (!file.open()) return ADD_FAILURE() << "no temp file", HexRows();
  file.write(text.data(), qint64(text.size()));
  file.flush();
  QProcess python;
  python.start("python3", {QString::fromStdString(korvane::test::sourceDir() + "/explorer/tests/grid/readback.py"),
                           form, file.fileName()});
  python.waitForFinished(60000);
  if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
    ADD_FAILURE() << form << " read back refused: " << python.readAllStandardError().toStdString();
    return {};
  }
  HexRows rows;
  for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
    rows.emplace_back();
    for (const QJsonValue &field : row.toArray())
      rows.back().push_back(field.isNull() ? HexField() : HexField(field.toString().toStdString()));
  }
  return rows;
}

inline std::string hexOf(std::string_view bytes) {
  return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex().toUpper().toStdString();
}

}  // namespace gridtest
