#include "toolkit/toolkit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QRectF>
#include <QSettings>
#include <QThread>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace toolkit {

// ---- Message boxes ----------------------------------------------------------

namespace {
MsgBoxResponder &responderSlot() {
  static MsgBoxResponder responder;
  return responder;
}
}  // namespace

MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder) {
  MsgBoxResponder previous = std::move(responderSlot());
  responderSlot() = std::move(responder);
  return previous;
}

MsgResult MsgBox(const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title, const QString &detail) {
  // The box's own loop runs pending events: the user's actions wait.
  const BusyScope busy;
  const MsgBoxRequest request{prompt, buttons, icon, title.isEmpty() ? ApplicationTitle : title, detail};
  if (responderSlot()) return responderSlot()(request);

  QString text = prompt;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QMessageBox box(QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(request.title);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  if (!detail.isEmpty()) box.setDetailedText(detail);
  box.setIcon(icon == MsgIcon::Information ? QMessageBox::Information
              : icon == MsgIcon::Critical  ? QMessageBox::Critical
                                           : QMessageBox::NoIcon);
  if (buttons == MsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MsgResult::OK;
}

// ---- Settings store ---------------------------------------------------------
// An INI file per user ($XDG_CONFIG_HOME/Korvane/Korvane.ini); the section
// is the group. A fresh QSettings per call keeps every write on disk at once.

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue) {
  QSettings s(QSettings::IniFormat, QSettings::UserScope, ApplicationTitle, ApplicationTitle);
  s.beginGroup(section);
  const QVariant v = s.value(key);
  if (!v.isValid()) return defaultValue;
  // The INI format reads a hand-written value with a comma in it as a
  // list; its text is the items joined again.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
  return v.toString();
}

void SaveSetting(const QString &section, const QString &key, const QString &value) {
  QSettings s(QSettings::IniFormat, QSettings::UserScope, ApplicationTitle, ApplicationTitle);
  s.beginGroup(section);
  s.setValue(key, value);
}

// ---- Geometry in twips ------------------------------------------------------
// The exact twips last set are kept on the widget, so that 1000 reads back
// as 1000 and not as the 1005 of the pixel it landed on.

namespace {
const char *const kTwipsProperty = "_korvane_twips";

enum Edge { Left, Top, Width, Height };

// One edge of a rectangle: pixels (QRect) or twips (QRectF).
template <class Rect>
auto edgeOf(const Rect &r, Edge e) {
  switch (e) {
    case Left:
      return r.x();
    case Top:
      return r.y();
    case Width:
      return r.width();
    case Height:
      return r.height();
  }
  return decltype(r.x())();
}

// Sets one edge; a new left or top moves the rectangle and keeps its size.
template <class Rect, class Value>
void setEdgeOf(Rect &r, Edge e, Value v) {
  switch (e) {
    case Left:
      r.moveLeft(v);
      break;
    case Top:
      r.moveTop(v);
      break;
    case Width:
      r.setWidth(v);
      break;
    case Height:
      r.setHeight(v);
      break;
  }
}

int pixelOf(const QWidget *w, Edge e) { return edgeOf(w->isWindow() ? w->frameGeometry() : w->geometry(), e); }

float remembered(const QWidget *w, Edge e) {
  const QVariant v = w->property(kTwipsProperty);
  if (v.isValid()) {
    const float tw = float(edgeOf(v.toRectF(), e));
    if (twipsToPixels(tw) == pixelOf(w, e)) return tw;
  }
  return pixelsToTwips(pixelOf(w, e));
}

void remember(QWidget *w, Edge e, float tw) {
  QRectF r = w->property(kTwipsProperty).toRectF();
  setEdgeOf(r, e, tw);
  w->setProperty(kTwipsProperty, r);
}

void setEdge(QWidget *w, Edge e, float tw) {
  if (w->window()->isMinimized()) throw StepFailed();
  if ((e == Width || e == Height) && tw < 0) throw StepFailed();
  if (w->isWindow() && w->isMaximized()) throw StepFailed();
  if (!(std::fabs(tw) <= MaxTwips)) throw StepFailed();
  const int px = twipsToPixels(tw);
  if (w->isWindow()) {
    // Outer bounds: move() places the frame; resize() sizes the client.
    const QRect outer = w->frameGeometry();
    const int frameW = outer.width() - w->width(), frameH = outer.height() - w->height();
    switch (e) {
      case Left:
        w->move(px, outer.y());
        break;
      case Top:
        w->move(outer.x(), px);
        break;
      case Width:
        w->resize(std::max(0, px - frameW), w->height());
        break;
      case Height:
        w->resize(w->width(), std::max(0, px - frameH));
        break;
    }
  } else {
    QRect g = w->geometry();
    setEdgeOf(g, e, px);
    w->setGeometry(g);
  }
  remember(w, e, tw);
}
}  // namespace

float leftTw(const QWidget *w) { return remembered(w, Left); }
float topTw(const QWidget *w) { return remembered(w, Top); }
float widthTw(const QWidget *w) { return remembered(w, Width); }
float heightTw(const QWidget *w) { return remembered(w, Height); }
void setLeftTw(QWidget *w, float v) { setEdge(w, Left, v); }
void setTopTw(QWidget *w, float v) { setEdge(w, Top, v); }
void setWidthTw(QWidget *w, float v) { setEdge(w, Width, v); }
void setHeightTw(QWidget *w, float v) { setEdge(w, Height, v); }

void moveTw(QWidget *w, float left, float top, float width, float height) {
  setEdge(w, Left, left);
  setEdge(w, Top, top);
  setEdge(w, Width, width);
  setEdge(w, Height, height);
}

// ---- Dialog windows -----------------------------------------------------------

void showForward(QWidget *window) {
  window->show();
  window->raise();
  window->activateWindow();
}

// ---- Pending events ---------------------------------------------------------

void DoEvents() { QCoreApplication::processEvents(); }

bool WaitUntilExposed(QWidget *window, int limitMs) {
  // Qt paints a top-level window only once it has handled the window
  // system's expose event; until then every repaint is dropped. That event
  // comes only through the event loop, and no public or private call takes
  // it from the platform without running the loop, which also sends the
  // posted events. So the loop runs, narrowed by its flags: user input
  // stays queued, and timers (X11ExcludeTimers, which the glib and the Unix
  // dispatchers both honour) keep waiting.
  constexpr QEventLoop::ProcessEventsFlags flags =
      QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
  const QDeadlineTimer deadline(limitMs);
  for (bool first = true;; first = false) {
    const QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible()) return false;
    if (handle->isExposed()) return true;
    if (deadline.hasExpired()) return false;
    if (!first) QThread::usleep(500);  // nothing to wait on without a timer: a nap, not a spin
    QCoreApplication::processEvents(flags);
  }
}

// ---- End of the program -----------------------------------------------------
// The default leaves the event loop with status 0 and marks the program as
// ending, so that no window runs its closing steps from then on; main()
// then destroys the windows still loaded, without close events. Code after
// the call still runs up to the event loop, which is why the callers end
// their handler right after it.

namespace {
bool ending = false;
EndProgramHook &endHookSlot() {
  static EndProgramHook hook;
  return hook;
}
}  // namespace

void EndProgram() {
  if (endHookSlot()) {
    endHookSlot()();
    return;
  }
  ending = true;
  QCoreApplication::exit(0);
}

bool programEnding() { return ending; }

EndProgramHook setEndProgramHook(EndProgramHook hook) {
  EndProgramHook previous = std::move(endHookSlot());
  endHookSlot() = std::move(hook);
  return previous;
}

// ---- Skip failing steps -----------------------------------------------------

void runSkippingFailures(std::initializer_list<std::function<void()>> steps) {
  for (const auto &step : steps) {
    try {
      step();
    } catch (const std::exception &) {
      // skipped without a message
    }
  }
}

// ---- Text services ----------------------------------------------------------

int lenientToInt(const QString &text) {
  // The leading numeric part: blanks, a sign, digits, a fraction and an
  // exponent, as far as they go.
  const QByteArray b = text.toLatin1();
  qsizetype i = 0, n = b.size();
  while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  const qsizetype start = i;
  if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
  const qsizetype digitsFrom = i;
  while (i < n && std::isdigit(uchar(b[i]))) ++i;
  if (i < n && b[i] == '.') {
    ++i;
    while (i < n && std::isdigit(uchar(b[i]))) ++i;
  }
  if (i - digitsFrom == 0 || (i - digitsFrom == 1 && b[digitsFrom] == '.')) return 0;
  if (i < n && (b[i] == 'e' || b[i] == 'E')) {
    qsizetype j = i + 1;
    if (j < n && (b[j] == '+' || b[j] == '-')) ++j;
    if (j < n && std::isdigit(uchar(b[j]))) {
      while (j < n && std::isdigit(uchar(b[j]))) ++j;
      i = j;
    }
  }
  const char *first = b.constData() + start + (b[start] == '+' ? 1 : 0);
  const char *last = b.constData() + i;
  double value = 0;
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
    const bool tiny = std::string_view(first, size_t(last - first)).find("e-") != std::string_view::npos ||
                      std::string_view(first, size_t(last - first)).find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : (*first == '-' ? -HUGE_VAL : HUGE_VAL);
  }
  value = std::nearbyint(value);  // the default rounding mode: halves to even
  if (!(value > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  if (value > double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(value);
}

float strictToFloat(const QString &text, float fallback) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const float v = c.toFloat(text.trimmed(), &ok);
  return ok && std::isfinite(v) ? v : fallback;
}

QString floatToText(float value) {
  // The shortest text that reads back as the same float, never in
  // exponent form.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace toolkit
