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

// A statement or a value that a box echoes: the text itself up to
// BoxEchoLimit characters; a longer one its first BoxEchoLimit characters
// (never half of a surrogate pair), "…" and its full length, as in
// "DO 'xx…' (1,048,582 characters)". Laying a box out costs with its text
// (10.9 s for a 1 MiB statement): so none costs more than a short one.
inline constexpr qsizetype BoxEchoLimit = 300;
QString BoxEcho(const QString &text);

// Tests answer message boxes here instead of a person. Returns the
// previous responder; an empty function restores the real box.
using MsgBoxResponder = std::function<MsgResult(const MsgBoxRequest &)>;
MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder);

}  // namespace toolkit
