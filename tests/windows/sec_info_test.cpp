// The information panels over a securities table of the test's own making:
// the base observes the table only while it has a row and is visible; the
// shared catalogue of figures follows the columns present and is rebuilt
// once the last panel lets it go; the panels paint their figure into an
// image (colours, the change marker, the narrow and label-less forms), cycle
// on double click, act on their menu and keep their choice in a layout.
#include "windows/sec_info.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <memory>

#include "../foundation/main_window_double.h"
#include "foundation/style/render_images.h"
#include "marketdata/description/message.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows_test_helpers.h"

namespace windows::sec_info_testing {
namespace {

QString Q(const char* Text) { return QString::fromLatin1(Text); }

// SECURITIES with the named columns (doubles, integers for the depth ones)
// and one row.
struct SecWorld {
  explicit SecWorld(const QStringList& Columns) : message(true) {
    testing::EnsureApplication();
    // Worlds can exist side by side, as w and r do in the layout test, so the counter gives each
    // store a name of its own: SecInfoTest1, SecInfoTest2 and so on.
    static int stores = 0;
    store.reset(new table::TVyxStore(Q("SecInfoTest%1").arg(++stores).left(30)));
    secs = store->Tables()->Add(Q("SECURITIES"));
    secs->Columns()->Add(Q("SECCODE"), table::dtAnsiString)->SetLength(12);
    for (const QString& name : Columns) {
      // NUMBIDS and BIDDEPTHT become integers, LAST a double. The lower-case label matters too:
      // menu entries and the tooltip are expected to show "last", which comes from here and not
      // from the catalogue.
      const bool whole = name.startsWith(Q("NUM")) || name.contains(Q("DEPTH"));
      secs->Columns()->Add(name, whole ? table::dtInteger : table::dtDouble)->SetDisplayLabel(name.toLower());
    }
    row = secs->Insert({rtl::Variant(Q("SIMA"))});
    message.SetVyxTable(secs);
  }
  void Set(const char* Column, const rtl::Variant& Value) {
    // A value may only be set between Edit and Post, and Post is what completes the change.
    row->Edit();
    row->SetDataN(Q(Column), Value);
    row->Post();
  }
  // Declared before the message, so the message that refers to the table is destroyed first. The
  // table and row pointers below are owned by the store.
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* secs = nullptr;
  table::TVyxRecord* row = nullptr;
  marketdata::TZarelMessage message;
};

// A panel over the world's table, with the lot size the test gives.
class TestSecInfo : public TfrSecInfo {
public:
  TestSecInfo(SecWorld& World, QWidget* Parent) : TfrSecInfo(Parent), fWorld(World) {}
  // Public so that a test can change it: with 10, a depth of 5 is shown as 50 pieces.
  table::TFixed Lot = table::TFixed(1);

protected:
  marketdata::TZarelMessage* SecTable() override { return &fWorld.message; }
  // Without a row there is no security to size, so a neutral factor of 1 is returned.
  table::TFixed SecurityLotSize(table::TVyxRecord* Row) override { return Row ? Lot : table::TFixed(1); }

private:
  SecWorld& fWorld;
};

struct PanelWorld : SecWorld {
  explicit PanelWorld(const QStringList& Columns) : SecWorld(Columns), parent(new QWidget()) {
    panel = new TestSecInfo(*this, parent.get());
  }
  // The panel is a child of parent and may be registered with the message in the base class. It
  // has to go while that message still exists, and the base is destroyed only after this body.
  ~PanelWorld() { parent.reset(); }
  // The panel's drawing at Width by 14, without antialiasing, so colours are exact.
  QImage Render(int Width) {
    QImage image(Width, 14, QImage::Format_RGB32);
    // Magenta is not a colour the tests expect from the panel, so a spot left unpainted cannot
    // pass for background.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setFont(Font());
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // Calls the drawing routine directly, so no window has to be on screen and the image can have
    // whatever width a case needs.
    panel->PaintBoxPaint(painter, image.rect());
    return image;
  }
  static QFont Font() {
    QFont font;
    font.setPixelSize(11);
    // Switched off in the font as well as in the painter: a blended edge pixel would match none of
    // the exact colours counted below.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
  }
  // Measures with the font used for drawing, so positions worked out in the tests agree with the
  // image to the pixel.
  static int Width(const QString& Text) { return QFontMetrics(Font()).horizontalAdvance(Text); }
  int Observers() const { return int(message.Observers().size()); }

  std::unique_ptr<QWidget> parent;
  TestSecInfo* panel;
};

int CountColour(const QImage& Image, QRgb Colour, const QRect& Area = QRect()) {
  const QRect r = Area.isNull() ? Image.rect() : Area;
  int n = 0;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
  // inclusive comparisons. The mask drops alpha, so Colour has to be given as a bare RGB value.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += (Image.pixel(x, y) & 0xFFFFFFu) == Colour;
  return n;
}

// The text drawn as the panel must draw it: Text left-aligned from X.
QImage Expected(int Width, QRgb Back, const QString& Text, int X) {
  QImage image(Width, 14, QImage::Format_RGB32);
  image.fill(Back);
  QPainter painter(&image);
  painter.setFont(PanelWorld::Font());
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(Qt::black);
  // A QRect made from two points includes both of them, so 13 is the last of the 14 rows.
  painter.drawText(QRect(QPoint(X, 0), QPoint(Width - 1, 13)), Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft,
                   Text);
  return image;
}

QStringList ShortNames(TfrSecInfo* Panel, IInfoManager* Manager) {
  QStringList names;
  // Asks for the panel's current type, so the same panel gives other names after SetInfoType.
  for (int i = 0; i < Manager->Count(Panel->InfoType()); ++i) names << Manager->Items(Panel->InfoType(), i)->ShortName;
  return names;
}

class ManagerOf : public TestSecInfo {
public:
  using TestSecInfo::Manager;
  using TestSecInfo::TestSecInfo;
};

// ---- The base ----

TEST(InfoPanelBase, ObservesOnlyWhileVisibleWithARowAndOnce) {
  PanelWorld w({Q("LAST")});
  TfrSecInfo* p = w.panel;
  p->hide();
  p->SetSecurity(w.row);
  EXPECT_EQ(w.Observers(), 0) << "hidden";
  // The parent is never shown, so isVisible() stays false throughout. What counts for observing is
  // the panel's own shown or hidden state.
  p->show();
  EXPECT_EQ(w.Observers(), 1) << "shown with a row";
  p->SetSecurity(w.row);
  p->show();
  EXPECT_EQ(w.Observers(), 1) << "the same row and a second show register once";
  p->hide();
  EXPECT_EQ(w.Observers(), 0) << "hidden again";
  p->show();
  EXPECT_EQ(w.Observers(), 1);
  p->SetSecurity(nullptr);
  EXPECT_EQ(w.Observers(), 0) << "no row";
  p->SetSecurity(w.row);
  EXPECT_EQ(w.Observers(), 1);
  // The message outlives the panel here, so a registration left behind would be called on a
  // destroyed object.
  delete p;
  EXPECT_EQ(w.Observers(), 0) << "destroyed";
  w.panel = nullptr;
}

// ---- The catalogue ----

TEST(SecInfoCatalogue, FiguresFollowTheColumnsPresent) {
  struct Case {
    QStringList Columns;
    QStringList Price;   // ShortNames of the price figures
    const char* Change;  // the column of "Last"'s change, "-" for none, "" without "Last"
    const char* Depth;
  };
  // The fourth case lists its columns out of order: the figures still come in the catalogue's
  // order, and "Last" takes CHANGE before LASTTOPREVSTLPRC when both exist. In the last two,
  // "Total" and "Quantity" need both depth columns, so without OFFERDEPTHT only "Orders" remains.
  const Case cases[] = {
      {{Q("CHANGE")}, {Q("To close")}, "", ""},
      {{Q("LAST"), Q("LASTTOPREVSTLPRC")}, {Q("Last"), Q("To settl.")}, "LASTTOPREVSTLPRC", ""},
      {{Q("LAST")}, {Q("Last")}, "-", ""},
      {{Q("LCURRENTPRICE"), Q("WAPRICE"), Q("LASTTOPREVWAPRICE"), Q("PRICEMINUSPREVWAPRICE"), Q("LASTTOPREVPRICE"),
        Q("CHANGE"), Q("LAST"), Q("LASTTOPREVSTLPRC")},
       {Q("Last"), Q("To close"), Q("To close,%"), Q("To prev.WA"), Q("To prev.WA,%"), Q("To settl."), Q("WA price"),
        Q("Cur.price")},
       "CHANGE", ""},
      {{Q("BIDDEPTHT"), Q("OFFERDEPTHT"), Q("NUMBIDS"), Q("NUMOFFERS")}, {}, "", "Total,Orders,Quantity"},
      {{Q("BIDDEPTHT"), Q("NUMBIDS"), Q("NUMOFFERS")}, {}, "", "Orders"},
  };
  for (const Case& c : cases) {
    // The catalogue is shared by all panels. It follows this case's columns only because the panel
    // of the previous round, the last one alive, went with its world.
    PanelWorld w(c.Columns);
    IInfoManager* m = static_cast<ManagerOf*>(static_cast<TestSecInfo*>(w.panel))->Manager();
    ASSERT_NE(m, nullptr);
    const std::string what = c.Columns.join(u' ').toStdString();
    EXPECT_EQ(ShortNames(w.panel, m), c.Price) << what;
    // "Last" comes first whenever the column exists, so item 0 is the right one to ask; cases
    // without it leave Change empty and skip the check.
    if (QString::fromLatin1(c.Change) == Q("-"))
      EXPECT_EQ(m->Items(sitPrice, 0)->Column2, nullptr) << what;
    else if (*c.Change)
      EXPECT_EQ(m->Items(sitPrice, 0)->Column2->Name(), Q(c.Change)) << what;
    w.panel->SetInfoType(sitDepth);
    EXPECT_EQ(ShortNames(w.panel, m).join(u','), Q(c.Depth)) << what;
    // A type without a single figure leaves the panel inactive.
    EXPECT_EQ(w.panel->Active(), *c.Depth != 0) << what;
  }
}

TEST(SecInfoCatalogue, FullNamesMenuAndSharingUntilTheLastPanelGoes) {
  PanelWorld w({Q("LAST"), Q("CHANGE"), Q("BIDDEPTHT"), Q("OFFERDEPTHT")});
  auto* first = static_cast<ManagerOf*>(static_cast<TestSecInfo*>(w.panel));
  auto* second = static_cast<ManagerOf*>(new TestSecInfo(w, w.parent.get()));
  EXPECT_EQ(first->Manager(), second->Manager()) << "one catalogue for all panels";
  QStringList items;
  w.panel->GetInfoItems(items);
  EXPECT_EQ(items, QStringList({Q("last"), Q("change")})) << "price figures are named by the columns' labels";
  second->SetInfoType(sitDepth);
  // The list still holds the two price names, so expecting exactly two entries also shows that it
  // is refilled and not appended to.
  second->GetInfoItems(items);
  EXPECT_EQ(items, QStringList({Q("Total buy/sell value"), Q("Total buy/sell quantity, pcs.")}));
  QStringList menu;
  // Each action carries the index of its figure as data, and Hide carries -1, which no figure can
  // have.
  for (QAction* a : first->Manager()->PopupMenu(sitPrice)->actions())
    menu << (a->isSeparator() ? Q("-") : a->text() + u'=' + QString::number(a->data().toInt()));
  EXPECT_EQ(menu, QStringList({Q("last=0"), Q("change=1"), Q("-"), Q("Hide=-1")}));

  // Every panel gone: the next one builds from the columns of that moment.
  w.parent.reset();
  // The first world still exists, but its panels are gone, and with them the catalogue. Had it
  // survived, "Last" and "To close" would turn up here instead of the figure for WAPRICE.
  SecWorld other({Q("WAPRICE")});
  auto parent = std::make_unique<QWidget>();
  auto* later = static_cast<ManagerOf*>(new TestSecInfo(other, parent.get()));
  EXPECT_EQ(ShortNames(later, later->Manager()), QStringList({Q("WA price")}));
  // The panel was deleted with its parent above, so the pointer is cleared.
  w.panel = nullptr;
}

// ---- Painting ----

TEST(SecInfoPainting, PriceFiguresColourTheirChangeOrMarkIt) {
  // Created before the panels and kept through all cases: the arrows that the drawing is compared
  // with are taken from this list.
  foundation::TmdlBaseMainFormImages images;
  MainWindowDouble host;
  struct Case {
    int Index;  // 0 "Last" (value and change), 1 "To close" (change only)
    rtl::Variant Change;
    int Red, Green;  // whether text pixels of that colour appear
    bool Marker;
  };
  // "To close" colours its text by sign and leaves zero and null uncoloured. "Last" never colours
  // its text; a change in either direction puts an arrow beside it, and a null change gives none.
  const Case cases[] = {{1, rtl::Variant(-1.5), 1, 0, false}, {1, rtl::Variant(2.0), 0, 1, false},
                        {1, rtl::Variant(0.0), 0, 0, false},  {1, rtl::Variant::Null(), 0, 0, false},
                        {0, rtl::Variant(2.0), 0, 0, true},   {0, rtl::Variant(-2.0), 0, 0, true},
                        {0, rtl::Variant::Null(), 0, 0, false}};
  for (const Case& c : cases) {
    PanelWorld w({Q("LAST"), Q("CHANGE")});
    w.Set("LAST", rtl::Variant(101.25));
    w.Set("CHANGE", c.Change);
    w.panel->SetSecurity(w.row);
    w.panel->SetInfoIndex(c.Index);
    const QImage image = w.Render(300);
    const std::string what = std::to_string(c.Index) + " " + (c.Change.IsNull() ? std::string("null") : c.Change.ToString().toStdString());
    const QString label = Q("Last:   ");
    const int total = PanelWorld::Width(label) + PanelWorld::Width(w.row->Format(Q("LAST")));
    // Label and value are centred as one text. The blanks that end the label leave room for the 8
    // by 8 marker, whose right edge touches the value and whose top is at (14 - 8) / 2 = 3.
    const int x = (0 + 300 - total) / 2;
    const QRect marker(x + PanelWorld::Width(label) - 8, (0 + 14 - 8) / 2, 8, 8);
    // The colours of the text, the marker's place left out.
    QImage text = image;
    // The arrow may contain the red or green being looked for, so its square is painted over in a
    // copy before the text colours are counted.
    if (c.Index == 0) QPainter(&text).fillRect(marker, Qt::magenta);
    EXPECT_EQ(CountColour(text, 0xDF0029u) > 0, bool(c.Red)) << what;
    EXPECT_EQ(CountColour(text, 0x006600u) > 0, bool(c.Green)) << what;
    EXPECT_EQ(CountColour(image, 0xFFFFFFu) > 0, true) << "white background " << what;
    EXPECT_GT(CountColour(image, 0x000000u), 0) << "the label is black " << what;
    if (c.Index == 0) {
      // Picture 1 stands for a rise and 0 for a fall. With a null change no arrow is expected, so
      // either picture would do for the comparison.
      const QImage arrow = images.RenderImages().Image(c.Change.IsNull() ? 1 : c.Change.ToDouble() > 0 ? 1 : 0);
      int same = 0, opaque = 0;
      for (int y = 0; y < 8; ++y)
        for (int xx = 0; xx < 8; ++xx)
          if (qAlpha(arrow.pixel(xx, y)) == 255) {
            ++opaque;
            same += (image.pixel(marker.x() + xx, marker.y() + y) & 0xFFFFFFu) == (arrow.pixel(xx, y) & 0xFFFFFFu);
          }
      // Without an opaque pixel, both counts would be 0 and the marker check would pass on
      // nothing.
      ASSERT_GT(opaque, 0);
      if (c.Marker)
        EXPECT_EQ(same, opaque) << "the arrow sits just before the value " << what;
      else
        EXPECT_LT(same, opaque) << "no arrow " << what;
    }
  }
}

TEST(SecInfoPainting, NarrowOutOfRangeAndNoRow) {
  PanelWorld w({Q("LAST"), Q("CHANGE")});
  w.Set("LAST", rtl::Variant(101.25));
  w.panel->SetSecurity(w.row);
  // A figure that does not fit is replaced as a whole by asterisks from the left edge, cut off by
  // the image, so a shortened number is never taken for the real one.
  EXPECT_EQ(w.Render(20), Expected(20, 0xFFFFFFu, Q("***************"), 0)) << "too narrow";
  w.panel->SetSecurity(nullptr);
  EXPECT_EQ(CountColour(w.Render(200), 0xFFFFFFu), 200 * 14) << "no row: background only";
  w.panel->SetSecurity(w.row);
  w.panel->hide();  // an index set while hidden is brought into range only when shown
  // There are two figures, so 5 is past the end. The hidden panel keeps it and draws only the
  // background, and showing the panel brings the index back to 0.
  w.panel->SetInfoIndex(5);
  EXPECT_EQ(CountColour(w.Render(200), 0xFFFFFFu), 200 * 14) << "index out of range: background only";
  w.panel->show();
  EXPECT_EQ(w.panel->InfoIndex(), 0);
  EXPECT_EQ(w.panel->PaintBox()->toolTip(), Q("last"));
}

TEST(SecInfoPainting, DepthTextLabelAndSeparatorLines) {
  PanelWorld w({Q("BIDDEPTHT"), Q("OFFERDEPTHT"), Q("NUMBIDS"), Q("NUMOFFERS")});
  w.Set("BIDDEPTHT", rtl::Variant(5));
  w.Set("OFFERDEPTHT", rtl::Variant(7));
  w.panel->SetInfoType(sitDepth);
  w.panel->Lot = table::TFixed(10);
  w.panel->SetSecurity(w.row);
  const QRgb grey = 0xF5F5F5u;
  // Width of the two blanks between the parts; each separator line runs down the middle of such a
  // gap.
  const int sep = PanelWorld::Width(Q("  "));
  struct Case {
    int Index;
    int Width;
    const char* Text;
    const char* Label;
  };
  // The text needs strictly more room than its own width: at exactly this width the asterisks
  // appear, and one pixel more shows the values.
  const int narrowest = PanelWorld::Width(Q("5  7"));
  const Case cases[] = {
      {0, 300, "5  7", "Total"},
      {2, 300, "50  70", "Quantity"},  // by lot size, formatted as the column
      {0, narrowest + 1, "5  7", nullptr},  // the label does not fit: the values alone
      {0, narrowest, "***************", nullptr},
  };
  for (const Case& c : cases) {
    w.panel->SetInfoIndex(c.Index);
    const QImage image = w.Render(c.Width);
    // The double blank parts the two values. The asterisks contain none and stay in one piece,
    // which is how the loop recognises that case.
    const QStringList parts = Q(c.Text).split(Q("  "));
    QString text = Q(c.Text);
    // The label goes between the values, so "5  7" is drawn as "5  Total  7".
    if (c.Label) text = parts[0] + Q("  ") + Q(c.Label) + Q("  ") + parts[1];
    if (parts.size() < 2) {
      EXPECT_EQ(image, Expected(c.Width, grey, text, 0)) << c.Text;
      continue;
    }
    const int total = PanelWorld::Width(text);
    const int x = (0 + c.Width - total) / 2;
    QImage expected = Expected(c.Width, grey, text, x);
    {
      QPainter painter(&expected);
      painter.setPen(Qt::black);
      // The first line stands after the left value and half a gap. With a label, the second
      // follows one label width and one gap further on, in the middle of the next gap.
      const int line = x + PanelWorld::Width(parts[0]) + sep / 2;
      painter.drawLine(line, 1, line, 12);
      if (c.Label) painter.drawLine(line + PanelWorld::Width(Q(c.Label)) + sep, 1, line + PanelWorld::Width(Q(c.Label)) + sep, 12);
    }
    EXPECT_EQ(image, expected) << c.Index << " " << c.Width;
  }
  w.Set("BIDDEPTHT", rtl::Variant::Null());
  w.panel->SetInfoIndex(2);
  const QImage image = w.Render(300);
  // With no bid the left part is empty, and the drawn text begins with the gap itself. The first
  // line then stands half a gap from the start, where a black pixel is looked for.
  const int total = PanelWorld::Width(Q("  Quantity  70"));
  EXPECT_EQ(image.pixel((300 - total) / 2 + sep / 2, 7) & 0xFFFFFFu, 0u) << "a null by lot size is an empty text";
}

// ---- Behaviour ----

TEST(SecInfoPanel, DoubleClickCyclesAndTheMenuChoosesOrHides) {
  PanelWorld w({Q("LAST"), Q("CHANGE"), Q("WAPRICE")});
  TfrSecInfo* p = w.panel;
  // Three figures, so the step after 2 returns to 0.
  for (int expected : {1, 2, 0, 1}) {
    p->PaintBoxDblClick();
    EXPECT_EQ(p->InfoIndex(), expected);
  }
  auto* m = static_cast<ManagerOf*>(static_cast<TestSecInfo*>(p))->Manager();
  QMenu* menu = m->PopupMenu(sitPrice);
  // One menu serves all panels, so this property tells it which control it was opened for. The
  // menu starts at the paint box and climbs the parents to the panel.
  menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(p->PaintBox()));
  // The check marks are set just before the menu appears, so the signal is sent by hand and no
  // menu has to open.
  emit menu->aboutToShow();
  QStringList checks;
  for (QAction* a : menu->actions()) checks << (a->isChecked() ? Q("x") : Q("."));
  // Five marks for three figures, the separator and Hide.
  EXPECT_EQ(checks.join(QString()), Q(".x...")) << "the check at InfoIndex 1, counting every item";
  menu->actions()[2]->trigger();
  EXPECT_EQ(p->InfoIndex(), 2);
  // Position 4 is Hide, after the separator at 3. It hides the panel and leaves the chosen figure
  // alone.
  menu->actions()[4]->trigger();
  EXPECT_TRUE(p->isHidden()) << "Hide";
  EXPECT_EQ(p->InfoIndex(), 2);
  // Without a panel up the chain the menu does nothing.
  QWidget stranger;
  menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(&stranger));
  menu->actions()[0]->trigger();
  EXPECT_EQ(p->InfoIndex(), 2);
}

TEST(SecInfoPanel, LayoutIsWrittenOnlyWhenModifiedAndReadBack) {
  struct Case {
    bool Visible;
    int Index;
    const char* Written;  // the SecInfo element as text, or empty for none
  };
  // Hidden and index 0 are the defaults, and only what differs from them is written: no element
  // for the first case, and neither Index="0" nor a Visible attribute for a hidden panel.
  const Case cases[] = {{false, 0, ""},
                        {false, 2, "<SecInfo Type=\"Price\" Index=\"2\" />"},
                        {true, 0, "<SecInfo Type=\"Price\" Visible=\"1\" />"},
                        {true, 1, "<SecInfo Type=\"Price\" Index=\"1\" Visible=\"1\" />"}};
  for (const Case& c : cases) {
    PanelWorld w({Q("LAST"), Q("CHANGE"), Q("WAPRICE")});
    w.panel->setVisible(c.Visible);
    w.panel->SetInfoIndex(c.Index);
    rtl::XmlDocument doc(Q("SecInfos"));
    w.panel->WriteLayout(doc.DocumentElement());
    const QString text = doc.DocumentElement().ElementCount() ? doc.DocumentElement().Element(0).Clone().Text() : QString();
    // An empty expected text is contained in anything, so for the first case only the element
    // count below proves that nothing was written.
    EXPECT_TRUE(text.contains(Q(c.Written))) << text.toStdString();
    EXPECT_EQ(doc.DocumentElement().ElementCount(), *c.Written ? 1 : 0);

    PanelWorld r({Q("LAST"), Q("CHANGE"), Q("WAPRICE")});
    // Starts with the opposite visibility, so a ReadLayout that did nothing would fail. In the
    // first case, with no element to read, it also has to bring index 1 back to 0.
    r.panel->setVisible(!c.Visible);
    r.panel->SetInfoIndex(1);
    r.panel->ReadLayout(doc.DocumentElement());
    EXPECT_EQ(r.panel->InfoIndex(), c.Visible || c.Index ? c.Index : 0);
    EXPECT_EQ(!r.panel->isHidden(), c.Visible);
  }
  // No element, or none of this type: the defaults.
  PanelWorld w({Q("LAST")});
  w.panel->show();
  w.panel->SetInfoIndex(3);
  // An empty node is accepted and resets the panel instead of leaving it as it was.
  w.panel->ReadLayout(rtl::XmlNode());
  EXPECT_TRUE(w.panel->isHidden());
  EXPECT_EQ(w.panel->InfoIndex(), 0);
  // Visible for a type without figures stays hidden.
  rtl::XmlDocument doc(Q("SecInfos"));
  rtl::XmlNode info = doc.DocumentElement().AppendElement(Q("SecInfo"));
  info.SetAttribute(Q("Type"), Q("Depth"));
  info.SetAttribute(Q("Visible"), Q("1"));
  // With LAST as the only column there are no depth figures, so the stored Visible="1" must not
  // bring up a panel with nothing to show.
  w.panel->SetInfoType(sitDepth);
  w.panel->ReadLayout(doc.DocumentElement());
  EXPECT_TRUE(w.panel->isHidden());
}

}  // namespace
}  // namespace windows::sec_info_testing
