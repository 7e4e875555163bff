#include "toolkit/gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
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

// What makes `event` again, to deliver later. A mouse or a wheel event is
// made afresh only then, from its values: such an event shares its point
// with the pointing device until the device's next event is made, which
// overwrites the point's global position and state (a release kept under
// the box would take the place of the next click, and land off its item).
// Made just before it is sent, nothing is made between. (A device gone
// meanwhile, unplugged, leaves the event to the primary one.)
std::function<std::unique_ptr<QEvent>()> remake(const QEvent *event) {
  const auto deviceOf = [](const QPointerEvent *e) { return QPointer<const QPointingDevice>(e->pointingDevice()); };
  const auto still = [](const QPointer<const QPointingDevice> &device) {
    return device ? device.data() : QPointingDevice::primaryPointingDevice();
  };
  if (const auto *m = dynamic_cast<const QMouseEvent *>(event)) {
    return [type = m->type(), position = m->position(), scene = m->scenePosition(), global = m->globalPosition(),
            button = m->button(), buttons = m->buttons(), modifiers = m->modifiers(), device = deviceOf(m), still,
            timestamp = m->timestamp()] {
      auto made =
          std::make_unique<QMouseEvent>(type, position, scene, global, button, buttons, modifiers, still(device));
      made->setTimestamp(timestamp);
      return std::unique_ptr<QEvent>(std::move(made));
    };
  }
  if (const auto *w = dynamic_cast<const QWheelEvent *>(event)) {
    return [position = w->position(), global = w->globalPosition(), pixels = w->pixelDelta(), angle = w->angleDelta(),
            buttons = w->buttons(), modifiers = w->modifiers(), phase = w->phase(), inverted = w->inverted(),
            source = w->source(), device = deviceOf(w), still, timestamp = w->timestamp()] {
      auto made = std::make_unique<QWheelEvent>(position, global, pixels, angle, buttons, modifiers, phase, inverted,
                                                source, still(device));
      made->setTimestamp(timestamp);
      return std::unique_ptr<QEvent>(std::move(made));
    };
  }
  // Keys and closes hold no points: a clone stays as it was.
  std::shared_ptr<const QEvent> kept(event->clone());
  return [kept] { return std::unique_ptr<QEvent>(kept->clone()); };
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
      if (next.receiver) QCoreApplication::sendEvent(next.receiver, next.make().get());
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
  heldInput_.push_back({receiver, remake(event)});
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
