// The progress pop-up shown while a grid is filled.
#pragma once

#include <QWidget>
#include <cstdint>

class frmPercent : public QWidget {
  Q_OBJECT
public:
  frmPercent();
  ~frmPercent() override;
  // Sets the hosted progress bar's Percent through its dispatch interface.
  void setPercent(int16_t percent);
};
