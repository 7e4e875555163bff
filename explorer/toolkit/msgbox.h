// Modal message boxes, and the hook through which tests answer them
// instead of a person.
#pragma once

#include <QString>
#include <functional>

namespace toolkit {

enum class MsgButtons { OK, YesNo };
enum class MsgIcon { None, Information, Critical };
enum class MsgResult { OK, Yes, No };

struct MsgBoxRequest {
  QString prompt;  // as the caller gave it (a CR still a CR)
  MsgButtons buttons;
  MsgIcon icon;
  QString title;   // the title shown: ApplicationTitle when none was given
  QString detail;  // the box's details, under "Show Details..."; empty: none
};

// Shows a modal message box and returns the button pressed. An empty
// title shows the application title; a carriage return in the prompt
// starts a new line. A detail that is not empty is the box's detailed
// text, which the box shows under its prompt on request.
MsgResult MsgBox(const QString &prompt, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                 const QString &title = {}, const QString &detail = {});

// Tests answer message boxes here instead of a person. Returns the
// previous responder; an empty function restores the real box.
using MsgBoxResponder = std::function<MsgResult(const MsgBoxRequest &)>;
MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder);

}  // namespace toolkit
