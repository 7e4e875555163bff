/*
 * Keeps the list of loaded windows and turns a user's close into a gate action. Such a close is
 * refused at first and queued; when the gate runs it, closeByProgram closes the window again, and
 * the raised count lets it through. Unloading takes the window off the list at once, while its
 * deletion waits for the event loop.
 */
#include "toolkit/lifetime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "toolkit/gate.h"

namespace toolkit {

namespace {

// A count, so that a close made inside another's handler leaves the outer one marked.
int programCloses = 0;  // closes of the program's own under way

std::vector<QWidget *> &loaded() {
  static std::vector<QWidget *> windows;
  return windows;
}

// Runs again on the destroyed signal after an unload and then finds nothing; the pointer is only
// compared.
void forget(QWidget *window) {
  auto &v = loaded();
  v.erase(std::remove(v.begin(), v.end(), window), v.end());
}

// Off the loaded-window list at once, its held-back actions dropped,
// destroyed once the code that unloaded it has returned.
void destroyWhenIdle(QWidget *window) {
  forget(window);
  Gate::instance().dropActionsOf(window);
  Gate::instance().destroyLater(window);
}

}  // namespace

// ---- Busy, and the held-back actions ---------------------------------------

BusyScope::BusyScope() { Gate::instance().enterBusy(); }

BusyScope::~BusyScope() { Gate::instance().leaveBusy(); }

bool isIdle() { return Gate::instance().idle(); }

void userAction(QObject *context, std::function<void()> action) { Gate::instance().hold(context, std::move(action)); }

void runWaitingActions() { Gate::instance().run(); }

bool holdBackClose(QWidget *window, QCloseEvent *event) {
  if (programCloses > 0) return false;
  if (!event->spontaneous() && isIdle()) return false;  // the program's own code, with nothing running
  event->ignore();
  // With the window as context, the gate drops this action if the window is destroyed first.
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
  // If the close handler was unloadOnClose, this is a second pass: nothing is left to erase, and
  // deleteLater still deletes once.
  if (closeByProgram(window)) destroyWhenIdle(window);
}

void unloadOnClose(QWidget *window, QCloseEvent *event) {
  if (holdBackClose(window, event)) return;
  event->accept();
  destroyWhenIdle(window);
}

void destroyUnloadedWindows() { Gate::instance().destroyUnloadedNow(); }

}  // namespace toolkit
