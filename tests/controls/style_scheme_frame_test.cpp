// The "Fonts and colors" editor: the items it lists for a styles object, which
// controls it shows for the window's own styles and the scheme's, what an
// unchecked colour falls back to, edits kept or thrown away when the scheme
// is shown again, and Save writing only what was edited.
#include "controls/styles/style_scheme_frame.h"

#include "controls/tablegrid/grid_styles.h"
#include "forms/color_box_frame.h"
#include "grid_test_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using foundation::TAlphaColor;

constexpr TAlphaColor kSchemeFocus = 0xFF102030;
constexpr TAlphaColor kWindowFocus = 0xFF405060;
constexpr TAlphaColor kWindowBack = 0xFFFAFAF0;

// The main window's table scheme with its focus colour, and a window's
// styler on top of it whose own styles set another focus colour.
struct Schemes {
  Schemes() {
    EnsureGridApplication();
    scheme.setObjectName(QStringLiteral("BrowseScheme"));
    scheme.SetCaption(QStringLiteral("Tables"));
    scheme.Styles()->Focus()->SetBackColor(kSchemeFocus);
    other.setObjectName(QStringLiteral("OtherScheme"));
    other.SetCaption(QStringLiteral("Others"));
    styler.SetScheme(&scheme);
    styler.Styles()->Focus()->SetValue(foundation::zcvBackColor, kWindowFocus);
    styler.ApplyStyles();
    styler.Styles()->SetOnChange([this](foundation::TZarelCustomStyles*) { ++windowChanges; });
    scheme.Styles()->SetOnChange([this](foundation::TZarelCustomStyles*) { ++schemeChanges; });
  }

  int Row(TfrStyleScheme& Frame, const char* Caption) {
    for (int i = 0; i < Frame.ItemCount(); ++i)
      if (Frame.ItemCaption(i) == QLatin1String(Caption)) return i;
    return -1;
  }

  TZarelGridScheme scheme;
  TZarelGridScheme other;
  TZarelGridStyler styler;
  int windowChanges = 0;
  int schemeChanges = 0;
};

TEST(StyleSchemeFrame, ListsTheStylesThenPublishedItemsThenTheCollection) {
  Schemes s;
  foundation::TZarelCustomColors* buy = s.scheme.Styles()->Items()->Add();
  buy->SetName(QStringLiteral("Buy"));
  buy->SetCaption(QStringLiteral("Buy orders"));
  TfrStyleScheme frame;
  frame.Init(&s.scheme, s.scheme.Styles(), false);
  QStringList items;
  for (int i = 0; i < frame.ItemCount(); ++i) items << frame.ItemCaption(i);
  EXPECT_EQ(items, QStringList({"Tables", "Title", "Fixed", "Focus", "Current", "Buy orders"}));
  EXPECT_EQ(frame.ItemIndex(), 0);
  EXPECT_EQ(frame.TargetItem(), nullptr);

  // Plain styles publish no colour or font: only their collection is listed.
  foundation::TZarelSimpleScheme simple;
  simple.Styles()->Items()->Add()->SetName(QStringLiteral("Sell"));
  frame.Init(&simple, simple.Styles(), false);
  ASSERT_EQ(frame.ItemCount(), 1);
  EXPECT_EQ(frame.ItemCaption(0), QStringLiteral("Sell"));
  EXPECT_NE(frame.TargetItem(), nullptr);
}

TEST(StyleSchemeFrame, OwnColourAndFontBoxesOnlyForAWindowsStyles) {
  Schemes s;
  struct Case {
    const char* name;
    bool window;
  };
  for (const Case c : {Case{"scheme's own", false}, Case{"window's", true}}) {
    TfrStyleScheme frame;
    frame.Init(&s.scheme, c.window ? s.styler.Styles() : s.scheme.Styles(), false);
    EXPECT_FALSE(frame.paColor()->isHidden()) << c.name;
    // Grid styles publish no font.
    EXPECT_TRUE(frame.paFont()->isHidden()) << c.name;
    EXPECT_TRUE(frame.paBackColor()->isHidden()) << c.name;
    EXPECT_EQ(!frame.cbColor()->isHidden(), c.window) << c.name;
    EXPECT_EQ(!frame.cbFont()->isHidden(), c.window) << c.name;
  }
}

// Styles that publish their colour and font, and the scheme and styler of them.
class TFontStyles : public foundation::TZarelCustomStyles, public foundation::IPublishedObject {
public:
  using TZarelCustomStyles::TZarelCustomStyles;
  std::unique_ptr<TZarelCustomStyles> NewInstance(QObject* Owner) const override {
    return std::make_unique<TFontStyles>(Owner);
  }
  QList<foundation::TPublishedProperty> PublishedProperties() override {
    return {{QStringLiteral("Color"), nullptr, nullptr, nullptr}, {QStringLiteral("Font"), nullptr, nullptr, nullptr}};
  }
};
class TFontScheme : public foundation::TZarelCustomScheme {
protected:
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override { return std::make_unique<TFontStyles>(); }
};
class TFontStyler : public foundation::TZarelCustomStyler {
protected:
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override { return std::make_unique<TFontStyles>(); }
};

TEST(StyleSchemeFrame, TheFontCaptionKeepsItsFormWhenTheFontBoxIsToggled) {
  EnsureGridApplication();
  TFontScheme scheme;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(9.5);
  scheme.Styles()->SetFont(font);
  TFontStyler styler;
  styler.SetScheme(&scheme);
  styler.ApplyStyles();
  TfrStyleScheme frame;
  frame.Init(&scheme, styler.Styles(), false);
  EXPECT_FALSE(frame.paFont()->isHidden());
  EXPECT_FALSE(frame.cbFont()->isChecked());
  const QString shown = frame.txFont()->text();
  EXPECT_EQ(shown, QStringLiteral("DejaVu Sans, 10"));
  for (int i = 0; i < 2; ++i) {
    frame.cbFont()->click();
    EXPECT_EQ(frame.txFont()->text(), shown);
    EXPECT_EQ(frame.btFont()->isEnabled(), frame.cbFont()->isChecked());
  }
  // Clicking the "Font:" label toggles its box.
  const bool checked = frame.cbFont()->isChecked();
  frame.ItemColorClick(frame.ItemFont());
  EXPECT_NE(frame.cbFont()->isChecked(), checked);
  EXPECT_EQ(frame.Changes(), 3);
}

TEST(StyleSchemeFrame, UncheckingBackColourShowsTheInheritedOneAndDisablesTheBox) {
  Schemes s;
  TfrStyleScheme frame;
  int notified = 0;
  frame.SetOnChange([&](TfrStyleScheme*) { ++notified; });
  frame.Init(&s.scheme, s.styler.Styles(), false);
  frame.SetItemIndex(s.Row(frame, "Focus"));
  ASSERT_NE(frame.TargetItem(), nullptr);
  EXPECT_TRUE(frame.BackColor()->isChecked());
  EXPECT_EQ(frame.Sample()->Fill(), QColor::fromRgba(kWindowFocus));

  frame.BackColor()->click();
  EXPECT_FALSE(frame.clBackColor()->isEnabled());
  EXPECT_EQ(frame.Sample()->Fill(), QColor::fromRgba(kSchemeFocus));
  EXPECT_EQ(notified, 1);
  // Nothing reaches the window's styles before Save.
  EXPECT_EQ(s.styler.Styles()->Focus()->ActualBack(), kWindowFocus);
  EXPECT_EQ(s.windowChanges, 0);

  // An item without a back colour offers none.
  frame.SetItemIndex(s.Row(frame, "Title"));
  EXPECT_FALSE(frame.BackColor()->isEnabled());
  EXPECT_FALSE(frame.clBackColor()->isEnabled());
  EXPECT_TRUE(frame.ForeColor()->isEnabled());
}

TEST(StyleSchemeFrame, InitKeepsTheEditsOfASchemeUnlessForced) {
  Schemes s;
  TfrStyleScheme frame;
  frame.Init(&s.scheme, s.styler.Styles(), false);
  frame.SetItemIndex(s.Row(frame, "Focus"));
  frame.BackColor()->click();

  frame.Init(&s.other, s.other.Styles(), false);
  EXPECT_EQ(frame.ItemCaption(0), QStringLiteral("Others"));
  EXPECT_EQ(frame.cbColor()->isHidden(), true);

  frame.Init(&s.scheme, s.styler.Styles(), false);
  frame.SetItemIndex(s.Row(frame, "Focus"));
  EXPECT_FALSE(frame.BackColor()->isChecked());

  frame.Init(&s.scheme, s.styler.Styles(), true);
  frame.SetItemIndex(s.Row(frame, "Focus"));
  EXPECT_TRUE(frame.BackColor()->isChecked());
  EXPECT_EQ(frame.Sample()->Fill(), QColor::fromRgba(kWindowFocus));
}

TEST(StyleSchemeFrame, SaveWritesOnlyEditedCopiesIntoTheirOrigins) {
  Schemes s;
  TfrStyleScheme frame;
  frame.Init(&s.scheme, s.styler.Styles(), false);
  frame.Init(&s.other, s.other.Styles(), false);

  // Without edits nothing is written and Modified stays as it was.
  frame.Save();
  EXPECT_FALSE(frame.Modified());
  EXPECT_EQ(s.windowChanges, 0);

  // The window's styles take their own background; the other scheme is left alone.
  frame.Init(&s.scheme, s.styler.Styles(), false);
  frame.SetItemIndex(0);
  frame.clColor()->SetSelected(kWindowBack);
  EXPECT_EQ(frame.Changes(), 1);
  EXPECT_EQ(frame.Sample()->Fill(), QColor::fromRgba(kWindowBack));
  bool otherChanged = false;
  s.other.Styles()->SetOnChange([&](foundation::TZarelCustomStyles*) { otherChanged = true; });
  frame.Save();
  EXPECT_TRUE(frame.Modified());
  EXPECT_EQ(frame.Changes(), 0);
  EXPECT_EQ(s.styler.Styles()->Color(), kWindowBack);
  EXPECT_TRUE(s.styler.Styles()->HasColor());
  EXPECT_GT(s.windowChanges, 0);
  EXPECT_FALSE(otherChanged);
  EXPECT_EQ(s.schemeChanges, 0);
}

}  // namespace
}  // namespace controls::test_support
