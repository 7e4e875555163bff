// A host window with one ProgressBar2 in it, created through the runtime
// the way the explorer does, and a site that records what the control says.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "korvane/runtime/host.h"
#include "testenv.h"
#include "tondra.h"

namespace tondra::test {

namespace rt = korvane::rt;

inline std::string libraryPath() { return korvane::test::binDir() + "/libTondra.so"; }

// Registers the built libTondra.so in the test's own registry.
inline void registerTondra() { ASSERT_EQ(rt::registerLibrary(libraryPath()), rt::S_OK); }

// The library's own entry points and project record. Left loaded, as the
// runtime leaves it.
struct Library {
  Library() : handle(dlopen(libraryPath().c_str(), RTLD_NOW)) {}
  template <class Fn>
  Fn entry(const char *name) const {
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  // S_OK once no instance, class factory or lock is left.
  rt::Status canUnloadNow() const { return entry<rt::Status (*)()>("DllCanUnloadNow")(); }
  const rt::Project &project() const { return *entry<rt::GetProjectFn>("KorvaneGetProject")(); }
  void *handle;
};

class RecordingSite : public rt::Site {
public:
  struct Event {
    rt::MemberId id;
    std::vector<rt::Variant> args;  // by-value copies, as raised
  };
  struct Message {
    QString prompt, title;
    rt::MessageIcon icon;
  };

  using rt::Site::Site;
  void propertyChanged(std::string_view name) override {
    changes.emplace_back(name);
    if (onChange) onChange(name);
  }
  void raiseEvent(rt::MemberId id, std::span<rt::Variant> args) override {
    Event e{id, {}};
    for (const rt::Variant &a : args) e.args.push_back(a.value());
    events.push_back(std::move(e));
    if (onEvent) onEvent(id, args);
  }
  // Answers the box with its one button.
  void showMessage(const QString &prompt, const QString &title, rt::MessageIcon icon) override {
    messages.push_back({prompt, title, icon});
    if (onMessage) onMessage();
  }

  std::vector<std::string> changes;
  std::vector<Event> events;
  std::vector<Message> messages;
  // The host's handlers: run inside the control's call, like a host's code.
  std::function<void(rt::MemberId, std::span<rt::Variant>)> onEvent;
  std::function<void(std::string_view)> onChange;
  std::function<void()> onMessage;
};

// Created, restored from `saved` and placed at (0, 0) with the given pixel
// size in a shown window: OnCreate, OnLoadProperties, OnResize.
class Hosted {
public:
  explicit Hosted(QSize pixels = {451, 26}, rt::MemoryPropertyBag saved = {}) {
    window.resize(pixels + QSize(10, 10));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    created = bar.create(CLSID_ProgressBar2, site);
    if (rt::failed(created)) return;
    bar.onCreate();
    loaded = bar.loadProperties(saved);
    bar.place(0, 0, rt::pixelsToTwips(pixels.width()), rt::pixelsToTwips(pixels.height()));
  }

  QWidget *picture() const { return bar.widget()->findChild<QWidget *>(QStringLiteral("Picture1")); }
  // What the surface shows in its drawing area (inside its frame).
  QImage image() const {
    QWidget *p = picture();
    return p->grab(p->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The whole control as it paints itself, Picture1's frame included.
  QImage whole() const { return bar.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // What the window system holds of the control once pending paints are
  // done: the window's backing store, not a fresh paint of the widget.
  QImage onScreen() const {
    QCoreApplication::sendPostedEvents();
    QWidget *w = bar.widget();
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    return window.screen()
        ->grabWindow(window.winId(), r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  rt::Variant get(rt::MemberId id) {
    rt::Variant v;
    EXPECT_EQ(bar.get(id, v), rt::S_OK);
    return v;
  }

  QWidget window;
  RecordingSite site{&window};
  rt::ControlInstance bar;
  rt::Status created = rt::E_FAIL, loaded = rt::E_FAIL;
};

// Fixture: Tondra registered before each test.
class ControlTest : public ::testing::Test {
protected:
  void SetUp() override { registerTondra(); }
};

}  // namespace tondra::test
