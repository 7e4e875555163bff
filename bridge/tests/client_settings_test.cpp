// Connecting as the standard clients do: the option files and their groups,
// TLS whenever the server offers it, the server's certificate verified when
// the files ask for it, and a connect timeout. Against the run's two
// servers: the plain one and the one that offers TLS (testdb.sh setup-tls).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "bridge_fixture.h"
#include "testenv.h"

using korvane::test::TestDb;
using namespace quarvo_test;
using testing::HasSubstr;

namespace {

// The run's server that offers TLS, with the certificates made for it.
struct TlsDb {
  static std::string dir() {
    const char *d = std::getenv("KORVANE_TLSDB_DIR");
    return d ? d : "";
  }
  static bool hasServer() { return !dir().empty() && std::filesystem::exists(dir() + "/port"); }
  static int32_t port() {
    int32_t port = 0;
    std::ifstream(dir() + "/port") >> port;
    return port;
  }
  // ca.pem signed the server's certificate, other-ca.pem did not.
  static std::string file(const std::string &name) { return dir() + "/tls/" + name; }
  // An account created REQUIRE SSL, with the test account's password.
  static std::string requiringUser() { return TestDb::user() + "_tls"; }
};

// The client library takes MYSQL_TCP_PORT once, when it starts. The test
// mains point it at the plain server; here it is unset before any
// connection, with the variables that add option files outside the
// test's own home.
class ClientEnvironment : public testing::Environment {
  void SetUp() override {
    unsetenv("MYSQL_TCP_PORT");
    unsetenv("MARIADB_HOME");
    unsetenv("MYSQL_HOME");
  }
};
[[maybe_unused]] testing::Environment *const kEnvironment = testing::AddGlobalTestEnvironment(new ClientEnvironment);

// ~/.my.cnf in the test's home, for as long as the object lives.
class OptionFile {
public:
  explicit OptionFile(const std::string &text) : path_(korvane::test::privateHome() + "/.my.cnf") {
    std::ofstream(path_) << text;
  }
  ~OptionFile() { std::filesystem::remove(path_); }

private:
  std::string path_;
};

// A host that takes connections and never says a word: a socket on
// 127.0.0.1 that listens and accepts nothing (the kernel completes the
// TCP handshakes). Closing it resets the connections still waiting.
class SilentListener {
public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { stop(); }
  int32_t port() const { return port_; }
  void stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
  int32_t port_ = 0;
};

int32_t logOn(const std::string &user, int32_t port, const std::string &host = TestDb::host()) {
  return Q_fnConecteaza(host.c_str(), user.c_str(), TestDb::password().c_str(), port);
}

// The session's cipher, as the server sees it; empty on a plain link.
std::string sessionCipher() {
  send("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(1, 1);
  EXPECT_EQ(fetchRow(), "Ssl_cipher");
  Q_fnCounter(1, 2);
  const std::string cipher = fetchRow();
  Q_FreeMe();
  return cipher;
}

int32_t serverPort() { return std::atoi(scalar("SELECT @@port").c_str()); }

class ClientSettingsTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(TestDb::hasServer()) << "no test server";
    ASSERT_TRUE(TlsDb::hasServer()) << "no TLS test server";
    ASSERT_EQ(std::getenv("MYSQL_TCP_PORT"), nullptr);
  }
  void TearDown() override {
    Q_FreeMe();
    Q_fnClose();
  }
};

TEST_F(ClientSettingsTest, EncryptedWheneverTheServerOffersTls) {
  const struct {
    const char *what;
    std::string user;
    int32_t port;
    bool encrypted;
  } cases[] = {
      {"account that requires TLS", TlsDb::requiringUser(), TlsDb::port(), true},
      {"plain account on the TLS server", TestDb::user(), TlsDb::port(), true},
      {"server without TLS", TestDb::user(), TestDb::port(), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      ASSERT_EQ(logOn(c.user, c.port), 1) << lastError();
      EXPECT_EQ(lastError(), "");
      EXPECT_EQ(serverPort(), c.port);
      EXPECT_EQ(!sessionCipher().empty(), c.encrypted);
    }();
    Q_fnClose();
  }
}

// Port 0 takes the port of the option files, from any of the groups the
// bridge reads; nothing in the environment names one.
TEST_F(ClientSettingsTest, PortZeroTakesTheOptionFilesPort) {
  for (const char *group : {"client", "client-server", "client-mariadb", "korvane"}) {
    SCOPED_TRACE(group);
    [&] {
      OptionFile file(std::string("[") + group + "]\nport=" + std::to_string(TlsDb::port()) + "\n");
      ASSERT_EQ(logOn(TestDb::user(), 0), 1) << lastError();
      EXPECT_EQ(serverPort(), TlsDb::port());
    }();
    Q_fnClose();
  }
}

// The host, user, password and a non-zero port given to the connect win
// over those of the files. 127.0.0.2 is loopback, where no server listens.
TEST_F(ClientSettingsTest, WhatTheCallerGivesWinsOverTheFiles) {
  OptionFile file("[client]\nhost=127.0.0.2\nuser=qv_nobody\npassword=not-the-password\n[korvane]\nport=" +
                  std::to_string(TlsDb::port()) + "\n");
  ASSERT_EQ(logOn(TestDb::user(), 0), 1) << lastError();
  EXPECT_EQ(serverPort(), TlsDb::port());
  Q_fnClose();
  ASSERT_EQ(logOn(TestDb::user(), TestDb::port()), 1) << lastError();
  EXPECT_EQ(serverPort(), TestDb::port());
}

// As with the other clients, a database= line of the files is the
// session's database from the start, and a socket= line is the way to
// "localhost" (a host given by its address is reached over TCP).
TEST_F(ClientSettingsTest, TheFilesDatabaseAndSocketAreUsed) {
  TestDb::exec("CREATE DATABASE IF NOT EXISTS qv_from_the_files;");
  {
    OptionFile file("[korvane]\ndatabase=qv_from_the_files\nsocket=" + korvane::test::privateHome() +
                    "/no-server.sock\n");
    ASSERT_EQ(logOn(TestDb::user(), TestDb::port()), 1) << lastError();
    EXPECT_EQ(scalar("SELECT DATABASE()"), "qv_from_the_files");
    Q_fnClose();
    EXPECT_EQ(logOn(TestDb::user(), TestDb::port(), "localhost"), 0) << "localhost goes through the files' socket";
    EXPECT_THAT(lastError(), testing::HasSubstr("no-server.sock"));
    Q_fnClose();
  }
  {
    OptionFile file("[client]\nsocket=" + TestDb::socketPath() + "\n");
    ASSERT_EQ(logOn(TestDb::user(), 0, "localhost"), 1) << lastError();
    EXPECT_EQ(scalar("SELECT DATABASE()"), "NULL") << "no database line, no database";
  }
  TestDb::exec("DROP DATABASE qv_from_the_files;");
}

// The link speaks utf8mb4 whatever character set the files name: a text
// arrives as its UTF-8 bytes.
TEST_F(ClientSettingsTest, TheLinkSpeaksUtf8mb4WhateverTheFilesSay) {
  for (const char *files : {"", "[client]\ndefault-character-set=latin1\n", "[korvane]\ndefault-character-set=ascii\n",
                            "[client-mariadb]\ndefault-character-set=cp1251\n"}) {
    SCOPED_TRACE(files);
    [&] {
      OptionFile file(files);
      ASSERT_EQ(logOn(TestDb::user(), TestDb::port()), 1) << lastError();
      EXPECT_EQ(scalar("SELECT CONCAT_WS(',', @@character_set_client, @@character_set_connection, "
                       "@@character_set_results)"),
                "utf8mb4,utf8mb4,utf8mb4");
      EXPECT_EQ(scalar("SELECT HEX(CONVERT(_utf8mb4 0xC3A9F09F9880 USING utf8mb4)), _utf8mb4 0xC3A9F09F9880"),
                "C3A9F09F9880");
      send("SELECT _utf8mb4 0xC3A9F09F9880");
      Q_fnNrRows();
      Q_fnNrFields();
      Q_fnCounter(1, 1);
      EXPECT_EQ(fetchRow(), "\xC3\xA9\xF0\x9F\x98\x80");
    }();
    Q_FreeMe();
    Q_fnClose();
  }
}

// With ssl-ca in the files the server's certificate must chain to that CA;
// with ssl-verify-server-cert=1 also a server without TLS is refused.
TEST_F(ClientSettingsTest, ServerCertificateVerifiedWhenTheFilesAskForIt) {
  const struct {
    const char *what;
    std::string settings;
    int32_t port;
    const char *reason;  // nullptr: the logon is accepted
  } cases[] = {
      {"the CA that signed it", "ssl-verify-server-cert=1\nssl-ca=" + TlsDb::file("ca.pem"), TlsDb::port(), nullptr},
      {"a CA that did not sign it", "ssl-verify-server-cert=1\nssl-ca=" + TlsDb::file("other-ca.pem"), TlsDb::port(),
       "certificate"},
      {"a CA that did not sign it, flag without value", "ssl-verify-server-cert\nssl-ca=" + TlsDb::file("other-ca.pem"),
       TlsDb::port(), "certificate"},
      {"a server without TLS", "ssl-verify-server-cert=1\nssl-ca=" + TlsDb::file("ca.pem"), TestDb::port(),
       "SSL is required"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      OptionFile file("[korvane]\n" + c.settings + "\n");
      if (!c.reason) {
        ASSERT_EQ(logOn(TestDb::user(), c.port), 1) << lastError();
        EXPECT_FALSE(sessionCipher().empty());
      } else {
        EXPECT_EQ(logOn(TestDb::user(), c.port), 0);
        EXPECT_THAT(lastError(), HasSubstr(c.reason));
        EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_REFUSED);
      }
    }();
    Q_fnClose();
  }
}

// A host that takes the connection and never answers is given up after
// the files' connect-timeout, and without one after the bridge's own 10 s,
// with the client library's message. Should an attempt hang, closing the
// listener ends it.
TEST_F(ClientSettingsTest, HostThatNeverAnswersIsGivenUp) {
  using Seconds = std::chrono::duration<double>;
  const struct {
    const char *what;
    const char *optionFile;  // nullptr: none
    double atLeast, atMost;  // seconds until the attempt gives up
  } cases[] = {
      {"connect-timeout=1 in the files", "[korvane]\nconnect-timeout=1\n", 0.5, 8},
      {"no option file: the built-in 10 s", nullptr, 9, 15},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      SilentListener silent;
      ASSERT_NE(silent.port(), 0);
      std::optional<OptionFile> file;
      if (c.optionFile) file.emplace(c.optionFile);
      const auto start = std::chrono::steady_clock::now();
      auto attempt = std::async(std::launch::async, [&] { return logOn(TestDb::user(), silent.port()); });
      if (attempt.wait_for(Seconds(c.atMost)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting after " << c.atMost << " s";
        silent.stop();
      }
      EXPECT_EQ(attempt.get(), 0);
      EXPECT_GE(Seconds(std::chrono::steady_clock::now() - start).count(), c.atLeast);
      EXPECT_THAT(lastError(), HasSubstr("handshake"));
    }();
    Q_fnClose();
  }
}

}  // namespace
