// The progress pop-up shown while a grid is filled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class frmPercent : public QWidget {
  Q_OBJECT
public:
  frmPercent();
  ~frmPercent() override;
  // Sets the hosted progress bar's Percent through its dispatch interface.
  void setPercent(int16_t percent);

  // Tests watch the percentages the hosted control accepted: the observer
  // hears each "Percent" change notification with the control's value.
  using PercentObserver = std::function<void(int16_t)>;
  static void setPercentObserver(PercentObserver observer);
};
