// The gate: the one object that holds the user's waiting actions and runs
// them (what runs when: lifetime.h).
//
// It counts what keeps the program busy (BusyScope: an action, a fill, a
// modal box) and the event deliveries under way (Application::notify).
// Its run starts only from the event loop, with nothing busy and no
// delivery under way, and never inside itself: an action, or anything
// delivered while one runs, only queues. Unloaded windows go with
// deleteLater, so that no window is destroyed while its own code is on
// the stack.
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace toolkit {

class Gate {
public:
  static Gate &instance();

  // Queues `action`; it is dropped when `context` is destroyed or its
  // actions are dropped first. Run at once when no delivery is under way
  // and nothing is busy (code that no event started, such as a test's).
  void hold(QObject *context, std::function<void()> action);
  // Runs the waiting actions one after another while nothing is busy.
  // Does nothing when busy, inside a delivery, or inside its own run.
  void run();
  void dropActionsOf(const QObject *context);
  // A window unloaded: destroyed with deleteLater, once the code that
  // unloaded it has returned to the event loop.
  void destroyLater(QWidget *window);
  // What waits for its deferred delete destroyed now: at the end of the
  // program, or when a test starts afresh. No run starts meanwhile.
  void destroyUnloadedNow();

  // Before a modal box of the program appears: the input the user made
  // before it, still on its way, is delivered now, while the windows
  // take it; its actions queue behind the running one and run after the
  // box is answered. What the user does while the box is up is withheld
  // from the other windows, as on every desktop. Only when called from an
  // action's own code with no other work (a fill) under way; the pending
  // events of the program run with the input.
  void deliverInputMadeSoFar();

  // While `box` (the wait box, waitbox.h) is up: the user's input aimed at
  // the other windows is held here instead of reaching them, and delivered
  // in its order once nothing is busy any more. Qt's modality would drop
  // it, and with it input made before the box appeared that was still on
  // its way. nullptr: the box is gone.
  void holdInputBeside(QWidget *box);
  // For Application::notify: true when `event` was held.
  bool holdInput(QObject *receiver, QEvent *event);

  void enterBusy() { ++busy_; }
  void leaveBusy();
  bool busy() const { return busy_ > 0; }
  bool idle() const { return busy_ == 0 && waiting_.empty() && heldInput_.empty(); }

  void enterDelivery() { ++deliveries_; }
  void leaveDelivery();
  int deliveries() const { return deliveries_; }

private:
  Gate() = default;
  struct Held {
    QPointer<QObject> context;
    std::function<void()> action;
  };
  struct HeldInput {
    QPointer<QObject> receiver;                     // the window it was aimed at
    std::function<std::unique_ptr<QEvent>()> make;  // the event, made afresh for its delivery
  };
  void postWakeUp();

  std::deque<Held> waiting_;
  std::deque<HeldInput> heldInput_;
  QPointer<QWidget> inputBox_;
  int busy_ = 0;
  int deliveries_ = 0;
  bool running_ = false;
  bool wakeUpPosted_ = false;
};

}  // namespace toolkit
