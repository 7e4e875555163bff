// The built library file: its dynamic symbol table and the interface
// description it carries, read with the binutils a developer has.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quarvo.h"
#include "testenv.h"

namespace {

// Checks the built library from outside: shell commands dump its symbols and its description
// section, and the text is compared with tables written out below. run() feeds exportedSymbols(),
// which serves both the export list test and the last step of the description test; split() cuts
// description lines into fields that are gathered into Declared records. No bridge function is
// called, so no connection is needed, and the tests share only constants and can run in any order.
// A new export needs an entry in both the name set and the expected descriptions.
const std::string kLibrary = korvane::test::binDir() + "/libQuarvo.so";

// Returns what the command wrote to standard output. A pipe that cannot be opened gives an empty
// string, while a command that exits with an error fails the test but still hands back its output.
std::string run(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  // pclose waits for the command to end, so a file written by objcopy is complete before the
  // caller opens it.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

std::vector<std::string> split(const std::string &line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline yields no part after a final separator: "a\t" would give only "a". The extra empty
  // part keeps the field count right, so a function line with an empty help text still splits into
  // 8.
  if (!line.empty() && line.back() == sep) parts.push_back("");
  return parts;
}

// Defined dynamic symbols, by name, with their nm type letters.
std::vector<std::pair<std::string, std::string>> exportedSymbols() {
  std::vector<std::pair<std::string, std::string>> symbols;
  // Without --defined-only the list would also hold the symbols the library imports, which have no
  // address column and would shift the three fields read below.
  std::istringstream in(run("nm -D --defined-only '" + kLibrary + "'"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    symbols.emplace_back(name, type);
  }
  return symbols;
}

const std::vector<std::string> kLegacy = {"Q_fnConecteaza", "Q_TrimitQuery",  "Q_FreeMe",      "Q_fnClose",
                                          "Q_MyPing",       "Q_AffectedRows", "Q_fnNrRows",    "Q_fnNrFields",
                                          "Q_fnCounter",    "Q_fnFetchRow",   "Q_fnFetchField"};

// Comparing whole sets fails on a missing name and on an extra one alike. A function that lost its
// C linkage shows up as both, since its mangled name replaces the plain one.
TEST(Exports, ExactlyTheTableUndecorated) {
  std::set<std::string> expected(kLegacy.begin(), kLegacy.end());
  expected.insert({"Q_fnFetchRowN", "Q_fnFetchFieldN", "Q_fnLastText", "Q_fnLastError", "Q_fnLastErrorCode", "Q_fnLastKind", "Q_fnLastValue",
                   "Q_fnLastCut", "Q_fnFieldType", "Q_fnFieldFlags", "Q_fnFieldCharset", "Q_fnCancel"});
  std::set<std::string> names;
  for (const auto &[name, type] : exportedSymbols()) {
    // T is a global symbol in the code section; exported data or a weak symbol carries another
    // letter and fails here.
    EXPECT_EQ(type, "T") << name;
    names.insert(name);
  }
  EXPECT_EQ(names, expected);
}

// Q_fnLastKind's numbers are part of the interface: a caller built against
// an older quarvo.h compares with them.
TEST(Exports, KindNumbersAreFixed) {
  // Checked while compiling: a renumbered constant stops this file from building instead of
  // failing at run time.
  static_assert(QUARVO_KIND_NONE == 0 && QUARVO_KIND_VALUE == 1 && QUARVO_KIND_SQL_NULL == 2 &&
                QUARVO_KIND_NO_LENGTHS == 3 && QUARVO_KIND_USE_AFFECTED_ROWS == 4 && QUARVO_KIND_RESULT_NULL == 5 &&
                QUARVO_KIND_ROWS_NULL == 6 && QUARVO_KIND_NO_MORE_ROWS == 7 && QUARVO_KIND_ROW_COUNTER_ERROR == 8 &&
                QUARVO_KIND_DATA_ERROR == 9 && QUARVO_KIND_COLUMN_COUNTER_ERROR == 10);
  static_assert(QUARVO_CANCEL_NOTHING == 0 && QUARVO_CANCEL_STOPPED == 1 && QUARVO_CANCEL_GIVEN_UP == 2 &&
                QUARVO_CANCEL_LOST == -1);
}

// One "function" line of the description together with the "param" lines that follow it; entry is
// the exported symbol behind the described name.
struct Declared {
  std::string name, entry, result, help;
  std::vector<std::string> params;  // "name type direction"
};

TEST(Exports, InterfaceDescriptionMatchesTheExports) {
  const std::string path = testing::TempDir() + "quarvo_typelib.txt";
  // Binary output of a single section is its bare bytes with no ELF headers, so the file can be
  // read as plain text.
  run("objcopy -O binary --only-section=.quarvo_typelib '" + kLibrary + "' '" + path + "'");
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Removed before the first assertion, because a failing ASSERT leaves the test at once and would
  // leave the file behind.
  std::remove(path.c_str());
  ASSERT_FALSE(text.empty()) << "no .quarvo_typelib section";
  ASSERT_EQ(text.back(), '\0');
  // The closing zero byte has to go, or the last line would read "end" plus that byte and match
  // nothing.
  text.pop_back();

  std::vector<std::string> header;
  std::vector<Declared> functions;
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line)) {
    last = line;
    auto f = split(line, '\t');
    if (f[0] == "function") {
      // Must stop the test here, as the fields up to f[7] are indexed next.
      ASSERT_EQ(f.size(), 8u) << line;
      EXPECT_EQ(f[4] + " " + f[5] + " " + f[6], "static stdcall 0") << line;
      functions.push_back({f[1], f[2], f[3], f[7], {}});
    } else if (f[0] == "param") {
      // A param belongs to the function line most recently read; with none read yet, back() on the
      // empty vector would be undefined.
      ASSERT_FALSE(functions.empty());
      ASSERT_EQ(f.size(), 4u) << line;
      functions.back().params.push_back(f[1] + " " + f[2] + " " + f[3]);
    } else if (f[0] != "end") {
      // Lines with an unknown tag land here too, so they fail the header comparison instead of
      // being passed over.
      header.push_back(line);
    }
  }
  // A description that was cut short ends on some other line.
  EXPECT_EQ(last, "end");
  EXPECT_EQ(header, (std::vector<std::string>{
                        "QUARVO-TYPELIB\t1",
                        "library\tQuarvo",
                        "version\t1.0",
                        "lcid\t0x409",
                        "libid\t{F1B9E401-F301-0000-0000-000000000001}",
                        "helpstring\tDLL extensions for libMySQL",
                        "module\tQuarvoFunctions\tlibQuarvo.so",
                    }));

  // Order counts, since entries are compared by index. Help texts must match to the byte,
  // including odd spellings and the space at the end of "Connect to the MySQL Server ".
  const std::vector<Declared> expected = {
      {"fnFetchRow", "Q_fnFetchRow", "void", "Fetch Rows", {"sROutString LPSTR in,out"}},
      {"fnFetchField", "Q_fnFetchField", "void", "Fetch Fields", {"sFOutString LPSTR in,out"}},
      {"fnConnect",
       "Q_fnConecteaza",
       "int",
       "Connect to the MySQL Server ",
       {"Host LPSTR in", "User LPSTR in", "Passwd LPSTR in", "port int in"}},
      {"SendQuery", "Q_TrimitQuery", "int", "Send your Query.", {"MyQuery LPSTR in"}},
      {"fnCounter", "Q_fnCounter", "int", "Counter for row/field read", {"NrR int in", "NrC int in"}},
      {"fnNrFields", "Q_fnNrFields", "int", "Number of fields", {}},
      {"fnNrRows", "Q_fnNrRows", "int", "Number of rows", {}},
      {"fnClose", "Q_fnClose", "int", "Close", {}},
      {"FreeMe", "Q_FreeMe", "void", "Free the memmory", {}},
      {"MyPing", "Q_MyPing", "int", "He's alive ....or not !", {}},
      {"AffectedRows", "Q_AffectedRows", "long", "Don't heart me!", {}},
      {"fnFetchRowN",
       "Q_fnFetchRowN",
       "int",
       "Fetch Rows into a buffer of size bytes",
       {"sROutString LPSTR in,out", "size int in"}},
      {"fnFetchFieldN",
       "Q_fnFetchFieldN",
       "int",
       "Fetch Fields into a buffer of size bytes",
       {"sFOutString LPSTR in,out", "size int in"}},
      {"fnLastText",
       "Q_fnLastText",
       "int",
       "The text last fetched, again",
       {"sTOutString LPSTR in,out", "size int in"}},
      {"fnLastError",
       "Q_fnLastError",
       "int",
       "Why the last logon or query was refused",
       {"sEOutString LPSTR in,out", "size int in"}},
      {"fnLastErrorCode", "Q_fnLastErrorCode", "int", "The number of the last refusal", {}},
      {"fnLastKind", "Q_fnLastKind", "int", "What the last fetch wrote", {}},
      {"fnLastValue",
       "Q_fnLastValue",
       "int",
       "The whole value last fetched, zero bytes included",
       {"sVOutString LPSTR in,out", "size int in"}},
      {"fnLastCut", "Q_fnLastCut", "int", "Was the last value cut at a zero byte", {}},
      {"fnFieldType", "Q_fnFieldType", "int", "The type of a column", {"NrC int in"}},
      {"fnFieldFlags", "Q_fnFieldFlags", "int", "How to read a column", {"NrC int in"}},
      {"fnFieldCharset", "Q_fnFieldCharset", "int", "The character set of a column", {"NrC int in"}},
      {"fnCancel", "Q_fnCancel", "int", "Stop the logon or query under way", {}},
  };
  ASSERT_EQ(functions.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(functions[i].name, expected[i].name);
    EXPECT_EQ(functions[i].entry, expected[i].entry);
    EXPECT_EQ(functions[i].result, expected[i].result);
    EXPECT_EQ(functions[i].help, expected[i].help);
    EXPECT_EQ(functions[i].params, expected[i].params);
  }

  // The description and the library's symbol table name the same entry
  // points, each once.
  std::set<std::string> exported, declared;
  for (const auto &[name, type] : exportedSymbols()) exported.insert(name);
  for (const auto &f : functions) {
    EXPECT_TRUE(exported.count(f.entry)) << f.entry << " is declared but not exported";
    // insert reports false for a name already present; the set alone would swallow the duplicate.
    EXPECT_TRUE(declared.insert(f.entry).second) << f.entry << " is declared twice";
  }
  for (const auto &name : exported) EXPECT_TRUE(declared.count(name)) << name << " is exported but not described";
}

}  // namespace
