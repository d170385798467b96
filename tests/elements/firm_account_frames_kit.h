// What the tests of the firm-bound account frames and of the commission frame
// share: the simulated market's store with the session's risk host over it
// (the user's firm MC0001000000, offline), a dialog whose market type the
// test sets, and positions whose readiness the test decides.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <set>

#include "elements/firm_account_frames.h"
#include "elements/order_entry_kit.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/session_host.h"
#include "table/table.h"
#include "transactions/value_sets_test_kit.h"

namespace elementstest {

inline const QString kUserFirm = QStringLiteral("MC0001000000");

class RiskHostDouble : public risk::IRMSessionHost {
public:
  explicit RiskHostDouble(table::TVyxStore* Store, marketdata::IIvraFacade* Facade) : fStore(Store), fFacade(Facade) {
    risk::SetRMSessionHost(this);
  }
  ~RiskHostDouble() override { risk::SetRMSessionHost(nullptr); }
  table::TVyxStore* MainStore() override { return fStore; }
  marketdata::IIvraFacade* Facade() override { return fFacade; }
  bool ProcessMessages(uint32_t) override { return false; }
  int32_t RefreshCount(int32_t) override { return 0; }
  bool LargeRefresh(int32_t) override { return false; }
  bool OfflineMode() override { return true; }
  QString FirmID() override { return kUserFirm; }
  bool IsAdministrator() override { return false; }

private:
  table::TVyxStore* fStore;
  marketdata::IIvraFacade* fFacade;
};

// Positions that are in once the test says so.
class FuturesDouble : public risk::IPositionFutures, public rtl::RefCounted {
public:
  bool Ready() override { return *fReady; }
  explicit FuturesDouble(const bool* Ready) : fReady(Ready) {}

private:
  const bool* fReady;
};

// Counts the firms whose positions were asked for; all share one readiness.
class PositionsDouble {
public:
  PositionsDouble() {
    elements::SetFramePositionsLoad([this](risk::TPositionLoader*, const QString& Firm) {
      Firms.push_back(Firm);
      return rtl::Ref<risk::IPositionFutures>(new FuturesDouble(&Ready));
    });
  }
  ~PositionsDouble() { elements::SetFramePositionsLoad({}); }
  bool Ready = false;
  std::vector<QString> Firms;
};

// The edition's positions module: a child of the application, as the frames
// look for it; it can calculate every bank account but those refused.
class PositionsModuleDouble : public QObject, public risk::IPositionsModule {
public:
  PositionsModuleDouble() : QObject(QCoreApplication::instance()) {}
  bool CanCalculateBankAcc(const QString& BankAccID) override { return !Refused.count(BankAccID); }
  risk::TPositionLoader* GetPositionLoader() override { return nullptr; }
  std::set<QString> Refused;
};

// A frames dialog whose market type the test sets.
class MarketFramesDialog : public FramesDialog {
public:
  using FramesDialog::FramesDialog;
  table::TVyxMarketType GetMarketType() const override { return Market; }
  inline static table::TVyxMarketType Market = table::mktAnything;
};

class FirmAccountsTest : public OrderEntryTest {
protected:
  FirmAccountsTest() {
    transactions::UnregisterTransactionDialogClass(kFramesDialog);
    transactions::RegisterHBDialog<MarketFramesDialog>(kFramesDialog);
    MarketFramesDialog::Market = table::mktAnything;
    if (!Session.store->Tables()->FindTable(QStringLiteral("BANKACC")))
      vstest::AddTable(Session.store.get(), "BANKACC", {"BANKACCID", "FIRMID", "DESCRIPTION"}, "BANKACCID");
    for (const char* firm : {"MC0001000000", "MC0002000000", "O'BRIEN"}) AddFirm(firm);
  }
  ~FirmAccountsTest() { MarketFramesDialog::Market = table::mktAnything; }

  void AddFirm(const char* Id) {
    AddStoreRow(Session.Table(QStringLiteral("FIRMS")), {{"FIRMID", QString::fromUtf8(Id)},
                                                         {"FIRMNAME", QString::fromUtf8(Id)},
                                                         {"FIRMCODE", QString::fromUtf8(Id)},
                                                         {"TYPE", int64_t(1)}});
  }
  table::TVyxRecord* AddTrdAcc(const char* Id, const char* Firm, const char* Type) {
    return AddStoreRow(Session.Table(QStringLiteral("TRDACC")), {{"TRDACCID", QString::fromUtf8(Id)},
                                                                 {"FIRMID", QString::fromUtf8(Firm)},
                                                                 {"TYPE", QString::fromUtf8(Type)}});
  }
  table::TVyxRecord* AddBankAcc(const char* Id, const char* Firm) {
    return AddStoreRow(Session.Table(QStringLiteral("BANKACC")),
                       {{"BANKACCID", QString::fromUtf8(Id)}, {"FIRMID", QString::fromUtf8(Firm)}});
  }
  // The loads of Table the frames asked for since the last clear.
  std::vector<const mdtest::FakeFacade::Load*> LoadsOf(const char* Table) const {
    std::vector<const mdtest::FakeFacade::Load*> loads;
    for (const auto& load : Session.facade.Loads)
      if (load.Table == QLatin1String(Table)) loads.push_back(&load);
    return loads;
  }
  template <class T>
  T* OpenWith(table::TVyxParams* Shown = nullptr, std::function<void(FramesDialog*)> More = {}) {
    Open(
        transactions::dmEnter,
        [More](FramesDialog* D) {
          new T(D);
          if (More) More(D);
        },
        Shown);
    return Dialog->findChild<T*>();
  }

  RiskHostDouble Risk{Session.store.get(), &Session.facade};
};

}  // namespace elementstest
