// Module1: the connection variables at start and TrimAtNul; the statements
// the explorer composes.
#include <gtest/gtest.h>

#include "state/module1.h"

namespace {

// Checks the module's starting values, its cut at the first NUL and the exact bytes of the
// composed statements, all without a server. The cases are plain tables of input and expected
// output. This helper takes a length because a literal with NULs inside would otherwise end at the
// first one.
QString text(const char *bytes, size_t n) { return QString::fromLatin1(bytes, qsizetype(n)); }

// These variables are shared by the whole process, so the test holds only while nothing before it
// in the same run has connected.
TEST(Module1, ConnectionVariablesStartCleared) {
  EXPECT_TRUE(Module1::CurrentHost.isEmpty());
  EXPECT_EQ(Module1::ConnectResult, 0);
  EXPECT_FALSE(Module1::IsConnected);
}

TEST(Module1, TrimAtNulKeepsWhatPrecedesTheFirstNul) {
  struct Case {
    QString in, out;
  };
  // Only a NUL cuts: trailing spaces stay when there is none, and of several NULs the first one
  // counts.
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

// What reaches the server for a name is always that name: the statements
// the explorer composes, byte for byte.
TEST(Statements, NamesAreSentAsQuotedIdentifiers) {
  struct Case {
    QString name;
    const char *use, *select;
  };
  // A backtick in a name is doubled, so two become four, six with the enclosing pair. Quotes,
  // backslashes and semicolons need no change between backticks.
  const Case cases[] = {
      {"shop", "USE `shop`;", "SELECT * FROM `shop`;"},
      {"a`b", "USE `a``b`;", "SELECT * FROM `a``b`;"},
      {"``", "USE ``````;", "SELECT * FROM ``````;"},
      {"x`; DROP DATABASE y; --", "USE `x``; DROP DATABASE y; --`;", "SELECT * FROM `x``; DROP DATABASE y; --`;"},
      {"with space", "USE `with space`;", "SELECT * FROM `with space`;"},
      {"it's \"q\" \\", "USE `it's \"q\" \\`;", "SELECT * FROM `it's \"q\" \\`;"},
      {QString::fromUtf8("Zürich€"), "USE `Z\xc3\xbcrich\xe2\x82\xac`;", "SELECT * FROM `Z\xc3\xbcrich\xe2\x82\xac`;"},
      {"", "USE ``;", "SELECT * FROM ``;"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Statements::Use(c.name), QByteArray(c.use)) << c.name.toStdString();
    EXPECT_EQ(Statements::SelectAll(c.name), QByteArray(c.select)) << c.name.toStdString();
  }
  EXPECT_STREQ(Statements::ShowDatabases, "show databases;");
  EXPECT_STREQ(Statements::ShowTables, "show tables;");
}

}  // namespace
