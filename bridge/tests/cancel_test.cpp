// Q_fnCancel from a second thread while a statement, a ping or a logon runs:
// the server working, its rows coming in, a server that does not answer
// (a relay of the test's own that stops passing bytes on), a host that
// takes the connection and never speaks, and a cancel just as the call ends.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "testenv.h"

using korvane::test::TestDb;
using namespace quarvo_test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A socket listening on 127.0.0.1 at a port of its own.
int listenOnLoopback(int32_t &port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    ADD_FAILURE() << "no listening socket on 127.0.0.1";
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

int connectToServer() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(TestDb::port()));
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Passes bytes both ways between its clients and the test server, until
// freeze(): from then on it takes new connections and reads nothing, as a
// stopped server or a dropped network does.
class Relay {
public:
  Relay() : listener_(listenOnLoopback(port_)), thread_([this] { run(); }) {}
  ~Relay() {
    done_ = true;
    thread_.join();
    close(listener_);
    for (int fd : fds_) close(fd);
  }
  int32_t port() const { return port_; }
  void freeze() { frozen_ = true; }
  void thaw() { frozen_ = false; }

private:
  void run() {
    char buf[65536];
    while (!done_) {
      std::vector<pollfd> polls{{listener_, POLLIN, 0}};
      if (!frozen_)
        for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
      if (poll(polls.data(), polls.size(), 20) <= 0) continue;
      if (polls[0].revents & POLLIN) {
        const int client = accept(listener_, nullptr, nullptr);
        const int server = client >= 0 ? connectToServer() : -1;
        if (server >= 0) {
          fds_.push_back(client);
          fds_.push_back(server);
        } else if (client >= 0) {
          close(client);
        }
      }
      for (size_t i = 1; i < polls.size(); ++i) {
        if (!polls[i].revents) continue;
        const size_t at = i - 1, peer = at ^ 1;  // client and server side by side
        const ssize_t n = read(fds_[at], buf, sizeof buf);
        if (n > 0) (void)!write(fds_[peer], buf, size_t(n));
        else shutdown(fds_[peer], SHUT_WR);
      }
    }
  }

  int32_t port_ = 0;
  int listener_;
  std::vector<int> fds_;
  std::atomic<bool> frozen_{false}, done_{false};
  std::thread thread_;
};

int openDescriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class CancelTest : public BridgeTest {
protected:
  // The link's connection id, through the bridge.
  std::string connectionId() { return scalar("SELECT CONNECTION_ID()"); }

  // Waits until the server says the connection `id` is in `state`.
  bool waitForState(const std::string &id, const std::string &state) {
    for (int i = 0; i < 1000; ++i) {
      if (TestDb::scalar("SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = " + id) == state) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::string runningStatement(const std::string &id) {
    return TestDb::scalar("SELECT COALESCE(INFO, '') FROM information_schema.PROCESSLIST WHERE ID = " + id);
  }
};

struct Stoppable {
  const char *what;
  const char *sql;  // the connection reaches "User sleep" while it runs
};
void PrintTo(const Stoppable &c, std::ostream *os) { *os << c.what; }

class StopTest : public CancelTest, public testing::WithParamInterface<Stoppable> {};

// The server stops the statement, which ends as a refused one with the
// server's reason; the link goes on.
TEST_P(StopTest, TheServerStopsItAndTheLinkGoesOn) {
  const std::string id = connectionId();
  auto statement = std::async(std::launch::async, [&] { return Q_TrimitQuery(GetParam().sql); });
  ASSERT_TRUE(waitForState(id, "User sleep"));
  const auto t0 = Clock::now();
  EXPECT_EQ(Q_fnCancel(), QUARVO_CANCEL_STOPPED);
  EXPECT_EQ(statement.get(), QUARVO_REFUSED);
  EXPECT_LT(secondsSince(t0), 0.5);
  EXPECT_EQ(Q_fnLastErrorCode(), 1317);
  EXPECT_EQ(lastError(), "Query execution was interrupted");
  EXPECT_EQ(Q_fnNrRows(), 0);
  EXPECT_EQ(runningStatement(id), "") << "the server still runs it";
  EXPECT_EQ(scalar("SELECT 'next'"), "next");
  EXPECT_EQ(connectionId(), id) << "the same link";
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StopTest,
    testing::Values(Stoppable{"working", "SELECT SLEEP(30)"},
                    // Two million of four million rows are in when row
                    // 2,000,000 stops to sleep.
                    Stoppable{"rows_coming_in", "SELECT seq, SLEEP(IF(seq = 2000000, 30, 0)) FROM seq_1_to_4000000"}),
    [](const auto &info) { return std::string(info.param.what); });

// The server takes nothing more: the stop gets no answer, and the link is
// given up soon enough that the caller is free again within half a second
// of the cancel; the call ends as on a lost connection.
TEST_F(CancelTest, NoAnswerGivesUpTheLink) {
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t refused;
  };
  const Case cases[] = {{"statement", [] { return Q_TrimitQuery("SELECT 1"); }, QUARVO_REFUSED},
                        {"ping", [] { return Q_MyPing() == 0 ? 0 : 1; }, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Relay relay;
    ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(),
                             relay.port()),
              1);
    EXPECT_EQ(scalar("SELECT 'through the relay'"), "through the relay");
    relay.freeze();
    auto call = std::async(std::launch::async, c.call);
    std::this_thread::sleep_for(200ms);
    const auto t0 = Clock::now();
    EXPECT_EQ(Q_fnCancel(), QUARVO_CANCEL_LOST);
    EXPECT_EQ(call.wait_for(500ms), std::future_status::ready);
    const double ended = secondsSince(t0);
    EXPECT_LE(ended, 0.5) << "the call ended " << ended << " s after the cancel";
    EXPECT_GE(ended, 0.2) << "given up before the stop had a chance";
    EXPECT_EQ(call.get(), c.refused);
    if (c.refused == QUARVO_REFUSED) {
      EXPECT_EQ(Q_fnLastErrorCode(), 2013);
    }
    // Lost for good, even once the server answers again.
    relay.thaw();
    EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_REFUSED);
    EXPECT_NE(Q_MyPing(), 0);
    EXPECT_EQ(Q_fnCancel(), QUARVO_CANCEL_NOTHING);
    EXPECT_EQ(Q_fnClose(), 1);
    EXPECT_EQ(connectBridge(TestDb::password()), 1);
    EXPECT_EQ(scalar("SELECT 'again'"), "again");
  }
}

// A stop answered late, but in time (a slow network: the relay holds every
// byte for a while): the server stops the statement and the link goes on.
TEST_F(CancelTest, AStopAnsweredLateKeepsTheLink) {
  Relay relay;
  ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(), relay.port()),
            1);
  const std::string id = connectionId();
  auto statement = std::async(std::launch::async, [] { return Q_TrimitQuery("SELECT SLEEP(30)"); });
  ASSERT_TRUE(waitForState(id, "User sleep"));
  relay.freeze();
  auto cancelled = std::async(std::launch::async, [] { return Q_fnCancel(); });
  std::this_thread::sleep_for(150ms);
  relay.thaw();
  EXPECT_EQ(cancelled.get(), QUARVO_CANCEL_STOPPED);
  EXPECT_EQ(statement.get(), QUARVO_REFUSED);
  EXPECT_EQ(Q_fnLastErrorCode(), 1317);
  EXPECT_EQ(connectionId(), id) << "the same link";
  EXPECT_EQ(Q_fnClose(), 1);
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
}

// A host that takes the connection and never speaks: the logon is given
// up at once. Its attempt ends later, closes its connection and leaves the
// bridge as its caller has it by then, here with another logon.
TEST_F(CancelTest, AGivenUpLogonLeavesNothingBehind) {
  EXPECT_EQ(Q_TrimitQuery("SELEKT 1"), QUARVO_REFUSED);
  const std::string refusal = lastError();
  EXPECT_EQ(Q_fnClose(), 1);
  const int descriptors = openDescriptors();
  int32_t port = 0;
  const int host = listenOnLoopback(port);
  ASSERT_GE(host, 0);
  auto logon = std::async(std::launch::async, [port] {
    return Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(), port);
  });
  const int attempt = accept(host, nullptr, nullptr);  // taken, and never answered
  ASSERT_GE(attempt, 0);
  std::this_thread::sleep_for(100ms);
  const auto t0 = Clock::now();
  EXPECT_EQ(Q_fnCancel(), QUARVO_CANCEL_GIVEN_UP);
  EXPECT_LT(secondsSince(t0), 0.1);
  EXPECT_EQ(logon.wait_for(0s), std::future_status::timeout) << "the attempt still runs";
  EXPECT_EQ(Q_fnCancel(), QUARVO_CANCEL_NOTHING) << "given up once";
  EXPECT_EQ(lastError(), refusal);
  EXPECT_EQ(Q_TrimitQuery("SELECT 1"), QUARVO_NO_LINK);

  // The caller goes on while the attempt still runs.
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
  EXPECT_EQ(scalar("SELECT 'meanwhile'"), "meanwhile");

  close(attempt);  // the host hangs up: the attempt fails and ends
  EXPECT_EQ(logon.get(), 0);
  EXPECT_EQ(lastError(), "") << "the attempt's refusal reached the bridge";
  EXPECT_EQ(scalar("SELECT 'still the later logon'"), "still the later logon");
  EXPECT_EQ(Q_fnClose(), 1);
  close(host);
  EXPECT_EQ(openDescriptors(), descriptors) << "a connection left open";
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
}

// Cancel just as the call ends: either the statement ran to its end or
// the server stopped it; the link goes on either way, and no stop lands
// on the statement after.
TEST_F(CancelTest, CancelAsTheCallEndsDoesNoHarm) {
  std::mt19937 random(34);
  int stopped = 0, ended = 0;
  for (int i = 0; i < 60; ++i) {
    auto statement = std::async(std::launch::async, [] { return Q_TrimitQuery("SELECT SLEEP(0.02)"); });
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    const int32_t cancelled = Q_fnCancel();
    const int32_t status = statement.get();
    EXPECT_TRUE(cancelled == QUARVO_CANCEL_STOPPED || cancelled == QUARVO_CANCEL_NOTHING) << cancelled;
    if (status == QUARVO_REFUSED) {
      ++stopped;
      EXPECT_EQ(cancelled, QUARVO_CANCEL_STOPPED);
      EXPECT_EQ(Q_fnLastErrorCode(), 1317);
    } else {
      ++ended;
      EXPECT_EQ(status, QUARVO_SENT);
    }
    EXPECT_EQ(scalar("SELECT 'next', SLEEP(0.01)"), "next");
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(ended, 0);
}

}  // namespace
