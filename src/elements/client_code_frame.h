// The trading-account frame with the client a broker acts for: a client code
// and a free reference, written into CLIENTCODE and BROKERREF, or packed
// together into BROKERREF where the transaction has no client field. Account
// and client choose each other according to the linking mode the store's
// data decides: the references file, the account-to-client links, the GKO
// account codes, or none. User-interface thread only.
#pragma once

#include <set>

#include "elements/account_frames.h"

namespace elements {

class TfrmTransElemTrdAccGroup : public TfrmTransElemTrdAcc {
  Q_OBJECT

public:
  explicit TfrmTransElemTrdAccGroup(QWidget* Parent = nullptr);
  ~TfrmTransElemTrdAccGroup() override;

  QLabel* Client;
  controls::TVyxLookupCombo* lcClient;
  QLabel* Ref;
  controls::TVyxLookupCombo* lcBrokerRef;

  const QString& BrokerRefName() const { return fBrokerRefName; }
  void SetBrokerRefName(const QString& Value) { fBrokerRefName = Value; }
  const QString& ClientCodeName() const { return fClientCodeName; }
  void SetClientCodeName(const QString& Value) { fClientCodeName = Value; }
  TTrdAccLinkingMode LinkingMode() const { return fBrokerRefsDefined; }
  bool DedicatedClientCode() const { return fDedicatedClientCode; }
  // How often each list was refreshed: one user action refreshes each once.
  int ClientCodeRefreshCount() const { return fClientCodeRefreshCount; }
  int BrokerRefRefreshCount() const { return fBrokerRefRefreshCount; }

  TTrdAccLinkingMode GetLinkingMode() const;
  bool IsClientAccount(table::TVyxRecord* Row) const;

  // ---- Overrides
  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;
  void FirmChanged() override;

  void lcClientChange();

protected:
  void Loaded() override;
  void lcTrdAccChange() override;
  // Whether the logged-on user administers the system.
  virtual bool IsAdministrator() const;

private:
  void RebuildClientList();
  void RefreshClientList();
  void RefreshBrokerRefList();
  void FilterClient(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void FilterBrokerRef(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void SelectDefaultClient(bool ClearWhenNone);
  bool SetClientFromGkoAccount();
  void FillClientFromBankAcc();
  void LimitBrokerRefLength();
  void ClearGkoFilter();
  void FindLinkedAccount(const QString& ClientCode);
  void SetClientText(const QString& Value);
  void SetAccountValue(const rtl::Variant& Value);
  void LoadClientCodes(const table::TVyxParams& Params);
  // The clients TRDACC_CLIENTCODE links to the chosen account; empty when
  // the account has no link (then every client is listed).
  void CollectAccountClients();
  table::TVyxTable* StoreTable(const char* Name) const;
  QString ClientText() const;
  QString AccountText() const;

  QString fBrokerRefName;
  QString fClientCodeName;
  marketdata::TValueSet* fClientSet = nullptr;
  marketdata::TValueList* fClientList = nullptr;
  table::TVyxTable* fClientTable = nullptr;
  table::TVyxColumn* fClientCodeColumn = nullptr;
  table::TVyxColumn* fClientFirmID = nullptr;
  table::TVyxTable* fBrokerRefTable = nullptr;
  table::TVyxColumn* fTrdAccTypeColumn = nullptr;
  table::TVyxTable* fTrdAccClientCodeTable = nullptr;
  table::VyxPtr<table::TVyxView> fClients;
  table::VyxPtr<table::TVyxView> fBrokerRefs;
  bool fClientCodeRefreshing = false;
  bool fClientCodeChanging = false;
  int fClientCodeRefreshCount = 0;
  int fBrokerRefRefreshCount = 0;
  rtl::Variant fTrdAccValue;
  TTrdAccLinkingMode fBrokerRefsDefined = lmNone;
  bool fListBuilt = false;
  QString fGkoClientCode;
  std::set<QString> fUniqueClients;
  std::set<QString> fAccountClients;
  bool fDedicatedClientCode = false;
  bool fFirmIDCanChange = false;
};

}  // namespace elements
