/*
 * Checks the grid's cell renderers by painting single cells off screen and examining what is left
 * behind. StyleCell is judged by the painter's brush and pen, DrawCell by the changed pixels and
 * the moved bounds, and both by their result: false from DrawCell leaves the text to the caller,
 * false from StyleCell skips the window's own handler. Small tables built per test supply the
 * codes and numbers, and hints and column widths are asked for separately. The renderer registry
 * and the facade are shared by the whole process, so tests that touch them put them back to empty
 * at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

#include "foundation/main_window_double.h"
#include "foundation/style/render_images.h"
#include "marketdata/cell_test_support.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/iface.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference_tables.h"
#include "marketdata/render/cell_drawing.h"
#include "rtl/scope_guard.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

namespace cell_renderers_test {

using namespace marketdata;
using namespace table;

namespace {

// An enumeration-like table: the code in "ID", the caption in "TEXT".
struct CodeTable {
  VyxPtr<TVyxTable> table{new TVyxTable(QStringLiteral("ENUM_T"))};
  TVyxColumn* id;
  TVyxColumn* text;
  CodeTable() {
    id = table->Columns()->Add(QStringLiteral("ID"), dtChar);
    id->SetLength(1);
    text = table->Columns()->Add(QStringLiteral("TEXT"), dtAnsiString);
    text->SetLength(20);
  }
  // A null pointer stores a null code. The caption is the same in each row, so a renderer given
  // the TEXT column can tell rows apart only by looking up the code in ID.
  TVyxRecord* Row(const char* Code) {
    return table->Insert({Code ? rtl::Variant(QString::fromLatin1(Code)) : rtl::Variant::Null(),
                          rtl::Variant(QStringLiteral("caption"))});
  }
};

// Deduces the concrete class, so a test can call methods that the common base does not offer, such
// as GetHint, while the reference manages the object's lifetime.
template <class R>
rtl::Ref<R> Make(R* Renderer) {
  return rtl::Ref<R>(Renderer);
}

// Bounds goes in as the cell's rectangle and comes back as the room left for the text. Tests
// therefore pass a fresh rectangle for each cell.
bool RenderOn(TBaseRenderer* Renderer, PaintedCell& Cell, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  return Renderer->DrawCell(&Cell.painter, Column, Row, Bounds);
}

const foundation::TRenderImageList& Images() {
  // Static, so the returned list stays valid after the call and the images are loaded once for the
  // whole run.
  static foundation::TmdlBaseMainFormImages module;
  return module.RenderImages();
}

// The pixel of render image Index at (x, y) of the image, as drawn opaque over white.
uint32_t ImagePixel(int Index, int X, int Y) {
  // White matches the default background of the painted cells, so half-transparent image pixels
  // blend to the same colour in both and can be compared exactly. The canvas is 8 by 8, so X and Y
  // must lie in 0 to 7.
  QImage white(8, 8, QImage::Format_ARGB32);
  white.fill(Qt::white);
  QPainter p(&white);
  p.drawImage(0, 0, Images().Image(Index));
  p.end();
  return white.pixel(X, Y);
}

}  // namespace

TEST(CellRenderers, StartUpRegistrationsLeaveExactlyTenNames) {
  // The registry outlives a single test. Emptying it first keeps names left by an earlier test out
  // of the list.
  FreeRendererRegistry();
  RegisterGenericRenderers();
  // Taken between the two registrations, because the second one replaces the entry. Holding a
  // reference also keeps the first object alive, so its address cannot be reused and make the
  // later inequality fail by chance.
  const rtl::Ref<rtl::IInterface> firstPlusMinus = FindRenderer(QStringLiteral("PlusMinus"));
  RegisterTradingRenderers();
  const TIfaceList* registry = RendererRegistry();
  ASSERT_NE(registry, nullptr);
  QStringList names;
  // The names are compared by position, which also fixes their alphabetical order although they
  // were registered in two steps.
  for (int i = 0; i < registry->Count(); ++i) names << registry->Strings(i);
  EXPECT_EQ(names, QStringList({"AlertMark", "BuySell", "CheckMark", "EntryStatus", "OrderStatus", "PlusMinus",
                                "Quantity", "SecTransferBuySell", "Urgency", "WobkStatus"}));
  EXPECT_NE(FindRenderer(QStringLiteral("PlusMinus")), firstPlusMinus);  // the later module's object stands
  // The two names stand for separate objects, so neither is an alias of the other.
  EXPECT_NE(FindRenderer(QStringLiteral("BuySell")), FindRenderer(QStringLiteral("SecTransferBuySell")));
  EXPECT_EQ(FindRenderer(QStringLiteral("Balance")), nullptr);  // made per column, never registered
  // An entry is held as a plain interface. The grid needs the render interface from it, so a
  // registered object without one would be useless.
  for (int i = 0; i < registry->Count(); ++i)
    EXPECT_NE(registry->Objects(i).As<foundation::IVyxRender>(), nullptr) << names[i].toStdString();
  EXPECT_NE(FindRenderer(QStringLiteral("Quantity")).As<IHintProvider>(), nullptr);
  FreeRendererRegistry();
}

TEST(CellRenderers, StoreRegistrationLeavesTheTenNames) {
  FreeRendererRegistry();
  // This single call on an empty registry must give the same ten names as the generic and trading
  // registrations together.
  RegisterStoreRenderers();
  QStringList names;
  for (int i = 0; i < RendererRegistry()->Count(); ++i) names << RendererRegistry()->Strings(i);
  EXPECT_EQ(names, QStringList({"AlertMark", "BuySell", "CheckMark", "EntryStatus", "OrderStatus", "PlusMinus",
                                "Quantity", "SecTransferBuySell", "Urgency", "WobkStatus"}));
  FreeRendererRegistry();
}

TEST(CellRenderers, ImageChoiceByCode) {
  CodeTable t;
  // The image is the base index plus the character's place in the list: 'F' is third, so 20 + 2 =
  // 22. A character outside the list gives -1, meaning no image.
  auto wobk = Make(new TCharMapImageRenderer({u'A', u'C', u'F'}, 20));
  auto status = Make(new TOrderStatusRenderer);
  // 'A' stands at places 0 and 2 and yields 2, while 'B' yields 1.
  auto twice = Make(new TCharMapImageRenderer({u'A', u'B', u'A'}, 0));  // a repeated character keeps its last place
  struct Case { const char* code; int wobk, status, twice; };
  // The numbers follow the order wobk, status, twice. In the status column several codes share an
  // image, eight of them image 4, while "Z" is unknown and gives -1. A null code gives -1 in all
  // three.
  const Case cases[] = {
      {"A", 20, 4, 2}, {"C", 21, 4, -1}, {"F", 22, 4, -1}, {"B", -1, 4, 1}, {nullptr, -1, -1, -1},
      {"D", -1, 4, -1}, {"L", -1, 4, -1}, {"R", -1, 4, -1}, {"W", -1, 4, -1}, {"E", -1, 5, -1},
      {"T", -1, 5, -1}, {"M", -1, 3, -1}, {"O", -1, 2, -1}, {"Q", -1, 21, -1}, {"X", -1, 21, -1},
      {"S", -1, 22, -1}, {"Z", -1, -1, -1},
  };
  for (const auto& c : cases) {
    TVyxRecord* row = t.Row(c.code);
    EXPECT_EQ(wobk->GetImageIndex(t.id, row), c.wobk) << (c.code ? c.code : "null");
    EXPECT_EQ(status->GetImageIndex(t.id, row), c.status) << (c.code ? c.code : "null");
    EXPECT_EQ(twice->GetImageIndex(t.id, row), c.twice) << (c.code ? c.code : "null");
  }
}

TEST(CellRenderers, StatusImageColumnTextStartsAlikeWithOrWithoutImage) {
  MainWindowDouble main;
  CodeTable t;
  auto status = Make(new TOrderStatusRenderer);
  // "Z" has no image, "A" has image 4 and "O" has image 2. The same start of the text is expected
  // for each, so captions in a column line up whether or not a row has an image.
  for (const char* code : {"Z", "A", "O"}) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    EXPECT_FALSE(RenderOn(status.get(), cell, t.text, t.Row(code), bounds));  // the grid draws the text
    cell.Finish();
    // The image takes 8 pixels and the gap after it 4, so the text starts at 12 even where nothing
    // was drawn.
    EXPECT_EQ(bounds.x(), 8 + 4) << code;
    if (std::string(code) == "Z") {
      EXPECT_TRUE(cell.Changed().isEmpty());
    } else {
      const int image = std::string(code) == "A" ? 4 : 2;
      // An 8-pixel image centred in a 20-pixel cell starts at (20 - 8) / 2 = 6. The changed area
      // equals the full image square, so these images reach all four of their edges.
      EXPECT_EQ(cell.Changed(), QRect(0, 6, 8, 8)) << code;
      EXPECT_EQ(cell.Pixel(0, 6 + 3), ImagePixel(image, 0, 3)) << code;
    }
  }
  int width = 30;
  status->AdjustWidth(width);
  // The width grows by the image and 2 pixels, 30 to 40, so the caller's own width is kept as the
  // base.
  EXPECT_EQ(width, 30 + 8 + 2);
  // Without a source field and an "ID" column the code column cannot be found.
  VyxPtr<TVyxTable> plain(new TVyxTable(QStringLiteral("PLAIN")));
  // The only column is neither named ID nor a lookup, which leaves the renderer no code to read.
  // It reports that with an exception and does not draw a cell without a status.
  TVyxColumn* name = plain->Columns()->Add(QStringLiteral("NAME"), dtInteger);
  TVyxRecord* row = plain->Insert({1});
  PaintedCell cell;
  QRect bounds(0, 0, 100, 20);
  EXPECT_THROW(RenderOn(status.get(), cell, name, row, bounds), table::EVyxError);
}

TEST(CellRenderers, CheckMarkAndUrgencyDrawOnlyTheirImage) {
  MainWindowDouble main;
  CodeTable t;
  auto mark = Make(new TCheckMarkRenderer);
  auto urgency = Make(new TUrgencyRenderer);
  struct Case { TBaseRenderer* renderer; const char* code; int image; };
  // The check mark images fit 6 plus the letter's distance from 'A': "C" gives 6 + 2 = 8 and "I"
  // gives 6 + 8 = 14. "J" is past the end and draws nothing, as does a null code.
  const Case cases[] = {
      {mark.get(), "A", 6}, {mark.get(), "C", 8}, {mark.get(), "I", 14}, {mark.get(), "J", -1},
      {mark.get(), nullptr, -1}, {urgency.get(), "U", 15}, {urgency.get(), "N", -1}, {urgency.get(), nullptr, -1},
  };
  for (const auto& c : cases) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    // True even when no image is drawn. Otherwise the caption would appear in the cells that have
    // no mark.
    EXPECT_TRUE(RenderOn(c.renderer, cell, t.text, t.Row(c.code), bounds));  // never a text
    cell.Finish();
    const char* label = c.code ? c.code : "null";
    if (c.image < 0) {
      EXPECT_TRUE(cell.Changed().isEmpty()) << label;
      continue;
    }
    // The image starts at y = 6, so cell pixel (4, 10) is image pixel (4, 4). Two points are
    // compared, the middle and the top left corner.
    EXPECT_EQ(cell.Pixel(4, 10), ImagePixel(c.image, 4, 4)) << label;
    EXPECT_EQ(cell.Pixel(0, 6), ImagePixel(c.image, 0, 0)) << label;
    // Containment and not equality, because a transparent or white margin leaves the changed area
    // smaller than the image.
    EXPECT_TRUE(QRect(0, 6, 8, 8).contains(cell.Changed())) << label;
  }
  int width = 7;
  mark->AdjustWidth(width);
  // The incoming 7 is no lower bound to add a margin to; the column gets the width its image
  // needs. The same variable then goes through the urgency renderer and comes out as 60.
  EXPECT_EQ(width, 50);
  urgency->AdjustWidth(width);
  EXPECT_EQ(width, 60);
}

TEST(CellRenderers, PlusMinusColoursBySignReadablyOnTheBackground) {
  VyxPtr<TVyxTable> table(new TVyxTable(QStringLiteral("T")));
  TVyxColumn* change = table->Columns()->Add(QStringLiteral("CHANGE"), dtDouble);
  auto renderer = Make(new TPlusMinusRenderer);
  struct Case { uint32_t back; rtl::Variant value; uint32_t expect; };
  // Zero and null keep the black pen on either background tried. Minus and plus get a lighter pair
  // of colours on the dark grey 0xFF3C3C3C, while black gives the same pair as white. The 0.01
  // shows that a small change already counts as plus.
  const Case cases[] = {
      {0xFFFFFFFF, rtl::Variant(0.0), 0xFF000000},        {0xFFFFFFFF, rtl::Variant::Null(), 0xFF000000},
      {0xFF3C3C3C, rtl::Variant(0.0), 0xFF000000},        {0xFF3C3C3C, rtl::Variant(-1.5), 0xFFFF7E40},
      {0xFF3C3C3C, rtl::Variant(0.01), 0xFF36D014},       {0xFF000000, rtl::Variant(-2.0), 0xFFDF0029},
      {0xFF000000, rtl::Variant(2.0), 0xFF006600},        {0xFFFFFFFF, rtl::Variant(-2.0), 0xFFDF0029},
      {0xFFFFFFFF, rtl::Variant(2.0), 0xFF006600},
  };
  for (const auto& c : cases) {
    PaintedCell cell(100, 20, c.back);
    QRect bounds(0, 0, 100, 20);
    EXPECT_TRUE(renderer->StyleCell(&cell.painter, change, table->Insert({c.value}), bounds));
    EXPECT_EQ(cell.Stroke(), c.expect) << std::hex << c.back << " " << c.value.ToString().toStdString();
    // Only the pen may change; the background belongs to the grid.
    EXPECT_EQ(cell.Fill(), c.back);
  }
}

TEST(CellRenderers, EntryStatusColoursCodesAndHintsTheEmptyEntry) {
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("EntryTest")));
  TVyxTable* codes = store->Tables()->Add(QStringLiteral("ENUM_STATUS"));
  codes->Columns()->Add(QStringLiteral("ID"), dtAnsiString)->SetLength(1);
  codes->Columns()->Add(QStringLiteral("TEXT"), dtAnsiString)->SetLength(20);
  codes->Columns()->Add(QStringLiteral("DESCRIPTION"), dtAnsiString)->SetLength(40);
  codes->SetPrimaryKey(QStringLiteral("ID"));
  codes->Insert({QStringLiteral("N"), QStringLiteral("No"), QStringLiteral("Refused")});
  codes->Insert({QStringLiteral("Y"), QStringLiteral("Yes"), QStringLiteral("Accepted")});
  TVyxTable* orders = store->Tables()->Add(QStringLiteral("ORDERS"));
  TVyxColumn* status = orders->Columns()->Add(QStringLiteral("STATUS"), dtAnsiString);
  status->SetLength(1);
  // A lookup column: the row's STATUS is matched with ID in ENUM_STATUS, and TEXT of the found
  // entry is shown. The renderer gets this column but has to colour by the code behind it.
  TVyxColumn* caption = orders->Columns()->Add(QStringLiteral("STATUSTEXT"), QStringLiteral("ENUM_STATUS"),
                                               QStringLiteral("STATUS"), QStringLiteral("ID"), QStringLiteral("TEXT"));
  // The rest of the test depends on this link, so it stops here if the lookup did not resolve its
  // source.
  ASSERT_EQ(caption->SourceField(), status);
  auto renderer = Make(new TEntryStatusRenderer);
  struct Case { rtl::Variant code; bool result; uint32_t fill, stroke; };
  // The result and the colours are independent. "X" changes no colour and still returns false,
  // while a null code returns true and leaves the cell to the window's handler.
  const Case cases[] = {
      {QStringLiteral("N"), false, 0xFFFF2B05, 0xFFFFFFFF},
      {QStringLiteral("Y"), false, 0xFF00FB9E, 0xFF000000},
      {QStringLiteral("X"), false, 0xFFFFFFFF, 0xFF000000},  // colours stay, yet the window's handler is skipped
      {rtl::Variant::Null(), true, 0xFFFFFFFF, 0xFF000000},
  };
  for (const auto& c : cases) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    TVyxRecord* row = orders->Insert({c.code});
    EXPECT_EQ(renderer->StyleCell(&cell.painter, caption, row, bounds), c.result) << c.code.ToString().toStdString();
    EXPECT_EQ(cell.Fill(), c.fill) << c.code.ToString().toStdString();
    EXPECT_EQ(cell.Stroke(), c.stroke) << c.code.ToString().toStdString();
  }
  // The hint names the empty code's entry only for a null reference.
  TVyxRecord* unset = orders->Insert({rtl::Variant::Null()});
  TVyxRecord* set = orders->Insert({QStringLiteral("N")});
  // The same row is asked before and after the entry is inserted, which shows that the hint is
  // looked up at each call. It comes from DESCRIPTION, not from the "-" in TEXT.
  EXPECT_EQ(renderer->GetHint(caption, unset), QString());  // no entry with the empty code yet
  codes->Insert({QString(), QStringLiteral("-"), QStringLiteral("Not sent yet")});
  EXPECT_EQ(renderer->GetHint(caption, unset), QStringLiteral("Not sent yet"));
  EXPECT_EQ(renderer->GetHint(caption, set), QString());
  EXPECT_EQ(renderer->GetHint(status, unset), QString());  // no source field
  // A table without "ID" leaves a plain column's cell as it is.
  PaintedCell cell;
  QRect bounds(0, 0, 100, 20);
  // STATUS is a plain column and ORDERS has no ID, so no code can be found. Styling accepts that
  // quietly, whereas the order status renderer throws while drawing in the same situation.
  EXPECT_TRUE(renderer->StyleCell(&cell.painter, status, set, bounds));
  int width = 120;
  renderer->AdjustWidth(width);
  // The column is narrowed from 120 to 50, so the renderer sets the width outright and does not
  // treat it as a minimum.
  EXPECT_EQ(width, 50);
}

TEST(CellRenderers, BuySellTakesTheMainWindowsEntryColours) {
  MainWindowDouble main;
  main.fBuy.SetBackColor(0xFF102030);
  main.fBuy.SetForeColor(0xFFF0F0F0);
  // A colour takes effect only when its flag is in the specified set. Buy sets both colours, sell
  // only the text colour.
  main.fBuy.SetSpecified({foundation::zcvBackColor, foundation::zcvForeColor});
  main.fSell.SetForeColor(0xFFAA0000);
  main.fSell.SetSpecified({foundation::zcvForeColor});  // the background stays the grid's
  CodeTable t;
  auto renderer = Make(new TBuySellRenderer);
  struct Case { const char* code; bool result; uint32_t fill, stroke; };
  const Case cases[] = {
      {"B", false, 0xFF102030, 0xFFF0F0F0},
      {"S", false, 0xFFFFFFFF, 0xFFAA0000},
      {"X", true, 0xFFFFFFFF, 0xFF000000},
      {nullptr, true, 0xFFFFFFFF, 0xFF000000},
  };
  // The caption column is passed, so the side must come from the ID column of the row. Unknown and
  // null codes return true and keep the painter's white and black.
  for (const auto& c : cases) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    EXPECT_EQ(renderer->StyleCell(&cell.painter, t.text, t.Row(c.code), bounds), c.result);
    EXPECT_EQ(cell.Fill(), c.fill);
    EXPECT_EQ(cell.Stroke(), c.stroke);
  }
}

namespace {

// An orders table with quantity, hidden quantity and balance.
struct Orders {
  VyxPtr<TVyxTable> table{new TVyxTable(QStringLiteral("ORDERS"))};
  TVyxColumn* quantity;
  TVyxColumn* hidden;
  TVyxColumn* balance;
  // Without the hidden column the pointer stays null. Row checks it and leaves its Hidden argument
  // out, so values still match the columns in number and order.
  explicit Orders(bool WithHidden = true) {
    quantity = table->Columns()->Add(QStringLiteral("QUANTITY"), dtInt64);
    hidden = WithHidden ? table->Columns()->Add(QStringLiteral("HIDDEN"), dtInt64) : nullptr;
    balance = table->Columns()->Add(QStringLiteral("BALANCE"), dtInt64);
  }
  TVyxRecord* Row(rtl::Variant Quantity, rtl::Variant Hidden, rtl::Variant Balance) {
    if (!hidden) return table->Insert({Quantity, Balance});
    return table->Insert({Quantity, Hidden, Balance});
  }
};

}  // namespace

TEST(CellRenderers, BalanceBarFillsTheOpenShareAndWritesItsPercentage) {
  Orders o;
  // The renderer is tied to the table and its quantity column when it is made; the balance comes
  // from the column being drawn.
  auto renderer = Make(new TBalanceRenderer(o.table.get(), o.quantity, false));
  TAlphaColor first, second;
  // The expected shades are derived from the cell's white background: the first fills the bar, the
  // second writes the percentage on it.
  ShadeColors(0xFFFFFFFF, first, second);
  {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    // A balance of 4 out of 10 fills 40 of the 100 pixels. The result is false and the bounds are
    // unchanged, so the grid writes the value across the whole cell, over the bar.
    EXPECT_FALSE(RenderOn(renderer.get(), cell, o.balance, o.Row(10, 0, 4), bounds));
    EXPECT_EQ(bounds, QRect(0, 0, 100, 20));
    EXPECT_EQ(cell.Fill(), second);  // the shade the percentage was written in
    cell.Finish();
    EXPECT_EQ(cell.Changed(), QRect(0, 0, 40, 20));
    EXPECT_EQ(cell.Pixel(39, 0), first);
    EXPECT_EQ(cell.Pixel(39, 19), first);
    // Column 39 is the last one of the bar and column 40 the first untouched one, which pins the
    // edge to the pixel.
    EXPECT_EQ(cell.Pixel(40, 10), 0xFFFFFFFFu);
    bool text = false;
    // The glyph shapes depend on the font, so the test only looks for some pixel on the middle
    // line that is not the bar's colour.
    for (int x = 1; x < 40; ++x) text |= cell.Pixel(x, 10) != first;
    EXPECT_TRUE(text);
  }
  struct Case { int64_t quantity; rtl::Variant hidden; int64_t balance; const char* text; };
  // The share is balance / (quantity + hidden), with a null hidden part counted as zero: 5 / (6 +
  // 4) gives 50%, and 1 / 8 = 12.5 rounds up to 13%. In the last case 2,000,000,000,000,000,000
  // times 100 would exceed a 64-bit integer, so the product must not be formed in one.
  const Case cases[] = {
      {10, 0, 4, "40%"}, {3, 0, 1, "33%"}, {8, 0, 1, "13%"}, {6, 4, 5, "50%"}, {5, rtl::Variant::Null(), 5, "100%"},
      {4000000000000000000, 0, 2000000000000000000, "50%"},  // no overflow of width or percentage
  };
  for (const auto& c : cases) {
    // Records the text calls instead of pixels, so the label's wording, colour and size can be
    // compared directly.
    TextRecorder device;
    QPainter painter(&device);
    painter.setBrush(Qt::white);
    QFont font = painter.font();
    font.setPointSizeF(9);
    painter.setFont(font);
    QRect bounds(0, 0, 200, 20);
    renderer->DrawCell(&painter, o.balance, o.Row(c.quantity, c.hidden, c.balance), bounds);
    // The label is written one point smaller, 8 instead of 9. The font must be put back
    // afterwards, because the grid draws the value with the same painter.
    EXPECT_EQ(painter.font().pointSizeF(), 9);
    painter.end();
    ASSERT_EQ(device.Texts().size(), 1u) << c.text;
    EXPECT_EQ(device.Texts()[0].text, QString::fromLatin1(c.text));
    EXPECT_EQ(device.Texts()[0].color, second);
    EXPECT_EQ(device.Texts()[0].pointSize, 8);
  }
  // Nothing at all for an empty, an overfull or a null balance, or a null quantity.
  struct None { rtl::Variant quantity, balance; };
  // The pair 0 and 0 guards against a division by zero. With -5 and -1 the ratio would look like a
  // valid 20%, so the sign has to be checked and not only the quotient.
  const None none[] = {{10, 0}, {10, 11}, {0, 0}, {-5, -1}, {10, rtl::Variant::Null()}, {rtl::Variant::Null(), 3}};
  for (const auto& c : none) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    EXPECT_FALSE(RenderOn(renderer.get(), cell, o.balance, o.Row(c.quantity, 0, c.balance), bounds));
    cell.Finish();
    EXPECT_TRUE(cell.Changed().isEmpty());
  }
  int width = 10;
  renderer->AdjustWidth(width);
  EXPECT_EQ(width, 34);
}

TEST(CellRenderers, BalanceBarStopsBeforeTheValueAndDropsATooNarrowPercentage) {
  Orders o(false);
  auto renderer = Make(new TBalanceRenderer(o.table.get(), o.quantity, true));
  PaintedCell probe;
  // The balance drawn below is 9, so the value takes one digit. Its width is measured because it
  // depends on the font of the machine.
  const int valueWidth = int(std::lround(QFontMetricsF(probe.painter.font()).horizontalAdvance(QStringLiteral("9"))));
  probe.Finish();
  // A full bar over a 30-pixel cell: the label room ends where the value starts.
  TextRecorder device;
  QPainter painter(&device);
  painter.setBrush(Qt::white);
  QRect bounds(0, 0, 30, 20);
  renderer->DrawCell(&painter, o.balance, o.Row(9, rtl::Variant(), 9), bounds);
  painter.end();
  // With a digit 6 pixels wide, for example, this leaves 30 - 6 - 4 - 1 = 19 pixels for the label.
  const int room = 30 - valueWidth - 4 - 1;
  // The label uses a font one point smaller, so it has to be measured in that size. The probe's
  // own painter was finished before, as an image accepts only one active painter.
  QFont smaller = QPainter(&probe.image).font();
  smaller.setPointSizeF(smaller.pointSizeF() - 1);
  const int labelWidth = int(std::lround(QFontMetricsF(smaller).horizontalAdvance(QStringLiteral("100%"))));
  // Whether "100%" fits depends on the installed font, so the test works out the expected outcome
  // and does not fix it.
  EXPECT_EQ(device.Texts().size(), room >= labelWidth ? 1u : 0u);
  // Over a cell too narrow for the label only the bar is drawn.
  PaintedCell narrow(12, 20);
  QRect small(0, 0, 12, 20);
  renderer->DrawCell(&narrow.painter, o.balance, o.Row(9, rtl::Variant(), 9), small);
  narrow.Finish();
  TAlphaColor first, second;
  ShadeColors(0xFFFFFFFF, first, second);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(narrow.Pixel(x, 10), first) << x;
}

TEST(CellRenderers, PriceArrowStandsBeforeTheRightAlignedText) {
  MainWindowDouble main;
  VyxPtr<TVyxTable> table(new TVyxTable(QStringLiteral("SECURITIES")));
  TVyxColumn* price = table->Columns()->Add(QStringLiteral("LAST"), dtDouble);
  TVyxColumn* delta = table->Columns()->Add(QStringLiteral("LASTCHANGE"), dtDouble);
  auto renderer = Make(new TPriceUpDownRenderer(delta));
  struct Case { rtl::Variant price, delta; int width; int image; };
  // Image 1 marks a rise and image 0 a fall. A zero or null change gives none, and neither does a
  // null price, even with a change of 1.0.
  const Case cases[] = {
      {12.5, 0.5, 100, 1}, {12.5, -0.5, 100, 0}, {12.5, 0.0, 100, -1}, {12.5, rtl::Variant::Null(), 100, -1},
      {rtl::Variant::Null(), 1.0, 100, -1}, {12.5, 0.5, 10, -1},  // no room before the text: nothing
  };
  for (const auto& c : cases) {
    PaintedCell cell(c.width, 20);
    TVyxRecord* row = table->Insert({c.price, c.delta});
    // Measured on the formatted price, since that is the text the grid will write and the arrow
    // has to stand clear of it.
    const int textWidth = int(std::lround(QFontMetricsF(cell.painter.font()).horizontalAdvance(row->Format(price))));
    QRect bounds(0, 0, c.width, 20);
    EXPECT_FALSE(RenderOn(renderer.get(), cell, price, row, bounds));
    cell.Finish();
    if (c.image < 0) {
      // Without an arrow the bounds stay whole, so the price keeps the full cell.
      EXPECT_EQ(bounds, QRect(0, 0, c.width, 20));
      EXPECT_TRUE(cell.Changed().isEmpty());
      continue;
    }
    // With a text 24 pixels wide the bounds start at 100 - 24 - 4 = 72 and the arrow covers 64 to
    // 71. The right edge does not move, so the price stays aligned with its neighbours.
    const int right = c.width - textWidth - 4;
    EXPECT_EQ(bounds.x(), right);
    EXPECT_EQ(RightEdge(bounds), c.width);
    EXPECT_TRUE(QRect(right - 8, 6, 8, 8).contains(cell.Changed()));
    EXPECT_EQ(cell.Pixel(right - 8 + 3, 6 + 4), ImagePixel(c.image, 3, 4));
  }
  int width = 40;
  renderer->AdjustWidth(width);
  EXPECT_EQ(width, 48);
}

namespace {

// A securities table keyed by board and code with the user's marks, and a
// trades table whose rows name a security.
struct Market {
  VyxPtr<TVyxStore> store{new TVyxStore(QStringLiteral("SecCodeTest"))};
  TVyxTable* securities;
  TVyxTable* trades;
  TVyxColumn* board;
  TVyxColumn* code;
  Market() {
    securities = store->Tables()->Add(QStringLiteral("SECURITIES"));
    securities->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString)->SetLength(4);
    securities->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString)->SetLength(12);
    securities->Columns()->Add(QStringLiteral("SYS_CHECKMARK"), dtAnsiString)->SetLength(1);
    // Board and code form the key together, so AAA exists twice with different marks: "C" on TQBR
    // and "I" on EQOB. A renderer that looked up the code alone could not tell them apart.
    securities->SetPrimaryKey(QStringLiteral("SECBOARD,SECCODE"));
    securities->Insert({QStringLiteral("TQBR"), QStringLiteral("AAA"), QStringLiteral("C")});
    securities->Insert({QStringLiteral("TQBR"), QStringLiteral("BBB"), rtl::Variant::Null()});
    securities->Insert({QStringLiteral("EQOB"), QStringLiteral("AAA"), QStringLiteral("I")});
    trades = store->Tables()->Add(QStringLiteral("TRADES"));
    board = trades->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString);
    board->SetLength(4);
    code = trades->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString);
    code->SetLength(12);
  }
  // The image drawn at the right edge of a 100-pixel cell, -1 for none.
  int Drawn(TSecCodeRenderer* Renderer, TVyxRecord* Row) {
    PaintedCell cell;
    QRect bounds(0, 0, 100, 20);
    EXPECT_FALSE(Renderer->DrawCell(&cell.painter, code, Row, bounds));
    cell.Finish();
    if (cell.Changed().isEmpty()) {
      EXPECT_EQ(bounds, QRect(0, 0, 100, 20));
      return -1;
    }
    // The mark sits flush right, 100 - 8 = 92. The text's right edge moves to 88, leaving a gap of
    // 4 pixels.
    EXPECT_EQ(cell.Changed(), QRect(92, 6, 8, 8));
    EXPECT_EQ(RightEdge(bounds), 88);
    // Compares only the centre pixel and takes the first match, so the result relies on these
    // images having different centre colours.
    for (int i = 6; i <= 14; ++i)
      if (cell.Pixel(96, 10) == ImagePixel(i, 4, 4)) return i;
    return -2;
  }
};

}  // namespace

TEST(CellRenderers, SecCodeMarksTheSecurityOfTheRowByBoardAndCode) {
  MainWindowDouble main;
  Market m;
  auto renderer = Make(new TSecCodeRenderer(m.trades, m.board, m.code, m.securities));
  // The mode is settled by the first draw, not by the constructor, so this has to be read before a
  // cell is drawn.
  EXPECT_EQ(renderer->RendererMode(), rmUninitialized);
  // Mark "C" gives image 8 here and "I" gives 14 below. BBB is found but has no mark, and ZZZ is
  // not in the securities table; both draw nothing without turning the renderer off.
  EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("AAA")})), 8);
  EXPECT_EQ(renderer->RendererMode(), rmEnabled);
  EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("EQOB"), QStringLiteral("AAA")})), 14);
  EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("BBB")})), -1);
  EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("ZZZ")})), -1);
  // A row of another table turns it off for good.
  TVyxRecord* foreign = m.securities->Records()->Find({QStringLiteral("TQBR"), QStringLiteral("AAA")});
  PaintedCell cell;
  QRect bounds(0, 0, 100, 20);
  renderer->DrawCell(&cell.painter, m.code, foreign, bounds);
  EXPECT_EQ(renderer->RendererMode(), rmDisabled);
  // The same board and code gave image 8 at the start, so the missing mark is due to the mode
  // alone.
  EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("AAA")})), -1);
  int width = 40;
  renderer->AdjustWidth(width);
  EXPECT_EQ(width, 50);
}

TEST(CellRenderers, SecCodeSettlesItsModeOnceFromTheEvents) {
  MainWindowDouble main;
  Market m;
  struct Case { bool withBoardColumn, withSecurities, single; TRendererMode mode; int image; };
  // Each case draws TQBR and AAA, whose own mark would be image 8. Image 14 therefore proves that
  // the board came from the event and replaced the one in the row.
  const Case cases[] = {
      {false, true, true, rmEnabledWithSingleBoard, 14},  // the single board "EQOB"
      {true, true, true, rmEnabledWithSingleBoard, 14},   // the row's own board is not read
      {false, true, false, rmDisabled, -1},               // several boards and no board column
      {true, false, false, rmDisabled, -1},               // no securities table
  };
  for (const auto& c : cases) {
    // No securities table is passed, so the renderer has to ask for one through the event.
    auto renderer = Make(new TSecCodeRenderer(m.trades, c.withBoardColumn ? m.board : nullptr, m.code, nullptr));
    int asked = 0;
    // Leaving the reference untouched is the way to answer that there is no such table.
    renderer->SetOnGetSecurities([&](TVyxTable*& Securities) {
      ++asked;
      if (c.withSecurities) Securities = m.securities;
    });
    renderer->SetOnGetBoardMarketType([&](bool& Single, rtl::Variant& Board) {
      Single = c.single;
      Board = QStringLiteral("EQOB");
    });
    EXPECT_EQ(m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("AAA")})), c.image);
    EXPECT_EQ(renderer->RendererMode(), c.mode);
    // The second draw must reuse the settled mode. The count stays at 1 even for a disabled
    // renderer, so a failed attempt is not repeated for each cell.
    m.Drawn(renderer.get(), m.trades->Insert({QStringLiteral("TQBR"), QStringLiteral("AAA")}));
    EXPECT_EQ(asked, 1);
  }
  // Without a code column it is off from the start.
  EXPECT_EQ(Make(new TSecCodeRenderer(m.trades, m.board, nullptr, m.securities))->RendererMode(), rmDisabled);
}

namespace {

// A market whose securities table is known by board and code.
sim::InterfaceDef HintMarket() {
  sim::InterfaceDef d;
  d.Name = "MKT";
  // Only the two key columns are described. The lot size is read from the store's table, which is
  // filled separately in the test.
  d.Tables.push_back(mdtest::Table("SECURITIES", {mdtest::Field("SECBOARD", sim::FieldType::Char, 4, 1),
                                                  mdtest::Field("SECCODE", sim::FieldType::Char, 12, 3)}));
  return d;
}

}  // namespace

TEST(CellRenderers, QuantityHintReadsTheLotSizeOfTheFacadesMarket) {
  mdtest::Store s;
  TVyxTable* secs = mdtest::AddSecurities(s.get());
  mdtest::AddRow(secs, {{"SECBOARD", QStringLiteral("TQBR")}, {"SECCODE", QStringLiteral("TEN")}, {"LOTSIZE", 10}});
  mdtest::AddRow(secs, {{"SECBOARD", QStringLiteral("TQBR")},
                        {"SECCODE", QStringLiteral("ODD")},
                        {"LOTSIZE", 12345},
                        {"LOTDIVIDER", 10}});
  mdtest::FakeFacade facade;
  SetIvraFacade(&facade);
  // The facade is a local object behind a process-wide pointer. The guard is declared after it and
  // therefore runs first, clearing the pointer before the facade is destroyed, also when the test
  // leaves early.
  rtl::ScopeGuard uninstall([] { SetIvraFacade(nullptr); });
  std::unique_ptr<TZarelIface> market = mdtest::Load(HintMarket(), 3);
  // Connects the market to the tables of the store. The renderer reaches the lot size by this
  // path: facade, its interface, the accessors, then the row found by board and code.
  market->CreateTableAccessors(s.get());

  VyxPtr<TVyxTable> orders{new TVyxTable(QStringLiteral("ORDERS"))};
  orders->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString)->SetLength(4);
  orders->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString)->SetLength(12);
  TVyxColumn* quantity = orders->Columns()->Add(QStringLiteral("QUANTITY"), dtInt64);
  auto order = [&](const char* Code, rtl::Variant Quantity) {
    return orders->Insert({QStringLiteral("TQBR"), QString::fromLatin1(Code), Quantity});
  };
  TVyxRecord* five = order("TEN", 5);
  TVyxRecord* empty = order("ODD", rtl::Variant::Null());
  TVyxRecord* unknown = order("NONE", 7);

  auto hinted = Make(new TQuantityRenderer(false));
  auto silent = Make(new TQuantityRenderer(true));
  auto balance = Make(new TBalanceRenderer(orders.get(), quantity, false));
  auto balanceSilent = Make(new TBalanceRenderer(orders.get(), quantity, true));
  // The facade is installed but has no interface yet, so the hint must be empty and not follow a
  // null pointer.
  EXPECT_EQ(hinted->GetHint(quantity, five), QString());  // no session yet
  facade.Iface = market.get();
  // Five lots of 10 make 50 securities. The balance renderer is expected to give the same hint for
  // the quantity column.
  EXPECT_EQ(hinted->GetHint(quantity, five), QStringLiteral("Lot size: 10\r\nSecurities: 50"));
  EXPECT_EQ(balance->GetHint(quantity, five), QStringLiteral("Lot size: 10\r\nSecurities: 50"));
  // The divider scales the lot size, 12345 / 10 = 1,234.5. With a null quantity there is nothing
  // to multiply, so the second line is left out.
  EXPECT_EQ(hinted->GetHint(quantity, empty), QStringLiteral("Lot size: 1,234.5"));
  EXPECT_EQ(hinted->GetHint(quantity, unknown), QString());
  // The last constructor argument turns the hint off, although the same row gives one above.
  EXPECT_EQ(silent->GetHint(quantity, five), QString());
  EXPECT_EQ(balanceSilent->GetHint(quantity, five), QString());
  SetIvraFacade(nullptr);
  EXPECT_EQ(hinted->GetHint(quantity, five), QString());  // no facade
  // Installed again so that only the reset of the market can explain the empty hint that follows.
  SetIvraFacade(&facade);
  market->Reset();  // the accessors go with the session
  EXPECT_EQ(hinted->GetHint(quantity, five), QString());
}

TEST(CellRenderers, AlertMarkChangesNothing) {
  CodeTable t;
  auto renderer = Make(new TAlertMarkRenderer);
  PaintedCell cell;
  QRect bounds(0, 0, 100, 20);
  // False leaves the text to the grid and the true from styling leaves the window's handler in
  // play, so a cell with this renderer looks like one without any.
  EXPECT_FALSE(RenderOn(renderer.get(), cell, t.text, t.Row("A"), bounds));
  EXPECT_TRUE(renderer->StyleCell(&cell.painter, t.text, t.Row("A"), bounds));
  EXPECT_EQ(bounds, QRect(0, 0, 100, 20));
  int width = 33;
  renderer->AdjustWidth(width);
  EXPECT_EQ(width, 33);
}

// Every renderer over a few cells of its own, painted as the grid paints them
// (style, draw, then the display text where the renderer leaves it), saved as
// a picture beside the test results for a person to look at.
TEST(CellRenderers, OffscreenPictureOfEveryRenderersCells) {
  MainWindowDouble main;
  main.fBuy.SetBackColor(0xFFD8F0D8);
  main.fBuy.SetSpecified({foundation::zcvBackColor});
  main.fSell.SetBackColor(0xFFF8D8D8);
  main.fSell.SetSpecified({foundation::zcvBackColor});
  Market m;
  // Added to the market's own store, next to the securities that the SecCode column looks up.
  TVyxTable* orders = m.store->Tables()->Add(QStringLiteral("ORDERS"));
  TVyxColumn* id = orders->Columns()->Add(QStringLiteral("ID"), dtAnsiString);
  id->SetLength(1);
  TVyxColumn* number = orders->Columns()->Add(QStringLiteral("PRICE"), dtDouble);
  TVyxColumn* delta = orders->Columns()->Add(QStringLiteral("CHANGE"), dtDouble);
  TVyxColumn* quantity = orders->Columns()->Add(QStringLiteral("QUANTITY"), dtInt64);
  TVyxColumn* balance = orders->Columns()->Add(QStringLiteral("BALANCE"), dtInt64);
  TVyxColumn* board = orders->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString);
  board->SetLength(4);
  TVyxColumn* code = orders->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString);
  code->SetLength(12);
  // A mixture of codes for the image and colour renderers. Each of them knows only some, so the
  // picture also shows cells without an image or a colour.
  const char* codes[] = {"A", "B", "C", "E", "F", "I", "M", "N", "O", "Q", "S", "U", "Y", "Z"};
  std::vector<TVyxRecord*> rows;
  int i = 0;
  for (const char* c : codes) {
    // The change cycles through -0.5, 0 and 0.5. The balance climbs from 0 to 10 of 10 and then
    // starts again, so the bar grows by a tenth per row. The boards alternate, which makes the
    // SecCode marks alternate too.
    rows.push_back(orders->Insert({QString::fromLatin1(c), 100.25 + i, (i % 3 - 1) * 0.5, 10, i % 11,
                                   i % 2 ? QStringLiteral("TQBR") : QStringLiteral("EQOB"), QStringLiteral("AAA")}));
    ++i;
  }
  struct Column { const char* name; rtl::Ref<TBaseRenderer> renderer; TVyxColumn* column; };
  // Each entry pairs a renderer with the column it is meant for. Those that work by code share ID,
  // while the bar, the arrow and the sign colours need their numeric columns.
  const Column columns[] = {
      {"PlusMinus", rtl::Ref<TBaseRenderer>(new TPlusMinusRenderer), delta},
      {"PriceUpDown", rtl::Ref<TBaseRenderer>(new TPriceUpDownRenderer(delta)), number},
      {"WobkStatus", rtl::Ref<TBaseRenderer>(new TCharMapImageRenderer({u'A', u'C', u'F'}, 20)), id},
      {"OrderStatus", rtl::Ref<TBaseRenderer>(new TOrderStatusRenderer), id},
      {"CheckMark", rtl::Ref<TBaseRenderer>(new TCheckMarkRenderer), id},
      {"SecCode", rtl::Ref<TBaseRenderer>(new TSecCodeRenderer(orders, board, code, m.securities)), code},
      {"EntryStatus", rtl::Ref<TBaseRenderer>(new TEntryStatusRenderer), id},
      {"BuySell", rtl::Ref<TBaseRenderer>(new TBuySellRenderer), id},
      {"Urgency", rtl::Ref<TBaseRenderer>(new TUrgencyRenderer), id},
      {"AlertMark", rtl::Ref<TBaseRenderer>(new TAlertMarkRenderer), id},
      {"Quantity", rtl::Ref<TBaseRenderer>(new TQuantityRenderer), quantity},
      {"Balance", rtl::Ref<TBaseRenderer>(new TBalanceRenderer(orders, quantity, false)), balance},
  };
  constexpr int kWidth = 84, kHeight = 18;
  const int columnCount = int(std::size(columns));
  // One line more than there are rows, for the header: 12 columns of 84 by 15 lines of 18 give
  // 1008 by 270 pixels.
  PaintedCell picture(kWidth * columnCount, kHeight * int(rows.size() + 1));
  QPainter& p = picture.painter;
  for (int c = 0; c < columnCount; ++c) {
    const QRect header(c * kWidth, 0, kWidth, kHeight);
    p.fillRect(header, QColor(0xE0, 0xE0, 0xE0));
    p.setPen(Qt::black);
    p.drawText(header, Qt::AlignCenter, QString::fromLatin1(columns[c].name));
    for (size_t r = 0; r < rows.size(); ++r) {
      const QRect rect(c * kWidth, int(r + 1) * kHeight, kWidth, kHeight);
      // Styling leaves its colours in the shared painter, and the grid lines below change the pen,
      // so both are reset before each cell.
      p.setBrush(Qt::white);
      p.setPen(Qt::black);
      // The text and images keep 2 pixels from the sides, while the background below fills the
      // whole cell.
      QRect bounds = rect.adjusted(2, 0, -2, 0);
      columns[c].renderer->StyleCell(&p, columns[c].column, rows[r], bounds);
      // Uses the brush that styling just chose. It has to come before DrawCell, or it would paint
      // over the bar and the images.
      p.fillRect(rect, p.brush());
      // The bounds may have been moved by DrawCell, so the text lands beside an image and not on
      // top of it.
      if (!columns[c].renderer->DrawCell(&p, columns[c].column, rows[r], bounds))
        p.drawText(bounds, Qt::AlignRight | Qt::AlignVCenter, rows[r]->Format(columns[c].column));
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      p.drawLine(rect.bottomLeft(), rect.bottomRight());
      p.drawLine(rect.topRight(), rect.bottomRight());
    }
  }
  picture.Finish();
  const QString folder = QStringLiteral(VYX_TEST_ARTIFACTS);
  // Stops here when the folder cannot be made, since saving would then fail as well. A folder that
  // already exists is fine.
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(picture.image.save(folder + QStringLiteral("/cell_renderers.png")));
  // Only checks that something was painted. The look of the picture is left to the person who
  // opens it.
  EXPECT_FALSE(picture.Changed().isEmpty());
}

}  // namespace cell_renderers_test
