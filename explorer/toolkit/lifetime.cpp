#include "toolkit/lifetime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/endprogram.h"

namespace toolkit {

namespace {

struct HeldBack {
  QPointer<QObject> context;
  std::function<void()> action;
};

int busyDepth = 0;
bool wakeUpPosted = false;
int programCloses = 0;  // closes of the program's own under way

std::deque<HeldBack> &heldBack() {
  static std::deque<HeldBack> queue;
  return queue;
}

std::vector<QWidget *> &loaded() {
  static std::vector<QWidget *> windows;
  return windows;
}

// Unloaded windows that wait to be destroyed.
std::vector<QPointer<QWidget>> &unloaded() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

void postWakeUp();

// Runs from the event loop when the gate's own wake-up is delivered. With
// an Application the wake-up's delivery runs the queue when it returns;
// under another application object the wake-up runs it.
void wakeUp() {
  wakeUpPosted = false;
  if (!deliveriesTracked()) runWaitingActions();
}

// Makes sure the event loop comes round to the queue, also when no input
// follows.
void postWakeUp() {
  if (wakeUpPosted || !QCoreApplication::instance()) return;
  wakeUpPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &wakeUp, Qt::QueuedConnection);
}

void dropActionsOf(const QObject *context) {
  auto &q = heldBack();
  q.erase(std::remove_if(q.begin(), q.end(), [context](const HeldBack &h) { return h.context == context; }), q.end());
}

void forget(QWidget *window) {
  auto &v = loaded();
  v.erase(std::remove(v.begin(), v.end(), window), v.end());
}

// Off the loaded-window list at once, its held-back actions dropped,
// destroyed from the event loop when nothing runs.
void destroyWhenIdle(QWidget *window) {
  forget(window);
  dropActionsOf(window);
  auto &v = unloaded();
  if (std::find(v.begin(), v.end(), window) == v.end()) v.emplace_back(window);
  if (busyDepth == 0) postWakeUp();
}

}  // namespace

// ---- Busy, and the held-back actions ---------------------------------------

BusyScope::BusyScope() { ++busyDepth; }

BusyScope::~BusyScope() {
  if (--busyDepth == 0 && (!heldBack().empty() || !unloaded().empty())) postWakeUp();
}

bool isIdle() { return busyDepth == 0 && heldBack().empty(); }

void userAction(QObject *context, std::function<void()> action) {
  if (isIdle() && eventDeliveryDepth() == 0) {  // no handler below: nothing to wait for
    BusyScope scope;
    action();
    return;
  }
  heldBack().push_back({context, std::move(action)});
  if (busyDepth == 0) postWakeUp();
}

void runWaitingActions() {
  // Only from the event loop itself: never inside a delivery, a modal loop
  // or another action.
  if (busyDepth > 0 || programEnding() || (deliveriesTracked() && eventDeliveryDepth() > 0)) return;
  while (!heldBack().empty() && busyDepth == 0 && !programEnding()) {
    destroyUnloadedWindows();  // what the action before unloaded: its code has returned
    HeldBack next = std::move(heldBack().front());
    heldBack().pop_front();
    if (!next.context) continue;  // its window went away meanwhile
    BusyScope scope;
    next.action();
  }
  destroyUnloadedWindows();
}

bool holdBackClose(QWidget *window, QCloseEvent *event) {
  if (programCloses > 0) return false;
  if (!event->spontaneous() && isIdle()) return false;  // the program's own code, with nothing running
  event->ignore();
  userAction(window, [window] { closeByProgram(window); });
  return true;
}

bool closeByProgram(QWidget *window) {
  ++programCloses;
  const bool closed = window->close();
  --programCloses;
  return closed;
}

// ---- Loaded windows ---------------------------------------------------------

void registerLoadedWindow(QWidget *window) {
  if (!window || isLoaded(window)) return;
  loaded().push_back(window);
  QObject::connect(window, &QObject::destroyed, [window] { forget(window); });
}

int loadedWindowCount() { return int(loaded().size()); }

QWidget *loadedWindow(int index) {
  return index >= 0 && index < loadedWindowCount() ? loaded()[size_t(index)] : nullptr;
}

bool isLoaded(const QWidget *window) {
  return window && std::find(loaded().begin(), loaded().end(), window) != loaded().end();
}

void unloadWindow(QWidget *window) {
  if (closeByProgram(window)) destroyWhenIdle(window);
}

void unloadOnClose(QWidget *window, QCloseEvent *event) {
  if (holdBackClose(window, event)) return;
  event->accept();
  destroyWhenIdle(window);
}

void destroyUnloadedWindows() {
  std::vector<QPointer<QWidget>> windows;
  windows.swap(unloaded());
  for (const QPointer<QWidget> &w : windows) delete w.data();
}

}  // namespace toolkit
