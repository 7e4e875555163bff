// Properties, dispatch, notifications, events and the property bag.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "harness.h"

namespace tondra::test {
namespace {

using Kind = rt::InvokeKind;

// Reads Percent through the property interface. A failed read or conversion is recorded but
// doesn't stop the caller, so a zero from here is a real 0 only when no failure stands beside it.
std::int16_t percentOf(Hosted &h) {
  std::int16_t v = 0;
  EXPECT_EQ(h.get(member::Percent).toInt16(v), rt::S_OK);
  return v;
}

// --- Percent, dispatch and notifications -----------------------------------

TEST_F(ControlTest, ExplorerPathShowsFiftyPercentNavy) {
  // The empty default bag still goes through loadProperties, and that is where 50 and navy come
  // from: when a restore breaks off at Percent, the value stays at the 0 that OnCreate left.
  Hosted h;
  ASSERT_EQ(h.created, rt::S_OK);
  EXPECT_EQ(h.get(member::Percent).type(), rt::VarType::Int16);
  EXPECT_EQ(percentOf(h), 50);
  rt::OleColour colour;
  ASSERT_EQ(h.get(member::BarColour).toColour(colour), rt::S_OK);
  // An OLE colour holds its bytes as 0x00BBGGRR, so 0x800000 is blue 128 with no green or red.
  EXPECT_EQ(colour.value, 0x800000u);
  EXPECT_TRUE(h.site.changes.empty());  // restoring notifies nothing
}

TEST_F(ControlTest, DispatchSetThenGetAndTheImageShowsTheValue) {
  Hosted h;
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(41)), rt::S_OK);
  // Neighbouring values make this a sharp check: one percent of a 451-pixel control is about 4.5
  // pixels, so a setter that stored 42 without redrawing would leave the two pictures equal.
  const QImage fortyOne = h.image();
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(42)), rt::S_OK);
  EXPECT_EQ(percentOf(h), 42);
  EXPECT_NE(h.image(), fortyOne);

  // The same picture as 42 % reached another way: restored, then resized.
  rt::MemoryPropertyBag saved;
  // This 42 never passes through the setter. Hosted loads the bag first and places the control
  // afterwards, so drawing on resize has to agree with drawing on set.
  saved.set("Percent", 42);
  Hosted other({451, 26}, saved);
  EXPECT_EQ(other.image(), h.image());
}

// Names match without regard to case but must match whole: "percent" and "BARCOLOUR" are found,
// while "Colour", the tail of a real name, is not.
TEST_F(ControlTest, MemberIdsByName) {
  Hosted h;
  const struct {
    const char *name;
    rt::Status status;
    rt::MemberId id;
  } cases[] = {{"Enabled", rt::S_OK, member::Enabled},
               {"percent", rt::S_OK, member::Percent},
               {"BARCOLOUR", rt::S_OK, member::BarColour},
               {"Refresh", rt::S_OK, member::Refresh},
               {"Colour", rt::DISP_E_UNKNOWNNAME, 0}};
  for (const auto &c : cases) {
    rt::MemberId id = 0;
    EXPECT_EQ(h.bar.dispatch()->memberIdOfName(c.name, id), c.status) << c.name;
    // The id is compared only after success; what a failed lookup leaves in it is not part of the
    // contract checked here.
    if (c.status == rt::S_OK) {
      EXPECT_EQ(id, c.id) << c.name;
    }
  }
}

TEST_F(ControlTest, DispatchRejectsWhatTheDescriptionDoesNot) {
  Hosted h;
  // 40000 fits the 32 bits it is passed in but exceeds 32767, the largest Int16. That separates
  // the overflow status from the type mismatch that "abc" gives.
  rt::Variant text("abc"), big(std::int32_t(40000)), one(std::int16_t(1));
  const struct {
    const char *what;
    rt::MemberId id;
    Kind kind;
    rt::Variant *arg;
    rt::Status status;
  } cases[] = {
      {"unknown member", 0x1234, Kind::Get, nullptr, rt::DISP_E_MEMBERNOTFOUND},
      {"Refresh is no property", member::Refresh, Kind::Set, &one, rt::DISP_E_MEMBERNOTFOUND},
      {"Percent get takes nothing", member::Percent, Kind::Get, &one, rt::DISP_E_BADPARAMCOUNT},
      {"Percent set needs a value", member::Percent, Kind::Set, nullptr, rt::DISP_E_BADPARAMCOUNT},
      {"Percent from text", member::Percent, Kind::Set, &text, rt::DISP_E_TYPEMISMATCH},
      {"Percent past 16 bits", member::Percent, Kind::Set, &big, rt::DISP_E_OVERFLOW},
  };
  for (const auto &c : cases) {
    rt::Variant result;
    // A null arg means a call with no arguments at all, which is different from passing one empty
    // Variant; the parameter count checks depend on that.
    std::span<rt::Variant> args = c.arg ? std::span(c.arg, 1) : std::span<rt::Variant>();
    EXPECT_EQ(h.bar.dispatch()->invoke(c.id, c.kind, args, &result), c.status) << c.what;
  }
  // All the refused calls ran on the same control, so one look at the end shows that none of them
  // changed Percent or told the host of a change.
  EXPECT_EQ(percentOf(h), 50);
  EXPECT_TRUE(h.site.changes.empty());
}

TEST_F(ControlTest, InvalidPercentAsksTheUserAndKeepsTheValue) {
  // -1 and 101 lie just outside the accepted range; the other two are the ends of Int16, where a
  // check done with wrapping arithmetic would go wrong.
  for (std::int16_t bad : {std::int16_t(-1), std::int16_t(101), std::int16_t(-32768), std::int16_t(32767)}) {
    SCOPED_TRACE(bad);
    // ASSERT returns from the function it stands in. Inside this lambda it ends the current value
    // only, and the loop goes on with the next one on a fresh control.
    [&] {
      Hosted h;
      const QImage before = h.image();
      // The refusal reaches the user as a message box and not the caller as an error: put still
      // answers S_OK, so a host can't tell from the status that the value was dropped.
      EXPECT_EQ(h.bar.put(member::Percent, bad), rt::S_OK);
      ASSERT_EQ(h.site.messages.size(), 1u);
      EXPECT_EQ(h.site.messages[0].prompt, "Please specify a value between 0 and 100 for the Percent Property.");
      EXPECT_EQ(h.site.messages[0].title, "Invalid Information");
      EXPECT_EQ(h.site.messages[0].icon, rt::MessageIcon::Information);
      EXPECT_EQ(percentOf(h), 50);
      EXPECT_TRUE(h.site.changes.empty());
      EXPECT_EQ(h.image(), before);
    }();
  }
}

// A setter must not skip its notification when the new value equals the old one. Each property is
// therefore set twice to the same value, and 0 and 100 also show that both ends of the range are
// accepted without a message.
TEST_F(ControlTest, EveryAcceptedSetNotifiesTheSameValueIncluded) {
  Hosted h;
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(0)), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(0)), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(100)), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::BarColour, rt::OleColour{0xFF}), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::BarColour, rt::OleColour{0xFF}), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::Enabled, false), rt::S_OK);
  ASSERT_EQ(h.bar.put(member::Enabled, false), rt::S_OK);
  const std::vector<std::string> expected = {"Percent",   "Percent", "Percent", "BarColour",
                                             "BarColour", "Enabled", "Enabled"};
  EXPECT_EQ(h.site.changes, expected);
  EXPECT_TRUE(h.site.messages.empty());
}

// Drawing has to replace the old picture. If a second pass at 63 built on what the first had left,
// the two images would differ.
TEST_F(ControlTest, SameValueAgainLooksTheSame) {
  Hosted h;
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(63)), rt::S_OK);
  const QImage once = h.image();
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(63)), rt::S_OK);
  EXPECT_EQ(h.image(), once);
}

TEST_F(ControlTest, EnabledReadsBackAndKeepsTheLook) {
  Hosted h;
  // whole() paints the control afresh, while onScreen() reads what the window already holds. Both
  // are needed, since a changed look could show up in one and be missed by the other.
  const QImage before = h.whole(), beforeOnScreen = h.onScreen();
  // The size has gone from pixels to twips and back: at 15 twips a pixel, 451 becomes 6765 and
  // must return as 451, not one pixel off.
  ASSERT_EQ(before.size(), QSize(451, 26));
  // The two ways of capturing must agree before anything changes, or the comparisons after
  // disabling would prove nothing.
  ASSERT_EQ(beforeOnScreen, before);
  ASSERT_EQ(h.bar.put(member::Enabled, false), rt::S_OK);
  bool enabled = true;
  ASSERT_EQ(h.get(member::Enabled).toBool(enabled), rt::S_OK);
  EXPECT_FALSE(enabled);
  // Frame included, both as the control paints itself and on screen after
  // the repaint that disabling asks for.
  EXPECT_EQ(h.whole(), before);
  // onScreen() delivers the posted events before it grabs, so the repaint caused by disabling has
  // already happened by the time the picture is taken.
  EXPECT_EQ(h.onScreen(), before);
}

// --- Events ------------------------------------------------------------------

using Args = std::vector<rt::Variant>;

// An event as the host saw it: its id and its arguments as numbers.
struct Seen {
  rt::MemberId id;
  std::vector<double> args;
  // Arguments are compared as exact doubles. That works because the expected codes, masks and twip
  // positions are whole numbers, which a double holds exactly.
  friend bool operator==(const Seen &, const Seen &) = default;
};
// GoogleTest uses this operator when a comparison fails, so the report shows ids and arguments
// instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Seen &s) {
  os << "event " << s.id << " (";
  for (double a : s.args) os << a << ' ';
  return os << ')';
}
// Flattens the recorded events so that Int16 and Float arguments can be written in one expected
// list. The argument types are lost here; EventArgumentsAreByReference checks those.
std::vector<Seen> seen(const RecordingSite &site) {
  std::vector<Seen> out;
  for (const auto &e : site.events) {
    Seen s{e.id, {}};
    for (const rt::Variant &a : e.args) {
      double d = 0;
      a.toDouble(d);
      s.args.push_back(d);
    }
    out.push_back(s);
  }
  return out;
}

// Lets a case state the button that changed and the buttons held down separately. Qt gives a move
// no changed button, so a drag can be described only through the held set. Delivery is synchronous
// and leaves ownership with the caller, which is why the event can live on the stack.
void sendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = {}) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(w, &e);
}

// One row drives three tests: the events must match when enabled and be absent when disabled by
// either route. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct EventCase {
  const char *name;
  std::function<void(QWidget *)> act;
  std::vector<Seen> expected;
};

// Positions are in the surface's pixels; its 2-pixel frame puts the
// drawing area's origin at (2, 2), so (12, 7) is (150, 75) twips.
const EventCase kEventCases[] = {
    {"move",
     [](QWidget *p) {
       sendMouse(p, QEvent::MouseMove, {12, 7}, Qt::NoButton, Qt::NoButton);
     },
     {{event::MouseMove, {0, 0, 150, 75}}}},
    {"drag_with_right_button_and_ctrl",
     [](QWidget *p) {
       // The button argument of a move comes from the held buttons: right gives 2, and Ctrl gives
       // 2 in the shift argument. The position is (4 - 2) * 15 = 30 and (3 - 2) * 15 = 15 twips.
       sendMouse(p, QEvent::MouseMove, {4, 3}, Qt::NoButton, Qt::RightButton, Qt::ControlModifier);
     },
     {{event::MouseMove, {2, 2, 30, 15}}}},
    {"left_click_with_shift",
     [](QWidget *p) {
       // Click follows MouseUp and carries no arguments. The point is (22 - 2) * 15 = 300 by (12 -
       // 2) * 15 = 150 twips, and Shift is 1.
       QTest::mouseClick(p, Qt::LeftButton, Qt::ShiftModifier, {22, 12});
     },
     {{event::MouseDown, {1, 1, 300, 150}}, {event::MouseUp, {1, 1, 300, 150}}, {event::Click, {}}}},
    {"middle_click",
     [](QWidget *p) {
       // The middle button is 4 in the mask, not 3, and raises Click just as the left one does.
       // Pixel (2, 2) is the drawing area's origin, hence 0, 0.
       QTest::mouseClick(p, Qt::MiddleButton, {}, {2, 2});
     },
     {{event::MouseDown, {4, 0, 0, 0}}, {event::MouseUp, {4, 0, 0, 0}}, {event::Click, {}}}},
    {"double_click",
     [](QWidget *p) {
       // The second press arrives as DblClick in place of MouseDown, and the release after it
       // gives MouseUp without another Click.
       QTest::mouseClick(p, Qt::LeftButton, {}, {2, 2});
       QTest::mouseDClick(p, Qt::LeftButton, {}, {2, 2});
       QTest::mouseRelease(p, Qt::LeftButton, {}, {2, 2});
     },
     {{event::MouseDown, {1, 0, 0, 0}},
      {event::MouseUp, {1, 0, 0, 0}},
      {event::Click, {}},
      {event::DblClick, {}},
      {event::MouseUp, {1, 0, 0, 0}}}},
    {"key_a",
     [](QWidget *p) { QTest::keyClick(p, Qt::Key_A); },
     {{event::KeyDown, {65, 0}}, {event::KeyPress, {97}}, {event::KeyUp, {65, 0}}}},
    {"shift_key_b",
     [](QWidget *p) {
       // These events are built by hand because QTest::keyClick with a Shift modifier also sends
       // the Shift key itself, which would add events of its own. KeyDown reports the key and its
       // shift state, KeyPress the character: B is 66 in both.
       QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
       QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
       QApplication::sendEvent(p, &press);
       QApplication::sendEvent(p, &release);
     },
     {{event::KeyDown, {66, 1}}, {event::KeyPress, {66}}, {event::KeyUp, {66, 1}}}},
    {"enter",
     [](QWidget *p) { QTest::keyClick(p, Qt::Key_Return); },
     {{event::KeyDown, {13, 0}}, {event::KeyPress, {13}}, {event::KeyUp, {13, 0}}}},
    {"left_arrow_has_no_ascii",
     [](QWidget *p) { QTest::keyClick(p, Qt::Key_Left); },
     {{event::KeyDown, {37, 0}}, {event::KeyUp, {37, 0}}}},
};

class EventTest : public ControlTest, public ::testing::WithParamInterface<EventCase> {};

// Input goes straight to the Picture1 child, not to the control's outer widget, so what the host
// records has been passed on by the control.
TEST_P(EventTest, ForwardedFromPicture1) {
  Hosted h;
  GetParam().act(h.picture());
  EXPECT_EQ(seen(h.site), GetParam().expected);
}

TEST_P(EventTest, NoneWhileDisabled) {
  Hosted h;
  ASSERT_EQ(h.bar.put(member::Enabled, false), rt::S_OK);
  GetParam().act(h.picture());
  EXPECT_TRUE(h.site.events.empty());
}

// Here the flag comes from the bag and the Enabled setter never runs, so restoring must switch the
// events off by itself.
TEST_P(EventTest, NoneWhenRestoredDisabled) {
  rt::MemoryPropertyBag saved;
  saved.set("Enabled", false);
  Hosted h({451, 26}, saved);
  GetParam().act(h.picture());
  EXPECT_TRUE(h.site.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EventTest, ::testing::ValuesIn(kEventCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControlTest, EventArgumentsAreByReference) {
  Hosted h;
  std::vector<std::pair<rt::MemberId, std::vector<rt::VarType>>> types;
  // The types are gathered inside the handler because RecordingSite keeps by-value copies, in
  // which the by-reference mark is gone.
  h.site.onEvent = [&](rt::MemberId id, std::span<rt::Variant> args) {
    std::vector<rt::VarType> t;
    for (const rt::Variant &a : args) {
      EXPECT_TRUE(a.isByRef());
      t.push_back(a.type());
    }
    types.emplace_back(id, t);
  };
  // Press without release keeps the list to three events: no MouseUp, Click or KeyUp follows.
  QTest::mousePress(h.picture(), Qt::LeftButton, {}, {5, 5});
  QTest::keyPress(h.picture(), Qt::Key_C);
  using V = rt::VarType;
  const decltype(types) expected = {{event::MouseDown, {V::Int16, V::Int16, V::Float, V::Float}},
                                    {event::KeyDown, {V::Int16, V::Int16}},
                                    {event::KeyPress, {V::Int16}}};
  EXPECT_EQ(types, expected);
}

TEST_F(ControlTest, KeyAsciiSetToZeroCancelsTheKey) {
  // The pass without cancelling is the control run: the key ends up not accepted, so acceptance in
  // the second pass can come only from the handler's write.
  for (const bool cancel : {false, true}) {
    Hosted h;
    h.site.onEvent = [&](rt::MemberId id, std::span<rt::Variant> args) {
      if (id == event::KeyPress && cancel) {
        // The argument refers to the control's own variable, so assigning through it is how a
        // host's answer gets back to the code that raised the event.
        EXPECT_EQ(args[0].assign(std::int16_t(0)), rt::S_OK);
      }
    };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(h.picture(), &press);
    // Picture1 goes on with KeyAscii 0: it takes the key, which goes no further.
    EXPECT_EQ(press.isAccepted(), cancel);
  }
}

// --- Release by the host ------------------------------------------------------

// A host may release the control from inside any of its handlers: the
// control finishes the call it is in, and goes once that call has returned
// (run under the sanitizers, a use after free fails the run).
TEST_F(ControlTest, HostReleasesTheControlInsideItsHandler) {
  // Each row has three parts: where the host lets go, what sets that off, and which events may
  // still arrive. The lists stop at the releasing event, so a click released in MouseUp yields no
  // Click and a key released in KeyDown yields no KeyPress or KeyUp.
  const struct {
    const char *name;
    std::function<void(RecordingSite &, std::function<void()>)> releaseIn;
    std::function<rt::Status(rt::ControlInstance &, QWidget *picture)> act;
    std::vector<rt::MemberId> events;  // what the host saw
  } cases[] = {
      {"MouseUp",
       [](RecordingSite &s, auto release) {
         // The handler captures by copy because it outlives this lambda; a reference to the
         // release parameter would dangle as soon as releaseIn returned.
         s.onEvent = [=](rt::MemberId id, auto) {
           if (id == event::MouseUp) release();
         };
       },
       [](rt::ControlInstance &, QWidget *p) {
         QTest::mouseClick(p, Qt::LeftButton, {}, {5, 5});
         return rt::S_OK;
       },
       {event::MouseDown, event::MouseUp}},
      {"KeyDown",
       [](RecordingSite &s, auto release) {
         s.onEvent = [=](rt::MemberId id, auto) {
           if (id == event::KeyDown) release();
         };
       },
       [](rt::ControlInstance &, QWidget *p) {
         QTest::keyClick(p, Qt::Key_A);
         return rt::S_OK;
       },
       {event::KeyDown}},
      {"Percent notification",
       [](RecordingSite &s, auto release) { s.onChange = [=](auto) { release(); }; },
       [](rt::ControlInstance &bar, QWidget *) { return bar.put(member::Percent, std::int16_t(30)); },
       {}},
      {"BarColour notification",
       [](RecordingSite &s, auto release) { s.onChange = [=](auto) { release(); }; },
       [](rt::ControlInstance &bar, QWidget *) { return bar.put(member::BarColour, rt::OleColour{0xFF}); },
       {}},
      {"Enabled notification",
       [](RecordingSite &s, auto release) { s.onChange = [=](auto) { release(); }; },
       [](rt::ControlInstance &bar, QWidget *) { return bar.put(member::Enabled, false); },
       {}},
      {"message box",
       [](RecordingSite &s, auto release) { s.onMessage = release; },
       [](rt::ControlInstance &bar, QWidget *) { return bar.put(member::Percent, std::int16_t(101)); },
       {}},
  };
  const Library lib;
  for (const auto &c : cases) {
    Hosted h;
    // QPointer turns null when its object is destroyed, so it can be asked about the widget later
    // without touching freed memory.
    const QPointer<QWidget> widget = h.bar.widget(), picture = h.picture();
    picture->setFocus();
    // The reset runs while the control is still on the call stack beneath the handler, which is
    // the situation under test.
    c.releaseIn(h.site, [&h] { h.bar.reset(); });
    // The call that was under way must still finish and report success, although the instance was
    // emptied in the middle of it.
    EXPECT_EQ(c.act(h.bar, picture), rt::S_OK) << c.name;
    EXPECT_FALSE(h.bar.control()) << c.name;
    std::vector<rt::MemberId> events;
    for (const auto &e : h.site.events) events.push_back(e.id);
    EXPECT_EQ(events, c.events) << c.name;
    // Gone once the host is back in its event loop, the widget included.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Asking for DeferredDelete by type is what carries out deleteLater here, where no event loop
    // is running.
    EXPECT_FALSE(widget) << c.name;
    // A reference left behind by the interrupted call would still count as a living instance and
    // turn this into S_FALSE.
    EXPECT_EQ(lib.canUnloadNow(), rt::S_OK) << c.name;
  }
}

TEST_F(ControlTest, GettersRefuseANullOutPointer) {
  Hosted h;
  rt::Ref<ProgressBar2Interface> bar;
  // The typed interface is used because h.get() supplies a valid result variable itself and so
  // could never pass null.
  ASSERT_EQ(h.bar.dispatch()->queryInterface(IID_ProgressBar2, bar.put()), rt::S_OK);
  EXPECT_EQ(bar->getEnabled(nullptr), rt::E_POINTER);
  EXPECT_EQ(bar->getPercent(nullptr), rt::E_POINTER);
  EXPECT_EQ(bar->getBarColour(nullptr), rt::E_POINTER);
}

// --- Saving and restoring ----------------------------------------------------

struct SaveCase {
  const char *name;
  std::vector<std::pair<rt::MemberId, rt::Variant>> sets;
  // The exact contents of the bag, as numbers: False becomes 0, and a key missing here must be
  // missing from the bag too.
  std::map<std::string, double> stored;
};

// Storing depends on the difference from the default, not from zero: Percent 0 is stored because
// the default is 50. A system colour has its top bit set, so as a signed 32-bit value 0x8000000D
// is -2147483635, and that is the number expected in the bag.
const SaveCase kSaveCases[] = {
    {"defaults_store_nothing", {}, {}},
    {"zero_percent_is_stored", {{member::Percent, std::int16_t(0)}}, {{"Percent", 0}}},
    {"disabled", {{member::Enabled, false}}, {{"Enabled", 0}}},
    {"red", {{member::BarColour, rt::OleColour{0xFF}}}, {{"BarColour", 255}}},
    {"system_colour",
     {{member::BarColour, rt::OleColour{0x8000000D}}},
     {{"BarColour", static_cast<std::int32_t>(0x8000000D)}}},
    {"all_three",
     {{member::Percent, std::int16_t(7)}, {member::Enabled, false}, {member::BarColour, rt::OleColour{0x123456}}},
     {{"Enabled", 0}, {"Percent", 7}, {"BarColour", 0x123456}}},
};

class SaveTest : public ControlTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, StoresWhatDiffersFromTheDefaultAndRestoresIt) {
  Hosted h;
  for (auto [id, value] : GetParam().sets) ASSERT_EQ(h.bar.put(id, value), rt::S_OK);
  rt::MemoryPropertyBag bag;
  ASSERT_EQ(h.bar.saveProperties(bag), rt::S_OK);
  std::map<std::string, double> stored;
  // stored[key] creates the entry before it is filled, so an unexpected key makes the maps differ
  // whatever its value.
  for (const auto &[key, value] : bag.values()) value.toDouble(stored[key]);
  EXPECT_EQ(stored, GetParam().stored);

  Hosted restored({451, 26}, bag);
  ASSERT_EQ(restored.loaded, rt::S_OK);
  // All three properties are compared, including those the bag leaves out, which must come back as
  // the defaults.
  for (rt::MemberId id : {member::Percent, member::Enabled, member::BarColour})
    EXPECT_TRUE(sameValue(restored.get(id), h.get(id))) << std::hex << id;
  EXPECT_TRUE(restored.site.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControlTest, InitNewGivesFiftyAndNavyWithoutDrawing) {
  Hosted h;
  // A value other than 50 is needed first, or neither the reset nor the missing redraw could be
  // seen.
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(5)), rt::S_OK);
  const QImage before = h.image();
  // Drops the notification from the put above, so that the later check concerns initNew alone.
  h.site.changes.clear();
  ASSERT_EQ(h.bar.initNew(), rt::S_OK);
  EXPECT_EQ(percentOf(h), 50);
  // The value is now 50 while the picture still shows 5: initNew sets the state and leaves drawing
  // to a later step.
  EXPECT_EQ(h.image(), before);
  EXPECT_TRUE(h.site.changes.empty());
}

TEST_F(ControlTest, RestoreTakesOutOfRangePercentWithoutAMessage) {
  rt::MemoryPropertyBag saved;
  saved.set("Percent", "150");  // any value that converts
  Hosted h({451, 26}, saved);
  ASSERT_EQ(h.loaded, rt::S_OK);
  // The range check belongs to the setter. A restore takes whatever converts to Int16, so drawing
  // code can meet a Percent above 100.
  EXPECT_EQ(percentOf(h), 150);
  EXPECT_TRUE(h.site.messages.empty());
}

TEST_F(ControlTest, UnconvertibleValueEndsTheRestoreAtItsKey) {
  // Text that is no plain number is a type mismatch, "nan" included. A number too large is an
  // overflow, whether it passes 32767 as 40000 does or the range of a double, about 1.8e308, as
  // "1e400" does.
  const struct {
    const char *name;
    rt::Variant percent;
    rt::Status status;
  } cases[] = {{"text", "abc", rt::DISP_E_TYPEMISMATCH},
               {"not_a_number", "nan", rt::DISP_E_TYPEMISMATCH},
               {"two_signs", "+-5", rt::DISP_E_TYPEMISMATCH},
               {"past_16_bits", std::int32_t(40000), rt::DISP_E_OVERFLOW},
               {"past_a_double", "1e400", rt::DISP_E_OVERFLOW}};
  for (const auto &c : cases) {
    rt::MemoryPropertyBag saved;
    saved.set("Enabled", std::int16_t(0));
    saved.set("Percent", c.percent);
    // Red is stored so that finding navy afterwards proves this key was not reached.
    saved.set("BarColour", std::int32_t(0xFF));
    Hosted h({451, 26}, saved);
    EXPECT_EQ(h.loaded, c.status) << c.name;
    // Starts as true, so the false expected below must come from the control.
    bool enabled = true;
    h.get(member::Enabled).toBool(enabled);
    EXPECT_FALSE(enabled) << c.name;       // read before the bad key
    // The default of 50 applies to a missing key only. This key is present but unusable, so the
    // restore stops before assigning anything.
    EXPECT_EQ(percentOf(h), 0) << c.name;  // as OnCreate left it
    rt::OleColour colour;
    h.get(member::BarColour).toColour(colour);
    EXPECT_EQ(colour.value, 0x800000u) << c.name;  // never read
  }
}

}  // namespace
}  // namespace tondra::test
