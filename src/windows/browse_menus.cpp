/*
 * Builds the row menu, its filters submenu and the header menu of a table window, and connects
 * them and the grid's callbacks to their handlers. The items at the top of the row menu are
 * generated: UpdateActionsPart makes one for each action shown and records it in fGenerated,
 * ContentMenuPopup refreshes their state before use, and RunDefaultAction and MarkDefault look
 * them up there. HeaderMenuPopup must run before the header menu opens, because it stores the name
 * of the column that the header commands then act on. Column filters pass through CanFilter, and
 * stored filters end in ReadBrowseFilter.
 */
#include "windows/browse_menus.h"

#include "controls/desktop/caption_panel.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/string_list.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "table_actions/contained_action.h"
#include "table_actions/context.h"
#include "windows/base_browse.h"
#include "windows/browse_texts.h"
#include "windows/column_filter.h"
#include "windows/filter_builder.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>

namespace windows {

namespace {

QString MenuName(const char* Text) { return QString::fromLatin1(Text); }

// The parent only owns the separator; it does not appear in the menu until the caller inserts it.
QAction* MenuSeparator(QMenu* Menu, const char* Name) {
  auto* item = new QAction(Menu);  // owned by the menu
  item->setSeparator(true);
  item->setObjectName(MenuName(Name));
  return item;
}

QAction* MenuItem(QObject* Owner, const char* Name, const QString& Text) {
  auto* item = new QAction(Text, Owner);  // owned by Owner
  item->setObjectName(MenuName(Name));
  return item;
}

// The key maps' short-cut value (Ctrl 0x4000, Shift 0x2000, Alt 0x8000 over
// the key's code) as Qt's key sequence.
QKeySequence KeySequenceOf(int ShortCut) {
  // The low byte is kept as Qt's key code and the modifier bits are translated: 0x4041 becomes
  // 0x41 with Qt::CTRL, which is Ctrl+A.
  int key = ShortCut & 0xFF;
  if (ShortCut & 0x4000) key |= Qt::CTRL;
  if (ShortCut & 0x2000) key |= Qt::SHIFT;
  if (ShortCut & 0x8000) key |= Qt::ALT;
  return QKeySequence(key);
}

bool ProfileShowsCtxActions() {
  // Showing is the fallback: without settings, with a manager of another class or without a
  // profile the answer is true, and only a profile can switch the actions off.
  if (!foundation::OnGetSettings) return true;
  auto* manager = dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager());
  return !manager || !manager->Profile() || manager->Profile()->ShowCtxActions;
}

bool ActionShown(QAction* Action, table::TVyxMarketType Market) {
  // Without settings (a window outside the program) nothing is held back.
  if (!foundation::OnGetSettings || !dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager()))
    return Action != nullptr;
  return CtxActionShown(Action, Market);
}

table::TVyxMarketType ActiveBoardMarket() {
  IDesktopHost* host = DesktopHost();
  // Without a desktop host the market is mktAnything. UpdateActionsPart stores the result and
  // AppearanceChanged compares against it.
  return host ? host->BoardMarket(nullptr) : table::mktAnything;
}

// Sets the font and the item's "MenuItemStyle" property together, so the two cannot disagree;
// taking the bold away empties the property.
void MarkItemBold(QAction* Item, bool Bold) {
  QFont font = Item->font();
  font.setBold(Bold);
  Item->setFont(font);
  Item->setProperty("MenuItemStyle", Bold ? MenuName(kDefaultItemStyle) : QString());
}

}  // namespace

// ---- Caption widths ---------------------------------------------------------------------

std::vector<int> JoinCaptionWords(const QStringList& Words, std::vector<int> Widths, int BlankWidth) {
  // Folds the width of each one-character word, with one blank, into a neighbour, so that such a
  // word does not count as a line of its own. Widths needs one entry per word and comes by value,
  // so the caller's copy is untouched. Fewer than two words leave nothing to join.
  const int count = static_cast<int>(Words.size());
  if (count < 2) return Widths;
  for (int i = 0; i < count; ++i) {
    if (Words[i].size() != 1) continue;
    int to;
    // The first word can only go right and the last only left; one in between joins the wider
    // neighbour, or the left one on a tie. For "Date / Time" with widths 25, 4, 28 and a blank of
    // 3, the slash goes right: 28 + 4 + 3 = 35, giving 25, 0, 35.
    if (i == 0)
      to = 1;
    else if (i == count - 1)
      to = i - 1;
    else
      to = Widths[i - 1] < Widths[i + 1] ? i + 1 : i - 1;
    Widths[to] += Widths[i] + BlankWidth;
    // The entry is zeroed, not erased, so the indexes keep matching Words and the caller's maximum
    // passes over it.
    Widths[i] = 0;
  }
  return Widths;
}

int CaptionMinWidth(const QString& Caption, const QFontMetrics& Metrics, bool SortMark) {
  // The limit applies to the text with its padding, and the sort mark is added after it. A widest
  // word of 41 gives 49, or 59 with the mark; one of 120 is cut to 100, or 110 with the mark. An
  // empty caption gives 8.
  constexpr int kPadding = 8, kCaptionLimit = 100, kSortMark = 10;
  const QStringList words = Caption.split(u' ', Qt::SkipEmptyParts);
  std::vector<int> widths;
  for (const QString& word : words) widths.push_back(Metrics.horizontalAdvance(word));
  widths = JoinCaptionWords(words, std::move(widths), Metrics.horizontalAdvance(u' '));
  const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  return std::min(widest + kPadding, kCaptionLimit) + (SortMark ? kSortMark : 0);
}

// ---- Creation -------------------------------------------------------------------------------

TBrowseMenus::TBrowseMenus(TfrBaseBrowse* Window) : fWindow(Window) {
  // The window's own menu must already hold the templates and refresh items, since the new entries
  // are inserted in front of these two.
  QMenu* menu = Window->ContentMenu();
  QAction* templates = Window->TemplatesMenuItem();
  BrowseSeparator = MenuSeparator(menu, "BrowseSeparator");
  miCopy = MenuItem(menu, "miCopy", tr("&Copy"));
  FindMenu = MenuItem(menu, "FindMenu", tr("Find..."));
  // Starts hidden, and ContentMenuPopup changes only its enabled state, not its visibility.
  FindMenu->setVisible(false);
  CheckMarkMenu = new QMenu(tr("Mark With"), menu);  // owned by the menu
  CheckMarkMenu->setObjectName(MenuName("CheckMarkMenu"));
  miCtxSep0 = MenuSeparator(menu, "miCtxSep0");
  FilterBuilder = MenuItem(menu, "FilterBuilder", tr("&Filter..."));
  FilterColumn = MenuItem(menu, "FilterColumn", tr("Column Filter..."));
  FilterActive = MenuItem(menu, "FilterActive", tr("Filter Active"));
  FilterActive->setCheckable(true);
  TBXSeparatorItem2 = MenuSeparator(menu, "TBXSeparatorItem2");
  menu->insertActions(templates, {BrowseSeparator, miCopy, FindMenu, CheckMarkMenu->menuAction(), miCtxSep0,
                                  FilterBuilder, FilterColumn, FilterActive, TBXSeparatorItem2});

  FiltersMenu = new QMenu(tr("Filters"), menu);  // owned by the menu
  FiltersMenu->setObjectName(MenuName("FiltersMenu"));
  FilterSep1 = MenuSeparator(FiltersMenu, "FilterSep1");
  // The items for named filters go between this separator and FilterSep2, so it stays hidden until
  // UpdateFiltersMenu has found at least one.
  FilterSep1->setVisible(false);
  FilterSep2 = MenuSeparator(FiltersMenu, "FilterSep2");
  FilterSep3 = MenuSeparator(FiltersMenu, "FilterSep3");
  FilterSave = MenuItem(FiltersMenu, "FilterSave", tr("Save..."));
  FilterList = MenuItem(FiltersMenu, "FilterList", tr("Setup..."));
  FiltersMenu->addActions({FilterSep1, FilterSep2, FilterSep3, FilterSave, FilterList});
  TBXSeparatorItem3 = MenuSeparator(menu, "TBXSeparatorItem3");
  menu->insertActions(Window->RefreshTable(), {FiltersMenu->menuAction(), TBXSeparatorItem3});
  StylesSetup = MenuItem(menu, "StylesSetup", tr("Properties..."));
  menu->addAction(StylesSetup);
  // Without a host, or with one that has no image list, the items simply go without icons.
  if (IDesktopHost* host = DesktopHost(); host && host->Images()) {
    const std::pair<QAction*, int> images[] = {{miCopy, 9},       {CheckMarkMenu->menuAction(), 13},
                                               {FilterBuilder, 8}, {FilterColumn, 12},
                                               {FilterSave, 7}};
    for (const auto& [item, index] : images) item->setIcon(host->Images()->Icon(index));
  }

  HeaderMenu = new QMenu(Window);  // owned by the window
  HeaderMenu->setObjectName(MenuName("HeaderMenu"));
  SortAscending = MenuItem(HeaderMenu, "SortAscending", tr("Sort &Ascending"));
  SortDescending = MenuItem(HeaderMenu, "SortDescending", tr("Sort &Descending"));
  SortNothing = MenuItem(HeaderMenu, "SortNothing", tr("Do not Sort"));
  SortAscending->setCheckable(true);
  SortDescending->setCheckable(true);
  HeaderColumnFilter = MenuItem(HeaderMenu, "HeaderColumnFilter", tr("Column Filter..."));
  SortingSeparator = MenuSeparator(HeaderMenu, "SortingSeparator");
  ColumnRemove = MenuItem(HeaderMenu, "ColumnRemove", tr("Hide Column"));
  ColumnAdjust = MenuItem(HeaderMenu, "ColumnAdjust", tr("Adjust Columns"));
  ColumnAdjust->setShortcut(KeySequenceOf(kAdjustColumnsShortCut));
  ColumnAdjust->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Qt ties a widget shortcut to the widgets that hold the action. Adding it to the window as well
  // makes the key work while the header menu is closed, as long as the focus is in the window or
  // one of its children.
  Window->addAction(ColumnAdjust);
  ColumnSeparator = MenuSeparator(HeaderMenu, "ColumnSeparator");
  ColumnsFitAll = MenuItem(HeaderMenu, "ColumnsFitAll", tr("Fit All Columns"));
  HeaderWrap = MenuItem(HeaderMenu, "HeaderWrap", tr("Wrap Words"));
  HeaderCollapse = MenuItem(HeaderMenu, "HeaderCollapse", tr("Collapse Header"));
  for (QAction* checked : {ColumnsFitAll, HeaderWrap, HeaderCollapse}) checked->setCheckable(true);
  SetupSeparator = MenuSeparator(HeaderMenu, "SetupSeparator");
  EditColumns = MenuItem(HeaderMenu, "EditColumns", tr("Setup Columns..."));
  HeaderMenu->addActions({SortAscending, SortDescending, SortNothing, HeaderColumnFilter, SortingSeparator,
                          ColumnRemove, ColumnAdjust, ColumnSeparator, ColumnsFitAll, HeaderWrap, HeaderCollapse,
                          SetupSeparator, EditColumns});

  controls::TVyxGrid* grid = Window->Grid();
  // Every connection here names this object as its context, so Qt drops them when it is destroyed.
  // The grid's plain callbacks further down have no such protection and are cleared in the
  // destructor.
  connect(menu, &QMenu::aboutToShow, this, [this] { ContentMenuPopup(); });
  connect(miCopy, &QAction::triggered, this, [this] { fWindow->CopyToClipboard(false); });
  connect(FindMenu, &QAction::triggered, this, [this] { fWindow->ColumnSearch(QChar(0)); });
  connect(FilterBuilder, &QAction::triggered, this, [this] { ShowTableFilter(); });
  connect(FilterColumn, &QAction::triggered, this, [this] { ShowFieldFilter(fWindow->Grid()->Current()); });
  // Qt has already flipped the check mark when this runs, so Checked is the new state. Without a
  // context or filter nothing is switched, and the next opening of the menu corrects the mark.
  connect(FilterActive, &QAction::triggered, this, [this](bool Checked) {
    const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
    if (table::TVyxFilter* filter = context ? context->GetFilter() : nullptr) filter->SetActive(Checked);
  });
  connect(FilterSave, &QAction::triggered, this, [this] { FilterListClick(true); });
  connect(FilterList, &QAction::triggered, this, [this] { FilterListClick(false); });
  connect(StylesSetup, &QAction::triggered, this, [this] { fWindow->StylesSetupClick(); });
  for (QAction* sort : {SortAscending, SortDescending, SortNothing})
    connect(sort, &QAction::triggered, this, [this, sort] { SortHeaderClick(sort); });
  // The column comes from the header that was clicked, the row from the grid's focus, so the
  // dialog is offered the value of that column in the focused row.
  connect(HeaderColumnFilter, &QAction::triggered, this, [this] {
    if (controls::TVyxGridColumn* column = TargetColumn())
      ShowFieldFilter(controls::TPoint{fWindow->Grid()->CellByColumn(column), fWindow->Grid()->Current().Y});
  });
  // Hiding only takes the visible flag away; the column stays in the grid's list with its other
  // options.
  connect(ColumnRemove, &QAction::triggered, this, [this] {
    if (controls::TVyxGridColumn* column = TargetColumn()) {
      controls::TDrunColumnOptions options = column->Options();
      options.Exclude(controls::dcoVisible);
      column->SetOptions(options);
    }
  });
  connect(ColumnAdjust, &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard gives the cursor back even if the optimizing throws; Qt stacks override cursors,
    // so each set needs its restore.
    const rtl::ScopeGuard restore([] { QApplication::restoreOverrideCursor(); });
    fWindow->Grid()->OptimizeColumns();
  });
  connect(ColumnsFitAll, &QAction::triggered, this, [this] {
    // Toggles what the grid has now instead of trusting the check mark, which HeaderMenuPopup
    // refreshes only when the menu opens.
    controls::TDrunGridOptions options = fWindow->Grid()->Options();
    if (options.Contains(controls::dgoFitWidth))
      options.Exclude(controls::dgoFitWidth);
    else
      options.Include(controls::dgoFitWidth);
    fWindow->Grid()->SetOptions(options);
  });
  for (QAction* option : {HeaderWrap, HeaderCollapse})
    connect(option, &QAction::triggered, this, [this, option] { HeaderOptionClick(option); });
  connect(EditColumns, &QAction::triggered, this, [this] { fWindow->EditColumnsClick(); });

  grid->OnDblClick = [this](controls::TCustomDrunGrid*) { RunDefaultAction(); };
  grid->OnKeyDown = [this](controls::TCustomDrunGrid*, uint16_t& Key, controls::TShiftState Shift) {
    // Ctrl+H takes the focused column's criterion out of the user filter.
    if (Key == 'H' && Shift == controls::TShiftState{controls::ssCtrl}) {
      ResetFieldFilter(fWindow->Grid()->Current());
      // Key is a reference, so the zero goes back to the grid in place of the letter.
      Key = 0;
    }
  };
  grid->OnCanColCombo = [this](controls::TCustomDrunGrid*, int Index, bool& Allow) {
    Allow = CanFilter(TableColumnOf(fWindow->Grid()->ColumnByCell(Index)));
  };
  grid->OnColComboActive = [this](controls::TCustomDrunGrid*, int Index, bool& Allow) {
    table::TParamsFilter* user = fWindow->UserFilter();
    table::TVyxColumn* column = TableColumnOf(fWindow->Grid()->ColumnByCell(Index));
    // A reference column is filtered through its source field, so the filter is asked for that
    // field. ShowFieldFilter and ResetFieldFilter make the same substitution, and the three have
    // to stay in step.
    Allow = user && column && user->Contains(column->IsReference() && column->SourceField() ? column->SourceField()
                                                                                             : column);
  };
  grid->OnColumnCombo = [this](controls::TCustomDrunGrid*, int Index) {
    controls::TVyxGrid* target = fWindow->Grid();
    const controls::TPoint cell{Index, target->Current().Y};
    // Moves the focus to the clicked column within the current row first. In a grid without a
    // valid current row the move is skipped, but the filter dialog still opens.
    if (target->IsValidCell(cell)) target->MoveFocusTo(cell, false, controls::TSelectionModes{});
    ShowFieldFilter(cell);
  };
  grid->OnColumnMoved = [this](controls::TCustomDrunGrid*, int Index) { GridColumnMoved(Index); };
  grid->OnOptimize = [this](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, int& Size) {
    GridOptimize(Column, Size);
  };
  // Both objects are watched because eventFilter takes Enter from the grid itself and context-menu
  // requests from its viewport.
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);
}

TBrowseMenus::~TBrowseMenus() {
  // The callbacks captured this object, so they must be gone before it is, or the grid would call
  // into freed memory. The window and its grid therefore have to be alive when this runs.
  controls::TVyxGrid* grid = fWindow->Grid();
  grid->removeEventFilter(this);
  grid->viewport()->removeEventFilter(this);
  grid->OnDblClick = nullptr;
  grid->OnKeyDown = nullptr;
  grid->OnCanColCombo = nullptr;
  grid->OnColComboActive = nullptr;
  grid->OnColumnCombo = nullptr;
  grid->OnColumnMoved = nullptr;
  grid->OnOptimize = nullptr;
}

// ---- The context menu ---------------------------------------------------------------------

QAction* TBrowseMenus::ItemOf(const QAction* Action) const {
  // Separators, and items whose action has been destroyed, hold a null action. The test of Action
  // keeps a null argument from matching one of them.
  for (const GeneratedItem& generated : fGenerated)
    if (Action && generated.Action.data() == Action) return generated.Item;
  return nullptr;
}

void TBrowseMenus::RemoveItemsOf(const QAction* Action) {
  if (!Action) return;
  // Goes backwards, stepping before it looks: erase returns the position after the removed entry,
  // and the next step moves from there to the one before it. All items of the action are removed,
  // not just the first.
  for (auto it = fGenerated.end(); it != fGenerated.begin();) {
    --it;
    if (it->Action.data() != Action) continue;
    // The item is saved before its entry is erased and deleted only afterwards, so the list never
    // holds a dangling pointer.
    QAction* item = it->Item;
    it = fGenerated.erase(it);
    delete item;
  }
}

QAction* TBrowseMenus::UpdateActionsPart() {
  // These two values decide which actions are shown. They are remembered so that AppearanceChanged
  // can tell whether a rebuild is needed.
  fShowCtxActions = ProfileShowsCtxActions();
  fLastMarket = ActiveBoardMarket();
  QMenu* menu = fWindow->ContentMenu();
  // The list is emptied before the items are deleted, so nothing that runs during the deletion can
  // find a dying item in it.
  for (GeneratedItem& generated : std::exchange(fGenerated, {})) delete generated.Item;
  fDefaultContentMenuItem = nullptr;
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  table::TVyxActionItems* items = context ? context->GetItems() : nullptr;
  QAction* designDefault = nullptr;
  QAction* defaultItem = nullptr;
  // Walks from the last item to the first and puts each at the top of the menu, so the final order
  // is that of the list: for A, B, C first C goes in, then B above it, then A. Without items the
  // index starts at -1 and the loop is skipped.
  for (int i = items ? items->Count() - 1 : -1; i >= 0; --i) {
    table::TVyxActionItem* source = items->GetItem(i);
    table::TContainedAction* action = source->Action();
    QAction* item = nullptr;
    // An entry without an action stands for a separator. An action that is held back gets no item
    // at all and is skipped below.
    if (!action) {
      item = new QAction(menu);  // owned by the menu
      item->setSeparator(true);
    } else if (ActionShown(action, fLastMarket)) {
      item = new QAction(action->text(), menu);  // owned by the menu
      if (!source->Options().Contains(table::aoNoImage)) item->setIcon(action->icon());
      item->setVisible(action->isVisible());
      item->setEnabled(action->isEnabled());
      // The menu item can outlive the action it stands for, so the handler holds a guarded pointer
      // and does nothing once the action is gone.
      QPointer<table::TContainedAction> guarded(action);
      connect(item, &QAction::triggered, this, [this, guarded] {
        if (guarded) RunAction(guarded);
      });
      if (source->Options().Contains(table::aoDefault) && action->isVisible()) {
        // Each match overwrites the one before, and the walk is backwards, so the first visible
        // default in list order wins.
        designDefault = action;
        defaultItem = item;
      }
    }
    if (!item) continue;
    // In an empty menu value() gives null, and Qt then appends the item.
    menu->insertAction(menu->actions().value(0, nullptr), item);
    fGenerated.insert(fGenerated.begin(), GeneratedItem{item, action, source->Options()});
  }
  if (defaultItem) {
    MarkItemBold(defaultItem, true);
    fDefaultContentMenuItem = defaultItem;
  }
  // Hidden unless the table has a column SYS_CHECKMARK, which also covers a window without a
  // context or table.
  CheckMarkMenu->menuAction()->setVisible(false);
  if (table::TVyxTable* table = context ? context->GetTable() : nullptr) {
    const bool marks = table->Columns()->Find(MenuName("SYS_CHECKMARK")) != nullptr;
    CheckMarkMenu->menuAction()->setVisible(marks);
    CheckMarkMenu->menuAction()->setEnabled(marks);
  }
  // Returns the context's action, not the menu item made for it; null when no visible action is
  // marked as default.
  return designDefault;
}

void TBrowseMenus::UpdateFiltersMenu() {
  // Old items are removed first, in the same empty-then-delete way as the generated actions, so
  // calling this repeatedly does not pile up entries.
  for (QAction* item : std::exchange(fNamedFilterItems, {})) delete item;
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  foundation::StringList names;
  // Filters are stored under the context's code. Without a context, settings or a filter store the
  // name list stays empty, which hides the separator and disables the setup item below.
  if (context && foundation::OnGetSettings)
    if (foundation::TZarelSettingsManager* manager = foundation::SettingsManager(); manager && manager->Filters())
      manager->Filters()->Enum(context->GetCode(), names);
  for (int i = names.Count() - 1; i >= 0; --i) {
    const QString name = names.Get(i);
    auto* item = new QAction(ShortMenuText(name), FiltersMenu);  // owned by the menu
    // The full name is captured by value, because the item's text has gone through ShortMenuText
    // and need not equal the stored name.
    connect(item, &QAction::triggered, this, [this, name] { LoadFilter(name, true); });
    FiltersMenu->insertAction(FilterSep2, item);
    fNamedFilterItems.insert(fNamedFilterItems.begin(), item);
  }
  FilterSep1->setVisible(!fNamedFilterItems.empty());
  FilterList->setEnabled(!fNamedFilterItems.empty());
}

void TBrowseMenus::AppearanceChanged() {
  // When neither the profile switch nor the market has changed since the last UpdateActionsPart,
  // the same actions would be shown, so redrawing the data is enough.
  if (ProfileShowsCtxActions() == fShowCtxActions && ActiveBoardMarket() == fLastMarket) {
    fWindow->Grid()->InvalidateData();
    return;
  }
  fWindow->UpdatePopup(TPopupParts{ppActions});
  forms::TidySeparators(fWindow->ContentMenu(), false);
  fWindow->Grid()->Invalidate();
}

bool TBrowseMenus::RowFocused() const { return fWindow->GetCurrent() != nullptr; }

void TBrowseMenus::ContentMenuPopup() {
  // Runs when the menu is about to show and also from RunDefaultAction, so it must work without an
  // open menu. Whether a record is focused is asked once and used for all items.
  const bool row = RowFocused();
  for (const GeneratedItem& generated : fGenerated) {
    table::TContainedAction* action = generated.Action;
    if (!action) continue;
    if (generated.Options.Contains(table::aoRequireRecord)) {
      // Only actions that need a record are updated here before their state is read; for the
      // others the state is taken as it stands, and RunDefaultAction updates them itself.
      action->Update();
      generated.Item->setEnabled(action->isVisible() && action->isEnabled() && row);
    } else {
      generated.Item->setEnabled(action->isEnabled());
    }
    generated.Item->setVisible(action->isVisible());
  }
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  bool withValues = false;
  if (filter)
    for (int i = 0; i < filter->Params()->Count() && !withValues; ++i)
      withValues = filter->Params()->GetItem(i)->Valid();
  // The switch is usable only when at least one parameter is valid; the loop above stops at the
  // first. The check mark is set separately and can show an active filter while the item is
  // disabled.
  FilterActive->setEnabled(withValues);
  FilterActive->setChecked(filter && filter->Active());
  FindMenu->setEnabled(row);
  CheckMarkMenu->menuAction()->setEnabled(row && CheckMarkMenu->menuAction()->isVisible());
}

void TBrowseMenus::MarkDefault(QAction* Action) {
  // The previous default item keeps its style: only the given one is marked.
  QAction* item = ItemOf(Action);
  // An action without a generated item, or a null one, leaves no default item, and
  // RunDefaultAction then returns false.
  fDefaultContentMenuItem = item;
  if (item) MarkItemBold(item, true);
}

void TBrowseMenus::RunAction(table::TContainedAction* Action) {
  // For the length of the call the action is told that this window started it. The guard puts the
  // previous component back even if Execute throws.
  QObject* previous = Action->ActionComponent();
  Action->SetActionComponent(fWindow);
  const rtl::ScopeGuard restore([Action, previous] { Action->SetActionComponent(previous); });
  Action->Execute();
}

bool TBrowseMenus::RunDefaultAction() {
  // A double click or Enter arrives without the menu having been opened, so the item states are
  // brought up to date first.
  ContentMenuPopup();
  QAction* item = fDefaultContentMenuItem.data();
  if (!item) return false;
  auto generated = std::find_if(fGenerated.begin(), fGenerated.end(),
                                [item](const GeneratedItem& G) { return G.Item == item; });
  // The default item may have no live action behind it any more; nothing is run then.
  if (generated == fGenerated.end() || !generated->Action) return false;
  table::TContainedAction* action = generated->Action;
  bool enabled;
  if (generated->Options.Contains(table::aoRequireRecord)) {
    // ContentMenuPopup has already combined the updated action's state with the focused record in
    // the item, so the item is asked. The action alone would not know about the missing record.
    enabled = item->isEnabled();
  } else {
    action->Update();
    enabled = action->isEnabled();
  }
  if (!enabled) return false;
  RunAction(action);
  return true;
}

// ---- The header menu -------------------------------------------------------------------------

controls::TVyxGridColumn* TBrowseMenus::TargetColumn() const {
  // The column is looked up by its stored name each time, not kept as a pointer, so one that has
  // gone since the menu opened gives null and the commands do nothing.
  return fTargetField.isEmpty() ? nullptr : fWindow->Grid()->Columns()->Find(fTargetField);
}

// At is in the grid's coordinates; the header test needs the viewport's, hence the mapping below.
// The keyboard gets the row menu even when the focus is near the header.
void TBrowseMenus::GridContextMenu(const QPoint& At, bool FromKeyboard) {
  controls::TVyxGrid* grid = fWindow->Grid();
  if (FromKeyboard) {
    // Under the focused cell, where the user works, rather than under the mouse.
    QPoint where = At;
    if (grid->IsValidCell(grid->Current())) {
      const controls::TRect cell = grid->GetActualCellBounds(grid->Current());
      where = grid->viewport()->mapTo(grid, QPoint(cell.Left, cell.Bottom));
    }
    fWindow->ContentMenu()->popup(grid->mapToGlobal(where));
    return;
  }
  const QPoint inViewport = grid->viewport()->mapFrom(grid, At);
  // The header reaches from 0 up to, but not including, BodyOffset: with an offset of 20, y = 19
  // opens the header menu and y = 20 the row menu.
  if (inViewport.y() >= 0 && inViewport.y() < grid->RowAxis().BodyOffset) {
    // Must come before the popup call, as it stores the target column and sets the states that the
    // opened menu shows.
    HeaderMenuPopup(false, inViewport);
    HeaderMenu->popup(grid->mapToGlobal(At));
    return;
  }
  fWindow->ContentMenu()->popup(grid->mapToGlobal(At));
}

void TBrowseMenus::HeaderMenuPopup(bool FromKeyboard, const QPoint& At) {
  controls::TVyxGrid* grid = fWindow->Grid();
  const int cell = FromKeyboard ? grid->Current().X : grid->GetColAtPoint(controls::TPoint{At.x(), At.y()});
  controls::TVyxGridColumn* column = cell >= 0 ? grid->ColumnByCell(cell) : nullptr;
  // Stored even when there is no column: the empty name keeps a later command from acting on the
  // column of an earlier opening.
  fTargetField = column ? column->Mapping() : QString();
  if (!column) {
    // Over the row indicator nothing names a column to act on.
    for (QAction* item : {SortAscending, SortDescending, SortNothing, ColumnRemove, HeaderColumnFilter})
      item->setEnabled(false);
    SortAscending->setChecked(false);
    SortDescending->setChecked(false);
  } else {
    // The sign carries the direction: above 0 is ascending, below 0 descending, and 0 unsorted, in
    // which case there is nothing for "Do not Sort" to remove.
    const int sort = column->GetSortMode();
    const bool sortable = !grid->Options().Contains(controls::dgoHideSort);
    SortAscending->setChecked(sort > 0);
    SortDescending->setChecked(sort < 0);
    SortAscending->setEnabled(sortable);
    SortDescending->setEnabled(sortable);
    SortNothing->setEnabled(sortable && sort != 0);
    // The last remaining column cannot be hidden, as the grid would then have no header left to
    // open this menu from.
    ColumnRemove->setEnabled(grid->ColCount() > 1);
    const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
    const bool noFilters = context && context->GetOptions().Contains(table::boNoFilters);
    HeaderColumnFilter->setEnabled(!noFilters && CanFilter(TableColumnOf(column)));
  }
  // These three describe the grid as a whole and are therefore refreshed even when no column was
  // hit.
  ColumnsFitAll->setChecked(grid->Options().Contains(controls::dgoFitWidth));
  HeaderWrap->setChecked(grid->Header()->Options().Contains(controls::dhoWordWrap));
  HeaderCollapse->setChecked(grid->Header()->Options().Contains(controls::dhoTinySize));
}

void TBrowseMenus::SortHeaderClick(QAction* Sender) {
  controls::TVyxGridColumn* column = TargetColumn();
  if (!column) return;
  // The order is passed as text: the column's name, the name followed by " desc", or an empty
  // string for no sorting. It takes the place of the whole order and does not add to it.
  if (Sender == SortAscending)
    fWindow->ApplyOrder(column->Mapping());
  else if (Sender == SortDescending)
    fWindow->ApplyOrder(column->Mapping() + MenuName(" desc"));
  else
    fWindow->ApplyOrder(QString());
}

void TBrowseMenus::HeaderOptionClick(QAction* Sender) {
  const controls::TDrunHeaderOption option = Sender == HeaderWrap ? controls::dhoWordWrap : controls::dhoTinySize;
  // Starts from the header's present options, so the other option and the header's visibility are
  // kept.
  controls::TDrunHeaderOptions options = fWindow->Grid()->Header()->Options();
  if (options.Contains(option))
    options.Exclude(option);
  else
    options.Include(option);
  fWindow->Grid()->Header()->SetOptions(options);
}

// ---- Column filters --------------------------------------------------------------------------

controls::TVyxGridColumn* TBrowseMenus::FocusedGridColumn() const {
  controls::TVyxGrid* grid = fWindow->Grid();
  const int cell = grid->Current().X;
  // The bounds are checked because the focus can lie outside the columns, for instance in a grid
  // without any.
  return cell >= 0 && cell < grid->ColCount() ? grid->ColumnByCell(cell) : nullptr;
}

table::TVyxColumn* TBrowseMenus::TableColumnOf(controls::TVyxGridColumn* Column) const {
  if (!Column) return nullptr;
  // The direct binding is preferred; the search by name in the context's table serves columns that
  // are not bound yet.
  if (Column->Binding()) return Column->Binding();
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;
  return table ? table->Columns()->Find(Column->Mapping()) : nullptr;
}

bool TBrowseMenus::CanFilter(table::TVyxColumn* Column) {
  // Null stands for the focused column. A caller that means one definite column has to check it
  // for null first, as ShowFieldFilter and ResetFieldFilter do.
  if (!Column) Column = TableColumnOf(FocusedGridColumn());
  if (!Column) return false;
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  const QStringList* hidden = context ? context->GetHiddenFields() : nullptr;
  // Accepts null, so a reference without a source field or a lookup key without a target field
  // simply does not count as shown. Hidden names are compared without regard to case.
  auto shown = [hidden](table::TVyxColumn* C) {
    return C && C->Visible() && !(hidden && hidden->contains(C->Name(), Qt::CaseInsensitive));
  };
  // One of three ways is enough: the column itself is shown, it is a reference whose source field
  // is shown, or it is a lookup key whose target field is shown. A hidden code column can thus be
  // filtered through its visible text.
  if (!shown(Column) && !(Column->IsReference() && shown(Column->SourceField())) &&
      !(Column->IsLookupKey() && shown(Column->TargetField())))
    return false;
  // The relation owns what its link filter tests.
  if (table::TParamsFilter* link = fWindow->LinkFilter(); link && link->Contains(Column)) return false;
  // The limit is inclusive: a column of exactly kMaxFilterLength can still be filtered.
  return Column->Length() <= kMaxFilterLength;
}

QString TBrowseMenus::ColumnLabel(controls::TVyxGridColumn* Column) const {
  if (!Column) return QString();
  // Falls back in steps: the grid's caption, then the table column's label, then the bare field
  // name. GridOptimize measures this same text.
  if (!Column->ActualCaption().isEmpty()) return Column->ActualCaption();
  table::TVyxColumn* column = TableColumnOf(Column);
  return column ? column->DisplayLabel() : Column->Mapping();
}

QPointer<TdlgColumnFilter> TBrowseMenus::ShowFieldFilter(const controls::TPoint& Cell) {
  controls::TVyxGrid* grid = fWindow->Grid();
  controls::TVyxGridColumn* gridColumn = Cell.X >= 0 && Cell.X < grid->ColCount() ? grid->ColumnByCell(Cell.X) : nullptr;
  table::TVyxColumn* column = TableColumnOf(gridColumn);
  // A cell without a table column returns null silently, while a column that may not be filtered
  // gets a warning that names it.
  if (!column) return nullptr;
  if (!CanFilter(column)) {
    forms::TaskMessageDlg(rtl::Format(tr("Cannot filter by %s"), ColumnLabel(gridColumn)), forms::mtWarning,
                          {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    return nullptr;
  }
  // Asks for the bounds of row -1, not of Cell.Y, so the dialog's place depends on the column and
  // not on the focused row. The corner is turned into screen coordinates for it.
  const controls::TRect bounds = grid->GetActualCellBounds(controls::TPoint{Cell.X, -1});
  const QPoint topLeft = grid->viewport()->mapToGlobal(QPoint(bounds.Left, bounds.Top));
  const QRect anchor(topLeft, QSize(bounds.Right - bounds.Left, bounds.Bottom - bounds.Top));
  // Stays empty when the row is negative or holds no record. For a reference column the value is
  // read from the source field, the one that the filter tests.
  rtl::Variant value;
  if (table::TVyxRecord* row = Cell.Y >= 0 ? grid->RecordAt(Cell.Y) : nullptr)
    value = row->GetDataC(column->IsReference() && column->SourceField() ? column->SourceField() : column);
  // The dialog reports its closing through a callback, and this object may be gone by then; the
  // guarded pointer turns a late report into nothing.
  QPointer<TBrowseMenus> self(this);
  return TdlgColumnFilter::Execute(fWindow, column, anchor, value, [self](TdlgColumnFilter* Sender) {
    if (self) self->FieldFilterClosed(Sender->ModalResult());
  });
}

void TBrowseMenus::FieldFilterClosed(int Result) {
  // Applying or clearing changes which columns are drawn as filtered, so the grid is repainted.
  if (Result == frApply || Result == frClearColumn)
    fWindow->Grid()->Invalidate();
  else if (Result == frFilterBuilder)
    foundation::PostMessage(fWindow, kOpenFilterBuilderMessage, 0, 0);
}

void TBrowseMenus::ShowTableFilter() {
  // Once the builder reports success, the filter part of the menus is refreshed by layout code and
  // not just for this window, as the named filters are shared through the settings.
  if (TdlgFilterBuilder::Execute(fWindow)) TfrBaseDisplay::UpdateAllPopups(fWindow->LayoutCode(), TPopupParts{ppFilters});
}

void TBrowseMenus::ResetFieldFilter(const controls::TPoint& Cell) {
  controls::TVyxGrid* grid = fWindow->Grid();
  table::TVyxColumn* column =
      TableColumnOf(Cell.X >= 0 && Cell.X < grid->ColCount() ? grid->ColumnByCell(Cell.X) : nullptr);
  // The null test has to stay in front: CanFilter would take null as the focused column and let
  // the code below go on with a null pointer.
  if (!column || !CanFilter(column)) return;
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  if (!filter) return;
  const QString name =
      column->IsReference() && column->SourceField() ? column->SourceField()->Name() : column->Name();
  if (table::TVyxParam* param = filter->Params()->Find(name)) delete param;  // leaves the filter: a change
  grid->Invalidate();
}

void TBrowseMenus::FilterListClick(bool SaveMode) {
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  if (!context) return;
  // The first callback writes the context's filter into the node it is handed, the second reads
  // one from there into the window and switches it on. The empty name means the node itself and
  // not a child. The first callback holds its own reference to the context.
  const bool changed = ExecuteNamedFilters(
      context, SaveMode,
      [context](const rtl::XmlNode& Node) { table::XmlWriteFilter(Node, QString(), context->GetFilter(), false); },
      [this](const rtl::XmlNode& Node) { ReadBrowseFilter(*fWindow, Node, QString(), true); });
  if (changed) TfrBaseDisplay::UpdateAllPopups(fWindow->LayoutCode(), TPopupParts{ppFilters});
}

void TBrowseMenus::LoadFilter(const QString& Name, bool ForceActive) {
  const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context();
  if (!context || !foundation::OnGetSettings) return;
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  foundation::TZarelFilters* storage = manager ? manager->Filters() : nullptr;
  if (!storage) return;
  // ReadBrowseFilter returns at once for a null node, so the result of the search is passed on
  // unchecked and the window then keeps its filter.
  ReadBrowseFilter(*fWindow, storage->Find(context->GetCode(), Name, false), QString(), ForceActive);
}

// ---- Grid events -------------------------------------------------------------------------------

void TBrowseMenus::GridColumnMoved(int Index) {
  controls::TVyxGrid* grid = fWindow->Grid();
  controls::TVyxGridColumn* moved = Index >= 0 && Index < grid->ColCount() ? grid->ColumnByCell(Index) : nullptr;
  if (moved) {
    // Counts the other fixed columns on each side of the new position; the moved one is left out
    // because its own flag is what has to be decided.
    int fixedBefore = 0, fixedAfter = 0;
    for (int i = 0; i < grid->ColCount(); ++i) {
      controls::TVyxGridColumn* column = grid->ColumnByCell(i);
      if (i == Index || !column->Options().Contains(controls::dcoFixed)) continue;
      (i < Index ? fixedBefore : fixedAfter)++;
    }
    controls::TDrunColumnOptions options = moved->Options();
    const bool fixed = options.Contains(controls::dcoFixed);
    // The fixed columns stay one block at the left.
    if (fixed && Index > fixedBefore) {
      options.Exclude(controls::dcoFixed);
      moved->SetOptions(options);
    } else if (!fixed && fixedAfter > 0) {
      options.Include(controls::dcoFixed);
      moved->SetOptions(options);
    }
  }
  // The order is applied again after each move, even when the index named no column, because it is
  // resolved against the visible columns.
  if (const rtl::Ref<table::IVyxBrowseContext> context = fWindow->Context()) fWindow->ApplyOrder(context->GetOrder());
}

void TBrowseMenus::GridOptimize(controls::TVyxGridColumn* Column, int& Size) {
  if (!Column) return;
  controls::TVyxGrid* grid = fWindow->Grid();
  const bool sortMark = !grid->Options().Contains(controls::dgoHideSort) && Column->GetSortMode() != 0;
  // Only ever raises the size the grid proposes, so the data still decides when it is wider than
  // the caption. Room for the sort mark is added only to a sorted column in a grid that shows such
  // marks.
  Size = std::max(Size, CaptionMinWidth(ColumnLabel(Column), QFontMetrics(grid->Font()), sortMark));
}

bool TBrowseMenus::eventFilter(QObject* Watched, QEvent* Event) {
  // A click of the mouse's menu button lands on the viewport: the header's
  // menu or the rows' menu by where it was. The keyboard's menu key reaches
  // the grid itself and comes through the window's context-menu request.
  if (Watched == fWindow->Grid()->viewport() && Event->type() == QEvent::ContextMenu) {
    auto* request = static_cast<QContextMenuEvent*>(Event);
    // The request's position is relative to the viewport, while GridContextMenu expects the grid's
    // coordinates.
    GridContextMenu(fWindow->Grid()->viewport()->mapTo(fWindow->Grid(), request->pos()),
                    request->reason() == QContextMenuEvent::Keyboard);
    return true;
  }
  // The grid leaves Enter to its form: here it runs the default action.
  if (Watched == fWindow->Grid() && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Shift and the keypad flag are ignored, so both Enter keys work; with Ctrl, Alt or Meta the
    // key goes on to the grid.
    if (enter && (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
      RunDefaultAction();
      // The key counts as handled even when there was no default action to run, so Enter does not
      // reach the grid or its form in that case either.
      return true;
    }
  }
  return QObject::eventFilter(Watched, Event);
}

}  // namespace windows
