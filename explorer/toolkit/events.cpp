#include "toolkit/events.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace toolkit {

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

}  // namespace toolkit
