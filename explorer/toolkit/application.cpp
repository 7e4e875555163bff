#include "toolkit/application.h"

#include "toolkit/gate.h"

namespace toolkit {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
  Gate &gate = Gate::instance();
  if (gate.holdInput(receiver, event)) return true;  // under the wait box: delivered after
  gate.enterDelivery();
  const bool handled = QApplication::notify(receiver, event);
  gate.leaveDelivery();  // the last one returning runs what waits
  return handled;
}

}  // namespace toolkit
