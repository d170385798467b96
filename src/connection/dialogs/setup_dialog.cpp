/*
 * Builds the tabbed options dialog and moves settings between its controls and the global
 * settings, the user's profile and the callbacks held in SetupMainWindow(). The constructor makes
 * the pages, FormShow fills them through LoadControls, and FormHide writes them back through
 * StoreControls when the result is OK or Yes. Connection profiles, title elements and signal items
 * are edited as working copies, so the real ones change only on that write. Most handlers merely
 * keep controls consistent with each other. With fShowUserOptions off there is no profile to work
 * on: loading and storing skip its part, and the pages tagged 0 stay hidden.
 */
#include "connection/dialogs/setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "connection/dialogs/connection_dialog.h"
#include "connection/dialogs/connection_frame.h"
#include "controls/desktop/snapping.h"
#include "controls/edit/number_edit.h"
#include "controls/styles/style_scheme_frame.h"
#include "forms/color_box_frame.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_profile.h"
#include "foundation/style/color_schemes.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "rtl/command_line.h"

namespace connection {

// Object name of the page to open with. FormHide overwrites it with the page left open, so the
// next showing returns there even after a cancel.
QString InitialSetupPage;
// Holds for one showing only: LoadControls passes it to the connection frame and FormHide clears
// it.
QString InitialIvraSession;
// A replaceable factory; by default it creates the plain dialog of this file, and a derived dialog
// can be put in its place.
TSetupDialogClass SetupDialogClass = [] { return forms::CreateForm<TdlgBaseSetup>(); };

// The table of callbacks is a local static, made at the first call, so it can be filled from any
// start-up code without regard to initialisation order. A callback may be left empty; users here
// test it or go through Ask.
TSetupMainWindow& SetupMainWindow() {
  static TSetupMainWindow services;
  return services;
}

namespace {

// Kept for the run: the scheme and its item the user looked at last.
int gSchemeIndex = 0;
// Only sensible together with gSchemeIndex, since it counts items within that scheme. LoadControls
// checks both against the present counts before using them.
int gSchemeItemIndex = 0;

// Limits of the table refresh interval in seconds, enforced by neRefreshChange and neRefreshExit.
constexpr double kMinRefresh = 0.2;
constexpr double kMaxRefresh = 60.0;

foundation::THBGlobals* Globals() { return foundation::HBSettings()->Globals(); }
// LoadControls and StoreControls ask for the profile only when fShowUserOptions is set, and carry
// a null pointer otherwise.
foundation::THBProfile* Profile() { return foundation::HBSettings()->Profile(); }

// Calls an optional callback, or gives Default when none is installed. R is deduced from Default
// alone, which is why callers with a pointer result must cast nullptr to the exact type.
template <class R, class F>
R Ask(const F& Function, R Default) {
  return Function ? Function() : Default;
}

// With Float the edit keeps one decimal and steps by 0.1, as the second-based fields need; without
// it the edit takes whole numbers.
controls::TZarelNumberEdit* NumberEdit(QWidget* Parent, const char* Name, bool Float) {
  auto* edit = new controls::TZarelNumberEdit(Parent);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->SetFormat(Float ? controls::nefFloat : controls::nefInteger);
  if (Float) {
    edit->SetPrecision(1);
    edit->SetIncrement(0.1);
  }
  edit->setMaximumWidth(70);
  return edit;
}

QComboBox* Combo(QWidget* Parent, const char* Name) {
  auto* combo = new QComboBox(Parent);
  combo->setObjectName(QString::fromLatin1(Name));
  return combo;
}

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(QString::fromLatin1(Caption), Parent);
  button->setObjectName(QString::fromLatin1(Name));
  return button;
}

// A caption and its field on one row; the field takes the spare width.
QHBoxLayout* LabelledRow(QWidget* Parent, const char* Caption, QWidget* Field) {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QString::fromLatin1(Caption), Parent);
  label->setBuddy(Field);
  row->addWidget(label);
  row->addWidget(Field, 1);
  return row;
}

QToolButton* SmallButton(QWidget* Parent, const char* Name, const char* Caption, const char* Hint) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(QString::fromLatin1(Caption));
  button->setToolTip(QString::fromLatin1(Hint));
  return button;
}

// The slider counts in fiftieths, so its value doubles into a percentage: 10 gives "20 %", 25
// gives "50 %", 40 gives "80 %".
QString BlendingText(int V) { return QString::number(V * 100 / 50) + QStringLiteral(" %"); }

}  // namespace

// ---- Rule helpers ---------------------------------------------------------------

bool TdlgBaseSetup::MemberOf(const char* Group) {
  // True only when a role is set, the group is known to the access manager and the user belongs to
  // it. An unknown group therefore counts as not being a member, and the rules built on it fall to
  // the "no" side.
  const foundation::TAccessManager& access = foundation::AccessManager();
  const QString group = QString::fromLatin1(Group);
  return !access.UserRoleSafe().isEmpty() && access.HasGroup(group) && access.MemberOf(group);
}

// Box captions are read as UTF-8, unlike the Latin-1 captions of the other helpers, so they may
// hold characters beyond Latin-1.
QCheckBox* TdlgBaseSetup::Box(QWidget* Parent, const char* Name, const char* Caption) {
  auto* box = new QCheckBox(QString::fromUtf8(Caption), Parent);
  box->setObjectName(QString::fromLatin1(Name));
  return box;
}

// Gives the value to store for a box that a rule may have disabled. A disabled box can show
// something other than the setting, so Current wins: with the classic menu forced on for a profile
// holding false, the box is checked yet false is kept.
bool TdlgBaseSetup::Forced(const QCheckBox* Box, bool Current) { return Box->isEnabled() ? Box->isChecked() : Current; }

// ---- Signal items ---------------------------------------------------------------

void TEventList::Load() {
  // Loading happens at every showing, so the lists are emptied first; otherwise Save would write
  // each item more than once.
  Clear();
  foundation::TSignalSettings& signalSettings = Profile()->SignalSettings();
  for (int i = 0; i < signalSettings.Signals.Count(); ++i) {
    foundation::TSignalItemSettings* item = signalSettings.Signals.GetItem(i);
    // Hidden items are skipped, so an index in fEvents is not an index in the signal settings.
    // That is why the original's pointer is kept beside each copy.
    if (!item->Visible) continue;
    auto copy = std::make_unique<foundation::TSignalItemSettings>(item->Name, item->Caption, item->Hint);
    copy->Assign(item);
    fEvents.push_back(std::move(copy));
    // Borrowed, not owned: the profile's items must stay alive from here until Save or Clear.
    fOriginEvents.push_back(item);
  }
}

void TEventList::Save() {
  // Writes each copy back to the original at the same index, which relies on both lists having
  // grown in step in Load. Nothing happens when nothing was loaded.
  for (size_t i = 0; i < fEvents.size(); ++i) fOriginEvents[i]->Assign(fEvents[i].get());
}

// Both lists go together, as Save pairs them by index.
void TEventList::Clear() {
  fEvents.clear();
  fOriginEvents.clear();
}

// ---- Building -------------------------------------------------------------------

QWidget* TdlgBaseSetup::AddPage(const char* Name, const char* Caption, int HelpContext, int Tag) {
  // Tag decides who sees the page: 1 means also without user options, 0 only with them (see
  // PageVisible). The order of the calls is the order of the tabs.
  auto* page = new QWidget(fpcSetup);
  page->setObjectName(QString::fromLatin1(Name));
  page->setProperty("Tag", Tag);
  page->setProperty("HelpContext", HelpContext);
  fpcSetup->addTab(page, QString::fromUtf8(Caption));
  fPages.append(page);
  return page;
}

TdlgBaseSetup::TdlgBaseSetup() {
  setObjectName(QStringLiteral("dlgBaseSetup"));
  SetCaption(QStringLiteral("Options"));
  resize(468, 464);
  // The texts are kept in members rather than written where they are used, so the handlers below
  // take whatever the member holds at that time.
  fEditProfileText = QStringLiteral("Edit Connection Profile");
  fNewProfileText = QStringLiteral("New Connection Profile");
  fUserNotRegisteredText = QStringLiteral("User not registered");
  fNoSubscribersText = QStringLiteral("No active connections");
  fRepeatEventPromptText = QStringLiteral("After %s every %d min.");
  fNoRepeatPromptText = QStringLiteral("No");
  fpcSetup = new QTabWidget(this);
  fpcSetup->setObjectName(QStringLiteral("pcSetup"));
  // The pages fill the dialog above its OK and Cancel buttons.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 46);
  outer->addWidget(fpcSetup);

  // Connection
  QWidget* general = AddPage("GeneralPage", "Connection", 0, 1);
  {
    auto* v = new QVBoxLayout(general);
    fcbProfile = Combo(general, "cbProfile");
    fcbProfile->setMaxVisibleItems(30);
    v->addLayout(LabelledRow(general, "Active profile:", fcbProfile));
    auto* buttons = new QHBoxLayout;
    fConnectionAppend = Button(general, "ConnectionAppend", "Add...");
    fConnectionModify = Button(general, "ConnectionModify", "Modify...");
    fConnectionDelete = Button(general, "ConnectionDelete", "Delete");
    buttons->addStretch(1);
    buttons->addWidget(fConnectionAppend);
    buttons->addWidget(fConnectionModify);
    buttons->addWidget(fConnectionDelete);
    v->addLayout(buttons);
    ffrmConnection = new TfrmConnection(general);
    v->addWidget(ffrmConnection, 1);
    // Takes the place of the connection frame when the working copy has no current profile;
    // ShowConnectionFrame shows exactly one of the two.
    fUnknownDLL = new QLabel(QStringLiteral("Unknown type of ZYNSrl.dll"), general);
    fUnknownDLL->setObjectName(QStringLiteral("UnknownDLL"));
    fUnknownDLL->hide();
    v->addWidget(fUnknownDLL);
    fSyncTime = Box(general, "SyncTime", "Synchronize local PC time with the trading system");
    v->addWidget(fSyncTime);
  }

  // Tools
  QWidget* tools = AddPage("ToolsPage", "Tools", 20330, 1);
  {
    auto* v = new QVBoxLayout(tools);
    fcbLang = Combo(tools, "cbLang");
    QHBoxLayout* row = LabelledRow(tools, "Application language:", fcbLang);
    auto* hint = new QLabel(QStringLiteral("(activates at next program start)"), tools);
    hint->setObjectName(QStringLiteral("RestartHint"));
    row->addWidget(hint);
    v->addLayout(row);
    fConfirmQuit = Box(tools, "ConfirmQuit", "Request quit confirmation");
    fAutoLogon = Box(tools, "AutoLogon", "Show Login dialog at program startup");
    v->addWidget(fConfirmQuit);
    v->addWidget(fAutoLogon);
    auto* group = new QGroupBox(QStringLiteral(" Show in main window caption "), tools);
    group->setObjectName(QStringLiteral("ShowInTitle"));
    fShowInTitle = group;
    auto* g = new QGridLayout(group);
    fvtTitleConsts = new QListWidget(group);
    fvtTitleConsts->setObjectName(QStringLiteral("vtTitleConsts"));
    // Several elements can be selected at once, and MoveTitleConsts moves them together as a
    // block.
    fvtTitleConsts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fTitleConstUp = Button(group, "TitleConstUp", "&Up");
    fTitleConstDown = Button(group, "TitleConstDown", "&Down");
    g->addWidget(fvtTitleConsts, 0, 0, 3, 1);
    g->addWidget(fTitleConstUp, 0, 1);
    g->addWidget(fTitleConstDown, 1, 1);
    g->setRowStretch(2, 1);
    v->addWidget(group, 1);
    fCheckGWSlowdown = Box(tools, "CheckGWSlowdown", "Monitor gateway delays");
    fTelemetry = Box(tools, "Telemetry", "Allow gathering anonymous statistics on the application usage");
    v->addWidget(fCheckGWSlowdown);
    v->addWidget(fTelemetry);
  }

  // View
  QWidget* view = AddPage("ViewPage", "View", 20340, 0);
  {
    auto* v = new QVBoxLayout(view);
    auto* desktop = new QGroupBox(QStringLiteral("Desktop"), view);
    desktop->setObjectName(QStringLiteral("Desktop"));
    auto* g = new QGridLayout(desktop);
    g->addWidget(new QLabel(QStringLiteral("Background color:"), desktop), 0, 0);
    fclDesktopColor = new forms::TfrmColorBox(desktop);
    fclDesktopColor->setObjectName(QStringLiteral("clDesktopColor"));
    fclDesktopColor->setMinimumHeight(24);
    g->addWidget(fclDesktopColor, 0, 1, 1, 3);
    fSnapToGridCb = Box(desktop, "SnapToGridCb", "Snap to grid");
    g->addWidget(fSnapToGridCb, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Grid size:"), desktop), 1, 1);
    fGridSizeX = NumberEdit(desktop, "GridSizeX", false);
    fGridSizeY = NumberEdit(desktop, "GridSizeY", false);
    g->addWidget(fGridSizeX, 1, 2);
    g->addWidget(fGridSizeY, 1, 3);
    fSnapToParent = Box(desktop, "SnapToParent", "Snap to borders");
    fSnapToChild = Box(desktop, "SnapToChild", "Snap to neighbors");
    g->addWidget(fSnapToParent, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Snap distance:"), desktop), 2, 1);
    fSnapDistX = NumberEdit(desktop, "SnapDistX", false);
    fSnapDistY = NumberEdit(desktop, "SnapDistY", false);
    g->addWidget(fSnapDistX, 2, 2);
    g->addWidget(fSnapDistY, 2, 3);
    g->addWidget(fSnapToChild, 3, 0);
    fKeepInsideCb = Box(desktop, "KeepInsideCb", "Keep windows inside");
    g->addWidget(fKeepInsideCb, 4, 0);
    v->addWidget(desktop);
    auto* colors = new QGroupBox(QStringLiteral("Colors"), view);
    colors->setObjectName(QStringLiteral("Colors"));
    auto* c = new QVBoxLayout(colors);
    fcbSchemes = Combo(colors, "cbSchemes");
    c->addLayout(LabelledRow(colors, "Scheme:", fcbSchemes));
    ffrmStyles = new controls::TfrStyleScheme(colors);
    ffrmStyles->setObjectName(QStringLiteral("frmStyles"));
    c->addWidget(ffrmStyles, 1);
    v->addWidget(colors, 1);
  }

  // Actions
  QWidget* actions = AddPage("ActionsPage", "Actions", 20350, 0);
  {
    auto* v = new QVBoxLayout(actions);
    fSyncTrans = Box(actions, "SyncTrans", "Show successful transaction execution results");
    fConfirmTrans = Box(actions, "ConfirmTrans", "Request confirmation before transaction execution");
    v->addWidget(fSyncTrans);
    v->addWidget(fConfirmTrans);
    auto* order = new QGroupBox(QStringLiteral(" Transaction entry dialog "), actions);
    order->setObjectName(QStringLiteral("ActionOrder"));
    auto* o = new QVBoxLayout(order);
    fShowCpFirmName = Box(order, "ShowCpFirmName", "Show firm name before identifier in firm lists");
    fBestSumAsQuantity =
        Box(order, "BestSumAsQuantity", "Take the total quantity of the best quotes when entering from orderbook");
    fGrayPlusChangesPrice = Box(order, "GrayPlusChangesPrice", "Use \"Num pad +\" and \"Num pad -\" to change price");
    fSpaceTogglesBuySell = Box(order, "SpaceTogglesBuySell", "Use \"Space\" to toggle order direction (buy/sell)");
    fThousandSeparators = Box(order, "ThousandSeparators", "Show thousand separators in numeric fields");
    for (QWidget* w : {fShowCpFirmName, fBestSumAsQuantity, fGrayPlusChangesPrice, fSpaceTogglesBuySell,
                       fThousandSeparators})
      o->addWidget(w);
    v->addWidget(order);
    fNotModalOrderWindows = Box(actions, "NotModalOrderWindows", "Non-modal transaction dialogs");
    fAllowMultipleOrdersAtOneTime = Box(actions, "AllowMultipleOrdersAtOneTime",
                                        "Allow multiple transaction dialogs at one time (five copies maximum)");
    fBlendOrders = Box(actions, "BlendOrders", "Blend inactive transaction dialogs");
    v->addWidget(fNotModalOrderWindows);
    v->addWidget(fAllowMultipleOrdersAtOneTime);
    auto* blend = new QHBoxLayout;
    blend->addWidget(fBlendOrders);
    ftbBlendingAmount = new QSlider(Qt::Horizontal, actions);
    ftbBlendingAmount->setObjectName(QStringLiteral("tbBlendingAmount"));
    // In fiftieths, so 20 % to 80 %. The slider itself pulls a value outside the range to the
    // nearer end, which also applies to a value loaded from the profile.
    ftbBlendingAmount->setRange(10, 40);
    flPercentBlending = new QLabel(actions);
    flPercentBlending->setObjectName(QStringLiteral("lPercentBlending"));
    blend->addWidget(ftbBlendingAmount, 1);
    blend->addWidget(flPercentBlending);
    v->addLayout(blend);
    v->addStretch(1);
  }

  // Advanced
  QWidget* advanced = AddPage("AdvancedPage", "Adv. Options", 21050, 0);
  {
    auto* v = new QVBoxLayout(advanced);
    fMyOrderbookPerUser = Box(advanced, "MyOrderbookPerUser",
                              "Highlight user's orderbooks instead of firm's ones (activates at next logon)");
    v->addWidget(fMyOrderbookPerUser);
    v->addStretch(1);
  }

  // Tables
  QWidget* tables = AddPage("TablesPage", "Tables", 20360, 0);
  {
    auto* v = new QVBoxLayout(tables);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Table refresh rate:"), tables), 0, 0);
    fneRefresh = NumberEdit(tables, "neRefresh", true);
    grid->addWidget(fneRefresh, 0, 1);
    fSecs = new QLabel(QStringLiteral("sec."), tables);
    fSecs->setObjectName(QStringLiteral("lbSecs"));
    grid->addWidget(fSecs, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Highlight changes in securities and indices for:"), tables), 1, 0);
    fneSecsLifeTime = NumberEdit(tables, "neSecsLifeTime", true);
    grid->addWidget(fneSecsLifeTime, 1, 1);
    fSecs2 = new QLabel(tables);
    fSecs2->setObjectName(QStringLiteral("lbSecs2"));
    grid->addWidget(fSecs2, 1, 2);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);
    fClassicMenu = Box(tables, "ClassicMenu", "Show \"Table\" menu without subitems");
    fcbShowActionsInCtx = Box(tables, "cbShowActionsInCtx", "Show actions in context menus for tables");
    fcbCacheTables = Box(tables, "cbCacheTables", "Cache tables loaded from the Trading System");
    v->addWidget(fClassicMenu);
    v->addWidget(fcbShowActionsInCtx);
    v->addWidget(fcbCacheTables);
    auto* exportBox = new QGroupBox(QStringLiteral(" Export "), tables);
    exportBox->setObjectName(QStringLiteral("ExportBox"));
    auto* f = new QFormLayout(exportBox);
    fcbQelVersion = Combo(exportBox, "cbQelVersion");
    f->addRow(QStringLiteral("Export QEL compatible data according to version:"), fcbQelVersion);
    fcbPrettyColumnNames = Combo(exportBox, "cbPrettyColumnNames");
    // The order matters: LoadControls and StoreControls treat index 1, the caption, as
    // PrettyColumnNames being true.
    fcbPrettyColumnNames->addItems({QStringLiteral("Identifier"), QStringLiteral("Caption")});
    f->addRow(QStringLiteral("Column headers:"), fcbPrettyColumnNames);
    fFieldsFromWindow = Box(exportBox, "FieldsFromWindow", "Use field ordering of current window");
    f->addRow(fFieldsFromWindow);
    fcbReferenceMode = Combo(exportBox, "cbReferenceMode");
    // The index is cast straight to and from foundation::TRefKeyMode, so the entries must keep the
    // order of that enumeration.
    fcbReferenceMode->addItems({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Both")});
    f->addRow(QStringLiteral("Display reference columns as:"), fcbReferenceMode);
    fEnableDDEServer = Box(exportBox, "EnableDDEServer", "Enable DDE server (Securities)");
    f->addRow(fEnableDDEServer);
    v->addWidget(exportBox);
    v->addStretch(1);
  }

  // Signals
  QWidget* signalsPage = AddPage("SignalsPage", "Signals", 20370, 0);
  {
    auto* v = new QVBoxLayout(signalsPage);
    fSignalSoundOn = Box(signalsPage, "SignalSoundOn", "Enable sounds");
    v->addWidget(fSignalSoundOn);
    auto* row = new QHBoxLayout;
    // This text doubles as the marker for "no file chosen". FormShow remembers it in
    // fStandardSoundStr, and StoreControls stores an empty file name when the edit still shows it.
    fSoundFileName = new QLineEdit(QStringLiteral("< Standard >"), signalsPage);
    fSoundFileName->setObjectName(QStringLiteral("SoundFileName"));
    fSoundFileName->setReadOnly(true);
    fBrowseSound = SmallButton(signalsPage, "BrowseSound", "...", "Choose special sound");
    fStandardSound = SmallButton(signalsPage, "StandardSound", "X", "Standard sound");
    fPlaySound = SmallButton(signalsPage, "PlaySound", ">", "Play sound");
    row->addWidget(fSoundFileName, 1);
    row->addWidget(fBrowseSound);
    row->addWidget(fStandardSound);
    row->addWidget(fPlaySound);
    v->addLayout(row);
    fShowUrgentMessages = Box(signalsPage, "ShowUrgentMessages", "Interrupt when urgent message received");
    fSignalTaskButton =
        Box(signalsPage, "SignalTaskButton", "Flash application button on the taskbar when application is inactive");
    fRepeatSignalsOnReconnect = Box(signalsPage, "RepeatSignalsOnReconnect", "Repeat signals when reconnected");
    v->addWidget(fShowUrgentMessages);
    v->addWidget(fSignalTaskButton);
    v->addWidget(fRepeatSignalsOnReconnect);
    v->addStretch(1);
  }

  // Hot keys: the shell's editor, when it gives one.
  QWidget* keyboard = AddPage("KeyboardPage", "Hot Keys", 20380, 0);
  {
    auto* v = new QVBoxLayout(keyboard);
    fKeyMapHolder = new QWidget(keyboard);
    fKeyMapHolder->setObjectName(QStringLiteral("KeyMapEditor"));
    auto* holder = new QVBoxLayout(fKeyMapHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    v->addWidget(fKeyMapHolder);
    // The shell may install no maker, or return no editor. The holder is then hidden, which leaves
    // the page without a shown child, and PageVisible drops the Hot Keys tab.
    if (SetupMainWindow().MakeKeyMapEditor) fKeyMapEditor = SetupMainWindow().MakeKeyMapEditor(fKeyMapHolder);
    if (fKeyMapEditor.Editor)
      holder->addWidget(fKeyMapEditor.Editor);
    else
      fKeyMapHolder->hide();
  }

  // Also fires when code changes the list, not just the user; FillProfiles and
  // ConnectionDeleteClick have to hold it back while the list is in between.
  connect(fcbProfile, &QComboBox::currentIndexChanged, this, [this] { cbProfileChange(); });
  connect(fConnectionAppend, &QPushButton::clicked, this, [this] { ConnectionAppendClick(); });
  connect(fConnectionModify, &QPushButton::clicked, this, [this] { ConnectionModifyClick(); });
  connect(fConnectionDelete, &QPushButton::clicked, this, [this] { ConnectionDeleteClick(); });
  // The clicked signal comes from the user and not from setChecked, so LoadControls has to call
  // UpdateSnapEdits and SignalSoundOnClick itself after setting the boxes.
  connect(fSnapToGridCb, &QCheckBox::clicked, this, [this] { SnapToGridClick(); });
  connect(fSnapToParent, &QCheckBox::clicked, this, [this] { SnapToParentClick(); });
  connect(fSnapToChild, &QCheckBox::clicked, this, [this] { SnapToParentClick(); });
  connect(fcbSchemes, &QComboBox::currentIndexChanged, this, [this] { cbSchemesChange(); });
  connect(ftbBlendingAmount, &QSlider::valueChanged, this, [this] { tbBlendingAmountChange(); });
  connect(fSignalSoundOn, &QCheckBox::clicked, this, [this] { SignalSoundOnClick(); });
  connect(fBrowseSound, &QToolButton::clicked, this, [this] { BrowseSoundClick(); });
  connect(fStandardSound, &QToolButton::clicked, this, [this] { StandardSoundClick(); });
  connect(fPlaySound, &QToolButton::clicked, this, [this] { PlaySoundClick(); });
  // Number edits are checked in two stages: OnChange corrects a number that is out of range during
  // typing but leaves unfinished text alone, and editingFinished replaces text that is still no
  // number.
  fneRefresh->OnChange = [this](controls::TCustomZarelNumberEdit*) { neRefreshChange(); };
  connect(fneRefresh, &QLineEdit::editingFinished, this, [this] { neRefreshExit(); });
  fneSecsLifeTime->OnChange = [this](controls::TCustomZarelNumberEdit*) { neSecsLifeTimeChange(); };
  connect(fneSecsLifeTime, &QLineEdit::editingFinished, this, [this] { neSecsLifeTimeExit(); });
  // The four snapping fields share their handlers; each lambda captures its own edit, from which
  // SnapsChange works out the limits to apply.
  for (controls::TZarelNumberEdit* edit : {fGridSizeX, fGridSizeY, fSnapDistX, fSnapDistY}) {
    edit->OnChange = [this, edit](controls::TCustomZarelNumberEdit*) { SnapsChange(edit); };
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { SnapsExit(edit); });
  }
  connect(fTitleConstUp, &QPushButton::clicked, this, [this] { TitleConstUpClick(); });
  connect(fTitleConstDown, &QPushButton::clicked, this, [this] { TitleConstDownClick(); });
  // A tick goes into the working copy at once, so moving elements, which rebuilds the list from
  // that copy, does not lose it. The row is the element's index in the copy, and the bounds test
  // covers a list that shows something else.
  connect(fvtTitleConsts, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    const int row = fvtTitleConsts->row(Item);
    if (fAppTitleConstsCopy && row >= 0 && row < fAppTitleConstsCopy->Count())
      fAppTitleConstsCopy->GetItem(row)->Visible = Item->checkState() == Qt::Checked;
  });

  // Creation: the working copies, the frame without its name row, the schemes.
  fConnectionsCopy = Globals()->Connections()->EditingCopy();
  fAppTitleConstsCopy = std::make_unique<foundation::TAppTitleConstants>();
  ffrmConnection->SetEditable(false);
  // fSchemes and the combo box are filled in the same order, and cbSchemesChange uses the combo
  // index directly as an index into fSchemes.
  fSchemes = Ask(SetupMainWindow().ColorSchemes, QList<foundation::TZarelCustomScheme*>());
  {
    // The handler is already connected and a combo box selects its first entry by itself, so
    // without the block the style frame would be initialised here. LoadControls does that at
    // showing.
    const QSignalBlocker block(fcbSchemes);
    for (foundation::TZarelCustomScheme* scheme : fSchemes) fcbSchemes->addItem(scheme->Caption());
    if (!fSchemes.isEmpty()) fcbSchemes->setCurrentIndex(0);
  }
  ffrmConnection->CompleteCreation();
  // This platform's fonts may need more room than the designed size gives.
  const QSize need = minimumSizeHint();
  // Only ever enlarges the dialog: a width or height already above the minimum stays as it is.
  resize(std::max(width(), need.width()), std::max(height(), need.height()));
}

TdlgBaseSetup::~TdlgBaseSetup() = default;

void TdlgBaseSetup::FormCreate() {
  forms::TdlgBaseOkCancel::FormCreate();
  // The second unit label takes the first one's text as translated.
  fSecs2->setText(fSecs->text());
}

// Lets digits and backspace through and replaces any other character with a null one.
void TdlgBaseSetup::ePortKeyPress(QObject*, QChar& Key) {
  if (!Key.isDigit() && Key != QChar(u'\b')) Key = QChar();
}

// Finds a page by object name regardless of case, and returns null when there is none, as for an
// unknown InitialSetupPage.
QWidget* TdlgBaseSetup::Page(const QString& Name) const {
  for (QWidget* page : fPages)
    if (page->objectName().compare(Name, Qt::CaseInsensitive) == 0) return page;
  return nullptr;
}

// Adds a foreign frame as a page of its own, seen only with user options because of Tag 0. The
// frame becomes a child of the page, which then owns it. Sheets are loaded and tabs shown or
// hidden by LoadControls, so a page added while the dialog is open waits for the next showing to
// get either.
void TdlgBaseSetup::AddSheet(const QString& Name, const QString& Caption, QWidget* Frame) {
  auto* page = new QWidget(fpcSetup);
  page->setObjectName(Name);
  page->setProperty("Tag", 0);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  Frame->setParent(page);
  layout->addWidget(Frame);
  if (auto* frame = qobject_cast<forms::TfrBase*>(Frame)) frame->Localize();
  fpcSetup->addTab(page, Caption);
  fPages.append(page);
  // Kept apart from fPages so that LoadControls and StoreControls can reach the frame itself;
  // frames implementing IZarelPropertySheet are loaded and saved there.
  fAddedFrames.append(Frame);
}

// ---- Showing --------------------------------------------------------------------

bool TdlgBaseSetup::PageVisible(QWidget* Page) const {
  if (Page->property("Tag").toInt() == 0 && !fShowUserOptions) return false;
  // A page whose direct children are all hidden has nothing to offer and loses its tab. The test
  // is isHidden and not isVisible, because everything on a tab behind the current one is invisible
  // although its tab must stay.
  for (QObject* child : Page->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isHidden()) return true;
  }
  return false;
}

void TdlgBaseSetup::ShowPages() {
  // Tabs are hidden rather than removed, so the pages stay in the widget and can come back at a
  // later showing with other rights.
  for (QWidget* page : fPages) fpcSetup->setTabVisible(fpcSetup->indexOf(page), PageVisible(page));
  if (QWidget* initial = Page(InitialSetupPage); initial && fpcSetup->isTabVisible(fpcSetup->indexOf(initial)))
    fpcSetup->setCurrentWidget(initial);
}

void TdlgBaseSetup::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  // Taken once: a later showing finds the edit holding a chosen file.
  if (fStandardSoundStr.isEmpty()) fStandardSoundStr = fSoundFileName->text();
  // Each showing loads afresh, which throws away the profile, title and signal copies left over
  // from a cancelled showing.
  LoadControls();
}

// Rebuilds the combo box from the working copy and selects Select, or nothing if it is null or
// absent. It does not touch the connection frame, so the caller has to load the frame or call
// cbProfileChange afterwards.
void TdlgBaseSetup::FillProfiles(foundation::TZarelConnection* Select) {
  // Clearing, adding and selecting each emit a change of index. The flag makes cbProfileChange
  // ignore them; otherwise it would switch the current profile to whichever entry came first.
  fUpdatingProfiles = true;
  QList<foundation::TZarelConnection*> profiles;
  for (int i = 0; i < fConnectionsCopy->Count(); ++i) profiles.append(fConnectionsCopy->GetItem(i));
  // Sorted by name without regard to case, and stable, so profiles of equal name keep the order of
  // the list. The sorted position differs from the index in the working copy, hence the pointer
  // stored with each entry.
  std::stable_sort(profiles.begin(), profiles.end(), [](auto* A, auto* B) {
    return A->Name().compare(B->Name(), Qt::CaseInsensitive) < 0;
  });
  fcbProfile->clear();
  for (foundation::TZarelConnection* p : profiles)
    fcbProfile->addItem(p->Name(), QVariant::fromValue(static_cast<void*>(p)));
  int index = -1;
  for (int i = 0; i < fcbProfile->count(); ++i)
    if (fcbProfile->itemData(i).value<void*>() == Select) index = i;
  fcbProfile->setCurrentIndex(index);
  fUpdatingProfiles = false;
}

// The pointer comes back exactly as FillProfiles stored it. It belongs to fConnectionsCopy and is
// valid only until that profile is removed or the copy is assigned anew.
foundation::TZarelConnection* TdlgBaseSetup::SelectedProfile() const {
  return fcbProfile->currentIndex() < 0
             ? nullptr
             : static_cast<foundation::TZarelConnection*>(fcbProfile->currentData().value<void*>());
}

void TdlgBaseSetup::ShowConnectionFrame() {
  // Depends on the current profile of the working copy, so call this after InitCurrent or Assign,
  // not before.
  const bool known = fConnectionsCopy->Current() != nullptr;
  ffrmConnection->setVisible(known);
  fUnknownDLL->setVisible(!known);
}

void TdlgBaseSetup::LoadControls() {
  foundation::THBGlobals* globals = Globals();
  // Null without user options; the profile-bound steps below test this pointer.
  foundation::THBProfile* profile = fShowUserOptions ? Profile() : nullptr;
  // 1. Pages.
  ShowPages();
  // 2. The scheme and item last looked at.
  if (gSchemeIndex >= 0 && gSchemeIndex < fcbSchemes->count()) fcbSchemes->setCurrentIndex(gSchemeIndex);
  // 3. Profiles: the list in line with the file first. The working copy is
  // made again, so the frame lets go of the profile it showed.
  ffrmConnection->Load(nullptr);
  // The global list is merged before it is copied, since the working copy and the combo box are
  // built from it in the next two lines.
  globals->Connections()->MergeConnections();
  fConnectionsCopy->Assign(globals->Connections());
  FillProfiles(fConnectionsCopy->Current());
  ShowConnectionFrame();
  if (!InitialIvraSession.isEmpty()) ffrmConnection->ActivateSession(InitialIvraSession);
  // FillProfiles kept the handler quiet, so this call is what brings the selected profile into the
  // frame. With nothing selected it returns without loading one.
  cbProfileChange();
  // 4. Languages.
  {
    // The filter is a substring test on one string. An empty name would be found in it too, which
    // is why empty names are ruled out first.
    foundation::StringList languages;
    foundation::Translator().Enumerate(languages);
    fcbLang->clear();
    for (int i = 0; i < languages.Count(); ++i)
      if (!languages[i].isEmpty() && QStringLiteral("English,Russian").contains(languages[i]))
        fcbLang->addItem(languages[i]);
    // Ignores case. A language that is not in the list gives index -1, and StoreControls then
    // leaves the language setting as it was.
    fcbLang->setCurrentIndex(fcbLang->findText(globals->Language(), Qt::MatchFixedString));
  }
  // 5. Global boxes.
  fSyncTime->setChecked(globals->SyncHBTime);
  fConfirmQuit->setChecked(globals->ConfirmQuit());
  fAutoLogon->setChecked(globals->AutoLogon());
  // Outside a test build the box is hidden, and StoreControls goes by that: a hidden box does not
  // write its setting.
  const bool testBuild = foundation::IsTestVersion();
  fTelemetry->setVisible(testBuild);
  fTelemetry->setEnabled(testBuild);
  fTelemetry->setChecked(globals->AnalyticsEnabled());
  // Needs both user options and the shell's consent; with no callback installed the answer is no.
  // Here too StoreControls skips a hidden box.
  const bool gw = fShowUserOptions && Ask(SetupMainWindow().CanGWSlowdown, false);
  fCheckGWSlowdown->setVisible(gw);
  fCheckGWSlowdown->setEnabled(gw);
  if (profile) fCheckGWSlowdown->setChecked(profile->CheckGWSlowdown);
  // 6. Desktop.
  if (SetupMainWindow().DesktopColor) fclDesktopColor->SetSelected(SetupMainWindow().DesktopColor());
  // Without a snapping object the fields keep what they have, and StoreControls has nothing to
  // write them to.
  if (controls::TSnapping* snapping = Ask(SetupMainWindow().Snapping, static_cast<controls::TSnapping*>(nullptr))) {
    fSnapToGridCb->setChecked(snapping->SnapToGrid());
    fGridSizeX->SetAsInteger(snapping->GridSize().X());
    fGridSizeY->SetAsInteger(snapping->GridSize().Y());
    fSnapToParent->setChecked(snapping->ParentSnap());
    fSnapToChild->setChecked(snapping->FriendSnap());
    fSnapDistX->SetAsInteger(snapping->SnapSize().X());
    fSnapDistY->SetAsInteger(snapping->SnapSize().Y());
    fKeepInsideCb->setChecked(snapping->KeepInside());
  }
  UpdateSnapEdits();
  // Called directly because setting the combo box to the index it already has emits nothing, and
  // the frame must still show the scheme as it is now.
  cbSchemesChange();
  // After cbSchemesChange, since the item index refers to the scheme just put into the frame.
  if (gSchemeItemIndex >= 0 && gSchemeItemIndex < ffrmStyles->ItemCount()) ffrmStyles->SetItemIndex(gSchemeItemIndex);
  // 7. The profile's options.
  if (!profile) {
    // With no profile there are no title elements to edit: the group is disabled and its list
    // shows one line saying so.
    for (QWidget* w : {fShowInTitle, static_cast<QWidget*>(fvtTitleConsts), static_cast<QWidget*>(fTitleConstUp),
                       static_cast<QWidget*>(fTitleConstDown)})
      w->setEnabled(false);
    fvtTitleConsts->clear();
    fvtTitleConsts->addItem(fUserNotRegisteredText);
  } else {
    // The box states the opposite of the setting, as does the one for non-modal dialogs further
    // down; StoreControls inverts both back.
    fSyncTrans->setChecked(!profile->AsyncTransactions);
    fConfirmTrans->setChecked(profile->ConfirmTransactions);
    fShowCpFirmName->setChecked(profile->NamesInsteadOfIds);
    fBestSumAsQuantity->setChecked(profile->BestSumAsQuantity);
    fGrayPlusChangesPrice->setChecked(profile->GrayPlusAddsPrice);
    fSpaceTogglesBuySell->setChecked(profile->SpaceTogglesBuySell);
    fThousandSeparators->setChecked(profile->ThousandSeparators);
    fNotModalOrderWindows->setChecked(!profile->ModalDialogs);
    fAllowMultipleOrdersAtOneTime->setChecked(profile->MultipleOrderDialog);
    fBlendOrders->setChecked(profile->BlendInactiveOrders);
    // The profile holds opacity from 0 to 255, the slider transparency in fiftieths. A stored 127
    // gives (128 * 50) / 255 = 25, shown as 50 %.
    ftbBlendingAmount->setValue(((255 - profile->BlendingValue) * 50) / 255);
    // Called by hand because the slider emits nothing when the loaded value equals its position,
    // for example 10 at the first showing, and the label would stay empty.
    tbBlendingAmountChange();
    // Keeps neRefreshChange out while the stored values go in, so they are shown as they are
    // instead of being corrected during loading.
    fClampingRefresh = true;
    fneRefresh->SetAsFloat(profile->RefreshInterval);
    // Stored in milliseconds, shown in seconds: 1500 appears as 1.5.
    fneSecsLifeTime->SetAsFloat(profile->ShaderSettings().LifeTime() / 1000.0);
    fClampingRefresh = false;
    fClassicMenu->setChecked(profile->SimpleTablesMenu);
    fcbShowActionsInCtx->setChecked(profile->ShowCtxActions);
    // The switch rules out the cache for this run: the box is shown unchecked and locked, and
    // StoreControls leaves the profile's own choice alone.
    const bool noSaveCache = rtl::FindCmdLineSwitch(QStringLiteral("nosavecache"));
    fcbCacheTables->setChecked(!noSaveCache && profile->CacheTables);
    fcbCacheTables->setEnabled(!noSaveCache);
    fcbPrettyColumnNames->setCurrentIndex(profile->PrettyColumnNames ? 1 : 0);
    fFieldsFromWindow->setChecked(profile->FieldsFromWindow);
    fcbReferenceMode->setCurrentIndex(int(profile->ReferenceKeyMode));
    fEnableDDEServer->setChecked(profile->EnableDDEServer);
    foundation::TSignalSettings& signalSettings = profile->SignalSettings();
    fSignalSoundOn->setChecked(signalSettings.SoundOn);
    if (!signalSettings.SoundWav.isEmpty()) fSoundFileName->setText(signalSettings.SoundWav);
    fShowUrgentMessages->setChecked(profile->ShowUrgentMessages);
    fSignalTaskButton->setChecked(signalSettings.FlashOn);
    fRepeatSignalsOnReconnect->setChecked(signalSettings.Replay);
    // Brings the sound controls in line with the box, as setChecked does not emit clicked.
    SignalSoundOnClick();
    fAppTitleConstsCopy->Assign(&profile->AppTitleConstants());
    LoadTitleConsts();
    // The versions come from an optional callback. None installed, or an empty answer, gives an
    // empty and disabled list, and StoreControls then keeps the stored version.
    const QStringList versions =
        foundation::OnGetQelCompatibilityVersions ? foundation::OnGetQelCompatibilityVersions() : QStringList();
    fcbQelVersion->clear();
    fcbQelVersion->addItems(versions);
    fcbQelVersion->setEnabled(!versions.isEmpty());
    const int qel = fcbQelVersion->findText(profile->QelCompatibility);
    // An unknown stored version falls back to the last entry: with three versions and no match,
    // index 2. With an empty list this is -1, no selection.
    fcbQelVersion->setCurrentIndex(qel >= 0 ? qel : fcbQelVersion->count() - 1);
    fEventList.Load();
  }
  fBlendOrders->setEnabled(false);
  // 8. Own order books per user: traders only.
  fMyOrderbookPerUser->setEnabled(fShowUserOptions && MemberOf("Traders"));
  if (profile) fMyOrderbookPerUser->setChecked(profile->MyOrderbookPerUser);
  // 9. Added frames.
  for (QWidget* frame : fAddedFrames)
    if (auto* sheet = dynamic_cast<forms::IZarelPropertySheet*>(frame)) sheet->LoadSheet();
  // 10. Role rules.
  const bool trader = fShowUserOptions && MemberOf("TransactionsAllowed");
  // Membership of the group is needed in any case; an administrator also needs AdminMightTrade.
  // With neither callback installed both answers are false, and the group alone decides.
  const bool mayTrade = trader && (Ask(SetupMainWindow().AdminMightTrade, false) ||
                                   !Ask(SetupMainWindow().IsAdministrator, false));
  fSyncTrans->setEnabled(trader);
  fConfirmTrans->setEnabled(trader);
  // Boxes locked here still show the profile's values, and Forced keeps those values when the
  // dialog is stored.
  for (QCheckBox* box : {fBestSumAsQuantity, fGrayPlusChangesPrice, fSpaceTogglesBuySell, fThousandSeparators})
    box->setEnabled(mayTrade);
  // For this group the classic menu is shown as on and cannot be changed. The profile's own
  // setting is not altered, since StoreControls reads the box through Forced.
  if (MemberOf("ClassicTableMenu")) {
    fClassicMenu->setEnabled(false);
    fClassicMenu->setChecked(true);
  }
  UpdateActions();
}

void TdlgBaseSetup::LoadTitleConsts() {
  // Setting a check state on an item already in the list would emit itemChanged and run the
  // handler that writes to the working copy being read here.
  const QSignalBlocker block(fvtTitleConsts);
  fvtTitleConsts->clear();
  for (int i = 0; i < fAppTitleConstsCopy->Count(); ++i) {
    const foundation::TAppTitleConstant* c = fAppTitleConstsCopy->GetItem(i);
    // The item's row equals the element's index, which the itemChanged handler and MoveTitleConsts
    // both depend on.
    auto* item = new QListWidgetItem(c->Name(), fvtTitleConsts);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(c->Visible ? Qt::Checked : Qt::Unchecked);
  }
}

// Works out the enabled state of dependent controls from what the others show now; it may be
// called at any time after construction.
void TdlgBaseSetup::UpdateActions() {
  forms::TdlgBaseOkCancel::UpdateActions();
  fConnectionAppend->setEnabled(true);
  fConnectionModify->setEnabled(fcbProfile->currentIndex() >= 0);
  // At least one profile has to remain, so deleting needs two; ConnectionDeleteClick checks the
  // same again.
  fConnectionDelete->setEnabled(fcbProfile->count() >= 2);
  // Several transaction dialogs at once make sense only when they are non-modal, so this box
  // follows the one above it.
  fAllowMultipleOrdersAtOneTime->setEnabled(fNotModalOrderWindows->isEnabled() &&
                                            fNotModalOrderWindows->isChecked());
  fBlendOrders->setEnabled(false);
  const bool blending = fBlendOrders->isEnabled() && fBlendOrders->isChecked();
  ftbBlendingAmount->setEnabled(blending);
  flPercentBlending->setEnabled(blending);
  // A block of selected elements at the top cannot move up; likewise at the bottom.
  const int count = fvtTitleConsts->count();
  // Walks from one end over the selected run and tells whether the selection is just that run.
  // With rows 0 and 1 of five selected, the walk from the top meets row 2 and finds nothing
  // selected beyond, so Up is off; from the bottom it starts on unselected row 4 and later meets
  // row 1, so Down is on.
  auto selectedBlockAt = [this](int From, int Step, int Count) {
    for (int i = From; i >= 0 && i < Count; i += Step)
      if (!fvtTitleConsts->item(i)->isSelected()) {
        for (int j = i; j >= 0 && j < Count; j += Step)
          if (fvtTitleConsts->item(j)->isSelected()) return false;
        return true;
      }
    return true;
  };
  // An empty selection also counts as a block at either end, so it is excluded here; the disabled
  // list of a user without a profile is excluded too.
  const bool any = !fvtTitleConsts->selectedItems().isEmpty() && fvtTitleConsts->isEnabled();
  fTitleConstUp->setEnabled(any && !selectedBlockAt(0, 1, count));
  fTitleConstDown->setEnabled(any && !selectedBlockAt(count - 1, -1, count));
}

// ---- Profiles -------------------------------------------------------------------

void TdlgBaseSetup::cbProfileChange() {
  if (fUpdatingProfiles) return;
  // The frame still holds the profile shown before. Its edits go into that profile now, because
  // Load below replaces them.
  if (ffrmConnection->Connection()) ffrmConnection->Save(ffrmConnection->Connection());
  foundation::TZarelConnection* chosen = SelectedProfile();
  if (!chosen) return;
  // Choosing a profile also makes it the current one of the working copy, which becomes the active
  // profile if the dialog is accepted. ShowConnectionFrame reads that state, so it comes after.
  fConnectionsCopy->InitCurrent(chosen);
  ShowConnectionFrame();
  ffrmConnection->Load(chosen);
}

// Edits a profile of the working copy and tells whether the edit was accepted. RunProfileEditor,
// when set, replaces the dialog altogether.
bool TdlgBaseSetup::RunProfileDialog(foundation::TZarelConnection* Profile, const QString& Caption) {
  if (RunProfileEditor) return RunProfileEditor(Profile, Caption);
  auto dialog = forms::CreateForm<TdlgConnection>(this, fConnectionsCopy.get(), Profile);
  dialog->SetCaption(Caption);
  return dialog->exec() == forms::mrOk;
}

void TdlgBaseSetup::ConnectionModifyClick() {
  foundation::TZarelConnection* current = SelectedProfile();
  if (!current) return;
  // The dialog works on the profile itself, so what was typed into the frame has to be in there
  // first.
  ffrmConnection->Save(current);
  // The name may have changed, so the list is rebuilt and sorted again. The frame is reloaded
  // either way, as it must not go on showing values from before the dialog.
  if (RunProfileDialog(current, fEditProfileText)) FillProfiles(current);
  ffrmConnection->Load(current);
}

void TdlgBaseSetup::ConnectionAppendClick() {
  // Saved before anything is added, so the frame's edits survive whether the new profile is
  // accepted or dropped.
  if (ffrmConnection->Connection()) ffrmConnection->Save(ffrmConnection->Connection());
  // The new profile joins the working copy before the user has accepted it; the refused case below
  // has to take it out again.
  auto* added = static_cast<foundation::THBConnection*>(fConnectionsCopy->Add());
  added->ClearUsers();
  added->SetName(QStringLiteral("<new>"));
  if (!RunProfileDialog(added, fNewProfileText)) {
    // Removed unless it became the current profile, which the list refuses to remove.
    if (fConnectionsCopy->Current() != added) fConnectionsCopy->Remove(added);
    if (foundation::TZarelConnection* current = SelectedProfile()) ffrmConnection->Load(current);
    return;
  }
  FillProfiles(added);
  // FillProfiles selected the new entry silently; this makes it the current profile and loads it
  // into the frame.
  cbProfileChange();
}

void TdlgBaseSetup::ConnectionDeleteClick() {
  const int index = fcbProfile->currentIndex();
  if (index < 0 || fcbProfile->count() < 2) return;
  // Taken before the entry is removed, as the pointer is reachable only through the combo box
  // entry.
  auto* gone = static_cast<foundation::TZarelConnection*>(fcbProfile->itemData(index).value<void*>());
  // The frame lets the profile go before it is freed.
  ffrmConnection->Load(nullptr);
  {
    // Removing the entry changes the index by itself; the handler should run once, after the final
    // selection is made.
    const QSignalBlocker block(fcbProfile);
    fcbProfile->removeItem(index);
    // The following profile moves into the gap; after deleting the last one the new last is taken.
    // Deleting index 2 of three gives min(2, 1) = 1.
    fcbProfile->setCurrentIndex(std::min(index, fcbProfile->count() - 1));
  }
  fUpdatingProfiles = false;
  // Makes the neighbour current before the removal below, because the list refuses to remove its
  // current profile.
  cbProfileChange();
  fConnectionsCopy->Remove(gone);
}

// ---- Desktop and schemes --------------------------------------------------------

void TdlgBaseSetup::UpdateSnapEdits() {
  fGridSizeX->setEnabled(fSnapToGridCb->isChecked());
  fGridSizeY->setEnabled(fSnapToGridCb->isChecked());
  // Borders and neighbours share one snap distance, so its fields stay open while either box is
  // checked.
  const bool snap = fSnapToParent->isChecked() || fSnapToChild->isChecked();
  fSnapDistX->setEnabled(snap);
  fSnapDistY->setEnabled(snap);
}

void TdlgBaseSetup::SnapToGridClick() { UpdateSnapEdits(); }
void TdlgBaseSetup::SnapToParentClick() { UpdateSnapEdits(); }

// Holds a snapping field within the limits the snapping object gives for that axis. Without such
// an object, with unfinished text, or where the range does not apply, the field is left alone.
void TdlgBaseSetup::SnapsChange(controls::TZarelNumberEdit* Edit) {
  controls::TSnapping* snapping = Ask(SetupMainWindow().Snapping, static_cast<controls::TSnapping*>(nullptr));
  if (!snapping || !Edit->Valid()) return;
  // Two questions pick one of four ranges: grid size or snap distance, then X or Y. fSnapDistY,
  // for instance, is neither grid nor x and takes RangeY of SnapSize.
  const bool grid = Edit == fGridSizeX || Edit == fGridSizeY;
  const bool x = Edit == fGridSizeX || Edit == fSnapDistX;
  const controls::TLocation& location = grid ? snapping->GridSize() : snapping->SnapSize();
  const controls::TLocationRange& range = x ? location.RangeX() : location.RangeY();
  if (!range.Applies()) return;
  const double value = Edit->AsFloat();
  if (value < range.Min) Edit->SetAsInteger(range.Min);
  if (value > range.Max) Edit->SetAsInteger(range.Max);
}

void TdlgBaseSetup::SnapsExit(controls::TZarelNumberEdit* Edit) {
  // Unfinished text is tolerated while typing but not on leaving: a field that holds no number
  // becomes 0.
  if (!Edit->Valid()) Edit->SetAsInteger(0);
}

void TdlgBaseSetup::cbSchemesChange() {
  const int index = fcbSchemes->currentIndex();
  // There is no selection when the shell supplied no schemes; the style frame is then left as it
  // is.
  if (index < 0 || index >= fSchemes.size()) return;
  foundation::TZarelCustomScheme* scheme = fSchemes[index];
  ffrmStyles->Init(scheme, scheme->Styles(), false);
}

void TdlgBaseSetup::tbBlendingAmountChange() { flPercentBlending->setText(BlendingText(ftbBlendingAmount->value())); }

// ---- Title elements -------------------------------------------------------------

void TdlgBaseSetup::MoveTitleConsts(bool Up) {
  QList<int> selected;
  for (int i = 0; i < fvtTitleConsts->count(); ++i)
    if (fvtTitleConsts->item(i)->isSelected()) selected.append(i);
  if (selected.isEmpty()) return;
  const int count = fvtTitleConsts->count();
  // The block goes just before the element above its first, or just after the one below its last.
  QList<int> order;
  // From here on order[i] is the old row of the element that will stand at row i; it starts with
  // the unselected rows alone.
  for (int i = 0; i < count; ++i)
    if (!selected.contains(i)) order.append(i);
  int at = 0;
  if (Up) {
    const int above = selected.first() - 1;
    if (above < 0) return;
    // The row above the first selected one cannot be selected itself, so it is sure to be found in
    // order; the same holds for the row below the last.
    at = order.indexOf(above);
  } else {
    const int below = selected.last() + 1;
    if (below >= count) return;
    at = order.indexOf(below) + 1;
  }
  // Inserted one behind the other, so the selected elements keep their order among themselves.
  for (int k = 0; k < selected.size(); ++k) order.insert(at + k, selected[k]);
  const int focused = fvtTitleConsts->currentRow();
  // The elements take the new order; the list is rebuilt from them.
  QList<foundation::TAppTitleConstant*> elements;
  // The pointers are collected before any move, because SetIndex changes which element GetItem
  // returns for a given index.
  for (int i = 0; i < count; ++i) elements.append(fAppTitleConstsCopy->GetItem(i));
  // Positions are settled from the top down, so a later move does not disturb the rows already
  // placed.
  for (int i = 0; i < count; ++i) elements[order[i]]->SetIndex(i);
  LoadTitleConsts();
  // The rebuilt list has lost its selection; it is restored through the old row numbers, so the
  // same elements can be moved again at once.
  for (int i = 0; i < count; ++i) fvtTitleConsts->item(i)->setSelected(selected.contains(order[i]));
  // NoUpdate moves the focus alone; the default would replace the selection just restored.
  if (focused >= 0) fvtTitleConsts->setCurrentRow(int(order.indexOf(focused)), QItemSelectionModel::NoUpdate);
  UpdateActions();
}

void TdlgBaseSetup::TitleConstUpClick() { MoveTitleConsts(true); }
void TdlgBaseSetup::TitleConstDownClick() { MoveTitleConsts(false); }

// ---- Number edits ---------------------------------------------------------------

void TdlgBaseSetup::neRefreshChange() {
  if (fClampingRefresh || !fneRefresh->Valid()) return;
  const double value = fneRefresh->AsFloat();
  // The corrections below change the edit and can bring its OnChange back here; the flag ends that
  // second call at once.
  fClampingRefresh = true;
  if (value > 0 && value < kMinRefresh) fneRefresh->SetAsFloat(kMinRefresh);
  if (value > kMaxRefresh) fneRefresh->SetAsFloat(kMaxRefresh);
  fClampingRefresh = false;
}

// The final check on leaving the field: no number gives 1 second, and anything outside the limits,
// now including zero, goes to the nearer one.
void TdlgBaseSetup::neRefreshExit() {
  fClampingRefresh = true;
  if (!fneRefresh->Valid())
    fneRefresh->SetAsFloat(1.0);
  else if (fneRefresh->AsFloat() < kMinRefresh)
    fneRefresh->SetAsFloat(kMinRefresh);
  else if (fneRefresh->AsFloat() > kMaxRefresh)
    fneRefresh->SetAsFloat(kMaxRefresh);
  fClampingRefresh = false;
}

// Only negative values are corrected; zero is allowed here, unlike for the refresh interval, and
// there is no upper limit.
void TdlgBaseSetup::neSecsLifeTimeChange() {
  if (fneSecsLifeTime->Valid() && fneSecsLifeTime->AsFloat() < 0) fneSecsLifeTime->SetAsFloat(0);
}

void TdlgBaseSetup::neSecsLifeTimeExit() {
  if (!fneSecsLifeTime->Valid()) fneSecsLifeTime->SetAsFloat(0);
}

// ---- Sound ----------------------------------------------------------------------

void TdlgBaseSetup::SignalSoundOnClick() {
  const bool on = fSignalSoundOn->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(fSoundFileName), static_cast<QWidget*>(fBrowseSound),
                     static_cast<QWidget*>(fStandardSound), static_cast<QWidget*>(fPlaySound)})
    w->setEnabled(on);
}

void TdlgBaseSetup::BrowseSoundClick() {
  // The text of the standard sound is not a file name, so the chooser starts with an empty one in
  // that case.
  const QString current = fSoundFileName->text() == fStandardSoundStr ? QString() : fSoundFileName->text();
  QString chosen;
  if (ChooseSoundFile) {
    // A chooser set from outside replaces the file dialog; like a cancelled dialog, an empty
    // answer from it leaves the sound unchanged.
    chosen = ChooseSoundFile(current);
  } else {
    QFileDialog dialog(this, QStringLiteral("Open Sound File"), current, QStringLiteral("Sound files (*.wav)"));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
  }
  if (chosen.isEmpty()) return;
  fSoundFileName->setText(chosen);
  fSoundModified = true;
}

void TdlgBaseSetup::StandardSoundClick() {
  // Puts the marker text back, which StoreControls turns into an empty file name.
  fSoundFileName->setText(fStandardSoundStr);
  fSoundModified = true;
}

// There is no sound playback on this platform: playing only marks the sound as touched.
void TdlgBaseSetup::PlaySoundClick() { fSoundModified = true; }

// ---- Closing --------------------------------------------------------------------

void TdlgBaseSetup::FormHide() {
  // Any other result stores nothing. The lines after it run in both cases, so the page and scheme
  // last looked at are remembered after a cancel too.
  if (result() == forms::mrOk || result() == forms::mrYes) StoreControls();
  if (QWidget* page = fpcSetup->currentWidget()) InitialSetupPage = page->objectName();
  InitialIvraSession.clear();
  gSchemeIndex = fcbSchemes->currentIndex();
  gSchemeItemIndex = ffrmStyles->ItemIndex();
  forms::TdlgBaseOkCancel::FormHide();
}

void TdlgBaseSetup::StoreControls() {
  foundation::THBGlobals* globals = Globals();
  // 1. Profiles, into "config.xml" at once.
  if (ffrmConnection->Connection()) ffrmConnection->Save(ffrmConnection->Connection());
  // The frame's edits were saved into the copy just before; assigning first and saving afterwards
  // would lose them.
  globals->Connections()->Assign(fConnectionsCopy.get());
  globals->Connections()->StoreConnections();
  // A new user has no file yet to write the profiles into: the whole global
  // settings make it, so the profiles are on disk at once all the same.
  if (!QFileInfo::exists(globals->FilePath() + globals->FileName())) globals->Save();
  // 2. Global options.
  if (fcbLang->currentIndex() >= 0) globals->SetLanguage(fcbLang->currentText());
  globals->SetConfirmQuit(fConfirmQuit->isChecked());
  globals->SetAutoLogon(fAutoLogon->isChecked());
  globals->SyncHBTime = fSyncTime->isChecked();
  // A hidden box was never offered to the user, so the setting stays untouched.
  if (!fTelemetry->isHidden()) globals->SetAnalyticsEnabled(fTelemetry->isChecked());
  foundation::THBProfile* profile = fShowUserOptions ? Profile() : nullptr;
  if (profile && !fCheckGWSlowdown->isHidden()) profile->CheckGWSlowdown = fCheckGWSlowdown->isChecked();
  // 3. The desktop.
  if (fpcSetup->isTabVisible(fpcSetup->indexOf(Page(QStringLiteral("ViewPage"))))) {
    // Runs only while the View tab is shown, so a user who could not see the desktop and colour
    // settings does not change them by pressing OK.
    if (SetupMainWindow().SetDesktopColor) SetupMainWindow().SetDesktopColor(fclDesktopColor->Selected());
    if (controls::TSnapping* snapping = Ask(SetupMainWindow().Snapping, static_cast<controls::TSnapping*>(nullptr))) {
      snapping->SetSnapToGrid(fSnapToGridCb->isChecked());
      snapping->SetParentSnap(fSnapToParent->isChecked());
      snapping->SetFriendSnap(fSnapToChild->isChecked());
      snapping->SetKeepInside(fKeepInsideCb->isChecked());
      // A field without a valid number leaves that size as it was; the other three are treated the
      // same way.
      if (fGridSizeX->Valid()) snapping->GridSize().SetX(int(fGridSizeX->AsFloat()));
      if (fGridSizeY->Valid()) snapping->GridSize().SetY(int(fGridSizeY->AsFloat()));
      if (fSnapDistX->Valid()) snapping->SnapSize().SetX(int(fSnapDistX->AsFloat()));
      if (fSnapDistY->Valid()) snapping->SnapSize().SetY(int(fSnapDistY->AsFloat()));
    }
    ffrmStyles->Save();
  }
  // 4. The profile's options.
  if (profile) {
    // Inverted twice because box and setting are opposites. With AsyncTransactions true and the
    // box disabled, Forced returns false and the setting ends up true again, unchanged.
    profile->AsyncTransactions = !Forced(fSyncTrans, !profile->AsyncTransactions);
    profile->ConfirmTransactions = Forced(fConfirmTrans, profile->ConfirmTransactions);
    profile->NamesInsteadOfIds = fShowCpFirmName->isChecked();
    profile->BestSumAsQuantity = Forced(fBestSumAsQuantity, profile->BestSumAsQuantity);
    profile->GrayPlusAddsPrice = Forced(fGrayPlusChangesPrice, profile->GrayPlusAddsPrice);
    profile->SpaceTogglesBuySell = Forced(fSpaceTogglesBuySell, profile->SpaceTogglesBuySell);
    profile->ThousandSeparators = Forced(fThousandSeparators, profile->ThousandSeparators);
    profile->ModalDialogs = !fNotModalOrderWindows->isChecked();
    profile->MultipleOrderDialog = fAllowMultipleOrdersAtOneTime->isChecked();
    profile->BlendInactiveOrders = fBlendOrders->isChecked();
    // The reverse of the loading formula: 25 gives (25 * 255) / 50 = 127, which loads as 25 again.
    // Rounding down here and there does not make the slider drift over repeated openings.
    profile->BlendingValue = ((50 - ftbBlendingAmount->value()) * 255) / 50;
    profile->MyOrderbookPerUser = Forced(fMyOrderbookPerUser, profile->MyOrderbookPerUser);
    if (fneRefresh->Valid()) profile->RefreshInterval = fneRefresh->AsFloat();
    // Back to whole milliseconds, with 0.5 added to round: 1.5 seconds gives 1500. The lower bound
    // of zero matters because the target is unsigned.
    if (fneSecsLifeTime->Valid())
      profile->ShaderSettings().SetLifeTime(uint32_t(std::max(0.0, fneSecsLifeTime->AsFloat()) * 1000.0 + 0.5));
    profile->SimpleTablesMenu = Forced(fClassicMenu, profile->SimpleTablesMenu);
    profile->ShowCtxActions = fcbShowActionsInCtx->isChecked();
    // With the switch given, the box was forced off at loading and does not express the user's
    // choice.
    if (!rtl::FindCmdLineSwitch(QStringLiteral("nosavecache"))) profile->CacheTables = fcbCacheTables->isChecked();
    if (fcbQelVersion->isEnabled() && fcbQelVersion->currentIndex() >= 0)
      profile->QelCompatibility = fcbQelVersion->currentText();
    profile->PrettyColumnNames = fcbPrettyColumnNames->currentIndex() == 1;
    profile->FieldsFromWindow = fFieldsFromWindow->isChecked();
    // No selection is index -1, which is not a mode; the bound turns it into the first one.
    profile->ReferenceKeyMode = foundation::TRefKeyMode(std::max(0, fcbReferenceMode->currentIndex()));
    profile->EnableDDEServer = fEnableDDEServer->isChecked();
    foundation::TSignalSettings& signalSettings = profile->SignalSettings();
    signalSettings.SoundOn = fSignalSoundOn->isChecked();
    // An empty name stands for the standard sound, so its display text never gets into the
    // settings.
    signalSettings.SoundWav = fSoundFileName->text() == fStandardSoundStr ? QString() : fSoundFileName->text();
    profile->ShowUrgentMessages = fShowUrgentMessages->isChecked();
    signalSettings.FlashOn = fSignalTaskButton->isChecked();
    signalSettings.Replay = fRepeatSignalsOnReconnect->isChecked();
    // Writes to the items noted at loading, so it must come while the profile still holds those
    // same items.
    fEventList.Save();
    // Takes over both the order and the ticks, as the handlers kept the working copy up to date
    // with the list.
    profile->AppTitleConstants().Assign(fAppTitleConstsCopy.get());
  }
  // 5. Hot keys.
  if (fKeyMapEditor.Editor && fKeyMapEditor.Modified && fKeyMapEditor.Modified() && fKeyMapEditor.Save)
    fKeyMapEditor.Save();
  // 6. Added frames.
  for (QWidget* frame : fAddedFrames)
    if (auto* sheet = dynamic_cast<forms::IZarelPropertySheet*>(frame)) sheet->SaveSheet();
}

}  // namespace connection
