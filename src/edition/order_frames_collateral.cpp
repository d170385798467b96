// The collateral-type chooser and the full-covered marker (order_frames.h).
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "connection/session/facade.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/repo_baskets.h"
#include "elements/account_frames.h"
#include "elements/frame_helpers.h"
#include "elements/member_frames.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/delegate.h"
#include "table/canonical_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"

namespace edition {

namespace {

// Narrows an order dialog's security and trading-account lists to the collateral picked in a combo
// box, and puts a warning on the dialog's OK button when a position limit is set for the order's
// direction. The chooser looks up its tables in the dialog's store, installs accept delegates on
// the two neighbouring frames and asks them to filter again when the choice changes or a table
// load ends. The marker reacts to changes of security, direction, firm or account by asking the
// positions module for limits afresh. InitializeControls has to run before either does useful
// work, and the chooser's FinalizeControls takes its delegates back.
table::TVyxTable* CollateralTable(transactions::TdlgBaseHB* Dialog, const char* Name) {
  table::TVyxStore* store = Dialog->Store();
  return store ? store->Tables()->FindTable(QString::fromLatin1(Name)) : nullptr;
}

table::TVyxColumn* CollateralColumn(table::TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

// Loads a whole table of the session and runs Done with the outcome; without
// a session Done runs at once with what the store holds.
void LoadCollateralTable(transactions::TdlgBaseHB* Dialog, const char* Name, QObject* Guard,
                         std::function<void(bool)> Done) {
  // Done can run before this function returns, when there is no facade or LoadTable throws, so
  // callers must set up whatever Done relies on before they call.
  marketdata::IIvraFacade* facade = elements::FacadeOf(Dialog);
  if (facade == nullptr) {
    Done(true);
    return;
  }
  const table::TVyxParams none;
  // The load may finish after the frame has been destroyed. Done captures a bare frame pointer, so
  // the callback runs it only while Guard still exists.
  QPointer<QObject> alive(Guard);
  try {
    facade->LoadTable(QString::fromLatin1(Name), &none, true,
                      [alive, Done](void*, marketdata::TZarelParamedJob* Job) {
                        if (alive) Done(Job != nullptr && Job->Success());
                      },
                      marketdata::tltLoad, 0);
  } catch (const rtl::Exception&) {
    // No session to load from: the lists go by what the store holds.
    Done(true);
  }
}

}  // namespace

// ---- TfrmTransElemAssetCollateralType ----

TfrmTransElemAssetCollateralType::TfrmTransElemAssetCollateralType(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmAssetCollateralType"));
  resize(158, 38);
  AssetType = elements::AddFrameLabel(this, "AssetType", QStringLiteral("Transfer to collateral:"), QRect(0, 0, 158, 14));
  cbAssetType = new QComboBox(this);  // owned by the frame
  cbAssetType->setObjectName(QStringLiteral("cbAssetType"));
  cbAssetType->setGeometry(0, 16, 158, 22);
  cbAssetType->setMaxVisibleItems(16);
  cbAssetType->addItems({QStringLiteral("None"), QStringLiteral("Individual")});
  AssetType->setBuddy(cbAssetType);
  connect(cbAssetType, &QComboBox::currentIndexChanged, this, [this] { cbAssetTypeChange(); });
}

TfrmTransElemAssetCollateralType::~TfrmTransElemAssetCollateralType() = default;

// Looks up the securities frame itself but not fPoolTrdAccs, which has to be set beforehand for
// the account filter to be installed. The securities filter and the account filter switch on
// independently, each when its own frame and key column are there.
void TfrmTransElemAssetCollateralType::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // Counts the fixed entries, None and Individual, before pools are added. With 2 of them, indexes
  // 0 and 1 are fixed and pools start at index 2; FillPools and ChosenPool both rely on this
  // boundary.
  fInitialItemCount = cbAssetType->count();
  dialog->FindFrame(fSecsFrame);
  if (fSecsFrame != nullptr) {
    fAssetsTable = CollateralTable(dialog, "ASSETS");
    cAssetID = CollateralColumn(fAssetsTable, "ASSET");
    cAssetsIndividual = CollateralColumn(fAssetsTable, "COLLATERAL");
    cSecsAsset = CollateralColumn(CollateralTable(dialog, "SECURITIES"), "ASSET");
    if (cSecsAsset != nullptr) {
      fSecsFrame->SecurityAccept = rtl::MakeDelegate(this, &TfrmTransElemAssetCollateralType::SecurityAccept);
      // Set before the loads below, since one that completes at once calls RefreshSecurities,
      // which does nothing while this flag is false.
      fActive = true;
    }
  }
  if (fSecsFrame == nullptr && fPoolTrdAccs == nullptr) return;
  fPoolsTable = CollateralTable(dialog, "GCPOOL");
  if (fPoolsTable != nullptr) {
    cPoolID = CollateralColumn(fPoolsTable, "GCPOOLID");
    cPoolName = CollateralColumn(fPoolsTable, "GCPSHORTNAME");
    LoadCollateralTable(dialog, "GCPOOL", this, [this](bool Success) { FillPools(Success); });
  }
  fPoolAssetsTable = CollateralTable(dialog, "GCPOOLASSET");
  if (fPoolAssetsTable != nullptr)
    LoadCollateralTable(dialog, "GCPOOLASSET", this, [this](bool) { RefreshSecurities(); });
  fBankAccTable = CollateralTable(dialog, "BANKACC");
  cBankAccPoolID = CollateralColumn(fBankAccTable, "GCPOOLID");
  if (fPoolTrdAccs != nullptr && cBankAccPoolID != nullptr) {
    fPoolTrdAccs->TrdAccOnAccept = rtl::MakeDelegate(this, &TfrmTransElemAssetCollateralType::AccountAccept);
    // The flag has to precede the load: RefreshAccounts tests it, and the load may call back
    // immediately.
    fAccountsActive = true;
    LoadCollateralTable(dialog, "BANKACC", this, [this](bool) { RefreshAccounts(); });
  }
}

void TfrmTransElemAssetCollateralType::FinalizeControls() {
  // The frames outlive this one's filters by a little while the dialog closes.
  if (fActive && fSecsFrame) fSecsFrame->SecurityAccept = {};
  if (fAccountsActive && fPoolTrdAccs) fPoolTrdAccs->TrdAccOnAccept = {};
  // A load still under way can call back while this frame exists, and with both flags down its
  // refreshes no longer reach the other frames.
  fActive = fAccountsActive = false;
  TfrmBaseTransElem::FinalizeControls();
}

// Rebuilds the pool part of the list, leaving the fixed entries in place. After a failed load the
// old pools are still removed, so just None and Individual remain.
void TfrmTransElemAssetCollateralType::FillPools(bool Success) {
  {
    // Removing and adding items can move the current index and would start the filters on a
    // half-built list. Signals stay blocked for this scope, and one explicit call after it
    // refreshes both lists.
    const QSignalBlocker quiet(cbAssetType);
    while (cbAssetType->count() > fInitialItemCount) cbAssetType->removeItem(cbAssetType->count() - 1);
    if (Success && fPoolsTable != nullptr && cPoolID != nullptr) {
      table::TVyxTableRecordList* rows = fPoolsTable->Records();
      for (int i = 0; i < rows->Count(); ++i) {
        table::TVyxRecord* row = rows->GetRecord(i);
        // Pools that the basket manager recognises as baskets are left out, so an item's index
        // does not match its row number in the table.
        if (TRepoBasketManager::IsBasket(row->GetDataC(cPoolID))) continue;
        const QString caption = elements::RowText(row, cPoolName ? cPoolName : cPoolID);
        // The item carries the address of the table's row, not a copy, and ChosenPool casts it
        // back. The row must therefore outlive the item.
        cbAssetType->addItem(caption, QVariant::fromValue(quintptr(row)));
      }
    }
    if (cbAssetType->currentIndex() < 0 || cbAssetType->currentIndex() >= cbAssetType->count())
      cbAssetType->setCurrentIndex(0);
  }
  cbAssetTypeChange();
}

table::TVyxRecord* TfrmTransElemAssetCollateralType::ChosenPool() const {
  const int index = cbAssetType->currentIndex();
  // Fixed entries and an empty selection (-1) are not pools. A count of 0 means the boundary has
  // not been taken yet, so no index can be trusted to be a pool.
  if (index < fInitialItemCount || fInitialItemCount == 0) return nullptr;
  return reinterpret_cast<table::TVyxRecord*>(cbAssetType->itemData(index).value<quintptr>());
}

void TfrmTransElemAssetCollateralType::cbAssetTypeChange() {
  RefreshSecurities();
  RefreshAccounts();
}

void TfrmTransElemAssetCollateralType::RefreshSecurities() {
  if (fActive && fSecsFrame) fSecsFrame->UpdateSecurityFilter();
}

void TfrmTransElemAssetCollateralType::RefreshAccounts() {
  if (fAccountsActive && fPoolTrdAccs) fPoolTrdAccs->UpdateTrdAccFilter();
}

// Decides by the chosen index: 0 or no selection lets all through, 1 asks the asset's own
// collateral mark, and 2 or above looks for the asset in the chosen pool. A security whose asset
// can't be looked up is accepted whatever the choice.
bool TfrmTransElemAssetCollateralType::SecurityAccepted(table::TVyxRecord* SecRow) const {
  if (SecRow == nullptr || cSecsAsset == nullptr || fAssetsTable == nullptr) return true;
  // A column object fits rows of its own table, so a row from another table is read by field name
  // instead.
  const rtl::Variant asset = SecRow->Table() == cSecsAsset->Table() ? SecRow->GetDataC(cSecsAsset)
                                                                   : elements::RowValue(SecRow, "ASSET");
  table::TVyxRecord* assetRow = fAssetsTable->Records()->Find({asset});
  if (assetRow == nullptr) return true;
  const int index = cbAssetType->currentIndex();
  if (index <= 0) return true;
  if (index == 1) return cAssetsIndividual != nullptr && elements::RowText(assetRow, cAssetsIndividual) == u"Y";
  table::TVyxRecord* pool = ChosenPool();
  if (pool == nullptr || fPoolAssetsTable == nullptr || cPoolID == nullptr) return false;
  // The key is the pair of pool and asset. Until GCPOOLASSET has loaded, a missing pair hides the
  // security; the load's callback then filters again.
  return fPoolAssetsTable->Records()->Find({pool->GetDataC(cPoolID), asset}) != nullptr;
}

// Accepts an account when its bank account belongs to the chosen pool. None and Individual do not
// restrict accounts, but once a pool is chosen, an account without a matching BANKACC row is
// refused, unlike an unknown asset in SecurityAccepted.
bool TfrmTransElemAssetCollateralType::AccountAccepted(table::TVyxRecord* TrdAccRow) const {
  table::TVyxRecord* pool = ChosenPool();
  if (pool == nullptr) return true;
  if (TrdAccRow == nullptr || fBankAccTable == nullptr || cBankAccPoolID == nullptr) return false;
  table::TVyxRecord* bankAcc = fBankAccTable->Records()->Find({elements::RowValue(TrdAccRow, "BANKACCID")});
  return bankAcc != nullptr && table::SafeVarSameValue(bankAcc->GetDataC(cBankAccPoolID), pool->GetDataC(cPoolID));
}

void TfrmTransElemAssetCollateralType::SecurityAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = SecurityAccepted(Row);
}

void TfrmTransElemAssetCollateralType::AccountAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = AccountAccepted(Row);
}

// ---- TfrmTransElemFullCovered ----

TfrmTransElemFullCovered::TfrmTransElemFullCovered(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fFullCoveredMsg(QStringLiteral("This order requires additional collateral")),
      fFullCoveredMsgBuy(QStringLiteral("Prohibition of buying without full pre-funding")),
      fFullCoveredMsgSell(QStringLiteral("Prohibition of short selling")) {
  setObjectName(QStringLiteral("frmFullCovered"));
  resize(16, 16);
}

TfrmTransElemFullCovered::~TfrmTransElemFullCovered() = default;

QIcon TfrmTransElemFullCovered::WarningImage() { return QIcon(QPixmap::fromImage(transactions::RepoFrameImage(1))); }

void TfrmTransElemFullCovered::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // The search starts from this frame's parent, so that in a dialog with several such frames the
  // marker follows the one closest to it.
  dialog->FindNearestFrame(parentWidget(), fMemberFrame);
  dialog->FindNearestFrame(parentWidget(), fTrdAccFrame);
}

void TfrmTransElemFullCovered::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Other controls of these frames don't affect the limits, so only a change of the firm or the
  // account leads to a new evaluation.
  if ((fMemberFrame != nullptr && Frame == fMemberFrame && Control == fMemberFrame->lcFirm) ||
      (fTrdAccFrame != nullptr && Frame == fTrdAccFrame && Control == fTrdAccFrame->lcTrdAcc))
    Evaluate();
}

void TfrmTransElemFullCovered::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  Evaluate();
}

void TfrmTransElemFullCovered::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  Evaluate();
}

void TfrmTransElemFullCovered::BuySellChanged(char16_t Direction) {
  TfrmBaseTransElem::BuySellChanged(Direction);
  Evaluate();
}

void TfrmTransElemFullCovered::Evaluate() {
  auto* dialog = dynamic_cast<transactions::TdlgBaseHBBuySell*>(FindDialog());
  if (dialog == nullptr) return;
  table::TVyxRecord* secRow = dialog->CurrentSecRow();
  TmdlPositions* positions = TmdlPositions::Instance();
  // Limits are requested only for settle codes that start with Y; in the other cases any earlier
  // warning is withdrawn.
  if (secRow == nullptr || positions == nullptr || !elements::RowText(secRow, "SETTLECODE").startsWith(u'Y')) {
    SetFullCovered(false);
    return;
  }
  const char16_t direction = dialog->GetDirection();
  // The firm comes from the first source available: the chosen account's row, then the member
  // frame, then the session's manager. The account stays blank unless an account row is chosen.
  rtl::Variant firm, account;
  table::TVyxRecord* accountRow = fTrdAccFrame ? fTrdAccFrame->lcTrdAcc->CurrentRow() : nullptr;
  if (accountRow != nullptr) {
    firm = elements::RowValue(accountRow, "FIRMID");
    account = fTrdAccFrame->lcTrdAcc->KeyValue();
  } else if (fMemberFrame != nullptr && fMemberFrame->isVisibleTo(dialog)) {
    firm = fMemberFrame->lcFirm->KeyValue();
  } else if (connection::TIvraManager* manager = dialog->Manager()) {
    firm = rtl::Variant(manager->FirmID());
  }
  TmdlPositions::TFullCoveredLimits limits;
  positions->GetFullCoveredLimits(firm, rtl::Variant(), account, elements::RowText(secRow, "ASSET"),
                                  elements::RowText(secRow, "CURRENCYID"), limits);
  // On the CCP REPO and deposit boards a buy gives the security away first,
  // so the two sides' flags change places.
  const bool repoBoard = (dialog->CurrentOrderMethods() & 0x300000u) != 0;
  // Either bit of the mask counts: with order methods 0x100000 a buy is judged by Limit2Set and a
  // sale by Limit3Set, while with neither bit a buy is judged by Limit3Set and a sale by
  // Limit2Set.
  const bool buyFlag = repoBoard ? limits.Limit2Set : limits.Limit3Set;
  const bool sellFlag = repoBoard ? limits.Limit3Set : limits.Limit2Set;
  SetFullCovered((direction == u'B' && buyFlag) || (direction == u'S' && sellFlag));
}

void TfrmTransElemFullCovered::SetFullCovered(bool Value) {
  auto* buySell = dynamic_cast<transactions::TdlgBaseHBBuySell*>(FindDialog());
  const QChar colorCode = buySell ? QChar(buySell->GetDirectionColorCode()) : QChar();
  // The colour code is compared too because the hint's wording depends on it: going from B to S
  // with the warning still on must replace the buying text with the short-selling one.
  if (Value == fFullCovered && colorCode == fBuySellCC) return;
  fFullCovered = Value;
  fBuySellCC = colorCode;
  QPushButton* ok = buySell ? buySell->Ok() : nullptr;
  if (Value) {
    const QString hint = colorCode == u'B'   ? fFullCoveredMsgBuy
                         : colorCode == u'S' ? fFullCoveredMsgSell
                                             : fFullCoveredMsg;
    setToolTip(hint);
    if (ok) {
      ok->setIcon(WarningImage());
      ok->setToolTip(hint);
    }
  } else {
    // Clearing blanks the OK button's icon and hint rather than restoring earlier ones, so
    // whatever else sets them would be lost here.
    setToolTip(QString());
    if (ok) {
      ok->setIcon(QIcon());
      ok->setToolTip(QString());
    }
  }
}

}  // namespace edition
