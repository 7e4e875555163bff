#include "frmPercent.h"

frmPercent::frmPercent() = default;
frmPercent::~frmPercent() = default;
void frmPercent::setPercent(int16_t) {}
void frmPercent::setPercentObserver(PercentObserver) {}
