// The thin seam between the windows and Qt, one header for the forms to
// include. Each concern lives in a file of its own:
//   application.h  the program's name
//   msgbox.h       message boxes and the hook tests answer them through
//   settings.h     the settings store
//   twips.h        geometry in twips
//   dialogframe.h  the dialogs' frame and how a dialog is brought forward
//   lifetime.h     the loaded-window list and what runs when
//   events.h       one pass of pending events, the wait for a window's expose
//   endprogram.h   the end of the program
//   skipsteps.h    the skip-failing-steps mode of the layout
//   textrules.h    how numbers are read from texts and written back
#pragma once

#include "toolkit/application.h"
#include "toolkit/dialogframe.h"
#include "toolkit/endprogram.h"
#include "toolkit/events.h"
#include "toolkit/lifetime.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings.h"
#include "toolkit/skipsteps.h"
#include "toolkit/textrules.h"
#include "toolkit/twips.h"
