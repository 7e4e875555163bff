#include "toolkit/lifetime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <vector>

#include "toolkit/endprogram.h"

namespace toolkit {

namespace {

struct HeldBack {
  QPointer<QObject> context;
  std::function<void()> action;
};

int busyDepth = 0;
bool drainPosted = false;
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

void postDrain();

// Runs from the event loop: destroys the unloaded windows, then runs the
// first held-back action. The next one gets a pass of its own, posted when
// this one's BusyScope ends, so that nothing runs inside anything else.
void drain() {
  drainPosted = false;
  if (busyDepth > 0 || programEnding()) return;  // the end of the busy spell posts again
  destroyUnloadedWindows();
  while (!heldBack().empty()) {
    HeldBack next = std::move(heldBack().front());
    heldBack().pop_front();
    if (!next.context) continue;  // its window went away meanwhile
    BusyScope scope;
    next.action();
    return;
  }
}

void postDrain() {
  if (drainPosted || !QCoreApplication::instance()) return;
  drainPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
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
  if (busyDepth == 0) postDrain();
}

}  // namespace

// ---- Busy, and the held-back actions ---------------------------------------

BusyScope::BusyScope() { ++busyDepth; }

BusyScope::~BusyScope() {
  if (--busyDepth == 0 && (!heldBack().empty() || !unloaded().empty())) postDrain();
}

bool isIdle() { return busyDepth == 0 && heldBack().empty(); }

void whenIdle(QObject *context, std::function<void()> action) {
  if (isIdle()) {
    BusyScope scope;
    action();
    return;
  }
  heldBack().push_back({context, std::move(action)});
  if (busyDepth == 0) postDrain();
}

bool holdBackClose(QWidget *window, QCloseEvent *event) {
  if (programCloses > 0 || isIdle()) return false;
  event->ignore();
  whenIdle(window, [window] { closeByProgram(window); });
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
