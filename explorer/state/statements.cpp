/*
 * Builds statements around a name, which is quoted before it is joined in.
 */
#include "state/statements.h"

namespace Statements {

QString QuotedIdentifier(const QString &name) {
  QString quoted = name;
  // The name a`b becomes `a``b`, so its backquote does not end the identifier.
  quoted.replace(u'`', QStringLiteral("``"));
  return u'`' + quoted + u'`';
}

QByteArray Use(const QString &database) {
  return (QStringLiteral("USE ") + QuotedIdentifier(database) + u';').toUtf8();
}

QByteArray SelectAll(const QString &table) {
  return (QStringLiteral("SELECT * FROM ") + QuotedIdentifier(table) + u';').toUtf8();
}

}  // namespace Statements
