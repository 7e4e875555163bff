#include <gtest/gtest.h>

#include "testenv.h"
#include "toolkit/application.h"

// The explorer's widgets tests: user state isolated first, then the
// program's own application object (offscreen unless the test run says
// otherwise), so that user actions run from the gate as in the program.
int main(int argc, char **argv) {
  korvane::test::isolateUserState();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  toolkit::Application app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
