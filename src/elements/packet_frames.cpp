#include "elements/packet_frames.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/time_frames.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/translator.h"
#include "marketdata/import/text_import.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/packet_texts.h"

namespace elements {

namespace {

bool NullLimitCell(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Shared by every firm-limit page of the run, as the user expects the order
// he chose to survive closing the packet dialog.
QString& SetLimit1SortOrder() {
  static QString order;
  return order;
}

}  // namespace

// ---- TdlgTransSetFirmLimitExternal ----

TdlgTransSetFirmLimitExternal::TdlgTransSetFirmLimitExternal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgTransSetFirmLimitExternal"));
  SetCaption(QStringLiteral("Set External Firm Limit by Money"));
  Firm = new QLabel(QStringLiteral("Firm:"), this);
  Firm->setObjectName(QStringLiteral("Firm"));
  edFirm = new QLineEdit(this);
  edFirm->setObjectName(QStringLiteral("edFirm"));
  edFirm->setReadOnly(true);
  Firm->setBuddy(edFirm);
  frmFirm = new TfrmTransElemFirm(this);
  frmBankAccId = new TfrmTransElemBankAccId(this);
  Limit = new TfrmTransElemSetLimit(this);
  Limit->setObjectName(QStringLiteral("Limit"));
  Limit->Limit->setText(QStringLiteral("Internal limit:"));
  for (QWidget* frame : std::initializer_list<QWidget*>{frmFirm, frmBankAccId, Limit})
    frame->setMinimumSize(frame->size());
  auto* firmRow = new QHBoxLayout;
  firmRow->addWidget(Firm);
  firmRow->addWidget(edFirm, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(firmRow);
  layout->addWidget(frmFirm);
  layout->addWidget(frmBankAccId);
  layout->addWidget(Limit);
  layout->addStretch();
  layout->addLayout(buttons);
}

TdlgTransSetFirmLimitExternal::~TdlgTransSetFirmLimitExternal() = default;

void TdlgTransSetFirmLimitExternal::FormCreate() {
  const bool packet = Mode() == transactions::dmPacket;
  Firm->setVisible(!packet);
  edFirm->setVisible(!packet);
  frmFirm->setVisible(packet);
  TdlgBaseHB::FormCreate();
  Limit->SetExternalLimit(true);
  Limit->SetSetLimitName(QStringLiteral("LIMIT1SET"));
  const table::TVyxMarketTypes markets = Manager() ? Manager()->MarketType() : table::TVyxMarketTypes();
  if (markets.Contains(table::mktEquities) || markets.Contains(table::mktCurrency) ||
      markets.Contains(table::mktClearing))
    Limit->SetFormat(controls::nefFixed);
}

QString TdlgTransSetFirmLimitExternal::ConfirmPrompt() {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("ConfirmSetLimit1"),
                                            QStringLiteral("change firm external limit by money"));
}

void TdlgTransSetFirmLimitExternal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  QFont bold = edFirm->font();
  bold.setBold(true);
  edFirm->setFont(bold);
  if (Mode() == transactions::dmPacket) return;
  fFirmId = ParamText(Params, QStringLiteral("FIRMID"));
  QString shown = fFirmId;
  const foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  if (profile && profile->NamesInsteadOfIds) {
    table::TVyxTable* positions = Store()->Tables()->FindTable(QStringLiteral("POSITIONS"));
    table::TVyxColumn* firm = positions ? positions->Columns()->Find(QStringLiteral("FIRMID")) : nullptr;
    if (firm && firm->IsLookupKey()) {
      const rtl::Variant name = firm->LookupValue(fFirmId);
      if (!IsBlank(name)) shown = name.ToString();
    }
  }
  edFirm->setText(shown);
}

void TdlgTransSetFirmLimitExternal::GatherParams(table::TVyxParams* Params) {
  if (Mode() != transactions::dmPacket) Params->Put(QStringLiteral("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
}

bool TdlgTransSetFirmLimitExternal::AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) {
  if (Frame == frmFirm && Mode() != transactions::dmPacket) return false;
  return TdlgBaseHB::AcceptsNotification(Frame, Code);
}

void TdlgTransSetFirmLimitExternal::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  Limit->edExtLimit->setFocus();
}

void RegisterSetFirmLimitDialog() {
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgTransSetFirmLimitExternal>(
        QString::fromLatin1(TdlgTransSetFirmLimitExternal::kClassName));
    return true;
  }();
  (void)registered;
}

// ---- Packet pages ----

void TfrmSendMessagePacket::ParamsToRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::ParamsToRecord(Params, Row);
  CheckImportRecord(Row);
}

void TfrmSendMessagePacket::GetExportColumns(QStringList& List) {
  TfrmBaseOrderPacket::GetExportColumns(List);
  List.removeAll(QStringLiteral("TOALL"));
  List.removeAll(QStringLiteral("TOALL.TEXT"));
}

void TfrmSendMessagePacket::CheckImportRecord(table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::CheckImportRecord(Row);
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  table::TVyxColumn* toAll = columns->Find(QStringLiteral("TOALL"));
  if (!toAll) return;
  bool addressed = false;
  for (const char* name : {"USERIDTO", "FIRMIDTO", "EXCHANGE"})
    if (table::TVyxColumn* column = columns->Find(QLatin1String(name)))
      addressed = addressed || !RowText(Row, column).trimmed().isEmpty();
  Row->SetDataC(toAll, addressed ? QStringLiteral("N") : QStringLiteral("Y"));
}

TfrmSetLimit1Packet::~TfrmSetLimit1Packet() {
  if (table::TVyxView* view = Grid() ? Grid()->View() : nullptr)
    SetLimit1SortOrder() = view->OrderBy();
}

void TfrmSetLimit1Packet::SetupGrid(table::TVyxTable* aTable) {
  table::TVyxTableColumnList* columns = aTable->Columns();
  cLimit1 = columns->Find(QStringLiteral("LIMIT1"));
  cLimit1Set = columns->Find(QStringLiteral("LIMIT1SET"));
  cAllowBreach = columns->Find(QStringLiteral("ALLOWBREACH"));
  fLimitColumns.clear();
  for (const char* name : {"FIRMID", "CURRCODE", "TAG", "BANKACCID", "LIMIT1"})
    if (table::TVyxColumn* column = columns->Find(QLatin1String(name))) fLimitColumns.push_back(column);
  TfrmBaseOrderPacket::SetupGrid(aTable);
}

QString TfrmSetLimit1Packet::GetSortOrder() {
  if (!SetLimit1SortOrder().isEmpty()) return SetLimit1SortOrder();
  return cLimit1 ? cLimit1->Name() + QStringLiteral(" desc") : QString();
}

controls::TDrunColumnOptions TfrmSetLimit1Packet::ColumnOptions() {
  controls::TDrunColumnOptions options = TfrmBaseOrderPacket::ColumnOptions();
  options.Include(controls::dcoClickable);
  return options;
}

marketdata::TVyxImportOptions TfrmSetLimit1Packet::ImportFlags() {
  marketdata::TVyxImportOptions options = TfrmBaseOrderPacket::ImportFlags();
  options.Include(marketdata::ioIgnoreWrongColumns);
  return options;
}

void TfrmSetLimit1Packet::CheckImportRecord(table::TVyxRecord* Row) {
  for (table::TVyxColumn* flag : {cLimit1Set, cAllowBreach})
    if (flag && NullLimitCell(Row->GetDataC(flag))) Row->SetDataC(flag, QStringLiteral("Y"));
  TfrmBaseOrderPacket::CheckImportRecord(Row);
  for (table::TVyxColumn* column : fLimitColumns)
    if (RowText(Row, column).trimmed().isEmpty())
      throw marketdata::EImportLineError(
          rtl::Format(transactions::detail::CatalogueText(transactions::detail::kImportMissingCol),
                      column->DisplayLabel()));
}

QString TfrmSetLimit1Packet::RememberedSortOrder() { return SetLimit1SortOrder(); }

void TfrmSetLimit1Packet::ForgetSortOrder() { SetLimit1SortOrder().clear(); }

}  // namespace elements
