/*
 * Shows and collects the instrument part of a transaction dialog. Two frames derive from the
 * security frame and rewrite their settlement text whenever the dialog reports another security;
 * the composed line also follows the settlement code frame and the settings. The third frame fills
 * four lookups with views it selects from the dialog's store, narrows the securities by the chosen
 * board on request, and passes the keys to and from the parameter list. InitializeControls has to
 * run first, since it reads the prompts of the composed line and creates the views;
 * FinalizeControls lets the views go again.
 */
#include "elements/instrument_frames.h"

#include <QLabel>
#include <QLineEdit>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/frame_helpers.h"
#include "foundation/application/main_window_services.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/settle_code_frame.h"

namespace elements {

namespace {

// What a column's value shows the user: its enumeration's or lookup's text,
// else the value itself.
QString DisplayText(table::TVyxRecord* Row, const QString& Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Name) : nullptr;
  if (column == nullptr || Row->GetIsNullC(column)) return QString();
  const rtl::Variant value = Row->GetDataC(column);
  const rtl::Variant shown = column->LookupValue(value);
  // A value the column's lookup has no text for is shown raw rather than as nothing.
  return IsBlank(shown) ? value.ToString() : shown.ToString();
}

void Append(QString& Line, const QString& Part) {
  // The separator goes in only after existing text, so whichever part happens to come first has no
  // leading comma.
  if (!Line.isEmpty()) Line += QStringLiteral(", ");
  Line += Part;
}

}  // namespace

// ---- TfrmTransElemSecSettl ----

TfrmTransElemSecSettl::TfrmTransElemSecSettl(QWidget* Parent) : TfrmTransElemSec(Parent) {
  setObjectName(QStringLiteral("frmTransElemSecSettl"));
  resize(270, 77);
  SettleCode = AddFrameLabel(this, "SettleCode", QStringLiteral("Settlement code:"), {0, 57, 78, 16});
  // 32767 is the length QLineEdit starts with, so this sets no real limit.
  edSettlecode = AddFrameEdit(this, "edSettlecode", 32767, {82, 54, 60, 21});
  edSettlecode->setReadOnly(true);
  edSettlecode->setEnabled(false);
}

TfrmTransElemSecSettl::~TfrmTransElemSecSettl() = default;

void TfrmTransElemSecSettl::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemSec::SecurityChanged(SecRow, OrderMethods);
  // A null SecRow gives empty text, so losing the security also clears the code of the previous
  // one.
  edSettlecode->setText(RowText(SecRow, QStringLiteral("SETTLECODE")));
}

// ---- TfrmTransElemSecSettlA ----

TfrmTransElemSecSettlA::TfrmTransElemSecSettlA(QWidget* Parent) : TfrmTransElemSec(Parent) {
  setObjectName(QStringLiteral("frmTransElemSecSettlA"));
  resize(270, 72);
  // This text is a template, not something to display: InitializeControls cuts it at the commas
  // into prompts. A translation has to keep the order of the parts and must not put a comma inside
  // one, or the later prompts shift by one place.
  SettleCode = AddFrameLabel(this, "SettleCode", QStringLiteral("Face value: %s, Settle code: %s, Settle currency: %s"),
                             {0, 54, 270, 16});
  SettleCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TfrmTransElemSecSettlA::~TfrmTransElemSecSettlA() = default;

void TfrmTransElemSecSettlA::PropertyChanged() {
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  // Before the controls are initialized the prompts have not been read, so a property set that
  // early is just stored and takes effect at the next update.
  if (dialog && dialog->ControlsInitialized()) UpdateInfo();
}

void TfrmTransElemSecSettlA::SetShowSettleCode(bool Value) {
  if (Value == fShowSettleCode) return;
  fShowSettleCode = Value;
  PropertyChanged();
}

void TfrmTransElemSecSettlA::SetShowCurrencyID(bool Value) {
  if (Value == fShowCurrencyID) return;
  fShowCurrencyID = Value;
  PropertyChanged();
}

void TfrmTransElemSecSettlA::SetShowRemarks(bool Value) {
  if (Value == fShowRemarks) return;
  fShowRemarks = Value;
  PropertyChanged();
}

void TfrmTransElemSecSettlA::InitializeColors() {
  TfrmTransElemSec::InitializeColors();
  QPalette palette = SettleCode->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  SettleCode->setPalette(palette);
}

void TfrmTransElemSecSettlA::InitializeControls() {
  TfrmTransElemSec::InitializeControls();
  // The translated text carries the prompts; a translation may add a fourth
  // for the remarks.
  const QStringList parts = SettleCode->text().split(u',');
  QString* prompts[] = {&fFaceValuePrompt, &fSettleCodePrompt, &fCurrencyIDPrompt, &fRemarksPrompt};
  // The designed text gives three parts, trimmed of the blank after each comma. The fourth prompt
  // then becomes empty, and UpdateInfo shows the remarks without a prompt.
  for (int i = 0; i < 4; ++i) *prompts[i] = i < parts.size() ? parts[i].trimmed() : QString();
  // Done after the split, so the raw "%s" marks do not stay on screen until the first security
  // arrives.
  SettleCode->clear();
  // The member is tested for null wherever it is used, so a dialog without a settlement code frame
  // is served too.
  Dialog()->FindFrame(fSettleCodeFrame);
}

void TfrmTransElemSecSettlA::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemSec::FrameChanged(Frame, Control);
  // The test of Frame itself matters: without it a null Frame would equal a null fSettleCodeFrame
  // and pass as a change of that frame.
  if (Frame && Frame == fSettleCodeFrame) UpdateInfo();
}

void TfrmTransElemSecSettlA::SettingsChanged() {
  TfrmTransElemSec::SettingsChanged();
  UpdateInfo();
}

void TfrmTransElemSecSettlA::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemSec::SecurityChanged(SecRow, OrderMethods);
  UpdateInfo();
}

void TfrmTransElemSecSettlA::SecurityModified() {
  TfrmTransElemSec::SecurityModified();
  // A change within the same security rebuilds the line only when remarks are shown; the other
  // parts wait for SecurityChanged or SettingsChanged.
  if (fShowRemarks && Dialog()->ControlsInitialized()) UpdateInfo();
}

// Builds the line anew from the dialog's current security, in the fixed order face value,
// settlement code, currency, remarks. Parts that do not apply are left out together with their
// prompts. It reads the current state on each call, so callers need not say what changed.
void TfrmTransElemSecSettlA::UpdateInfo() {
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* sec = dialog->CurrentSecRow();
  if (sec == nullptr) {
    SettleCode->clear();
    return;
  }
  // A row chosen in the settlement code frame takes precedence over the code the dialog would use
  // by itself.
  table::TVyxRecord* chosen = fSettleCodeFrame ? fSettleCodeFrame->lcSettleCode->CurrentRow() : nullptr;
  const QString code = chosen ? RowText(chosen, QStringLiteral("SETTLECODE")) : CurrentSettleCode();
  QString line;
  // A security whose QUOTEBASIS is "F" shows its face value even with ShowNominal off.
  if (ShowNominal || RowText(sec, QStringLiteral("QUOTEBASIS")) == QLatin1String("F")) {
    marketdata::TZarelIface* market = dialog->Market();
    marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
    // The code is passed along with the security to the calculation. Without a market or its
    // arithmetic the face value is shown as 0.
    const double face = math ? math->GetFaceValueAndAccruedInt(sec, false, 0, code, 0).FaceValue : 0;
    // The format groups thousands and writes up to nine decimals without trailing zeros, so
    // 1000.50 ends in a single 5 after the decimal separator.
    const QString faceText = rtl::FormatFloat(QStringLiteral(",0.#########"), face) + u' ' +
                             DisplayText(sec, QStringLiteral("FACEUNIT"));
    line = rtl::Format(fFaceValuePrompt, faceText);
  }
  // One shared bit is enough to hide the code. Order methods 0x4 give 0x4 & 0x10310404 = 0x4, so
  // the code is left out unless fShowSettleCode forces it; methods 0x1 give 0, so it is shown.
  if (fShowSettleCode || (dialog->CurrentOrderMethods() & kOwnSettleCodeMethods) == 0)
    Append(line, rtl::Format(fSettleCodePrompt, code));
  if (fShowCurrencyID) Append(line, rtl::Format(fCurrencyIDPrompt, DisplayText(sec, QStringLiteral("CURRENCYID"))));
  if (fShowRemarks) {
    const QString remarks = RowText(sec, QStringLiteral("REMARKS"));
    // Empty remarks add nothing, not even the prompt.
    if (!remarks.isEmpty()) Append(line, fRemarksPrompt.isEmpty() ? remarks : rtl::Format(fRemarksPrompt, remarks));
  }
  SettleCode->setText(line);
}

// ---- TfrmTransElemMBISec ----

namespace {

// The distance between rows. The lookups start at 0, 27, 54 and 81, each label 3 lower, and the
// last lookup ends at 102 within the frame's height of 105.
constexpr int kRowStep = 27;

}  // namespace

TfrmTransElemMBISec::TfrmTransElemMBISec(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemMBISec"));
  resize(320, 105);
  Market = AddFrameLabel(this, "Market", QStringLiteral("Market:"), {0, 3, 110, 16});
  lcMarket = AddFrameLookup(this, "lcMarket", QStringLiteral("MARKETID"), QStringLiteral("MARKETNAME;MARKETID"),
                            controls::lcsDropDownList, 0, {114, 0, 206, 21});
  Board = AddFrameLabel(this, "Board", QStringLiteral("Board:"), {0, 3 + kRowStep, 110, 16});
  lcBoard = AddFrameLookup(this, "lcBoard", QStringLiteral("BOARDID"), QStringLiteral("BOARDNAME;BOARDID"),
                           controls::lcsDropDownList, 0, {114, kRowStep, 206, 21});
  Instr = AddFrameLabel(this, "Instr", QStringLiteral("Instrument group:"), {0, 3 + 2 * kRowStep, 110, 16});
  lcInstr = AddFrameLookup(this, "lcInstr", QStringLiteral("INSTRID"), QStringLiteral("INSTRNAME;INSTRID"),
                           controls::lcsDropDownList, 0, {114, 2 * kRowStep, 206, 21});
  Sec = AddFrameLabel(this, "Sec", QStringLiteral("Security:"), {0, 3 + 3 * kRowStep, 110, 16});
  lcSec = AddFrameLookup(this, "lcSec", QStringLiteral("SECCODE"), QStringLiteral("SHORTNAME;SECCODE"),
                         controls::lcsDropDownList, 0, {114, 3 * kRowStep, 206, 21});
  const std::pair<QLabel*, controls::TVyxLookupCombo*> rows[] = {
      {Market, lcMarket}, {Board, lcBoard}, {Instr, lcInstr}, {Sec, lcSec}};
  for (const auto& [label, lookup] : rows) {
    label->setBuddy(lookup);
    lookup->SetSortable(true);
  }
  // The board has its own handler because its change may also have to filter the securities again;
  // the other three just report to the dialog.
  lcBoard->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcBoardChange(); };
  for (controls::TVyxLookupCombo* lookup : {lcMarket, lcInstr, lcSec})
    lookup->OnChange = [this, lookup](controls::TCustomVyxLookupCombo*) {
      if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lookup);
    };
}

TfrmTransElemMBISec::~TfrmTransElemMBISec() = default;

void TfrmTransElemMBISec::SetSecBoardFilter(bool Value) {
  if (Value == fSecBoardFilter) return;
  fSecBoardFilter = Value;
  // Refreshing runs FilterSecurityOnBoard over the rows again. Before InitializeControls there is
  // no view yet, and the flag is simply read when one is selected.
  if (fSecs) fSecs->Refresh();
}

void TfrmTransElemMBISec::Show(controls::TVyxLookupCombo* Lookup, table::TVyxView* View) {
  Lookup->SetListSource(View);
  Lookup->SetDropDownCount(DropDownCount(ViewCount(View)));
}

int TfrmTransElemMBISec::RemoveRow(QLabel* Label, controls::TVyxLookupCombo* Lookup, int Step) {
  Lookup->setEnabled(false);
  Lookup->hide();
  Label->hide();
  // Everything lower than this is moved. The label of the removed row sits 3 lower than its lookup
  // and moves as well, which does not show because it is hidden.
  const int top = Lookup->y();
  // Direct children only: the parts inside a lookup are placed relative to it and travel with it.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control->y() > top) control->move(control->x(), control->y() - Step);
  return Step;
}

// Decides which rows the installation can offer, loads the tables, selects the views and finally
// takes out the unused rows. Loading comes before the views because DialogTable throws for a table
// the store does not have.
void TfrmTransElemMBISec::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  foundation::IMainWindowServices* main = foundation::MainWindowServices();
  marketdata::TZarelIface* market = dialog->Market();
  table::TVyxStore* store = dialog->Store();
  const table::TVyxMarketTypes types = market ? market->MarketType() : table::TVyxMarketTypes();
  const auto has = [store](const char* Name) {
    return store && store->Tables()->FindTable(QString::fromLatin1(Name)) != nullptr;
  };
  // A market without the table of a row cannot offer it either.
  const bool useMarkets = !(main && main->GUIBehaviour().Contains(foundation::ibNoMarkets)) && has("MARKETS");
  const bool useInstruments = !types.Contains(table::mktAuction) && has("INSTRUMENTS");

  marketdata::IIvraFacade* facade = dialog->Manager();
  if (facade == nullptr) facade = marketdata::IvraFacade();
  if (facade) {
    const table::TVyxParams none;
    for (const char* name : {"MARKETS", "BOARDS", "INSTRUMENTS", "SECUNIQ"}) {
      const QString table = QString::fromLatin1(name);
      // Tables of rows that will be taken out are not requested at all.
      if ((table == QLatin1String("MARKETS") && !useMarkets) || (table == QLatin1String("INSTRUMENTS") && !useInstruments))
        continue;
      facade->LoadTable(table, &none, true, {}, marketdata::tltLoad, 0);
    }
  }
  // Stays null without a market; FilterSecurityOnBoard then accepts every row.
  fSecurities = market ? market->Securities() : nullptr;

  QString criterion;
  QString marketId;
  // When MarketIdOf fails, the criterion stays empty and the tables are listed whole.
  if (transactions::MarketIdOf(dialog->GetMarketType(), marketId))
    criterion = rtl::Format(QStringLiteral("(%s='%s')"), QStringLiteral("SYS_MARKETID"), marketId);
  // Not every table carries the market column (the configuration adds it to
  // BOARDS only): a filter naming a missing column fails the dialog's
  // creation, so a table without it is listed whole.
  const auto criterionOf = [&criterion](table::TVyxTable* Table) {
    return Table->Columns()->Find(QStringLiteral("SYS_MARKETID")) ? criterion : QString();
  };
  if (useInstruments) {
    QString instrFilter;
    // The two filters are opposites: type 'Z' is kept out of the one market and is all the other
    // lists. Other market types get no filter.
    if (dialog->GetMarketType() == table::mktGko) instrFilter = QStringLiteral("INSTRTYPE<>'Z'");
    if (dialog->GetMarketType() == table::mktDeposits) instrFilter = QStringLiteral("INSTRTYPE='Z'");
    fInstruments.reset(DialogTable(dialog, "INSTRUMENTS")->Select(QStringLiteral("INSTRNAME"), instrFilter));
    Show(lcInstr, fInstruments.get());
  }
  if (useMarkets) {
    table::TVyxTable* markets = DialogTable(dialog, "MARKETS");
    // Markets without a name are left out. With a market column in the table and id X the filter
    // reads "(MARKETNAME <> '') and (SYS_MARKETID='X')".
    QString marketFilter = QStringLiteral("(MARKETNAME <> '')");
    if (const QString own = criterionOf(markets); !own.isEmpty()) marketFilter += QStringLiteral(" and ") + own;
    fMarkets.reset(markets->Select(QStringLiteral("MARKETNAME"), marketFilter));
    Show(lcMarket, fMarkets.get());
  }
  table::TVyxTable* boards = DialogTable(dialog, "BOARDS");
  fBoards.reset(boards->Select(QStringLiteral("BOARDNAME"), criterionOf(boards)));
  Show(lcBoard, fBoards.get());
  table::TVyxTable* secUniq = DialogTable(dialog, "SECUNIQ");
  fSecs.reset(secUniq->Select(QStringLiteral("SHORTNAME"), criterionOf(secUniq),
                              rtl::MakeDelegate(this, &TfrmTransElemMBISec::FilterSecurityOnBoard)));
  Show(lcSec, fSecs.get());
  cSecCode = secUniq->Columns()->Find(QStringLiteral("SECCODE"));

  // Measured from the controls before a row goes, because removing the market row moves lcBoard.
  const int step = lcBoard->y() - lcMarket->y();
  int removed = 0;
  // With both rows gone, the instrument row first lifts the security lookup from 81 to 54; the
  // market row then lifts the board from 27 to 0 and the security to 27. The frame shrinks by 54,
  // from 105 to 51.
  if (!useInstruments) removed += RemoveRow(Instr, lcInstr, step);
  if (!useMarkets) removed += RemoveRow(Market, lcMarket, step);
  if (removed > 0) {
    resize(width(), height() - removed);
    ResizeAndAdjustRest(removed, nullptr);
  }
}

void TfrmTransElemMBISec::FilterSecurityOnBoard(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  if (!fSecBoardFilter || lcBoard->CurrentRow() == nullptr || fSecurities == nullptr) return;
  // A security passes when the market's securities hold its code on the chosen board.
  Accept = fSecurities->Find(lcBoard->KeyValue().ToString(), RowText(Row, cSecCode)) != nullptr;
}

void TfrmTransElemMBISec::lcBoardChange() {
  // The list is narrowed before the dialog hears of the change, so whatever reacts to it already
  // finds the new securities. The drop-down length follows the new row count.
  if (fSecBoardFilter && fSecs) {
    fSecs->Refresh();
    lcSec->SetDropDownCount(DropDownCount(ViewCount(fSecs.get())));
  }
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcBoard);
}

void TfrmTransElemMBISec::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  const std::pair<const char*, controls::TVyxLookupCombo*> keys[] = {
      {"MARKETID", lcMarket}, {"BOARDID", lcBoard}, {"INSTRID", lcInstr}, {"SECCODE", lcSec}};
  // A parameter that is absent leaves its lookup as it was instead of clearing it.
  for (const auto& [name, lookup] : keys)
    if (Params && Params->Find(QString::fromLatin1(name))) lookup->SetKeyValue(Params->Get(QString::fromLatin1(name)));
}

void TfrmTransElemMBISec::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const std::pair<const char*, controls::TVyxLookupCombo*> keys[] = {
      {"MARKETID", lcMarket}, {"BOARDID", lcBoard}, {"INSTRID", lcInstr}, {"SECCODE", lcSec}};
  for (const auto& [name, lookup] : keys) {
    const rtl::Variant key = lookup->KeyValue();
    // Blank keys are not written, so an unchosen lookup leaves its name untouched in Params.
    if (!IsBlank(key)) Params->Put(QString::fromLatin1(name), key);
  }
}

void TfrmTransElemMBISec::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The lookups let go of the views before the views are released; the other order would leave
  // them pointing at destroyed lists.
  for (controls::TVyxLookupCombo* lookup : {lcMarket, lcBoard, lcInstr, lcSec}) lookup->SetListSource(nullptr);
  fMarkets.reset();
  fBoards.reset();
  fInstruments.reset();
  fSecs.reset();
}

}  // namespace elements
