// Q_fnCancel, and the record of what runs that it acts on.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "quarvo.h"
#include "running.h"

namespace quarvo::running {

struct Logon {
  bool givenUp = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// How long a stop may take before the link is given up. A KILL QUERY over
// loopback or a LAN is answered within milliseconds; one unanswered this
// long stays unanswered, and the caller has its window back in time.
constexpr auto kStopBound = std::chrono::milliseconds(400);

// What a stop connects with, and whom it stops.
struct KeptLink {
  bool held = false;
  std::string host, user, passwd;
  int32_t port = 0;
  unsigned long threadId = 0;
  int socket = -1;
};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;  // a link call ended, a stop finished
  std::shared_ptr<Logon> logon;     // the logon under way, or none
  bool linkCallRunning = false;
  uint64_t linkCallsEnded = 0;  // a cancel sees its call end by this changing
  int stopsRunning = 0;
  KeptLink link;
};

// Never destroyed: a stop or a given-up logon may end on its own thread
// while the process exits.
Registry &registry() {
  static Registry *r = new Registry;
  return *r;
}

struct Stop {
  bool done = false;
  bool sent = false;  // the server took the KILL QUERY
};

// On a thread of its own: a short-lived second connection with the kept
// logon, which asks the server to stop the statement of the held link.
// It owns what it uses, so it may outlive the Q_fnCancel that started it.
void runStop(KeptLink target, std::shared_ptr<Stop> stop) {
  bool sent = false;
  if (MYSQL *link = mysql_init(nullptr)) {
    prepareLink(link);
    // The client library counts in whole seconds, and the option files may
    // lengthen these; Q_fnCancel waits no longer than kStopBound in any case.
    const unsigned int seconds = 1;
    mysql_optionsv(link, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_optionsv(link, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_optionsv(link, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    if (mysql_real_connect(link, target.host.c_str(), target.user.c_str(), target.passwd.c_str(), nullptr,
                           static_cast<unsigned int>(target.port), nullptr, 0)) {
      const std::string kill = "KILL QUERY " + std::to_string(target.threadId);
      sent = mysql_real_query(link, kill.data(), kill.size()) == 0;
    }
    mysql_close(link);
  }
  Registry &r = registry();
  {
    const std::lock_guard lock(r.mutex);
    stop->done = true;
    stop->sent = sent;
    --r.stopsRunning;
  }
  r.changed.notify_all();
}

}  // namespace

std::shared_ptr<Logon> beginLogon() {
  auto logon = std::make_shared<Logon>();
  Registry &r = registry();
  const std::lock_guard lock(r.mutex);
  r.logon = logon;
  return logon;
}

bool endLogon(const std::shared_ptr<Logon> &logon) {
  Registry &r = registry();
  const std::lock_guard lock(r.mutex);
  if (r.logon == logon) r.logon.reset();
  return !logon->givenUp;
}

void keepLink(MYSQL *link, const char *host, const char *user, const char *passwd, int32_t port) {
  Registry &r = registry();
  const std::lock_guard lock(r.mutex);
  r.link = {true, host ? host : "", user ? user : "", passwd ? passwd : "", port, mysql_thread_id(link),
            static_cast<int>(mysql_get_socket(link))};
}

void forgetLink() {
  Registry &r = registry();
  const std::lock_guard lock(r.mutex);
  r.link = {};
}

LinkCall::LinkCall() {
  Registry &r = registry();
  std::unique_lock lock(r.mutex);
  // A stop still under way for the call before (which ended by itself
  // meanwhile) would stop this one: it goes first.
  r.changed.wait_for(lock, kStopBound, [&] { return r.stopsRunning == 0; });
  r.linkCallRunning = true;
}

LinkCall::~LinkCall() {
  Registry &r = registry();
  {
    const std::lock_guard lock(r.mutex);
    r.linkCallRunning = false;
    ++r.linkCallsEnded;
  }
  r.changed.notify_all();
}

}  // namespace quarvo::running

extern "C" int32_t Q_fnCancel(void) {
  using namespace quarvo::running;
  Registry &r = registry();
  std::unique_lock lock(r.mutex);
  if (r.logon) {
    r.logon->givenUp = true;
    r.logon.reset();
    return QUARVO_CANCEL_GIVEN_UP;
  }
  if (!r.linkCallRunning) return QUARVO_CANCEL_NOTHING;

  const uint64_t ended = r.linkCallsEnded;
  const auto callEnded = [&] { return r.linkCallsEnded != ended; };
  const auto deadline = Clock::now() + kStopBound;
  std::shared_ptr<Stop> stop;
  bool noStop = false;  // no memory or no thread for it: nothing will stop the call
  if (r.link.held) {
    try {
      stop = std::make_shared<Stop>();
      std::thread(runStop, r.link, stop).detach();
      ++r.stopsRunning;
    } catch (...) {
      noStop = true;
    }
  }
  // Wait for the call to end (stopped by the server, or done on its own),
  // for the stop to fail, or for the bound.
  r.changed.wait_until(lock, deadline,
                       [&] { return callEnded() || noStop || (stop && stop->done && !stop->sent); });
  if (callEnded()) return QUARVO_CANCEL_STOPPED;
  // The link is given up. Shut down, its socket wakes the call that waits
  // on it, which ends as with a lost connection, and so does every later
  // call on the link. The descriptor stays the link's until Q_fnClose,
  // which cannot run while this call does.
  if (r.link.socket >= 0) shutdown(r.link.socket, SHUT_RDWR);
  return QUARVO_CANCEL_LOST;
}
