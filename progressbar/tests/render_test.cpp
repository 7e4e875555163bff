// What the bar looks like: the retained image after each redraw.
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "harness.h"

namespace tondra::test {
namespace {

constexpr QRgb kGrey = 0xFFC0C0C0;
constexpr QRgb kWhite = 0xFFFFFFFF;

QRgb penOf(std::uint32_t oleColour) { return rt::toQColor(rt::OleColour{oleColour}).rgb(); }
// Draw mode 14 over the grey background: pen OR NOT grey, each channel.
QRgb barOverGrey(QRgb pen) { return qRgb(qRed(pen) | 63, qGreen(pen) | 63, qBlue(pen) | 63); }

// Every pixel sorted by what it may be: left of the bar's end, bar or
// text under the bar (white); right of it, grey or text in the pen colour.
struct Census {
  int bar = 0, textOnBar = 0, grey = 0, text = 0, other = 0;
  QRect textBounds;  // text pixels, on and off the bar
};
Census census(const QImage &img, int barColumns, QRgb pen) {
  Census c;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = img.pixel(x, y);
      bool isText = false;
      if (x < barColumns) {
        if (px == barOverGrey(pen)) ++c.bar;
        else if (px == kWhite) ++c.textOnBar, isText = true;
        else ++c.other;
      } else {
        if (px == kGrey) ++c.grey;
        else if (px == pen) ++c.text, isText = true;
        else ++c.other;
      }
      if (isText) c.textBounds |= QRect(x, y, 1, 1);
    }
  }
  return c;
}

struct RenderCase {
  const char *name;
  QSize pixels;          // outer size of the control
  std::int16_t percent;  // set through dispatch, or restored when `restore`
  bool restore;
  std::uint32_t colour;
  int barColumns;  // expected, in drawing-area pixels
};

// The drawing area is the surface less a 2-pixel frame; the bar is
// W/100 x Percent twips long, W the outer width, halves to even.
const RenderCase kRenderCases[] = {
    {"zero", {451, 26}, 0, false, 0x800000, 0},
    // 6765 twips x 50% = 3382.5 -> 3382 (even) = 225.47 px -> 225
    {"half", {451, 26}, 50, false, 0x800000, 225},
    {"full", {451, 26}, 100, false, 0x800000, 447},
    {"restored_150", {451, 26}, 150, true, 0x800000, 447},
    {"restored_minus_5", {451, 26}, -5, true, 0x800000, 0},
    {"white_bar", {451, 26}, 50, false, 0xFFFFFF, 225},
    {"red_bar", {451, 26}, 42, false, 0x0000FF, 189},
    // 2300 px = 34500 twips: past the 16-bit range, still a full bar
    {"wider_than_32767_twips", {2300, 26}, 100, false, 0x800000, 2296},
};

class RenderTest : public ControlTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderTest, BarAndTextColours) {
  const RenderCase &c = GetParam();
  rt::MemoryPropertyBag saved;
  if (c.restore) saved.set("Percent", c.percent);
  saved.set("BarColour", static_cast<std::int32_t>(c.colour));
  Hosted h(c.pixels, saved);
  ASSERT_EQ(h.created, rt::S_OK);
  ASSERT_EQ(h.loaded, rt::S_OK);
  if (!c.restore) {
    ASSERT_EQ(h.bar.put(member::Percent, c.percent), rt::S_OK);
  }

  const QImage img = h.image();
  ASSERT_EQ(img.size(), c.pixels - QSize(4, 4));
  const QRgb pen = penOf(c.colour);
  const Census n = census(img, c.barColumns, pen);
  EXPECT_EQ(n.other, 0);
  EXPECT_EQ(n.bar + n.textOnBar, c.barColumns * img.height());
  // The text shows white where the bar covers it, in the pen colour beyond.
  const bool textSpansBarEnd = c.barColumns > n.textBounds.left() && c.barColumns <= n.textBounds.right();
  EXPECT_GT(n.text + n.textOnBar, 20);
  if (c.barColumns == 0) {
    EXPECT_EQ(n.textOnBar, 0);
  }
  if (c.barColumns == img.width()) {
    EXPECT_EQ(n.text, 0);
  }
  if (textSpansBarEnd && pen != kWhite) {
    EXPECT_GT(n.textOnBar, 0);
    EXPECT_GT(n.text, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RenderTest, DefaultBarIsMediumBlueOverGrey) {
  Hosted h;  // explorer's path: empty bag, so 50 % navy
  const QImage img = h.image();
  EXPECT_EQ(img.pixel(0, 0), qRgb(63, 63, 191));
  EXPECT_EQ(img.pixel(img.width() - 1, 0), qRgb(192, 192, 192));
}

TEST_F(RenderTest, TextIsCentredOnTheSurface) {
  // (W - text width) / 2 from the drawing area's origin, W the outer width;
  // glyph side bearings allow a pixel or two.
  for (const char *text : {"0 %", "-5 %"}) {
    rt::MemoryPropertyBag saved;
    saved.set("Percent", text[0] == '0' ? 0 : -5);
    Hosted h({451, 26}, saved);
    const Census n = census(h.image(), 0, penOf(0x800000));
    const QPointF centre = QRectF(n.textBounds).center();
    EXPECT_NEAR(centre.x(), 451 / 2.0, 2.0) << text;
    EXPECT_NEAR(centre.y(), 26 / 2.0, 3.0) << text;
  }
}

// Which pixels of an image are text: for the control's image, text on the
// bar is white and text beyond it has the pen colour; for a reference
// drawn in black on white, the black ones.
QImage textMask(const QImage &img, std::initializer_list<QRgb> textColours) {
  QImage mask(img.size(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      mask.setPixel(x, y, std::count(textColours.begin(), textColours.end(), img.pixel(x, y)) ? 0xFF000000 : kWhite);
  return mask;
}

// `text` drawn on its own, as the control is to draw it: in the application's
// font without antialiasing, its top-left at ((W - width) / 2, (H - height) / 2)
// twips from the drawing area's origin, W and H the surface's outer size,
// width and height the text's measures; 15 twips to a pixel, nearest pixel.
QImage referenceText(const QString &text, QSize outer, QSize drawingArea) {
  QFont font = QApplication::font();
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  const double x = (outer.width() * 15.0 - metrics.horizontalAdvance(text) * 15.0) / 2;
  const double y = (outer.height() * 15.0 - metrics.height() * 15.0) / 2;
  QImage img(drawingArea, QImage::Format_RGB32);
  img.fill(kWhite);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QPoint(int(std::floor(x / 15 + 0.5)), int(std::floor(y / 15 + 0.5)) + metrics.ascent()), text);
  p.end();
  return textMask(img, {0xFF000000});
}

TEST_F(RenderTest, TextSaysThePercentage) {
  const struct {
    std::int16_t percent;
    bool restore;  // out of 0..100 only by restoring
    const char *text;
  } cases[] = {{0, false, "0 %"},     {5, false, "5 %"},  {50, false, "50 %"},
               {100, false, "100 %"}, {-5, true, "-5 %"}, {150, true, "150 %"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    [&] {
      rt::MemoryPropertyBag saved;
      if (c.restore) saved.set("Percent", c.percent);
      Hosted h({451, 26}, saved);
      if (!c.restore) {
        ASSERT_EQ(h.bar.put(member::Percent, c.percent), rt::S_OK);
      }
      const QImage shown = textMask(h.image(), {kWhite, penOf(0x800000)});
      const QImage expected = referenceText(QString::fromUtf8(c.text), h.picture()->size(), shown.size());
      int differing = 0, textPixels = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          differing += shown.pixel(x, y) != expected.pixel(x, y);
          textPixels += expected.pixel(x, y) != kWhite;
        }
      }
      EXPECT_GT(textPixels, 20);
      EXPECT_EQ(differing, 0);
    }();
  }
}

TEST_F(RenderTest, TextWiderThanTheSurfaceIsClippedOnBothSides) {
  rt::MemoryPropertyBag saved;
  saved.set("Percent", 0);
  Hosted h({14, 26}, saved);
  const Census n = census(h.image(), 0, penOf(0x800000));
  EXPECT_EQ(n.other, 0);
  EXPECT_EQ(n.textBounds.left(), 0);
  EXPECT_EQ(n.textBounds.right(), 9);
}

// Counts paints of a widget: the redraw reaches the screen before the set returns.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(RenderTest, AcceptedSetRepaintsBeforeReturning) {
  Hosted h;
  PaintCounter counter;
  h.picture()->installEventFilter(&counter);
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(30)), rt::S_OK);
  EXPECT_EQ(counter.paints, 1);
  ASSERT_EQ(h.bar.put(member::BarColour, rt::OleColour{0x00FF00}), rt::S_OK);
  EXPECT_EQ(counter.paints, 2);
  ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(101)), rt::S_OK);
  EXPECT_EQ(counter.paints, 2);
  // The same value again, after the surface was hidden and shown with no
  // chance to paint: it reaches the screen all the same.
  h.picture()->hide();
  h.picture()->show();
  ASSERT_EQ(h.bar.put(member::BarColour, rt::OleColour{0x00FF00}), rt::S_OK);
  EXPECT_EQ(counter.paints, 3);
}

TEST_F(RenderTest, RefreshShowsTheRetainedImageWithoutRedrawing) {
  Hosted h;
  const QImage before = h.image();
  PaintCounter counter;
  h.picture()->installEventFilter(&counter);
  h.picture()->hide();  // covered, then uncovered
  h.picture()->show();
  ASSERT_EQ(h.bar.call(member::Refresh), rt::S_OK);
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(h.image(), before);
  EXPECT_TRUE(h.site.changes.empty());
}

// A set of the values already shown draws nothing new; the window system
// still gets the picture whenever it needs the pixels again, before or
// after that set.
TEST_F(RenderTest, ScreenGetsTheImageAgainAfterAnUnchangedSet) {
  const struct {
    const char *name;
    std::function<void(QWidget &window)> ask;
  } cases[] = {
      {"hidden_and_shown",
       [](QWidget &w) {
         w.hide();
         w.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
       }},
      {"window_resized",
       [](QWidget &w) {
         w.resize(w.size() + QSize(40, 20));
         QCoreApplication::processEvents();
       }},
      {"window_updated",
       [](QWidget &w) {
         w.update();
         QCoreApplication::processEvents();
       }},
  };
  for (const auto &c : cases) {
    for (const bool setFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (setFirst ? ", set first" : ", set after"));
      [&] {
        Hosted h;
        ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(30)), rt::S_OK);
        const QImage drawn = h.onScreen();  // bar inside the 2-pixel frame, grey beyond
        ASSERT_EQ(drawn.pixel(3, 13), qRgb(63, 63, 191));
        ASSERT_EQ(drawn.pixel(440, 13), kGrey);
        if (setFirst) {
          ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(30)), rt::S_OK);
        }
        c.ask(h.window);
        if (!setFirst) {
          ASSERT_EQ(h.bar.put(member::Percent, std::int16_t(30)), rt::S_OK);
        }
        EXPECT_EQ(h.onScreen(), drawn);
      }();
    }
  }
}

TEST_F(RenderTest, PlacedBeforeItsWindowIsShown) {
  Hosted shown;
  ASSERT_EQ(shown.bar.put(member::Percent, std::int16_t(42)), rt::S_OK);

  QWidget window;  // the explorer may fill its pop-up before showing it
  rt::Site site(&window);
  rt::ControlInstance bar;
  rt::MemoryPropertyBag none;
  ASSERT_EQ(bar.create(CLSID_ProgressBar2, site), rt::S_OK);
  bar.onCreate();
  bar.loadProperties(none);
  bar.place(75, 150, 451 * 15, 26 * 15);
  ASSERT_EQ(bar.put(member::Percent, std::int16_t(42)), rt::S_OK);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(bar.put(member::Percent, std::int16_t(42)), rt::S_OK);
  QWidget *picture = bar.widget()->findChild<QWidget *>(QStringLiteral("Picture1"));
  EXPECT_EQ(picture->grab(picture->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32), shown.image());
}

TEST_F(RenderTest, RestoreDrawsNothingUntilTheNextRedraw) {
  Hosted h;  // shows 50 %
  const QImage fifty = h.image();
  rt::MemoryPropertyBag saved;
  saved.set("Percent", 10);
  ASSERT_EQ(h.bar.loadProperties(saved), rt::S_OK);
  EXPECT_EQ(h.image(), fifty);
  ASSERT_EQ(h.bar.control()->onResize(), rt::S_OK);
  EXPECT_NE(h.image(), fifty);
}

}  // namespace
}  // namespace tondra::test
