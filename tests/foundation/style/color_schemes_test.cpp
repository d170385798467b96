/*
 * Tests the path a colour takes from a single item to the object that shows it. Named items sit in
 * a collection inside a style set; a scheme holds one style set, and a styler holds another that
 * takes over what it does not own from its scheme. A change to the scheme's styles makes the
 * styler apply them again, call its handler and ask its target to repaint. Several tests count
 * such calls, so the point where a handler is attached or a counter reset is part of the test.
 * Setting a colour to 0 means giving it up, not painting it black.
 */
#include "foundation/style/color_schemes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "foundation/qt_app_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

namespace foundation {

namespace {

// An item refuses a colour that is not in its available set, so items here are given this set
// before their colours.
const TZarelColorValues kBoth{zcvBackColor, zcvForeColor};

// Fonts and painting in Qt need a living application object, so it is ensured before each test
// body runs.
class ColorSchemes : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApplication(); }
};

// The order counts: SetAvailable has to come before SetValue, which would otherwise refuse the
// colour and return false. Passing 0 for Back or Fore leaves that colour unspecified.
TZarelCustomColors* AddItem(TZarelColorsCollection* Items, const char* Name, TAlphaColor Back, TAlphaColor Fore) {
  TZarelCustomColors* item = Items->Add();
  item->SetName(QString::fromLatin1(Name));
  item->SetAvailable(kBoth);
  item->SetValue(zcvBackColor, Back);
  item->SetValue(zcvForeColor, Fore);
  return item;
}

// Keeps the collection's own order, so a comparison with the result checks the order of the items
// as well as their names.
QStringList Names(const TZarelColorsCollection* Items) {
  QStringList names;
  for (int i = 0; i < Items->Count(); ++i) names << Items->GetItem(i)->Name();
  return names;
}

// Counts the repaints a styler asks for, through the slot a widget offers.
class PaintTarget : public QObject {
  Q_OBJECT

public:
  int Repaints() const { return fRepaints; }

public slots:
  // Being a slot puts it into the class's meta-object, where it can be found by name; a plain
  // method of the same name would not be there.
  void update() { ++fRepaints; }

private:
  int fRepaints = 0;
};

// A scheme that tells how many listeners its destruction has.
class ListenedScheme : public TZarelSimpleScheme {
public:
  // QObject::receivers() is protected, so the count can only be read from within a subclass.
  int DestroyedListeners() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

}  // namespace

// An item keeps a stored colour apart from the flag that says it is specified. BackColor() reads
// the stored colour, while GetValue() gives 0 as soon as the flag is off.
TEST_F(ColorSchemes, SetValueRespectsAvailabilityAndKeepsTheStoredColour) {
  TZarelColors item;
  int changes = 0;
  item.SetOnChange([&changes](TZarelCustomColors*) { ++changes; });

  // A new item has no available colours, so the call fails, stores nothing and notifies nobody.
  EXPECT_FALSE(item.SetValue(zcvBackColor, 0xFFFF0000));
  EXPECT_EQ(item.BackColor(), 0u);
  EXPECT_EQ(changes, 0);

  item.SetAvailable({zcvBackColor});
  // Starts the count afresh, so that a notification from SetAvailable cannot be mistaken for one
  // from SetValue.
  changes = 0;
  EXPECT_TRUE(item.SetValue(zcvBackColor, 0xFFFF0000));
  EXPECT_TRUE(item.HasBackColor());
  EXPECT_EQ(item.GetValue(zcvBackColor), 0xFFFF0000u);
  EXPECT_EQ(changes, 2);  // the colour, then Specified
  EXPECT_TRUE(item.Customized());

  // Writing 0 takes the flag away but leaves 0xFFFF0000 stored, which is why the two getters
  // disagree below.
  EXPECT_TRUE(item.SetValue(zcvBackColor, 0));
  EXPECT_FALSE(item.HasBackColor());
  EXPECT_EQ(item.BackColor(), 0xFFFF0000u);
  EXPECT_EQ(item.GetValue(zcvBackColor), 0u);
  EXPECT_FALSE(item.Customized());

  changes = 0;
  // The colour is already unspecified, so nothing changes and the handler stays silent.
  item.SetValue(zcvBackColor, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(item.SetValue(zcvForeColor, 0xFF00FF00));
}

// Borrow fills a collection with items that point back to the ones they came from. Such an item
// counts as customised when it holds a colour that differs from its origin's. The defaults are
// declared first and so are destroyed last, which keeps the origins alive as long as the borrowed
// items.
TEST_F(ColorSchemes, BorrowedItemCountsOnlyRealCustomisations) {
  TZarelCustomStyles defaults, own;
  AddItem(defaults.Items(), "Buy", 0xFF00FF00, 0xFF000000);
  own.Items()->Borrow(defaults.Items());
  TZarelCustomColors* buy = own.Items()->Find(QStringLiteral("Buy"));
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->Origin(), defaults.Items()->GetItem(0));
  EXPECT_EQ(own.Items()->Origin(), defaults.Items());
  EXPECT_FALSE(buy->Customized());

  buy->SetValue(zcvBackColor, 0xFF00FF00);  // the origin's own value
  EXPECT_EQ(buy->GetValue(zcvBackColor), 0u);
  EXPECT_FALSE(buy->Customized());
  EXPECT_FALSE(own.Customized());

  // 0xFF008000 differs from the origin's 0xFF00FF00, so it is kept, and the customised state shows
  // on the collection too.
  buy->SetValue(zcvBackColor, 0xFF008000);
  EXPECT_EQ(buy->GetValue(zcvBackColor), 0xFF008000u);
  EXPECT_TRUE(buy->Customized());
  EXPECT_TRUE(own.Items()->Customized());

  // The item is looked up again afterwards instead of through buy, so the test does not rely on
  // Reset keeping the same object.
  own.Reset();
  EXPECT_FALSE(own.Items()->Find(QStringLiteral("Buy"))->Customized());
}

TEST_F(ColorSchemes, FindIsCaseSensitive) {
  TZarelCustomStyles styles;
  AddItem(styles.Items(), "Buy", 1, 0);
  EXPECT_NE(styles.Items()->Find(QStringLiteral("Buy")), nullptr);
  EXPECT_EQ(styles.Items()->Find(QStringLiteral("buy")), nullptr);
  // GetName takes a name and returns the item that bears it, not a string.
  EXPECT_EQ(styles.Items()->GetName(QStringLiteral("Buy")), styles.Items()->GetItem(0));
}

// GetColor gives the colour to paint with: the item's own if specified, else its origin's, else
// the background of the style set. Update is called after the changes and before the colours are
// read.
TEST_F(ColorSchemes, EffectiveColoursFollowOwnOriginThenBackground) {
  TZarelCustomStyles defaults, own;
  TZarelCustomColors* origin = AddItem(defaults.Items(), "Sell", 0xFFFF0000, 0xFFFFFFFF);
  origin->SetCaption(QStringLiteral("Sell orders"));
  // With neither colour set here, the borrowed "Plain" finds nothing at its origin and falls
  // through to 0xFF202020.
  AddItem(defaults.Items(), "Plain", 0, 0);
  own.Items()->Borrow(defaults.Items());
  own.SetColor(0xFF202020);

  TZarelCustomColors* sell = own.Items()->Find(QStringLiteral("Sell"));
  TZarelCustomColors* plain = own.Items()->Find(QStringLiteral("Plain"));
  sell->SetSpecified({});  // inherit both from the origin
  own.Update(nullptr);
  EXPECT_EQ(sell->GetColor(zcvBackColor), 0xFFFF0000u);
  EXPECT_EQ(sell->GetColor(zcvForeColor), 0xFFFFFFFFu);
  EXPECT_EQ(sell->Caption(), QStringLiteral("Sell orders"));
  EXPECT_EQ(plain->GetColor(zcvBackColor), 0xFF202020u);  // the background as last resort

  sell->SetValue(zcvBackColor, 0xFF0000FF);
  own.Update(nullptr);
  EXPECT_EQ(sell->GetColor(zcvBackColor), 0xFF0000FFu);
}

// Setting a colour or font directly makes the style set its owner. A colour that arrives through
// Update is taken over without ownership, so it can still follow the defaults later.
TEST_F(ColorSchemes, ColourOwnershipFollowsTheSetterButNotACopyFromDefaults) {
  TZarelCustomStyles defaults, own;
  defaults.SetColor(0xFFFFFFFF);
  own.SetColor(0xFF000080);
  EXPECT_TRUE(own.HasColor());

  own.SetColor(0);  // hands the colour back to the defaults
  EXPECT_FALSE(own.HasColor());
  own.Update(&defaults);
  EXPECT_EQ(own.Color(), 0xFFFFFFFFu);
  EXPECT_FALSE(own.HasColor());

  QFont font = own.Font();
  // Flipping bold gives a font that differs from the current one whatever the platform's default
  // font is.
  font.setBold(!font.bold());
  own.SetFont(font);
  EXPECT_TRUE(own.HasFont());
}

// BeginChanges returns the nesting depth. Changes made inside are held back until the depth is 0
// again and are then reported by a single call.
TEST_F(ColorSchemes, ChangeBracketReportsOnceAtTheOutermostLevel) {
  TZarelCustomStyles styles;
  int changes = 0;
  styles.SetOnChange([&changes](TZarelCustomStyles*) { ++changes; });

  EXPECT_EQ(styles.BeginChanges(), 1);
  EXPECT_EQ(styles.BeginChanges(), 2);
  styles.SetColor(0xFF010101);
  styles.SetOwns({});
  AddItem(styles.Items(), "A", 1, 2);
  // Depth goes from 2 to 1, so the three changes above stay unreported.
  styles.LeaveChanges();
  EXPECT_EQ(changes, 0);
  styles.LeaveChanges();
  EXPECT_EQ(changes, 1);

  styles.LeaveChanges();  // at 0: nothing
  styles.BeginChanges();
  styles.LeaveChanges();  // nothing held back
  EXPECT_EQ(changes, 1);
  // Calls the handler even though nothing has changed.
  styles.ForceChanged();
  EXPECT_EQ(changes, 2);
}

// The handler itself alters the styles. Its change from 0xFF000001 to 0xFF000002 is kept but not
// reported, since reporting it would call the handler again without end.
TEST_F(ColorSchemes, HandlerThatChangesTheStylesIsNotCalledAgain) {
  TZarelCustomStyles styles;
  int changes = 0;
  styles.SetOnChange([&](TZarelCustomStyles* sender) {
    ++changes;
    sender->SetColor(sender->Color() + 1);
  });
  styles.SetColor(0xFF000001);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(styles.Color(), 0xFF000002u);
}

// Assign reuses a target item whose name exists in the source, removes those the source lacks and
// appends the missing ones. The target "B, C" given the source "A, B" therefore ends as "B, A", in
// its own order.
TEST_F(ColorSchemes, AssignMatchesItemsByName) {
  TZarelCustomStyles source, target;
  AddItem(source.Items(), "A", 0xFF0000AA, 0);
  AddItem(source.Items(), "B", 0xFF0000BB, 0);
  AddItem(target.Items(), "B", 0xFF000001, 0);
  // Held to show that Assign updates this very object instead of replacing it.
  TZarelCustomColors* keptB = target.Items()->GetItem(0);
  AddItem(target.Items(), "C", 0xFF0000CC, 0);
  source.SetColor(0xFF101010);
  // Drops the ownership that SetColor has just taken. The colour is still copied to the target, so
  // value and ownership travel separately.
  source.SetOwns({zsvFont});
  int changes = 0;
  target.SetOnChange([&changes](TZarelCustomStyles*) { ++changes; });

  target.Assign(&source);
  EXPECT_EQ(Names(target.Items()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_EQ(target.Items()->GetItem(0), keptB);
  EXPECT_EQ(keptB->BackColor(), 0xFF0000BBu);
  EXPECT_EQ(target.Color(), 0xFF101010u);
  EXPECT_EQ(target.Owns(), (TZarelStyleValues{zsvFont}));
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorSchemes, BackupAndRecallRestoreTheStyles) {
  TZarelSimpleScheme scheme;
  TZarelCustomStyles* styles = scheme.Styles();
  EXPECT_EQ(styles->Color(), 0xFFFFFFFFu);
  EXPECT_EQ(styles->Owns(), (TZarelStyleValues{zsvColor, zsvFont}));
  AddItem(styles->Items(), "Buy", 0xFF00FF00, 0);
  scheme.Backup();
  // The second round shows that Recall leaves the backup intact and that it can be used again.
  for (int round = 0; round < 2; ++round) {
    styles->SetColor(0xFF333333);
    styles->Items()->GetItem(0)->SetValue(zcvBackColor, 0xFF444444);
    AddItem(styles->Items(), "Extra", 1, 1);
    // Cleared first, so the flag found below can only come from Recall.
    scheme.SetModified(false);
    scheme.Recall();
    EXPECT_TRUE(scheme.Modified()) << round;
    EXPECT_EQ(styles->Color(), 0xFFFFFFFFu) << round;
    EXPECT_EQ(Names(styles->Items()), QStringList{QStringLiteral("Buy")}) << round;
    EXPECT_EQ(styles->Items()->GetItem(0)->BackColor(), 0xFF00FF00u) << round;
  }
}

TEST_F(ColorSchemes, SchemeCaptionFallsBackToTheName) {
  TZarelSimpleScheme scheme;
  scheme.setObjectName(QStringLiteral("GridScheme"));
  EXPECT_EQ(scheme.Caption(), QStringLiteral("GridScheme"));
  scheme.SetCaption(QStringLiteral("Grids"));
  EXPECT_EQ(scheme.Caption(), QStringLiteral("Grids"));
  // A caption equal to the name counts as no caption, so it follows when the scheme is renamed to
  // "Other".
  scheme.SetCaption(QStringLiteral("GridScheme"));
  scheme.setObjectName(QStringLiteral("Other"));
  EXPECT_EQ(scheme.Caption(), QStringLiteral("Other"));
}

TEST_F(ColorSchemes, StylerFollowsItsScheme) {
  TZarelSimpleScheme scheme;
  TZarelCustomStyler styler;
  int applied = 0;
  // Attached before SetScheme, because taking on a scheme already applies the styles once.
  styler.SetOnChange([&applied](TZarelCustomStyler*) { ++applied; });

  styler.SetScheme(&scheme);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(styler.Styles()->Color(), 0xFFFFFFFFu);  // taken from the scheme, not owned
  EXPECT_FALSE(styler.Styles()->HasColor());

  scheme.Styles()->SetColor(0xFF102030);
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(styler.Styles()->Color(), 0xFF102030u);

  // From here the styler's style set owns its colour, so the scheme's 0xFF405060 no longer gets
  // through.
  styler.Styles()->SetColor(0xFF000001);  // the styler's own colour wins from now on
  scheme.Styles()->SetColor(0xFF405060);
  EXPECT_EQ(styler.Styles()->Color(), 0xFF000001u);
}

// A styled context carries the styler as the action layer's interface; the
// window that receives it reaches the styler itself.
TEST_F(ColorSchemes, StylerIsCarriedAsTheActionLayersInterface) {
  TZarelSimpleScheme scheme;
  TZarelCustomStyler styler;
  styler.SetScheme(&scheme);
  int applied = 0;
  // Attached after SetScheme, so the count starts at 0 and the single call comes through the
  // interface.
  styler.SetOnChange([&applied](TZarelCustomStyler*) { ++applied; });

  table::IVyxStyler* carried = &styler;
  carried->ApplyStyles();
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(dynamic_cast<TZarelCustomStyler*>(carried), &styler);
}

TEST_F(ColorSchemes, SchemeAndStylerMayGoInEitherOrder) {
  auto scheme = std::make_unique<ListenedScheme>();
  auto styler = std::make_unique<TZarelCustomStyler>();
  styler->SetScheme(scheme.get());
  scheme.reset();
  EXPECT_EQ(styler->Scheme(), nullptr);
  // Without a scheme this still has to run through.
  styler->ApplyStyles();

  scheme = std::make_unique<ListenedScheme>();
  styler->SetScheme(scheme.get());
  // The styler listens for the scheme's destruction, which is how its pointer became null above.
  // It must also disconnect when it goes first.
  EXPECT_EQ(scheme->DestroyedListeners(), 1);
  styler.reset();
  EXPECT_EQ(scheme->DestroyedListeners(), 0);  // the styler let go of the scheme
  scheme->Styles()->SetColor(0xFF000001);  // no styler left to re-apply
  EXPECT_TRUE(scheme->Modified());
}

TEST_F(ColorSchemes, StylerForgetsADestroyedTarget) {
  TZarelCustomStyler styler;
  auto target = std::make_unique<QObject>();
  styler.SetTarget(target.get());
  EXPECT_EQ(styler.Target(), target.get());
  target.reset();
  EXPECT_EQ(styler.Target(), nullptr);
}

// A target with an update() slot, as a widget has, is asked to repaint each
// time the styles are applied; any other object is only held.
TEST_F(ColorSchemes, StylerRepaintsATargetThatCanRepaint) {
  TZarelSimpleScheme scheme;
  TZarelCustomStyler styler;
  styler.SetScheme(&scheme);
  PaintTarget target;
  // Setting a target repaints it at once, so the change to the scheme below brings the count to 2.
  styler.SetTarget(&target);
  EXPECT_EQ(target.Repaints(), 1);
  scheme.Styles()->SetColor(0xFF102030);
  EXPECT_EQ(target.Repaints(), 2);

  // Has no update() slot, so it is held but not asked to repaint. The old target is released and
  // its count stays at 2.
  QObject plain;
  styler.SetTarget(&plain);
  scheme.Styles()->SetColor(0xFF405060);
  EXPECT_EQ(target.Repaints(), 2);
  EXPECT_EQ(styler.Target(), &plain);
}

// The fore colour goes to the pen and the back colour to the brush. A colour the item does not
// specify leaves the painter as it was, here with the yellow brush. The image is never filled, as
// just the painter's state is read.
TEST_F(ColorSchemes, ApplyCellColorsSetsOnlyWhatTheItemSpecifies) {
  QImage image(4, 4, QImage::Format_ARGB32);
  QPainter canvas(&image);
  canvas.setBrush(QColor(Qt::yellow));
  canvas.setPen(QColor(Qt::black));
  TZarelColors item;
  item.SetAvailable(kBoth);
  item.SetValue(zcvForeColor, 0xFFFF0000);

  ApplyCellColors(&canvas, &item, true);
  EXPECT_EQ(canvas.brush().color(), QColor(Qt::yellow));
  EXPECT_EQ(canvas.pen().color(), QColor(Qt::red));

  item.SetValue(zcvBackColor, 0xFF0000FF);
  ApplyCellColors(&canvas, &item, false);
  EXPECT_EQ(canvas.brush().color(), QColor(Qt::blue));
  // A null item is accepted; the test asks no more than that the call returns.
  ApplyCellColors(&canvas, nullptr, false);
}

TEST_F(ColorSchemes, ColorValuesText) {
  EXPECT_EQ(ColorValuesToText(kBoth), QStringLiteral("zcvBackColor,zcvForeColor"));
  EXPECT_EQ(ColorValuesToText({}), QString());
  // Reading allows brackets, blanks, either case and another order than the writer uses. An
  // unknown name raises an error instead of being skipped.
  EXPECT_EQ(ColorValuesFromText(QStringLiteral("[zcvForeColor, ZCVBACKCOLOR]")), kBoth);
  EXPECT_EQ(ColorValuesFromText(QString()), TZarelColorValues{});
  EXPECT_THROW(ColorValuesFromText(QStringLiteral("zcvBackColor,zcvGlow")), rtl::EConvertError);
}

}  // namespace foundation

#include "color_schemes_test.moc"
