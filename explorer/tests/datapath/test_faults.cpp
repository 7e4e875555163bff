// Faults of the server and of the link, against a private server that the
// tests stop, kill and restart: Korvane reports them, never crashes, never
// shows a half-read result, and works again once the server is back. Also
// long runs of logons and table clicks, which must not grow the heap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "driver.h"

using namespace korvane::test;

namespace {

std::string serverDir() { return privateHome() + "/faultdb"; }

int script(const std::string &args) {
  const std::string cmd = sourceDir() + "/scripts/" + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

// Runs SQL as the server's root over its socket.
void rootSql(const std::string &sql) {
  const std::string cmd = "mariadb --no-defaults -uroot --socket=" + serverDir() + "/mysqld.sock";
  FILE *p = popen(cmd.c_str(), "w");
  ASSERT_NE(p, nullptr);
  fwrite(sql.data(), 1, sql.size(), p);
  ASSERT_EQ(pclose(p), 0) << sql.substr(0, 200);
}

// True when a statement like `like` is running and its state is `state`.
bool queryRunning(const std::string &like, const std::string &state) {
  const std::string cmd = "mariadb --no-defaults -uroot -N --socket=" + serverDir() +
                          "/mysqld.sock -e \"SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE '" +
                          like + "' AND state = '" + state + "'\" 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int n = 0;
  if (fscanf(p, "%d", &n) != 1) n = 0;
  pclose(p);
  return n > 0;
}

// A listening socket on 127.0.0.1:port that nobody serves; -1 on failure.
int silentListener(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(uint16_t(port));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(fd, 4) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

class Faults : public WindowTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(script("testdb.sh setup " + serverDir()), 0);
    std::ifstream in(serverDir() + "/port");
    std::string port;
    in >> port;
    // The client library takes the default port once, at its first use.
    setenv("MYSQL_TCP_PORT", port.c_str(), 1);
    rootSql(
        "CREATE DATABASE kvf; CREATE TABLE kvf.small (n INT); INSERT INTO kvf.small VALUES (1), (2);"
        "CREATE TABLE kvf.rows (id INT PRIMARY KEY, pad VARCHAR(400));"
        "INSERT INTO kvf.rows SELECT seq, REPEAT(MD5(seq), 12) FROM kvf.seq_1_to_100000;"
        // Read in key order, it stops for half a minute half-way: the
        // first 20 MB are on their way when the server is killed.
        "CREATE VIEW kvf.big AS SELECT id, pad, IF(id = 50000, SLEEP(30), 0) AS pause FROM kvf.rows;");
  }
  static void TearDownTestSuite() { script("testdb.sh cleanup " + serverDir()); }

  void TearDown() override {
    WindowTest::TearDown();
    if (script("dbserver.sh status " + serverDir()) != 0) {
      ASSERT_EQ(script("dbserver.sh start " + serverDir()), 0);
    }
  }
};

TEST_F(Faults, ServerStoppedWhileConnectedThenBack) {
  logonAsTestUser();
  ASSERT_TRUE(Module1::IsConnected);
  ASSERT_EQ(script("dbserver.sh stop " + serverDir()), 0);

  messages.shown.clear();
  frmQuery *q = openQuery();
  ASSERT_NE(q, nullptr);
  send(q, "SELECT 1");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "Your Query is not send successful !");
  EXPECT_NE(Q_MyPing(), 0) << "the ping tells the server is gone";
  EXPECT_TRUE(Module1::IsConnected) << "a lost link is no Disconnect";

  click(tableNode("kvf", "small"));  // the program goes on: the grid just stays empty
  EXPECT_EQ(grid()->rowCount(), 0);

  ASSERT_EQ(script("dbserver.sh start " + serverDir()), 0);
  controls(*main).mnuDisconnect->trigger();
  messages.shown.clear();
  logonAsTestUser();
  ASSERT_TRUE(Module1::IsConnected);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].prompt, "Successfuly Connect at 127.0.0.1");
  click(tableNode("kvf", "small"));
  EXPECT_EQ(grid()->rowCount(), 2);
}

TEST_F(Faults, ServerKilledDuringALargeFillShowsNothingHalfRead) {
  logonAsTestUser();
  QTreeWidgetItem *big = tableNode("kvf", "big");
  ASSERT_NE(big, nullptr);

  std::atomic<bool> killed{false};
  std::thread killer([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < until) {
      if (queryRunning("SELECT * FROM %big%", "User sleep")) {
        std::ifstream pid(serverDir() + "/mysqld.pid");
        int n = 0;
        if (pid >> n && n > 0 && ::kill(n, SIGKILL) == 0) killed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  click(big);
  killer.join();
  ASSERT_TRUE(killed) << "the server was not killed half-way through the table";
  EXPECT_EQ(grid()->rowCount(), 0) << "no half-read result is shown";
  EXPECT_EQ(grid()->columnCount(), 0);
  EXPECT_EQ(Q_fnNrRows(), 0);
}

// The server's port just closed, then held by a listener that takes the
// connection, never greets and hangs up after a second.
TEST_F(Faults, LogonWhereNothingAnswers) {
  const int port = std::stoi(std::getenv("MYSQL_TCP_PORT"));
  ASSERT_EQ(script("dbserver.sh stop " + serverDir()), 0);
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "silent listener" : "nothing listens");
    [&] {
      int listener = -1;
      std::thread hangUp;
      if (listening) {
        listener = silentListener(port);
        ASSERT_GE(listener, 0);
        hangUp = std::thread([listener] {
          pollfd p{listener, POLLIN, 0};
          if (poll(&p, 1, 30000) == 1) {
            const int link = accept(listener, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (link >= 0) close(link);
          }
        });
      }
      messages.shown.clear();
      logonAsTestUser();
      if (hangUp.joinable()) hangUp.join();
      if (listener >= 0) close(listener);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].prompt, "ERROR: You can't connect to 127.0.0.1");
      EXPECT_FALSE(Module1::IsConnected);
      EXPECT_NE(frmLogon::loaded(), nullptr) << "the dialog stays open for another try";
    }();
  }
}

TEST_F(Faults, ManyLogonsAndClicksDoNotGrowTheHeap) {
  auto round = [&] {
    logonAsTestUser();
    click(tableNode("kvf", "small"));
    controls(*main).mnuDisconnect->trigger();
    // As the event loop would between two actions: window-system events
    // handled, unloaded dialogs deleted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    messages.shown.clear();  // the test's own record of the boxes
  };
  for (int i = 0; i < 20; ++i) round();  // caches filled
  const size_t before = heapInUse();
  for (int i = 0; i < 200; ++i) round();
  const size_t after = heapInUse();
  EXPECT_EQ(grid()->rowCount(), 2);
  EXPECT_LT(after, before + 64 * 1024) << "heap in use: " << before << " before, " << after << " after 200 rounds";
}

}  // namespace
