#include "toolkit/gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "toolkit/endprogram.h"

namespace toolkit {

namespace {

// Set for as long as it lives; what was set before comes back after.
struct Raised {
  bool &flag;
  bool before;
  explicit Raised(bool &f) : flag(f), before(f) { flag = true; }
  ~Raised() { flag = before; }
};

// A copy of `event` to deliver later. A mouse or wheel event is made
// afresh: a clone shares its touch points with the pointing device, whose
// next input moves them.
std::unique_ptr<QEvent> copyOfInput(const QEvent *event) {
  std::unique_ptr<QInputEvent> copy;
  if (const auto *m = dynamic_cast<const QMouseEvent *>(event)) {
    copy = std::make_unique<QMouseEvent>(m->type(), m->position(), m->scenePosition(), m->globalPosition(), m->button(),
                                         m->buttons(), m->modifiers(), m->pointingDevice());
  } else if (const auto *w = dynamic_cast<const QWheelEvent *>(event)) {
    copy = std::make_unique<QWheelEvent>(w->position(), w->globalPosition(), w->pixelDelta(), w->angleDelta(), w->buttons(),
                                         w->modifiers(), w->phase(), w->inverted(), w->source(), w->pointingDevice());
  } else {
    return std::unique_ptr<QEvent>(event->clone());
  }
  copy->setTimestamp(static_cast<const QInputEvent *>(event)->timestamp());
  return copy;
}

}  // namespace

Gate &Gate::instance() {
  static Gate gate;
  return gate;
}

void Gate::hold(QObject *context, std::function<void()> action) {
  waiting_.push_back({context, std::move(action)});
  if (deliveries_ == 0) run();  // no handler below: nothing to wait for
  if (!waiting_.empty() && busy_ == 0) postWakeUp();
}

void Gate::run() {
  // Only from the event loop itself: never inside a delivery, a modal loop,
  // an action or another run.
  if (running_ || busy_ > 0 || deliveries_ > 0 || programEnding()) return;
  const Raised running(running_);
  while (busy_ == 0 && !programEnding()) {
    if (!waiting_.empty()) {
      Held next = std::move(waiting_.front());
      waiting_.pop_front();
      if (!next.context) continue;  // its window went away meanwhile
      enterBusy();
      next.action();
      --busy_;
    } else if (!heldInput_.empty()) {
      // Input held under the wait box, one event at a time, each after
      // the actions of the one before: as the window system delivers it.
      // Sent to the window it was aimed at, which hands it on as it does
      // the window system's (a close asks the widget as one through the
      // frame does: holdBackClose takes it to the gate).
      HeldInput next = std::move(heldInput_.front());
      heldInput_.pop_front();
      if (next.receiver) QCoreApplication::sendEvent(next.receiver, next.event.get());
    } else {
      break;
    }
  }
}

void Gate::holdInputBeside(QWidget *box) { inputBox_ = box; }

bool Gate::holdInput(QObject *receiver, QEvent *event) {
  // The window system's input reaches a window first (a QWindow), which
  // hands it on to its widgets.
  if (!inputBox_ || !event->spontaneous() || !receiver->isWindowType()) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Close:
    break;
  default:
    return false;
  }
  if (receiver == inputBox_->windowHandle()) return false;  // the box's own: Cancel, Escape, its frame
  heldInput_.push_back({receiver, copyOfInput(event)});
  if (event->type() == QEvent::Close) event->ignore();  // the window stays until the close is delivered
  if (event->type() == QEvent::MouseButtonPress) {  // the box stays in front, as a modal one does
    inputBox_->raise();
    inputBox_->activateWindow();
  }
  return true;
}

void Gate::dropActionsOf(const QObject *context) {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [context](const Held &h) { return h.context == context; }),
                 waiting_.end());
}

void Gate::destroyLater(QWidget *window) { window->deleteLater(); }

void Gate::destroyUnloadedNow() {
  // The deliveries of the destructors must not start a run.
  const Raised running(running_);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Gate::deliverInputMadeSoFar() {
  // Only from an action's own code, with no other work under way: a fill
  // keeps input away until it is over.
  if (running_ && busy_ == 1) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Gate::leaveBusy() {
  if (--busy_ == 0 && !(waiting_.empty() && heldInput_.empty())) postWakeUp();
}

void Gate::leaveDelivery() {
  if (--deliveries_ == 0) run();
}

// Makes sure the event loop comes round to the queue, also when no input
// follows: the wake-up's delivery runs it when it returns.
void Gate::postWakeUp() {
  if (wakeUpPosted_ || !QCoreApplication::instance()) return;
  wakeUpPosted_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this] {
        wakeUpPosted_ = false;
        run();  // under the program's Application: once this delivery has returned
      },
      Qt::QueuedConnection);
}

}  // namespace toolkit
