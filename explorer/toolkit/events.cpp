#include "toolkit/events.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace toolkit {

// The user's input stays queued meanwhile: a key or a click that arrives
// during the pass is delivered once the work that asked for the pass is
// over, in the order the user made it, and its action runs then through
// the gate (lifetime.h). Delivered now, the keys typed after a Ctrl+F
// would reach whatever had the focus before the find bar opened.
void DoEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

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
