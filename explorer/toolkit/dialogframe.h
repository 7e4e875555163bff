// The frame of the program's dialog windows.
#pragma once

#include <QWidget>

namespace toolkit {

// A fixed-size dialog frame with a close box and no minimize or maximize box.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
// Shows a window modeless and brings it forward.
void showForward(QWidget *window);

}  // namespace toolkit
