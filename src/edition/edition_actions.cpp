#include "edition/edition_actions.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtGlobal>

#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_handlers.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/data_modules.h"
#include "foundation/rights/access_manager.h"
#include "forms/toolbar_classes.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "shell/toolbar_registry.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"

// The catalogue documents; rcc defines the initialisers in the global namespace.
static void InitEditionActionResources() { Q_INIT_RESOURCE(edition_actions); }
#ifdef VYX_HAS_EDITION_TABLES
static void InitEditionTableResources() { Q_INIT_RESOURCE(edition_tables); }
#endif

namespace edition {

namespace {

QByteArray ReadResource(const QString& Path) {
  QFile file(Path);
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "an action catalogue resource is missing");
  return file.readAll();
}

[[noreturn]] void Refuse(const QString& Entry, const QString& Item, const char* What) {
  throw rtl::EConvertError(rtl::Format("Action catalogue: %s: %s %s", Entry, Item, QString::fromLatin1(What)));
}

}  // namespace

QByteArray EditionActionCatalogue() {
  InitEditionActionResources();
  return ReadResource(QStringLiteral(":/edition/catalogue/edition_actions.json"));
}

QByteArray EditionTableCatalogue() {
#ifdef VYX_HAS_EDITION_TABLES
  InitEditionTableResources();
  return ReadResource(QStringLiteral(":/edition/catalogue/edition_tables.json"));
#else
  return {};
#endif
}

QList<QByteArray> EditionCatalogues() {
  QList<QByteArray> documents{EditionActionCatalogue()};
  const QByteArray tables = EditionTableCatalogue();
  if (!tables.isEmpty()) documents << tables;
  return documents;
}

TModuleSource ProgramModules() {
  TModuleSource source;
  source.Module = [](const QString& Instance) -> QObject* {
    for (foundation::TDataModule* module : foundation::DataModules())
      if (module && module->objectName() == Instance) return module;
    return nullptr;
  };
  source.IsStandIn = [](QObject* Module) { return qobject_cast<TmdlStandIn*>(Module) != nullptr; };
  return source;
}

table::TContainedAction* FindModuleAction(const TModuleSource& Source, const QString& Item) {
  const qsizetype dot = Item.indexOf(u'.');
  if (dot <= 0 || !Source.Module) return nullptr;
  QObject* module = Source.Module(Item.left(dot));
  if (!module || (Source.IsStandIn && Source.IsStandIn(module))) return nullptr;
  return module->findChild<table::TContainedAction*>(Item.mid(dot + 1));
}

void BindHandlers(TfmMain& Window, QAction* Action, bool Own) {
  const QString where = QStringLiteral("action ") + Action->objectName();
  const auto name = [Action](THandlerEvent Event) {
    return shell::ActionHandlerName(Action, shell::kHandlerEvents[Event]);
  };
  auto* contained = qobject_cast<table::TContainedAction*>(Action);
  auto* context = qobject_cast<controls::TVyxContextAction*>(Action);
  auto* browse = qobject_cast<controls::TVyxBrowseAction*>(Action);
  for (THandlerEvent event : {heExecute, hePrepare}) {
    const QString handler = name(event);
    if (handler.isEmpty()) continue;
    controls::TVyxExecuteEvent bound = ContextHandler(Window, event, handler);
    if (!bound || !context) Refuse(where, handler, "is no handler of the main window for its entry");
    (event == heExecute ? context->OnExecute : context->OnPrepare) = std::move(bound);
  }
  QString update = name(heUpdate);
  // An execute entry without an update handler of its own is enabled as the
  // shell enables the transactions of its windows.
  if (update.isEmpty() && Own && qobject_cast<controls::TVyxExecuteAction*>(Action))
    update = QStringLiteral("VyxExecuteActionUpdate");
  if (!update.isEmpty()) {
    table::TContainedAction::TUpdateEvent bound = UpdateHandler(Window, update);
    if (!bound || !contained) Refuse(where, update, "is no handler of the main window for its entry");
    contained->OnUpdate = std::move(bound);
  }
  if (const QString format = name(heFormat); !format.isEmpty()) {
    controls::TVyxFormatEvent bound = FormatHandler(Window, format);
    if (!bound || !browse) Refuse(where, format, "is no handler of the main window for its entry");
    browse->OnFormat = std::move(bound);
  }
  if (const QString text = name(heGetText); !text.isEmpty()) {
    controls::TVyxGridTextEvent bound = GetTextHandler(Window, text);
    if (!bound || !browse) Refuse(where, text, "is no handler of the main window for its entry");
    browse->OnGetText = std::move(bound);
  }
}

QString ExpandCaption(const QString& Text) {
  if (!Text.contains(QLatin1String("${"))) return Text;
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TfmMain"), QStringLiteral("Caption"),
                                                    expanded);
  } catch (const std::exception&) {
    // A variable the language lacks leaves the caption readable as written.
    return Text;
  }
}

bool AddGroupItem(QObject* Owner, const QString& Group, table::TContainedAction* Action) {
  auto* multi = Owner ? Owner->findChild<controls::TVyxMultiAction*>(Group, Qt::FindDirectChildrenOnly) : nullptr;
  if (!multi || !Action) return false;
  multi->Items()->Add()->SetAction(Action);
  return true;
}

void TEditionCatalogue::Load(TfmMain& Window, const QList<QByteArray>& Documents, bool Complete,
                             foundation::TActionList& List, const TModuleSource& Modules) {
  fStandIn.clear();
  fPending.clear();
  QList<shell::TCatalogueItemRef> unresolved;
  const int before = List.Count();
  shell::LoadActionCatalogues(Documents, &Window, List, unresolved);
  const QList<QAction*> actions = List.Actions();
  for (int i = 0; i < actions.size(); ++i) {
    QAction* action = actions[i];
    if (!action) continue;
    // Entries loaded before have handlers only when a change gave them some.
    BindHandlers(Window, action, i >= before);
    const QString caption = ExpandCaption(action->text());
    if (caption != action->text()) action->setText(caption);
  }
  for (const shell::TCatalogueItemRef& ref : unresolved) {
    const qsizetype dot = ref.Item.indexOf(u'.');
    if (dot <= 0) {
      if (Complete) Refuse(ref.Entry, ref.Item, "names no entry of the catalogue");
      fPending << ref;
      continue;
    }
    QObject* module = Modules.Module ? Modules.Module(ref.Item.left(dot)) : nullptr;
    if (!module) {
      fPending << ref;
      continue;
    }
    if (Modules.IsStandIn && Modules.IsStandIn(module)) {
      fStandIn << TModuleItem{ref.Entry, ref.Item, true};
      continue;
    }
    if (!FindModuleAction(Modules, ref.Item)) Refuse(ref.Entry, ref.Item, "names no action of its module");
  }
  const auto find = [&Modules](const QString& Name) { return FindModuleAction(Modules, Name); };
  for (const QByteArray& document : Documents) shell::BindGroupItems(document, &Window, find);
}

// ---- The main window's side ------------------------------------------------------

namespace {

// The access group whose members alone are shown a tool bar.
constexpr const char* kBarGroupProperty = "vyxAccessGroup";

// Fills the variables of the titles of Menu's sub-menus, depth first.
void ExpandMenuTitles(QMenu& Menu) {
  for (QAction* item : Menu.actions())
    if (QMenu* sub = item->menu()) {
      const QString title = ExpandCaption(sub->title());
      if (title != sub->title()) sub->setTitle(title);
      ExpandMenuTitles(*sub);
    }
}

// The sub-menus of the documents' menus that list items of their own.
void CollectSubMenus(const QJsonArray& Items, QStringList& Names) {
  for (const QJsonValue& item : Items) {
    const QJsonObject entry = item.toObject();
    if (!entry.contains(QLatin1String("menu"))) continue;
    const QJsonArray items = entry[QLatin1String("items")].toArray();
    if (items.isEmpty()) continue;
    Names << entry[QLatin1String("menu")].toString();
    CollectSubMenus(items, Names);
  }
}

// Shows those of Menu's sub-menus in Names that have something to offer,
// depth first; true when Menu itself has a visible command.
bool ShowUsedSubMenus(QMenu& Menu, const QStringList& Names) {
  bool used = false;
  for (QAction* item : Menu.actions()) {
    if (item->isSeparator()) continue;
    if (QMenu* sub = item->menu()) {
      const bool subUsed = ShowUsedSubMenus(*sub, Names);
      if (Names.contains(sub->objectName()) && item->isVisible() != subUsed) item->setVisible(subUsed);
    }
    used = used || item->isVisible();
  }
  return used;
}

// Puts Bar into Dock's row of bars, before the row's closing stretch.
void PlaceBar(QWidget* Dock, QWidget* Bar) {
  QLayout* layout = Dock ? Dock->layout() : nullptr;
  // The top dock holds the menu bar above its row of bars.
  if (layout && !qobject_cast<QHBoxLayout*>(layout))
    for (int i = 0; i < layout->count(); ++i)
      if (auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(i)->layout())) layout = row;
  auto* row = qobject_cast<QHBoxLayout*>(layout);
  if (!row) return;
  row->insertWidget(row->count() > 0 ? row->count() - 1 : 0, Bar);
}

// A checkable button of a filter's tool window.
QToolButton* MakeFilterButton(forms::TTBXToolWindow* Window, const char* Name, const char* Caption, const char* Hint) {
  auto* button = new forms::TTBXToolButton(Window);  // owned by the tool window
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(QString::fromLatin1(Caption));
  button->setToolTip(QString::fromLatin1(Hint));
  button->setCheckable(true);
  button->setEnabled(false);
  Window->addWidget(button);
  return button;
}

}  // namespace

void TfmMain::LoadCatalogue(foundation::TActionList& List) {
  TfmBaseMain::LoadCatalogue(List);
  const QList<QByteArray> documents = EditionCatalogues();
  fCatalogue.Load(*this, documents, documents.size() > 1, List, ProgramModules());
  CreateOrderbookEQ(List);
  QStringList logged;
  for (const TModuleItem& item : fCatalogue.StandInItems()) {
    const QString module = item.Item.section(u'.', 0, 0);
    if (logged.contains(module)) continue;
    logged << module;
    qInfo("Action catalogue: %s is not built yet; its items stay empty", qUtf8Printable(module));
  }
}

void TfmMain::BuildCatalogueMenuBar(
    const std::function<QAction*(const QString& Name, const QString& Caption, QObject* Parent)>& MakeToggle) {
  TfmBaseMain::BuildCatalogueMenuBar(MakeToggle);
  const TModuleSource modules = ProgramModules();
  const auto find = [&modules](const QString& Name) { return FindModuleAction(modules, Name); };
  for (const QByteArray& document : EditionCatalogues())
    shell::BuildMainMenu(document, *MainMenu, *Actions(), MakeToggle, find);
  QStringList subMenus;
  for (const QByteArray& document : EditionCatalogues())
    for (const QJsonValue& menu : QJsonDocument::fromJson(document).object()[QLatin1String("menus")].toArray())
      CollectSubMenus(menu[QLatin1String("items")].toArray(), subMenus);
  fCatalogueSubMenus = subMenus;
  for (QAction* item : MainMenu->actions())
    if (QMenu* menu = item->menu()) {
      menu->setTitle(ExpandCaption(menu->title()));
      ExpandMenuTitles(*menu);
      // A sub-menu of the edition whose entries the user may not use, or
      // whose module is not there, is left out as the menu opens.
      connect(menu, &QMenu::aboutToShow, this, [menu, subMenus] { ShowUsedSubMenus(*menu, subMenus); });
    }
}

void TfmMain::RegisterToolbars() {
  TfmBaseMain::RegisterToolbars();
  const TModuleSource modules = ProgramModules();
  for (const QByteArray& document : EditionCatalogues()) {
    for (const shell::TCatalogueToolbar& entry : shell::CatalogueToolbars(document)) {
      auto* bar = new forms::TTBXToolbar(entry.Dock == QLatin1String("top") ? dkTop : dkBottom);  // owned by the dock
      bar->setObjectName(entry.Name);
      bar->Caption = ExpandCaption(entry.Caption);
      bar->setWindowTitle(bar->Caption);
      for (const QString& name : entry.Items) {
        if (name == QLatin1String("-")) {
          bar->addSeparator();
          continue;
        }
        QAction* action = shell::FindMainAction(*Actions(), name);
        if (!action) action = FindModuleAction(modules, name);
        if (action) bar->addAction(action);
      }
      bar->setProperty(kBarGroupProperty, entry.Group);
      PlaceBar(entry.Dock == QLatin1String("top") ? dkTop : dkBottom, bar);
      ToolbarManager()->Register(bar, bar->Caption, true, true);
      fCatalogueBars << bar;
    }
    for (const shell::TCatalogueToolbar& entry : shell::CatalogueToolWindows(document)) {
      forms::TTBXToolWindow* window = nullptr;
      if (entry.Kind == QLatin1String("firmFilter")) {
        // The shell's firm filter, under the edition's caption.
        window = FirmFilterToolbar;
      } else {
        window = new forms::TTBXToolWindow(entry.Dock == QLatin1String("top") ? dkTop : dkBottom);  // owned by the dock
        window->setObjectName(entry.Name);
        window->addWidget(new QLabel(QStringLiteral("BankAcc:"), window));
        // The session's filter by bank account (session_setup.cpp) works these.
        BankAccApply = MakeFilterButton(window, "BankAccApply", "Apply", "Apply/clear bank account filter");
        lcBankAccFilter = new controls::TVyxLookupCombo(window);  // owned by the tool window
        lcBankAccFilter->setObjectName(QStringLiteral("lcBankAccFilter"));
        window->addWidget(lcBankAccFilter);
        BankAccLink = MakeFilterButton(window, "BankAccLink", "Pool", "Bank accounts of the same pool");
        BankAccLowerLevel = MakeFilterButton(window, "BankAccLowerLevel", "Lower", "Lower level bank accounts");
        connect(BankAccLink, &QToolButton::clicked, this, [this] { BankAccLinkClick(); });
        connect(BankAccLowerLevel, &QToolButton::clicked, this, [this] { BankAccLowerLevelClick(); });
        fBankAccToolbar = window;
        PlaceBar(entry.Dock == QLatin1String("top") ? dkTop : dkBottom, window);
        // Shown as the firm filter is: for the roles that filter other firms' rows.
        window->hide();
        ToolbarManager()->Register(window, ExpandCaption(entry.Caption), false, false);
        fCatalogueBars << window;
      }
      window->Caption = ExpandCaption(entry.Caption);
      window->setWindowTitle(window->Caption);
    }
  }
  // The tables' and actions' bars are offered as the sheets' bar is.
  for (QMenu* menu : {static_cast<QMenu*>(ToolbarsMenu), static_cast<QMenu*>(ToolbarPopup)})
    if (menu) connect(menu, &QMenu::aboutToShow, this, [this] { ToolbarPopupPopup(); });
  // The View menu's tool bar list offers the edition's bars too.
  if (ToolbarsMenu)
    for (QToolBar* bar : fCatalogueBars) {
      auto* toggle = new forms::TTBXVisibilityToggleItem(ToolbarsMenu);  // owned by the menu
      toggle->setObjectName(QStringLiteral("View") + bar->objectName());
      toggle->setText(ToolbarManager()->Caption(bar));
      toggle->SetControl(bar);
      ToolbarsMenu->addAction(toggle);
    }
}

void TfmMain::ApplyActionPermissions(const QString* UserRole, table::TVyxMarketTypes Markets, uint32_t OrderMethods) {
  TfmBaseMain::ApplyActionPermissions(UserRole, Markets, OrderMethods);
  // A tool bar none of whose commands the user may use is not shown, nor one
  // of an access group the user is not a member of.
  foundation::TAccessManager& access = foundation::AccessManager();
  for (QToolBar* bar : fCatalogueBars) {
    if (!qobject_cast<forms::TTBXToolbar*>(bar) || qobject_cast<forms::TTBXToolWindow*>(bar)) continue;
    const QString group = bar->property(kBarGroupProperty).toString();
    if (!group.isEmpty() && !(UserRole && access.HasGroup(group) && access.MemberOf(group))) {
      if (ToolbarManager()->Visible(bar)) ToolbarManager()->SetVisible(bar, false);
      continue;
    }
    bool usable = false;
    for (QAction* action : bar->actions()) usable = usable || (!action->isSeparator() && action->isVisible());
    if (ToolbarManager()->Visible(bar) != usable) ToolbarManager()->SetVisible(bar, usable);
  }
  // The menus follow their entries, not the user's group
  // (ibControlActionsMenu). Liquidation netting names no role, so the rights
  // leave it shown: it is the administrators' alone. The shell counts a
  // sub-menu as an entry, so a menu whose only shown entry is a catalogue
  // sub-menu with nothing the user may use (the administrator's bank-account
  // items for a trader) is hidden here.
  if (QAction* netting = MainAction(QStringLiteral("LiqNetting"))) netting->setVisible(UserRole && IsAdministrator());
  if (!MainMenu) return;
  for (QAction* item : MainMenu->actions())
    if (QMenu* menu = item->menu(); menu && item->isVisible() && !ShowUsedSubMenus(*menu, fCatalogueSubMenus))
      item->setVisible(false);
}

}  // namespace edition
