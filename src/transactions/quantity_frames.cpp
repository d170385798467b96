/*
 * Runs the order-entry frames for a quantity and its hidden part, including the lot-size hint, the
 * preset buttons and the running total. An edit reports its change to the dialog, and the frames'
 * FrameChanged overrides react by redrawing the hint or total, or by working out again whether the
 * edit may be used. InitializeControls has to come first, because there the frames find one
 * another through the dialog and keep the links. Lot, face value and currency are computed on
 * demand by GetSecurityProps and cached by row pointer until the security changes or is modified.
 * Values enter through DisplayParams and leave through GatherParams, with InputAccepted and
 * Validate as the checks on what was typed.
 */
#include "transactions/quantity_frames.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

#include "controls/edit/number_edit.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_texts.h"
#include "transactions/price_frames.h"

namespace transactions {

namespace {

using namespace detail;

controls::TZarelNumberEdit* AddQtyEdit(QWidget* Parent, const char* Name, const QRect& Place) {
  controls::TZarelNumberEdit* edit = AddFrameNumberEdit(Parent, Name, Place);
  edit->SetFormat(controls::nefInteger);
  edit->SetPrecision(0);
  return edit;
}

bool ThousandSeparators() { return foundation::HBSettings()->Profile()->ThousandSeparators; }

QString Thousands(table::TFixed Value) {
  return table::FixedToStrThousands(Value.Normalize(0), rtl::FormatSettings(), true);
}

// Matches exactly one of the letters B, C, F or W. The size test comes first so that at(0) is not
// read from an empty string, and a longer code such as "BC" is refused.
bool IsCurrencyInstrument(const QString& Type) {
  return Type.size() == 1 && QStringLiteral("BCFW").contains(Type.at(0));
}

// A null row or a column the table lacks gives Null, so callers can ask for optional fields
// without checking the table layout first.
rtl::Variant ValueOf(table::TVyxRecord* Row, const QString& Field) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Field) : nullptr;
  return column ? Row->GetDataC(column) : rtl::Variant::Null();
}

QString TextOf(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? QString() : Value.ToString(); }

// Goes through TFixed and rounds, so a value with a fraction still yields a whole number.
int64_t ToInt64(const rtl::Variant& Value) {
  return table::TFixed(Value).Round();
}

}  // namespace

// Elides line by line against the label's present width, so one long line does not swallow the
// next. The tooltip holds the full text only when something was cut, and is cleared otherwise.
void ShowTrimmedText(QLabel* Label, const QString& Text) {
  QString lines = Text;
  // The pair is replaced before the lone carriage return; in the other order "a\r\nb" would turn
  // into two breaks with an empty line between.
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(u'\r', u'\n');
  const QFontMetrics metrics(Label->font());
  QStringList cut = lines.split(u'\n');
  for (QString& line : cut) line = metrics.elidedText(line, Qt::ElideRight, Label->width());
  const QString shown = cut.join(u'\n');
  Label->setText(shown);
  Label->setToolTip(shown != lines ? lines : QString());
}

void ApplyQtyEditLength(controls::TZarelNumberEdit* Edit, marketdata::TZarelIface* Market) {
  // A limit of 18 marks an edit whose length has not been set yet. Another length is kept, which
  // also makes a second call do nothing after the first has set 16 or 10.
  if (Edit == nullptr || Edit->MaxLength() != 18) return;
  Edit->SetMaxLength(Market && Market->Options().Contains(marketdata::mmoBigQuantity) ? 16 : 10);
}

// ---- TfrmTransElemQtyBase ----

TfrmTransElemQtyBase::TfrmTransElemQtyBase(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fValueParamName(QStringLiteral("QUANTITY")),
      fValidationNameQty(QStringLiteral("QTY")),
      fValidationNameAmount(QStringLiteral("AMOUNT")) {
  setObjectName(QStringLiteral("frmTransElemQtyBase"));
  resize(190, 22);
  SetRequireValue(rvNotNullOrZero);
  Qty = AddFrameLabel(this, "Qty", "Quantity:", QRect(0, 3, 80, 16));
  edQty = AddQtyEdit(this, "edQty", QRect(84, 0, 106, 22));
  Qty->setBuddy(edQty);
  edQty->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edQtyChange(Sender); };
}

TfrmTransElemQtyBase::~TfrmTransElemQtyBase() = default;

// Without a market the set is empty, so Contains tests on it fail and GetSecurityProps takes its
// INSTRUMENTS path.
table::TVyxMarketTypes TfrmTransElemQtyBase::SessionMarkets() const {
  marketdata::TZarelIface* market = Dialog()->Market();
  return market ? market->MarketType() : table::TVyxMarketTypes();
}

void TfrmTransElemQtyBase::InitializeColors() { edQty->SetThousands(ThousandSeparators()); }

// The quantity gives way to the order value frame only when the two cannot be combined and that
// frame already holds a valid value. An incompatible frame that is still blank leaves the quantity
// open.
bool TfrmTransElemQtyBase::QtyBlocked() const {
  return !FrameEnabled() ||
         (fOrderValueFrame && !fOrderValueFrame->CompatibleWithQty() && fOrderValueFrame->HoldsValidValue());
}

void TfrmTransElemQtyBase::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  TdlgBaseHB* dialog = Dialog();
  const bool blocked = QtyBlocked();
  const TDialogMode mode = dialog->Mode();
  // Accepting does not allow editing by itself, and amending does so only with fQtyCanAmend; other
  // modes allow it. Where the mode says no, the order methods passed to AcceptEditable can still
  // open the edit.
  const bool modeAllows = (mode != dmAccept && mode != dmAmend) || (mode == dmAmend && fQtyCanAmend);
  SetEnabled(!blocked &&
             (modeAllows || AcceptEditable(dialog->CurrentOrderMethods(),
                                           kOmNegotiated | kOmRepoNegotiated | kOmCcpRepoNegotiated)));
  // Clearing hangs on the block and not on the mode, so a quantity that is merely locked while
  // accepting or amending stays on display. Values present during initialization are kept too.
  if (blocked && !dialog->Initializing() && ClearDisabled()) edQty->Clear();
}

void TfrmTransElemQtyBase::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  DisplayNumberParam(edQty, Params ? Params->Get(fValueParamName) : rtl::Variant(), true);
}

void TfrmTransElemQtyBase::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // Repeated after the values are shown, since QtyBlocked depends on what the order value frame
  // now holds.
  UpdateEnabledState(true);
}

void TfrmTransElemQtyBase::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An empty edit writes nothing, so a value already in Params under this name stays as it was.
  if (HoldsNumber(edQty)) Params->Put(fValueParamName, edQty->AsInteger());
}

void TfrmTransElemQtyBase::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  ApplyQtyEditLength(edQty, dialog->Market());
  IOrderValueFrame* orderValue = nullptr;
  TfrmTransElemHidden* hidden = nullptr;
  dialog->FindFrame(orderValue);
  dialog->FindFrame(hidden);
  fOrderValueFrame.Set(orderValue);
  fHiddenFrame.Set(hidden);
  // Starts with no security and an empty props cache. Derived frames redraw from their
  // SecurityChanged overrides, so whatever those need must be ready before this base method runs.
  SecurityChanged(nullptr, 0);
}

void TfrmTransElemQtyBase::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Is() is tested first, so the link is followed only when it points at the frame that changed.
  if (fOrderValueFrame.Is(Frame) && !fOrderValueFrame->CompatibleWithQty()) UpdateEnabledState(true);
}

void TfrmTransElemQtyBase::SetupFocus() {
  TfrmBaseTransElem::SetupFocus();
  TdlgBaseHB* dialog = Dialog();
  // Focus is taken only before the dialog appears, in enter mode and with a quantity already
  // filled in. Once the dialog is on screen, the focus stays where it is.
  if (edQty->isEnabled() && HoldsNumber(edQty) && !dialog->isVisible() && dialog->Mode() == dmEnter &&
      edQty->focusPolicy() != Qt::NoFocus)
    edQty->setFocus();
}

bool TfrmTransElemQtyBase::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // A disabled or hidden edit is not held against the user, which lets an order given by value
  // pass. isVisibleTo leaves the window's own state out, so the test also works before the dialog
  // is shown.
  if (RequireValue() == rvAny || !edQty->isEnabled() || !edQty->isVisibleTo(window())) return true;
  // Zero passes only under rvNotNull; the constructor's rvNotNullOrZero refuses it along with an
  // empty edit.
  return HoldsNumber(edQty) && (!edQty->IsZero() || RequireValue() == rvNotNull);
}

// Falls back to the prompt shown in a blank edit, so a prompt of 1500 counts as 1500. Text that is
// present but is not a number gives false without consulting the prompt. Qty is meaningful only
// when the result is true.
bool TfrmTransElemQtyBase::GetQuantity(int64_t& Qty) const {
  if (HoldsNumber(edQty)) {
    Qty = edQty->AsInteger();
    return true;
  }
  const QString prompt = edQty->text().isEmpty() ? edQty->EmptyText() : QString();
  if (prompt.isEmpty()) return false;
  bool ok = false;
  Qty = foundation::StripNonNumeric(prompt).toLongLong(&ok);
  return ok;
}

bool TfrmTransElemQtyBase::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  TdlgBaseHB* dialog = Dialog();
  int64_t qty = 0;
  // A missing quantity is not an error here; InputAccepted is the check that demands one. The
  // hidden part is then not checked either.
  if (dialog->Mode() == dmPacket || !GetQuantity(qty)) return true;
  // The exchange checks the whole order, the hidden part included.
  if (TfrmTransElemHidden* hidden = fHiddenFrame.Get();
      hidden && hidden->isEnabled() && HoldsNumber(hidden->edHidden))
    qty += hidden->edHidden->AsInteger();
  // In valAsQty mode the number is checked twice, first as entered and then multiplied by the lot
  // size. With 50 shown, 150 hidden and a lot of 10, the first check gets 200 and the second 2000.
  // In the other mode the 200 goes straight to the amount check.
  const bool asQty = fQtyValidationMode == valAsQty;
  bool ok = dialog->ValidateParameter(asQty ? fValidationNameQty : fValidationNameAmount, qty, Params);
  if (ok && asQty) {
    marketdata::TZarelIface* market = dialog->Market();
    // Without a market or its securities the lot counts as 1, so both checks see the same number.
    const table::TFixed lot = market && market->Securities() ? market->Securities()->LotSize(dialog->CurrentSecRow())
                                                             : table::TFixed(1, 0);
    const table::TFixed pieces = table::TFixed(qty) * lot;
    ok = dialog->ValidateParameter(fValidationNameAmount, rtl::Variant(pieces.Normalize(0)), Params);
  }
  if (!ok && controls::CanFocus(edQty)) edQty->setFocus();
  return ok;
}

void TfrmTransElemQtyBase::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // Another board can bring other order methods, which AcceptEditable takes into account.
  UpdateEnabledState(true);
}

void TfrmTransElemQtyBase::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // Dropped even if the same row comes back, so the next GetSecurityProps reads the row afresh.
  fPropsOf = nullptr;
}

void TfrmTransElemQtyBase::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  // A modified security keeps its row pointer, so without this reset the cache would go on giving
  // the old lot size.
  fPropsOf = nullptr;
}

void TfrmTransElemQtyBase::edQtyChange(QObject* Sender) {
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

// The reference points at the one cached member, and a call for another row overwrites it, so use
// the result before asking again. A null row is not served from the cache and gives default props.
const TSecurityProps& TfrmTransElemQtyBase::GetSecurityProps(table::TVyxRecord* SecRow) {
  if (SecRow != nullptr && SecRow == fPropsOf) return fProps;
  fProps = TSecurityProps();
  fPropsOf = SecRow;
  if (SecRow == nullptr) return fProps;
  const table::TVyxMarketTypes markets = SessionMarkets();
  table::TVyxRecord* instrument = nullptr;
  table::TVyxStore* store = SecRow->Table()->Store();
  auto findIn = [&](const char* Table, const char* Key) -> table::TVyxRecord* {
    table::TVyxTable* table = store ? store->Tables()->FindTable(QString::fromLatin1(Table)) : nullptr;
    const rtl::Variant key = ValueOf(SecRow, QString::fromLatin1(Key));
    return table && !key.IsNull() && !key.IsEmpty() ? table->Records()->Find({key}) : nullptr;
  };
  // The auction market is tested first and uses the security row itself as its instrument.
  // Otherwise the key in the row leads to FOSECTYPES for derivatives and commodities, or to
  // INSTRUMENTS for the rest.
  if (markets.Contains(table::mktAuction)) {
    instrument = SecRow;
  } else {
    fProps.FO = markets.Contains(table::mktFO) || markets.Contains(table::mktCommodity);
    instrument = fProps.FO ? findIn("FOSECTYPES", "FOSECTYPEID") : findIn("INSTRUMENTS", "INSTRID");
  }
  if (fProps.FO) {
    // A security type the store does not hold gives no lot to count with.
    if (instrument == nullptr) {
      // This outcome is cached like a successful one, and UpdateLotSizeHint shows no computed text
      // while Known is false.
      fProps.Known = false;
      return fProps;
    }
    // Here the lot comes from the FACEVALUE of the security type, not from the market's LotSize; a
    // missing value counts as 1.
    const rtl::Variant face = ValueOf(instrument, QStringLiteral("FACEVALUE"));
    fProps.LotSize = face.IsNull() || face.IsEmpty() ? table::TFixed(1, 0) : table::TFixed(face);
    return fProps;
  }
  // For an auction the instrument is the security row, so the column is looked up before it is
  // read.
  if (instrument && instrument->Table()->Columns()->Find(QStringLiteral("INSTRTYPE")) &&
      IsCurrencyInstrument(table::AsString(instrument, QStringLiteral("INSTRTYPE")))) {
    fProps.InstrIsCurrency = true;
    if (table::TVyxColumn* faceUnit = SecRow->Table()->Columns()->Find(QStringLiteral("FACEUNIT")))
      if (const rtl::Variant name = faceUnit->LookupValue(SecRow->GetDataC(faceUnit)); !name.IsNull() && !name.IsEmpty())
        fProps.CurrencyName = name.ToString();
    fProps.FaceValue = table::AsDouble(SecRow, QStringLiteral("FACEVALUE"));
  }
  marketdata::TZarelIface* market = Dialog()->Market();
  if (market && market->Securities()) fProps.LotSize = market->Securities()->LotSize(SecRow);
  return fProps;
}

// ---- TfrmTransElemQtyBaseA ----

TfrmTransElemQtyBaseA::TfrmTransElemQtyBaseA(QWidget* Parent)
    : TfrmTransElemQtyBase(Parent),
      fValueCaptions{QStringLiteral("Secs"), QStringLiteral("Value"), QStringLiteral("face value")} {
  setObjectName(QStringLiteral("frmTransElemQtyBaseA"));
  resize(170, 54);
  // The label text doubles as the format pattern. Its four slots take the lot size with its units
  // and face value, the caption, the counted value and the currency name, and the line break lets
  // the first line be used alone.
  LotSize = AddFrameLabel(this, "LotSize", "Lot size: %s\r\n%s: %s %s", QRect(0, 24, 170, 30));
  LotSize->setAlignment(Qt::AlignLeading | Qt::AlignTop);
}

TfrmTransElemQtyBaseA::~TfrmTransElemQtyBaseA() = default;

void TfrmTransElemQtyBaseA::InitializeColors() {
  TfrmTransElemQtyBase::InitializeColors();
  SetLabelColor(LotSize, InfoLabelColor());
}

void TfrmTransElemQtyBaseA::InitializeControls() {
  // Saved before the base call, which leads to UpdateLotSizeHint; that overwrites the label and
  // needs the pattern.
  fLotSizePrompt = LotSize->text();
  TfrmTransElemQtyBase::InitializeControls();
}

void TfrmTransElemQtyBaseA::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemQtyBase::FrameChanged(Frame, Control);
  if (Frame == this) UpdateLotSizeHint(Dialog()->CurrentSecRow());
}

void TfrmTransElemQtyBaseA::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemQtyBase::SecurityChanged(SecRow, OrderMethods);
  UpdateLotSizeHint(SecRow);
}

// A lot the exchange changes mid-session shows at once.
void TfrmTransElemQtyBaseA::SecurityModified() {
  // The base drops the cached props first, so the hint below is built from the modified row.
  TfrmTransElemQtyBase::SecurityModified();
  UpdateLotSizeHint(Dialog()->CurrentSecRow());
}

// A text set here replaces the computed hint until an empty one brings it back.
void TfrmTransElemQtyBaseA::SetLotSizeHint(const QString& Text) {
  if (Text == fLotSizeHint) return;
  fLotSizeHint = Text;
  UpdateLotSizeHint(Dialog()->CurrentSecRow());
}

// A missing row, a hidden label or unknown props leave the text empty, and it is still written so
// that the previous security's hint disappears. A quantity of 5 with a lot of 10 shows a lot size
// of 10 and a value of 50.
void TfrmTransElemQtyBaseA::UpdateLotSizeHint(table::TVyxRecord* SecRow) {
  QString text;
  if (SecRow != nullptr && !LotSize->isHidden()) {
    if (!fLotSizeHint.isEmpty()) {
      text = fLotSizeHint;
    } else if (const TSecurityProps& props = GetSecurityProps(SecRow); props.Known) {
      const QString faceText =
          fShowFaceValue && props.FaceValue != 1
              ? rtl::Format(", %s: %s", FaceCaption(), rtl::FormatFloat(QStringLiteral(",0"), props.FaceValue))
              : QString();
      int64_t qty = 0;
      QString format = fLotSizePrompt;
      if (HoldsNumber(edQty)) {
        qty = edQty->AsInteger();
      } else {
        QString prompt = edQty->EmptyText();
        // Separators have to go before parsing: with a comma as separator, a prompt of "1,000"
        // counts as 1000.
        prompt.remove(rtl::FormatSettings().ThousandSeparator);
        bool ok = false;
        qty = prompt.toLongLong(&ok);
        if (!ok) {
          // Only the lot size is shown; the derivatives show nothing.
          qty = 0;
          // Splitting at the line feed leaves a carriage return at the end of the first line,
          // which trimmed() removes.
          format = props.FO ? QString() : fLotSizePrompt.section(u'\n', 0, 0).trimmed();
        }
      }
      const table::TFixed units = table::TFixed(qty) * props.LotSize;
      // Currency instruments on the equities market are shown as money: 3 lots of 10 with a face
      // value of 100 give 3,000. Elsewhere the units are shown without the face value.
      const bool money = props.InstrIsCurrency && SessionMarkets().Contains(table::mktEquities);
      const QString value = money ? rtl::FormatFloat(QStringLiteral(",0.##"), units.ToDouble() * props.FaceValue)
                                  : Thousands(units);
      const QString assetUnits = AssetUnits(SecRow);
      text = rtl::Format(format, Thousands(props.LotSize) + assetUnits + faceText,
                         props.InstrIsCurrency ? MoneyCaption() : SecsCaption(), value + assetUnits, props.CurrencyName);
    }
  }
  ShowTrimmedText(LotSize, text);
}

// ---- TfrmTransElemQtyA ----

TfrmTransElemQtyA::TfrmTransElemQtyA(QWidget* Parent) : TfrmTransElemQtyBaseA(Parent) {
  setObjectName(QStringLiteral("frmTransElemQtyA"));
  resize(282, 54);
  const char* names[] = {"QtyButton", "QtyButton2", "QtyButton3", "QtyButton4", "QtyButton5", "QtyButton6"};
  const char* captions[] = {"1", "10", "50", "100", "500", "1000"};
  forms::TTBXButton** fields[] = {&QtyButton, &QtyButton2, &QtyButton3, &QtyButton4, &QtyButton5, &QtyButton6};
  for (int i = 0; i < 6; ++i) {
    auto* button = new forms::TTBXButton(QString::fromLatin1(captions[i]), this);  // owned by the frame
    button->setObjectName(QString::fromLatin1(names[i]));
    // Two rows of three: index 4 lands at x 194 + 29 = 223 and y 22.
    button->setGeometry(194 + (i % 3) * 29, (i / 3) * 22, 29, 22);
    // A click must not pull the focus from the edit, or FocusChanged would forget the current
    // editor and the number would go to edQty.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, button] { QtyButtonClick(button); });
    button->installEventFilter(this);
    *fields[i] = button;
  }
  QtyButton->setToolTip(QStringLiteral("Click to fill Quantity field with this value"));
  controls::TFocusMonitor::RegisterFocusListener(this);
  // The focus monitor speaks of windows being activated; the focus moving
  // inside the dialog reaches the frame from the application.
  fFocusChanges =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Now, Old); });
  Editors.append(edQty);
}

TfrmTransElemQtyA::~TfrmTransElemQtyA() {
  // Also silences FocusChanged for the focus monitor, which stays registered until the last line
  // here.
  fDestroying = true;
  // The controls go after this destructor, and the focus may move as they do.
  disconnect(fFocusChanges);
  controls::TFocusMonitor::WithdrawFocusListener(this);
}

void TfrmTransElemQtyA::InitializeControls() {
  SetIsActionClient(true);
  // Filled before UpdateButtons and the base call, as both work through this list.
  Buttons = {QtyButton, QtyButton2, QtyButton3, QtyButton4, QtyButton5, QtyButton6};
  for (forms::TTBXButton* button : Buttons) {
    button->setToolTip(QtyButton->toolTip());
  }
  UpdateButtons();
  TfrmTransElemQtyBaseA::InitializeControls();
}

void TfrmTransElemQtyA::UpdateEnabledState(bool Enabled) {
  TfrmTransElemQtyBaseA::UpdateEnabledState(Enabled);
  // Enabling the frame enables every control in it; a button without a
  // usable value stays off.
  ApplyButtonStates();
}

void TfrmTransElemQtyA::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  // Comes before the base call, whose hint update ends in ApplyButtonStates and reads the Allowed
  // flags set here. The captions follow the dialog's current row, not the SecRow argument.
  UpdateButtons();
  TfrmTransElemQtyBaseA::SecurityChanged(SecRow, OrderMethods);
}

void TfrmTransElemQtyA::UpdateLotSizeHint(table::TVyxRecord* SecRow) {
  TfrmTransElemQtyBaseA::UpdateLotSizeHint(SecRow);
  ApplyButtonStates();
}

void TfrmTransElemQtyA::ApplyButtonStates() {
  // Both conditions are needed: an edit that takes input and a button with a usable value.
  for (size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]) Buttons[i]->setEnabled(edQty->isEnabled() && Allowed[i]);
}

// The default presets ignore the security. An index outside 0 to 5 gives 0, which
// FormatButtonCaption turns into a blank, disabled button.
int64_t TfrmTransElemQtyA::ButtonLots(table::TVyxRecord*, int Index, bool, QString&, bool&) {
  static constexpr int64_t kLots[] = {1, 10, 50, 100, 500, 1000};
  return Index >= 0 && Index < 6 ? kLots[Index] : 0;
}

// Lets the preset buttons fill further edits; null and repeated registrations are ignored.
void TfrmTransElemQtyA::RegisterEditor(controls::TZarelNumberEdit* Editor) {
  if (Editor != nullptr && !IsEditor(Editor)) Editors.append(Editor);
}

bool TfrmTransElemQtyA::IsEditor(const QWidget* Control) const {
  if (Control == nullptr) return false;
  for (const auto& editor : Editors)
    if (editor.data() == Control) return true;
  return false;
}

QString TfrmTransElemQtyA::FormatButtonCaption(table::TVyxRecord* SecRow, int Index, bool& Enable) {
  Enable = true;
  QString caption;
  int64_t n = ButtonLots(SecRow, Index, false, caption, Enable);
  if (n < 1) {
    Enable = false;
    return QString();
  }
  static const char* const kSuffixes[] = {"", "K", "M", "B"};
  int divisions = 0;
  // Shortens only whole thousands, so 1000 becomes "1K" and 2000000 becomes "2M", while 1500 stays
  // as it is. The limit of three divisions keeps the index inside kSuffixes.
  while (divisions < 3 && n >= 1000 && n % 1000 == 0) {
    n /= 1000;
    ++divisions;
  }
  return QString::number(n) + QString::fromLatin1(kSuffixes[divisions]) + caption;
}

int64_t TfrmTransElemQtyA::GetButtonLots(table::TVyxRecord* SecRow, int Index) {
  QString caption;
  bool enable = true;
  return ButtonLots(SecRow, Index, true, caption, enable);
}

// Sets captions and Allowed but does not enable or disable a button; ApplyButtonStates has to
// follow for that.
void TfrmTransElemQtyA::UpdateButtons() {
  table::TVyxRecord* row = FindDialog() ? Dialog()->CurrentSecRow() : nullptr;
  for (size_t i = 0; i < Buttons.size(); ++i) {
    forms::TTBXButton* button = Buttons[i];
    if (button == nullptr) continue;
    bool enable = true;
    const QString caption = FormatButtonCaption(row, int(i), enable);
    Allowed[i] = enable;
    button->setText(caption);
    // A caption that does not fit is aligned left, so its leading digits stay readable.
    const bool wide = button->fontMetrics().horizontalAdvance(caption) >= button->width() - 1;
    button->setStyleSheet(wide ? QStringLiteral("text-align: left;") : QString());
  }
}

void TfrmTransElemQtyA::QtyButtonClick(QObject* Sender) {
  const auto at = std::find(Buttons.begin(), Buttons.end(), Sender);
  if (at == Buttons.end()) return;
  // The number goes to the registered edit that has the focus, and to edQty when there is none.
  controls::TZarelNumberEdit* target = fCurrent && IsEditor(fCurrent) ? fCurrent.data() : edQty;
  fCurrent = target;
  target->SetAsInteger(GetButtonLots(Dialog()->CurrentSecRow(), int(at - Buttons.begin())));
  target->setFocus();
  // The caret goes after the number instead of selecting it.
  target->deselect();
  target->setCursorPosition(int(target->text().size()));
}

void TfrmTransElemQtyA::QtyButtonMouseEnter(QObject* Sender) {
  if (auto* button = qobject_cast<QWidget*>(Sender)) button->raise();
}

void TfrmTransElemQtyA::FocusChanged(QWidget* Activated, QWidget*) {
  if (fDestroying) return;
  // Focus moving to something that is not a registered edit clears the target. The cast holds
  // because IsEditor matches only number edits from the list.
  fCurrent = IsEditor(Activated) ? static_cast<controls::TZarelNumberEdit*>(Activated) : nullptr;
}

bool TfrmTransElemQtyA::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Enter && std::find(Buttons.begin(), Buttons.end(), Watched) != Buttons.end())
    QtyButtonMouseEnter(Watched);
  // The event is passed on, so watching for the hover does not take it from the button.
  return TfrmTransElemQtyBaseA::eventFilter(Watched, Event);
}

// ---- TfrmTransElemHidden ----

TfrmTransElemHidden::TfrmTransElemHidden(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fValueCaptions{QStringLiteral("Secs"), QStringLiteral("Value")} {
  setObjectName(QStringLiteral("frmTransElemHidden"));
  resize(170, 38);
  Hidden = AddFrameLabel(this, "Hidden", "Hidden qty.:", QRect(0, 3, 80, 16));
  edHidden = AddQtyEdit(this, "edHidden", QRect(84, 0, 86, 22));
  Hidden->setBuddy(edHidden);
  Total = AddFrameLabel(this, "Total", "Total quantity:", QRect(0, 24, 170, 14));
  edHidden->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edHiddenChange(Sender); };
}

TfrmTransElemHidden::~TfrmTransElemHidden() = default;

void TfrmTransElemHidden::InitializeColors() {
  SetLabelColor(Total, InfoLabelColor());
  edHidden->SetThousands(ThousandSeparators());
}

void TfrmTransElemHidden::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  TdlgBaseHB* dialog = Dialog();
  const uint32_t methods = dialog->CurrentOrderMethods();
  // Methods of 0 mean nothing is known to forbid a hidden part, so the field stays available. A
  // non-zero set without kOmHidden blocks the edit and hides the total.
  const bool iceberg = methods == 0 || (methods & kOmHidden) != 0;
  Total->setVisible(iceberg && fTotalVisible);
  const bool blocked =
      !FrameEnabled() ||
      (fOrderValueFrame && !fOrderValueFrame->CompatibleWithQty() && fOrderValueFrame->HoldsValidValue()) ||
      !iceberg;
  const TDialogMode mode = dialog->Mode();
  SetEnabled(!blocked && ((mode != dmAccept && mode != dmAmend) ||
                          AcceptEditable(methods, kOmNegotiated | kOmRepoNegotiated)));
  if (blocked && !dialog->Initializing() && ClearDisabled()) edHidden->Clear();
}

void TfrmTransElemHidden::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  DisplayNumberParam(edHidden, Params ? Params->Get(QStringLiteral("HIDDEN")) : rtl::Variant(), true);
}

void TfrmTransElemHidden::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An empty or zero hidden part is still written as 0 but marked invisible, so HIDDEN is present
  // in Params either way.
  if (!HoldsNumber(edHidden) || edHidden->IsZero())
    Params->Put(QStringLiteral("HIDDEN"), int64_t(0))->SetVisible(false);
  else
    Params->Put(QStringLiteral("HIDDEN"), edHidden->AsInteger());
}

void TfrmTransElemHidden::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  // Text and visibility are saved before UpdateTotal and UpdateEnabledState change them on the
  // label.
  sTotalPrompt = Total->text();
  fTotalVisible = !Total->isHidden();
  ApplyQtyEditLength(edHidden, dialog->Market());
  TfrmTransElemQtyBase* qty = nullptr;
  dialog->FindFrame(qty);
  fQtyFrame.Set(qty);
  TfrmTransElemQtyA* buttons = nullptr;
  // From here on the preset buttons fill the hidden edit while it has the focus.
  if (dialog->FindFrame(buttons)) buttons->RegisterEditor(edHidden);
  IOrderValueFrame* orderValue = nullptr;
  dialog->FindFrame(orderValue);
  fOrderValueFrame.Set(orderValue);
}

void TfrmTransElemHidden::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Changes to the hidden edit itself reach the total through edHiddenChange.
  if (fQtyFrame.Is(Frame)) UpdateTotal();
  if (fOrderValueFrame.Is(Frame) && !fOrderValueFrame->CompatibleWithQty()) UpdateEnabledState(true);
}

void TfrmTransElemHidden::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  UpdateEnabledState(true);
}

void TfrmTransElemHidden::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateTotal();
}

void TfrmTransElemHidden::edHiddenChange(QObject* Sender) {
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
  UpdateTotal();
  QFont font = Hidden->font();
  font.setBold(HoldsNumber(edHidden) && !edHidden->IsZero());
  Hidden->setFont(font);
}

void TfrmTransElemHidden::UpdateTotal() {
  QString text = sTotalPrompt;
  TfrmTransElemQtyBase* qtyFrame = fQtyFrame.Get();
  // A disabled frame, or a quantity edit without a number, leaves only the prompt. With 100 shown,
  // 400 hidden and a lot of 10, the label gives 500 as the total and 5,000 as the counted units.
  if (isEnabledTo(window()) && qtyFrame && HoldsNumber(qtyFrame->edQty)) {
    const int64_t total = qtyFrame->edQty->AsInteger() + (HoldsNumber(edHidden) ? edHidden->AsInteger() : 0);
    text = sTotalPrompt + QStringLiteral(" ") + Thousands(table::TFixed(total));
    if (table::TVyxRecord* row = Dialog()->CurrentSecRow()) {
      const TSecurityProps& props = qtyFrame->GetSecurityProps(row);
      text += rtl::Format(", %s: %s %s", props.InstrIsCurrency ? MoneyCaption() : SecsCaption(),
                          Thousands(table::TFixed(total) * props.LotSize), props.CurrencyName);
    }
  }
  ShowTrimmedText(Total, text);
}

// Splits what is left of an order into its shown and hidden parts: a balance of 1000 with a
// quantity of 200 gives 800 hidden.
void TfrmTransElemHidden::UpdateOrderBalance(table::TVyxParams* Params) {
  if (Params == nullptr) return;
  auto* dialog = qobject_cast<TdlgBaseHB*>(FindDialog());
  // Outside such a dialog the market comes from the facade, if there is one.
  marketdata::TZarelIface* market = dialog ? dialog->Market()
                                           : (marketdata::IvraFacade() ? marketdata::IvraFacade()->Market() : nullptr);
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  const uint32_t methods = math ? math->GetBoardOrderMethods(Params, 0) : 0;
  // Without a market or its arithmetic, methods is 0 and Params is left untouched here.
  if ((methods & 0x3) == 0 || (methods & kOmCcpRepoOrders) != 0 ||
      TextOf(Params->Get(QStringLiteral("VALUEENTRYTYPE"))).startsWith(u'V'))
    return;
  // Taken, created when absent; a null balance or quantity counts as none.
  auto take = [Params](const QString& Name) {
    table::TVyxParam* param = Params->Need(Name);
    if (param->Value().IsNull() || param->Value().IsEmpty()) param->SetValue(int64_t(0));
    return ToInt64(param->Value());
  };
  const int64_t balance = take(QStringLiteral("BALANCE"));
  const int64_t quantity = take(QStringLiteral("QUANTITY"));
  const int64_t hidden = balance - quantity;
  Params->Put(QStringLiteral("HIDDEN"), hidden);
  // With nothing hidden the parameter is removed, which also drops a HIDDEN value that was in
  // Params before the call.
  if (hidden == 0) {
    Params->Put(QStringLiteral("QUANTITY"), balance);
    Params->Delete(QStringLiteral("HIDDEN"));
  }
}

}  // namespace transactions
