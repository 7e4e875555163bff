// The statements Korvane composes itself, each written once. Names are
// sent as quoted identifiers, so that any name reaches the server as a
// name. Results are UTF-8, NUL-terminated, ready for Q_TrimitQuery.
#pragma once

#include <QByteArray>
#include <QString>

namespace Statements {

// The databases of the server, read at logon and on a refresh of the tree.
inline constexpr char ShowDatabases[] = "show databases;";
// The tables of the current database.
inline constexpr char ShowTables[] = "show tables;";

// `name` as a quoted identifier: in backquotes, inner backquotes doubled.
QString QuotedIdentifier(const QString &name);

// "USE `database`;"
QByteArray Use(const QString &database);
// "SELECT * FROM `table`;"
QByteArray SelectAll(const QString &table);

// A table's own structure, as the server tells it:
// "SHOW FULL COLUMNS FROM `table` FROM `database`;",
// "SHOW INDEX FROM `table` FROM `database`;",
// "SHOW CREATE TABLE `database`.`table`;".
QByteArray ShowFullColumns(const QString &database, const QString &table);
QByteArray ShowIndex(const QString &database, const QString &table);
QByteArray ShowCreateTable(const QString &database, const QString &table);

}  // namespace Statements
