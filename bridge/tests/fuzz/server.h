// Where the server is and whom to log on as, and the command-line options
// that say so: --host H --port P --user U --password W. Shared by the
// export fuzzer (export_fuzz.h) and the benchmarks (bench/benchdb.h).
#pragma once

#include <cstdlib>
#include <string>

namespace quarvo_fuzz {

struct Server {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: the client library's default
  std::string user, password;
};

// The command lines' defaults: 127.0.0.1, port $MYSQL_TCP_PORT and user
// $USER where they are set, an empty password.
inline Server serverFromEnvironment() {
  Server server;
  if (const char *p = std::getenv("MYSQL_TCP_PORT")) server.port = std::atoi(p);
  if (const char *u = std::getenv("USER")) server.user = u;
  return server;
}

// Takes `value` into `server` when `option` is one of the four above;
// false, leaving `server` as it is, for any other option.
inline bool takeServerOption(Server &server, const std::string &option, const std::string &value) {
  if (option == "--host") server.host = value;
  else if (option == "--port") server.port = std::atoi(value.c_str());
  else if (option == "--user") server.user = value;
  else if (option == "--password") server.password = value;
  else return false;
  return true;
}

}  // namespace quarvo_fuzz
