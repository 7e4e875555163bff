#include "forms/frmQuery.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <limits>

#include "state/module1.h"
#include "state/session.h"
#include "toolkit/toolkit.h"

using namespace Module1;

namespace {

toolkit::LoadedInstance<frmQuery> query;

}  // namespace

frmQuery *frmQuery::loaded() { return query.get(); }

frmQuery *frmQuery::showForm(QWidget *owner) {
  frmQuery *dialog = query.getOrMake([owner] { return new frmQuery(owner); });
  if (!dialog->isVisible()) {
    // Centred on the screen each time it is shown.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      QRect frame = dialog->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      dialog->move(frame.topLeft());
    }
  }
  toolkit::showForward(dialog);
  return dialog;
}

// Owned by `owner`, the main window, as the logon dialog is: it stays
// above it.
frmQuery::frmQuery(QWidget *owner) : QWidget(owner, toolkit::FixedDialogFlags) {
  // Closing through the frame discards the dialog and its history
  // (closeEvent); the dialog hides itself after showing a result and keeps
  // both.
  setWindowTitle(QStringLiteral("Send Quey"));
  setFixedSize(toolkit::twipsToPixels(7530), toolkit::twipsToPixels(1935));
  toolkit::registerLoadedWindow(this);

  txtQuery = new QLineEdit(this);
  txtQuery->setMaxLength(std::numeric_limits<int>::max());  // statements of any length, not 32767
  toolkit::moveTw(txtQuery, 75, 75, 7365, 315);
  CmdSend = new QPushButton(QStringLiteral("Send"), this);
  toolkit::moveTw(CmdSend, 6075, 1425, 1365, 390);
  CmdSend->setAutoDefault(false);
  CmdSend->setDefault(false);
  Frame1 = new QGroupBox(QStringLiteral("History of Query"), this);
  toolkit::moveTw(Frame1, 75, 525, 7365, 765);
  Combo1 = new QComboBox(Frame1);
  Combo1->setEditable(true);
  Combo1->setInsertPolicy(QComboBox::NoInsert);  // only accepted statements enter the history
  Combo1->setMaxCount(INT_MAX);
  toolkit::moveTw(Combo1, 75, 300, 7215, 315);

  setTabOrder(txtQuery, CmdSend);
  setTabOrder(CmdSend, Combo1);
  txtQuery->setFocus();

  // A send that arrives while another action runs (a fill, a message box)
  // is held back until it is over. By then the box holds something else (a
  // send that started the fill has emptied it), so the held-back send takes
  // the statement of its own moment with it, and does nothing when there
  // was none.
  auto send = [this] {
    if (toolkit::isIdle()) {
      toolkit::userAction(this, [this] { CmdSend_Click(); });
      return;
    }
    const QString statement = TrimAtNul(txtQuery->text());
    if (statement.isEmpty()) return;
    toolkit::userAction(this, [this, statement] { Send(statement); });
  };
  connect(CmdSend, &QPushButton::clicked, this, send);
  connect(txtQuery, &QLineEdit::returnPressed, this, send);  // Enter in the query box
  connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
}

frmQuery::~frmQuery() = default;

void frmQuery::closeEvent(QCloseEvent *event) { toolkit::unloadOnClose(this, event); }

void frmQuery::keyPressEvent(QKeyEvent *event) {
  // Escape, which the boxes leave, closes the dialog as its close box does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    return toolkit::userAction(this, [this] { toolkit::closeByProgram(this); });
  QWidget::keyPressEvent(event);
}

void frmQuery::CmdSend_Click() { Send(TrimAtNul(txtQuery->text())); }

void frmQuery::Send(QString statement) {
  ResultQuery(statement);
  txtQuery->clear();
}

void frmQuery::Combo1_Click() { txtQuery->setText(Combo1->currentText()); }

void frmQuery::ResultQuery(QString &MQuery) {
  Session &session = Session::instance();
  if (!session.answers()) {
    toolkit::MsgBox(QStringLiteral("Server ") + toolkit::BoxEcho(CurrentHost) + QStringLiteral(" don't answer !"));
    return;
  }
  const QByteArray copy = BridgeCopy(MQuery);
  const Session::Sent sent = session.send(copy);
  MQuery = QString::fromUtf8(copy);  // the statement as it was sent
  if (sent != Session::Sent::Accepted) {
    session.checkLink();
    toolkit::MsgBox(QStringLiteral("Your Query is not send successful !"), toolkit::MsgButtons::OK,
                    toolkit::MsgIcon::None, {}, session.serverMessage());
    return;
  }
  // The box keeps the text the user left in it: an editable combo box
  // would make its first entry current and show that instead.
  const QString boxText = Combo1->currentText();
  const int boxIndex = Combo1->currentIndex();
  Combo1->addItem(MQuery);
  Combo1->setCurrentIndex(boxIndex);
  Combo1->setEditText(boxText);

  const int32_t rows = session.rowCount();
  const int32_t columns = session.columnCount();
  if (rows == 0 && columns == 0) {
    toolkit::MsgBox(QStringLiteral("Command ") + toolkit::BoxEcho(MQuery) + QStringLiteral(" was send successfuly."));
    return;
  }
  emit session.statementGaveResult(rows, columns, QueryCellWidth);  // the main window shows it
  session.release();
  hide();
}
