// Module1: the connection variables at start and TrimAtNul.
#include <gtest/gtest.h>

#include "state/module1.h"

namespace {

QString text(const char *bytes, size_t n) { return QString::fromLatin1(bytes, qsizetype(n)); }

TEST(Module1, ConnectionVariablesStartCleared) {
  EXPECT_TRUE(Module1::CurrentHost.isEmpty());
  EXPECT_EQ(Module1::ConnectResult, 0);
  EXPECT_FALSE(Module1::IsConnected);
}

TEST(Module1, TrimAtNulKeepsWhatPrecedesTheFirstNul) {
  struct Case {
    QString in, out;
  };
  const Case cases[] = {
      {"no nul here ", "no nul here "},
      {"", ""},
      {text("\0abc", 4), ""},
      {text("ab\0cd\0ef", 8), "ab"},
      {text("abc\0", 4), "abc"},
      {text("ab\0   ", 6), "ab"},
      {QString::fromUtf8("Zürich") + QChar(0) + "x", QString::fromUtf8("Zürich")},
  };
  for (const Case &c : cases) EXPECT_EQ(Module1::TrimAtNul(c.in), c.out) << c.in.toStdString();
}

}  // namespace
