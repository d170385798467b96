// The window-wide filter over a small bank-account store: choosing in the
// combo, the toggle button, filtering by a value twice, check boxes, the
// master's filter, and the pool and clearing-hierarchy lists.
#include "windows/global_filter.h"

#include "controls/actions/display_actions.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/popup_grid.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "vyx_test.h"
#include "windows/relations.h"
#include "windows_test_helpers.h"

#include <QApplication>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace windows {
namespace {

using rtl::Variant;
using namespace table;

// A null pointer gives a Null variant, not an empty text; that is how the fixture's rows leave a
// clearing account or pool link unset.
Variant V(const char* Text) { return Text ? Variant(QString::fromLatin1(Text)) : Variant::Null(); }

// Every column is a text column, in the order given, and rows inserted later list their cells in
// that order. Without a Key the table gets no primary key.
TVyxTable* AddTable(TVyxStore* Store, const char* Name, std::initializer_list<const char*> Columns,
                    const char* Key = nullptr) {
  TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
  for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), dtAnsiString);
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  return t;
}

// Keeps the stored order of the parameter's list, so a comparison with the result checks order as
// well as content.
QStringList Texts(const TVyxParam* P) {
  QStringList result;
  for (int i = 0; i < P->Items()->Count(); ++i) result << P->Items()->GetItem(i)->Value().ToString();
  return result;
}

// Wires a combo, a button, a master and a store to one TBankAccGlobalFilter and counts its
// notifications in changes. A test acts on one end, be it the combo, the button, the parameter or
// the filter, and checks that the others followed.
class GlobalFilter : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureApplication();
    static int stores = 0;
    store.reset(new TVyxStore(QStringLiteral("GlobalFilter%1").arg(++stores)));
    // The clearing hierarchy: TOP clears itself, K1 and K2 through TOP, C1
    // (stored before its clearing account) through K1, C2 through K2. B1..B6
    // belong to the pool fixture, B5 to another firm.
    bankAccs = AddTable(store.get(), "BANKACC", {"BANKACCID", "FIRMID", "CLEARINGBANKACCID"}, "BANKACCID");
    const char* accounts[][3] = {
        {"C1", "F1", "K1"}, {"TOP", "F1", "TOP"}, {"K1", "F1", "TOP"}, {"K2", "F1", "TOP"}, {"C2", "F1", "K2"},
        {"B1", "F1", nullptr}, {"B2", "F1", nullptr}, {"B3", "F1", nullptr}, {"B4", "F1", nullptr},
        {"B5", "F2", nullptr}, {"B6", "F1", nullptr}};
    for (const auto& a : accounts) bankAccs->Insert({V(a[0]), V(a[1]), V(a[2])});
    // Trade accounts: T2 and T3 link to T1's pool; T5 does too but belongs to
    // another firm; B6 is used only with FIRMUSE "N".
    trdAccs = AddTable(store.get(), "TRDACC", {"TRDACCID", "FIRMID", "BANKACCID", "FIRMUSE", "GCPLINKTRDACCID"},
                       "TRDACCID");
    const char* trades[][5] = {{"T1", "F1", "B1", "U", nullptr}, {"T2", "F1", "B2", "U", "T1"},
                               {"T3", "F1", "B3", "U", "T1"},    {"T4", "F1", "B4", "U", nullptr},
                               {"T5", "F2", "B5", "U", "T1"},    {"T6", "F1", "B6", "N", nullptr}};
    for (const auto& t : trades) trdAccs->Insert({V(t[0]), V(t[1]), V(t[2]), V(t[3]), V(t[4])});
    view.reset(bankAccs->Select(QStringLiteral("BANKACCID"), QString()));

    form = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form.get());  // owned by the form
    combo = new controls::TVyxLookupCombo(form.get());
    button = new QToolButton(form.get());
    layout->addWidget(combo);
    layout->addWidget(button);
    form->show();
    combo->SetKeyField(QStringLiteral("BANKACCID"));
    combo->SetListSource(view.get());
    master = RegisterMaster("BankAccounts", "BANKACCID");
    filter = std::make_unique<TBankAccGlobalFilter>(master, combo, button);
    // The counter is attached after construction, so notifications sent while the filter is being
    // built are not counted.
    filter->SetOnChange([this](TGlobalFilter*) { ++changes; });
  }
  // Takes things down from user to used: the filter refers to the widgets, the form owns them, the
  // combo lists the view, and the view reads a table of the store. Resetting a pointer that a test
  // already reset does nothing.
  void TearDown() override {
    filter.reset();
    form.reset();
    view.reset();
    store.reset();
  }

  // A master registered under a browse action of that code.
  TMasterPeer* RegisterMaster(const char* Code, const char* Fields) {
    auto* action = new controls::TVyxBrowseAction(&actions);  // owned by actions
    action->setObjectName(QString::fromLatin1(Code));
    return relations.RegisterMaster(action, QString::fromLatin1(Fields));
  }
  // Null unless the master's filter holds exactly one parameter, so a missing or an extra one
  // shows up as null rather than as a wrong match.
  TVyxParam* MasterParam() const {
    TVyxParams* params = master->Filter()->Params();
    return params->Count() == 1 ? params->GetItem(0) : nullptr;
  }
  int RowOf(const char* Account) { return view->Find(TVyxRowValues{V(Account)}); }
  controls::TVyxPopupGrid* Grid() { return static_cast<controls::TVyxPopupGrid*>(combo->PopupList()); }
  // Pressed stands for the filter being on, Enabled for there being something to filter by. A
  // released button over a kept choice is therefore false, true, and an emptied combo gives false,
  // false.
  void ExpectButton(bool Pressed, bool Enabled, const std::string& What) {
    EXPECT_EQ(button->isChecked(), Pressed) << What;
    EXPECT_EQ(button->isEnabled(), Enabled) << What;
  }

  VyxPtr<TVyxStore> store;
  TVyxTable* bankAccs = nullptr;
  TVyxTable* trdAccs = nullptr;
  VyxPtr<TVyxView> view;
  std::unique_ptr<QWidget> form;
  controls::TVyxLookupCombo* combo = nullptr;
  QToolButton* button = nullptr;
  // Declared before relations, so it is destroyed after it and the registered actions outlive the
  // manager that was given them.
  QObject actions;
  TRelationsManager relations;
  TMasterPeer* master = nullptr;
  std::unique_ptr<TBankAccGlobalFilter> filter;
  int changes = 0;
};

TEST_F(GlobalFilter, StartsOffWithTheMastersParameterName) {
  EXPECT_EQ(filter->Filter()->Name(), QStringLiteral("BANKACCID"));
  EXPECT_FALSE(filter->Filter()->Enabled());
  EXPECT_TRUE(button->isCheckable());
  EXPECT_EQ(changes, 0);
}

// Two fields and no field are refused alike, and each of the three pointers is tried as null by
// itself.
TEST_F(GlobalFilter, CreateRefusesMissingArgumentsAndMastersOfOtherThanOneField) {
  TMasterPeer* two = RegisterMaster("Securities", "SECBOARD,SECCODE");
  TMasterPeer* none = RegisterMaster("Nothing", "");
  struct Case { TMasterPeer* master; controls::TVyxLookupCombo* combo; QAbstractButton* button; const char* expect; };
  const Case cases[] = {
      {nullptr, combo, button, "Nil arguments not allowed in TGlobalFilter.Create"},
      {master, nullptr, button, "Nil arguments not allowed in TGlobalFilter.Create"},
      {master, combo, nullptr, "Nil arguments not allowed in TGlobalFilter.Create"},
      {two, combo, button, "TGlobalFilter can filter by one parameter only"},
      {none, combo, button, "TGlobalFilter can filter by one parameter only"},
  };
  for (const Case& c : cases) {
    try {
      TGlobalFilter bad(c.master, c.combo, c.button);
      ADD_FAILURE() << "no assertion for " << c.expect;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.expect))) << e.Message().toStdString();
    }
  }
}

// The steps share one filter, so their order matters: the second K1 switches off only because the
// first switched on, and the third finds the filter off and switches it on again.
TEST_F(GlobalFilter, FilteringByTheSameValueAgainTurnsTheFilterOff) {
  struct Step { Variant value; bool enabled; const char* shown; };
  const Step steps[] = {
      {V("K1"), true, "K1"},      // on
      {V("K1"), false, "K1"},     // the same again: off
      {V("K1"), true, "K1"},      // and on once more
      {V("K2"), true, "K2"},      // another account switches
      {Variant(), false, "K2"},   // unassigned: off, the choice stays
      {V("TOP"), true, "TOP"},
  };
  int expectChanges = 0;
  for (const Step& s : steps) {
    const std::string what = "FilterBy(" + s.value.ToString().toStdString() + ")";
    filter->FilterBy(s.value);
    EXPECT_EQ(filter->Filter()->Enabled(), s.enabled) << what;
    EXPECT_EQ(combo->text(), QString::fromLatin1(s.shown)) << what;
    ExpectButton(s.enabled, true, what);
    ASSERT_NE(MasterParam(), nullptr) << what;
    EXPECT_EQ(MasterParam()->Name(), QStringLiteral("BANKACCID"));
    EXPECT_EQ(master->Filter()->Active(), s.enabled) << what;
    if (s.enabled) EXPECT_EQ(MasterParam()->Value().ToString(), QString::fromLatin1(s.shown)) << what;
    // The expected count rises with each step, the unassigned value included, so a silent step or
    // a double notification fails.
    EXPECT_EQ(changes, ++expectChanges) << what << ": one change each";
  }
}

TEST_F(GlobalFilter, ChoosingInTheComboAndTheButtonSwitchTheFilter) {
  combo->SetKeyValue(V("K2"));
  EXPECT_TRUE(filter->Filter()->Enabled());
  EXPECT_EQ(filter->Filter()->Value().ToString(), QStringLiteral("K2"));
  ExpectButton(true, true, "chosen");
  EXPECT_TRUE(master->Filter()->Active());
  // How many notifications a choice sends is left open beyond the first, so the clicks are
  // measured from here: one each, two in all.
  const int afterChoice = changes;
  EXPECT_GE(afterChoice, 1);

  button->click();  // released
  EXPECT_FALSE(filter->Filter()->Enabled());
  ExpectButton(false, true, "released");
  EXPECT_FALSE(master->Filter()->Active());
  EXPECT_EQ(combo->text(), QStringLiteral("K2")) << "the choice stays";
  button->click();  // pressed again
  EXPECT_TRUE(filter->Filter()->Enabled());
  EXPECT_TRUE(master->Filter()->Active());
  EXPECT_EQ(MasterParam()->Value().ToString(), QStringLiteral("K2"));
  EXPECT_EQ(changes, afterChoice + 2);

  // Clearing the combo itself also disables the button, since no choice is left to switch on
  // again. FilterBy with an unassigned value differs: it keeps the choice, and the button stays
  // enabled.
  combo->SetValue(Variant());  // the choice cleared
  EXPECT_FALSE(filter->Filter()->Enabled());
  ExpectButton(false, false, "nothing chosen");
  EXPECT_FALSE(master->Filter()->Active());
}

TEST_F(GlobalFilter, CheckBoxesFilterByEveryCheckedAccount) {
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  combo->SetCheckBoxes(true);
  combo->DropDown();
  Grid()->SetRowChecked(RowOf("K2"), true);
  Grid()->SetRowChecked(RowOf("C1"), true);
  QStringList checked = Texts(filter->Filter());
  checked.sort();
  EXPECT_EQ(checked, (QStringList{"C1", "K2"}));
  EXPECT_TRUE(filter->Filter()->Enabled());
  ExpectButton(true, true, "two checked");
  ASSERT_NE(MasterParam(), nullptr);
  EXPECT_EQ(MasterParam()->Items()->Count(), 2);
  EXPECT_TRUE(master->Filter()->Active());

  button->click();  // released: the list stays, the filter goes off
  EXPECT_FALSE(filter->Filter()->Enabled());
  EXPECT_EQ(filter->Filter()->Items()->Count(), 2);
  EXPECT_FALSE(master->Filter()->Active());
  button->click();
  EXPECT_TRUE(filter->Filter()->Enabled());

  Grid()->SetRowChecked(RowOf("K2"), false);
  Grid()->SetRowChecked(RowOf("C1"), false);
  EXPECT_FALSE(filter->Filter()->Enabled()) << "unchecking the last disables the parameter";
  ExpectButton(false, false, "none checked");
  EXPECT_FALSE(master->Filter()->Active());
  combo->CloseUp(true);
}

// Runs the other way round from the check-box test: the parameter is written and the combo has to
// follow. TOP is given before C2, yet the text reads C2,TOP, so it does not copy the order of the
// array.
TEST_F(GlobalFilter, TheParametersListChecksTheComboAndMakesItsText) {
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  combo->SetCheckBoxes(true);
  filter->Filter()->SetValue(rtl::VarArrayOf({V("TOP"), V("C2"), V("NOPE")}));
  filter->Filter()->SetEnabled(true);
  EXPECT_EQ(combo->CheckList()->Count(), 2) << "an unknown account checks nothing";
  EXPECT_EQ(combo->text(), QStringLiteral("C2,TOP"));
  EXPECT_TRUE(filter->Filter()->Enabled());
  ExpectButton(true, true, "listed");
  filter->Filter()->SetValue(Variant());
  EXPECT_EQ(combo->CheckList()->Count(), 0);
  EXPECT_EQ(combo->text(), QString());
  EXPECT_FALSE(filter->Filter()->Enabled()) << "an empty list switches the parameter off";
  ExpectButton(false, false, "emptied");
}

// With TOP chosen, K1 and K2 clear through it, C1 through K1 and C2 through K2, which gives all
// five. C1 is stored before K1, so one pass over the rows in stored order would miss it, and TOP
// clears through itself, so following the links must not go round forever. The B accounts have no
// clearing account and stay out.
TEST_F(GlobalFilter, LowerLevelAccountsFollowTheClearingHierarchy) {
  struct Case { const char* chosen; bool show; QStringList expect; };
  const Case cases[] = {
      {"TOP", true, {"C1", "C2", "K1", "K2", "TOP"}},  // three levels, C1 stored before K1
      {"K1", true, {"C1", "K1"}},
      {"K2", true, {"C2", "K2"}},
      {"C2", true, {"C2"}},
      {"TOP", false, {}},
  };
  for (const Case& c : cases) {
    combo->SetKeyValue(V(c.chosen));
    const int before = changes;
    filter->ShowLowerLevelBankAccs(c.show);
    EXPECT_EQ(Texts(filter->Filter()), c.expect) << c.chosen;
    EXPECT_EQ(Texts(MasterParam()), c.expect) << c.chosen << ": the master follows";
    EXPECT_EQ(filter->Filter()->Value().ToString(), QString::fromLatin1(c.chosen)) << "the choice stays";
    EXPECT_EQ(changes, before) << c.chosen << ": rebuilding the list is no change of its own";
  }
}

// For B2 the path runs from trade account T2 over its link to T1, then to the accounts of T1 and
// those linked to it: B1, B2 and B3. T5 links to T1 as well, but its firm is F2, so B5 is left
// out. T4 has no link and nothing links to it, so B4 stands alone.
TEST_F(GlobalFilter, PoolAccountsAreTheFirmsAccountsLinkedToTheSamePool) {
  struct Case { const char* chosen; QStringList expect; };
  const Case cases[] = {
      {"B1", {"B1", "B2", "B3"}},  // the pool's own account
      {"B2", {"B1", "B2", "B3"}},  // a linked account reaches its pool
      {"B4", {"B4"}},
      {"B6", {}},                  // used only with FIRMUSE "N"
      {"TOP", {}},                 // no trade account at all
  };
  for (const Case& c : cases) {
    combo->SetKeyValue(V(c.chosen));
    filter->ShowPoolBankAccs(true);
    EXPECT_EQ(Texts(filter->Filter()), c.expect) << c.chosen;
    EXPECT_EQ(Texts(MasterParam()), c.expect) << c.chosen;
  }
  combo->SetKeyValue(V("B2"));
  filter->ShowPoolBankAccs(true);
  filter->ShowPoolBankAccs(false);
  EXPECT_TRUE(Texts(filter->Filter()).isEmpty());
}

TEST_F(GlobalFilter, TheBankAccountListsNeedAChoiceAndTheirTables) {
  filter->FilterBy(V("K1"));
  // X is no account of the store and serves as a marker: if either call below rebuilt the list, it
  // would be gone.
  filter->Filter()->SetValue(rtl::VarArrayOf({V("X")}));
  combo->SetValue(Variant());
  filter->ShowLowerLevelBankAccs(true);
  filter->ShowPoolBankAccs(true);
  EXPECT_EQ(Texts(filter->Filter()), QStringList{"X"}) << "nothing chosen: nothing happens";

  combo->SetKeyValue(V("B2"));
  // The table goes while the filter lives, so a table pointer kept from the filter's construction
  // would dangle in the next call. The fixture's own pointer is cleared for the same reason.
  TVyxItem::Free(trdAccs);
  trdAccs = nullptr;
  filter->ShowPoolBankAccs(true);
  EXPECT_TRUE(Texts(filter->Filter()).isEmpty()) << "without the trade-account table the list is empty";
}

// The filter goes while its widgets live on, so destruction has to clear the combo, release the
// button and drop its handlers. The last notification still reaches the fixture's counter, which
// outlives the filter.
TEST_F(GlobalFilter, DestroyingLetsGoOfTheComboAndTheButton) {
  filter->FilterBy(V("K1"));
  const int before = changes;
  filter.reset();
  EXPECT_EQ(changes, before + 1) << "told once more";
  EXPECT_EQ(combo->text(), QString());
  EXPECT_FALSE(button->isChecked());
  combo->SetKeyValue(V("K2"));
  button->click();
  EXPECT_EQ(changes, before + 1) << "no longer listening";

  filter = std::make_unique<TBankAccGlobalFilter>(master, combo, button);
  // The reverse order: the filter's destructor now runs with both widgets already deleted and must
  // not touch them. The fixture's combo and button dangle from here on, and TearDown does not use
  // them.
  form.reset();  // the combo and the button go first
  EXPECT_NO_THROW(filter.reset());
}

}  // namespace
}  // namespace windows
