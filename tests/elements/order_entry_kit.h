// What the tests of the order-option and time frames share: the simulated
// market's principal store without a connection (its facade double installed,
// its clock set by the test), boards added with the order methods a case
// needs, and a trading-engine dialog whose frames each test places through a
// maker called from the dialog's constructor.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "forms/forms_test_helpers.h"
#include "marketdata/simulated_store.h"
#include "rtl/variant.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace elementstest {

using TRowValues = std::initializer_list<std::pair<const char*, rtl::Variant>>;

inline table::TVyxRecord* AddStoreRow(table::TVyxTable* Table, TRowValues Values) {
  table::VyxPtr<table::TVyxRecord> row(Table->NewRow(true));
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  table::TVyxRecord* stored = row.get();
  Table->Records()->Add(std::move(row));
  return stored;
}

// The dialog the frames sit on; Make places them when the dialog is made.
class FramesDialog : public transactions::TdlgBaseHB {
public:
  explicit FramesDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    if (Make) Make(this);
  }
  QString DefaultTransName() override { return TransName; }

  inline static std::function<void(FramesDialog*)> Make;
  inline static QString TransName = QStringLiteral("ORDER");
};

inline const QString kFramesDialog = QStringLiteral("TdlgOrderOptionsTest");

class OrderEntryTest {
protected:
  OrderEntryTest() {
    EnsureFormsApplication();
    transactions::RegisterHBDialog<FramesDialog>(kFramesDialog);
  }
  ~OrderEntryTest() {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kFramesDialog);
    FramesDialog::Make = nullptr;
    FramesDialog::TransName = QStringLiteral("ORDER");
  }

  // A fresh dialog in Mode with the frames Make places, shown no parameters
  // (the frames' initial state) unless told otherwise, for the market Market.
  FramesDialog* Open(transactions::TDialogMode Mode, std::function<void(FramesDialog*)> Make,
                     table::TVyxParams* Shown = nullptr, table::TVyxMarketType Market = table::mktAnything) {
    Dialog.reset();
    FramesDialog::Make = std::move(Make);
    Dialog.reset(static_cast<FramesDialog*>(
        transactions::CreateHBDialog(kFramesDialog, nullptr, nullptr, Session.store.get(), nullptr, Mode, Market)));
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
    return Dialog.get();
  }

  // A fresh dialog in dmEnter holding one frame of class T, which Prepare
  // sets up before the controls are initialised.
  template <class T>
  T* OpenFrame(std::function<void(T*)> Prepare = {}, table::TVyxParams* Shown = nullptr) {
    Open(
        transactions::dmEnter,
        [Prepare](FramesDialog* D) {
          auto* frame = new T(D);
          if (Prepare) Prepare(frame);
        },
        Shown);
    return Dialog->findChild<T*>();
  }

  // The store's table of that name, or a new one of text columns.
  table::TVyxTable* EnsureTable(const char* Name, std::initializer_list<const char*> Columns, const char* Key) {
    if (table::TVyxTable* t = Session.store->Tables()->FindTable(QString::fromLatin1(Name))) return t;
    return vstest::AddTable(Session.store.get(), Name, Columns, Key);
  }

  // A board the user chose (a board not chosen reports no order methods).
  table::TVyxRecord* AddBoard(const char* Board, uint32_t Methods, uint32_t Methods2 = 0) {
    return AddStoreRow(Session.Table(QStringLiteral("BOARDS")), {{"BOARDID", QString::fromLatin1(Board)},
                                                                 {"ORDERMETHODS", int64_t(Methods)},
                                                                 {"ORDERMETHODS2", int64_t(Methods2)},
                                                                 {"SYS_USERSTATUS", true}});
  }

  txtest::TemporarySettings Settings;
  mdtest::PrincipalSession Session;
  TransactionsHostDouble Host;
  std::unique_ptr<FramesDialog> Dialog;
};

}  // namespace elementstest
