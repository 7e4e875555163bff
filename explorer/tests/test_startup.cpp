// The loader binds Korvane to libQuarvo.so by name before main(): without
// the library, or with one missing an imported name, the program does not
// start. Korvane runs from a copy in a temp folder, beside the library
// under test ($ORIGIN).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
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

// With the whole library the program reaches its event loop showing its
// main window, stays up until the user ends it, and when that window is
// closed through its frame it saves its placement and ends with status 0.
// The start-up probe (startprobe.cpp) reports the windows and closes the
// main window on request.
TEST(Startup, WithTheWholeLibraryTheMainWindowRunsUntilItIsClosed) {
  QTemporaryDir dir, config;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("LD_LIBRARY_PATH");
  env.insert("QT_PLUGIN_PATH", START_PROBE_DIR);
  env.insert("QT_QPA_GENERIC_PLUGINS", "korvanestartprobe");
  env.insert("XDG_CONFIG_HOME", config.path());
  p.setProcessEnvironment(env);
  QElapsedTimer sinceStart;
  sinceStart.start();
  p.start(copyKorvane(dir, bin + "/libQuarvo.so") + "/Korvane", {});
  ASSERT_TRUE(p.waitForStarted());

  QString err;
  while (!err.contains("probe: event loop\n") && p.state() == QProcess::Running && sinceStart.elapsed() < 60000) {
    p.waitForReadyRead(1000);
    err += QString::fromLocal8Bit(p.readAllStandardError());
  }
  ASSERT_TRUE(err.contains("probe: event loop\n")) << err.toStdString();
  EXPECT_TRUE(err.contains("probe: visible frmMain \"Project1\"\n")) << err.toStdString();

  // Nothing but the user ends it: still running five seconds after start.
  if (sinceStart.elapsed() < 5000) p.waitForFinished(int(5000 - sinceStart.elapsed()));
  ASSERT_EQ(p.state(), QProcess::Running) << (err + QString::fromLocal8Bit(p.readAllStandardError())).toStdString();

  p.write("close\n");
  ASSERT_TRUE(p.waitForFinished(60000));
  err += QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  QSettings saved(config.path() + "/Korvane/Korvane.ini", QSettings::IniFormat);
  saved.beginGroup("Settings");
  for (const char *key : {"MainLeft", "MainTop"}) EXPECT_EQ(saved.value(key).toString(), "1000") << key;
  for (const char *key : {"MainWidth", "MainHeight"}) EXPECT_EQ(saved.value(key).toString(), "6500") << key;
  EXPECT_EQ(saved.value("ViewMode").toString(), "0");
}

}  // namespace
