// The six request-for-quote entry dialogs of the auxiliary connection: a
// plain request, external REPO and credit (aux:QUOTE_REPO), CCP REPO, CCP
// deposit and deposit withdrawal (aux:QUOTE_REPO_CCP). Each owns a
// TRfqEnterDialogHandler that offers only boards and securities the
// auxiliary QUOTE_SEC lists and sets up the edition's frames, which are made
// by class name (SetFrameClassFinder) and configured through their published
// properties, so this layer never includes an edition header. A class name
// nobody registered leaves the stored frame class; a property a frame lacks
// is skipped. The quotes module opens the dialogs by class name.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "rtl/date_time.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QWidget;

namespace elements {
class TfrmTransElemDiscount;
class TfrmTransElemRepo2PML;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace table {
class TVyxColumn;
}  // namespace table

namespace transactions {
class TfrmTransElemOrderValue;
class TfrmTransElemQtyA;
class TfrmTransElemRefund;
class TfrmTransElemSec;
}  // namespace transactions

namespace quotes {

class TfrmTransElemDepositNo;
class TfrmTransElemDepositValue;
class TfrmTransElemRfqParams;

// How to make a frame of a class registered by name above this layer; an
// empty factory when the name is not registered. The edition installs its
// registry at start-up.
using TFrameFactory = std::function<QObject*(QWidget* Parent)>;
using TFrameClassFinder = std::function<TFrameFactory(const QString& ClassName)>;
void SetFrameClassFinder(TFrameClassFinder Finder);
bool IsFrameClassRegistered(const QString& ClassName);

// The order-method bits the RFQ dialogs choose boards by.
inline constexpr int64_t kRfqRequestMethods = 0x200400;
inline constexpr int64_t kExtRepoMethod = 0x400;
inline constexpr int64_t kCcpRepoMethod = 0x200000;

class TRfqEnterDialogHandler : public QObject {
  Q_OBJECT

public:
  // Owner must be a trading-engine dialog (TdlgBaseHB).
  explicit TRfqEnterDialogHandler(transactions::TdlgBaseHB* Owner);
  ~TRfqEnterDialogHandler() override;

  // Boards and securities only when QUOTE_SEC lists them.
  void SetupSecFrame(transactions::TfrmTransElemSec* Frame);
  void SetupRepoBoards(transactions::TfrmTransElemSec* Frame, bool Credit);
  void SetupCcpBoards(transactions::TfrmTransElemSec* Frame, bool Deposit);
  // The rate goes to PRICE and may be empty; a benchmark to BENCHMARKID and
  // ISOPENREPO is never blank, where the frame's class has those properties.
  void SetupRepo2Frame(elements::TfrmTransElemRepo2PML* Frame);
  static void SetupCcpRepoInfoFrame(QWidget* Frame, bool DiscountEditable);

  // The stored class a dialog's frame is made as: each replaces the class
  // name when the replacement is registered, else leaves it.
  static void FindComponentClassPercentPeriodRepo(QString& ComponentClass);
  static void FindComponentClassOpenRepo(QString& ComponentClass);
  static void FindComponentClassFixedRepo(QString& ComponentClass);
  static void FindComponentClassDepositValue(QString& ComponentClass);
  using TComponentClassFinder = void (*)(QString& ComponentClass);
  // The REPO second-leg frame of the class Find chooses.
  static elements::TfrmTransElemRepo2PML* CreateRepo2Frame(TComponentClassFinder Find, QWidget* Parent);

  void AcceptBoard(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptSecurity(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptDepositAccount(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptOtherAccount(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

private:
  table::TVyxColumn* BoardIdColumn(table::TVyxRecord* Row);

  transactions::TdlgBaseHB* fDialog;
  table::TVyxColumn* cBoardID = nullptr;
};

// What the six dialogs share: the frames of the first part, the trading
// account, the second part and the RFQ options, built in that order.
class TdlgTransRfqBase : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  ~TdlgTransRfqBase() override;

  elements::TfrmTransElemSecSettlA* frmSec = nullptr;
  elements::TfrmTransElemSettleCodeA* frmSettleCode = nullptr;
  QWidget* Repo1 = nullptr;
  transactions::TfrmTransElemQtyA* frmQty = nullptr;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc = nullptr;
  elements::TfrmTransElemRepo2PML* frmRepo2 = nullptr;
  TfrmTransElemRfqParams* frmRfqParams = nullptr;
  TRfqEnterDialogHandler* fHandler = nullptr;

  QString DefaultTransName() override;
  void BeforeExecute(table::TVyxParams* Params) override;

protected:
  TdlgTransRfqBase(const transactions::TTransactionDialogArgs& Args, const QString& TransName);
  // The common creation steps; the caller then calls the inherited step.
  void CreateCommon();
  // Names the two tabs by their code and removes the tab of RemovedCode
  // (0: none) outside accepting and counterparty editing.
  void ShapeTabs(const QString& SellText, const QString& BuyText, char16_t RemovedCode);
  // A single tab, the one of Code.
  void KeepSingleTab(char16_t Code);
  // The tab control ends at Bottom; the buttons go below it.
  void PlaceButtons(int Bottom);
  void HideStoredControls();

private:
  QString fTransName;
};

// The request, external REPO and credit dialogs: the same fields, the credit
// dialog without the discount.
class TdlgTransRfqRepoBase : public TdlgTransRfqBase {
  Q_OBJECT

public:
  ~TdlgTransRfqRepoBase() override;

  transactions::TfrmTransElemOrderValue* frmRepoValue = nullptr;
  elements::TfrmTransElemDiscount* frmDiscount = nullptr;
  transactions::TfrmTransElemRefund* frmRefund = nullptr;

protected:
  enum TKind { rkRequest, rkExtRepo, rkCredit };
  TdlgTransRfqRepoBase(const transactions::TTransactionDialogArgs& Args, TKind Kind);
  void FormCreate() override;

private:
  TKind fKind;
};

class TdlgTransRfqRequest : public TdlgTransRfqRepoBase {
  Q_OBJECT

public:
  explicit TdlgTransRfqRequest(const transactions::TTransactionDialogArgs& Args);
};

class TdlgTransRfqExtRepo : public TdlgTransRfqRepoBase {
  Q_OBJECT

public:
  explicit TdlgTransRfqExtRepo(const transactions::TTransactionDialogArgs& Args);
};

class TdlgTransRfqCredit : public TdlgTransRfqRepoBase {
  Q_OBJECT

public:
  explicit TdlgTransRfqCredit(const transactions::TTransactionDialogArgs& Args);
};

// The CCP dialogs answer their effective security from the principal
// securities when the chosen one is an RFQ security of the auxiliary list.
class TdlgTransRfqCcpBase : public TdlgTransRfqBase {
  Q_OBJECT

public:
  ~TdlgTransRfqCcpBase() override;

  void SecurityChanged(table::TVyxRecord* SecRow) override;
  table::TVyxRecord* EffectiveSecRow() override;
  bool ShowAllSettleCodes() const { return fShowAllSettleCodes; }
  void SetShowAllSettleCodes(bool Value);

protected:
  using TdlgTransRfqBase::TdlgTransRfqBase;

  table::TVyxRecord* fEffectiveSecRow = nullptr;
  bool fShowAllSettleCodes = false;
};

class TdlgTransRfqCcpRepo : public TdlgTransRfqCcpBase {
  Q_OBJECT

public:
  explicit TdlgTransRfqCcpRepo(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRfqCcpRepo() override;

  transactions::TfrmTransElemOrderValue* frmRepoValue = nullptr;
  QWidget* RiskParams = nullptr;
  QWidget* frmCcpRepoInfo = nullptr;

  void AcceptSettleCode(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

protected:
  void FormCreate() override;
};

class TdlgTransRfqCcpDeposit : public TdlgTransRfqCcpBase {
  Q_OBJECT
  Q_PROPERTY(bool ShowAllSettleCodes READ ShowAllSettleCodes WRITE SetShowAllSettleCodes)

public:
  explicit TdlgTransRfqCcpDeposit(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRfqCcpDeposit() override;

  TfrmTransElemDepositValue* frmValue = nullptr;

  void GatherParams(table::TVyxParams* Params) override;
  void AcceptSettleCode(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

protected:
  void FormCreate() override;
};

class TdlgTransRfqCcpDepositWd : public TdlgTransRfqBase {
  Q_OBJECT

public:
  explicit TdlgTransRfqCcpDepositWd(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRfqCcpDepositWd() override;

  TfrmTransElemDepositValue* frmValue = nullptr;
  TfrmTransElemDepositNo* frmDepositNo = nullptr;
  QLabel* lbSecBoard = nullptr;
  QLabel* lbSettleDate1 = nullptr;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void SettingsChanged() override;
  void AcceptSettleCode(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

protected:
  void FormCreate() override;

private:
  void FollowDeposit();
  void UpdateLabels();

  QString sSettleDate1Prompt;
  QString sSecBoardPrompt;
  rtl::TDateTime fSettleDate1 = 0;
};

inline const QString kRfqRequestDialog = QStringLiteral("TdlgTransRfqRequest");
inline const QString kRfqExtRepoDialog = QStringLiteral("TdlgTransRfqExtRepo");
inline const QString kRfqCreditDialog = QStringLiteral("TdlgTransRfqCredit");
inline const QString kRfqCcpRepoDialog = QStringLiteral("TdlgTransRfqCcpRepo");
inline const QString kRfqCcpDepositDialog = QStringLiteral("TdlgTransRfqCcpDeposit");
inline const QString kRfqCcpDepositWdDialog = QStringLiteral("TdlgTransRfqCcpDepositWd");

// The six dialog classes by name; the program's start-up calls it once.
void RegisterRfqDialogs();

}  // namespace quotes
