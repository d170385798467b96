// Parameters into and out of a lookup combo over a small securities table and
// a number edit of each format.
#include "controls/utils/param_controls.h"

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "grid_test_helpers.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "vyx_test.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using namespace table;

// Checks how values pass between a parameter list and two controls, a lookup combo and a number
// edit, and when a control counts as different from its parameter. The fixture builds a table of
// two securities, gives the combo a view of its own over it, and puts both controls on one form.
// In the round trips an empty control removes its parameter, and a missing or null parameter
// empties the control. The last test covers releasing the combo's view, which is refused for the
// table's primary view.
class ParamControls : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    securities.reset(new TVyxTable(QStringLiteral("SECURITIES")));
    securities->Columns()->Add(QStringLiteral("SECCODE"), dtWideString);
    securities->SetPrimaryKey(QStringLiteral("SECCODE"));
    for (const char* code : {"GAZP", "SBER"}) securities->Insert({rtl::Variant(QString::fromLatin1(code))});
    form = std::make_unique<QWidget>();
    combo = new TVyxLookupCombo(form.get());
    combo->SetKeyField(QStringLiteral("SECCODE"));
    // The view goes straight to the combo with no smart pointer here, so the test has to release
    // it through FreeVyxLookup. It stands beside the primary view that the table also keeps.
    combo->SetListSource(securities->Select(QStringLiteral("SECCODE"), QString()));
    edit = new TZarelNumberEdit(form.get());
  }
  // The order matters: the view is released while the combo still exists, then the form deletes
  // both controls, and the table goes last. The primary view is left out because FreeVyxLookup
  // raises on it.
  void TearDown() override {
    if (combo->ListSource() && combo->ListSource() != securities->PrimaryView()) FreeVyxLookup(combo);
    form.reset();
    securities.reset();
  }

  VyxPtr<TVyxTable> securities;
  std::unique_ptr<QWidget> form;
  // Both controls are children of the form, which deletes them, so these pointers are not valid
  // after form.reset().
  TVyxLookupCombo* combo = nullptr;
  TZarelNumberEdit* edit = nullptr;
};

// A missing parameter and a null one both match an empty key. Find gives a null pointer for the
// missing one, and the comparison has to accept it.
TEST_F(ParamControls, LookupAgainstParameter) {
  struct Case {
    rtl::Variant param;  // empty: no parameter at all
    bool present;
    rtl::Variant key;
    bool differs;
  };
  const Case cases[] = {
      {{}, false, {}, false},
      {{}, false, QStringLiteral("SBER"), true},
      {rtl::Variant::Null(), true, {}, false},
      {rtl::Variant::Null(), true, QStringLiteral("SBER"), true},
      {QStringLiteral("SBER"), true, QStringLiteral("SBER"), false},
      {QStringLiteral("GAZP"), true, QStringLiteral("SBER"), true},
      {QStringLiteral("GAZP"), true, {}, true},
  };
  for (const Case& c : cases) {
    TVyxParams params;
    if (c.present) params.Put(QStringLiteral("SECCODE"), c.param);
    // The key is set in each round, also when empty, so nothing remains from the case before.
    combo->SetKeyValue(c.key);
    EXPECT_EQ(LookupDiffersFromParam(params.Find(QStringLiteral("SECCODE")), combo), c.differs)
        << c.param.ToString().toStdString() << " / " << c.key.ToString().toStdString();
  }
}

TEST_F(ParamControls, LookupRoundTrip) {
  TVyxParams params;
  params.Put(QStringLiteral("SECCODE"), QStringLiteral("GAZP"));
  EXPECT_TRUE(ParamToLookup(&params, QStringLiteral("SECCODE"), combo));
  EXPECT_EQ(combo->KeyValue().ToString(), "GAZP");
  // A missing name returns false and also clears the key, here the GAZP set by the call above.
  EXPECT_FALSE(ParamToLookup(&params, QStringLiteral("ABSENT"), combo));
  EXPECT_TRUE(combo->KeyValue().IsEmpty());

  combo->SetKeyValue(QStringLiteral("SBER"));
  // The last argument decides the option put on the parameter: true gives poFirmId, false gives
  // poNoLookup.
  LookupToParam(&params, QStringLiteral("FIRM"), combo, true);
  LookupToParam(&params, QStringLiteral("SECCODE"), combo, false);
  EXPECT_EQ(params.Get(QStringLiteral("SECCODE")).ToString(), "SBER");
  EXPECT_TRUE(params.Find(QStringLiteral("SECCODE"))->Options().Contains(poNoLookup));
  EXPECT_TRUE(params.Find(QStringLiteral("FIRM"))->Options().Contains(poFirmId));
  EXPECT_FALSE(params.Find(QStringLiteral("FIRM"))->Options().Contains(poNoLookup));
  combo->SetKeyValue(rtl::Variant());
  // Writing an empty key removes the parameter, so the SBER stored above is gone.
  LookupToParam(&params, QStringLiteral("SECCODE"), combo, false);
  EXPECT_EQ(params.Find(QStringLiteral("SECCODE")), nullptr);
}

// Empty text matches both a missing and a null parameter, while text against a missing one
// differs. The float cases use 2.5 and 2.25, which a double holds exactly, so rounding plays no
// part.
TEST_F(ParamControls, NumberEditAgainstParameter) {
  struct Case {
    TNumberEditFormat format;
    const char* text;
    rtl::Variant param;  // empty: no parameter
    bool differs;
  };
  const Case cases[] = {
      {nefInteger, "", {}, false},          {nefInteger, "5", {}, true},
      {nefInteger, "", rtl::Variant::Null(), false},
      {nefInteger, "5", rtl::Variant(5), false}, {nefInteger, "5", rtl::Variant(6), true},
      {nefInteger, "", rtl::Variant(6), true},   {nefFloat, "2.5", rtl::Variant(2.5), false},
      {nefFloat, "2.5", rtl::Variant(2.25), true},
  };
  for (const Case& c : cases) {
    edit->SetFormat(c.format);
    edit->SetPrecision(2);
    // The text is set after format and precision, so it is read under the settings of its own
    // case.
    edit->setText(QString::fromLatin1(c.text));
    TVyxParams params;
    if (!c.param.IsEmpty()) params.Put(QStringLiteral("QTY"), c.param);
    EXPECT_EQ(NumberEditDiffersFromParam(params.Find(QStringLiteral("QTY")), edit), c.differs)
        << c.text << " / " << c.param.ToString().toStdString();
  }
}

TEST_F(ParamControls, NumberEditRoundTrip) {
  TVyxParams params;
  edit->SetFormat(nefInteger);
  params.Put(QStringLiteral("QTY"), 1000);
  EXPECT_TRUE(ParamToNumberEdit(&params, QStringLiteral("QTY"), edit));
  EXPECT_EQ(edit->AsInteger(), 1000);
  NumberEditToParam(&params, QStringLiteral("LOTS"), edit);
  // The parameter was put in as a plain int, but an integer edit writes back a 64-bit one.
  EXPECT_EQ(params.Get(QStringLiteral("LOTS")).Type(), rtl::varInt64);
  EXPECT_EQ(params.Get(QStringLiteral("LOTS")).ToInt64(), 1000);

  edit->SetFormat(nefFloat);
  edit->SetPrecision(2);
  params.Put(QStringLiteral("PRICE"), 12.5);
  EXPECT_TRUE(ParamToNumberEdit(&params, QStringLiteral("PRICE"), edit));
  EXPECT_DOUBLE_EQ(edit->AsDouble(), 12.5);
  NumberEditToParam(&params, QStringLiteral("PRICE2"), edit);
  EXPECT_DOUBLE_EQ(params.Get(QStringLiteral("PRICE2")).ToDouble(), 12.5);

  params.Put(QStringLiteral("PRICE"), rtl::Variant::Null());
  // A null value returns false like a missing name and leaves the edit without a valid number,
  // replacing 12.5.
  EXPECT_FALSE(ParamToNumberEdit(&params, QStringLiteral("PRICE"), edit));
  EXPECT_FALSE(edit->Valid());
  // The edit is now empty, so this removes the PRICE2 written a few steps earlier.
  NumberEditToParam(&params, QStringLiteral("PRICE2"), edit);
  EXPECT_EQ(params.Find(QStringLiteral("PRICE2")), nullptr);
}

TEST_F(ParamControls, FreeVyxLookupKeepsThePrimaryView) {
  FreeVyxLookup(combo);
  EXPECT_EQ(combo->ListSource(), nullptr);
  EXPECT_EQ(securities->Views()->Count(), 1);  // only the primary view is left

  combo->SetListSource(securities->PrimaryView());
  try {
    // The raise must come before anything is released: the combo still has the primary view as its
    // source afterwards. ADD_FAILURE is reached only if the call returns normally.
    FreeVyxLookup(combo);
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("FreeVyxLookup: primary view overreleased")) << e.Message().toStdString();
  }
  EXPECT_EQ(combo->ListSource(), securities->PrimaryView());
  // With the source cleared, TearDown skips FreeVyxLookup.
  combo->SetListSource(nullptr);
}

}  // namespace
}  // namespace controls::test_support
