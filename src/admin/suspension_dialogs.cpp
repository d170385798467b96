/*
 * Builds the dialogs that turn something off or on again: users, firms, accounts, boards,
 * securities and limit operations. A shared base class holds two tabs and a single input panel
 * that moves to the page being shown, so both sides edit the same controls. The current tab
 * decides the panel's colour, the controls on view, the transaction name or status value sent, and
 * the wording of the prompt. Derived classes put their controls on the panel, react in TabChanged
 * and add their values in GatherParams after the base has run. Tab 0 is the suspending side and
 * tab 1 the lifting side throughout.
 */
#include "admin/suspension_dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/chooser_frames.h"
#include "elements/firm_account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "foundation/application/base_utils.h"
#include "table/params.h"
#include "table/view_storage.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/main_window.h"

namespace admin {

namespace {

QString SuspLatin(const char* Text) { return QString::fromLatin1(Text); }
QString YesNo(bool On) { return On ? SuspLatin("Y") : SuspLatin("N"); }

constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 150;

// The buttons under the tabs, right-aligned as in every dialog of the kind.
void LayOut(transactions::TdlgBaseTransaction* Dialog, QTabWidget* Tabs) {
  // Created without a parent; addLayout below hands it to the dialog's main layout.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Dialog->Ok());
  buttons->addWidget(Dialog->Cancel());
  auto* layout = new QVBoxLayout(Dialog);  // owned by the dialog
  layout->addWidget(Tabs);
  layout->addLayout(buttons);
}

}  // namespace

// ---- TdlgBaseHBSuspUnsusp ----

TdlgBaseHBSuspUnsusp::TdlgBaseHBSuspUnsusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  SuspUnsusp = new QTabWidget(this);  // owned by the dialog
  SuspUnsusp->setObjectName(SuspLatin("SuspUnsusp"));
  SuspTab = new QWidget;
  SuspTab->setObjectName(SuspLatin("SuspTab"));
  UnsuspTab = new QWidget;
  UnsuspTab->setObjectName(SuspLatin("UnsuspTab"));
  SuspUnsusp->addTab(SuspTab, SuspLatin("Suspend"));  // the tab widget owns its pages
  SuspUnsusp->addTab(UnsuspTab, SuspLatin("Unsuspend"));
  for (QWidget* page : {SuspTab, UnsuspTab}) {
    auto* pageLayout = new QVBoxLayout(page);  // owned by the page
    // Without margins the coloured panel reaches the edges of its page.
    pageLayout->setContentsMargins(0, 0, 0, 0);
  }
  SuspUnsuspPanel = new QFrame(SuspTab);  // moved between the pages, always owned by one
  SuspUnsuspPanel->setObjectName(SuspLatin("SuspUnsuspPanel"));
  // Needed for the palette's Window colour, which PlacePanel sets per tab, to be painted at all.
  SuspUnsuspPanel->setAutoFillBackground(true);
  SuspUnsuspPanel->setMinimumSize(kPanelWidth, kPanelHeight);
  SuspTab->layout()->addWidget(SuspUnsuspPanel);
  // The tab widget would switch on Ctrl+Tab of its own in every mode.
  SuspUnsusp->installEventFilter(this);
  // The tab bar can hold the focus itself, so the key has to be caught there as well as on the tab
  // widget.
  SuspUnsusp->tabBar()->installEventFilter(this);
  // Connected only now because adding the first tab already emits currentChanged, and the handler
  // needs the panel and both pages to exist.
  connect(SuspUnsusp, &QTabWidget::currentChanged, this, [this](int Index) { SuspUnsuspChange(Index); });
  LayOut(this, SuspUnsusp);
  // TabChanged, called from here, does not reach a derived class while the base is under
  // construction, so derived controls that don't exist yet are not touched.
  PlacePanel();
}

int TdlgBaseHBSuspUnsusp::TabIndex() const { return SuspUnsusp->currentIndex(); }

// Switches the tab from code in whatever mode the dialog is. fOwnChange tells SuspUnsuspChange not
// to undo the switch. PlacePanel is called explicitly because Qt emits no signal when the index
// stays the same; after a real change it simply runs a second time.
void TdlgBaseHBSuspUnsusp::SetTabIndex(int Index) {
  fOwnChange = true;
  SuspUnsusp->setCurrentIndex(Index);
  fOwnChange = false;
  PlacePanel();
}

QString TdlgBaseHBSuspUnsusp::TabCaption(int Index) const { return SuspUnsusp->tabText(Index); }

// The captions are more than labels: Confirm and WindowMenuCaption build their texts from them.
void TdlgBaseHBSuspUnsusp::SetTabCaptions(const QString& Suspend, const QString& Unsuspend) {
  SuspUnsusp->setTabText(0, Suspend);
  SuspUnsusp->setTabText(1, Unsuspend);
}

uint32_t TdlgBaseHBSuspUnsusp::PanelColor() const {
  return SuspUnsuspPanel->palette().color(QPalette::Window).rgba();
}

// The user may choose the side only in these two modes; elsewhere the tab is set by code.
bool TdlgBaseHBSuspUnsusp::SuspUnsuspChanging() const {
  return Mode() == transactions::dmEnter || Mode() == transactions::dmPacket;
}

// Qt reports a tab change after it has happened, so a refused click has to be reversed. With tab 0
// shown and tab 1 clicked in a fixed mode, the index goes back to 0; that emits a nested signal,
// which passes because fOwnChange is set and puts the panel in place.
void TdlgBaseHBSuspUnsusp::SuspUnsuspChange(int Index) {
  if (!fOwnChange && !SuspUnsuspChanging()) {
    // A click on the other tab in a mode that fixes the side: back again.
    fOwnChange = true;
    SuspUnsusp->setCurrentIndex(fShownTab);
    fOwnChange = false;
    return;
  }
  (void)Index;
  PlacePanel();
}

// Brings the panel, its colour and the derived controls in line with the current tab. It also
// records the tab as the one to return to after a refused click, so each accepted change has to
// pass through here.
void TdlgBaseHBSuspUnsusp::PlacePanel() {
  const int index = TabIndex();
  fShownTab = index;
  QWidget* page = index == 1 ? UnsuspTab : SuspTab;
  if (SuspUnsuspPanel->parentWidget() != page) {
    SuspUnsuspPanel->setParent(page);
    page->layout()->addWidget(SuspUnsuspPanel);
    // setParent hides a widget when it changes the parent, so the panel must be shown again.
    SuspUnsuspPanel->show();
  }
  // The default colour stays when there is no main window or no tab is current. Otherwise the main
  // window supplies the entry colour for 'S' on tab 0 or 'B' on tab 1.
  uint32_t color = kSuspPanelDefaultColor;
  if (index == 0 || index == 1) {
    if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow())
      color = main->GetEntryColor(index == 0 ? u'S' : u'B', kSuspPanelDefaultColor);
  }
  QPalette palette = SuspUnsuspPanel->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(color));
  SuspUnsuspPanel->setPalette(palette);
  TabChanged();
}

// Ctrl+Tab flips between the two sides: (0 + 1) % 2 gives 1 and (1 + 1) % 2 gives 0. False means
// the key was not used, either because it is another key or because the mode fixes the side.
bool TdlgBaseHBSuspUnsusp::DispatchDialogKey(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key != Qt::Key_Tab || !(Modifiers & Qt::ControlModifier) || !SuspUnsuspChanging()) return false;
  SuspUnsusp->setCurrentIndex((TabIndex() + 1) % 2);
  return true;
}

void TdlgBaseHBSuspUnsusp::keyPressEvent(QKeyEvent* Event) {
  if (DispatchDialogKey(Event->key(), Event->modifiers())) {
    Event->accept();
    return;
  }
  TdlgBaseHB::keyPressEvent(Event);
}

bool TdlgBaseHBSuspUnsusp::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Watched == SuspUnsusp || Watched == SuspUnsusp->tabBar()) && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
      // The result is ignored on purpose: the event is swallowed even when the mode forbids a
      // switch, otherwise the tab widget would go on to switch by itself.
      DispatchDialogKey(key->key(), key->modifiers());
      return true;
    }
  }
  return TdlgBaseHB::eventFilter(Watched, Event);
}

void TdlgBaseHBSuspUnsusp::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // Repeated once the base has shown the parameters, so the colour and the controls on view match
  // the tab that is current by then.
  PlacePanel();
}

void TdlgBaseHBSuspUnsusp::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetCloseOnSuccess(fClosesOnSuccess);
}

// A dialog that leaves the pair empty names its transaction itself, or keeps the name it already
// has.
void TdlgBaseHBSuspUnsusp::SetTransactionPair(const QString& Suspend, const QString& Unsuspend) {
  fPair[0] = Suspend;
  fPair[1] = Unsuspend;
}

void TdlgBaseHBSuspUnsusp::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // Only the first name is tested, so a pair has to be set as a whole. The name is chosen at
  // gathering time and so follows the tab as it is when the parameters are collected.
  if (!fPair[0].isEmpty()) SetTransactionName(fPair[TabIndex() == 1 ? 1 : 0]);
}

bool TdlgBaseHBSuspUnsusp::Confirm(table::TVyxParams* Params) {
  // The lower-case caption opens the prompt: on a tab named "Block" it starts with "block",
  // followed by the base's message.
  const QString prompt = TabCaption(TabIndex()).toLower() + u' ' + ConfirmMessage();
  return ShowConfirmation(prompt, TransactionName(), Params, ConfirmFlags());
}

// Collects the texts of the line edits on the panel, depth first in child order, joined by spaces.
// The walk ends after the first transaction frame: the flag is set only once that frame's own
// children have been visited, so its texts are included while later siblings are left out.
QString TdlgBaseHBSuspUnsusp::PanelText() {
  QStringList texts;
  bool frameMet = false;
  // A std::function, since the lambda has to call itself.
  std::function<void(QWidget*)> walk = [&](QWidget* Parent) {
    for (QObject* child : Parent->children()) {
      if (frameMet) return;
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget) continue;
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) texts << edit->text();
      walk(widget);
      if (qobject_cast<transactions::TfrmBaseTransaction*>(widget)) frameMet = true;
    }
  };
  walk(SuspUnsuspPanel);
  return texts.join(u' ');
}

QString TdlgBaseHBSuspUnsusp::WindowMenuCaption() {
  const QString base = TdlgBaseHB::WindowMenuCaption();
  const QString panel = PanelText();
  const int index = TabIndex();
  // With nothing entered the plain caption is kept. With "ABC" on the suspending tab, " - Suspend
  // ABC" is appended to it.
  if (panel.isEmpty() || (index != 0 && index != 1)) return base;
  return base + SuspLatin(" - ") + TabCaption(index) + u' ' + panel;
}

// ---- TdlgFirmUserSusp ----

TdlgFirmUserSusp::TdlgFirmUserSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgFirmUserSusp"));
  frmSec = new elements::TfrmTransElemIdMBISec(SuspUnsuspPanel);  // owned by the panel
  frmSec->move(4, 4);
  WdOrders = elements::AddFrameCheckBox(SuspUnsuspPanel, "WdOrders", SuspLatin("Withdraw orders"),
                                        {118, frmSec->height() + 8, 200, 17});
  // Replaces the base's minimum height of 150. The check box starts 8 below the frame and is 17
  // high, so 32 leaves 7 pixels under it: a frame of 60 gives a box from 68 to 85 and a panel of
  // 92.
  SuspUnsuspPanel->setMinimumHeight(frmSec->height() + 32);
  SetCaption(foundation::HintPart(SuspLatin("Suspend/Unsuspend|Firm Suspend/Unsuspend User"), false));
}

void TdlgFirmUserSusp::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::DisplayParams(Params);
  // Set again because the frame's mode can depend on the parameters it has just been given.
  SetCaption(foundation::HintPart(SuspLatin("Suspend/Unsuspend|Firm Suspend/Unsuspend User"), frmSec->UserIdMode()));
}

// Withdrawing orders goes with a suspension only; GatherParams likewise sends WITHDRAW on tab 0
// alone.
void TdlgFirmUserSusp::TabChanged() { WdOrders->setVisible(TabIndex() == 0); }

void TdlgFirmUserSusp::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::GatherParams(Params);
  const bool suspend = TabIndex() == 0;
  // Two choices make four names: the frame's mode picks user or firm, the tab picks the direction.
  // In user mode on tab 1 the result is OPR_USER_UNSUSP. No pair is set for this dialog, so the
  // base leaves the name to this code.
  if (frmSec->UserIdMode())
    SetTransactionName(suspend ? SuspLatin("OPR_USER_SUSP") : SuspLatin("OPR_USER_UNSUSP"));
  else
    SetTransactionName(suspend ? SuspLatin("OPR_FIRM_SUSP") : SuspLatin("OPR_FIRM_UNSUSP"));
  if (suspend) Params->Put(SuspLatin("WITHDRAW"), YesNo(WdOrders->isChecked()));
}

void TdlgFirmUserSusp::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::BeforeExecute(Params);
  elements::ParamsToSecUniq(Params);
}

// ---- TdlgTrdAccSusp ----

TdlgTrdAccSusp::TdlgTrdAccSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgTrdAccSusp"));
  // With the pair set, the base's GatherParams picks the name, and this class needs no gathering
  // of its own.
  SetTransactionPair(SuspLatin("OPR_TRDACC_SUSP"), SuspLatin("OPR_TRDACC_UNSUSP"));
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(SuspUnsuspPanel);  // owned by the panel
  frmTrdAcc->move(4, 4);
}

// ---- TdlgBoardSusp ----

TdlgBoardSusp::TdlgBoardSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgBoardSusp"));
  SetTransactionPair(SuspLatin("OPR_BOARD_SUSP"), SuspLatin("OPR_BOARD_UNSUSP"));
  frmBoard = new elements::TfrmTransElemBoard(SuspUnsuspPanel);  // owned by the panel
  frmBoard->move(4, 4);
  SetCaption(SuspLatin("Suspend/Unsuspend Board"));
}

// ---- TdlgSecSusp ----

TdlgSecSusp::TdlgSecSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgSecSusp"));
  SetTransactionPair(SuspLatin("OPR_SEC_SUSP"), SuspLatin("OPR_SEC_UNSUSP"));
  frmSec = new elements::TfrmTransElemSecBoard(SuspUnsuspPanel);  // owned by the panel
  frmSec->move(4, 4);
  SetCaption(SuspLatin("Suspend/Unsuspend Security"));
}

// ---- TdlgSecBlock ----

TdlgSecBlock::TdlgSecBlock(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgSecBlock"));
  Sec = elements::AddFrameLabel(SuspUnsuspPanel, "Sec", SuspLatin("Security:"), {8, 11, 100, 16});
  lcSec = elements::AddFrameLookup(SuspUnsuspPanel, "lcSec", SuspLatin("SECCODE"), SuspLatin("SHORTNAME;SECCODE"),
                                   controls::lcsDropDownList, 0, {112, 8, 206, 21});
  Sec->setBuddy(lcSec);
  // The combo lies directly on the panel, without an element frame around it, so its changes are
  // reported from here.
  lcSec->OnChange = [this](controls::TCustomVyxLookupCombo*) { FrameChanged(this, lcSec); };
  BlockTrading = elements::AddFrameCheckBox(SuspUnsuspPanel, "BlockTrading", SuspLatin("Suspend trading operations only"),
                                            {112, 40, 210, 17});
  SetTabCaptions(SuspLatin("Block"), SuspLatin("Unblock"));
  SetCaption(SuspLatin("Block/Unblock Security for Trading"));
}

TdlgSecBlock::~TdlgSecBlock() {
  // The lookup lets its view go before the view goes.
  lcSec->SetListSource(nullptr);
  fSecurities.reset();
}

void TdlgSecBlock::FormCreate() {
  TdlgBaseHBSuspUnsusp::FormCreate();
  ListSecurities();
}

// Loads the securities table and lists it by short name. The combo is detached before the old view
// is released and attached to the new one afterwards, so it never points at a view that is gone.
// Without a store or table the list source is null and the combo has nothing to offer.
void TdlgSecBlock::ListSecurities() {
  const QString name = SuspLatin("SECUNIQ");
  if (Manager()) Manager()->LoadTable(name, nullptr, false, {}, marketdata::tltLoad, 0);
  table::TVyxTable* securities = Store() ? Store()->Tables()->FindTable(name) : nullptr;
  lcSec->SetListSource(nullptr);
  fSecurities.reset(securities ? securities->Select(SuspLatin("SHORTNAME"), QString()) : nullptr);
  lcSec->SetListSource(fSecurities.get());
}

// Hiding the box does not clear it: a tick survives a visit to the other tab, where GatherParams
// ignores it.
void TdlgSecBlock::TabChanged() { BlockTrading->setVisible(TabIndex() == 0); }

void TdlgSecBlock::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::DisplayParams(Params);
  // A missing or blank code leaves the current selection as it is.
  if (Params && !elements::IsBlank(Params->Get(SuspLatin("SECCODE")))) lcSec->SetKeyValue(Params->Get(SuspLatin("SECCODE")));
}

void TdlgSecBlock::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::GatherParams(Params);
  Params->Put(SuspLatin("SECCODE"), lcSec->KeyValue());
  // Unblocking sends "A". Blocking sends "N" when only trading operations are to stop and "S"
  // otherwise, so a ticked box on tab 0 gives "N" and the same tick on tab 1 still gives "A".
  QString status = SuspLatin("A");
  if (TabIndex() == 0) status = BlockTrading->isChecked() ? SuspLatin("N") : SuspLatin("S");
  Params->Put(SuspLatin("STATUS"), status);
}

bool TdlgSecBlock::InputAccepted() {
  // A security must be chosen, as its code is what identifies the row to change.
  return TdlgBaseHBSuspUnsusp::InputAccepted() && !elements::IsBlank(lcSec->KeyValue());
}

// ---- TdlgUserTradeSusp ----

TdlgUserTradeSusp::TdlgUserTradeSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgUserTradeSusp"));
  SetClosesOnSuccess(true);
  frmId = new elements::TfrmTransElemId(SuspUnsuspPanel);  // owned by the panel
  frmId->Id->setText(SuspLatin("Trader:"));
  frmId->SetListMode(elements::TListMode::lmUser);
  frmId->move(4, 8);
  WdOrders = elements::AddFrameCheckBox(SuspUnsuspPanel, "WdOrders", SuspLatin("Withdraw orders"), {118, 40, 200, 17});
  SetCaption(SuspLatin("Suspend/Unsuspend User Trading Operations"));
}

// Picks between two naming schemes by asking whether the session knows the short suspend name;
// that one lookup decides for both directions. If it is unknown, tab 1 gives USER_TRADE_UNSUSPEND.
// With no manager to ask, the short names are used.
QString TdlgUserTradeSusp::TransName(int Tab) {
  const bool shortNames = !Manager() || Manager()->FindTransaction(SuspLatin("USER_TRADE_SUSP")) != nullptr;
  if (shortNames) return Tab == 0 ? SuspLatin("USER_TRADE_SUSP") : SuspLatin("USER_TRADE_UNSUSP");
  return Tab == 0 ? SuspLatin("USER_TRADE_SUSPEND") : SuspLatin("USER_TRADE_UNSUSPEND");
}

// Names the suspending transaction whatever the tab; GatherParams puts in the right one before
// sending.
QString TdlgUserTradeSusp::DefaultTransName() { return TransName(0); }

void TdlgUserTradeSusp::TabChanged() { WdOrders->setVisible(TabIndex() == 0); }

void TdlgUserTradeSusp::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::GatherParams(Params);
  SetTransactionName(TransName(TabIndex()));
  if (TabIndex() == 0) Params->Put(SuspLatin("WITHDRAW"), YesNo(WdOrders->isChecked()));
}

// ---- TdlgBankAccSusp ----

TdlgBankAccSusp::TdlgBankAccSusp(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgBankAccSusp"));
  SetTransactionPair(SuspLatin("OPR_BANKACC_SUSP"), SuspLatin("OPR_BANKACC_UNSUSP"));
  SetClosesOnSuccess(true);
  BankAccID = elements::AddFrameLabel(SuspUnsuspPanel, "BankAccID", elements::ExpandBankAcc(SuspLatin("${Bankacc} account:")),
                                      {8, 11, 110, 16});
  edBankAccID = elements::AddFrameEdit(SuspUnsuspPanel, "edBankAccID", 12, {122, 8, 196, 21});
  // The account can't be typed: it comes from the parameters the dialog is opened with, and
  // without one InputAccepted refuses.
  edBankAccID->setReadOnly(true);
  BankAccID->setBuddy(edBankAccID);
  SetCaption(elements::ExpandBankAcc(SuspLatin("Suspend/Unsuspend ${Bankacc} Account")));
}

void TdlgBankAccSusp::DisplayParams(table::TVyxParams* Params) {
  // An active account ("A") is to be suspended; any other is to be lifted.
  SetTabIndex(elements::ParamText(Params, SuspLatin("STATUS")).trimmed() == SuspLatin("A") ? 0 : 1);
  TdlgBaseHBSuspUnsusp::DisplayParams(Params);
  edBankAccID->setText(elements::ParamText(Params, SuspLatin("BANKACCID")));
}

void TdlgBankAccSusp::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::GatherParams(Params);
  Params->Put(SuspLatin("BANKACCID"), edBankAccID->text());
}

bool TdlgBankAccSusp::InputAccepted() {
  // An account of spaces alone counts as empty.
  return TdlgBaseHBSuspUnsusp::InputAccepted() && !edBankAccID->text().trimmed().isEmpty();
}

// ---- TdlgTransEnableSetLimit ----

TdlgTransEnableSetLimit::TdlgTransEnableSetLimit(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBSuspUnsusp(Args) {
  setObjectName(SuspLatin("dlgTransEnableSetLimit"));
  frmId = new elements::TfrmTransElemId(SuspUnsuspPanel);  // owned by the panel
  frmId->Id->setText(SuspLatin("User ID:"));
  frmId->SetListMode(elements::TListMode::lmUser);
  frmId->move(4, 8);
  SetTabCaptions(SuspLatin("Disable"), SuspLatin("Enable"));
  SetCaption(SuspLatin("Disable/Enable Set Money Limit Operations"));
}

void TdlgTransEnableSetLimit::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBSuspUnsusp::GatherParams(Params);
  // Tab 1 is "Enable" here, so it sends "Y" and "Disable" sends "N". The direction travels in this
  // value, not in a pair of transaction names.
  table::TVyxParam* yesNo = Params->Put(SuspLatin("YESNO"), YesNo(TabIndex() == 1));
  if (yesNo) yesNo->SetVisible(false);
}

// ---- Registration ----

QStringList SuspensionDialogClasses() {
  // Has to name the same classes as RegisterSuspensionDialogs below; a new dialog belongs in both.
  return {SuspLatin("TdlgFirmUserSusp"), SuspLatin("TdlgTrdAccSusp"),    SuspLatin("TdlgBoardSusp"),   SuspLatin("TdlgSecSusp"),
          SuspLatin("TdlgSecBlock"),     SuspLatin("TdlgUserTradeSusp"), SuspLatin("TdlgBankAccSusp"), SuspLatin("TdlgTransEnableSetLimit")};
}

// Each class is registered under its own name as text, the key by which a dialog class is looked
// up, so renaming a class means changing its string too.
void RegisterSuspensionDialogs() {
  transactions::RegisterHBDialog<TdlgFirmUserSusp>(SuspLatin("TdlgFirmUserSusp"));
  transactions::RegisterHBDialog<TdlgTrdAccSusp>(SuspLatin("TdlgTrdAccSusp"));
  transactions::RegisterHBDialog<TdlgBoardSusp>(SuspLatin("TdlgBoardSusp"));
  transactions::RegisterHBDialog<TdlgSecSusp>(SuspLatin("TdlgSecSusp"));
  transactions::RegisterHBDialog<TdlgSecBlock>(SuspLatin("TdlgSecBlock"));
  transactions::RegisterHBDialog<TdlgUserTradeSusp>(SuspLatin("TdlgUserTradeSusp"));
  transactions::RegisterHBDialog<TdlgBankAccSusp>(SuspLatin("TdlgBankAccSusp"));
  transactions::RegisterHBDialog<TdlgTransEnableSetLimit>(SuspLatin("TdlgTransEnableSetLimit"));
}

}  // namespace admin
