// The confirmation of a transaction: when it is asked and how its answer is
// read, the parameter list (captions, lookup texts, repeated fields, the
// 101-line end, secrets), the display of a logged transaction and the
// one-line summary of the log; against small descriptions, the simulated
// market's description, and the facade logged on to the simulator.
#include "transactions/confirmation.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/render/transaction_texts.h"
#include "marketdata/simulated_store.h"
#include "support/description_builder.h"
#include "table/params.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/describe_transaction.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace confirmation_test {

using namespace transactions;

namespace {

// The two colours differ from each other and from 0, which stands for no direction, so the three
// outcomes cannot be mistaken for one another.
constexpr foundation::TAlphaColor kSellColour = 0xFFF4C7C3;
constexpr foundation::TAlphaColor kBuyColour = 0xFFC3DCF4;

// What the confirmation showed when the script answered it.
struct Seen {
  // Only Look sets this, so false means that no dialog came up since Last was cleared.
  bool Shown = false;
  QString Caption;
  QString Subject;
  QStringList Lines;  // "caption=detail"
  QImage Icon;
  bool StopVisible = false, DontShowVisible = false, DoubleCheckVisible = false, OkVisible = false;
  bool OkEnabled = false, OkDefault = false, CancelDefault = false;
  QString DontShowText, CancelText;
  // The modal results the buttons carry, not the answer the script gave.
  int OkResult = 0, CancelResult = 0, StopResult = 0;
  int ListHeight = 0, LineHeight = 0, Height = 0;
  bool ListVisible = false;
  foundation::TAlphaColor Colour = 0;
  // Right edges of the buttons, from the dialog's left.
  int OkRight = 0, CancelRight = 0, StopRight = 0, Width = 0;
};

// Copies the dialog's state into plain values, so the tests can check it after the dialog has
// gone. It has to run while the dialog is on screen: isVisible() is false for a widget whose
// window is not shown, however the widget itself was set.
Seen Look(TdlgTransConfirmation* D) {
  Seen s;
  s.Shown = true;
  s.Caption = D->Caption();
  s.Subject = D->reSubject()->toPlainText();
  for (int i = 0; i < D->ParamList()->count(); ++i) {
    const QListWidgetItem* item = D->ParamList()->item(i);
    const QString detail = item->data(TdlgTransConfirmation::kDetailRole).toString();
    // A row without detail is noted by its text alone, so the closing row reads "..." and not
    // "...=".
    s.Lines << (detail.isEmpty() ? item->text() : item->text() + u'=' + detail);
  }
  // Taken as an image because QImage compares by pixels, which is how the icon is matched with
  // IconImage.
  s.Icon = D->Img()->pixmap().toImage();
  s.StopVisible = D->Stop()->isVisible();
  s.DontShowVisible = D->DontShow()->isVisible();
  s.DoubleCheckVisible = D->DoubleCheck()->isVisible();
  s.OkVisible = D->Ok()->isVisible();
  s.OkEnabled = D->Ok()->isEnabled();
  s.OkDefault = D->Ok()->isDefault();
  s.CancelDefault = D->Cancel()->isDefault();
  s.DontShowText = D->DontShow()->text();
  s.CancelText = D->Cancel()->text();
  s.OkResult = forms::TZarelForm::ModalResultOf(D->Ok());
  s.CancelResult = forms::TZarelForm::ModalResultOf(D->Cancel());
  s.StopResult = forms::TZarelForm::ModalResultOf(D->Stop());
  s.ListVisible = D->ParamList()->isVisible();
  s.ListHeight = D->ParamList()->height();
  // sizeHintForRow returns -1 for a row that does not exist, so an empty list is noted as 0.
  s.LineHeight = D->ParamList()->count() ? D->ParamList()->sizeHintForRow(0) : 0;
  s.Height = D->height();
  s.Colour = D->BuySellColor();
  // QRect::right() is left + width - 1: a button that ends flush with a parent 400 pixels wide
  // reads 399. The tests therefore compare the edges with some slack.
  s.OkRight = D->Ok()->geometry().right();
  s.CancelRight = D->Cancel()->geometry().right();
  s.StopRight = D->Stop()->geometry().right();
  s.Width = D->width();
  return s;
}

// Gives the expected picture by loading the icon through the forms library into a label of its
// own, so no image file has to be kept for the tests. A QLabel needs the application object, so
// call it after SetUp.
QImage IconImage(forms::TTaskDialogIconName Name) {
  QLabel label;
  forms::LoadTaskDialogIcon(&label, Name);
  return label.pixmap().toImage();
}

sim::FieldDef Text(const char* Name, const char* Caption = "", int Flags = 0, const char* Enum = "") {
  sim::FieldDef f = mdtest::Field(Name, sim::FieldType::Char, 12, Flags, 0, Enum);
  f.Caption = Caption;
  return f;
}

// A small market: an order, a two-leg REPO with repeated price and
// quantity, a deal with every field the summary reads, a transaction with a
// secret that is none of the password commands, a wide one for the list's
// end, and a complex negotiated deal that names no direction.
sim::InterfaceDef SmallMarket() {
  sim::InterfaceDef d;
  d.Name = "TEST";
  // Fields that name "TBuySell" get their display text from here: the code "S" is listed as
  // "Sell".
  d.Enums.push_back({"TBuySell", "Buy or sell", "", 1, 2, {{"B", "Buy", ""}, {"S", "Sell", ""}}});
  // QUANTITY has no caption, which makes the list fall back on the field's name.
  d.Transactions.push_back(mdtest::Transaction(
      "ORDER", {Text("SECBOARD", "Board"), Text("SECCODE", "Security"), Text("BUYSELL", "Direction", 0, "TBuySell"),
                Text("PRICE", "Price"), Text("QUANTITY", ""), Text("ACCOUNT", "Account"), Text("FIRMID", "Firm"),
                Text("BROKERREF", "Reference")}));
  // PRICE and QUANTITY carry kFieldVarBlock, so their entries are numbered in the list, as in
  // "Price 1"; the two other fields are plain scalars.
  d.Transactions.push_back(mdtest::Transaction(
      "REPO_NEGDEAL", {Text("SECCODE", "Security"), Text("PRICE", "Price", sim::kFieldVarBlock),
                       Text("QUANTITY", "Quantity", sim::kFieldVarBlock), Text("ACCOUNT", "Account")}));
  // The order of these names is not the order of the summary: CONDITION stands after PRICE here,
  // yet "<= 12" puts it first. EXTRA is a field the summary does not use, there to bring out the
  // dots.
  std::vector<sim::FieldDef> deal;
  for (const char* name :
       {"ORDERNO", "QUOTENO", "DEALNO", "REPORTNO", "CPREPORTNO", "TRADENO", "QUANTITY", "SECBOARD", "SECCODE",
        "BOARDID", "PRICE", "CONDITION", "SETTLECODE", "ACCOUNT", "TRDACCID", "CPFIRMID", "CPACCOUNT", "TRADERID",
        "USERID", "URGENCY", "USERIDTO", "FIRMIDTO", "EXCHANGE", "MESSAGE", "LANGUAGEID", "CBPLIMIT", "EXTRA",
        "SIGNPW"})
    deal.push_back(Text(name));
  // Added apart from the loop because it needs its enumeration; without it the summary could not
  // turn "B" into "Buy".
  deal.push_back(Text("BUYSELL", "", 0, "TBuySell"));
  d.Transactions.push_back(mdtest::Transaction("DEAL", deal));
  d.Transactions.push_back(mdtest::Transaction(
      "SET_TRADER_KEYS", {Text("USERID", "User"), Text("SIGNPW", "Signature password"),
                          Text("BACKUPPASSWORDHINT", "Hint"), Text("PASSWORD_OLD", "Old")}));
  // back() is the transaction just added, so this must stay ahead of the next push_back.
  d.Transactions.back().Caption = "Trader keys";
  d.Transactions.push_back(mdtest::Transaction("CHANGE_PASSWORD", {Text("OLDPW", "Old"), Text("NEWPW", "New")}));
  std::vector<sim::FieldDef> wide;
  // F001 to F102, padded to three digits: one more than the 101 lines a list may hold. The test of
  // the list's end builds the same names, and a name that did not match would be left out of the
  // list as unknown.
  for (int i = 1; i <= 102; ++i) wide.push_back(Text(QStringLiteral("F%1").arg(i, 3, 10, QChar(u'0')).toLatin1().data()));
  wide.push_back(Text("LEG", "Leg", sim::kFieldVarBlock));
  d.Transactions.push_back(mdtest::Transaction("WIDE", wide));
  // It has no BUYSELL field, so a colour for it can come from nothing but the transaction's name.
  d.Transactions.push_back(mdtest::Transaction("EXT_REPO_COMPLEX_NEGDEAL", {Text("SECCODE", "Security")}));
  return d;
}

// Adds the values in the order given. That order matters, because the list shows the parameters in
// the order they were added.
std::unique_ptr<table::TVyxParams> Params(std::initializer_list<std::pair<const char*, const char*>> Values) {
  auto params = std::make_unique<table::TVyxParams>();
  for (const auto& [name, value] : Values) params->Add(QString::fromLatin1(name), QString::fromUtf8(value));
  return params;
}

// Makes a repeated parameter: its own value is Null and the values sit in its items, one for each
// pair, with visibility set entry by entry.
void AddValues(table::TVyxParams& Params, const char* Name, std::initializer_list<std::pair<const char*, bool>> Values) {
  table::TVyxParam* param = Params.Put(QString::fromLatin1(Name), rtl::Variant::Null());
  for (const auto& [value, visible] : Values) {
    table::TVyxValue* item = param->Items()->Add();
    item->SetValue(QString::fromLatin1(value));
    item->SetVisible(visible);
  }
}

class ConfirmationTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Host.fSell.SetBackColor(kSellColour);
    Host.fBuy.SetBackColor(kBuyColour);
    Host.fSell.SetSpecified({foundation::zcvBackColor});
    Host.fBuy.SetSpecified({foundation::zcvBackColor});
    Market = mdtest::Load(SmallMarket(), 3);
    // The facade gets a bare pointer; Market keeps the ownership and lives as long as the fixture.
    Host.fFacade.Iface = Market.get();
    marketdata::SetIvraFacade(&Host.fFacade);
  }
  // The facade pointer is global and Host belongs to the fixture. TearDown runs before the
  // fixture's members are destroyed, so the pointer is cleared while Host still exists.
  void TearDown() override { marketdata::SetIvraFacade(nullptr); }

  // Sets the profile option that decides when the flags leave the matter open: no flags, cfConfirm
  // alone, or cfAlways together with cfNever.
  void SetConfirmOption(bool On) { Settings.Manager().GetHBProfile()->ConfirmTransactions = On; }

  // Asks with a script that answers Answer, noting what the dialog showed;
  // Before may act on the dialog first.
  int Ask(const QString& TransName, const table::TVyxParams* P, TConfirmFlags Flags, int Answer,
          bool* DontShowAgain = nullptr, const QString& CheckText = QString(),
          std::function<void(TdlgTransConfirmation*)> Before = {}) {
    // The script and the arguments its lambda captures by reference must outlive the modal dialog.
    // They do, since ConfirmTransaction returns only after the dialog is answered.
    txtest::ModalScript script{Answer};
    script.Inspect = [&](QDialog* Dialog) {
      auto* d = qobject_cast<TdlgTransConfirmation*>(Dialog);
      // A failed ASSERT leaves this lambda and not Ask; Last then keeps Shown as false, so the
      // checks on it fail as well.
      ASSERT_NE(d, nullptr);
      // Before comes first so that Look records its effects.
      if (Before) Before(d);
      Last = Look(d);
    };
    // Cleared on every call: when no question is asked, Inspect does not run, and the previous
    // dialog would pass for this one.
    Last = Seen{};
    return ConfirmTransaction(nullptr, QStringLiteral("enter an order"), TransName, P, Flags, DontShowAgain, CheckText);
  }

  TransactionsHostDouble Host;
  txtest::TemporarySettings Settings;
  std::unique_ptr<marketdata::TZarelIface> Market;
  Seen Last;
};

// ---- Deciding and asking ----

TEST_F(ConfirmationTest, DecisionTableOfFlagsAndTheProfileOption) {
  using forms::TTaskDialogIconName;
  struct Case {
    const char* What;
    TConfirmFlags Flags;
    bool Option;
    bool Shown;
    TTaskDialogIconName Icon;
    bool Abort;
  };
  const TTaskDialogIconName W = TTaskDialogIconName::Warning, C = TTaskDialogIconName::Confirmation;
  // How the flags combine: cfForce asks even with the option off, and shows the warning icon
  // unless cfBreak or cfConfirm is with it. cfAlways asks and cfNever keeps silent, but together
  // they cancel out and the option decides. cfBreak adds the Abort button and does not cause a
  // question by itself: {cfNever, cfBreak} stays silent with the option on. For cases that are not
  // shown, the icon and Abort columns are not read.
  const Case cases[] = {
      {"option on, no flags", {}, true, true, C, false},
      {"option off, no flags", {}, false, false, C, false},
      {"force asks with the warning icon", {cfForce}, false, true, W, false},
      {"force with break is a confirmation", {cfForce, cfBreak}, false, true, C, true},
      {"force with confirm is a confirmation", {cfForce, cfConfirm}, false, true, C, false},
      {"always alone asks", {cfAlways}, false, true, C, false},
      {"always with break asks, with Abort", {cfAlways, cfBreak}, false, true, C, true},
      {"never alone never asks", {cfNever}, true, false, C, false},
      {"break is not among the four", {cfNever, cfBreak}, true, false, C, false},
      {"always and never: the option decides (off)", {cfAlways, cfNever}, false, false, C, false},
      {"always and never: the option decides (on)", {cfAlways, cfNever}, true, true, C, false},
      {"always with force: force", {cfAlways, cfForce}, false, true, W, false},
      {"confirm alone follows the option", {cfConfirm}, false, false, C, false},
  };
  for (const Case& c : cases) {
    SetConfirmOption(c.Option);
    const auto p = Params({{"SECCODE", "SIMA"}});
    const int result = Ask(QStringLiteral("ORDER"), p.get(), c.Flags, forms::mrYes);
    EXPECT_EQ(Last.Shown, c.Shown) << c.What;
    // A question that was not asked counts as Yes, so a caller need not know whether a dialog came
    // up.
    EXPECT_EQ(result, forms::mrYes) << c.What;
    if (!c.Shown) continue;
    EXPECT_TRUE(Last.Icon == IconImage(c.Icon)) << c.What;
    EXPECT_EQ(Last.StopVisible, c.Abort) << c.What;
  }
}

TEST_F(ConfirmationTest, AnswersAreReadAsModalResults) {
  struct Case {
    const char* What;
    int Answer;
    int Result;
    bool Ok;
  };
  // Closing or rejecting the dialog must end as No, so that leaving the question unanswered does
  // not send the transaction. Abort keeps its own result, which lets a caller tell it from a
  // single No.
  const Case cases[] = {
      {"Yes", forms::mrYes, forms::mrYes, true},
      {"No", forms::mrNo, forms::mrNo, false},
      {"Abort", forms::mrAbort, forms::mrAbort, false},
      {"the window closed", forms::mrCancel, forms::mrNo, false},
      {"the dialog rejected", forms::mrNone, forms::mrNo, false},
  };
  const auto p = Params({{"SECCODE", "SIMA"}});
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(QStringLiteral("ORDER"), p.get(), {cfAlways, cfBreak}, c.Answer), c.Result) << c.What;
    // The script inside Ask ended with that call, so the second function needs its own. It reduces
    // the answer to a bool: No and Abort both become false.
    txtest::ModalScript script{c.Answer};
    EXPECT_EQ(ConfirmTransactionOk(nullptr, QStringLiteral("enter"), QStringLiteral("ORDER"), p.get(), {cfAlways, cfBreak}),
              c.Ok)
        << c.What;
  }
}

TEST_F(ConfirmationTest, ButtonsTheQuestionAndTheirPlaces) {
  const auto p = Params({{"SECCODE", "SIMA"}});
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways}, forms::mrNo);
  EXPECT_EQ(Last.Caption, "Confirmation");
  EXPECT_EQ(Last.Subject, "Do you really want to enter an order with the following parameters?");
  EXPECT_EQ(Last.OkResult, forms::mrYes);
  EXPECT_EQ(Last.CancelResult, forms::mrNo);
  EXPECT_EQ(Last.StopResult, forms::mrAbort);
  EXPECT_FALSE(Last.OkDefault);
  // The default button is the one Enter presses, so a stray Enter answers No.
  EXPECT_TRUE(Last.CancelDefault);
  // Without Abort, No and Yes close up to the right edge.
  EXPECT_FALSE(Last.StopVisible);
  // In a dialog 400 wide, No must end beyond 384. If it ends at 390, Yes must end before 315,
  // which puts it a button's width to the left.
  EXPECT_GT(Last.CancelRight, Last.Width - 16);
  EXPECT_LT(Last.OkRight, Last.CancelRight - 75);

  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways, cfBreak}, forms::mrNo);
  EXPECT_TRUE(Last.StopVisible);
  EXPECT_GT(Last.StopRight, Last.Width - 16);
  // With Abort shown, the order from the left is Yes, No, Abort, and Abort takes the place at the
  // edge.
  EXPECT_LT(Last.CancelRight, Last.StopRight - 75);
  EXPECT_LT(Last.OkRight, Last.CancelRight - 75);

  // A list that exists but is empty: the question must not announce parameters that do not follow.
  const table::TVyxParams none;
  Ask(QStringLiteral("ORDER"), &none, {cfAlways}, forms::mrNo);
  EXPECT_EQ(Last.Subject, "Do you really want to enter an order?");
}

TEST_F(ConfirmationTest, DontShowAgainBoxAndTheDoubleCheck) {
  const auto p = Params({{"SECCODE", "SIMA"}});
  // The box is offered when the caller asks for its state, with the caller's caption.
  bool dontShow = false;
  // cfConfirm is passed as well, to show that the box takes precedence: the double check stays
  // hidden and Yes is enabled at once.
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways, cfConfirm}, forms::mrYes, &dontShow, QString(),
      [](TdlgTransConfirmation* D) { D->DontShow()->setChecked(true); });
  EXPECT_TRUE(Last.DontShowVisible);
  EXPECT_EQ(Last.DontShowText, "Dont show again");
  EXPECT_FALSE(Last.DoubleCheckVisible);  // never beside the box
  EXPECT_TRUE(Last.OkEnabled);
  EXPECT_TRUE(dontShow);
  // dontShow is still true from the call above, so false afterwards proves that the state of the
  // box is written back when it is not ticked too.
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways}, forms::mrYes, &dontShow, QStringLiteral("Stop asking"));
  EXPECT_EQ(Last.DontShowText, "Stop asking");
  EXPECT_FALSE(dontShow);

  // Without the box, cfConfirm holds Yes back until the action is confirmed.
  bool enabledBefore = true, enabledTicked = false, enabledUnticked = true;
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways, cfConfirm}, forms::mrNo, nullptr, QString(),
      [&](TdlgTransConfirmation* D) {
        enabledBefore = D->Ok()->isEnabled();
        D->DoubleCheck()->setChecked(true);
        enabledTicked = D->Ok()->isEnabled();
        // Unticked again to show that Yes follows the tick in both directions and is not released
        // for good by the first one.
        D->DoubleCheck()->setChecked(false);
        enabledUnticked = D->Ok()->isEnabled();
      });
  EXPECT_TRUE(Last.DoubleCheckVisible);
  EXPECT_FALSE(Last.DontShowVisible);
  // The three flags started as the opposite of what is expected here, so a script that did not run
  // would fail these checks.
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledTicked);
  EXPECT_FALSE(enabledUnticked);
  // Without cfConfirm there is nothing to tick.
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways}, forms::mrNo);
  EXPECT_FALSE(Last.DoubleCheckVisible);
  EXPECT_TRUE(Last.OkEnabled);
}

// ---- Listing the parameters ----

TEST_F(ConfirmationTest, ListsCaptionsAndLookupTextsSkippingWhatIsNotShown) {
  auto p = Params({{"SECBOARD", "SMST"},
                                {"SECCODE", "SIMA"},
                                {"BUYSELL", "S"},
                                {"PRICE", "99.5"},
                                {"QUANTITY", "3"},
                                {"ACCOUNT", "A1"},
                                {"BROKERREF", "line one\r\nline two\nthree"},
                                {"UNKNOWN", "not in the description"},
                                {"$GoOnIfError", "Y"}});
  p->Find(QStringLiteral("ACCOUNT"))->SetVisible(false);
  // Disabled is tested apart from invisible: either one is enough to keep a parameter out of the
  // list.
  p->Find(QStringLiteral("SECBOARD"))->SetEnabled(false);
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways}, forms::mrNo);
  // Nine parameters give five lines: the board is disabled, the account invisible, and UNKNOWN and
  // $GoOnIfError are not fields of the description. In the reference, "\r\n" becomes one space and
  // not two, and so does a lone "\n", which keeps the value on one row.
  EXPECT_EQ(Last.Lines, QStringList({"Security=SIMA", "Direction=Sell", "Price=99.5", "QUANTITY=3",
                                     "Reference=line one line two three"}));
}

TEST_F(ConfirmationTest, RawValuesWithoutLookupAndFirmCodesByTheProfile) {
  auto p = Params({{"BUYSELL", "S"}, {"FIRMID", "MC0001"}});
  // Without a lookup the code "S" stays as it is, although the field has an enumeration that would
  // turn it into "Sell".
  p->Find(QStringLiteral("BUYSELL"))->SetOptions({table::poNoLookup});
  // Has to be set before the question is asked, since the firm's text is chosen while the list is
  // filled.
  Settings.Manager().GetHBProfile()->NamesInsteadOfIds = false;
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways}, forms::mrNo);
  EXPECT_EQ(Last.Lines, QStringList({"Direction=S", "Firm=MC0001"}));
}

TEST_F(ConfirmationTest, RepeatedFieldsFollowTheScalarsEntryByEntry) {
  table::TVyxParams p;
  // PRICE goes in ahead of SECCODE on purpose: a list that put the scalars before the first
  // entries would begin with Security and fail.
  AddValues(p, "PRICE", {{"10.5", true}, {"11.5", true}});
  p.Add(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  AddValues(p, "QUANTITY", {{"5", true}, {"6", false}});
  p.Add(QStringLiteral("ACCOUNT"), QStringLiteral("A1"));
  Ask(QStringLiteral("REPO_NEGDEAL"), &p, {cfAlways}, forms::mrNo);
  // Each pass walks the parameters in their order: the scalars and the first
  // entries, then the second entries; an invisible entry is left out.
  EXPECT_EQ(Last.Lines, QStringList({"Price 1=10.5", "Security=SIMA", "Quantity 1=5", "Account=A1", "Price 2=11.5"}));
}

TEST_F(ConfirmationTest, SecretsReadStarsInEveryTransaction) {
  const auto keys = Params(
      {{"USERID", "TR1"}, {"SIGNPW", "s3cret"}, {"BACKUPPASSWORDHINT", "my cat"}, {"PASSWORD_OLD", "old"}});
  Ask(QStringLiteral("SET_TRADER_KEYS"), keys.get(), {cfAlways}, forms::mrNo);
  // The user stays readable, so it is the field and not the whole transaction that is masked. The
  // password hint counts as a secret as well.
  EXPECT_EQ(Last.Lines, QStringList({"User=TR1", "Signature password=****", "Hint=****", "Old=****"}));
  const auto change = Params({{"OLDPW", "a"}, {"NEWPW", "b"}});
  Ask(QStringLiteral("CHANGE_PASSWORD"), change.get(), {cfAlways}, forms::mrNo);
  // One-letter passwords give the same four stars as "s3cret", so the length does not show.
  EXPECT_EQ(Last.Lines, QStringList({"Old=****", "New=****"}));
  // Array values of a secret too.
  table::TVyxParams arrays;
  AddValues(arrays, "SIGNPW", {{"x", true}});
  Ask(QStringLiteral("SET_TRADER_KEYS"), &arrays, {cfAlways}, forms::mrNo);
  // SIGNPW is not a repeated field in the description, so its caption gets no number even when the
  // value comes as an item.
  EXPECT_EQ(Last.Lines, QStringList({"Signature password=****"}));
}

TEST_F(ConfirmationTest, TheListEndsWithDotsAfter101Lines) {
  struct Case {
    const char* What;
    int Scalars;
    int Legs;
    int Lines;
    bool Dots;
  };
  const Case cases[] = {
      {"100 scalars", 100, 0, 100, false},
      {"101 scalars", 101, 0, 101, false},
      {"102 scalars", 102, 0, 102, true},
      // A full list after the scalars still announces the entries that follow.
      {"101 scalars and two entries", 101, 2, 102, true},
      {"100 scalars and two entries", 100, 2, 102, true},
      {"one repeated field of 150 entries", 0, 150, 102, true},
  };
  for (const Case& c : cases) {
    table::TVyxParams p;
    for (int i = 1; i <= c.Scalars; ++i)
      p.Add(QStringLiteral("F%1").arg(i, 3, 10, QChar(u'0')), QString::number(i));
    // Left out when there are no entries, so that a case of scalars does not carry an empty LEG.
    if (c.Legs) {
      table::TVyxParam* leg = p.Put(QStringLiteral("LEG"), rtl::Variant::Null());
      for (int i = 1; i <= c.Legs; ++i) leg->Items()->Add()->SetValue(QString::number(i));
    }
    Ask(QStringLiteral("WIDE"), &p, {cfAlways}, forms::mrNo, nullptr, QString(), [&](TdlgTransConfirmation* D) {
      if (c.Scalars == 0) SaveScreenshot(D, QStringLiteral("confirmation_101_lines.png"));
    });
    // Must be an ASSERT: the checks below index the list by the expected number of lines and would
    // run past a shorter one.
    ASSERT_EQ(Last.Lines.size(), c.Lines) << c.What;
    EXPECT_EQ(Last.Lines.last() == "...", c.Dots) << c.What;
    // The row before the last is still a parameter, so the dots stand once and at the end.
    EXPECT_NE(Last.Lines.at(c.Lines - 2), "...") << c.What;
    // Twenty lines show; the rest scrolls.
    EXPECT_EQ(Last.ListHeight, 20 * (Last.LineHeight + 1) + 17) << c.What;
  }
}

TEST_F(ConfirmationTest, TheListAndTheDialogFitTheLines) {
  const auto three = Params({{"SECCODE", "SIMA"}, {"PRICE", "1"}, {"ACCOUNT", "A1"}});
  Ask(QStringLiteral("ORDER"), three.get(), {cfAlways}, forms::mrNo);
  // Below twenty lines the height follows the count: with rows 16 high, 3 * 17 + 17 = 68.
  EXPECT_EQ(Last.ListHeight, 3 * (Last.LineHeight + 1) + 17);
  const int designedList = 224 - 72 - 44;
  // The dialog changes by as much as the list differs from its designed height, 224 - 72 - 44 =
  // 108. A list of 68 gives 224 + 68 - 108 = 184.
  EXPECT_EQ(Last.Height, 224 + Last.ListHeight - designedList);

  // Undescribed: the list stays, empty, one text line high.
  Ask(QStringLiteral("NO_SUCH_TRANSACTION"), three.get(), {cfAlways}, forms::mrNo);
  EXPECT_TRUE(Last.Lines.isEmpty());
  EXPECT_TRUE(Last.ListVisible);
  // The formula with no rows: what remains is the fixed 17.
  EXPECT_EQ(Last.ListHeight, 17);

  // No parameters: no list, and the dialog is smaller by it.
  Ask(QStringLiteral("ORDER"), nullptr, {cfAlways}, forms::mrNo);
  EXPECT_FALSE(Last.ListVisible);
  // The list's whole designed height is taken away: 224 - 108 = 116. This differs from the
  // undescribed case, where the empty list still takes its 17.
  EXPECT_EQ(Last.Height, 224 - designedList);
}

TEST_F(ConfirmationTest, TheDirectionColoursTheDialog) {
  struct Case {
    const char* What;
    const char* Trans;
    const char* BuySell;
    foundation::TAlphaColor Colour;
  };
  // A colour of 0 means that the dialog is not tinted. The last case passes no BUYSELL, so its
  // sell colour must come from the transaction's name.
  const Case cases[] = {
      {"a buy", "ORDER", "B", kBuyColour},
      {"a sell", "ORDER", "S", kSellColour},
      {"no direction", "ORDER", nullptr, 0},
      {"a complex negotiated deal sells", "EXT_REPO_COMPLEX_NEGDEAL", nullptr, kSellColour},
  };
  for (const Case& c : cases) {
    auto p = Params({{"SECCODE", "SIMA"}});
    if (c.BuySell) p->Add(QStringLiteral("BUYSELL"), QString::fromLatin1(c.BuySell));
    Ask(QString::fromLatin1(c.Trans), p.get(), {cfAlways}, forms::mrNo);
    EXPECT_EQ(Last.Colour, c.Colour) << c.What;
  }
}

TEST_F(ConfirmationTest, ASellWithAbortAndTheDoubleCheck) {
  const auto p = Params({{"SECBOARD", "SMST"},
                                      {"SECCODE", "SIMA"},
                                      {"BUYSELL", "S"},
                                      {"PRICE", "99.5"},
                                      {"QUANTITY", "3"},
                                      {"ACCOUNT", "A1"}});
  // DontShowAgain stays null here, because the double check gives way to that box. The answer is
  // not checked; what counts is that colour, Abort and the double check can appear together.
  Ask(QStringLiteral("ORDER"), p.get(), {cfAlways, cfBreak, cfConfirm}, forms::mrAbort, nullptr, QString(),
      [](TdlgTransConfirmation* D) { SaveScreenshot(D, QStringLiteral("confirmation_sell.png")); });
  EXPECT_EQ(Last.Colour, kSellColour);
  EXPECT_TRUE(Last.StopVisible);
  EXPECT_TRUE(Last.DoubleCheckVisible);
}

// ---- The logged transaction ----

TEST_F(ConfirmationTest, ShowTransactionParamsIsReadOnlyAndMasksSecrets) {
  const auto p = Params({{"USERID", "TR1"}, {"SIGNPW", "s3cret"}});
  // One script serves both calls below; its lambda runs for each dialog and overwrites Last, so
  // the checks on the first must come before the second call.
  txtest::ModalScript script{forms::mrNo};
  script.Inspect = [&](QDialog* Dialog) { Last = Look(qobject_cast<TdlgTransConfirmation*>(Dialog)); };
  // The result 0 brings the error icon, and 1 in the second call the information icon. With a time
  // of 0 the subject starts directly with the caption.
  ShowTransactionParams(nullptr, QStringLiteral("SET_TRADER_KEYS"), p.get(), 0, QStringLiteral("Refused"), 0);
  EXPECT_EQ(Last.Caption, "Transaction Parameters");
  // The transaction's caption from its description, else its name.
  EXPECT_EQ(Last.Subject, "Trader keys\nRefused");
  EXPECT_TRUE(Last.Icon == IconImage(forms::TTaskDialogIconName::Error));
  EXPECT_FALSE(Last.OkVisible);
  EXPECT_FALSE(Last.DoubleCheckVisible);
  EXPECT_EQ(Last.CancelText, "Close");
  EXPECT_EQ(Last.Lines, QStringList({"User=TR1", "Signature password=****"}));

  ShowTransactionParams(nullptr, QStringLiteral("NOT_DESCRIBED"), p.get(), 1, QStringLiteral("Done"), 46000.5);
  // With a time given, the subject has a part in front of the name. Only its end is compared, so
  // the test does not depend on how the time is written.
  EXPECT_TRUE(Last.Subject.endsWith("  NOT_DESCRIBED\nDone")) << Last.Subject.toStdString();
  EXPECT_TRUE(Last.Icon == IconImage(forms::TTaskDialogIconName::Information));
  // The two parameters were passed, but without a description there are no fields to list them by.
  EXPECT_TRUE(Last.Lines.isEmpty());
}

// ---- The one-line summary ----

TEST_F(ConfirmationTest, DescribeTransactionInItsOrder) {
  struct Case {
    const char* What;
    // Aggregate initialisation keeps the arrays behind these lists alive as long as the table. A
    // constructor that took the lists and stored them would leave them dangling.
    std::initializer_list<std::pair<const char*, const char*>> Values;
    const char* Hidden;
    const char* Expect;
  };
  // The parts come in a fixed order, whatever the order of the parameters. The dots say that a
  // visible parameter known to the description was left out: REPORTNO takes the number, so TRADENO
  // is announced, and a zero price is dropped but still announced. Hidden and undescribed
  // parameters add no dots. The spaces belong to the parts: an account brings one after it, while
  // the language and the message do not, hence "EN100 " and "U2:F3:hello".
  const Case cases[] = {
      {"an order", {{"ORDERNO", "17"}, {"BUYSELL", "B"}, {"QUANTITY", "5"}, {"SECBOARD", "SMST"}, {"SECCODE", "SIMA"},
                    {"PRICE", "99.5"}, {"ACCOUNT", "A1"}}, nullptr,
       "\u2116 17 Buy 5 SMST:SIMA x 99.5 A1 "},
      {"the key's own order: REPORTNO before TRADENO", {{"TRADENO", "9"}, {"REPORTNO", "4"}}, nullptr, "\u2116 4 ..."},
      {"the key's own order: DEALNO before REPORTNO", {{"REPORTNO", "4"}, {"DEALNO", "3"}}, nullptr, "\u2116 3 ..."},
      {"a board without a security", {{"SECBOARD", "SMST"}, {"BOARDID", "B2"}}, nullptr, "SMST B2 "},
      {"a zero price is left out", {{"PRICE", "0"}, {"SETTLECODE", "T0"}}, nullptr, "(T0) ..."},
      {"a price with a condition", {{"CONDITION", "<="}, {"PRICE", "12"}}, nullptr, "<= 12 "},
      {"the trading account without an account", {{"TRDACCID", "T1"}}, nullptr, "T1 "},
      {"the account before the trading account", {{"ACCOUNT", "A1"}, {"TRDACCID", "T1"}}, nullptr, "A1 ..."},
      {"counterparty firm and account", {{"CPFIRMID", "F2"}, {"CPACCOUNT", "C2"}}, nullptr, "-> F2:C2 "},
      {"counterparty firm alone", {{"CPFIRMID", "F2"}}, nullptr, "-> F2 "},
      {"counterparty account alone", {{"CPACCOUNT", "C2"}}, nullptr, "-> C2 "},
      {"a hidden counterparty firm adds no dots", {{"CPFIRMID", "F2"}, {"ACCOUNT", "A1"}}, "CPFIRMID", "A1 "},
      {"a visible unused parameter adds dots", {{"ACCOUNT", "A1"}, {"EXTRA", "x"}}, nullptr, "A1 ..."},
      {"a trader before a user", {{"USERID", "U1"}, {"TRADERID", "TR1"}}, nullptr, "TR1 ..."},
      {"urgent", {{"URGENCY", "U"}, {"USERIDTO", "U2"}}, nullptr, "! U2 "},
      {"not urgent", {{"URGENCY", " "}, {"USERIDTO", "U2"}}, nullptr, "U2 "},
      {"a message to a user and a firm", {{"USERIDTO", "U2"}, {"FIRMIDTO", "F3"}, {"MESSAGE", "hello"}}, nullptr,
       "U2:F3:hello"},
      {"language and limit", {{"LANGUAGEID", "EN"}, {"CBPLIMIT", "100"}}, nullptr, "EN100 "},
      {"a secret is never shown, only announced", {{"USERID", "U1"}, {"SIGNPW", "s3cret"}}, nullptr, "U1 ..."},
      {"a parameter the description lacks", {{"USERID", "U1"}, {"NOT_A_FIELD", "x"}}, nullptr, "U1 "},
  };
  for (const Case& c : cases) {
    auto p = Params(c.Values);
    // Find must succeed here, so a name in Hidden has to be among the case's own values.
    if (c.Hidden) p->Find(QString::fromLatin1(c.Hidden))->SetVisible(false);
    EXPECT_EQ(DescribeTransaction(QStringLiteral("DEAL"), p.get()), QString::fromUtf8(c.Expect)) << c.What;
  }
  // Repeated values are joined; an undescribed transaction has no summary.
  table::TVyxParams legs;
  AddValues(legs, "PRICE", {{"10", true}, {"11", true}});
  // One price part with both values in it, joined by "; ", and not a part for each entry.
  EXPECT_EQ(DescribeTransaction(QStringLiteral("REPO_NEGDEAL"), &legs), "x 10; 11 ");
  const auto any = Params({{"USERID", "U1"}});
  EXPECT_EQ(DescribeTransaction(QStringLiteral("NOT_DESCRIBED"), any.get()), "");
}

TEST_F(ConfirmationTest, TheLogsFormatterSummarisesThroughTheRegisteredTexts) {
  // Installs the texts globally. The call below goes through marketdata, which has to reach the
  // summary by way of this registration.
  RegisterTransactionTexts();
  auto p = Params({{"ORDERNO", "17"}, {"BUYSELL", "S"}});
  EXPECT_EQ(marketdata::DescribeTransaction(QStringLiteral("DEAL"), p.get()), QString::fromUtf8("\u2116 17 Sell "));
  // Split messages stay as their slices until they are joined elsewhere.
  EXPECT_FALSE(marketdata::TransactionTexts()->NewMessageAggregator()->Correct());
  // Undone so that later tests do not find these texts registered. A failed EXPECT does not leave
  // the test, so this line is still reached.
  marketdata::SetTransactionTexts(nullptr);
}

// ---- On the simulator ----

class ConfirmationOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A failed ASSERT in SetUp skips the test's body, but TearDown still runs and stops the
    // session.
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    // The securities table must be loaded, or the security's code could not be turned into its
    // short name.
    ASSERT_TRUE(Load("SECURITIES"));
  }
  void TearDown() override { Stop(); }

  // The counterpart of Ask for the simulator: it returns just the lines, and an empty list if no
  // dialog came up.
  QStringList Confirm(const QString& TransName, const table::TVyxParams& P) {
    QStringList lines;
    txtest::ModalScript script{forms::mrNo};
    script.Inspect = [&](QDialog* Dialog) { lines = Look(qobject_cast<TdlgTransConfirmation*>(Dialog)).Lines; };
    ConfirmTransaction(nullptr, QStringLiteral("enter"), TransName, &P, {cfAlways});
    return lines;
  }

  TransactionsHostDouble Host;
};

TEST_F(ConfirmationOnSimulator, AnOrderShowsItsCaptionsAndLookupTexts) {
  marketdata::TZarelMessage* order = FindTransactionDescription(QStringLiteral("ORDER"));
  // An ASSERT because order is dereferenced below; without the description there is nothing to
  // compare the captions with.
  ASSERT_NE(order, nullptr);
  const auto p =
      Params({{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"QUANTITY", "3"}, {"ACCOUNT", "SIMTA0000001"}});
  const QStringList lines = Confirm(QStringLiteral("ORDER"), *p);
  // Five parameters must give five lines in the same order, since the loop below pairs line i with
  // parameter i.
  ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
  // Each line carries the description's caption of its field (its name when it has none).
  for (int i = 0; i < p->Count(); ++i) {
    const QString name = p->GetItem(i)->Name();
    const marketdata::TZarelField* field = order->Input()->FindField(name);
    // Each name must be a field of the simulator's description; one that was not would have no
    // line, and the pairing would slip.
    ASSERT_NE(field, nullptr) << name.toStdString();
    const QString caption = field->Caption().isEmpty() ? name : field->Caption();
    EXPECT_TRUE(lines.at(i).startsWith(caption + u'=')) << lines.at(i).toStdString();
  }
  // The direction through its enumeration's text.
  EXPECT_TRUE(lines.at(2).endsWith("=Sell")) << lines.at(2).toStdString();
  // The security through the securities table: its short name.
  EXPECT_EQ(lines.at(1).section(u'=', 1), "Alpha ord");
}

TEST_F(ConfirmationOnSimulator, APasswordShowsStars) {
  const auto p = Params({{"CURRENTPW", "old-secret"}, {"NEWPW", "new-secret"}});
  const QStringList lines = Confirm(QStringLiteral("CHANGE_PASSWORD"), *p);
  ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
  for (const QString& line : lines) EXPECT_TRUE(line.endsWith("=****")) << line.toStdString();
  // Both passwords contain the word "secret", so this one check covers the two of them in the
  // summary as well.
  EXPECT_FALSE(DescribeTransaction(QStringLiteral("CHANGE_PASSWORD"), p.get()).contains("secret"));
}

}  // namespace

}  // namespace confirmation_test
