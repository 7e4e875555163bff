#include "toolkit/gate.h"

#include <QCoreApplication>
#include <QWidget>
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
  while (!waiting_.empty() && busy_ == 0 && !programEnding()) {
    Held next = std::move(waiting_.front());
    waiting_.pop_front();
    if (!next.context) continue;  // its window went away meanwhile
    enterBusy();
    next.action();
    --busy_;
  }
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
  if (--busy_ == 0 && !waiting_.empty()) postWakeUp();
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
