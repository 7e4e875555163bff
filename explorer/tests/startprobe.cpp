// A Qt generic plugin that the start-up test loads into Korvane
// (QT_QPA_GENERIC_PLUGINS=korvanestartprobe). Once the event loop runs, it
// names every visible top-level window on standard error. When a line (or
// the end) arrives on standard input, it closes the window "Project1" as
// its frame's close box would.
#include <unistd.h>

#include <QApplication>
#include <QGenericPlugin>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Probe : public QObject {
public:
  Probe() {
    // A queued call runs only once the event loop does.
    QTimer::singleShot(0, this, [] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
          std::fprintf(stderr, "probe: visible %s \"%s\"\n", w->metaObject()->className(),
                       qPrintable(w->windowTitle()));
      std::fprintf(stderr, "probe: event loop\n");
      std::fflush(stderr);
    });
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input, &QSocketNotifier::activated, this, [input] {
      char line[64];
      (void)::read(STDIN_FILENO, line, sizeof line);
      input->setEnabled(false);
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Project1")) w->close();
    });
  }
};

}  // namespace

class StartProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startprobe.json")
public:
  QObject *create(const QString &, const QString &) override { return new Probe; }
};

#include "startprobe.moc"
