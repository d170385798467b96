// The quotes and requests-for-quotes module "Quotes 2.0" on the auxiliary
// connection. Its catalogue (":/quotes/quotes_actions.json") holds the quote,
// RFQ and counterparty-list windows, transactions and menus; the code here
// registers and merges them into the main window, enables them, runs the
// enter, copy, edit, accept and withdrawal flows, signals received quotes and
// RFQs, and adds its packet kinds, order types and relations. The deposit
// module makes it, owns its connection and tells it when the auxiliary
// session connects (ConnectedToIvra). Its dialogs are opened by class name
// through the dialog registry. One instance at a time (Instance).
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "controls/grid/grid_types.h"
#include "foundation/rights/access_manager.h"
#include "quotes/deposit_module.h"
#include "quotes/quote_boards.h"
#include "rtl/variant.h"
#include "transactions/packet_kinds.h"
#include "transactions/transaction_dialog.h"

namespace foundation {
class TSignalItemSettings;
}  // namespace foundation
namespace controls {
class TCustomDrunGrid;
class TDrunCanvas;
}  // namespace controls
namespace connection {
class TZarelJob;
}  // namespace connection
namespace marketdata {
class TZarelMessage;
}  // namespace marketdata
namespace table {
enum TVyxRelation : uint8_t;
class TVyxParam;
class TVyxParams;
class TVyxRecord;
class TVyxView;
}  // namespace table

namespace quotes {

// The facts of the trading session the module's choices read; the default
// reads the main window and the facade, tests give their own.
class IQuotesMarket {
public:
  virtual ~IQuotesMarket() = default;
  // The order methods of the security's board; 0 for a board the trading
  // session does not know.
  virtual uint32_t BoardOrderMethods(const QString& SecBoard, const QString& SecCode) = 0;
  // The main window's instrument type of the parameters' security.
  virtual char16_t InstrumentType(table::TVyxParams* Params) = 0;
  // The trading account (TRDACC) is a deposit account for the deposit module.
  virtual bool IsDepositAccount(const rtl::Variant& TrdAccID) = 0;
  virtual foundation::TFirmKind FirmKind() = 0;
};

// Shows a dialog of a class over the auxiliary connection: the deposit
// module's ShowDialog by default; tests record instead.
using TQuotesShowDialog = std::function<int(QObject* Owner, const QString& DialogClass, table::TVyxParams* Params,
                                            transactions::TDialogMode Mode, const QString& Confirmation,
                                            const QString& Transaction, int HelpContext)>;

// The owners of the accept dialogs, which send the accept transaction with
// ACCEPTEDQUOTENO: the quote and the RFQ accept hosts set them; until then the
// module itself owns the dialog.
using TAcceptOwner = std::function<QObject*(table::TVyxParams* Params, const QString& Transaction)>;
void SetQuoteAcceptOwner(TAcceptOwner Owner);
void SetRfqAcceptOwner(TAcceptOwner Owner);

// The page frames of the quote and RFQ packet kinds (the packet frames set
// them); empty gives the packet dialog's base frame.
void SetQuotePacketFrame(transactions::TOrderPacketFrameClass Frame);
void SetRfqPacketFrame(transactions::TOrderPacketFrameClass Frame);

// Sets the accept owners and packet frames above to the quote and RFQ hosts
// and frames, and registers the list firms' window class; once per run
// (RegisterQuoteDialogs calls it).
void WireQuotesModule();

// The module's default sheet: named after the class, not the module's name.
inline constexpr const char* kQuotesLayout = "Quotes_sheet_layout";


class TmdlQuotes : public TmdlBasePlugin, public foundation::IExtAccessManager {
  Q_OBJECT
  Q_PROPERTY(QString SignalReceivedQuoteDescription READ SignalReceivedQuoteDescription WRITE
                 SetSignalReceivedQuoteDescription)
  Q_PROPERTY(QString SignalReceivedRfqDescription READ SignalReceivedRfqDescription WRITE
                 SetSignalReceivedRfqDescription)

public:
  enum TQuoteAcceptType { qatNone, qatQuote, qatRFQ };

  explicit TmdlQuotes(QObject* Owner = nullptr);
  ~TmdlQuotes() override;

  // The module that exists, or none.
  static TmdlQuotes* Instance();
  // The program's start: the module's language resources and texts.
  static void RegisterStartup();
  static QByteArray Catalogue();
  // The module's text of a key (QuoteConfirmWdSec ...), translated.
  static QString Text(const char* Key);

  // Replaces how the module reads the session and shows its dialogs (tests).
  void SetMarket(std::unique_ptr<IQuotesMarket> Market);
  void SetShowDialog(TQuotesShowDialog Show) { fShowDialog = std::move(Show); }

  const QString& SignalReceivedQuoteDescription() const { return sSignalReceivedQuoteDescription; }
  void SetSignalReceivedQuoteDescription(const QString& Value) { sSignalReceivedQuoteDescription = Value; }
  const QString& SignalReceivedRfqDescription() const { return sSignalReceivedRfqDescription; }
  void SetSignalReceivedRfqDescription(const QString& Value) { sSignalReceivedRfqDescription = Value; }
  foundation::TSignalItemSettings* SignalReceivedQuote() const { return fSignalReceivedQuote; }
  foundation::TSignalItemSettings* SignalReceivedRfq() const { return fSignalReceivedRfq; }
  QMenu* MainMenu() const { return fMainMenu; }
  uint32_t FiredEvents() const { return fFiredEvents; }

  void Localize() override;
  QString GetModuleName() const override { return QStringLiteral("Quotes 2.0"); }
  bool IsOnline(bool& Handled) const;
  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  void DataModuleCreate(QObject* Sender);
  // The auxiliary session's connect job succeeded.
  void ConnectedToIvra();

  // Param ParamName of Params, with relation Relation and the quote boards as its values.
  static table::TVyxParam* FilterOutQuoteBoards(table::TVyxParams* Params, const QString& ParamName,
                                                table::TVyxRelation Relation);
  static bool IsQuoteBoard(const QString& BoardID);

  // The access verdict of the module's actions for a role.
  bool ActionAllowed(QAction* Action, const QString& RoleName);
  bool Accessible(QAction* Action, const QString& aUserRole) override { return ActionAllowed(Action, aUserRole); }

  // The RFQ entry dialog class for the parameters; a deposit withdrawal gets
  // DEPOSITNO from an integer EXTREF.
  QString RfqDialogClass(table::TVyxParams* Params);
  void AcceptQuote(table::TVyxParams* Params, transactions::TDialogMode Mode);
  void AcceptRfq(table::TVyxParams* Params, transactions::TDialogMode Mode);
  TQuoteAcceptType QuoteAcceptTypeOf(int64_t QuoteNo) const;
  // The received RFQ row passes the accept rule for the user's firm.
  bool RfqRowAcceptable(table::TVyxRecord* Row);

  // What the enabling rules read of the main window's active table window.
  struct TActiveWindow {
    // The code of the action that opened it; empty without a window.
    QString Code;
    table::TVyxRecord* Row = nullptr;
    // The current row is the whole selection (or nothing is selected).
    bool Single = false;
    // More than one row is selected, the current one among them.
    bool Multi = false;
  };
  TActiveWindow ActiveWindow() const;
  // The enabling rule of a module action for a window.
  bool ActionEnabledFor(const QString& ActionName, const TActiveWindow& Window);

  // A catalogue action by name; none when absent.
  QAction* Action(const QString& Name) const;

  // ---- Handlers of the catalogue ----
  void UpdateAction(table::TContainedAction* Sender);
  void QuoteCpListFirmsPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteCopyPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteOfferAcceptPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteWdSecPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteWdFirmPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteEnterExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void RfqEnterDialogExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteCopyExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteEditExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void QuoteQuoteAcceptExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void RfqAcceptExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void PacketExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void WithdrawExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  // The colour item of a cell of the best received quotes: "Buy" for the
  // PRICEBUY cell of a row with a buy quote, "Sell" for the PRICESELL cell of
  // a row with a sell quote, else -1 (no colour).
  int ReceivedOfferColorIndex(table::TVyxRecord* Row, const QString& ColumnName) const;
  // Paints a cell of the best received quotes in its colour item, once the
  // auxiliary store's helpers exist.
  void QuoteReceivedOffersFormat(controls::TCustomDrunGrid* Grid, controls::TDrunCanvas& Canvas, controls::TPoint Cell);

  // The completion of the edit's withdrawal: on success the dialog with the
  // withdrawn quote's parameters, else the job's error and nothing more.
  void EditWithdrawn(table::TVyxParams* Params);
  void EditJobDone(QObject* Sender, connection::TZarelJob* Job);
  // A received row was stored (Moment umAfter or umCache).
  void QuoteBookUpdated(table::TVyxRecord* Row, int Moment);

  // The confirmation and row rule of a mass withdrawal action, for the
  // action's context. Names are outside text.
  struct TWithdrawal {
    QString Pattern;
    QStringList Names;
    transactions::TConfirmFlags Flags;
    std::function<bool(table::TVyxRecord*)> Condition;
    bool Selected = false;
  };
  TWithdrawal WithdrawalOf(const QString& ActionName, table::TVyxParams* Params, table::TVyxTable* Quotes);

private:
  void LoadCatalogue();
  void BindHandlers();
  void BuildMenus(const QByteArray& Document);
  void Register();
  void Merge(QObject* MainForm);
  void LoadSignalTables();
  void SetupSignals(bool AllowResignal);
  void InitializeDataHandlers();
  void ExecuteAction(foundation::TExecuteActionBroadcast* Broadcast);
  void ActionEnabled(foundation::TBroadcast* Broadcast);
  void RegisterRelations(windows::TRegisterRelationsBroadcast* Broadcast);
  void GetOrderPackets(transactions::TOrderPacketManager* Manager);
  void EnumOrderTypes(foundation::TEnumOrderTypesBroadcast* Broadcast);
  void SessionOpened();
  // A legacy quotes sheet on the user's desktop is deleted, after asking, and
  // the default quotes sheet takes its place unless it is there already.
  void ReplaceLegacySheet();
  void SessionTimer(foundation::TBroadcast* Broadcast);
  void ProfileCreated();
  bool Established() const;
  shell::TfmBaseMain* MainWindow() const;
  IQuotesMarket& Market();
  int ShowDialog(QObject* Owner, const QString& DialogClass, table::TVyxParams* Params,
                 transactions::TDialogMode Mode, const QString& Confirmation, const QString& Transaction = QString(),
                 int HelpContext = -1);
  // The accept class is registered and a trading-engine dialog.
  void CheckAcceptClass(const QString& ClassName) const;
  table::TVyxTable* AuxTable(const char* Name) const;
  table::TVyxRecord* ActiveRow() const;

  std::unique_ptr<IQuotesMarket> fMarket;
  TQuotesShowDialog fShowDialog;
  uint32_t fFiredEvents = 0;
  int fReceivedOffersBuy = -1;
  int fReceivedOffersSell = -1;
  foundation::TSignalItemSettings* fSignalReceivedQuote = nullptr;  // owned by the profile's signal list
  foundation::TSignalItemSettings* fSignalReceivedRfq = nullptr;    // owned by the profile's signal list
  QString sSignalReceivedQuoteDescription;
  QString sSignalReceivedRfqDescription;
  // Widgets cannot be children of the module: it frees them itself.
  QMenu* fMainMenu = nullptr;
  bool fRegistered = false;
};

}  // namespace quotes
