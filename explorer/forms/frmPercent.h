// The progress pop-up shown while a grid is filled: a borderless window
// hosting one ProgressBar2, created through the component runtime.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class frmPercent : public QWidget {
  Q_OBJECT
public:
  // A tool window of `owner`'s: above the program's own windows, not above
  // every other application's.
  explicit frmPercent(QWidget *owner);
  ~frmPercent() override;

  // Sets the hosted control's Percent through its dispatch interface; the
  // control redraws before this returns. A few times a second the whole
  // pop-up is also put on the screen again (see the definition).
  void setPercent(int16_t percent);

  // Share of rows loaded once row `row` of `rows` is read, rounded to the
  // nearest whole percent, halves to even.
  static int16_t percentLoaded(int32_t row, int32_t rows);

  // False when the control could not be created (not registered, or its
  // library would not load): the pop-up then shows an empty frame and the
  // fill goes on without it. The reason, for a person, is then given by
  // creationFailure().
  bool hasProgressBar() const;
  QString creationFailure() const;

  // Tests watch the percentages the hosted control accepted: the observer
  // hears each "Percent" change notification with the control's value.
  using PercentObserver = std::function<void(int16_t)>;
  static void setPercentObserver(PercentObserver observer);

private:
  struct Hosted;
  std::unique_ptr<Hosted> hosted_;
  QElapsedTimer sinceRepaint_;
  unsigned setCount_ = 0;
};
