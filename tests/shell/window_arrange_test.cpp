// Rearranging a sheet's windows: the geometry on the terminal's own examples
// and as properties over random counts and areas, then the dialog on a real
// window manager offscreen (defaults, clamps, the preview and its cache,
// closing windows while it is open, and applying a manner).
#include "shell/window_arrange.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "controls/desktop/mdi_board.h"
#include "controls/edit/number_edit.h"
#include "desktop_manager_host_double.h"
#include "forms/forms_test_helpers.h"

namespace shell {
namespace {

// Prints the edges just past the rectangle, since QRect::right() and bottom() lie one pixel
// inside: a width of 533 from 0 prints as 533, not 532. The output therefore reads like the
// arguments of Edges.
std::string Show(const QRect& R) {
  return QStringLiteral("(%1, %2)-(%3, %4)")
      .arg(R.left())
      .arg(R.top())
      .arg(R.left() + R.width())
      .arg(R.top() + R.height())
      .toStdString();
}

// Right and Bottom are exclusive, so neighbouring tiles share an edge value: one ends at 533 and
// the next starts at 533 without overlapping.
QRect Edges(int Left, int Top, int Right, int Bottom) { return QRect(Left, Top, Right - Left, Bottom - Top); }

// ---- Geometry -------------------------------------------------------------------------------

TEST(ArrangeGeometry, LimitsOfTheTerminalsExamples) {
  struct Case {
    int count, width, height;
    // Each pair gives columns first and lines second, in the order Min, Max, Norm. Six windows on
    // 1600 x 900 allow 2 to 6 columns or 1 to 6 lines, normally 3 columns or 2 lines.
    TArrangeLimits expect;
  };
  // Without windows Min and Max are both 0 while Norm stays 1, so only there does Norm lie outside
  // the range.
  const Case cases[] = {
      {6, 1600, 900, {{2, 1}, {6, 6}, {3, 2}}},
      {7, 1600, 900, {{2, 1}, {7, 7}, {4, 2}}},
      // One window on a wide area: the lines suggestion would round to 0.
      {1, 2000, 400, {{1, 1}, {1, 1}, {1, 1}}},
      // ... and on a tall one the columns suggestion would.
      {1, 400, 2000, {{1, 1}, {1, 1}, {1, 1}}},
      {0, 1600, 900, {{0, 0}, {0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    const TArrangeLimits got = ComputeLimits(c.count, c.width, c.height);
    EXPECT_EQ(got.Min, c.expect.Min) << c.count << " on " << c.width << "x" << c.height;
    EXPECT_EQ(got.Max, c.expect.Max) << c.count << " on " << c.width << "x" << c.height;
    EXPECT_EQ(got.Norm, c.expect.Norm) << c.count << " on " << c.width << "x" << c.height;
  }
  // Tile picks lines here, and with a Norm of 2 that gives two lines of three windows.
  EXPECT_EQ(TileOrientation(ComputeLimits(6, 1600, 900)), kArrangeLines);
}

TEST(ArrangeGeometry, RoundingTakesHalvesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  // This is a third of 1600, the edge of the first tile in the grids below; two thirds, 1066.67,
  // round up to 1067.
  EXPECT_EQ(RoundHalfEven(533.3333), 533);
}

TEST(ArrangeGeometry, GridsOfTheTerminalsExamples) {
  struct Case {
    const char* name;
    int orientation, bands, count;
    QList<QRect> expect;
  };
  // A band is filled before the next one starts, and spare windows go to the first bands: seven in
  // three columns split into 3, 2 and 2, so the first column has heights of 300 and the others
  // 450.
  const Case cases[] = {
      {"six tiled in two lines", kArrangeLines, 2, 6,
       {Edges(0, 0, 533, 450), Edges(533, 0, 1067, 450), Edges(1067, 0, 1600, 450), Edges(0, 450, 533, 900),
        Edges(533, 450, 1067, 900), Edges(1067, 450, 1600, 900)}},
      {"seven in three columns", kArrangeColumns, 3, 7,
       {Edges(0, 0, 533, 300), Edges(0, 300, 533, 600), Edges(0, 600, 533, 900), Edges(533, 0, 1067, 450),
        Edges(533, 450, 1067, 900), Edges(1067, 0, 1600, 450), Edges(1067, 450, 1600, 900)}},
      // More bands than windows: the bands on the right stay empty.
      {"two in four columns", kArrangeColumns, 4, 2, {Edges(0, 0, 400, 900), Edges(400, 0, 800, 900)}},
  };
  for (const Case& c : cases) {
    const QList<QRect> got = ArrangeGrid(c.orientation, c.bands, QRect(0, 0, 1600, 900), c.count);
    ASSERT_EQ(got.size(), c.expect.size()) << c.name;
    for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expect[i]) << c.name << " #" << i << " " << Show(got[i]);
  }
}

TEST(ArrangeGeometry, CascadesOfTheTerminalsExamples) {
  struct Case {
    int width, height, count;
    TCascadeGeometry expect;
    int deepest;  // the offset of the most recently used window
  };
  // Windows step by 20 pixels and wrap after Positions steps. Five windows don't wrap, so the top
  // one sits at 4 * 20 = 80; of forty, 39 % 24 = 15 puts it at 300. The deepest of the 24
  // positions, 460, still fits: 460 + 520 = 980 and 460 + 233 = 693.
  const Case cases[] = {
      {1000, 700, 5, {6, 900, 600}, 80},
      {1000, 700, 40, {24, 520, 233}, (39 % 24) * 20},
  };
  for (const Case& c : cases) {
    const TCascadeGeometry got = CascadeGeometry(c.width, c.height, c.count);
    EXPECT_EQ(got.Positions, c.expect.Positions) << c.count;
    EXPECT_EQ(got.Width, c.expect.Width) << c.count;
    EXPECT_EQ(got.Height, c.expect.Height) << c.count;
    // The list runs from the most recently used window to the least, so the depth falls as the
    // index grows and the last entry sits at the origin.
    const QList<QRect> rects = CascadeRects(c.width, c.height, c.count);
    EXPECT_EQ(rects.last(), QRect(0, 0, got.Width, got.Height)) << c.count;  // the least recently used
    EXPECT_EQ(rects.first(), QRect(c.deepest, c.deepest, got.Width, got.Height)) << c.count;
  }
}

// Tiles cover the area exactly without overlapping, the windows of one band
// differ by at most one pixel, and cascades stay inside the area.
TEST(ArrangeGeometry, TilesCoverTheAreaAndCascadesStayInside) {
  // The fixed seed repeats the same draws, so a failing case comes back on the next run.
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> counts(1, 200), widths(640, 4000), heights(480, 3000);
  for (int round = 0; round < 400; ++round) {
    const int n = counts(random), w = widths(random), h = heights(random);
    const QRect area(0, 0, w, h);
    const TArrangeLimits limits = ComputeLimits(n, w, h);
    for (int o = kArrangeColumns; o <= kArrangeLines; ++o) {
      // The distribution requires Min not to exceed Max, so this line also depends on
      // ComputeLimits keeping them in order for one or more windows.
      std::uniform_int_distribution<int> bands(limits.Min[o], limits.Max[o]);
      // Tries the suggested number of bands and one other from the allowed range.
      for (int k : {limits.Norm[o], bands(random)}) {
        const QList<QRect> tiles = ArrangeGrid(o, k, area, n);
        ASSERT_EQ(tiles.size(), n);
        // Three checks together prove an exact tiling: each tile lies inside the area, no two
        // overlap, and their sizes add up to the whole area, which leaves no room for a gap.
        int64_t covered = 0;
        for (qsizetype i = 0; i < n; ++i) {
          const QRect& t = tiles[i];
          ASSERT_TRUE(area.contains(t)) << n << " on " << w << "x" << h << ": " << Show(t);
          covered += int64_t(t.width()) * t.height();
          for (qsizetype j = i + 1; j < n; ++j)
            ASSERT_FALSE(t.intersects(tiles[j])) << n << " on " << w << "x" << h << ": " << Show(t) << Show(tiles[j]);
          if (i > 0) {
            const QRect& p = tiles[i - 1];
            // Tiles come band by band, so neighbours in the list share a band if they share its
            // starting edge. Across bands the sizes may differ widely, such as 300 and 450 for
            // seven windows in three columns, so only these pairs are compared.
            const bool sameBand = o == kArrangeColumns ? p.left() == t.left() : p.top() == t.top();
            if (sameBand) {
              EXPECT_LE(std::abs(p.width() - t.width()), 1) << Show(p) << Show(t);
              EXPECT_LE(std::abs(p.height() - t.height()), 1) << Show(p) << Show(t);
            }
          }
        }
        ASSERT_EQ(covered, int64_t(w) * h) << n << " on " << w << "x" << h << " in " << k << " bands " << o;
      }
    }
    // Up to 200 windows on an area as small as 640 x 480 must still get a positive size and stay
    // inside.
    for (const QRect& c : CascadeRects(w, h, n)) {
      ASSERT_TRUE(c.width() > 0 && c.height() > 0 && area.contains(c)) << n << " on " << w << "x" << h << ": " << Show(c);
    }
  }
}

// ---- The dialog -----------------------------------------------------------------------------

class ArrangeStubWindow : public ContextWindowStub {
  Q_OBJECT
  VYX_CHILD_CLASS(ArrangeStubWindow)

public:
  using ContextWindowStub::ContextWindowStub;
  static QString LayoutName() { return QStringLiteral("ArrangeStub"); }
};

class ArrangeDialog : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    host = std::make_unique<DesktopManagerHostDouble>();
    host->fForm.resize(1600, 900);
    manager = std::make_unique<TMDIManager>(nullptr, host.get(), &host->fForm,
                                            table::TVyxMarketTypes{table::mktEquities});
    // Host and manager refer to each other, so the link back can be set only once the manager
    // exists.
    host->Manager = manager.get();
    manager->Empty();
    host->fForm.show();
    QApplication::processEvents();
    manager->Snapping().SetOnSwitch([this](controls::TSnapping* S) { Switches.push_back(S->Enabled()); });
  }
  void TearDown() override {
    // The manager was given pointers to the host and its form, so it has to go first.
    manager.reset();
    host.reset();
  }

  controls::TMDILayer* Sheet() { return manager->ActiveLayer(); }

  // Opens Count windows; the last opened is the most recently used.
  QList<controls::TMDIFrame*> Open(int Count) {
    QList<controls::TMDIFrame*> frames;
    for (int i = 0; i < Count; ++i) {
      windows::TfrBaseChild* child =
          manager->AppendChild(windows::ClassOf<ArrangeStubWindow>(),
                               rtl::Ref<table::IVyxContext>(new CodeContext(QStringLiteral("W%1").arg(i))).get(),
                               rtl::XmlNode(), true);
      child->Display();
      frames << child->Frame();
    }
    QApplication::processEvents();
    return frames;
  }

  std::unique_ptr<TdlgWindowsRearrange> Dialog() {
    auto dialog = forms::CreateForm<TdlgWindowsRearrange>(manager.get());
    // The dialog gets its sheet before the manager is told about the dialog.
    dialog->Init(Sheet());
    manager->Attach(dialog.get());
    return dialog;
  }

  std::unique_ptr<DesktopManagerHostDouble> host;
  std::unique_ptr<TMDIManager> manager;
  std::vector<bool> Switches;
};

TEST_F(ArrangeDialog, OpensWithTheDefaultsAndCorrectsTypedCounts) {
  // The numbers expected in these tests follow from this size, so a sheet reduced by borders or
  // bars would make them meaningless.
  ASSERT_EQ(Sheet()->WorkArea().size(), QSizeF(1600, 900));
  Open(6);
  auto dialog = Dialog();
  EXPECT_FALSE(dialog->rbVertical()->isEnabled());
  dialog->show();
  QApplication::processEvents();
  // These are the Norm values for six windows on 1600 x 900: three columns and two lines.
  EXPECT_EQ(dialog->neVertical()->text(), QStringLiteral("3"));
  EXPECT_EQ(dialog->neHorizontal()->text(), QStringLiteral("2"));
  // No manner is chosen yet, so there is nothing to apply and both count fields stay out of use.
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
  EXPECT_FALSE(dialog->neVertical()->isEnabled());

  dialog->rbVertical()->setChecked(true);
  EXPECT_TRUE(dialog->neVertical()->isEnabled());
  EXPECT_FALSE(dialog->neHorizontal()->isEnabled());
  EXPECT_TRUE(dialog->OkButton()->isEnabled());
  struct Case {
    const char* typed;
    const char* shown;
    bool ok;
  };
  // With six windows 2 to 6 columns are allowed, so 12 is cut to 6 and 0 raised to 2 as soon as
  // the text changes. An empty field is left alone, but it blocks OK.
  const Case cases[] = {{"12", "6", true}, {"0", "2", true}, {"4", "4", true}, {"", "", false}};
  for (const Case& c : cases) {
    dialog->neVertical()->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(dialog->neVertical()->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(dialog->OkButton()->isEnabled(), c.ok) << c.typed;
  }
}

TEST_F(ArrangeDialog, ThePreviewIsTheScaledArrangementAndIsPaintedOnce) {
  Open(6);
  auto dialog = Dialog();
  dialog->Preview()->setFixedSize(320, 240);
  dialog->show();
  QApplication::processEvents();
  // 1600 x 900 into 320 x 240: 320 x 180, centred vertically.
  EXPECT_DOUBLE_EQ(dialog->ScaleBy(), 0.2);
  // Height is the side with room to spare: 240 - 180 leaves 60 pixels, 30 of them above the
  // picture.
  EXPECT_EQ(dialog->CurrentPos(), QPoint(0, 30));
  EXPECT_EQ(dialog->CurrentRect(), QRect(0, 0, 320, 180));

  dialog->rbTile()->setChecked(true);
  // The tiles are worked out on the scaled area itself and start at (0, 0); the offset of 30 is
  // kept apart in CurrentPos.
  EXPECT_EQ(dialog->Rects(), ArrangeGrid(kArrangeLines, 2, QRect(0, 0, 320, 180), 6));
  dialog->Preview()->repaint();
  // The key identifies the contents of a pixmap, so an unchanged key after the second repaint
  // means that the picture was reused and not drawn again.
  const qint64 painted = dialog->Bitmap().cacheKey();
  ASSERT_FALSE(dialog->Bitmap().isNull());
  EXPECT_EQ(dialog->Bitmap().size(), QSize(320, 180));
  dialog->Preview()->repaint();
  EXPECT_EQ(dialog->Bitmap().cacheKey(), painted);
  dialog->rbCascade()->setChecked(true);
  // A change of manner drops the cached picture at once; the new one waits for the next paint.
  EXPECT_TRUE(dialog->Bitmap().isNull());
  EXPECT_EQ(dialog->Rects().first(), QRect(20, 20, 296, 156));  // 1480 x 780 at 100, scaled
}

TEST_F(ArrangeDialog, ClosedWindowsLeaveTheArrangementAndTheLastDisablesEveryManner) {
  QList<controls::TMDIFrame*> frames = Open(3);
  auto dialog = Dialog();
  dialog->show();
  QApplication::processEvents();
  dialog->rbHorizontal()->setChecked(true);
  dialog->neHorizontal()->setText(QStringLiteral("3"));
  EXPECT_EQ(dialog->neHorizontal()->text(), QStringLiteral("3"));

  // The frame is taken out of the list as it is deleted, so qDeleteAll below can't delete it a
  // second time.
  delete frames.takeLast();
  EXPECT_EQ(dialog->UnAllocated().size(), 2);
  EXPECT_EQ(dialog->Rects().size(), 2);
  EXPECT_EQ(dialog->Limits().Max[kArrangeLines], 2);
  // Two windows allow at most two lines, so the 3 typed earlier is corrected without any input
  // from the user.
  EXPECT_EQ(dialog->neHorizontal()->text(), QStringLiteral("2"));
  EXPECT_TRUE(dialog->OkButton()->isEnabled());

  qDeleteAll(frames);
  EXPECT_TRUE(dialog->UnAllocated().isEmpty());
  // Once no window is left, the manner that was chosen loses its check mark too, so OK has nothing
  // to apply.
  for (QRadioButton* button : {dialog->rbTile(), dialog->rbVertical(), dialog->rbHorizontal(), dialog->rbCascade()}) {
    EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  }
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
}

TEST_F(ArrangeDialog, TileAndCascadeMoveTheRealWindowsWithSnappingOffMeanwhile) {
  const QList<controls::TMDIFrame*> frames = Open(6);  // frames.last() is the most recently used
  // A maximized window has to return to its normal state before it can take a tile, which the
  // status check below confirms.
  frames.last()->Maximize();
  manager->Snapping().SetEnabled(true);
  // Enabling snapping is itself recorded, so the list is cleared to keep only the switches made by
  // the arrangement.
  Switches.clear();
  TdlgWindowsRearrange::ArrangeWithoutDialog(manager.get(), Sheet(), true);
  // Snapping goes off once before the windows move and comes back on once afterwards.
  EXPECT_EQ(Switches, std::vector<bool>({false, true}));
  EXPECT_TRUE(manager->Snapping().Enabled());
  EXPECT_EQ(frames.last()->Status(), controls::TWindowState::wsNormal);
  // The most recently used window takes the first tile and the one opened first takes the last, at
  // the bottom right.
  EXPECT_EQ(frames.last()->geometry(), Edges(0, 0, 533, 450));
  EXPECT_EQ(frames[4]->geometry(), Edges(533, 0, 1067, 450));
  EXPECT_EQ(frames.first()->geometry(), Edges(1067, 450, 1600, 900));

  TdlgWindowsRearrange::ArrangeWithoutDialog(manager.get(), Sheet(), false);
  // In the cascade the least recently used window lies at the origin and each later one is 20
  // pixels further, so the sixth is at 5 * 20 = 100 and ends at 1580 x 880, inside the sheet.
  EXPECT_EQ(frames.first()->geometry(), QRect(0, 0, 1480, 780));
  EXPECT_EQ(frames.last()->geometry(), QRect(100, 100, 1480, 780));
}

}  // namespace
}  // namespace shell

#include "window_arrange_test.moc"
