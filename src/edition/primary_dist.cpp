#include "edition/primary_dist.h"

#include <algorithm>

#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/market_helpers.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/member_frames.h"
#include "elements/order_option_frames.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxParams;
using table::TVyxRecord;

namespace {

std::unique_ptr<TUnderWritersTable>& Shared() {
  static std::unique_ptr<TUnderWritersTable> instance;
  return instance;
}

const QString kUnderwriters = QStringLiteral("UNDERWRITERS");
const QString kSecurities = QStringLiteral("SECURITIES");
const QString kAgentID = QStringLiteral("AGENTID");
const QString kSecCode = QStringLiteral("SECCODE");
const QString kFirmID = QStringLiteral("FIRMID");
const QString kPrimaryDist = QStringLiteral("PRIMARYDIST");
const QString kYes = QStringLiteral("Y");
const QString kOrderValue = QStringLiteral("ORDERVALUE");
const QString kMktLimit = QStringLiteral("MKTLIMIT");
const QString kPriceYieldEnterType = QStringLiteral("PRICEYIELDENTERTYPE");
// Order methods: orders of either kind.
constexpr int64_t kOrders = 0x3;
constexpr int kHelpCompetitive = 20900;
constexpr int kHelpNonCompetitive = 20910;
constexpr int kHelpAgent = 20920;

}  // namespace

TUnderWritersTable::TUnderWritersTable(table::TVyxStore* aStore, marketdata::IIvraFacade* aFacade)
    : TNamedTableHelper(aStore, nullptr, true), fFacade(aFacade) {}

const table::TVyxHelperClass& TUnderWritersTable::Class() {
  using S = TUnderWritersTable;
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TUnderWritersTable", &TNamedTableHelper::Class())
          .Table(kUnderwriters, {table::taOptional})
          .Column(&S::cSecCode, kSecCode, {table::caOptional})
          .Column(&S::cFirmID, QStringLiteral("FIRMID"), {table::caOptional})
          .Column(&S::cStatus, QStringLiteral("STATUS"), {table::caOptional})
          .Column(&S::cIsDefault, QStringLiteral("ISDEFAULT"), {table::caOptional});
  return c;
}

void TUnderWritersTable::Bind() {
  TNamedTableHelper::Bind();
  if (fTable && fFacade) {
    const table::TVyxParams none;
    try {
      fFacade->LoadTable(fTable->Name(), &none, true, {}, marketdata::tltLoad, 0);
    } catch (const rtl::Exception&) {
      // No session to load from: the answers go by what the store holds.
    }
  }
  fSecTable = fStore ? fStore->Tables()->FindTable(kSecurities) : nullptr;
  cSecAgent = fSecTable ? fSecTable->Columns()->Find(kAgentID) : nullptr;
}

void TUnderWritersTable::Load() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  Load(main ? main->MainStore() : nullptr, marketdata::IvraFacade());
}

void TUnderWritersTable::Load(table::TVyxStore* Store, marketdata::IIvraFacade* Facade) {
  Shared().reset();
  if (Store) Shared() = table::CreateHelper<TUnderWritersTable>(Store, Facade);
}

void TUnderWritersTable::Unload() { Shared().reset(); }

TUnderWritersTable* TUnderWritersTable::Instance() { return Shared().get(); }

QString TUnderWritersTable::SecurityAgent(TVyxRecord* SecRow) const {
  table::TVyxColumn* agent = SecRow->Table() == fSecTable ? cSecAgent : SecRow->Table()->Columns()->Find(kAgentID);
  return agent ? table::AsString(SecRow, agent).trimmed() : QString();
}

template <class F>
bool TUnderWritersTable::ForEachRowOf(TVyxRecord* SecRow, F&& Visit) const {
  if (!fTable || !cSecCode || !cFirmID || !SecRow->Table()->Columns()->Find(kSecCode)) return false;
  const QString code = table::AsString(SecRow, kSecCode);
  table::TVyxTableRecordList* rows = fTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (table::AsString(row, cSecCode) == code && Visit(row)) return true;
  }
  return false;
}

bool TUnderWritersTable::IsAgent(TVyxRecord* SecRow, const QString& Firm, bool IncludePrimaryDist) {
  const TUnderWritersTable* self = Instance();
  if (!self || !SecRow) return false;
  if (Firm.isEmpty()) return false;
  if (IncludePrimaryDist && self->SecurityAgent(SecRow) == Firm) return true;
  return self->ForEachRowOf(SecRow, [self, &Firm](TVyxRecord* Row) {
    return table::AsString(Row, self->cFirmID) == Firm &&
           (!self->cStatus || table::AsString(Row, self->cStatus) != QLatin1String("D"));
  });
}

Variant TUnderWritersTable::GetAgent(TVyxRecord* SecRow, bool IncludePrimaryDist) {
  const TUnderWritersTable* self = Instance();
  if (!self || !SecRow) return Variant::Null();
  if (IncludePrimaryDist) {
    const QString agent = self->SecurityAgent(SecRow);
    if (!agent.isEmpty()) return Variant(agent);
  }
  Variant result = Variant::Null();
  self->ForEachRowOf(SecRow, [self, &result](TVyxRecord* Row) {
    result = Variant(table::AsString(Row, self->cFirmID));
    return true;
  });
  return result;
}

void TUnderWritersTable::GetAgentList(QStringList& List, bool IncludePrimaryDist) {
  List.clear();
  const TUnderWritersTable* self = Instance();
  if (!self) return;
  auto collect = [&List](table::TVyxTable* Table, table::TVyxColumn* Column) {
    if (!Table || !Column) return;
    for (int i = 0; i < Table->Records()->Count(); ++i) {
      const QString firm = table::AsString(Table->Records()->GetRecord(i), Column).trimmed();
      if (!firm.isEmpty()) List << firm;
    }
  };
  collect(self->fTable, self->cFirmID);
  if (IncludePrimaryDist) collect(self->fSecTable, self->cSecAgent);
  std::sort(List.begin(), List.end());
  List.erase(std::unique(List.begin(), List.end()), List.end());
}

bool TUnderWritersTable::HasDefaultAgent() {
  const TUnderWritersTable* self = Instance();
  return self && self->fTable && self->cIsDefault;
}

Variant TUnderWritersTable::GetDefaultAgent(TVyxRecord* SecRow) {
  const TUnderWritersTable* self = Instance();
  Variant result = Variant::Null();
  if (!self || !SecRow || !self->cIsDefault) return result;
  self->ForEachRowOf(SecRow, [self, &result](TVyxRecord* Row) {
    if (table::AsString(Row, self->cIsDefault) != QLatin1String("Y")) return false;
    result = Variant(table::AsString(Row, self->cFirmID));
    return true;
  });
  return result;
}

// ---- TfrmTransElemSecPrimaryDist ----

TfrmTransElemSecPrimaryDist::TfrmTransElemSecPrimaryDist(QWidget* Parent) : TfrmTransElemSecSettlA(Parent) {}

TfrmTransElemSecPrimaryDist::~TfrmTransElemSecPrimaryDist() = default;

void TfrmTransElemSecPrimaryDist::InitializeControls() {
  // Built first: the inherited initialisation filters the boards with it.
  table::TVyxStore* store = Dialog()->Store();
  table::TVyxTable* secs = store ? store->Tables()->FindTable(kSecurities) : nullptr;
  if (secs && secs->Columns()->Find(kPrimaryDist))
    fPrimaryDistSecs.reset(secs->SelectA(QStringLiteral("SECBOARD"), QString(),
                                         [](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
                                           Accept = table::AsString(Row, kPrimaryDist) == QLatin1String("Y");
                                         }));
  TfrmTransElemSecSettlA::InitializeControls();
}

void TfrmTransElemSecPrimaryDist::FinalizeControls() {
  TfrmTransElemSecSettlA::FinalizeControls();
  fPrimaryDistSecs.reset();
}

void TfrmTransElemSecPrimaryDist::FilterBoard(table::TVyxView* Sender, TVyxRecord* Row, bool& Accept) {
  TfrmTransElemSecSettlA::FilterBoard(Sender, Row, Accept);
  if (!Accept) return;
  Accept = false;
  if (!fPrimaryDistSecs || !Row) return;
  const QString board = table::AsString(Row, QStringLiteral("BOARDID"));
  table::TVyxViewRecords* rows = fPrimaryDistSecs->Records();
  for (int i = 0; i < rows->Count() && !Accept; ++i)
    Accept = table::AsString(rows->GetItem(i), QStringLiteral("SECBOARD")) == board;
}

// ---- TdlgTransPrimaryDistA ----

TdlgTransPrimaryDistA::TdlgTransPrimaryDistA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransPrimaryDistA(Args, pdUniversal) {}

TdlgTransPrimaryDistA::TdlgTransPrimaryDistA(const transactions::TTransactionDialogArgs& Args, TPrimaryDistKind Kind)
    : TdlgBaseHBBuySell(Args), fKind(Kind) {
  setObjectName(QStringLiteral("dlgTransPrimaryDistA"));
  SetCaption(QStringLiteral("Primary Dist. Order"));
  // Created in tab order on the tabs' panel, then below the tabs.
  frmMember = new elements::TfrmTransElemMember(BuySell);  // owned by the tab control, as the frames below
  frmMember->setObjectName(QStringLiteral("frmMember"));
  frmSec = new TfrmTransElemSecPrimaryDist(BuySell);
  frmSec->setObjectName(QStringLiteral("frmSec"));
  MktLimitType = new QWidget(BuySell);
  MktLimitType->setObjectName(QStringLiteral("MktLimitType"));
  rbLimit = new QRadioButton(QStringLiteral("Competitive (limit)"), MktLimitType);  // owned by the panel
  rbLimit->setObjectName(QStringLiteral("rbLimit"));
  rbLimit->setGeometry(0, 0, 200, 20);
  rbLimit->setChecked(true);
  rbMarket = new QRadioButton(QStringLiteral("Non-competitive (market)"), MktLimitType);  // owned by the panel
  rbMarket->setObjectName(QStringLiteral("rbMarket"));
  rbMarket->setGeometry(0, 22, 200, 20);
  MktLimitType->resize(204, 44);
  frmPrice = new transactions::TfrmTransElemPriceA(BuySell);
  frmPrice->setObjectName(QStringLiteral("frmPrice"));
  frmYield = new transactions::TfrmTransElemYield(BuySell);
  frmYield->setObjectName(QStringLiteral("frmYield"));
  frmQty = new transactions::TfrmTransElemQtyA(BuySell);
  frmQty->setObjectName(QStringLiteral("frmQty"));
  frmOrderValue = new transactions::TfrmTransElemOrderValue(BuySell);
  frmOrderValue->setObjectName(QStringLiteral("frmOrderValue"));
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);  // owned by the dialog, as the frames below
  frmTrdAcc->setObjectName(QStringLiteral("frmTrdAcc"));
  frmTrdAccFirm = new elements::TfrmTransElemFirm(this);
  frmTrdAccFirm->setObjectName(QStringLiteral("frmTrdAccFirm"));
  frmRmCheck = new elements::TfrmTransElemRmCheck(this);
  frmRmCheck->setObjectName(QStringLiteral("frmRmCheck"));

  connect(rbLimit, &QRadioButton::clicked, this, [this] { rbLimitClick(); });
  connect(rbMarket, &QRadioButton::clicked, this, [this] { rbLimitClick(); });
}

TdlgTransPrimaryDistA::~TdlgTransPrimaryDistA() = default;

bool TdlgTransPrimaryDistA::IsAdministratorUser() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

QString TdlgTransPrimaryDistA::DefaultTransName() {
  return IsAdministratorUser() ? QStringLiteral("OPR_AUCTION_ORDER") : QStringLiteral("AUCTION_ORDER");
}

void TdlgTransPrimaryDistA::PlaceFrames() {
  constexpr int kLeft = 8, kTop = 34, kGap = 4;
  int y = kTop;
  for (QWidget* frame : std::initializer_list<QWidget*>{frmMember, frmSec, frmPrice, frmYield, frmQty,
                                                         frmOrderValue}) {
    if (frame->isHidden()) continue;
    frame->move(kLeft, y);
    y += frame->height() + kGap;
  }
  const int panelRight = kLeft + frmSec->width() + 8;
  MktLimitType->move(panelRight, frmSec->y() + 2);
  int width = 8;
  for (QWidget* frame : std::initializer_list<QWidget*>{frmMember, frmSec, frmPrice, frmYield, frmQty,
                                                         frmOrderValue})
    if (!frame->isHidden()) width = std::max(width, frame->x() + frame->width() + 8);
  if (!MktLimitType->isHidden()) width = std::max(width, MktLimitType->x() + MktLimitType->width() + 8);
  width = std::max(width, 8 + frmTrdAcc->width() + 8 + frmTrdAccFirm->width());
  const int tabs = y + 4;
  BuySell->setGeometry(8, 8, width, tabs);
  BuySellTabs->setGeometry(0, 0, width, 26);
  BuySellPanel->setGeometry(0, 26, width, tabs - 26);
  BuySellPanel->lower();
  int below = 8 + tabs + 6;
  frmTrdAcc->move(8, below);
  frmTrdAccFirm->move(8 + width - frmTrdAccFirm->width(), below);
  below += std::max(frmTrdAcc->height(), frmTrdAccFirm->height()) + 10;
  Ok()->move(8, below);
  frmRmCheck->move(8 + Ok()->width() + 12, below);
  Again->move(8 + width / 2 + 40, below);
  Cancel()->move(8 + width - Cancel()->width(), below);
  resize(width + 16, below + Ok()->height() + 12);
  RepeatLink->move(BuySell->geometry().right() + 1 - RepeatLink->width(), 10);
  RepeatLink->raise();
}

void TdlgTransPrimaryDistA::FormCreate() {
  // 1. The administrators' transaction for an administrator.
  SetTransactionName(DefaultTransName());
  // 2. Boards that take orders, securities in primary distribution.
  frmSec->OrderMethods().Add(kOrders, foundation::mmAnyBitSet);
  table::TVyxTable* boards = Store() ? Store()->Tables()->FindTable(QStringLiteral("BOARDS")) : nullptr;
  // Not every trading system marks its boards; the security frame then finds
  // the boards by their securities alone.
  if (boards && boards->Columns()->Find(kPrimaryDist)) frmSec->BoardsFilter()->Put(kPrimaryDist, Variant(kYes));
  frmSec->SecurityFilter()->Put(kPrimaryDist, Variant(kYes));
  // 3. The frames an order kind does not use are gone.
  auto drop = [](transactions::TfrmBaseTransaction* Frame) {
    Frame->setVisible(false);
    Frame->SetEnabled(false);
    Frame->SetRequireValue(transactions::rvAny);
  };
  switch (fKind) {
    case pdNonCompetitive:
      drop(frmPrice);
      drop(frmYield);
      drop(frmQty);
      SetHelpContext(kHelpNonCompetitive);
      break;
    case pdCompetitive:
      drop(frmOrderValue);
      SetHelpContext(kHelpCompetitive);
      break;
    case pdAgent:
      drop(frmOrderValue);
      frmQty->SetRequireValue(transactions::rvAny);
      SetHelpContext(kHelpAgent);
      break;
    case pdUniversal: frmQty->SetRequireValue(transactions::rvAny); break;
  }
  // 4. Only the universal dialog offers the choice.
  MktLimitType->setVisible(fKind == pdUniversal);
  // 5. The account's firm, cleared by the user's firm.
  frmTrdAccFirm->SetFirmIDName(QStringLiteral("TRDACCFIRMID"));
  if (Manager()) frmTrdAccFirm->SetClearingFirmID(Manager()->FirmID());
  // 6. A federal-treasury firm sells only, unless it answers a counterparty.
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit && IsRosKazna()) {
    for (int i = BuySellTabs->count() - 1; i >= 0; --i) {
      const transactions::TBuySellTab* tab = GetBuySellTab(i);
      if (tab && tab->BuySellCode() == u'B') BuySellTabs->removeTab(i);
    }
  }
  // 7. The frames initialise.
  TdlgBaseHBBuySell::FormCreate();
  if (fKind == pdUniversal) rbLimitClick();
  PlaceFrames();
  UpdateActions();
}

void TdlgTransPrimaryDistA::rbLimitClick() {
  const bool limit = rbLimit->isChecked();
  frmPrice->SetEnabled(limit);
  frmYield->SetEnabled(limit);
  frmQty->SetEnabled(limit);
  frmOrderValue->SetEnabled(!limit);
}

void TdlgTransPrimaryDistA::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  // The choice sits on the coloured panel: its buttons take the new colour.
  for (QRadioButton* button : {rbLimit, rbMarket}) {
    button->setPalette(BuySellPanel->palette());
    button->update();
  }
}

void TdlgTransPrimaryDistA::DisplayParams(TVyxParams* Params) {
  if (!MktLimitType->isHidden()) {
    const bool market = Params && Params->Find(frmOrderValue->ParamName().isEmpty() ? kOrderValue
                                                                                     : frmOrderValue->ParamName());
    (market ? rbMarket : rbLimit)->setChecked(true);
    rbLimitClick();
  }
  TdlgBaseHBBuySell::DisplayParams(Params);
}

void TdlgTransPrimaryDistA::GatherParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  controls::TZarelNumberEdit* value = frmOrderValue->edOrderValue;
  const bool market = value->isEnabled() && value->Valid() && !value->text().trimmed().isEmpty();
  Params->Put(kMktLimit, QString::fromLatin1(market ? "M" : "L"))->SetVisible(false);
  if (!Params->Find(kPriceYieldEnterType)) Params->Put(kPriceYieldEnterType, QStringLiteral("P"))->SetVisible(!market);
}

void TdlgTransPrimaryDistA::BeforeExecute(TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  // An amount order never goes with a price or lots, a limit order never with an amount.
  if (rtl::VarToStr(Params->Get(kMktLimit)) != QLatin1String("M")) {
    Params->Delete(kOrderValue);
  } else {
    for (const char* name : {"PRICE", "YIELD", "QUANTITY"}) Params->Delete(QString::fromLatin1(name));
  }
  for (const char* name : {"PRICE", "QUANTITY"}) {
    const QString field = QString::fromLatin1(name);
    if (!Params->Find(field)) Params->Add(field, Variant(int32_t(0)))->SetVisible(false);
  }
}

void TdlgTransPrimaryDistA::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  if (!ControlsInitialized()) return;
  if (Control && Control == frmMember->lcFirm) {
    QString firm = rtl::VarToStr(frmMember->lcFirm->KeyValue());
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    frmTrdAccFirm->SetClearingFirmID(firm);
    frmTrdAccFirm->SetFirmID(firm);
  }
  if (Control && Control == frmTrdAccFirm->lcFirm) frmTrdAcc->SetFirmID(frmTrdAccFirm->FirmID());
}

QString TdlgTransPrimaryDistA::ConfirmPrompt() {
  switch (fKind) {
    case pdCompetitive: return foundation::ConstText(QStringLiteral("ConfirmPrimaryCmpt"));
    case pdNonCompetitive: return foundation::ConstText(QStringLiteral("ConfirmPrimaryNCmpt"));
    case pdAgent: return foundation::ConstText(QStringLiteral("ConfirmPrimaryAgent"));
    case pdUniversal: break;
  }
  return foundation::ConstText(QStringLiteral("ConfirmPrimary"));
}

// ---- The fixed kinds ----

TdlgTransPrimaryDistCompetitiveA::TdlgTransPrimaryDistCompetitiveA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransPrimaryDistA(Args, pdCompetitive) {
  setObjectName(QStringLiteral("dlgTransPrimaryDistCompetitiveA"));
}

TdlgTransPrimaryDistNonCompetitiveA::TdlgTransPrimaryDistNonCompetitiveA(
    const transactions::TTransactionDialogArgs& Args)
    : TdlgTransPrimaryDistA(Args, pdNonCompetitive) {
  setObjectName(QStringLiteral("dlgTransPrimaryDistNonCompetitiveA"));
}

void TdlgTransPrimaryDistNonCompetitiveA::DisplayParams(TVyxParams* Params) {
  if (Params)
    for (const char* name : {"PRICE", "PRICEYIELDENTERTYPE", "QUANTITY"}) Params->Delete(QString::fromLatin1(name));
  TdlgTransPrimaryDistA::DisplayParams(Params);
}

TdlgTransPrimaryDistAgentA::TdlgTransPrimaryDistAgentA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransPrimaryDistA(Args, pdAgent) {
  setObjectName(QStringLiteral("dlgTransPrimaryDistAgentA"));
}

TdlgTransPrimaryDistAgentA::~TdlgTransPrimaryDistAgentA() = default;

void TdlgTransPrimaryDistAgentA::FormCreate() {
  if (IsAdministratorUser()) {
    TUnderWritersTable::GetAgentList(fAgents, true);
    frmMember->FirmAccept = [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
      Accept = Accept && std::binary_search(fAgents.cbegin(), fAgents.cend(), table::AsString(Row, kFirmID));
    };
  }
  frmSec->SecurityAccept =
      rtl::MakeDelegate<TdlgTransPrimaryDistAgentA>(this, &TdlgTransPrimaryDistAgentA::AcceptSecurity);
  TdlgTransPrimaryDistA::FormCreate();
}

QString TdlgTransPrimaryDistAgentA::AgentFirm() const {
  if (IsAdministratorUser()) return rtl::VarToStr(frmMember->lcFirm->KeyValue());
  return Manager() ? Manager()->FirmID() : QString();
}

void TdlgTransPrimaryDistAgentA::AcceptSecurity(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  const QString firm = AgentFirm();
  Accept = Accept && (firm.isEmpty() || TUnderWritersTable::IsAgent(Row, firm, true));
}

void TdlgTransPrimaryDistAgentA::DisplayParams(TVyxParams* Params) {
  if (Params) Params->Delete(kOrderValue);
  TdlgTransPrimaryDistA::DisplayParams(Params);
}

void TdlgTransPrimaryDistAgentA::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgTransPrimaryDistA::FrameChanged(Frame, Control);
  if (!ControlsInitialized() || !Control || Control != frmTrdAccFirm->lcFirm) return;
  frmSec->UpdateSecurityFilter();
  table::TVyxView* secs = frmSec->lcSec->ListSource();
  if (secs && secs->Records()->Count() == 1)
    frmSec->lcSec->SetKeyValue(table::AsString(secs->Records()->GetItem(0), QStringLiteral("SECCODE")));
}

void TdlgTransPrimaryDistAgentA::SecurityChanged(TVyxRecord* SecRow) {
  TdlgTransPrimaryDistA::SecurityChanged(SecRow);
  if (!IsAdministratorUser() || !SecRow) return;
  // A member already chosen that places the security stays: the security's
  // first agent would otherwise take the place of every other underwriter.
  const QString member = rtl::VarToStr(frmMember->lcFirm->KeyValue());
  if (!member.isEmpty() && TUnderWritersTable::IsAgent(SecRow, member, true)) return;
  const Variant agent = TUnderWritersTable::GetAgent(SecRow, true);
  if (!agent.IsNull()) frmMember->lcFirm->SetKeyValue(agent);
}

// ---- Registration ----

void RegisterPrimaryDistDialogs() {
  // Asked again at every start-up: a stand-in registered under a name and
  // withdrawn later leaves the name free.
  auto once = [](const char* Name, auto Register) {
    if (!transactions::FindTransactionDialogClass(QLatin1String(Name))) Register(QLatin1String(Name));
  };
  once(TdlgTransPrimaryDistA::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransPrimaryDistA>(Name); });
  once(TdlgTransPrimaryDistCompetitiveA::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransPrimaryDistCompetitiveA>(Name); });
  once(TdlgTransPrimaryDistNonCompetitiveA::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransPrimaryDistNonCompetitiveA>(Name); });
  once(TdlgTransPrimaryDistAgentA::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransPrimaryDistAgentA>(Name); });
}


}  // namespace edition
