// bench_grid_fill: the table of benchdb.h shown in Korvane's grid, against
// the command-line client reading the same table, and against the limit of
// any fill through the client library.
//
//   (a) `mariadb -B -e "SELECT * FROM cells_N"` > /dev/null: time and peak memory
//   (l) the limit: the SELECT, mysql_store_result, then mysql_fetch_row and
//       mysql_fetch_lengths over every row with every cell touched (its
//       length and first byte summed), and mysql_free_result; time and peak
//       memory of a process doing only that
//   (b) the click on the table's node in Korvane's tree up to the filled
//       grid (USE, SELECT, counts, headers, every cell through the bridge,
//       the progress pop-up, the model): time, and the peak memory of the
//       process doing it
//   (c) the filled report view, painted at its first row, scrolled to its
//       last row and painted there; and, for the feel of a drag, the same
//       scroll in 100 steps, each painted
//
// (l) and (b) run in child processes of their own, so their peak memory is
// their own. The grid's memory is given per cell twice: as the model counts
// its bytes, and as what the process kept after the click (the result
// released and the heap trimmed), against its size before the click.
// What the progress pop-up costs is timed in the same child by doing its
// share of the fill again alone: a pop-up, one Percent per row, destroyed.
// Best of 3 runs of each, (a), (l) and (b) taking turns. The CPU time of
// (l) and of (b) is printed as well: it leaves out the server's share and
// moves less than wall time on a busy machine.
//
//   bench_grid_fill [server and table options of benchdb.h]
//
// Against a private server (the table is made on first use; ten million
// rows take a few minutes and about 2 GB on the server's disk):
//
//   scripts/dbserver.sh start /tmp/benchdb
//   mariadb --no-defaults --socket=/tmp/benchdb/mysqld.sock -uroot -e "CREATE USER
//     bench@'127.0.0.1' IDENTIFIED BY 'bench'; GRANT ALL ON *.* TO bench@'127.0.0.1'"
//   MYSQL_TCP_PORT=$(cat /tmp/benchdb/port) build/bin/bench_grid_fill --user bench --password bench
//   MYSQL_TCP_PORT=$(cat /tmp/benchdb/port) build/bin/bench_grid_fill --user bench --password bench --rows 10000000
//   scripts/dbserver.sh stop /tmp/benchdb
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "benchdb.h"
#include "forms/frmMain_controls.h"
#include "forms/frmPercent.h"
#include "quarvo.h"
#include "state/module1.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

namespace fs = std::filesystem;
using bench::die;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// CPU time of this process so far (user and system): steadier than wall
// time on a busy machine, and blind to the server's share.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Measured {
  double seconds = 1e9;
  long peakKiB = 0;
  std::string output;
};

// Runs a program, its standard output kept (or thrown away), and measures
// its wall time and peak resident memory.
Measured runProcess(const std::vector<std::string> &args, bool keepOutput) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) die("pipe");
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (keepOutput) {
      dup2(pipeFd[1], 1);
    } else {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    close(pipeFd[0]);
    close(pipeFd[1]);
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFd[1]);
  Measured m;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) m.output.append(buf, size_t(n));
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = secondsSince(t0);
  m.peakKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("failed: " + args[0] + "\n" + m.output);
  return m;
}

// Resident bytes of this process now.
long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

double field(const std::string &output, const std::string &name) {
  const auto at = output.find(name + " ");
  if (at == std::string::npos) die("child did not report " + name + ":\n" + output);
  return std::atof(output.c_str() + at + name.size() + 1);
}

// ---- The limit: libmariadb's own store and walk ------------------------------

int childLimit(const bench::Options &o) {
  MYSQL *link = bench::connectDirect(o);
  bench::exec(link, "USE `" + o.database + "`");
  const std::string select = "SELECT * FROM " + o.table();
  const auto t0 = Clock::now();
  const double cpu0 = cpuSeconds();
  const bench::CellSums sums = bench::storeAndWalk(link, select, nullptr);
  const double seconds = secondsSince(t0), cpu = cpuSeconds() - cpu0;
  std::printf("limit_seconds %.4f\nlimit_cpu %.4f\nlimit_bytes %llu\nlimit_firsts %llu\n", seconds, cpu,
              static_cast<unsigned long long>(sums.bytes), static_cast<unsigned long long>(sums.firsts));
  mysql_close(link);
  return 0;
}

// ---- The child: Korvane's window, the click, the scroll --------------------

int childFill(const bench::Options &o, int argc, char **argv) {
  // A private home: the user's settings and registry stay untouched.
  std::string home = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) die("mkdtemp");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("KORVANE_REGISTRY_DIR", home.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  toolkit::Application app(argc, argv);  // the program's own, whose gate runs the actions

  // A large window: 1280 x 900 pixels.
  toolkit::SaveSetting("Settings", "MainWidth", "19200");
  toolkit::SaveSetting("Settings", "MainHeight", "13500");
  frmMain main;
  main.show();
  QApplication::processEvents();

  if (Q_fnConecteaza(o.server.host.c_str(), o.server.user.c_str(), o.server.password.c_str(), o.server.port) != 1)
    die("no connection");
  Module1::CurrentHost = QString::fromStdString(o.server.host);
  Module1::IsConnected = true;
  Q_TrimitQuery("show databases;");
  const int32_t rows = Q_fnNrRows(), cols = Q_fnNrFields();
  main.LoadTree(rows, cols);

  QTreeWidgetItem *table = nullptr;
  for (int n = 1; n <= controls(main).Tree->nodeCount() && !table; ++n) {
    QTreeWidgetItem *node = controls(main).Tree->node(n);
    if (node->text(0).toStdString() == o.table() && node->parent() &&
        node->parent()->text(0).toStdString() == o.database)
      table = node;
  }
  if (!table) die("no node for the table");

  malloc_trim(0);
  const long residentBefore = residentBytes();
  auto t0 = Clock::now();
  const double cpu0 = cpuSeconds();
  main.Tree_NodeClick(table);
  const double fill = secondsSince(t0), fillCpu = cpuSeconds() - cpu0;
  toolkit::GridModel *model = controls(main).ListView->model();
  if (model->rowCount() != o.rows) die("the grid did not get every row");
  malloc_trim(0);  // what the released result leaves free goes back
  const long grown = residentBytes() - residentBefore;

  // The pop-up's part of that fill, alone.
  t0 = Clock::now();
  {
    frmPercent popup(&main);
    popup.show();
    toolkit::WaitUntilExposed(&popup, 300);  // as the fill does
    const int32_t rows = int32_t(o.rows);
    for (int32_t r = 1; r <= rows; ++r) popup.setPercent(frmPercent::percentLoaded(r, rows));
  }
  const double popupSeconds = secondsSince(t0);

  toolkit::ReportView *view = controls(main).ListView->reportView();
  QScrollBar *bar = view->verticalScrollBar();
  view->viewport()->repaint();
  t0 = Clock::now();
  view->scrollToBottom();
  view->viewport()->repaint();
  const double jump = secondsSince(t0);

  bar->setValue(0);
  view->viewport()->repaint();
  t0 = Clock::now();
  for (int step = 1; step <= 100; ++step) {
    bar->setValue(int(int64_t(bar->maximum()) * step / 100));
    view->viewport()->repaint();
  }
  const double drag = secondsSince(t0);

  std::printf(
      "fill_seconds %.4f\nfill_cpu %.4f\npopup_seconds %.4f\njump_seconds %.5f\ndrag_seconds %.4f\nmodel_bytes %zu\n"
      "grown_bytes %ld\ncells %lld\n",
      fill, fillCpu, popupSeconds, jump, drag, model->memoryBytes(), grown,
      static_cast<long long>(model->rowCount()) * model->columnCount());
  Q_FreeMe();
  Q_fnClose();
  fs::remove_all(home);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string role = !args.empty() && args[0].starts_with("--child-") ? args[0] : "";
  std::vector<char *> optionArgs{argv[0]};
  for (size_t i = role.empty() ? 0 : 1; i < args.size(); ++i) optionArgs.push_back(argv[i + 1]);
  const bench::Options o = bench::parse(int(optionArgs.size()), optionArgs.data());
  if (role == "--child-fill") return childFill(o, argc, argv);
  if (role == "--child-limit") return childLimit(o);

  MYSQL *link = bench::connectDirect(o);
  bench::makeTable(link, o);
  mysql_close(link);

  const std::vector<std::string> clientCmd{"mariadb",
                                           "--no-defaults",
                                           "-B",
                                           "-h",
                                           o.server.host,
                                           "-P",
                                           std::to_string(o.server.port),
                                           "-u",
                                           o.server.user,
                                           "-p" + o.server.password,
                                           "-e",
                                           "SELECT * FROM " + o.table(),
                                           o.database};
  auto childArgs = [&](const std::string &role) {
    std::vector<std::string> c{argv[0], role};
    for (const auto &a : args) c.push_back(a);
    return c;
  };
  // (a), (l) and (b) take turns, so that each meets the server and the
  // machine in the same states as the others; each keeps its best run. The
  // limit's time is the one it reports (from the SELECT on), its peak that
  // of its whole process.
  Measured client, limit, korvane;
  double limitCpu = 1e9, fillCpu = 1e9, popup = 1e9, jump = 1e9, drag = 1e9;
  for (int i = 0; i < 3; ++i) {
    Measured m = runProcess(clientCmd, false);
    if (m.seconds < client.seconds) client = m;

    m = runProcess(childArgs("--child-limit"), true);
    const double seconds = field(m.output, "limit_seconds");
    if (seconds < limit.seconds) limit = {seconds, m.peakKiB, m.output};
    limitCpu = std::min(limitCpu, field(m.output, "limit_cpu"));

    m = runProcess(childArgs("--child-fill"), true);
    const double fill = field(m.output, "fill_seconds");
    if (fill < korvane.seconds) korvane = {fill, m.peakKiB, m.output};
    fillCpu = std::min(fillCpu, field(m.output, "fill_cpu"));
    popup = std::min(popup, field(m.output, "popup_seconds"));
    jump = std::min(jump, field(m.output, "jump_seconds"));
    drag = std::min(drag, field(m.output, "drag_seconds"));
  }

  const double cells = field(korvane.output, "cells");
  const double modelBytes = field(korvane.output, "model_bytes"), grown = field(korvane.output, "grown_bytes");
  std::printf("%ld rows x 8 columns, %.1f MB of cell text, best of 3\n", o.rows,
              field(limit.output, "limit_bytes") / 1e6);
  std::printf("(a) mariadb -B, whole process:     %.3f s, peak %.1f MiB\n", client.seconds, client.peakKiB / 1024.0);
  std::printf("(l) the limit, store and walk:     %.3f s, peak %.1f MiB\n", limit.seconds, limit.peakKiB / 1024.0);
  std::printf("(b) Korvane, click to filled grid: %.3f s, peak %.1f MiB (whole process)\n", korvane.seconds,
              korvane.peakKiB / 1024.0);
  std::printf("    of which the progress pop-up:  %.3f s (%.1f %%)\n", popup, 100.0 * popup / korvane.seconds);
  std::printf("    the grid's memory: model %.1f MiB, %.2f bytes a cell; process growth %.1f MiB, %.2f bytes a cell\n",
              modelBytes / 1048576.0, modelBytes / cells, grown / 1048576.0, grown / cells);
  std::printf(
      "(c) first row painted -> last row painted: %.1f ms; drag in 100 painted steps: %.1f ms (%.1f ms a step)\n",
      jump * 1000, drag * 1000, drag * 10);
  std::printf("CPU time of the client alone: (l) %.3f s, (b) %.3f s; (b) beyond (l): %.1f ns a cell\n", limitCpu,
              fillCpu, (fillCpu - limitCpu) / cells * 1e9);
  std::printf("ratios (b)/(l): time %.2f, peak memory %.2f\n", korvane.seconds / limit.seconds,
              double(korvane.peakKiB) / double(limit.peakKiB));
  std::printf("ratios (b)/(a): time %.2f, peak memory %.2f\n", korvane.seconds / client.seconds,
              double(korvane.peakKiB) / double(client.peakKiB));
  return 0;
}
