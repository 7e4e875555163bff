// Faults of the server and of the link, against a private server that the
// tests stop, kill and restart: Korvane reports them, never crashes, never
// shows a half-read result, and works again once the server is back. Also
// long runs of logons and table clicks, which must not grow the heap.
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

bool queryRunning(const std::string &like) {
  const std::string cmd = "mariadb --no-defaults -uroot -N --socket=" + serverDir() +
                          "/mysqld.sock -e \"SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE '" +
                          like + "'\" 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int n = 0;
  if (fscanf(p, "%d", &n) != 1) n = 0;
  pclose(p);
  return n > 0;
}

class Faults : public WindowTest {
protected:
  static void SetUpTestSuite() {
    registerProgressBar();
    ASSERT_EQ(script("testdb.sh setup " + serverDir()), 0);
    std::ifstream in(serverDir() + "/port");
    std::string port;
    in >> port;
    // The client library takes the default port once, at its first use.
    setenv("MYSQL_TCP_PORT", port.c_str(), 1);
    rootSql("CREATE DATABASE kvf; CREATE TABLE kvf.small (n INT); INSERT INTO kvf.small VALUES (1), (2);"
            "CREATE TABLE kvf.big (id INT PRIMARY KEY, pad VARCHAR(400));"
            "INSERT INTO kvf.big SELECT seq, REPEAT(MD5(seq), 12) FROM kvf.seq_1_to_300000;");
  }
  static void TearDownTestSuite() { script("testdb.sh cleanup " + serverDir()); }

  void TearDown() override {
    WindowTest::TearDown();
    if (script("dbserver.sh status " + serverDir()) != 0) ASSERT_EQ(script("dbserver.sh start " + serverDir()), 0);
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
  main->mnuDisconnect->trigger();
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (queryRunning("SELECT * FROM %big%")) {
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
  ASSERT_TRUE(killed) << "the server was not killed while the table was read";
  EXPECT_EQ(grid()->rowCount(), 0) << "no half-read result is shown";
  EXPECT_EQ(grid()->columnCount(), 0);
  EXPECT_EQ(Q_fnNrRows(), 0);
}

TEST_F(Faults, LogonWhereNothingListens) {
  logonAsTestUser("127.0.0.2");  // the server listens on 127.0.0.1 only
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].prompt, "ERROR: You can't connect to 127.0.0.2");
  EXPECT_FALSE(Module1::IsConnected);
}

TEST_F(Faults, ManyLogonsAndClicksDoNotGrowTheHeap) {
  auto round = [&] {
    logonAsTestUser();
    click(tableNode("kvf", "small"));
    main->mnuDisconnect->trigger();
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
