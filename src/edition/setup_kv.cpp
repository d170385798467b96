/*
 * Adds the edition's own check boxes and signal list to the base options dialog and carries their
 * values to and from the profile. The constructor only creates the controls. LoadControls then
 * decides, from the host's answers and the user's groups, which are enabled and shown, and fills
 * them; StoreControls writes them back. Each tree row holds just an index into EventList(), so an
 * edit in the tree goes straight to the item at that index. While code fills rows, fFilling keeps
 * the tree's change signals from being taken for a user's click.
 */
#include "edition/setup_kv.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

#include "connection/session/facade.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "elements/reminder_dialogs.h"
#include "forms/base_form.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/iface.h"
#include "rtl/date_time.h"
#include "rtl/format.h"

namespace edition {

namespace {

// The page's column of controls; the base ends each with a stretch, which
// stays last.
QVBoxLayout* Column(QWidget* Page) { return qobject_cast<QVBoxLayout*>(Page->layout()); }

// Relies on the page having a QVBoxLayout that ends with the stretch. With three controls and the
// stretch, count() is 4, so the new control goes in at index 3 and the stretch moves to 4.
// Controls therefore stand in the order of the calls.
void AddAboveStretch(QWidget* Page, QWidget* Control, int Stretch = 0) {
  QVBoxLayout* column = Column(Page);
  column->insertWidget(column->count() - 1, Control, Stretch);
}

// Two flags, because a control can be shown and still be greyed: LoadControls does this to
// fSeparateNegdeals when neither negdeals action is visible.
void SetEnabledShown(QWidget* Control, bool Enabled, bool Shown) {
  Control->setEnabled(Enabled);
  Control->setVisible(Shown);
}

// Looks the main window up in each call and keeps no pointer to it, so one host can serve whatever
// window exists at the time. Without a window the market type is a default-constructed set.
class TMainWindowHost : public ISetupKVHost {
public:
  bool IsAdministrator() override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main && main->IsAdministrator();
  }
  bool ActionVisible(const QString& Name) override {
    QAction* action = Find(Name);
    return action && action->isVisible();
  }
  bool ActionAccessible(const QString& Name) override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main && main->ActionAccessible(Find(Name));
  }
  bool AnyWdAllAccessible() override {
    TfmMain* main = TfmMain::MainFormInstance();
    if (!main) return false;
    QList<QAction*> actions;
    main->EnumWdAllActions(actions);
    // One accessible action is enough; an empty list gives false.
    for (QAction* action : actions)
      if (main->ActionAccessible(action)) return true;
    return false;
  }
  bool ClientCodeOption() override {
    marketdata::TZarelIface* market = Market();
    return market && market->Options().Contains(marketdata::mmoClientCode);
  }
  table::TVyxMarketTypes MarketType() override {
    marketdata::TZarelIface* market = Market();
    return market ? market->MarketType() : table::TVyxMarketTypes();
  }

private:
  static QAction* Find(const QString& Name) {
    TfmMain* main = TfmMain::MainFormInstance();
    return main ? main->FindAction(main, Name) : nullptr;
  }
  // Goes from the window to its manager to the market and gives null at the first missing link;
  // both callers test for that.
  static marketdata::TZarelIface* Market() {
    TfmMain* main = TfmMain::MainFormInstance();
    connection::TIvraManager* facade = main ? main->IvraManager() : nullptr;
    return facade ? facade->Market() : nullptr;
  }
};

// The event column also carries the check mark and, under Qt::UserRole, the row's index in
// EventList().
constexpr int kEventColumn = 0;
constexpr int kRepeatColumn = 1;

}  // namespace

// The host is made at the first call and lives until the program ends, so the pointer a dialog
// keeps in fHost stays valid.
ISetupKVHost& MainWindowSetupKVHost() {
  static TMainWindowHost host;
  return host;
}

// ---- Building -------------------------------------------------------------------

TdlgSetupKV::TdlgSetupKV(ISetupKVHost* Host) : fHost(Host ? Host : &MainWindowSetupKVHost()) {
  setObjectName(QStringLiteral("dlgSetupKV"));
  // Kept in a replaceable member: vtEventsDblClick calls whatever stands here, and does nothing
  // when it is empty.
  EditReminder = [](QWidget* Owner, foundation::TSignalItemSettings* Item) {
    return elements::EditSignalReminder(Owner, Item);
  };

  // Actions
  QWidget* actions = Page(QStringLiteral("ActionsPage"));
  auto* order = actions->findChild<QGroupBox*>(QStringLiteral("ActionOrder"));
  fShortFirmID = Box(order, "ShortFirmID", "Short Firm ID");
  // This box joins the end of the group's own column, not the page's, so AddAboveStretch is not
  // used for it.
  qobject_cast<QVBoxLayout*>(order->layout())->addWidget(fShortFirmID);
  // Out of sight until LoadControls finds a trading administrator with user options.
  SetEnabledShown(fShortFirmID, false, false);
  fTodayUsTrades = Box(actions, "TodayUsTrades", "Show only \"urgent\" unsettled trades in report entry dialog");
  fCheckUsTradeDates = Box(actions, "CheckUsTradeDates", "Check trade settlement dates when entering reports");
  AddAboveStretch(actions, fTodayUsTrades);
  AddAboveStretch(actions, fCheckUsTradeDates);

  // Advanced
  QWidget* advanced = Page(QStringLiteral("AdvancedPage"));
  fSlashInBrokerRef = Box(advanced, "SlashInBrokerRef", "Add client code to \"Broker reference\" field");
  fMarketMakerFlag = Box(advanced, "MarketMakerFlag", "Set \"market-maker order\" flag for market-maker securities");
  fShowWdAll = Box(advanced, "ShowWdAll", "Show \"Withdraw All Orders\" commands in main menu");
  fDoNotHideRecvNegdeals =
      Box(advanced, "DoNotHideRecvNegdeals", "Leave accepted and rejected negdeals in \"Received negdeals\" table");
  fRepoValueAsQuantity =
      Box(advanced, "RepoValueAsQuantity", "Use REPO value when entering orders from REPO-orderbook");
  for (QCheckBox* box : {fSlashInBrokerRef, fMarketMakerFlag, fShowWdAll, fDoNotHideRecvNegdeals, fRepoValueAsQuantity})
    AddAboveStretch(advanced, box);

  // Tables
  QWidget* tables = Page(QStringLiteral("TablesPage"));
  fLoadAllPositions =
      Box(tables, "LoadAllPositions", "Load positions for all firms, heavy traffic (activates at next logon)");
  fSeparateNegdeals =
      Box(tables, "SeparateNegdeals", "Separate Sent and Received Negotiated deals (activates at next logon)");
  AddAboveStretch(tables, fLoadAllPositions);
  AddAboveStretch(tables, fSeparateNegdeals);

  // Signals
  QWidget* signalsPage = Page(QStringLiteral("SignalsPage"));
  fEvents = new QGroupBox(QStringLiteral(" Signal events "), signalsPage);
  fEvents->setObjectName(QStringLiteral("Events"));
  auto* events = new QVBoxLayout(fEvents);
  fvtEvents = new QTreeWidget(fEvents);
  fvtEvents->setObjectName(QStringLiteral("vtEvents"));
  fvtEvents->setRootIsDecorated(false);
  fvtEvents->setColumnCount(2);
  fvtEvents->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("Repeat")});
  // A stretched last section would take all the leftover width and override the 129 given to the
  // Repeat column below.
  fvtEvents->header()->setStretchLastSection(false);
  fvtEvents->header()->resizeSection(kEventColumn, 280);
  fvtEvents->header()->resizeSection(kRepeatColumn, 129);
  events->addWidget(fvtEvents);
  // The list takes the page's spare height, not the base's closing stretch.
  AddAboveStretch(signalsPage, fEvents, 100);

  // itemChanged also reports new texts and colours, in either column. Only the event column has a
  // check mark, so changes elsewhere are dropped here.
  connect(fvtEvents, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node, int Column) {
    if (Column == kEventColumn) vtEventsChecked(Node);
  });
  connect(fvtEvents, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* Node, int) { vtEventsDblClick(Node); });

  // The added controls may need more room than the dialog has. Each side can only grow: 500 by 400
  // with a hint of 560 by 380 becomes 560 by 400.
  const QSize need = minimumSizeHint();
  resize(std::max(width(), need.width()), std::max(height(), need.height()));
}

// The tree goes with the widgets, after this part: its changes then reach no handler.
TdlgSetupKV::~TdlgSetupKV() { fvtEvents->disconnect(this); }

// ---- Loading --------------------------------------------------------------------

void TdlgSetupKV::ShowShortFirmID() {
  SetEnabledShown(fShortFirmID, true, true);
  // Hidden, it leaves its row to the boxes below it: the layout moves the
  // non-modal dialogs, multiple dialogs, blending and "ActionOrder" up, and
  // the group takes the new box's height.
  SyncTrans()->setVisible(false);
}

// Reads the enabled states to decide visibility, so LoadControls must have set them before the
// call. It takes every check box found on the page, whoever put it there; with two of five enabled
// it returns 2.
int TdlgSetupKV::ArrangeAdvancedPage() {
  int enabled = 0;
  // Hidden controls leave their rows to the ones below them.
  for (QCheckBox* box : Page(QStringLiteral("AdvancedPage"))->findChildren<QCheckBox*>()) {
    box->setVisible(box->isEnabled());
    if (box->isEnabled()) ++enabled;
  }
  return enabled;
}

bool TdlgSetupKV::PageShown(const QString& Name) const {
  // The tab is asked, not the page widget: a page that is merely not the current one is hidden as
  // a widget although its tab is shown.
  return pcSetup()->isTabVisible(pcSetup()->indexOf(Page(Name)));
}

void TdlgSetupKV::SetPageShown(const QString& Name, bool Shown) {
  pcSetup()->setTabVisible(pcSetup()->indexOf(Page(Name)), Shown);
}

void TdlgSetupKV::LoadControls() {
  // The base goes first: FillEvents below lists the signal items it has loaded, and the page
  // settings below build on its own.
  connection::TdlgBaseSetup::LoadControls();
  const bool userOptions = ShowUserOptions();
  const bool administrator = fHost->IsAdministrator();
  const bool transactionsAllowed = MemberOf("TransactionsAllowed");
  // The administrator's options of the next logon.
  const bool separateShown = administrator && userOptions;
  SetEnabledShown(fSeparateNegdeals,
                  separateShown && (fHost->ActionVisible(QStringLiteral("Negdeals")) ||
                                    fHost->ActionVisible(QStringLiteral("ReceivedNegdeals"))),
                  separateShown);
  SetEnabledShown(fLoadAllPositions, separateShown, separateShown);
  // Short firm identifiers for trading administrators.
  const bool tradingAdmin = MemberOf("TradingAdmins");
  // Both branches set both boxes, so loading again under other rights puts the page back.
  if (tradingAdmin && userOptions) {
    ShowShortFirmID();
  } else {
    SetEnabledShown(fShortFirmID, false, false);
    SyncTrans()->setVisible(true);
  }
  // The Advanced options, each where its commands are offered.
  fSlashInBrokerRef->setEnabled(userOptions && (!administrator || tradingAdmin) && fHost->ClientCodeOption() &&
                                transactionsAllowed);
  // Needs order entry as well as one of the two statistics actions; either of those will do.
  fMarketMakerFlag->setEnabled(userOptions && fHost->ActionVisible(QStringLiteral("OrderFromMenu")) &&
                               (fHost->ActionVisible(QStringLiteral("MMStats")) ||
                                fHost->ActionVisible(QStringLiteral("MMStatsExt"))));
  fShowWdAll->setEnabled(userOptions && fHost->AnyWdAllAccessible());
  fDoNotHideRecvNegdeals->setEnabled(userOptions && fHost->ActionAccessible(QStringLiteral("ReceivedNegdeals")) &&
                                     (fHost->ActionAccessible(QStringLiteral("NegdealAccept")) ||
                                      fHost->ActionAccessible(QStringLiteral("NegdealReject"))));
  fRepoValueAsQuantity->setEnabled(userOptions && fHost->ActionAccessible(QStringLiteral("CcpRepoOrderFromMenu")) &&
                                   !foundation::AccessManager().AmI(QStringLiteral("Corporate")));
  // The pages: the Advanced one only with something on it to change.
  const int advanced = userOptions ? ArrangeAdvancedPage() : 0;
  // Three conditions must hold together. Without user options the count is 0 without a look at the
  // boxes, and the page goes.
  SetPageShown(QStringLiteral("AdvancedPage"), advanced > 0 && transactionsAllowed &&
                                                   fHost->MarketType().Contains(table::mktEquities));
  // This can only take the page away: a page that is already hidden stays hidden, whatever the
  // rights.
  SetPageShown(QStringLiteral("ActionsPage"), PageShown(QStringLiteral("ActionsPage")) && transactionsAllowed);
  // Without the profile's options none of the edition's values is shown.
  if (!userOptions) return;
  TKVProfile* profile = EditionProfile();
  // The report options need the reports.
  const bool reports = fHost->ActionAccessible(QStringLiteral("Report"));
  // These two stay in view and turn grey without the reports, unlike the Advanced boxes, which
  // disappear when disabled.
  fTodayUsTrades->setEnabled(reports);
  fCheckUsTradeDates->setEnabled(reports);
  // The base took the copies of the profile's signal items.
  FillEvents();
  // Each box from its profile value.
  if (!profile) return;
  // The pairs of box and field must match those in StoreControls, so a new option needs a line in
  // both. Note that the box fTodayUsTrades belongs to the field UrgentUsTrades.
  fShortFirmID->setChecked(profile->ShortFirmID);
  fTodayUsTrades->setChecked(profile->UrgentUsTrades);
  fCheckUsTradeDates->setChecked(profile->CheckUsTradeDates);
  fSlashInBrokerRef->setChecked(profile->SlashInBrokerRef);
  fMarketMakerFlag->setChecked(profile->MarketMakerFlag);
  fShowWdAll->setChecked(profile->ShowWdAll);
  fDoNotHideRecvNegdeals->setChecked(profile->DoNotHideRecvNegdeals);
  fRepoValueAsQuantity->setChecked(profile->RepoValueAsQuantity);
  fLoadAllPositions->setChecked(profile->LoadAllPositions);
  fSeparateNegdeals->setChecked(profile->SeparateNegdeals);
}

void TdlgSetupKV::StoreControls() {
  // The base writes the signal list back into the profile's items.
  connection::TdlgBaseSetup::StoreControls();
  // Without user options LoadControls returned before filling the boxes. Their states then say
  // nothing about the profile and must not be written to it.
  if (!ShowUserOptions()) return;
  TKVProfile* profile = EditionProfile();
  if (!profile) return;
  profile->ShortFirmID = Forced(fShortFirmID, profile->ShortFirmID);
  profile->UrgentUsTrades = Forced(fTodayUsTrades, profile->UrgentUsTrades);
  profile->CheckUsTradeDates = Forced(fCheckUsTradeDates, profile->CheckUsTradeDates);
  profile->SlashInBrokerRef = Forced(fSlashInBrokerRef, profile->SlashInBrokerRef);
  profile->MarketMakerFlag = Forced(fMarketMakerFlag, profile->MarketMakerFlag);
  profile->ShowWdAll = Forced(fShowWdAll, profile->ShowWdAll);
  profile->DoNotHideRecvNegdeals = Forced(fDoNotHideRecvNegdeals, profile->DoNotHideRecvNegdeals);
  profile->RepoValueAsQuantity = Forced(fRepoValueAsQuantity, profile->RepoValueAsQuantity);
  profile->LoadAllPositions = Forced(fLoadAllPositions, profile->LoadAllPositions);
  profile->SeparateNegdeals = Forced(fSeparateNegdeals, profile->SeparateNegdeals);
}

// ---- The signal tree ------------------------------------------------------------

void TdlgSetupKV::FillEvents() {
  // Filling a row sets its check state, which raises the same signal as a click. With the flag up,
  // vtEventsChecked ignores it.
  fFilling = true;
  fvtEvents->clear();
  // Creating the item with the tree as parent appends it and makes the tree its owner, so row and
  // list index agree.
  for (int i = 0; i < EventList().Count(); ++i) vtEventsInitNode(new QTreeWidgetItem(fvtEvents), i);
  fFilling = false;
}

QString TdlgSetupKV::vtEventsGetText(int Row, int Column) const {
  // EventList() is not callable on a const dialog, hence the cast; the item is only read here. Row
  // must be a valid index, as it is not checked.
  foundation::TSignalItemSettings* item = const_cast<TdlgSetupKV*>(this)->EventList().GetEvent(Row);
  if (Column == kEventColumn) return item->Caption;
  if (Column != kRepeatColumn) return QString();
  if (!item->Remind) return NoRepeatPrompt();
  // The interval is shown divided by 60: a stored 300 appears as 5, next to the start time in
  // hours and minutes.
  return rtl::Format(RepeatEventPrompt(), rtl::FormatDateTime(QStringLiteral("hh:nn"), item->Startup),
                     item->Interval / 60);
}

void TdlgSetupKV::vtEventsInitNode(QTreeWidgetItem* Node, int Row) {
  // Set before anything else, because vtEventsPaintText at the end reads the index back from the
  // node.
  Node->setData(kEventColumn, Qt::UserRole, Row);
  Node->setFlags(Node->flags() | Qt::ItemIsUserCheckable);
  Node->setCheckState(kEventColumn, EventList().GetEvent(Row)->Enabled ? Qt::Checked : Qt::Unchecked);
  for (int column = 0; column < fvtEvents->columnCount(); ++column)
    Node->setText(column, vtEventsGetText(Row, column));
  vtEventsPaintText(Node);
}

void TdlgSetupKV::vtEventsChecked(QTreeWidgetItem* Node) {
  if (fFilling) return;
  const int row = Node->data(kEventColumn, Qt::UserRole).toInt();
  if (row < 0 || row >= EventList().Count()) return;
  // The new state is kept in the list's item at once, so StoreControls need not walk the tree.
  EventList().GetEvent(row)->Enabled = Node->checkState(kEventColumn) == Qt::Checked;
}

void TdlgSetupKV::vtEventsDblClick(QTreeWidgetItem* Node) {
  if (!Node) return;
  const int row = Node->data(kEventColumn, Qt::UserRole).toInt();
  if (row < 0 || row >= EventList().Count()) return;
  foundation::TSignalItemSettings* item = EventList().GetEvent(row);
  // Options is a set of bits. An item without sioEditable has a fixed reminder, but its check mark
  // can still be switched.
  if ((item->Options & foundation::SignalItemOption(foundation::sioEditable)) == 0) return;
  // The reminder dialog changes the item in place through the pointer. When it returns false the
  // row is left as it is.
  if (!EditReminder || !EditReminder(this, item)) return;
  fFilling = true;
  Node->setText(kRepeatColumn, vtEventsGetText(row, kRepeatColumn));
  vtEventsPaintText(Node);
  fFilling = false;
}

void TdlgSetupKV::vtEventsPaintText(QTreeWidgetItem* Node) {
  const int row = Node->data(kEventColumn, Qt::UserRole).toInt();
  // An index outside the list counts as having no reminder, so the cell is painted grey instead of
  // reading past the end.
  const bool remind = row >= 0 && row < EventList().Count() && EventList().GetEvent(row)->Remind;
  Node->setForeground(kRepeatColumn, remind ? fvtEvents->palette().text() : QBrush(Qt::gray));
}

void InstallSetupKV() {
  // A factory is stored, not a dialog: each call makes a new one, which uses the main window's
  // host because none is passed.
  connection::SetupDialogClass = []() -> std::unique_ptr<connection::TdlgBaseSetup> {
    return forms::CreateForm<TdlgSetupKV>();
  };
}

}  // namespace edition
