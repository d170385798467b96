// The administrators' feature modules: exchange and clearing administration
// (suspensions, permissions, limits, passwords, logoffs, default management
// of bank accounts), a firm's own administration (logoffs, passwords, trading
// suspension of its users) and the individual risk parameters. Their actions
// are data (the catalogues under catalogue/); the code registers the dialogs
// the actions open by name, decides at session set-up which actions exist
// for the user, links the table windows to their masters and runs the few
// handlers the data names. Also the typed access to the bank accounts'
// full-pre-funding limits and the firm administrator's password dialog.
// User-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "controls/actions/context_action.h"
#include "elements/password_dialogs.h"
#include "table/table_helpers.h"
#include "transactions/confirmation.h"
#include "windows/feature_modules.h"

namespace controls {
class TVyxExecuteAction;
}  // namespace controls
namespace table {
class TVyxGridBookmarks;
class IVyxBrowser;
class IVyxContext;
}  // namespace table
namespace transactions {
class TdlgMultipleExecute;
}  // namespace transactions

namespace edition {

// The three catalogue documents (resources of the edition).
QByteArray AdministrationCatalogue();
QByteArray FirmAdminCatalogue();
QByteArray RiskParamsCatalogue();

// BANKACC_FULLCOVERED_LIMITS. The effective limits and the greater of them
// are calculated columns: each is supplied from LIMITn and LIMITnSET of the
// row being read, and reading one never writes the row.
class TBankaccFCLimitsTable : public table::TNamedTableHelper {
public:
  explicit TBankaccFCLimitsTable(table::TVyxStore* aStore);
  ~TBankaccFCLimitsTable() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  // The binding, then the value suppliers (none without the table).
  void Bind() override;

  // LIMITn when LIMITnSET is "Y", else null.
  rtl::Variant EffLimit(table::TVyxRecord* Row, int Which) const;
  // The greater of the effective limits that are set, as a double; null
  // when neither is.
  rtl::Variant MaxLimit(table::TVyxRecord* Row) const;

  table::TVyxColumn *cFirmID = nullptr, *cBankAccID = nullptr, *cDescr = nullptr, *cLimit1Set = nullptr,
                    *cLimit1 = nullptr, *cEffLimit1 = nullptr, *cLimit2Set = nullptr, *cLimit2 = nullptr,
                    *cEffLimit2 = nullptr, *cMaxLimit = nullptr;
};

// What decides whether an action may exist for the user, besides its table
// or transaction and the rights.
struct TAdminPresenceFacts {
  uint32_t UserType = 0;
  bool CurrencyMarket = false;  // the currency market is among the supported ones
  bool ClearAdmin = false;      // the user's role is ClearAdmin
  table::TVyxMarketType UserTradeSuspendMarket = table::mktAnything;
};
// The flag the presence check of the action is given; none for an action
// the module does not check.
std::optional<bool> AdministrationPresence(const QString& Action, const TAdminPresenceFacts& Facts);
std::optional<bool> FirmAdminPresence(const QString& Action, const TAdminPresenceFacts& Facts);
std::optional<bool> RiskParamsPresence(const QString& Action);

// The base of the three: the catalogue loaded into the module's actions, the
// active table window and the mass execution over its selection.
class TmdlAdminBase : public windows::TmdlHBBaseActions {
  Q_OBJECT

public:
  // How a queued mass execution is run; the dialog's own Execute by default.
  using TMassRun = std::function<void(transactions::TdlgMultipleExecute& Dialog, const QString& TransName)>;
  // How the user is asked; ConfirmTransaction by default. Checked receives
  // the check box's state when CheckText is not empty.
  using TAsk = std::function<int(const QString& Prompt, const QString& TransName, const table::TVyxParams* Params,
                                 transactions::TConfirmFlags Flags, const QString& CheckText, bool* Checked)>;

  TmdlAdminBase(const QByteArray& Catalogue, QObject* Owner);

  controls::TVyxContextAction* Action(const QString& Name) const;
  // The module's loaded action list (the edition's catalogue looks its
  // items up here by name).
  foundation::TActionList* ActionList() const { return Actions(); }

  // The module's members the entries' "handlers" may name.
  using TUpdateHandlers = std::map<QString, std::function<void(QObject* Sender)>>;
  using TContextHandlers = std::map<QString, controls::TVyxExecuteEvent>;

  void SetMassRun(TMassRun Run) { fMassRun = std::move(Run); }
  void SetAsk(TAsk Ask) { fAsk = std::move(Ask); }

protected:
  // Binds the handlers each entry names to the members of those names, the
  // host's VyxExecuteActionUpdate among the updates; a name the module does
  // not have raises EConvertError naming the entry and the handler.
  void BindNamedHandlers(TUpdateHandlers Updates, const TContextHandlers& Contexts);
  table::IVyxBrowser* ActiveBrowser() const;
  QString ActiveCode() const;
  // Presence of every action Flag answers for; an action limited to roles
  // none of which is the user's is never present.
  void CheckPresence(const std::function<std::optional<bool>(const QString&)>& Flag);
  void RunMass(transactions::TdlgMultipleExecute& Dialog, const QString& TransName);
  int Ask(const QString& Prompt, const QString& TransName, const table::TVyxParams* Params,
          transactions::TConfirmFlags Flags, const QString& CheckText, bool* Checked);
  // The action's confirmation with its plural group resolved for Count and
  // formatted with it.
  static QString CountedPrompt(const controls::TVyxExecuteAction* Action, int Count);

private:
  TMassRun fMassRun;
  TAsk fAsk;
};

class TmdlAdministration : public TmdlAdminBase {
  Q_OBJECT

public:
  explicit TmdlAdministration(QObject* Owner = nullptr);
  ~TmdlAdministration() override;

  // The classes the module's actions open, registered by name.
  static const QStringList& DialogClasses();
  // The actions given the program's default market.
  static const QStringList& DefaultMarketActions();
  // Those of DialogClasses the transaction dialog registry does not know.
  static QStringList MissingDialogClasses();

  TBankaccFCLimitsTable* BankaccFCLimitsTable() const { return fBankaccFCLimitsTable.get(); }

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

  void SetBankAccRmCheckUpdate(QObject* Sender);
  void AdminSecOperationUpdate(QObject* Sender);
  void AdminFirmLimitExtUpdate(QObject* Sender);
  void AdminFirmIpAddrUpdate(QObject* Sender);
  void AdminOprLoadPosnUpdate(QObject* Sender);
  void SetTrdAccCheckHoldingsUpdate(QObject* Sender);
  void AdminSetDefaulterUpdate(QObject* Sender);
  void AdminSetDefaulterExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);

private:
  void RegisterRelations(foundation::TBroadcast* Broadcast);
  void SetEnabled(QObject* Sender, bool Enabled);
  bool BankAccWindow() const;

  std::unique_ptr<TBankaccFCLimitsTable> fBankaccFCLimitsTable;
};

class TmdlFirmAdmin : public TmdlAdminBase {
  Q_OBJECT
  Q_PROPERTY(QString UserTradeSuspWd READ UserTradeSuspWd WRITE SetUserTradeSuspWd)

public:
  explicit TmdlFirmAdmin(QObject* Owner = nullptr);
  ~TmdlFirmAdmin() override;

  static const QStringList& DialogClasses();

  const QString& UserTradeSuspWd() const { return fUserTradeSuspWd; }
  void SetUserTradeSuspWd(const QString& Value) { fUserTradeSuspWd = Value; }

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  void Localize() override;

  void UserTradeSuspendExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void UserTradeSuspendUpdate(QObject* Sender);

private:
  QString fUserTradeSuspWd = QStringLiteral("Withdraw orders");
};

class TmdlRiskParams : public TmdlAdminBase {
  Q_OBJECT

public:
  explicit TmdlRiskParams(QObject* Owner = nullptr);
  ~TmdlRiskParams() override;

  static const QStringList& DialogClasses();

  table::TVyxTable* TrdAccTable() const { return fTrdAccTable; }
  void SetTrdAccTable(table::TVyxTable* Table) { fTrdAccTable = Table; }

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  // Prepare handler: a context without TRDACCID takes that of the first
  // trading account of its BANKACCID.
  void FindAccountForBankAcc(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);

private:
  void RegisterRelations(foundation::TBroadcast* Broadcast);

  table::TVyxTable* fTrdAccTable = nullptr;
};

// The firm administrator's password dialog: the exchange administrator's,
// with its own transaction, closing after success.
class TdlgSetUserPassword : public elements::TdlgUserPwd {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgSetUserPassword";
  explicit TdlgSetUserPassword(const transactions::TTransactionDialogArgs& Args);

  QString DefaultTransName() override { return QStringLiteral("SET_USER_PASSWORD"); }

protected:
  void FormCreate() override;
};

// Makes the three modules the program's (RegisterFormClass), in place of
// the stand-ins.
void RegisterAdminModules();

}  // namespace edition
