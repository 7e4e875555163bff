// bench_grid_csv: Save as CSV of the table of benchdb.h (1,000,000 rows x
// 8 columns by default) loaded into a GridModel through libmariadb,
// against the command-line client writing the same table as tab-separated
// text, `mariadb -B -e 'SELECT * FROM …' > file`, in the same run; best of
// 3 each, taking turns, with the sizes of both files. The save is timed
// as the grid's (in the result's order) and once more after a sort, when
// rows are read cell by cell. Then a table of N rows with a VARBINARY(16)
// column (16 bytes of MD5 a row), saved as CSV (0x and hex) against
// `mariadb -B -e 'SELECT id, HEX(b) FROM …' > file`.
//
//   bench_grid_csv [server and table options of benchdb.h]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "gridload.h"
#include "grid/csvfile.h"

namespace {

// The client's run, its standard output into `path`.
double runClient(const bench::Options &o, const std::string &path, const std::string &select) {
  const bench::Server &s = o.server;
  std::vector<std::string> args = {"mariadb",
                                   "--no-defaults",
                                   "-h",
                                   s.host,
                                   "-P",
                                   std::to_string(s.port),
                                   "-u",
                                   s.user,
                                   "-B",
                                   "-e",
                                   select};
  if (!s.password.empty()) args.insert(args.begin() + 2, "-p" + s.password);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::die("mariadb failed");
  return bench::secondsSince(t0);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  toolkit::GridModel model;
  const bench::Options o = bench::loadFromCommandLine(argc, argv, model);
  QTemporaryDir dir;
  const QString csv = dir.filePath("grid.csv");
  const std::string tsv = dir.filePath("client.tsv").toStdString();
  bench::Times grid;
  double client = 1e9;
  for (int run = 0; run < 3; ++run) {
    grid.keepBest(bench::timed([&] {
      const QString failure = toolkit::writeCsv(model, csv, [](int) {});
      if (!failure.isEmpty()) bench::die(failure.toStdString());
    }));
    client = std::min(client, runClient(o, tsv, "SELECT * FROM `" + o.database + "`." + o.table()));
  }
  std::printf("  Save as CSV            %.3f s (CPU %.3f)  %lld bytes\n", grid.wall, grid.cpu, QFileInfo(csv).size());
  std::printf("  mariadb -B > file      %.3f s               %lld bytes\n", client,
              QFileInfo(QString::fromStdString(tsv)).size());
  model.sort(5, Qt::AscendingOrder);
  bench::Times sorted;
  for (int run = 0; run < 3; ++run) sorted.keepBest(bench::timed([&] { toolkit::writeCsv(model, csv, [](int) {}); }));
  std::printf("  Save as CSV, sorted    %.3f s (CPU %.3f)\n", sorted.wall, sorted.cpu);

  // A column of bytes, written as hex.
  MYSQL *link = bench::connectDirect(o);
  const std::string bytesTable = "`" + o.database + "`.bytes_" + std::to_string(o.rows);
  bench::exec(link, "CREATE TABLE IF NOT EXISTS " + bytesTable + " (id INT PRIMARY KEY, b VARBINARY(16))");
  bench::exec(link, "INSERT IGNORE INTO " + bytesTable + " SELECT seq, UNHEX(MD5(seq)) FROM `" + o.database +
                        "`.seq_1_to_" + std::to_string(o.rows));
  bench::loadSelect(link, model, "SELECT * FROM " + bytesTable);
  mysql_close(link);
  bench::Times hex;
  double clientHex = 1e9;
  for (int run = 0; run < 3; ++run) {
    hex.keepBest(bench::timed([&] { toolkit::writeCsv(model, csv, [](int) {}); }));
    clientHex = std::min(clientHex, runClient(o, tsv, "SELECT id, HEX(b) FROM " + bytesTable));
  }
  std::printf("VARBINARY(16), %d rows:\n", model.rowCount());
  std::printf("  Save as CSV (0x hex)   %.3f s (CPU %.3f)  %lld bytes\n", hex.wall, hex.cpu, QFileInfo(csv).size());
  std::printf("  mariadb -B HEX(b)      %.3f s               %lld bytes\n", clientHex,
              QFileInfo(QString::fromStdString(tsv)).size());
  return 0;
}
