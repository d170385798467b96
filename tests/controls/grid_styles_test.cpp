// Grid colour schemes and stylers: the built-in colours without a scheme, a
// scheme's change reaching only grids that do not set the colour themselves,
// and what assigning grid styles copies.
#include "controls/tablegrid/grid_styles.h"

#include "grid_test_helpers.h"

#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using foundation::zcvBackColor;
using foundation::zcvForeColor;

// The colours compared as one value: the defaulted equality goes member by member, so one
// expectation covers all six. The order here must match both ColoursOf and the expected braces in
// the test, since both fill the struct by position.
struct GridColours {
  TAlphaColor header, fixed, focusBack, focusText, selectionBack, selectionText;
  bool operator==(const GridColours&) const = default;
};

GridColours ColoursOf(TCustomDrunGrid& Grid) {
  const TDrunGridColors* c = Grid.Colors();
  return {Grid.Header()->Color(), c->FixedCellBack(),  c->FocusCellBack(),
          c->FocusCellText(),     c->SelectionBack(), c->SelectionText()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GridColours; a failed comparison then prints hex values.
void PrintTo(const GridColours& C, std::ostream* Out) {
  *Out << std::hex << C.header << " " << C.fixed << " " << C.focusBack << " " << C.focusText << " "
       << C.selectionBack << " " << C.selectionText;
}

TEST(GridStyler, WithoutASchemeTheGridTakesTheBuiltInColours) {
  EnsureGridApplication();
  TDrunGrid grid;
  // Values that differ from the expected ones, so the comparison fails unless SetTarget overwrites
  // what the grid had.
  grid.Colors()->SetFixedCellBack(0xFF010101);
  grid.Header()->SetColor(0xFF020202);
  TZarelGridStyler styler;
  styler.SetTarget(&grid);
  EXPECT_EQ(ColoursOf(grid), (GridColours{0xFFD3D3D3, 0xFFD3D3D3, 0xFF5DA9F2, 0xFF000000, 0xFFAAD5FF, 0xFF000000}));
  EXPECT_FALSE(styler.Styles()->Customized());
  // The available colours of each item.
  EXPECT_EQ(styler.Styles()->Fixed()->Available(), foundation::TZarelColorValues{zcvBackColor});
  EXPECT_EQ(styler.Styles()->Title()->Available(), foundation::TZarelColorValues{zcvForeColor});
  EXPECT_EQ(styler.Styles()->Focus()->Available(), (foundation::TZarelColorValues{zcvBackColor, zcvForeColor}));
}

TEST(GridStyler, ASchemeChangeRecoloursOnlyGridsWithoutTheirOwnFocusBack) {
  EnsureGridApplication();
  // Declared first and so destroyed last: the stylers go before the grids, and the scheme outlives
  // both.
  TZarelGridScheme scheme;
  TDrunGrid plain, own;
  TZarelGridStyler plainStyler, ownStyler;
  plainStyler.SetScheme(&scheme);
  ownStyler.SetScheme(&scheme);
  plainStyler.SetTarget(&plain);
  ownStyler.SetTarget(&own);
  // Set after the target, so the own colour has to reach the grid without another SetTarget call.
  ownStyler.Styles()->Focus()->SetValue(zcvBackColor, 0xFF00FF00);
  EXPECT_EQ(own.Colors()->FocusCellBack(), 0xFF00FF00u);
  EXPECT_TRUE(ownStyler.Styles()->Customized());

  scheme.Styles()->Focus()->SetBackColor(0xFFFF0000);
  scheme.Styles()->Title()->SetBackColor(0xFF123456);
  EXPECT_EQ(plain.Colors()->FocusCellBack(), 0xFFFF0000u);
  EXPECT_EQ(own.Colors()->FocusCellBack(), 0xFF00FF00u) << "its own colour stays";
  EXPECT_EQ(plain.Header()->Color(), 0xFF123456u);
  EXPECT_EQ(own.Header()->Color(), 0xFF123456u) << "what it does not set comes from the scheme";
  EXPECT_EQ(plain.Color(), 0xFFFFFFFFu) << "the scheme's white background";
  EXPECT_TRUE(scheme.Modified());

  // A styler reset takes the scheme's colours as its items' own.
  ownStyler.Styles()->Reset();
  EXPECT_EQ(ownStyler.Styles()->Focus()->BackColor(), 0xFFFF0000u);
  // BackColor still reads red while the item reports no back colour of its own; reading the colour
  // alone does not tell where it comes from.
  EXPECT_FALSE(ownStyler.Styles()->Focus()->HasBackColor());
  EXPECT_EQ(own.Colors()->FocusCellBack(), 0xFFFF0000u);
}

TEST(GridStyles, AssigningCopiesTheGridItemsOnlyIntoGridStyles) {
  TZarelGridStyles source;
  source.SetColor(0xFF112233);
  // Buy goes into the item collection, while Current and Fixed are reached through accessors of
  // their own; the two kinds are checked separately below.
  source.Items()->Add()->SetName(QStringLiteral("Buy"));
  source.Current()->SetValue(zcvBackColor, 0xFF445566);
  source.Fixed()->SetValue(zcvBackColor, 0xFF778899);

  TZarelGridStyles grid;
  int changes = 0;
  grid.SetOnChange([&](foundation::TZarelCustomStyles*) { ++changes; });
  grid.Assign(&source);
  EXPECT_EQ(changes, 1) << "one change for the whole assignment";
  EXPECT_EQ(grid.Color(), 0xFF112233u);
  EXPECT_NE(grid.Items()->Find(QStringLiteral("Buy")), nullptr);
  EXPECT_EQ(grid.Current()->BackColor(), 0xFF445566u);
  EXPECT_EQ(grid.Fixed()->BackColor(), 0xFF778899u);

  foundation::TZarelSimpleStyles simple;
  // The target here is the plainer type: the base colour and the collection arrive, and the count
  // stays at 1, for Buy.
  simple.Assign(&source);
  EXPECT_EQ(simple.Color(), 0xFF112233u);
  EXPECT_NE(simple.Items()->Find(QStringLiteral("Buy")), nullptr);
  EXPECT_EQ(simple.Items()->Count(), 1) << "the four grid items are not items of the collection";
}

}  // namespace
}  // namespace controls::test_support
