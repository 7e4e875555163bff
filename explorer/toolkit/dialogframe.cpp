/*
 * Brings a window forward, including one already shown but covered.
 */
#include "toolkit/dialogframe.h"

namespace toolkit {

void showForward(QWidget *window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace toolkit
