/*
 * Builds SQL texts around names that pass through QuotedIdentifier, then encodes the whole as
 * UTF-8.
 */
#include "state/statements.h"

namespace Statements {

QString QuotedIdentifier(const QString &name) {
  QString quoted = name;
  // Inner backquotes are doubled before the outer pair is added, so that pair stays single: a`b
  // becomes `a``b`.
  quoted.replace(u'`', QStringLiteral("``"));
  return u'`' + quoted + u'`';
}

QByteArray Use(const QString &database) {
  return (QStringLiteral("USE ") + QuotedIdentifier(database) + u';').toUtf8();
}

QByteArray SelectAll(const QString &table) {
  // Names no database, so the server looks for the table in the one last chosen with USE.
  return (QStringLiteral("SELECT * FROM ") + QuotedIdentifier(table) + u';').toUtf8();
}

QByteArray ShowFullColumns(const QString &database, const QString &table) {
  return (QStringLiteral("SHOW FULL COLUMNS FROM ") + QuotedIdentifier(table) + QStringLiteral(" FROM ") +
          QuotedIdentifier(database) + u';')
      .toUtf8();
}

QByteArray ShowIndex(const QString &database, const QString &table) {
  return (QStringLiteral("SHOW INDEX FROM ") + QuotedIdentifier(table) + QStringLiteral(" FROM ") +
          QuotedIdentifier(database) + u';')
      .toUtf8();
}

QByteArray ShowCreateTable(const QString &database, const QString &table) {
  // The two names are quoted apart with the dot outside; quoted together they would be one
  // identifier containing a dot.
  return (QStringLiteral("SHOW CREATE TABLE ") + QuotedIdentifier(database) + u'.' + QuotedIdentifier(table) + u';')
      .toUtf8();
}

}  // namespace Statements
