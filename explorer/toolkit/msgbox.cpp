/*
 * Answers each box request through the installed responder or, when there is none, through a modal
 * QMessageBox. MsgBox packs its arguments into one request for either path, and both run under a
 * BusyScope. MsgBox does not shorten its text; a caller with a long one passes it through BoxEcho
 * first.
 */
#include "toolkit/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/gate.h"
#include "toolkit/lifetime.h"

namespace toolkit {

namespace {
MsgBoxResponder &responderSlot() {
  // Built on the first call, so it is ready whenever a responder is set.
  static MsgBoxResponder responder;
  return responder;
}
}  // namespace

MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder) {
  MsgBoxResponder previous = std::move(responderSlot());
  responderSlot() = std::move(responder);
  return previous;
}

QString BoxEcho(const QString &text) {
  if (text.size() <= BoxEchoLimit) return text;
  qsizetype cut = BoxEchoLimit;
  // A pair split by the cut goes out whole: 299 units stay.
  if (text[cut - 1].isHighSurrogate()) --cut;
  // Characters, not UTF-16 units: a pair is one.
  const qsizetype pairs = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
  // The limit counts UTF-16 units, the note characters: 400 units with 50 pairs give 350.
  return text.left(cut) + QStringLiteral("\u2026 (%L1 characters)").arg(text.size() - pairs);
}

MsgResult MsgBox(const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title, const QString &detail) {
  const MsgBoxRequest request{prompt, buttons, icon, title.isEmpty() ? ApplicationTitle : title, detail};
  if (responderSlot()) {
    const BusyScope busy;
    return responderSlot()(request);
  }
  // What the user did before the box appears still counts, in its order.
  Gate::instance().deliverInputMadeSoFar();
  // The box's own loop runs pending events: the user's actions wait.
  const BusyScope busy;

  QString text = prompt;
  // CRLF goes first, or each would become two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QMessageBox box(QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(request.title);
  // Markup in a prompt shows as typed.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  if (!detail.isEmpty()) box.setDetailedText(detail);
  box.setIcon(icon == MsgIcon::Information ? QMessageBox::Information
              : icon == MsgIcon::Critical  ? QMessageBox::Critical
                                           : QMessageBox::NoIcon);
  if (buttons == MsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result but Yes counts as No.
    return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MsgResult::OK;
}

}  // namespace toolkit
