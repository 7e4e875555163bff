/*
 * Points the process's environment at a temp home and runs setup SQL on the test server.
 * isolateUserState() fills the one home slot that privateHome() and EmptySystemRegistry read, so
 * it has to run before them. TestDb finds the server through a folder named in the environment,
 * and exec() and scalar() share one admin connection, so session state set by one call lasts into
 * the next until a reconnect.
 */
#include "testenv.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace fs = std::filesystem;

namespace korvane::test {
namespace {

std::string envOr(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  // A variable set to the empty string counts as unset: KORVANE_BIN_DIR="" gives ".".
  return v && *v ? v : fallback;
}

std::string &homeSlot() {
  static std::string home;
  return home;
}

void removeHome() {
  std::error_code ec;
  if (!homeSlot().empty()) fs::remove_all(homeSlot(), ec);
}

// One connection for setup statements, opened on first use.
MYSQL *adminLink() {
  static MYSQL *link = nullptr;
  // The ping notices a server stopped or restarted between calls; a dead handle is then closed and
  // replaced.
  if (link && mysql_ping(link) == 0) return link;
  if (link) mysql_close(link);
  link = mysql_init(nullptr);
  unsigned int timeout = 10;
  mysql_optionsv(link, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  if (!mysql_real_connect(link, TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(), nullptr,
                          TestDb::port(), nullptr, CLIENT_MULTI_STATEMENTS)) {
    // Copied before the close, since mysql_error() points into the handle.
    std::string msg = mysql_error(link);
    mysql_close(link);
    link = nullptr;
    throw std::runtime_error("test server: " + msg);
  }
  return link;
}

}  // namespace

void isolateUserState() {
  if (!homeSlot().empty()) return;
  std::string tmpl = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so tmpl then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  homeSlot() = tmpl;
  // homeSlot()'s static was built by the call above, before this registration, so it is destroyed
  // only after removeHome() has run.
  std::atexit(removeHome);
  const fs::path home = tmpl;
  for (const char *sub : {"config", "data", "cache", "runtime", "registry"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", tmpl.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("KORVANE_REGISTRY_DIR", (home / "registry").c_str(), 1);
  unsetenv("KORVANE_SYSTEM_REGISTRY_DIR");
  if (TestDb::hasServer()) setenv("MYSQL_TCP_PORT", std::to_string(TestDb::port()).c_str(), 1);
}

const std::string &privateHome() { return homeSlot(); }

// Needs isolateUserState() first: with an empty home the path is relative, and remove_all() would
// act on the working directory. Instances share one folder, so only one may live at a time.
EmptySystemRegistry::EmptySystemRegistry() : dir_((fs::path(privateHome()) / "system-registry").string()) {
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  setenv("KORVANE_SYSTEM_REGISTRY_DIR", dir_.c_str(), 1);
}

EmptySystemRegistry::~EmptySystemRegistry() {
  unsetenv("KORVANE_SYSTEM_REGISTRY_DIR");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string TestDb::dir() { return envOr("KORVANE_TESTDB_DIR", ""); }

bool TestDb::hasServer() { return !dir().empty() && fs::exists(fs::path(dir()) / "port"); }

int TestDb::port() {
  std::ifstream in(fs::path(dir()) / "port");
  // Stays 0 when the file cannot be read.
  int port = 0;
  in >> port;
  return port;
}

std::string TestDb::user() { return envOr("KORVANE_TEST_USER", "korvane_test"); }
std::string TestDb::password() { return envOr("KORVANE_TEST_PASSWORD", "korvane-test-pw"); }
std::string TestDb::socketPath() { return (fs::path(dir()) / "mysqld.sock").string(); }

void TestDb::exec(const std::string &sql) {
  MYSQL *link = adminLink();
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << "setup statement failed: " << mysql_error(link) << "\n  " << sql.substr(0, 200);
    return;
  }
  // Drain every result of a multi-statement text; a later statement's
  // failure is reported here.
  for (int status = 0; status == 0;) {
    if (MYSQL_RES *r = mysql_store_result(link)) mysql_free_result(r);
    // Returns 0 while another result follows, -1 after the last, and a positive value on error;
    // the latter two end the loop.
    status = mysql_next_result(link);
    if (status > 0) ADD_FAILURE() << "setup statement failed: " << mysql_error(link);
  }
}

// Reads one result only, so pass a single statement; an unread second result would block the
// shared connection's next query.
std::string TestDb::scalar(const std::string &sql) {
  MYSQL *link = adminLink();
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << "query failed: " << mysql_error(link);
    return {};
  }
  std::string value;
  if (MYSQL_RES *r = mysql_store_result(link)) {
    // A SQL NULL arrives as a null pointer and gives "", just like no row.
    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) value = row[0];
    mysql_free_result(r);
  }
  return value;
}

std::string binDir() { return envOr("KORVANE_BIN_DIR", "."); }
std::string sourceDir() { return envOr("KORVANE_SOURCE_DIR", "."); }

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  // uordblks leaves out blocks that malloc took directly from mmap; hblkhd adds them, so large
  // buffers count too.
  return m.uordblks + m.hblkhd;
#endif
}

}  // namespace korvane::test
