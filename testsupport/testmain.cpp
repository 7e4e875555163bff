/*
 * Isolates user state before GoogleTest starts, then returns its result.
 */
#include <gtest/gtest.h>

#include "testenv.h"

int main(int argc, char **argv) {
  korvane::test::isolateUserState();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
