// The program's name, as its windows and its settings store know it, and
// its application object.
#pragma once

#include <QApplication>
#include <QString>

namespace toolkit {

inline const QString ApplicationTitle = QStringLiteral("Korvane");

// The program's QApplication. It counts the event deliveries under way,
// and when the delivery of an event returns to the event loop, it runs the
// user's actions that wait at the gate (lifetime.h): after the handler that
// received the input, before the next input event is delivered.
class Application : public QApplication {
  Q_OBJECT
public:
  Application(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace toolkit
