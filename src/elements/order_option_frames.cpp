/*
 * Turns an order's option parameters into radio buttons and tick boxes and back again.
 * DisplayParams selects the button or box for a stored letter, and GatherParams writes the letter
 * of the current selection. Which choices are enabled follows from the frame's own state, the
 * order methods of the dialog's board, the session's market type and the letter of the
 * market/limit frame. A user's choice is reported to the dialog through FrameChanged, and frames
 * that depend on another frame recompute their state when told of that frame's change.
 * InitializeControls has to run first, because it finds the neighbouring frames and statistics
 * tables that the later steps read.
 */
#include "elements/order_option_frames.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "connection/session/facade.h"
#include "elements/frame_helpers.h"
#include "foundation/rights/access_manager.h"
#include "forms/base_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"
#include "transactions/repeat_dialogs.h"

namespace elements {

namespace {

using transactions::CheckedChoice;
using transactions::FirstEnabledChoice;

const QString kMktLimit = QStringLiteral("MKTLIMIT");
const QString kImmCancel = QStringLiteral("IMMCANCEL");
const QString kSplitFlag = QStringLiteral("SPLITFLAG");
const QString kMMOrder = QStringLiteral("MMORDER");
const QString kEntryStatus = QStringLiteral("SYS_ENTRYSTATUS");
const QString kRmCheckFlags = QStringLiteral("RMCHECKFLAGS");

// Order methods of the dialog's board: 0 (every choice) allows Bit too.
bool Allows(uint32_t Methods, uint32_t Bit) { return Methods == 0 || (Methods & Bit) != 0; }

QGroupBox* AddGroup(QWidget* Parent, const char* Name, const char* Caption, QRect Bounds) {
  auto* group = new QGroupBox(QString::fromLatin1(Caption), Parent);  // owned by the frame
  group->setObjectName(QString::fromLatin1(Name));
  group->setGeometry(Bounds);
  return group;
}

// The order of these calls within a group fixes the index of each button. That index is what
// CheckedChoice yields and what picks the letter out of a choice string, so moving a call changes
// the letter that is sent.
QRadioButton* AddChoice(QGroupBox* Group, const char* Name, const char* Text, int Top, int Width) {
  auto* button = new QRadioButton(QString::fromLatin1(Text), Group);  // owned by the group
  button->setObjectName(QString::fromLatin1(Name));
  button->setGeometry(10, Top, Width, 19);
  return button;
}

// Calls Click with the button whenever one of the group's buttons is checked.
template <class Frame>
void OnChoice(Frame* Owner, QGroupBox* Group, void (Frame::*Click)(QObject*)) {
  // Call this after the last button of the group is added, since a button created later gets no
  // connection here.
  for (QRadioButton* button : Group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    QObject::connect(button, &QRadioButton::toggled, Owner, [Owner, Click, button](bool On) {
      // Changing the selection toggles two buttons, the one going off and the one coming on; this
      // test leaves a single call for the new one. A selection made by code toggles the buttons
      // too, so it also reaches Click.
      if (On) (Owner->*Click)(button);
    });
}

// The letter of the checked radio button of Group; the first one (no
// choice) when none is.
char16_t CheckedLetter(const QWidget* Group, const QString& Choices) {
  // Choices holds the "no choice" letter at position 0 and the letter of button i at position i +
  // 1, so button 2 gives the fourth character. With a string of four characters, button 3 would
  // need position 4 and gets the first letter instead. Choices must not be empty.
  const int checked = CheckedChoice(Group);
  return checked >= 0 && checked + 1 < Choices.size() ? Choices.at(checked + 1).unicode() : Choices.at(0).unicode();
}

// The parameter's value, unassigned when absent.
rtl::Variant ParamValue(table::TVyxParams* Params, const QString& Name) {
  return Params && Params->Find(Name) ? Params->Get(Name) : rtl::Variant();
}

// The market types of the dialog's session.
table::TVyxMarketTypes SessionMarketTypes(transactions::TdlgBaseHB* Dialog) {
  // The session manager's market types win over those of the market interface; with neither, the
  // set is empty and no market-specific rule applies.
  if (connection::TIvraManager* manager = Dialog->Manager()) return manager->MarketType();
  marketdata::TZarelIface* market = Dialog->Market();
  return market ? market->MarketType() : table::TVyxMarketTypes();
}

// The order methods of the board the frame's dialog has chosen; 0 without
// a trading-engine dialog.
uint32_t DialogOrderMethods(const transactions::TfrmBaseTransElem* Frame) {
  // The 0 returned without such a dialog restricts nothing, because Allows reads it as "every
  // choice".
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(Frame->FindDialog());
  return dialog ? dialog->CurrentOrderMethods() : 0;
}

// A space stands for a missing frame. It equals none of 'L', 'M' or 'W', so the comparisons made
// with it by the callers are all false.
char16_t FrameOrderType(transactions::TfrmTransElemMktLimit* Frame) { return Frame ? Frame->OrderType() : u' '; }

// A shown letter whose button is disabled (an order repeated on a board that
// no longer allows its choice) falls back to the first enabled choice, as a
// letter that matches no button does; a group with none enabled keeps it.
void KeepOffDisabled(QWidget* Group) {
  // The index from CheckedChoice is applied to this list, so both have to count the group's direct
  // radio buttons in the same order.
  const QList<QRadioButton*> buttons = Group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  const int checked = CheckedChoice(Group);
  const bool anyEnabled = std::any_of(buttons.begin(), buttons.end(), [](QRadioButton* B) { return B->isEnabled(); });
  if (checked >= 0 && checked < buttons.size() && !buttons[checked]->isEnabled() && anyEnabled)
    transactions::SelectChoice(Group, FirstEnabledChoice(Group));
}

}  // namespace

// ---- TfrmTransElemMktLimitVWAP ----

TfrmTransElemMktLimitVWAP::TfrmTransElemMktLimitVWAP(QWidget* Parent) : TfrmTransElemMktLimit(Parent) {
  setObjectName(QStringLiteral("frmTransElemMktLimitVWAP"));
  resize(185, 87);
  MktLimit->setGeometry(0, 0, 185, 87);
  OptionWaPrice = AddChoice(MktLimit, "OptionWaPrice", "Volume weighted avg. price", 62, 170);
  // This button is created after the base constructor has finished, so it is connected here, with
  // the same rule that only a tick counts.
  connect(OptionWaPrice, &QRadioButton::toggled, this, [this](bool On) {
    if (On) MktLimitClick(OptionWaPrice);
  });
}

TfrmTransElemMktLimitVWAP::~TfrmTransElemMktLimitVWAP() = default;

void TfrmTransElemMktLimitVWAP::DisplayParams(table::TVyxParams* Params) {
  // The base class must select the stored letter first; KeepOffDisabled then judges that
  // selection.
  TfrmTransElemMktLimit::DisplayParams(Params);
  KeepOffDisabled(MktLimit);
}

void TfrmTransElemMktLimitVWAP::UpdateChoices(uint32_t OrderMethods) {
  TfrmTransElemMktLimit::UpdateChoices(OrderMethods);
  // Three conditions must hold together: the frame is enabled, the choice has not been switched
  // off, and the board has weighted-average orders or states no methods at all.
  OptionWaPrice->setEnabled(isEnabled() && VWAPEnabled() && Allows(OrderMethods, kWeightedAverageMethod));
}

// ---- TfrmTransElemMktLimitWLIM ----

TfrmTransElemMktLimitWLIM::TfrmTransElemMktLimitWLIM(QWidget* Parent) : TfrmTransElemMktLimit(Parent) {
  setObjectName(QStringLiteral("frmTransElemMktLimitWLIM"));
  resize(236, 65);
  WLIM = AddGroup(this, "WLIM", " Price limit type ", {121, 0, 115, 65});
  OptionAbsolute = AddChoice(WLIM, "OptionAbsolute", "Absolute", 18, 95);
  OptionAverage = AddChoice(WLIM, "OptionAverage", "Average", 40, 95);
  // Ticked before OnChoice connects the buttons, so building the frame does not call WLIMClick.
  OptionAbsolute->setChecked(true);
  OnChoice(this, WLIM, &TfrmTransElemMktLimitWLIM::WLIMClick);
}

TfrmTransElemMktLimitWLIM::~TfrmTransElemMktLimitWLIM() = default;

void TfrmTransElemMktLimitWLIM::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemMktLimit::DisplayParams(Params);
  // The same MKTLIMIT value is read a second time against this group's own choice string: the base
  // class picks the order type from it, and this call picks the kind of price limit.
  transactions::DisplayChoiceParam(WLIM, QString::fromLatin1(kWLIMChoices), ParamValue(Params, kMktLimit),
                                   FirstEnabledChoice(WLIM));
  // "Average" shown where the board has no weighted-average limits would
  // still send "W": the disabled group goes back to "Absolute". A disabled
  // frame (an order being edited) keeps what it shows.
  if (isEnabled()) UpdateWLIMButtons(DialogOrderMethods(this));
}

void TfrmTransElemMktLimitWLIM::UpdateChoices(uint32_t OrderMethods) {
  TfrmTransElemMktLimit::UpdateChoices(OrderMethods);
  UpdateWLIMButtons(OrderMethods);
}

// The two groups share one letter. A limit order with "Average" ticked turns 'L' into 'W'; any
// other type, such as 'M', passes through whatever this group shows.
char16_t TfrmTransElemMktLimitWLIM::OrderType() {
  const char16_t type = TfrmTransElemMktLimit::OrderType();
  return type == u'L' && OptionAverage->isChecked() ? u'W' : type;
}

void TfrmTransElemMktLimitWLIM::MktLimitClick(QObject* Sender) {
  // The price-limit group is settled before the base class handles the click, so OrderType()
  // already reflects it. Going from a limit order with "Average" to another type disables the
  // group and puts it back on "Absolute".
  UpdateWLIMButtons(DialogOrderMethods(this));
  TfrmTransElemMktLimit::MktLimitClick(Sender);
}

void TfrmTransElemMktLimitWLIM::UpdateWLIMButtons(uint32_t OrderMethods) {
  // Index 0 of the base group is the choice to which a price limit applies. The selected index is
  // read here, so this must run again after that group changes.
  const bool enabled = isEnabled() && WLIMEnabled() && CheckedChoice(MktLimit) == 0 &&
                       Allows(OrderMethods, TfrmTransElemMktLimitVWAP::kWeightedAverageMethod);
  OptionAbsolute->setEnabled(enabled);
  OptionAverage->setEnabled(enabled);
  // A disabled group is set to index 0, "Absolute", so that a leftover "Average" cannot turn a
  // later 'L' into 'W'. An enabled group keeps its selection.
  forms::TdlgBase::SetRadioGroupItemIndex(WLIM, enabled ? CheckedChoice(WLIM) : 0, false);
}

void TfrmTransElemMktLimitWLIM::WLIMClick(QObject* Sender) {
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

// ---- TOrderTypeChoiceFrame ----

void TOrderTypeChoiceFrame::SetChoiceEnabled(int Index, bool Value) {
  // Index is the button's position and must be a valid index of fButtonDisabled. The flag is
  // stored inverted, as "disabled", and takes effect at once through RefreshChoices.
  fButtonDisabled[size_t(Index)] = !Value;
  RefreshChoices();
}

void TOrderTypeChoiceFrame::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const transactions::TDialogMode mode = Dialog()->Mode();
  // The choice can be made while an order is entered or prepared in a packet; in other modes the
  // whole frame is disabled. RefreshChoices has to follow, because it reads isEnabled().
  SetEnabled(FrameEnabled() && (mode == transactions::dmEnter || mode == transactions::dmPacket));
  RefreshChoices();
}

void TOrderTypeChoiceFrame::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The market/limit frame is looked up before the enabled state is computed, as RefreshChoices
  // takes the order type from it. A dialog may lack that frame, and the type then reads as a
  // space.
  Dialog()->FindFrame(fMarketLimitFrame);
  UpdateEnabledState(FrameEnabled());
}

void TOrderTypeChoiceFrame::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // The null test keeps a null Frame from matching a market/limit frame that was not found.
  if (Frame && Frame == fMarketLimitFrame) RefreshChoices();
}

void TOrderTypeChoiceFrame::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // The row itself is not used here: RefreshChoices asks the dialog for the order methods again.
  RefreshChoices();
}

// ---- TfrmTransElemImmCancel ----

TfrmTransElemImmCancel::TfrmTransElemImmCancel(QWidget* Parent) : TOrderTypeChoiceFrame(Parent) {
  setObjectName(QStringLiteral("frmTransElemImmCancel"));
  resize(200, 90);
  ImmCancel = AddGroup(this, "ImmCancel", " Remainder processing mode ", {0, 0, 200, 90});
  OptionQueue = AddChoice(ImmCancel, "OptionQueue", "Put into queue", 16, 180);
  OptionWithdraw = AddChoice(ImmCancel, "OptionWithdraw", "Withdraw", 34, 180);
  OptionImmCancel = AddChoice(ImmCancel, "OptionImmCancel", "Immediately or cancel", 52, 180);
  OptionBookCancel = AddChoice(ImmCancel, "OptionBookCancel", "Book or cancel", 70, 180);
  OptionQueue->setChecked(true);
  OnChoice(this, ImmCancel, &TfrmTransElemImmCancel::ImmCancelClick);
}

TfrmTransElemImmCancel::~TfrmTransElemImmCancel() = default;

// The string has to match the buttons present, as letters are found by button position. It
// therefore follows the same fShowBOC flag that decides whether "Book or cancel" is kept.
QString TfrmTransElemImmCancel::Choices() const { return QString::fromLatin1(fShowBOC ? kChoicesBOC : kChoices); }

void TfrmTransElemImmCancel::DisplayParams(table::TVyxParams* Params) {
  TOrderTypeChoiceFrame::DisplayParams(Params);
  transactions::DisplayChoiceParam(ImmCancel, Choices(), ParamValue(Params, kImmCancel), FirstEnabledChoice(ImmCancel));
  KeepOffDisabled(ImmCancel);
}

void TfrmTransElemImmCancel::GatherParams(table::TVyxParams* Params) {
  TOrderTypeChoiceFrame::GatherParams(Params);
  // A letter is put in every case; with no button ticked it is the first one of the choice string.
  Params->Put(kImmCancel, QString(QChar(OrderType())));
}

void TfrmTransElemImmCancel::InitializeControls() {
  // fShowBOC must be set before this call, which removes the fourth button for good and shrinks
  // the group from 90 to 74. Clearing the pointer lets RefreshChoices skip the button and keeps a
  // second call from shrinking the group again.
  if (!fShowBOC && OptionBookCancel) {
    ImmCancel->resize(ImmCancel->width(), ImmCancel->height() - 16);
    delete OptionBookCancel;
    OptionBookCancel = nullptr;
  }
  TOrderTypeChoiceFrame::InitializeControls();
}

char16_t TfrmTransElemImmCancel::OrderType() const { return CheckedLetter(ImmCancel, Choices()); }

void TfrmTransElemImmCancel::ImmCancelClick(QObject* Sender) {
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

void TfrmTransElemImmCancel::RefreshChoices() {
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  const uint32_t methods = dialog ? dialog->CurrentOrderMethods() : 0;
  const uint32_t methods2 = dialog ? dialog->CurrentOrderMethods2() : 0;
  const char16_t type = FrameOrderType(fMarketLimitFrame);
  // A market order cannot be combined with "Withdraw" or "Book or cancel", whatever the board
  // allows. With methods 0x220 and type 'M', "Withdraw" stays off although 0x20 is set,
  // "Immediately or cancel" is on through 0x200, and "Put into queue" is off because 0x2000 is
  // missing.
  const bool market = type == u'M';
  // A weighted-average order on the currency market cannot be put into the queue.
  const bool wapCurrency =
      type == u'W' && dialog && SessionMarketTypes(dialog).Contains(table::mktCurrency);
  const bool enabled = isEnabled();
  // "Book or cancel" has its bit in the second methods mask, unlike the other three, yet a first
  // mask of 0 still allows it.
  OptionQueue->setEnabled(enabled && KeepRemainderEnabled() && Allows(methods, 0x2000) && !wapCurrency);
  OptionWithdraw->setEnabled(enabled && WithdrawRemainderEnabled() && Allows(methods, 0x20) && !market);
  OptionImmCancel->setEnabled(enabled && FillOrKillEnabled() && Allows(methods, 0x200));
  if (OptionBookCancel)
    OptionBookCancel->setEnabled(enabled && BOCEnabled() && (methods == 0 || (methods2 & 0x1)) && !market);
  forms::TdlgBase::SetRadioGroupItemIndex(ImmCancel, CheckedChoice(ImmCancel), true);
}

// ---- TfrmTransElemSplitFlag ----

TfrmTransElemSplitFlag::TfrmTransElemSplitFlag(QWidget* Parent) : TOrderTypeChoiceFrame(Parent) {
  setObjectName(QStringLiteral("frmTransElemSplitFlag"));
  resize(113, 65);
  Split = AddGroup(this, "Split", " Price mode ", {0, 0, 113, 65});
  OptionSplit = AddChoice(Split, "OptionSplit", "Split price", 18, 95);
  OptionOnePrice = AddChoice(Split, "OptionOnePrice", "One price", 40, 95);
  OptionSplit->setChecked(true);
  OnChoice(this, Split, &TfrmTransElemSplitFlag::SplitClick);
}

TfrmTransElemSplitFlag::~TfrmTransElemSplitFlag() = default;

void TfrmTransElemSplitFlag::DisplayParams(table::TVyxParams* Params) {
  TOrderTypeChoiceFrame::DisplayParams(Params);
  transactions::DisplayChoiceParam(Split, QString::fromLatin1(kChoices), ParamValue(Params, kSplitFlag),
                                   FirstEnabledChoice(Split));
  KeepOffDisabled(Split);
}

void TfrmTransElemSplitFlag::GatherParams(table::TVyxParams* Params) {
  TOrderTypeChoiceFrame::GatherParams(Params);
  Params->Put(kSplitFlag, QString(QChar(OrderType())));
}

char16_t TfrmTransElemSplitFlag::OrderType() const { return CheckedLetter(Split, QString::fromLatin1(kChoices)); }

void TfrmTransElemSplitFlag::SplitClick(QObject* Sender) {
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

void TfrmTransElemSplitFlag::RefreshChoices() {
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  const uint32_t methods = dialog ? dialog->CurrentOrderMethods() : 0;
  const char16_t type = FrameOrderType(fMarketLimitFrame);
  // "One price" fits limit orders, and weighted-average orders on the equities market. Without a
  // market/limit frame the type sets no bound. With methods 0x180 the board allows both buttons,
  // but type 'M' leaves just "Split price".
  const bool onePriceType = fMarketLimitFrame == nullptr || type == u'L' ||
                            (type == u'W' && dialog && SessionMarketTypes(dialog).Contains(table::mktEquities));
  const bool enabled = isEnabled();
  OptionSplit->setEnabled(enabled && SplitEnabled() && Allows(methods, 0x100));
  OptionOnePrice->setEnabled(enabled && OnePriceEnabled() && Allows(methods, 0x80) && onePriceType);
  forms::TdlgBase::SetRadioGroupItemIndex(Split, CheckedChoice(Split), true);
}

// ---- TfrmTransElemMMOrder ----

TfrmTransElemMMOrder::TfrmTransElemMMOrder(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemMMOrder"));
  resize(166, 38);
  MMOrder = AddFrameCheckBox(this, "MMOrder", QStringLiteral("Market-maker order"), {0, 0, 166, 17});
  StabOrder = AddFrameCheckBox(this, "StabOrder", QStringLiteral("Stabilizer order"), {0, 20, 166, 17});
  // Stays hidden until SetExtendedMode(true).
  StabOrder->hide();
  // Connected to clicked, not toggled, so ticks set by DisplayParams or AutoCheck are not reported
  // to the dialog as the user's change.
  connect(MMOrder, &QCheckBox::clicked, this, [this] { MMOrderClick(MMOrder); });
  connect(StabOrder, &QCheckBox::clicked, this, [this] { StabOrderClick(StabOrder); });
}

TfrmTransElemMMOrder::~TfrmTransElemMMOrder() = default;

void TfrmTransElemMMOrder::Loaded() {
  connection::TIvraManager* manager = Dialog()->Manager();
  // The session's firm is taken once, and not at all when SetFirmID has already supplied one.
  if (!fFirmIDLoaded) fFirmID = manager ? manager->FirmID() : QString();
  fFirmIDLoaded = true;
  TfrmBaseTransElem::Loaded();
}

table::TVyxRecord* TfrmTransElemMMOrder::CurrentSecRow() const {
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  return dialog ? dialog->CurrentSecRow() : nullptr;
}

void TfrmTransElemMMOrder::SetAutoSetup(bool Value) {
  if (Value == fAutoSetup) return;
  fAutoSetup = Value;
  // Turning the setting on applies the statistics at once; turning it off leaves the box as it is,
  // because AutoCheck then returns early.
  AutoCheck(CurrentSecRow());
}

void TfrmTransElemMMOrder::SetExtendedMode(bool Value) {
  if (Value == fExtendedMode) return;
  fExtendedMode = Value;
  StabOrder->setVisible(Value);
}

void TfrmTransElemMMOrder::SetFirmID(const QString& Value) {
  // Set before the comparison, so that even an assignment of the same value, such as an empty
  // firm, keeps Loaded from replacing it.
  fFirmIDLoaded = true;
  if (Value == fFirmID) return;
  fFirmID = Value;
  AutoCheck(CurrentSecRow());
}

void TfrmTransElemMMOrder::SetMMOrderEnabled(bool Value) {
  if (Value == !fMMOrderDisabled) return;
  fMMOrderDisabled = !Value;
  // The state is recomputed only inside a dialog, as the setter may be called before the frame is
  // placed in one. Disabling clears the tick; enabling lets AutoCheck below set it again from the
  // statistics.
  if (FindDialog()) UpdateEnabledState(FrameEnabled());
  AutoCheck(CurrentSecRow());
}

void TfrmTransElemMMOrder::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  MMOrder->setEnabled(!fMMOrderDisabled);
  if (fMMOrderDisabled) MMOrder->setChecked(false);
  // A stabilizer order needs index 0 in both neighbouring groups, which in the remainder group is
  // "Put into queue". A frame that is not there sets no condition. When either condition fails the
  // tick is dropped, and it does not return by itself when they hold again.
  const bool limit = fMktLimitFrame == nullptr || CheckedChoice(fMktLimitFrame->MktLimit) == 0;
  const bool queue = fImmCancelFrame == nullptr || CheckedChoice(fImmCancelFrame->ImmCancel) == 0;
  StabOrder->setEnabled(limit && queue);
  if (!(limit && queue)) StabOrder->setChecked(false);
}

void TfrmTransElemMMOrder::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A stored flag takes precedence over the statistics. AutoCheck is tried when the parameter is
  // absent, and if it cannot decide, the boxes are cleared.
  if (Params && Params->Find(kMMOrder)) {
    const QString flag = Params->Get(kMMOrder).ToString();
    if (fExtendedMode) StabOrder->setChecked(flag.startsWith(u'S'));
    MMOrder->setChecked(flag.startsWith(u'M'));
  } else if (!AutoCheck(CurrentSecRow())) {
    MMOrder->setChecked(false);
    if (fExtendedMode) StabOrder->setChecked(false);
  }
}

void TfrmTransElemMMOrder::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const char16_t type = OrderType();
  // With neither box in effect, the parameter is not written at all.
  if (type != u' ') Params->Put(kMMOrder, QString(QChar(type)));
}

void TfrmTransElemMMOrder::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  if (!fFirmIDLoaded) Loaded();
  transactions::TdlgBaseHB* dialog = Dialog();
  const transactions::TDialogMode mode = dialog->Mode();
  SetEnabled(mode != transactions::dmEdit && mode != transactions::dmAmend);
  if (mode != transactions::dmEdit) {
    // The edit of a withdrawn order keeps its flag; only new orders ask the
    // statistics.
    table::TVyxStore* store = dialog->Store();
    // In edit mode neither table is bound, so AutoCheck returns false there and cannot change the
    // flag of an existing order. Elsewhere each table is optional.
    fMMStats = store ? store->Tables()->FindTable(QStringLiteral("MM_STATS")) : nullptr;
    cUpdateTime = fMMStats ? fMMStats->Columns()->Find(QStringLiteral("UPDATETIME")) : nullptr;
    fMMStatsExt = store ? store->Tables()->FindTable(QStringLiteral("EXT_MMSTATS")) : nullptr;
  }
  // Both neighbours must be found before UpdateEnabledState, which tests their selections.
  dialog->FindFrame(fMktLimitFrame);
  dialog->FindFrame(fImmCancelFrame);
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemMMOrder::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (Frame && (Frame == fMktLimitFrame || Frame == fImmCancelFrame)) UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemMMOrder::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  AutoCheck(SecRow);
}

bool TfrmTransElemMMOrder::AutoCheck(table::TVyxRecord* SecRow) {
  // The result tells whether the statistics decided the box, not whether it was ticked: true can
  // also mean it was cleared. On false the box is left untouched and DisplayParams falls back to
  // its own default.
  if (SecRow == nullptr || (fMMStats == nullptr && fMMStatsExt == nullptr) || !fAutoSetup || fMMOrderDisabled)
    return false;
  const rtl::Variant board = SecRow->GetDataN(QStringLiteral("SECBOARD"));
  const rtl::Variant code = SecRow->GetDataN(QStringLiteral("SECCODE"));
  bool found = false;
  if (fMMStats) {
    table::TVyxView* view = fMMStats->DefaultView();
    // The values must stand in the same order as the column names in the list.
    const int index = view->Find({rtl::Variant(fFirmID), board, code}, QStringLiteral("FIRMID,SECBOARD,SECCODE"));
    // A row whose update time is null is a market maker's entry the
    // exchange has not confirmed yet.
    found = index >= 0 && (cUpdateTime == nullptr || !view->Records()->GetItem(index)->GetIsNullC(cUpdateTime));
  }
  // The extended table is asked when the first gave no confirmed row. An entry whose UPDATETIME is
  // null, for instance, leaves found false, and the box is then ticked if this table has a row for
  // the firm and security with null account and client code.
  if (!found && fMMStatsExt) {
    const int index = fMMStatsExt->DefaultView()->Find(
        {rtl::Variant(fFirmID), board, code, rtl::Variant::Null(), rtl::Variant::Null()},
        QStringLiteral("FIRMID,SECBOARD,SECCODE,TRDACCID,CLIENTCODE"));
    found = index >= 0;
  }
  MMOrder->setChecked(found);
  return true;
}

char16_t TfrmTransElemMMOrder::OrderType() const {
  // The market-maker box wins if both are ticked. The stabilizer box counts in extended mode
  // alone, so a tick left in the hidden box is not sent.
  if (MMOrder->isChecked()) return u'M';
  if (fExtendedMode && StabOrder->isChecked()) return u'S';
  return u' ';
}

void TfrmTransElemMMOrder::MMOrderClick(QObject* Sender) {
  // The two boxes exclude each other. Clearing the other one by code does not emit clicked, so the
  // dialog gets one report per click.
  if (fExtendedMode && MMOrder->isChecked()) StabOrder->setChecked(false);
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

void TfrmTransElemMMOrder::StabOrderClick(QObject* Sender) {
  if (StabOrder->isChecked()) MMOrder->setChecked(false);
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

// ---- TfrmTransElemCalcProvision ----

TfrmTransElemCalcProvision::TfrmTransElemCalcProvision(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemCalcProvision"));
  resize(156, 18);
  CalcProvision = AddFrameCheckBox(this, "CalcProvision", QStringLiteral("Calculate provision"), {0, 0, 156, 17});
}

TfrmTransElemCalcProvision::~TfrmTransElemCalcProvision() = default;

void TfrmTransElemCalcProvision::InitializeControls() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // Visibility is decided here and then serves as the switch for DisplayParams and GatherParams.
  // They test isHidden() because isVisible() is also false while the dialog itself is not yet on
  // screen.
  setVisible(main && main->IsAdministrator() && Dialog()->Mode() == transactions::dmPacket);
  TfrmBaseTransElem::InitializeControls();
}

void TfrmTransElemCalcProvision::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (!isHidden()) CalcProvision->setChecked(ParamValue(Params, kEntryStatus).ToString().startsWith(u'C'));
}

void TfrmTransElemCalcProvision::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An unticked box writes nothing, so a status already in Params stays.
  if (!isHidden() && CalcProvision->isChecked()) Params->Put(kEntryStatus, QStringLiteral("C"));
}

// ---- TfrmTransElemRmCheck ----

TfrmTransElemRmCheck::TfrmTransElemRmCheck(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      sUKUTCaption(QStringLiteral("Do not check Single Limit in clearing/trading member segregation scheme")) {
  setObjectName(QStringLiteral("frmTransElemRmCheck"));
  resize(120, 22);
  RmCheckFlag = AddFrameCheckBox(this, "RmCheckFlag", QStringLiteral("Do not check SL"), {0, 2, 120, 17});
  RmCheckFlag->setToolTip(QStringLiteral("Do not check Single Limit"));
  // Connected to toggled, so a change made by DisplayParams also reaches the handler and keeps the
  // original parameters in step with the box.
  connect(RmCheckFlag, &QCheckBox::toggled, this, [this] { RmCheckFlagClick(); });
}

TfrmTransElemRmCheck::~TfrmTransElemRmCheck() = default;

QString TfrmTransElemRmCheck::TransactionName() const {
  // A name set on the frame overrides the dialog's; it decides which transaction is searched for
  // the flags field.
  if (!fTransactionName.isEmpty()) return fTransactionName;
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  return dialog ? dialog->TransactionName() : QString();
}

void TfrmTransElemRmCheck::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  const transactions::TDialogMode mode = dialog->Mode();
  // The box needs a suitable mode and a user type with the skip-check bit. After that the
  // transaction's description must also have the field RMCHECKFLAGS, so the parameter is not
  // offered where the transaction cannot carry it.
  bool shown = (mode == transactions::dmEnter || mode == transactions::dmEdit || mode == transactions::dmAccept ||
                mode == transactions::dmCpEdit) &&
               (foundation::AccessManager().UserType() & kSkipCheckUserType) != 0;
  if (shown) {
    marketdata::TZarelIface* market = dialog->Market();
    marketdata::TZarelMessage* transaction = market ? market->Transactions()->FindMessage(TransactionName()) : nullptr;
    shown = transaction && transaction->Input()->FindField(kRmCheckFlags) != nullptr;
  }
  setVisible(shown);
  if (!shown) return;
  auto* repeat = qobject_cast<transactions::TdlgBaseHBRepeat*>(dialog);
  QPushButton* again = repeat ? repeat->Again : nullptr;
  QWidget* container = parentWidget();
  if (again == nullptr || container == nullptr || !again->isVisibleTo(dialog)) return;
  // The button and the frame may have different parents, so both rectangles are brought into the
  // dialog's coordinates before they are compared.
  const QRect button(again->parentWidget()->mapTo(dialog, again->pos()), again->size());
  const QRect frame(container->mapTo(dialog, pos()), size());
  // Room is made only on a real overlap. A button 140 wide shrinks to 110, one of 120 stops at
  // 100, and one of 80 stays at 80.
  if (!button.intersects(frame)) return;
  // Never below 100, nor wider than the button was.
  again->resize(std::max(again->width() - 30, std::min(again->width(), 100)), again->height());
  // The frame goes 10 to the right of the narrowed button. With the left edge at 20 and a new
  // width of 110 that is x = 140 in the dialog, converted back to the container's coordinates; the
  // height position is kept.
  const QPoint right = container->mapFrom(dialog, QPoint(button.left() + again->width() + 10, frame.top()));
  move(right.x(), y());
}

void TfrmTransElemRmCheck::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A shown transaction never brings its flags back: skipping the check is
  // asked anew each time.
  if (Shown()) RmCheckFlag->setChecked(false);
}

void TfrmTransElemRmCheck::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // Runs after DisplayParams has cleared the box, so the handler called from here starts from an
  // unticked state.
  RestoreParams();
}

void TfrmTransElemRmCheck::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // A shown box sends a value either way, "U" or a space; a hidden one leaves the parameter alone.
  if (Shown()) Params->Put(kRmCheckFlags, QString::fromLatin1(RmCheckFlag->isChecked() ? "U" : " "));
}

void TfrmTransElemRmCheck::RestoreParams() {
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxParams* original = dialog->OriginalParams();
  if (!Shown() || dialog->Mode() != transactions::dmEdit || original == nullptr) return;
  // The withdrawn order goes back with the check it was entered with; only
  // the user's tick may skip the single limit.
  fOriginalFlag = ParamValue(original, kRmCheckFlags);
  // Must be set before the call below, which does nothing until an original flag is kept.
  fOriginalFlagKept = true;
  RmCheckFlagClick();
}

void TfrmTransElemRmCheck::RmCheckFlagClick() {
  transactions::TdlgBaseHB* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  table::TVyxParams* original = dialog ? dialog->OriginalParams() : nullptr;
  if (!fOriginalFlagKept || original == nullptr || dialog->Mode() != transactions::dmEdit) return;
  // The tick overwrites the flag in the original parameters, so the kept copy is what brings it
  // back. An order entered with a space goes to "U" on a tick and to the space again when it is
  // removed; one entered without the flag has the parameter deleted again.
  if (RmCheckFlag->isChecked())
    original->Put(kRmCheckFlags, QStringLiteral("U"));
  else if (fOriginalFlag.IsEmpty())
    original->Delete(kRmCheckFlags);
  else
    original->Put(kRmCheckFlags, fOriginalFlag);
}

}  // namespace elements
