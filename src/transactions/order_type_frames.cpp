/*
 * Puts two pairs of radio buttons on a transaction dialog, limit or market and buy or sell, and
 * carries each choice as one letter in the dialog's parameters. DisplayParams checks the button
 * that a parameter set asks for, and GatherParams writes the letter back. The order types on offer
 * depend on the frame's own state and on the dialog's current order methods, which RefreshChoices
 * brings together. A newly checked order type is reported to the dialog, while the side colours
 * the whole dialog.
 */
#include "transactions/order_type_frames.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "forms/base_dialog.h"
#include "table/params.h"
#include "transactions/frame_routines.h"
#include "transactions/engine_texts.h"
#include "transactions/main_window.h"

namespace transactions {

namespace {

using namespace detail;

QRadioButton* AddChoice(QGroupBox* Group, const char* Name, const char* Text, int Top) {
  auto* button = new QRadioButton(QString::fromLatin1(Text), Group);  // owned by the group
  button->setObjectName(QString::fromLatin1(Name));
  button->setGeometry(10, Top, 90, 19);
  return button;
}

// The letter of the checked radio button of Group; the first letter when none is.
char16_t CheckedLetter(const QWidget* Group, const QString& Choices) {
  const int checked = CheckedChoice(Group);
  // Choices starts with the letter for no choice, followed by one letter per button, hence the
  // shift: button 0 gives character 1, button 1 character 2. An index past the end also falls back
  // to the first letter, so Choices must not be empty.
  return checked >= 0 && checked + 1 < Choices.size() ? Choices.at(checked + 1).unicode() : Choices.at(0).unicode();
}

}  // namespace

void TintWithEntryColor(QWidget* Form, char16_t Direction) {
  ITransactionMainWindow* main = TransactionMainWindow();
  // White smoke serves both as the colour without a main window and as the default handed to
  // GetEntryColor.
  const foundation::TAlphaColor color = main ? main->GetEntryColor(Direction, kWhiteSmoke) : kWhiteSmoke;
  QPalette palette = Form->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(color));
  Form->setPalette(palette);
  // A child widget does not paint its palette's window colour by itself, so a form embedded in
  // another would otherwise keep its old look.
  Form->setAutoFillBackground(true);
}

// ---- TfrmTransElemMktLimit ----

TfrmTransElemMktLimit::TfrmTransElemMktLimit(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemMktLimit"));
  resize(113, 65);
  MktLimit = new QGroupBox(QStringLiteral(" Type "), this);  // owned by the frame
  MktLimit->setObjectName(QStringLiteral("MktLimit"));
  MktLimit->setGeometry(0, 0, 113, 65);
  OptionLimit = AddChoice(MktLimit, "OptionLimit", "Limit", 18);
  OptionMarket = AddChoice(MktLimit, "OptionMarket", "Market", 40);
  // Checked before the signals are connected, so building the frame reports no change.
  OptionLimit->setChecked(true);
  for (QRadioButton* button : {OptionLimit, OptionMarket})
    connect(button, &QRadioButton::toggled, this, [this, button](bool On) {
      // One change toggles two buttons, one off and one on; taking only the one switched on gives
      // a single report. As toggled also fires for changes made in code, showing parameters can
      // report as well.
      if (On) MktLimitClick(button);
    });
}

TfrmTransElemMktLimit::~TfrmTransElemMktLimit() = default;

void TfrmTransElemMktLimit::SetChoiceEnabled(int Index, bool Value) {
  // Kept apart from the button's own enabled state, which UpdateChoices overwrites on each
  // refresh. Index has to lie within the array.
  fButtonDisabled[size_t(Index)] = !Value;
  RefreshChoices();
}

void TfrmTransElemMktLimit::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const TDialogMode mode = Dialog()->Mode();
  // The type can be changed only while entering an order or a packet; other modes just display it.
  // RefreshChoices has to follow, because UpdateChoices reads the frame's enabled state set here.
  SetEnabled(FrameEnabled() && (mode == dmEnter || mode == dmPacket));
  RefreshChoices();
}

void TfrmTransElemMktLimit::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  const table::TVyxParam* param = Params ? Params->Find(QStringLiteral("MKTLIMIT")) : nullptr;
  // Without the parameter an empty value is passed, along with the first enabled button as the
  // default.
  DisplayChoiceParam(MktLimit, Choices(), param ? Params->Get(QStringLiteral("MKTLIMIT")) : rtl::Variant(),
                     FirstEnabledChoice(MktLimit));
}

void TfrmTransElemMktLimit::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  Params->Put(QStringLiteral("MKTLIMIT"), QString(QChar(OrderType())));
}

void TfrmTransElemMktLimit::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  UpdateEnabledState(true);
}

void TfrmTransElemMktLimit::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // The dialog's order methods are asked for again, since they may differ on the new board.
  RefreshChoices();
}

void TfrmTransElemMktLimit::UpdateChoices(uint32_t OrderMethods) {
  const bool enabled = isEnabled();
  // Bit 0x2 permits limit orders and bit 0x1 market orders; 0 means no restriction, not that
  // nothing is permitted. A mask of 0x1 leaves only Market on, 0x3 leaves both.
  OptionLimit->setEnabled(enabled && LimitEnabled() && (OrderMethods == 0 || (OrderMethods & 0x2)));
  OptionMarket->setEnabled(enabled && MarketEnabled() && (OrderMethods == 0 || (OrderMethods & 0x1)));
}

char16_t TfrmTransElemMktLimit::OrderType() { return CheckedLetter(MktLimit, Choices()); }

void TfrmTransElemMktLimit::MktLimitClick(QObject* Sender) {
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

void TfrmTransElemMktLimit::RefreshChoices() {
  TdlgBaseTransaction* found = FindDialog();
  auto* dialog = qobject_cast<TdlgBaseHB*>(found);
  // A dialog of another class, or none yet, supplies no methods, and 0 then restricts nothing.
  UpdateChoices(dialog ? dialog->CurrentOrderMethods() : 0);
  // Comes after UpdateChoices so that the selection is set again against the new enabled states.
  forms::TdlgBase::SetRadioGroupItemIndex(MktLimit, CheckedChoice(MktLimit), true);
}

// ---- TfrmTransElemBuySell ----

TfrmTransElemBuySell::TfrmTransElemBuySell(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemBuySell"));
  resize(113, 85);
  BuySell = new QGroupBox(this);  // owned by the frame
  BuySell->setObjectName(QStringLiteral("BuySell"));
  BuySell->setGeometry(0, 18, 113, 65);
  Operation = new QLabel(QStringLiteral("Operation:"), this);  // owned by the frame
  Operation->setObjectName(QStringLiteral("Operation"));
  Operation->setGeometry(0, 0, 113, 16);
  Operation->setBuddy(BuySell);
  // Neither button starts out checked, unlike Limit in the other frame, so Direction returns the
  // first letter of kChoices until a side is chosen.
  OptionBuy = AddChoice(BuySell, "OptionBuy", "Buy", 12);
  OptionSell = AddChoice(BuySell, "OptionSell", "Sell", 36);
  for (QRadioButton* button : {OptionBuy, OptionSell})
    connect(button, &QRadioButton::toggled, this, [this, button](bool On) {
      if (On) BuySellClick(button);
    });
}

TfrmTransElemBuySell::~TfrmTransElemBuySell() = default;

void TfrmTransElemBuySell::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  const table::TVyxParam* param = Params ? Params->Find(QStringLiteral("BUYSELL")) : nullptr;
  DisplayChoiceParam(BuySell, QString::fromLatin1(kChoices), param ? Params->Get(QStringLiteral("BUYSELL")) : rtl::Variant(),
                     0);
  // Called directly because toggled does not fire when the side shown was already checked, and the
  // dialog would then miss its colour.
  IndicateBuySell();
}

void TfrmTransElemBuySell::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Only a chosen side is added: a group with no choice yet (no parameter
  // set shown) must not overwrite the side the dialog's tab gathered.
  const char16_t direction = Direction();
  if (direction != u' ') Params->Put(QStringLiteral("BUYSELL"), QString(QChar(direction)));
}

void TfrmTransElemBuySell::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  const TDialogMode mode = Dialog()->Mode();
  SetEnabled(mode == dmEnter || mode == dmPacket);
}

char16_t TfrmTransElemBuySell::Direction() const { return CheckedLetter(BuySell, QString::fromLatin1(kChoices)); }

void TfrmTransElemBuySell::BuySellClick(QObject*) { IndicateBuySell(); }

void TfrmTransElemBuySell::IndicateBuySell() {
  if (fDontColorize) return;
  // The tint goes to the dialog and not to this frame; while the frame has no dialog nothing is
  // coloured.
  if (TdlgBaseTransaction* dialog = FindDialog()) TintWithEntryColor(dialog, Direction());
}

}  // namespace transactions
