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

// The number of event deliveries under way: 0 outside any event handler
// (in the event loop itself, or in code that no event started).
int eventDeliveryDepth();
// True when the application object is an Application, which runs the
// waiting actions when a delivery returns.
bool deliveriesTracked();

}  // namespace toolkit
