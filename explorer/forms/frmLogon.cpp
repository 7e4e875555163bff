#include "forms/frmLogon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

#include "state/module1.h"
#include "state/session.h"
#include "toolkit/toolkit.h"

using namespace Module1;
using toolkit::MsgBox;
using toolkit::MsgButtons;
using toolkit::MsgIcon;

namespace {

toolkit::LoadedInstance<frmLogon> logon;

// The password box shows every character as '*'.
class AsteriskStyle : public QProxyStyle {
public:
  // Answers a single hint itself and passes every other one to the base style, so the box
  // otherwise looks like its neighbours.
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// QWidget::setStyle takes no ownership, so the style is parented to the application and outlives
// each dialog that uses it. The QPointer turns null if the style is destroyed, and the next call
// then makes a new one.
QStyle *asteriskStyle() {
  static QPointer<QStyle> style;
  if (!style) style = new AsteriskStyle;  // owned by the application from here on
  if (!style->parent()) style->setParent(qApp);
  return style;
}

// Text made only of spaces counts as blank, so a host of three spaces is turned down like an empty
// one.
bool isBlank(const QString &text) { return TrimSpaces(text).isEmpty(); }

const QString DontWork = QStringLiteral("Don't work ...");

}  // namespace

QString DefaultLogonPassword() { return QString::fromUtf8(qgetenv("KORVANE_DEFAULT_LOGON_PASSWORD")); }

frmLogon *frmLogon::loaded() { return logon.get(); }

frmLogon *frmLogon::showForm(QWidget *owner) {
  frmLogon *dialog = logon.getOrMake([owner] { return new frmLogon(owner); });
  toolkit::showForward(dialog);
  return dialog;
}

// Owned by `owner`, the main window (a window of its own, transient for
// it): it stays above the main window, which stays usable beside it.
frmLogon::frmLogon(QWidget *owner) : QWidget(owner, toolkit::FixedDialogFlags) {
  setWindowTitle(QStringLiteral("Login"));
  setFixedSize(toolkit::twipsToPixels(4680), toolkit::twipsToPixels(1710));
  toolkit::registerLoadedWindow(this);

  Label1 = new QLabel(QStringLiteral("Host"), this);
  toolkit::moveTw(Label1, 75, 75, 1065, 240);
  txtHost = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  toolkit::moveTw(txtHost, 1275, 75, 3315, 315);
  Label2 = new QLabel(QStringLiteral("User"), this);
  toolkit::moveTw(Label2, 75, 450, 1065, 240);
  txtUser = new QLineEdit(QStringLiteral("root"), this);
  toolkit::moveTw(txtUser, 1275, 450, 3315, 315);
  Label3 = new QLabel(QStringLiteral("Password"), this);
  toolkit::moveTw(Label3, 75, 825, 1065, 240);
  txtPasswd = new QLineEdit(DefaultLogonPassword(), this);
  txtPasswd->setEchoMode(QLineEdit::Password);
  txtPasswd->setStyle(asteriskStyle());
  toolkit::moveTw(txtPasswd, 1275, 825, 3315, 315);
  CmdConnect = new QPushButton(QStringLiteral("&Connect"), this);
  toolkit::moveTw(CmdConnect, 1275, 1275, 1365, 315);
  CmdCancel = new QPushButton(QStringLiteral("Canc&el"), this);
  toolkit::moveTw(CmdCancel, 3225, 1275, 1365, 315);
  // Neither button is a default button: Enter presses Connect wherever the
  // focus is, and Escape closes the dialog as its close box does
  // (keyPressEvent); Space presses the button that has the focus.
  for (QPushButton *b : {CmdConnect, CmdCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  setTabOrder(txtHost, txtUser);
  setTabOrder(txtUser, txtPasswd);
  setTabOrder(txtPasswd, CmdConnect);
  setTabOrder(CmdConnect, CmdCancel);
  txtHost->setFocus();

  connect(CmdConnect, &QPushButton::clicked, this, [this] { toolkit::userAction(this, [this] { CmdConnect_Click(); }); });
  connect(CmdCancel, &QPushButton::clicked, this, [this] { toolkit::userAction(this, [this] { CmdCancel_Click(); }); });
}

frmLogon::~frmLogon() = default;

void frmLogon::closeEvent(QCloseEvent *event) { toolkit::unloadOnClose(this, event); }

void frmLogon::keyPressEvent(QKeyEvent *event) {
  // What the text boxes and the buttons leave: Enter and Escape.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return CmdConnect->click();
    if (event->key() == Qt::Key_Escape) return toolkit::userAction(this, [this] { toolkit::closeByProgram(this); });
  }
  QWidget::keyPressEvent(event);
}

void frmLogon::CmdConnect_Click() {
  Session &session = Session::instance();
  if (session.isConnected()) {
    MsgBox(QStringLiteral("You must Disconnect first !"), MsgButtons::OK, MsgIcon::Information);
    return;
  }
  if (isBlank(txtHost->text())) {
    MsgBox(QStringLiteral("Must HOST !"), MsgButtons::OK, MsgIcon::Critical, DontWork);
    return;
  }
  if (isBlank(txtUser->text())) {
    MsgBox(QStringLiteral("Must USER !"), MsgButtons::OK, MsgIcon::Critical, DontWork);
    return;
  }
  if (isBlank(txtPasswd->text())) {
    MsgBox(QStringLiteral("Must PASSWORD !"), MsgButtons::OK, MsgIcon::Critical, DontWork);
    return;
  }

  const QString host = TrimSpaces(txtHost->text());
  if (!session.logon(txtHost->text(), txtUser->text(), txtPasswd->text())) {
    if (session.logonGivenUp()) {  // Cancel: the dialog stays for another attempt
      MsgBox(session.logonGivenUpText(), MsgButtons::OK, MsgIcon::Information);
      return;
    }
    MsgBox(QStringLiteral("ERROR: You can't connect to ") + toolkit::BoxEcho(host), MsgButtons::OK, MsgIcon::Critical,
           QStringLiteral("FSsss!Nu merge ..."), session.serverMessage());
    return;
  }

  MsgBox(QStringLiteral("Successfuly Connect at ") + toolkit::BoxEcho(host), MsgButtons::OK, MsgIcon::Information, QStringLiteral("OK"));
  toolkit::closeByProgram(this);  // unloads the dialog, destroyed once this is over

  emit session.loggedOn();  // the main window reads the tree
}

void frmLogon::CmdCancel_Click() { toolkit::closeByProgram(this); }
