/*
 * Tracks nested event deliveries in one counter shared by notify() and the free functions below.
 */
#include "toolkit/application.h"

#include "toolkit/lifetime.h"

namespace toolkit {

namespace {
int depth = 0;
}  // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
  ++depth;
  const bool handled = QApplication::notify(receiver, event);
  // A handler that runs a nested event loop keeps depth above 0.
  if (--depth == 0) runWaitingActions();
  return handled;
}

int eventDeliveryDepth() { return depth; }

bool deliveriesTracked() { return qobject_cast<Application *>(QCoreApplication::instance()) != nullptr; }

}  // namespace toolkit
