#include <gtest/gtest.h>

#include <QApplication>

#include "testenv.h"

// Widgets tests: user state isolated first, then one QApplication for the
// whole program (offscreen unless the test run says otherwise).
int main(int argc, char **argv) {
  korvane::test::isolateUserState();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
