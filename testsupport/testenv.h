// What every test program shares: a private home for user state, and the
// throwaway MariaDB server of the test run.
#pragma once

#include <cstddef>
#include <string>

namespace korvane::test {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR and KORVANE_REGISTRY_DIR at a fresh temp folder, and
// MYSQL_TCP_PORT at the test server when one runs. The system registry is
// the build tree's own (bin/registry), as for the build's Korvane, with
// Tondra in it. Called by the test mains before anything else; the folder
// is removed at exit.
void isolateUserState();

// For the tests of registration: while one lives, the system registry is
// an empty folder of the test's own, so that lookups see only what the
// test registers.
class EmptySystemRegistry {
public:
  EmptySystemRegistry();
  ~EmptySystemRegistry();
  EmptySystemRegistry(const EmptySystemRegistry &) = delete;
  EmptySystemRegistry &operator=(const EmptySystemRegistry &) = delete;
  // The folder, its components.tsv not yet written.
  const std::string &dir() const { return dir_; }

private:
  std::string dir_;
};

// The temp folder made by isolateUserState().
const std::string &privateHome();

// The test server: 127.0.0.1 on the port the run's server wrote, with an
// account holding every privilege. hasServer() is false when no server was
// started for this run.
struct TestDb {
  static bool hasServer();
  static int port();
  static std::string host() { return "127.0.0.1"; }
  static std::string user();
  static std::string password();
  // Path of the server's unix socket (root access for fault tests).
  static std::string socketPath();
  // Folder of the server (for stopping and starting it in fault tests).
  static std::string dir();

  // Runs statements over a connection of its own (setup and checks);
  // fails the current test with the server's message on error.
  static void exec(const std::string &sql);
  // First column of the first row of a query's result, "" when none.
  static std::string scalar(const std::string &sql);
};

// Bytes of heap the process holds in use now: the allocator's own count
// (AddressSanitizer's in a sanitized build, glibc's mallinfo2 otherwise),
// for tests that check what a piece of code keeps.
size_t heapInUse();

// Folder of the built deliverables (libQuarvo.so, libTondra.so, Korvane).
std::string binDir();
// The project's source folder.
std::string sourceDir();

}  // namespace korvane::test
