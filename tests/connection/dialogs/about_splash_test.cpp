// The about box and the splash screen: the information text and the fitted
// panel, the user line, the version data's language fallback, and when the
// splash goes (an injected tick count, a wrapped one, none at all, and the
// application's end, which hands over to no logon). VYX_DRAW_PICTURES=1
// draws the program's two pictures into the source tree.
#include "connection/dialogs/about_dialog.h"
#include "connection/dialogs/splash_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <cstdlib>

#include "connection/sim_library_helpers.h"
#include "forms/forms_test_helpers.h"
#include "foundation/telemetry/version_info.h"
#include "foundation/text/translator.h"
#include "rtl/scope_guard.h"

namespace {

using namespace connection;

// Shows the about box as the main window would and hands it to Check while it is up.
void ShowAbout(const QString& UserId, const std::function<void(TdlgAbout&)>& Check) {
  // Shows whether the handler met the about box. Without it, a box that never appeared would skip
  // every expectation in Check and still pass.
  bool checked = false;
  // Must be registered before Display, because the checks run while the box is up. The lambda
  // holds references to this function's locals.
  WhenModal([&](QWidget* Dialog) {
    if (auto* about = qobject_cast<TdlgAbout*>(Dialog)) {
      Check(*about);
      checked = true;
      // Closes the box from inside the handler once the checks are done.
      about->Close->click();
    }
  });
  TdlgAbout::Display(nullptr, QStringLiteral("1.4.2  (build 118)"), UserId);
  EXPECT_TRUE(checked);
}

foundation::TVersionStringTable Table(const char* Key, const char* Description) {
  return {QString::fromLatin1(Key),
          {{QStringLiteral("FileDescription"), QString::fromUtf8(Description)},
           {QStringLiteral("LegalCopyright"), QStringLiteral("(c) DRUN soft")}}};
}

class AboutBoxTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
  // AboutVersionInfo points into fVersion, which is destroyed with the fixture, so it is cleared
  // here before it can dangle.
  void TearDown() override { AboutVersionInfo = nullptr; }

  // Version data with the two tables; Russian the default language.
  void UseVersionData(const char* English, const char* Russian) {
    foundation::TVersionResource r;
    r.Fixed.dwSignature = foundation::kFixedFileInfoSignature;
    // Each table key joins a language and a code page in hex, so "041904B0" belongs to the
    // translation pair 0x0419, 0x04B0 below.
    r.Tables = {Table("040904B0", English), Table("041904B0", Russian)};
    r.Translations = {{0x0419, 0x04B0}, {0x0409, 0x04B0}};
    // The resource is built into bytes and parsed back, so the box reads its version data through
    // the parser.
    fVersion = foundation::TFileVersionInfo::FromBytes(foundation::BuildVersionResource(r));
    AboutVersionInfo = fVersion.get();
  }

  // Owns the data that AboutVersionInfo points to, so it has to outlive the box being shown.
  std::unique_ptr<foundation::TFileVersionInfo> fVersion;
};

TEST_F(AboutBoxTest, WithoutAUserTheBoxSaysNotRegisteredAndFitsItsPicture) {
  UseVersionData("DRUN Trade KV trading terminal", "Торговый терминал");
  ShowAbout(QString(), [](TdlgAbout& About) {
    EXPECT_EQ(About.UserId->text(), "User ID:");
    EXPECT_EQ(About.RegisteredUser->text(), "not registered");
    // The box is as wide as the 427 by 283 picture and adds the 109 pixel panel below it, 392 in
    // height.
    EXPECT_EQ(About.size(), QSize(427, 283 + 109));
    EXPECT_EQ(About.InfoPanel->height(), 109);
    EXPECT_EQ(About.AppName->height(), 73);
    EXPECT_EQ(About.InfoPanel->geometry(), QRect(0, 283, 427, 109));
    // QRect's bottomRight is the last pixel inside, one less than position plus size. Margins of 9
    // and 8 therefore give the point (417, 100) within the panel.
    EXPECT_EQ(About.Close->geometry().bottomRight(), QPoint(427 - 9 - 1, 109 - 8 - 1));
    EXPECT_FALSE(About.Support->isVisible());
    EXPECT_TRUE(About.CanWorkOffline());
  });
}

TEST_F(AboutBoxTest, TheFourLinesAndTheUser) {
  UseVersionData("DRUN Trade KV trading terminal", "Торговый терминал");
  ShowAbout(QStringLiteral("SIMTRADER01"), [](TdlgAbout& About) {
    EXPECT_EQ(About.AppName->text(),
              "DRUN Trade KV trading terminal\r\nVersion 1.4.2  (build 118) (64-bit)\r\n(c) DRUN soft\r\nAll rights "
              "reserved.");
    EXPECT_EQ(About.RegisteredUser->text(), "SIMTRADER01");
  });
}

TEST_F(AboutBoxTest, DescriptionFallsBackToTheDefaultLanguageThenToAnEmptyLine) {
  const QString language = foundation::Translator().Language();
  foundation::Translator().SetLanguage(QStringLiteral("English"));
  // The translator is shared by the whole process. The guard stands before the ASSERT below, so
  // the language is restored even when that ends the test early.
  rtl::ScopeGuard restore([&] { foundation::Translator().SetLanguage(language); });
  ASSERT_EQ(foundation::Translator().LocaleId(), "en");
  // The English table exists but its description is empty, which must lead to the Russian text
  // just as a missing one would.
  UseVersionData("", "Торговый терминал");
  ShowAbout(QString(), [](TdlgAbout& About) {
    EXPECT_TRUE(About.AppName->text().startsWith(QStringLiteral("Торговый терминал\r\nVersion ")));
  });
  // With both descriptions empty the first line stays as an empty one, so the version remains on
  // the second line.
  UseVersionData("", "");
  ShowAbout(QString(), [](TdlgAbout& About) { EXPECT_TRUE(About.AppName->text().startsWith("\r\nVersion ")); });
}

TEST_F(AboutBoxTest, Screenshot) {
  UseVersionData("DRUN Trade KV trading terminal", "");
  ShowAbout(QStringLiteral("SIMTRADER01"), [](TdlgAbout& About) { SaveScreenshot(&About, "about_box.png"); });
}

// ---- the splash ----------------------------------------------------------------------

class SplashTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    fSavedTicks = SplashTickCount;
    // The tests set the time through fTick. The lambda captures the fixture, so TearDown has to
    // put the saved function back.
    SplashTickCount = [this] { return fTick; };
  }
  void TearDown() override {
    // Removes a splash left behind by a test that stopped early; deleting null does nothing. It
    // happens before the tick function is restored and the terminating flag reset, so both still
    // hold while the splash is destroyed.
    delete Splash();
    SetSplash(nullptr);
    SplashTickCount = fSavedTicks;
    ApplicationTerminating() = false;
  }
  TfmSplash* MakeSplash(uint32_t LoadedAt) {
    // Set before the form is created, because the splash notes its load time then.
    fTick = LoadedAt;
    std::unique_ptr<TfmSplash> splash =
        forms::CreateForm<TfmSplash>(0, QStringLiteral("SplashImage"), QStringLiteral("SplashMask"));
    // Counts the hand-overs in place of starting a logon.
    splash->OnHandOver = [this] { ++fHandOvers; };
    SetSplash(splash.get());
    return splash.release();  // it frees itself
  }
  static void Flush() {
    // processEvents alone may leave deferred deletions pending, so they are delivered explicitly
    // first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  uint32_t fTick = 0;
  int fHandOvers = 0;
  std::function<uint32_t()> fSavedTicks;
};

TEST_F(SplashTest, HideSplashWaitsForTheRestOfTheTime) {
  struct Case {
    // The tick counts at loading and at the HideSplash call, and the timer interval expected from
    // them.
    uint32_t loaded, now, timer;  // timer 0: released at once
  };
  // With a minimum of 2500 ms, 800 ms elapsed leaves 1700, while exactly 2500 or more leaves
  // nothing to wait for. In the wrapped case 0x100 + 0x2A4 = 0x3A4, or 932 ms, have passed, so
  // 1568 remain.
  const Case cases[] = {{10000, 10800, 1700}, {10000, 12500, 0}, {10000, 15000, 0},
                        // The tick count wrapped in between: 0x100 before the wrap, 0x2A4 after.
                        {0xFFFFFF00u, 0x2A4u, 2500 - 0x3A4}};
  for (const auto& c : cases) {
    TfmSplash* splash = MakeSplash(c.loaded);
    EXPECT_EQ(splash->ShowTime(), c.loaded);
    fTick = c.now;
    HideSplash(2500);
    if (c.timer) {
      EXPECT_TRUE(splash->Timer->isActive()) << c.now;
      EXPECT_EQ(splash->Timer->interval(), int(c.timer)) << c.now;
      // Deleted by hand rather than waiting for the timer; this too counts as a hand-over.
      delete splash;
    } else {
      Flush();
      EXPECT_EQ(Splash(), nullptr) << c.now;
    }
  }
  // Each of the four cases hands over once, whether the splash was released at once or deleted
  // while waiting.
  EXPECT_EQ(fHandOvers, 4);
}

TEST_F(SplashTest, TheTimerReleasesTheSplashAndHandsOverToTheLogon) {
  MakeSplash(0);
  fTick = 2400;
  HideSplash(2500);
  ASSERT_TRUE(Splash()->Timer->isActive());
  EXPECT_EQ(Splash()->Timer->interval(), 100);
  // fTick stands still here, so it is the real timer that must release the splash. The two seconds
  // are only an upper limit for the 100 ms interval.
  EXPECT_TRUE(zyntest::WaitUntil([] { return Splash() == nullptr; }, std::chrono::seconds(2)));
  EXPECT_EQ(fHandOvers, 1);
}

TEST_F(SplashTest, WithoutASplashHideSplashDoesNothing) {
  ASSERT_EQ(Splash(), nullptr);
  HideSplash(2500);
  HideSplash(0);
  EXPECT_EQ(fHandOvers, 0);
}

TEST_F(SplashTest, NoLogonWhenTheApplicationTerminates) {
  TfmSplash* splash = MakeSplash(0);
  // Set before the deletion, because the splash decides about the hand-over while it is being
  // destroyed. TearDown resets the flag.
  ApplicationTerminating() = true;
  delete splash;
  EXPECT_EQ(fHandOvers, 0);
}

TEST_F(SplashTest, AFramelessTranslucentWindowShapedByItsPicture) {
  TfmSplash* splash = MakeSplash(0);
  // The same size as the mask picture drawn by the Draw test below.
  EXPECT_EQ(splash->size(), QSize(554, 410));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash->testAttribute(Qt::WA_TranslucentBackground));
  // The picture's transparent corner is outside the window's shape, its middle inside.
  EXPECT_FALSE(splash->mask().contains(QPoint(0, 0)));
  // The point (277, 205) is the centre of the 554 by 410 window.
  EXPECT_TRUE(splash->mask().contains(QPoint(277, 205)));
}

// ---- the pictures --------------------------------------------------------------------

// The program picture: the terminal's name over a night-blue field with a
// price line rising across it.
void DrawArtwork(QPainter& P, const QRect& R) {
  QLinearGradient sky(R.topLeft(), R.bottomLeft());
  sky.setColorAt(0, QColor(16, 36, 74));
  sky.setColorAt(1, QColor(6, 14, 32));
  P.fillRect(R, sky);
  P.setPen(QPen(QColor(255, 255, 255, 28), 1));
  for (int x = R.left() + 20; x < R.right(); x += 36) P.drawLine(x, R.top() + 110, x, R.bottom() - 24);
  for (int y = R.top() + 110; y < R.bottom() - 20; y += 28) P.drawLine(R.left() + 16, y, R.right() - 16, y);
  QPainterPath line;
  const int points[] = {70, 64, 78, 66, 90, 84, 80, 96, 110, 104, 126, 120, 140, 150};
  const int n = int(std::size(points));
  for (int i = 0; i < n; ++i) {
    // Spreads the 14 points evenly between margins of 20 pixels. In a rectangle 427 wide starting
    // at 0 they run from x = 20 to x = 407 in 13 steps of about 29.8; the 1.0 keeps the division
    // from truncating.
    const QPointF at(R.left() + 20 + i * (R.width() - 40) / (n - 1.0), R.bottom() - 30 - points[i]);
    i == 0 ? line.moveTo(at) : line.lineTo(at);
  }
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(QColor(70, 200, 130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawPath(line);
  QFont title(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
  P.setFont(title);
  P.setPen(QColor(240, 244, 250));
  P.drawText(R.adjusted(24, 22, -24, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("DRUN Trade KV"));
  QFont sub(QStringLiteral("DejaVu Sans"), 11);
  P.setFont(sub);
  P.setPen(QColor(160, 184, 220));
  P.drawText(R.adjusted(26, 72, -24, 0), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("Securities market trading terminal"));
}

TEST(ProgramPictures, Draw) {
  // Without the variable the test passes and writes nothing, so ordinary runs leave the source
  // tree alone.
  if (std::getenv("VYX_DRAW_PICTURES") == nullptr) return;
  EnsureFormsApplication();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../src/connection/dialogs/pictures/");
  // The about box test expects this same picture size in its geometry.
  QImage image(427, 283, QImage::Format_ARGB32_Premultiplied);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is saved.
    QPainter p(&image);
    DrawArtwork(p, image.rect());
  }
  ASSERT_TRUE(image.save(folder + "splash_image.png"));
  // The splash: the same picture on a rounded card with a soft shadow; the
  // corners and the shadow's fringe are transparent.
  QImage mask(554, 410, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined content, so it must be cleared before anything translucent is
  // painted on it.
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    // Twelve faint rounded rectangles, largest first, add up to a soft edge: one layer at the rim,
    // all twelve near the card. They sit 6 pixels lower than the card, so the shadow falls
    // downwards.
    for (int i = 12; i > 0; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 6));
      p.drawRoundedRect(QRectF(30 - i, 36 - i, 494 + 2 * i, 344 + 2 * i), 22 + i, 22 + i);
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(30, 30, 494, 344), 22, 22);
    // The artwork fills a plain rectangle, and the clip gives it the card's rounded corners.
    p.setClipPath(card);
    DrawArtwork(p, QRect(30, 30, 494, 344));
    // The outline is centred on the card's edge, so with the clip still on its outer half would be
    // cut away.
    p.setClipping(false);
    p.setPen(QPen(QColor(110, 150, 210), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
  }
  ASSERT_TRUE(mask.save(folder + "splash_mask.png"));
}

}  // namespace
