// Korvane: loads and shows the main window; nothing else happens at start.
#include <quarvo.h>

#include <QApplication>

#include "forms/frmMain.h"
#include "state/module1.h"
#include "toolkit/toolkit.h"
#include "toolkit/waitbox.h"

// The ten bridge functions the explorer binds by name. Taking their
// addresses here makes the loader resolve every one of them before main()
// runs, whichever of them the windows happen to call: a library without
// one of them stops the program before it shows anything.
[[gnu::used]] static void (*const bridgeImports[])() = {
    reinterpret_cast<void (*)()>(&Q_fnFetchField), reinterpret_cast<void (*)()>(&Q_fnCounter),
    reinterpret_cast<void (*)()>(&Q_fnNrFields),   reinterpret_cast<void (*)()>(&Q_fnFetchRow),
    reinterpret_cast<void (*)()>(&Q_fnConecteaza), reinterpret_cast<void (*)()>(&Q_fnNrRows),
    reinterpret_cast<void (*)()>(&Q_fnClose),      reinterpret_cast<void (*)()>(&Q_FreeMe),
    reinterpret_cast<void (*)()>(&Q_TrimitQuery),  reinterpret_cast<void (*)()>(&Q_MyPing),
};

int main(int argc, char **argv) {
  toolkit::UseOneHeap();  // before Qt starts any thread
  toolkit::Application app(argc, argv);
  QApplication::setApplicationName(toolkit::ApplicationTitle);
  (new frmMain)->show();
  const int status = app.exec();
  // Windows still loaded here (all of them after Exit, the main window
  // after a close) are destroyed without their closing steps, and so are
  // the unloaded ones that were still waiting to be.
  while (toolkit::loadedWindowCount() > 0) delete toolkit::loadedWindow(toolkit::loadedWindowCount() - 1);
  toolkit::destroyUnloadedWindows();
  Module1::LastLogon.clear();  // the password kept for Reconnect goes with the program
  return status;
}
