// The real end of the program: the event loop is left at once with status
// 0, and the main window's closing steps no longer run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "forms/frmMain.h"
#include "toolkit/toolkit.h"

TEST(EndProgram, LeavesTheEventLoopWithoutClosingSteps) {
  frmMain w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTimer::singleShot(0, [] { toolkit::EndProgram(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(toolkit::programEnding());
  w.close();
  EXPECT_EQ(toolkit::GetSetting("Settings", "ViewMode", "<missing>"), "<missing>");
  EXPECT_EQ(toolkit::GetSetting("Settings", "MainLeft", "<missing>"), "<missing>");
}
