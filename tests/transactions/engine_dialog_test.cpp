// The trading-engine dialog and its frames without a session: the keys it is
// stored under, the price-step question, the price hints, the frame-class
// check, the board notifications, the order-type and direction choices, the
// direction tabs, Restore and the iceberg captions.
#include "transactions/engine_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/market_types.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/lot_size_warning.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_market.h"
#include "transactions/value_sets_test_kit.h"

namespace engine_dialog_test {

using namespace transactions;
using txtest::EngineTestDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class EngineDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    savedTypes = marketdata::SupportedMarketTypes;
    marketdata::SupportedMarketTypes = table::TVyxMarketTypes{table::mktEquities};
    txtest::RegisterEngineTestDialog();
    // The lot-size warning reads this test's store, not an earlier test's.
    LotSizeHistory().Attach(nullptr, Market.store.get());
    Host.fBuy.SetBackColor(0xFFE0FFE0);
    Host.fSell.SetBackColor(0xFFFFE0E0);
    Host.fBuy.SetSpecified({foundation::zcvBackColor});
    Host.fSell.SetSpecified({foundation::zcvBackColor});
  }
  void TearDown() override {
    delete Dialog.data();
    UnregisterTransactionDialogClass(txtest::kEngineTestDialog);
    LotSizeHistory().Attach(nullptr, nullptr);
    marketdata::SupportedMarketTypes = savedTypes;
  }

  EngineTestDialog* Open(TDialogMode Mode, table::TVyxParams* Shown = nullptr) {
    Dialog = static_cast<EngineTestDialog*>(
        CreateHBDialog(txtest::kEngineTestDialog, nullptr, nullptr, nullptr, nullptr, Mode));
    Dialog->OnSubmit = [this](const QString& Name, table::TVyxParams* Params, bool) {
      Sent << Name;
      table::TVyxParams copy;
      copy.Assign(Params);
      SentParams.push_back(QStringList());
      for (int i = 0; i < copy.Count(); ++i)
        SentParams.back() << copy.GetItem(i)->Name() + u'=' + copy.GetItem(i)->Value().ToString();
    };
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
    return Dialog;
  }

  static std::unique_ptr<table::TVyxParams> Params(std::initializer_list<std::pair<const char*, const char*>> Values) {
    auto p = std::make_unique<table::TVyxParams>();
    for (const auto& [name, value] : Values) p->Put(QString::fromLatin1(name), QString::fromUtf8(value));
    return p;
  }

  QColor PanelColor() const { return Dialog->BuySellPanel->palette().color(QPalette::Window); }

  void CtrlTab() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(Dialog->Plain->Price(), &press);
  }

  txtest::TemporarySettings Settings;
  valtest::ValidationMarket Market;
  TransactionsHostDouble Host;
  table::TVyxMarketTypes savedTypes;
  QPointer<EngineTestDialog> Dialog;
  QStringList Sent;
  std::vector<QStringList> SentParams;
};

// Bounds and remembered parameters are kept per market only where the
// installation has more than one; a class named with a trailing "A" shares
// the key of the class without it.
TEST_F(EngineDialogTest, DialogKeysFollowTheSupportedMarketTypes) {
  struct Case {
    const char* className;
    table::TVyxMarketTypes supported;
    table::TVyxMarketType market;
    const char* key;
  };
  const table::TVyxMarketTypes one{table::mktEquities};
  const table::TVyxMarketTypes two{table::mktEquities, table::mktGko};
  const Case cases[] = {
      {"TdlgKeyOrder", one, table::mktGko, "TdlgKeyOrder"},
      {"TdlgKeyOrderA", one, table::mktGko, "TdlgKeyOrder"},
      {"TdlgKeyOrder", two, table::mktGko, "TdlgKeyOrder:GKO"},
      {"TdlgKeyOrderA", two, table::mktGko, "TdlgKeyOrder:GKO"},
      {"TdlgKeyOrder", two, table::mktDeposits, "TdlgKeyOrder:DEPZ"},
      {"TdlgKeyOrder", two, table::mktFO, "TdlgKeyOrder:???"},
      {"TdlgKeyOrder", two, table::mktAnything, "TdlgKeyOrder"},
      {"TdlgKeyOrder", two, table::mktNone, "TdlgKeyOrder"},
      {"TdlgKeyOrderAA", two, table::mktGko, "TdlgKeyOrderA:GKO"},
  };
  for (const Case& c : cases) {
    marketdata::SupportedMarketTypes = c.supported;
    const QString name = QString::fromLatin1(c.className);
    RegisterHBDialog<EngineTestDialog>(name);
    TdlgBaseHB* dialog = CreateHBDialog(name, nullptr, nullptr, nullptr, nullptr, dmEnter, c.market);
    EXPECT_EQ(dialog->DialogKey(), QString::fromLatin1(c.key)) << c.className << " " << int(c.market);
    // The bounds follow the same market suffix.
    const QString suffix = QString::fromLatin1(c.key).section(u':', 1);
    EXPECT_EQ(dialog->PlacementKey().section(u':', 1), suffix) << c.className;
    delete dialog;
    UnregisterTransactionDialogClass(name);
  }
}

// With IncrementBase 0 the step counts from zero, with 0.01 from 0.01; only
// prices off the step ask, No is the default and leaves the focus in the
// edit; a security with more than 15 decimals is never questioned.
TEST_F(EngineDialogTest, ThePriceStepQuestionAsksOnlyOffTheStep) {
  Market.AddBoard(S("SMST"), 0x3);
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  table::TVyxRecord* fine = Market.AddSecurity(S("SMST"), S("SIMF"), 16, {{"MINSTEP", 0.05}});
  struct Case {
    table::TVyxRecord* row;
    double base;
    const char* price;
    int answer;  // 0: nothing asked
    bool result;
  };
  const Case cases[] = {
      {sec, 0, "100.03", forms::mrNo, false},   {sec, 0, "100.05", 0, true},
      {sec, 0.01, "100.06", 0, true},           {sec, 0.01, "100.05", forms::mrNo, false},
      {sec, 0.01, "100.05", forms::mrYes, true}, {sec, 0, "", 0, true},
      {fine, 0, "100.03", 0, true},             {nullptr, 0, "100.03", 0, true},
  };
  Open(dmEnter);
  controls::TZarelNumberEdit edit(Dialog);
  edit.SetFormat(controls::nefFloat);
  edit.SetPrecision(4);
  for (const Case& c : cases) {
    txtest::ModalScript script;
    if (c.answer) script.Add(c.answer);
    edit.SetIncrementBase(c.base);
    edit.setText(QString::fromLatin1(c.price));
    EXPECT_EQ(CheckPriceStep(Dialog, &edit, c.row, true), c.result) << c.price << " base " << c.base;
    ASSERT_EQ(script.Shown.size(), c.answer ? 1u : 0u) << c.price << " base " << c.base;
    if (c.answer) {
      EXPECT_EQ(script.Shown[0].Text, S("Enter an order with the price, not a multiple of min. price step?"));
      EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
    }
  }
  // A zero step cannot be counted.
  table::TVyxRecord* flat = Market.AddSecurity(S("SMST"), S("SIMZ"), 2, {{"MINSTEP", 0.0}});
  edit.SetIncrementBase(0);
  edit.setText(S("100.03"));
  EXPECT_THROW(CheckPriceStep(Dialog, &edit, flat, true), rtl::EDivByZero);
}

TEST_F(EngineDialogTest, PriceHintsShowOneValueOrARange) {
  Market.AddBoard(S("SMST"), 0x3);
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.01}});
  Open(dmEnter);
  struct Case {
    std::vector<double> values;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{100.5}, "100.50"},
      {{99, 101}, "99.00 - 101.00"},
      {{101, 99}, "99.00 - 101.00"},
      {{-1, 101}, "-1.00 - 101.00"},
      {{101, -1}, "0.00 - 101.00"},
      {{99, 101, 105}, "99.00 - 101.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dialog->Plain->FormatPrices(nullptr, sec, c.values, false), S(c.text)) << c.text;
  double step = 1;
  int decimals = 7;
  EXPECT_EQ(Dialog->Plain->GetPriceFormat(nullptr, step, decimals), -1);
  EXPECT_EQ(decimals, -1);
  EXPECT_EQ(step, 0);
}

// A frame of another class on a trading-engine dialog fails its first
// engine notification, and the error names the frame and its class.
TEST_F(EngineDialogTest, AFrameOfAnotherClassFailsWithItsNameAndClass) {
  Open(dmEnter);
  auto* stranger = new TfrmBaseTransaction(Dialog->BuySell);
  stranger->setObjectName(S("frmStranger"));
  Dialog->FrameOrderChanged();
  for (int code : {int(fcSettingsChanged), int(fcSecurityModified)}) {
    try {
      Dialog->NotifyFrames(Dialog, code);
      FAIL() << "no error for code " << code;
    } catch (const rtl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(S("frmStranger"))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(S("TfrmBaseTransaction"))) << e.Message().toStdString();
    }
  }
  delete stranger;
}

// A frame that records the engine notifications it hears.
class RecordingFrame : public TfrmBaseTransElem {
public:
  using TfrmBaseTransElem::TfrmBaseTransElem;
  void BoardChanged(table::TVyxRecord* Row) override {
    TfrmBaseTransElem::BoardChanged(Row);
    Heard += u'b';
  }
  void SecurityChanged(table::TVyxRecord*, uint32_t Methods) override {
    Heard += u's';
    LastMethods = Methods;
  }
  void BuySellChanged(char16_t Direction) override { Heard += QChar(Direction); }
  QString Heard;
  uint32_t LastMethods = 0;
};

TEST_F(EngineDialogTest, TheSameBoardOrSecurityAgainIsSilent) {
  table::TVyxRecord* board = Market.AddBoard(S("SMST"), 0x1);
  table::TVyxRecord* other = Market.AddBoard(S("SMBD"), 0x2);
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2);
  Open(dmEnter);
  auto* frame = new RecordingFrame(Dialog->BuySell);
  Dialog->FrameOrderChanged();
  Dialog->BoardChanged(board);
  Dialog->BoardChanged(board);
  EXPECT_EQ(Dialog->CurrentBoard(), S("SMST"));
  EXPECT_EQ(Dialog->CurrentOrderMethods(), 0x1u);
  Dialog->SecurityChanged(sec);
  Dialog->SecurityChanged(sec);
  EXPECT_EQ(Dialog->CurrentSec(), S("SIMA"));
  EXPECT_EQ(frame->LastMethods, 0x1u);
  Dialog->BoardChanged(other);
  EXPECT_EQ(Dialog->CurrentOrderMethods(), 0x2u);
  Dialog->BoardChanged(nullptr);
  EXPECT_EQ(Dialog->CurrentBoard(), QString());
  EXPECT_EQ(Dialog->CurrentOrderMethods(), 0u);
  EXPECT_EQ(frame->Heard, S("bsbb"));
}

// The order type follows the board's order methods and the dialog's
// switches; the check moves off a choice that becomes disabled.
TEST_F(EngineDialogTest, TheOrderTypeFollowsTheBoardAndTheSwitches) {
  table::TVyxRecord* marketOnly = Market.AddBoard(S("SMMK"), 0x1);
  table::TVyxRecord* both = Market.AddBoard(S("SMST"), 0x3);
  struct Case {
    table::TVyxRecord* board;
    const char* shown;  // nullptr: no MKTLIMIT
    bool marketSwitchedOff;
    const char* gathered;
    bool limitEnabled, marketEnabled;
  };
  const Case cases[] = {
      {marketOnly, nullptr, false, "M", false, true},
      {both, "M", false, "M", true, true},
      {both, "X", false, "L", true, true},
      {both, "", false, "L", true, true},
      {both, "M", true, "L", true, false},
  };
  for (const Case& c : cases) {
    Open(dmEnter);
    Dialog->BoardChanged(c.board);
    auto shown = c.shown ? Params({{"MKTLIMIT", c.shown}}) : Params({});
    Dialog->RestoreParams(shown.get());
    if (c.marketSwitchedOff) Dialog->MktLimit->SetMarketEnabled(false);
    table::TVyxParams gathered;
    Dialog->GatherParams(&gathered);
    EXPECT_EQ(gathered.Get(S("MKTLIMIT")).ToString(), S(c.gathered)) << (c.shown ? c.shown : "none");
    EXPECT_EQ(Dialog->MktLimit->OptionLimit->isEnabled(), c.limitEnabled) << (c.shown ? c.shown : "none");
    EXPECT_EQ(Dialog->MktLimit->OptionMarket->isEnabled(), c.marketEnabled) << (c.shown ? c.shown : "none");
    delete Dialog.data();
  }
  // In edit mode the frame is disabled and keeps what it shows.
  auto edited = Params({{"MKTLIMIT", "M"}, {"ORDERNO", "5"}});
  Open(dmEdit, edited.get());
  EXPECT_FALSE(Dialog->MktLimit->isEnabled());
  EXPECT_TRUE(Dialog->MktLimit->OptionMarket->isChecked());
}

TEST_F(EngineDialogTest, TheDirectionFrameTintsTheDialogUnlessToldNot) {
  Open(dmEnter);
  auto* frame = new TfrmTransElemBuySell(Dialog);
  Dialog->FrameOrderChanged();
  auto sell = Params({{"BUYSELL", "S"}});
  frame->DisplayParams(sell.get());
  EXPECT_TRUE(frame->OptionSell->isChecked());
  EXPECT_EQ(Dialog->palette().color(QPalette::Window), QColor::fromRgba(0xFFFFE0E0));
  frame->SetDontColorize(true);
  auto buy = Params({{"BUYSELL", "B"}});
  frame->DisplayParams(buy.get());
  EXPECT_TRUE(frame->OptionBuy->isChecked());
  EXPECT_EQ(Dialog->palette().color(QPalette::Window), QColor::fromRgba(0xFFFFE0E0));
  // A letter outside " BS" is a buy.
  auto odd = Params({{"BUYSELL", "Q"}});
  frame->DisplayParams(odd.get());
  EXPECT_TRUE(frame->OptionBuy->isChecked());
  // A third button the letters do not cover.
  new QRadioButton(S("Third"), frame->BuySell);
  EXPECT_THROW(frame->DisplayParams(sell.get()), rtl::Exception);
}

// BUYSELL "S" selects the Sell tab, anything else Buy; outside entry the
// other tab is removed, so the transaction keeps its side.
TEST_F(EngineDialogTest, TheDirectionTabFollowsBuySell) {
  struct Case {
    TDialogMode mode;
    const char* buySell;  // nullptr: none
    char16_t direction;
    int tabs;
  };
  const Case cases[] = {
      {dmEnter, "S", u'S', 2}, {dmEnter, "B", u'B', 2}, {dmEnter, "b", u'B', 2},
      {dmEnter, "X", u'B', 2}, {dmEnter, nullptr, u'B', 2}, {dmAccept, "S", u'S', 1},
      {dmEdit, "S", u'S', 1},  {dmPacket, "S", u'S', 2},
  };
  for (const Case& c : cases) {
    auto shown = c.buySell ? Params({{"BUYSELL", c.buySell}, {"ORDERNO", "9"}}) : Params({{"ORDERNO", "9"}});
    Open(c.mode, shown.get());
    EXPECT_EQ(Dialog->GetDirection(), c.direction) << (c.buySell ? c.buySell : "none") << " mode " << int(c.mode);
    EXPECT_EQ(Dialog->BuySellTabs->count(), c.tabs) << (c.buySell ? c.buySell : "none") << " mode " << int(c.mode);
    EXPECT_EQ(Dialog->AnnouncedBuySell(), c.direction);
    table::TVyxParams gathered;
    Dialog->GatherParams(&gathered);
    EXPECT_EQ(gathered.Get(S("BUYSELL")).ToString(), QString(QChar(c.direction)));
    delete Dialog.data();
  }
}

// Before any parameter set is shown the direction frame has no choice: it
// adds nothing, and the side of the selected tab is what goes.
TEST_F(EngineDialogTest, AnUnchosenDirectionLeavesTheTabsSide) {
  Dialog = static_cast<EngineTestDialog*>(
      CreateHBDialog(txtest::kEngineTestDialog, nullptr, nullptr, nullptr, nullptr, dmEnter));
  ASSERT_EQ(Dialog->Direction->Direction(), u' ');
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("BUYSELL")).ToString(), S("B"));
  table::TVyxParams alone;
  Dialog->Direction->GatherParams(&alone);
  EXPECT_EQ(alone.Find(S("BUYSELL")), nullptr);
}

// Ctrl+Tab switches the side and the colour while a new order is entered,
// and does nothing where only one tab is left.
TEST_F(EngineDialogTest, CtrlTabTogglesTheSideOnlyWhileEntering) {
  Open(dmEnter);
  EXPECT_EQ(PanelColor(), QColor::fromRgba(0xFFE0FFE0));
  CtrlTab();
  EXPECT_EQ(Dialog->GetDirection(), u'S');
  EXPECT_TRUE(Dialog->Direction->OptionSell->isChecked());
  EXPECT_EQ(Dialog->AnnouncedBuySell(), u'S');
  EXPECT_EQ(PanelColor(), QColor::fromRgba(0xFFFFE0E0));
  CtrlTab();
  EXPECT_EQ(Dialog->GetDirection(), u'B');
  delete Dialog.data();

  auto accepted = Params({{"BUYSELL", "S"}, {"ORDERNO", "9"}});
  Open(dmAccept, accepted.get());
  CtrlTab();
  EXPECT_EQ(Dialog->GetDirection(), u'S');
  EXPECT_EQ(Dialog->BuySellTabs->count(), 1);
}

// In edit mode Esc presses "Restore", which re-sends what the dialog was
// opened with, unchecked, unconfirmed and unchanged by what the submission
// writes into its parameters.
TEST_F(EngineDialogTest, EscRestoresTheOriginalOrderAsItWasShown) {
  auto withdrawn =
      Params({{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"PRICE", "101"}, {"ORDERNO", "77"}});
  Open(dmEdit, withdrawn.get());
  EXPECT_TRUE(Dialog->Again->isVisibleTo(Dialog));
  EXPECT_FALSE(Dialog->RepeatLink->isVisibleTo(Dialog));
  EXPECT_EQ(Dialog->Again->text(), S("Restore"));
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Again->isEnabled());
  // The submission scribbles on what it is given, as a descendant's step may.
  Dialog->OnSubmit = [this, inner = Dialog->OnSubmit](const QString& Name, table::TVyxParams* P, bool More) {
    inner(Name, P, More);
    P->Put(S("PRICE"), S("999"));
    Dialog->TransactionDone(false);
  };
  Dialog->Plain->Price()->setText(S("105"));
  Dialog->show();
  txtest::ModalScript script;
  for (int i = 0; i < 2; ++i) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Dialog, &esc);
  }
  EXPECT_EQ(script.Shown.size(), 0u);
  ASSERT_EQ(Sent.size(), 2);
  EXPECT_EQ(Sent[0], S("ORDER"));
  for (const QStringList& sent : SentParams) {
    EXPECT_TRUE(sent.contains(S("PRICE=101"))) << sent.join(u' ').toStdString();
    EXPECT_TRUE(sent.contains(S("ORDERNO=77"))) << sent.join(u' ').toStdString();
  }
  EXPECT_EQ(Dialog->ModalResult(), 0);
}

TEST_F(EngineDialogTest, RepeatIsHiddenWhereNothingIsRepeatedAndIcebergsNameTheirButton) {
  for (TDialogMode mode : {dmAccept, dmCpEdit, dmAmend}) {
    Open(mode);
    EXPECT_FALSE(Dialog->Again->isVisibleTo(Dialog)) << int(mode);
    EXPECT_FALSE(Dialog->RepeatLink->isVisibleTo(Dialog)) << int(mode);
    delete Dialog.data();
  }
  Open(dmEnter);
  EXPECT_FALSE(Dialog->Again->isVisibleTo(Dialog));
  EXPECT_TRUE(Dialog->RepeatLink->isVisibleTo(Dialog));
  Dialog->UpdateActions();
  // Nothing remembered yet.
  EXPECT_FALSE(Dialog->RepeatLink->isEnabled());
  EXPECT_EQ(Dialog->Ok()->text(), S("Enter Order"));
  Dialog->Iceberg = true;
  Dialog->UpdateActions();
  EXPECT_EQ(Dialog->Ok()->text(), S("Enter Iceberg Order"));
  delete Dialog.data();
  Open(dmPacket);
  Dialog->Iceberg = true;
  Dialog->UpdateActions();
  EXPECT_EQ(Dialog->Ok()->text(), S("To packet (Iceberg)"));
  Dialog->adjustSize();
  SaveScreenshot(Dialog, S("engine_dialog_iceberg_packet.png"));
}

// A frame filters its lookup by its board's list; a disabled one shows every
// value unless the user cannot change the sets anyway.
TEST_F(EngineDialogTest, AFrameFiltersByItsValueListUnlessDisabledOnWritableSets) {
  table::TVyxRecord* board = Market.AddBoard(S("SMST"), 0x3);
  table::TVyxRecord* sima = Market.AddSecurity(S("SMST"), S("SIMA"), 2);
  table::TVyxRecord* simb = Market.AddSecurity(S("SMST"), S("SIMB"), 2);
  struct Case {
    bool enabled, readOnly, used;
    bool filters;
  };
  const Case cases[] = {
      {true, false, true, true},  {false, false, true, false}, {false, true, true, true},
      {true, false, false, false},
  };
  for (const Case& c : cases) {
    marketdata::TValueSets sets;
    sets.Add(vstest::Secs());
    sets.SetStorageReadOnly(c.readOnly);
    sets.GetSet(marketdata::vstSecs)->EnsureList(S("SMST"))->Include(S("SIMA"));
    Dialog = static_cast<EngineTestDialog*>(
        CreateHBDialog(txtest::kEngineTestDialog, nullptr, nullptr, nullptr, &sets, dmEnter));
    auto* frame = new RecordingFrame(Dialog->BuySell);
    frame->ValueSet = sets.GetSet(marketdata::vstSecs);
    frame->ValueSetColumn = sima->Table()->Columns()->Find(S("SECCODE"));
    frame->setEnabled(c.enabled);
    Dialog->FrameOrderChanged();
    foundation::HBSettings()->Profile()->UseValueSets = c.used;
    Dialog->BoardChanged(board);
    bool acceptA = false, acceptB = false;
    frame->FilterRecord(nullptr, sima, acceptA);
    frame->FilterRecord(nullptr, simb, acceptB);
    EXPECT_TRUE(acceptA);
    EXPECT_EQ(acceptB, !c.filters) << c.enabled << c.readOnly << c.used;
    // Without a board nothing is edited, and nothing asks.
    txtest::ModalScript script;
    Dialog->BoardChanged(nullptr);
    Dialog->EditValueSet(frame->ValueSet);
    EXPECT_EQ(script.Shown.size(), 0u);
    delete Dialog.data();
  }
  foundation::HBSettings()->Profile()->UseValueSets = true;
}

}  // namespace
}  // namespace engine_dialog_test
