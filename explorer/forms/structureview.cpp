#include "forms/structureview.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "state/bridgereaders.h"
#include "state/session.h"
#include "state/statements.h"
#include "toolkit/cellviewer.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"

namespace {

// Sends `statement`; on a refusal says so with the server's reason (and
// the link's check runs) and returns false.
bool sendOrSay(const QByteArray &statement) {
  Session &session = Session::instance();
  const Session::Sent sent = session.send(statement);
  if (sent == Session::Sent::Accepted) return true;
  const QString what = QString::fromUtf8(statement).chopped(1);  // without its semicolon
  if (sent == Session::Sent::Refused) {
    const QString reason = session.serverMessage();
    toolkit::MsgBox(QStringLiteral("The server refused %1: %2").arg(what, reason), toolkit::MsgButtons::OK,
                    toolkit::MsgIcon::Critical);
    session.checkLink();
  } else {
    toolkit::MsgBox(QStringLiteral("%1 was not sent: there is no connection.").arg(what), toolkit::MsgButtons::OK,
                    toolkit::MsgIcon::Critical);
  }
  return false;
}

// The current result into `grid`, its headers the field names; released.
void readInto(toolkit::ListViewControl *grid) {
  Session &session = Session::instance();
  const int32_t rows = session.rowCount(), columns = session.columnCount();
  for (const QString &name : session.columnNames(columns)) grid->addColumnHeader(name, 1440);
  grid->setView(toolkit::ListViewControl::Report);
  grid->setFullRowSelect(true);
  grid->setGridLines(true);
  session.readResultInto(*grid->model(), rows, columns, Module1::TableCellWidth, [](int32_t) {});
  session.release();
  grid->fitColumns();
}

toolkit::ListViewControl *titledGrid(const QString &title, QSplitter *splitter) {
  auto *box = new QWidget(splitter);
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, box));
  auto *grid = new toolkit::ListViewControl(box);
  layout->addWidget(grid, 1);
  return grid;
}

}  // namespace

StructureWindow::StructureWindow(const QString &database, const QString &table, QWidget *parent)
    : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Structure of %1.%2").arg(database, table));
  auto *splitter = new QSplitter(Qt::Vertical, this);
  columns_ = titledGrid(QStringLiteral("Columns"), splitter);
  indexes_ = titledGrid(QStringLiteral("Indexes"), splitter);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  resize(toolkit::twipsToPixels(10000), toolkit::twipsToPixels(6000));
}

void ShowStructure(QWidget *parent, const QString &database, const QString &table) {
  if (!sendOrSay(Statements::ShowFullColumns(database, table))) return;
  auto *window = new StructureWindow(database, table, parent);
  readInto(window->columns());
  if (!sendOrSay(Statements::ShowIndex(database, table))) return window->deleteLater();
  readInto(window->indexes());
  window->show();
}

// The second column of the answer is the statement; the viewer shows it
// whole and copies it as it is.
void ShowCreateTable(QWidget *parent, const QString &database, const QString &table) {
  if (!sendOrSay(Statements::ShowCreateTable(database, table))) return;
  toolkit::GridModel answer;
  Session &session = Session::instance();
  const int32_t rows = session.rowCount(), columns = session.columnCount();
  for (const QString &name : session.columnNames(columns)) answer.addColumn(name, 1440);
  session.readResultInto(answer, rows, columns, Module1::TableCellWidth, [](int32_t) {});
  session.release();
  if (answer.itemCount() < 1 || answer.columnCount() < 2) return;
  auto *viewer = new toolkit::CellViewer(QStringLiteral("CREATE TABLE of %1.%2").arg(database, table),
                                         answer.cellBytes(0, 1), parent);
  viewer->show();
}
