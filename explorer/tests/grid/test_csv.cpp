// Save as CSV: the fields of the file, the order of its rows, its
// progress, and the failures that leave nothing behind.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "gridtest.h"
#include "qtprint.h"
#include "grid/csvfile.h"
#include "toolkit/toolkit.h"

using gridtest::Cell;
using gridtest::Grid;
using gridtest::Null;
using gridtest::repeated;
using toolkit::ListViewControl;

namespace {

std::string readFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(no file)";
  return f.readAll().toStdString();
}

// Where two file texts part, for a short failure message.
std::string firstDifference(const std::string &written, const std::string &expected) {
  const size_t at =
      size_t(std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first - written.begin());
  return "at byte " + std::to_string(at) + ": written \"" + written.substr(at, 40) + "\", expected \"" +
         expected.substr(at, 40) + "\"";
}

// Message boxes answered and kept for the test.
struct Boxes {
  std::vector<toolkit::MsgBoxRequest> shown;
  toolkit::MsgBoxResponder old = toolkit::setMsgBoxResponder([this](const toolkit::MsgBoxRequest &r) {
    shown.push_back(r);
    return toolkit::MsgResult::OK;
  });
  ~Boxes() { toolkit::setMsgBoxResponder(old); }
};

TEST(GridCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    Cell value;
    std::string field;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"lf\nhere", "\"lf\nhere\""},
      {"crlf\r\nhere", "\"crlf\r\nhere\""},
      {"", "\"\""},
      {Null, ""},
      {"NULL", "NULL"},
      {"Zürich ✓", "Zürich ✓"},
      {"  spaces kept  ", "  spaces kept  "},
      {"tab\there", "tab\there"},
      {"semi;colon", "semi;colon"},
  };
  QTemporaryDir dir;
  Grid g({}, 2);
  g.lv.clearColumnHeaders();
  g.lv.addColumnHeader("n", 1000);
  g.lv.addColumnHeader("value, \"quoted\"", 1000);
  std::string expected = "n,\"value, \"\"quoted\"\"\"\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    g.fill({{std::to_string(i), cases[i].value}});
    expected += std::to_string(i) + "," + cases[i].field + "\r\n";
  }
  const QString path = dir.filePath("fields.csv");
  Boxes boxes;
  ASSERT_TRUE(g.lv.saveCsv(path));
  EXPECT_TRUE(boxes.shown.empty());
  const std::string written = readFile(path);
  EXPECT_EQ(written, expected);
  // Line by line, for a readable failure.
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string line = std::to_string(i) + "," + cases[i].field + "\r\n";
    EXPECT_NE(written.find(line), std::string::npos) << "row " << i << ": " << line;
  }
}

// Every row in the view's order, every value whole; the long task told.
TEST(GridCsv, TheViewsRowsWholeInItsOrderWithProgress) {
  const std::string big = repeated("0123456789", 100000);
  std::vector<std::vector<Cell>> rows;
  // More rows than the save reads in one batch: after the sort a batch's
  // rows lie apart in the store.
  for (int r = 0; r < 100000; ++r) rows.push_back({std::to_string(r), r == 500 ? big : "v" + std::to_string(r % 7)});
  Grid g(rows, 2);
  g.lv.model()->sort(1, Qt::DescendingOrder);
  QTemporaryDir dir;
  const QString path = dir.filePath("all.csv");
  QSignalSpy started(&g.lv, &ListViewControl::longTaskStarted), finished(&g.lv, &ListViewControl::longTaskFinished);
  std::vector<int> percents;
  bool busy = true;
  QObject::connect(&g.lv, &ListViewControl::longTaskProgress, [&](int p) {
    percents.push_back(p);
    busy = busy && !toolkit::isIdle();
  });
  ASSERT_TRUE(g.lv.saveCsv(path));
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(busy) << "saved under a BusyScope";
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]) << "only when it changes";
  EXPECT_GE(percents.size(), 100u);

  std::string expected = "c0,c1\r\n";
  for (int r = 0; r < g.lv.model()->rowCount(); ++r)
    expected += std::string(g.lv.model()->cellBytes(r, 0)) + "," + std::string(g.lv.model()->cellBytes(r, 1)) + "\r\n";
  const std::string written = readFile(path);
  EXPECT_TRUE(written == expected) << firstDifference(written, expected);
  EXPECT_NE(expected.find("500," + big + "\r\n"), std::string::npos);
  EXPECT_TRUE(expected.starts_with("c0,c1\r\n6,v6\r\n13,v6\r\n")) << "descending by c1, ties in stored order";
}

// A file system of 64 KiB over a folder, seen by this thread only: the
// thread takes a mount namespace of its own and goes back to the
// process's when the guard ends, so nothing stays mounted whatever the
// test does. mounted() is false where mounting is not allowed.
class SmallFileSystem {
public:
  explicit SmallFileSystem(const QString &dir)
      : home_(open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC)), cwd_(open(".", O_PATH | O_CLOEXEC)) {
    if (home_ < 0 || cwd_ < 0 || unshare(CLONE_NEWNS) != 0) return;
    own_ = true;
    // Private first: a mount must not reach the process's namespace.
    mounted_ = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (own_) {
      EXPECT_EQ(setns(home_, CLONE_NEWNS), 0) << std::strerror(errno);
    }
    if (cwd_ >= 0) fchdir(cwd_), close(cwd_);  // joining a namespace moves the thread to its root
    if (home_ >= 0) close(home_);
  }
  bool mounted() const { return mounted_; }

private:
  int home_, cwd_;
  bool own_ = false, mounted_ = false;
};

// A failed save: one Critical box naming the file and the system's
// reason, no file of the save left in the folder, an older file as it was.
TEST(GridCsv, AFailedSaveLeavesNothingBehindAndSaysWhy) {
  std::vector<std::vector<Cell>> rows;
  for (int r = 0; r < 20000; ++r) rows.push_back({std::to_string(r), repeated("data,", 40)});
  Grid g(rows, 2);
  struct Case {
    const char *what;
    std::function<QString(const QString &dir)> target;  // prepares the folder, gives the target
    std::string reason;                                 // in the box; "" when the system's text is not known here
    std::function<void()> undo;
  };
  struct rlimit oldLimit {};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  std::optional<SmallFileSystem> smallFs;
  const Case cases[] = {
      {"a file-size limit (EFBIG)",
       [&](const QString &dir) {
         const QString path = dir + "/big.csv";
         QFile old(path);
         EXPECT_TRUE(old.open(QIODevice::WriteOnly));
         old.write("older file\n");
         old.close();
         signal(SIGXFSZ, SIG_IGN);
         struct rlimit small = oldLimit;
         small.rlim_cur = 64 * 1024;
         setrlimit(RLIMIT_FSIZE, &small);
         return path;
       },
       std::strerror(EFBIG),
       [&] {
         setrlimit(RLIMIT_FSIZE, &oldLimit);
         signal(SIGXFSZ, SIG_DFL);
       }},
      // An empty target: no file system could be mounted here.
      {"a full file system (ENOSPC)",
       [&](const QString &dir) {
         if (!smallFs.emplace(dir).mounted()) return QString();
         const QString path = dir + "/full.csv";
         QFile old(path);
         EXPECT_TRUE(old.open(QIODevice::WriteOnly));
         old.write("older file\n");
         old.close();
         return path;
       },
       std::strerror(ENOSPC), [&] { smallFs.reset(); }},
      {"a folder",
       [](const QString &dir) {
         QDir(dir).mkdir("folder.csv");
         return dir + "/folder.csv";
       },
       "", [] {}},
      {"a folder that does not exist", [](const QString &dir) { return dir + "/missing/x.csv"; }, "", [] {}},
      // Root writes into any folder of a disk; sysfs refuses it new files.
      {"a folder without write permission",
       [](const QString &dir) {
         if (geteuid() == 0) return QString("/sys/korvane-grid-test.csv");
         QDir(dir).mkdir("locked");
         QFile::setPermissions(dir + "/locked", QFile::ReadOwner | QFile::ExeOwner);
         return dir + "/locked/x.csv";
       },
       std::strerror(EACCES), [] {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString target = c.target(dir.path());
    if (target.isEmpty()) {
      std::printf("(%s: not tried, no small file system could be mounted here)\n", c.what);
      c.undo();
      continue;
    }
    [&] {
      const QDir folder = QFileInfo(target).dir();
      const auto entries = [&] { return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
      const QStringList before = entries();
      const std::string old = readFile(target);
      Boxes boxes;
      QSignalSpy finished(&g.lv, &ListViewControl::longTaskFinished);
      const bool saved = g.lv.saveCsv(target);
      EXPECT_FALSE(saved);
      EXPECT_EQ(finished.count(), 1);
      ASSERT_EQ(boxes.shown.size(), 1u);
      const toolkit::MsgBoxRequest &box = boxes.shown[0];
      EXPECT_EQ(box.icon, toolkit::MsgIcon::Critical);
      EXPECT_TRUE(box.prompt.startsWith("The file " + target + " could not be saved: ")) << box.prompt.toStdString();
      const QString reason = box.prompt.mid(("The file " + target + " could not be saved: ").size());
      EXPECT_FALSE(reason.trimmed().isEmpty());
      if (!c.reason.empty()) {
        EXPECT_TRUE(reason.contains(QString::fromStdString(c.reason))) << reason.toStdString();
      }
      EXPECT_EQ(entries(), before) << "no partial or temporary file";
      EXPECT_TRUE(readFile(target) == old) << "an older file stays as it was";
    }();
    c.undo();
  }
}

// Every file under the private home (the test's HOME and XDG folders).
QStringList filesAtHome() {
  QStringList files;
  QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

// The real Save as CSV dialog, answered as a person would: the file it
// saves is the one file written, also when it is cancelled first (no
// state of the dialog kept anywhere, e.g. ~/.config/QtProject.conf).
TEST(GridCsv, TheSaveDialogWritesNothingButTheSavedFile) {
  Grid g({{"1", "Earth", Null}});
  QTemporaryDir dir(QDir::home().filePath("saved-XXXXXX"));
  const QString path = dir.filePath("out.csv");
  const QStringList before = filesAtHome();
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!dialog || answered) return;
      answered = true;
      dialog->setDirectory(dir.path());
      if (!accept) return dialog->reject();
      dialog->findChild<QLineEdit *>("fileNameEdit")->setText(QFileInfo(path).fileName());
      static_cast<QDialog *>(dialog)->accept();  // as the Save button does
    });
    poll.start(20);
    g.lv.saveCsvAs();
    EXPECT_TRUE(answered);
    QApplication::processEvents();
    QStringList expected = before;
    if (accept) expected << path;
    expected.sort();
    EXPECT_EQ(filesAtHome(), expected);
  }
  EXPECT_EQ(readFile(path), "c0,c1,c2\r\n1,Earth,\r\n");
}

}  // namespace
