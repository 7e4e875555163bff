// The loader binds Korvane to libQuarvo.so by name before main(): without
// the library, or with one missing an imported name, the program does not
// start. Korvane runs from a copy in a temp folder, beside the library
// under test ($ORIGIN).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testenv.h"

namespace {

const QString bin = QString::fromStdString(korvane::test::binDir());

struct Outcome {
  bool finished;
  int exitCode;
  QString out, err;
};

// Starts Korvane from `dir`; gives up waiting after `waitMs`.
Outcome runFrom(const QString &dir, int waitMs) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("LD_LIBRARY_PATH");
  p.setProcessEnvironment(env);
  p.start(dir + "/Korvane", {});
  EXPECT_TRUE(p.waitForStarted());
  const bool finished = p.waitForFinished(waitMs);
  if (!finished) {
    p.kill();
    p.waitForFinished();
  }
  return {finished, p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

// Korvane and the other libraries it loads from its folder, with
// `library` (if any) as libQuarvo.so.
QString copyKorvane(const QTemporaryDir &dir, const QString &library) {
  EXPECT_TRUE(QFile::copy(bin + "/Korvane", dir.path() + "/Korvane"));
  for (const QString &lib : QDir(bin).entryList({"lib*.so"}, QDir::Files)) {
    if (lib == "libQuarvo.so") continue;
    EXPECT_TRUE(QFile::copy(bin + "/" + lib, dir.path() + "/" + lib));
  }
  if (!library.isEmpty()) {
    EXPECT_TRUE(QFile::copy(library, dir.path() + "/libQuarvo.so"));
  }
  return dir.path();
}

TEST(Startup, WithoutTheBridgeLibraryTheProgramDoesNotStart) {
  QTemporaryDir dir;
  const Outcome r = runFrom(copyKorvane(dir, {}), 60000);
  ASSERT_TRUE(r.finished);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains("libQuarvo.so") && r.err.contains("cannot open shared object")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
}

TEST(Startup, WithALibraryLackingOneImportedNameTheProgramDoesNotStart) {
  for (const char *name : {"Q_fnFetchField", "Q_fnCounter", "Q_fnNrFields", "Q_fnFetchRow", "Q_fnConecteaza",
                           "Q_fnNrRows", "Q_fnClose", "Q_FreeMe", "Q_TrimitQuery", "Q_MyPing"}) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    const Outcome r = runFrom(copyKorvane(dir, QStringLiteral(FAKE_QUARVO_DIR "/%1/libQuarvo.so").arg(name)), 60000);
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("symbol lookup error") || r.err.contains("relocation error")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString("undefined symbol: ") + name)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST(Startup, WithTheWholeLibraryTheProgramRuns) {
  QTemporaryDir dir;
  const Outcome r = runFrom(copyKorvane(dir, bin + "/libQuarvo.so"), 3000);
  EXPECT_FALSE(r.finished) << r.err.toStdString();
}

}  // namespace
