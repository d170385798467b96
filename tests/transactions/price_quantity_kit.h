// The price and quantity frames on the framework test dialog, over the
// validation market widened by what the frames read of other markets: the
// derivatives' security types (FOSECTYPES) with the face value that is
// their lot, the instruments (INSTRUMENTS) with their type, and the
// securities' security type, price range, settlement price, remarks and the
// step of orders at the weighted-average price, and the counterparty's
// price. The market types are set by each test.
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <functional>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/market_types.h"
#include "support/description_builder.h"
#include "table/params.h"
#include "transactions/lot_size_warning.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/validation_market.h"

namespace pqtest {

inline void AddFrameTables(sim::InterfaceDef& Def) {
  using sim::FieldType;
  for (sim::MessageDef& table : Def.Tables)
    if (table.Name == "SECURITIES") {
      table.Output.push_back(mdtest::Field("FOSECTYPEID", FieldType::Char, 12));
      table.Output.push_back(mdtest::Field("PRICEMVTLIMIT", FieldType::Float, 9));
      table.Output.push_back(mdtest::Field("PREVSETTLEPRICE", FieldType::Float, 9));
      // The layered market may describe the remarks already.
      if (std::none_of(table.Output.begin(), table.Output.end(), [](const sim::FieldDef& F) { return F.Name == "REMARKS"; }))
        table.Output.push_back(mdtest::Field("REMARKS", FieldType::Char, 60));
      table.Output.push_back(mdtest::Field("PRICEMINSTEP", FieldType::FloatPoint, 10));
      table.Output.push_back(mdtest::Field("COUNTERPRICE", FieldType::Fixed, 9, 0, 2));
    }
  Def.Tables.push_back(mdtest::Table("FOSECTYPES", {mdtest::Field("FOSECTYPEID", FieldType::Char, 12, sim::kFieldKey),
                                                    mdtest::Field("FACEVALUE", FieldType::Fixed, 16, 0, 4)}));
  Def.Tables.push_back(mdtest::Table("INSTRUMENTS", {mdtest::Field("INSTRID", FieldType::Char, 4, sim::kFieldKey),
                                                     mdtest::Field("INSTRTYPE", FieldType::Char, 1)}));
}

// A weighted-average-price box: ticking it replaces the typed price.
class WaPriceBox : public transactions::TfrmBaseTransElem, public transactions::IWaPriceFrame {
public:
  explicit WaPriceBox(QWidget* Parent) : TfrmBaseTransElem(Parent), Box(new QCheckBox(QStringLiteral("WA"), this)) {
    QObject::connect(Box, &QCheckBox::toggled, this, [this] { Dialog()->FrameChanged(this, Box); });
  }
  bool PriceBoxChecked() const override { return Box->isChecked(); }
  QCheckBox* Box;
};

// The test dialog with a price frame, a quantity frame with buttons and a
// hidden-quantity frame below the order type and direction.
class FramesDialog : public txtest::EngineTestDialog {
public:
  explicit FramesDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    // The frames below take the price and quantity.
    for (int i : {2, 3}) {
      Plain->Names[i].clear();
      Plain->Edits[i]->hide();
    }
    Price = new transactions::TfrmTransElemPriceA(BuySell);
    Price->move(8, 100);
    Qty = new transactions::TfrmTransElemQtyA(BuySell);
    Qty->move(8, 152);
    Hidden = new transactions::TfrmTransElemHidden(BuySell);
    Hidden->setGeometry(8, 210, 260, 38);
    Hidden->Total->resize(260, 14);
    WaPrice = new WaPriceBox(BuySell);
    WaPrice->setGeometry(300, 100, 60, 22);
    QWidget::setTabOrder(MktLimit->OptionLimit, Price->edPrice);
    QWidget::setTabOrder(Price->edPrice, Qty->edQty);
    QWidget::setTabOrder(Qty->edQty, Hidden->edHidden);
    BuySell->resize(420, 260);
    resize(440, 340);
    if (Configure) Configure(this);
  }

  inline static std::function<void(FramesDialog*)> Configure;
  transactions::TfrmTransElemPriceA* Price;
  transactions::TfrmTransElemQtyA* Qty;
  transactions::TfrmTransElemHidden* Hidden;
  WaPriceBox* WaPrice;
};

inline const QString kFramesDialog = QStringLiteral("TdlgPriceQuantityTest");

// The frames dialog on a logged-on session, as the live tests use it: it
// sends at once without asking, and the lot-size warning reads the session's
// history. LeaveLiveDialogs undoes it.
inline void EnterLiveDialogs(connection::TIvraManager* Manager, table::TVyxStore* Store) {
  transactions::RegisterHBDialog<FramesDialog>(kFramesDialog);
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  profile->ConfirmTransactions = false;
  profile->AsyncTransactions = true;
  transactions::LotSizeHistory().Attach(Manager, Store);
}
inline void LeaveLiveDialogs() {
  transactions::UnregisterTransactionDialogClass(kFramesDialog);
  transactions::LotSizeHistory().Attach(nullptr, nullptr);
}

// Text typed into Edit as a user types over what it holds.
inline void TypeOver(QWidget* Edit, const QString& Text) {
  Edit->setFocus();
  QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Edit, Qt::Key_Delete);
  QTest::keyClicks(Edit, Text);
}

// The frames dialog over the widened market, on an equities market whose
// main board SMST takes limit, market and iceberg orders.
class FramesTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    fSavedTypes = marketdata::SupportedMarketTypes;
    marketdata::SupportedMarketTypes = table::TVyxMarketTypes{table::mktEquities};
    Market.iface->SetMarketType(table::TVyxMarketTypes{table::mktEquities});
    transactions::RegisterHBDialog<FramesDialog>(kFramesDialog);
    // The lot-size warning reads this test's store, not an earlier test's.
    transactions::LotSizeHistory().Attach(nullptr, Market.store.get());
    Board = Market.AddBoard(QStringLiteral("SMST"), 0x3 | transactions::kOmHidden);
  }
  void TearDown() override {
    delete Dialog.data();
    FramesDialog::Configure = {};
    transactions::UnregisterTransactionDialogClass(kFramesDialog);
    transactions::LotSizeHistory().Attach(nullptr, nullptr);
    marketdata::SupportedMarketTypes = fSavedTypes;
  }

  FramesDialog* Open(transactions::TDialogMode Mode = transactions::dmEnter, table::TVyxParams* Shown = nullptr) {
    delete Dialog.data();
    Dialog = static_cast<FramesDialog*>(
        transactions::CreateHBDialog(kFramesDialog, nullptr, nullptr, nullptr, nullptr, Mode));
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
    return Dialog;
  }
  // The dialog's board and security, as the security frame announces them.
  void Choose(table::TVyxRecord* BoardRow, table::TVyxRecord* SecRow) {
    Dialog->BoardChanged(BoardRow);
    Dialog->SecurityChanged(SecRow);
  }

  txtest::TemporarySettings Settings;
  valtest::ValidationMarket Market{AddFrameTables};
  table::TVyxRecord* Board = nullptr;
  QPointer<FramesDialog> Dialog;

private:
  table::TVyxMarketTypes fSavedTypes;
};

}  // namespace pqtest
