/*
 * Lets the user edit the filter of a browser as a stack of criterion editors, one per column, and
 * save or load filters by name. The dialog works on fSubject, a copy of the browser's filter;
 * ApplyExecute alone writes it back. Setup must run before the dialog is shown: it lists the
 * columns, makes the copy, fills the menu and then builds the editors. The editor stack, the
 * criteria in the copy and the visible menu items have to agree, so editors are added and removed
 * through AddEditor and RemoveEditor, or dropped all at once. Editors report back through posted
 * messages handled in event.
 */
#include "windows/filter_builder.h"

#include "forms/application.h"
#include "forms/base_form.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/string_list.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "table_actions/context.h"
#include "windows/base_child.h"
#include "windows/browse_texts.h"
#include "windows/column_filter.h"
#include "windows/filter_editors.h"
#include "windows/lookup_editor.h"
#include "windows/named_presets.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace windows {

namespace {

// The value-list kind installs itself from its own unit; naming it here links
// that unit into every program that hosts criterion editors.
[[maybe_unused]] const TfrmFilterEditorClass kValueListKind = &MakeFilterEditor<TfrmLookupEditor>;

constexpr int kContentsPadding = 6;
constexpr int kEditorGap = 3;

// A button that runs Action and follows its enabled state.
QPushButton* ActionButton(QWidget* Parent, const char* Name, QAction* Action) {
  auto* button = new QPushButton(Action->text(), Parent);  // owned by Parent
  button->setObjectName(QLatin1String(Name));
  QObject::connect(button, &QPushButton::clicked, Action, &QAction::trigger);
  // A new action and a new button both start enabled, so following later changes is enough. The
  // button is the context of the connection, which therefore ends with it.
  QObject::connect(Action, &QAction::changed, button, [button, Action] { button->setEnabled(Action->isEnabled()); });
  return button;
}

QAction* NamedAction(QObject* Owner, const char* Name, const QString& Text) {
  auto* action = new QAction(Text, Owner);  // owned by Owner
  action->setObjectName(QLatin1String(Name));
  return action;
}

// May give nullptr when no settings are provided. Callers then behave as if there were no named
// filters.
foundation::TZarelFilters* FiltersStorage() {
  if (!foundation::OnGetSettings) return nullptr;
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  return manager ? manager->Filters() : nullptr;
}

// The caption a title list gives Name, or an empty text.
QString TitleOf(const QStringList& Titles, const QString& Name) {
  // Entries have the form Name=Caption. The caption is everything after the first equals sign, so
  // "Px=Last=Bid" gives "Last=Bid" for "px".
  for (const QString& entry : Titles)
    if (entry.section(u'=', 0, 0).compare(Name, Qt::CaseInsensitive) == 0) return entry.section(u'=', 1);
  return QString();
}

}  // namespace

// Runs the list of named filters kept under the context's code. The caller supplies what to write
// on saving and what to read on selecting; this function only finds the storage node. The result
// tells whether the list was modified, not whether a filter was chosen.
bool ExecuteNamedFilters(const rtl::Ref<table::IVyxBrowseContext>& Context, bool SaveMode,
                         const TNamedFilterEvent& OnSave, const TNamedFilterEvent& OnSelect) {
  if (!Context) return false;
  const QString code = Context->GetCode();
  std::unique_ptr<TdlgBrowseFilters> list = forms::CreateForm<TdlgBrowseFilters>();
  list->SetSaveMode(SaveMode);
  list->SetContext(Context);
  // The storage is looked up again on each event instead of being held while the dialog runs. The
  // code is captured by value.
  list->SetOnAppend([code, OnSave](QObject*, const QString& Name) {
    if (foundation::TZarelFilters* storage = FiltersStorage()) OnSave(storage->Find(code, Name, true));
  });
  // A plain pointer is enough for the callback: the dialog outlives exec, during which the
  // callback runs.
  TdlgBrowseFilters* shown = list.get();
  list->SetOnSelect([code, OnSelect, shown](QObject*, const QString& Name) {
    foundation::TZarelFilters* storage = FiltersStorage();
    const rtl::XmlNode node = storage ? storage->Find(code, Name, false) : rtl::XmlNode();
    // A name that is no longer stored leaves the list open, so the user can choose another.
    if (!node) return;
    OnSelect(node);
    shown->done(1);
  });
  list->SetOnDelete([code](QObject*, const QString& Name) {
    if (foundation::TZarelFilters* storage = FiltersStorage()) storage->Drop(code, Name);
  });
  list->exec();
  return list->Modified();
}

// Builds the fixed frame only: commands, scrolling body, buttons and menu. Nothing here touches a
// browser, so columns, criteria and editors wait for Setup.
TdlgFilterBuilder::TdlgFilterBuilder()
    : fFilterPrompt(tr("Filter name:")), fFilterExists(tr("Filter %s already exists")) {
  setObjectName(QStringLiteral("dlgFilterBuilder"));
  fCaption = tr("Filter");
  SetCaption(fCaption);
  Clear = NamedAction(this, "Clear", tr("Clear Filter"));
  Save = NamedAction(this, "Save", tr("Save..."));
  Load = NamedAction(this, "Load", tr("Load..."));
  OK = NamedAction(this, "OK", tr("OK"));
  Apply = NamedAction(this, "Apply", tr("Apply"));

  auto* outer = new QVBoxLayout(this);  // owned by the dialog
  auto* interior = new QFrame(this);  // owned by the dialog
  interior->setObjectName(QStringLiteral("Interior"));
  interior->setFrameShape(QFrame::StyledPanel);
  Interior = interior;
  outer->addWidget(Interior, 1);
  auto* interiorLayout = new QVBoxLayout(Interior);  // owned by Interior
  Contents = new QScrollArea(Interior);  // owned by Interior
  Contents->setObjectName(QStringLiteral("Contents"));
  Contents->setWidgetResizable(true);
  Contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fBody = new QWidget;  // owned by Contents once set
  fBody->setObjectName(QStringLiteral("ContentsBody"));
  auto* bodyLayout = new QVBoxLayout(fBody);  // owned by the body
  bodyLayout->setContentsMargins(kContentsPadding, kContentsPadding, kContentsPadding, kContentsPadding);
  bodyLayout->setSpacing(kEditorGap);
  EmptyFilter = new QLabel(tr("Filter is not set. Click \"Append Criteria\" button to setup filter"), fBody);
  EmptyFilter->setObjectName(QStringLiteral("EmptyFilter"));
  EmptyFilter->setAlignment(Qt::AlignCenter);
  EmptyFilter->setWordWrap(true);
  bodyLayout->addWidget(EmptyFilter);
  bodyLayout->addStretch(1);
  // Set after the body has its layout, as QScrollArea requires for the widget to be shown
  // properly.
  Contents->setWidget(fBody);
  // Clicks on the empty part of the body go to the body and not to the dialog, so eventFilter has
  // to watch for them.
  fBody->installEventFilter(this);
  interiorLayout->addWidget(Contents, 1);

  Controls = new QWidget(Interior);  // owned by Interior
  Controls->setObjectName(QStringLiteral("Controls"));
  auto* controlsLayout = new QHBoxLayout(Controls);  // owned by Controls
  controlsLayout->setContentsMargins(0, 0, 0, 0);
  Append = new QPushButton(tr("Append Criteria..."), Controls);  // owned by Controls
  Append->setObjectName(QStringLiteral("Append"));
  btClear = ActionButton(Controls, "btClear", Clear);
  controlsLayout->addWidget(Append);
  controlsLayout->addWidget(btClear);
  controlsLayout->addStretch(1);
  interiorLayout->addWidget(Controls);

  Commands = new QWidget(this);  // owned by the dialog
  Commands->setObjectName(QStringLiteral("Commands"));
  auto* commandsLayout = new QHBoxLayout(Commands);  // owned by Commands
  commandsLayout->setContentsMargins(0, 0, 0, 0);
  btSave = ActionButton(Commands, "btSave", Save);
  btLoad = ActionButton(Commands, "btLoad", Load);
  btOK = ActionButton(Commands, "btOK", OK);
  btOK->setDefault(true);
  Cancel = new QPushButton(tr("Cancel"), Commands);  // owned by Commands
  Cancel->setObjectName(QStringLiteral("Cancel"));
  SetModalResult(Cancel, 2);
  SetCancelButton(Cancel);
  btApply = ActionButton(Commands, "btApply", Apply);
  commandsLayout->addWidget(btSave);
  commandsLayout->addWidget(btLoad);
  commandsLayout->addStretch(1);
  commandsLayout->addWidget(btOK);
  commandsLayout->addWidget(Cancel);
  commandsLayout->addWidget(btApply);
  outer->addWidget(Commands);

  FieldsMenu = new QMenu(this);  // owned by the dialog
  FieldsMenu->setObjectName(QStringLiteral("FieldsMenu"));
  connect(FieldsMenu, &QMenu::triggered, this, [this](QAction* Item) { FieldItemSelect(Item); });
  connect(Append, &QPushButton::clicked, this, [this] { AppendClick(); });
  connect(Clear, &QAction::triggered, this, [this] { ClearExecute(); });
  connect(Save, &QAction::triggered, this, [this] { SaveExecute(true); });
  connect(Load, &QAction::triggered, this, [this] { SaveExecute(false); });
  connect(OK, &QAction::triggered, this, [this] { OKExecute(); });
  connect(Apply, &QAction::triggered, this, [this] { ApplyExecute(); });
  // The signal covers the whole application, so EditorOf filters out widgets that belong to no
  // editor. The connection is kept in order to be cut first in the destructor.
  fFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
    if (TfrmFilterEditor* editor = EditorOf(Now)) ScrollToEditor(editor);
  });
  resize(kClientWidth, kClientHeight);
  Append->setFocus();
}

// Child widgets would otherwise go in the base destructor, after the members and so after
// fSubject. The editors must therefore be deleted here by hand.
TdlgFilterBuilder::~TdlgFilterBuilder() {
  // The focus moves while the controls go; the half-destroyed dialog must not hear of it.
  disconnect(fFocusWatch);
  // The editors read their criteria while they go; the copy holding them goes after.
  for (TfrmFilterEditor* editor : std::exchange(fEditors, {})) delete editor;
}

bool TdlgFilterBuilder::Execute(table::IVyxBrowser* aBrowser) {
  std::unique_ptr<TdlgFilterBuilder> dialog = forms::CreateForm<TdlgFilterBuilder>();
  dialog->Setup(aBrowser);
  dialog->exec();
  return dialog->Modified();
}

// ---- Set-up -------------------------------------------------------------------------------

void TdlgFilterBuilder::Setup(table::IVyxBrowser* aBrowser) {
  fBrowser = aBrowser;
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  SetCaption(rtl::Format("%s: %s", fCaption, context ? context->GetCaption() : QString()));
  fModified = false;
  fChanges = 0;
  // Comes before the menu and the editors, since both take their columns and labels from fColumns.
  BuildFilterColumns();
  fSubject = std::make_unique<table::TVyxFilter>();
  if (table::TVyxFilter* filter = context ? context->GetFilter() : nullptr) fSubject->Assign(filter);
  // Connected after Assign, so that copying the browser's filter does not count as an edit. What
  // TakeStashedCriterion changes in the copy afterwards does count, and so enables Apply.
  fSubject->SetOnChange([this](rtl::TPersistent*) { ++fChanges; });
  TakeStashedCriterion(fSubject.get());
  FieldsMenu->clear();
  for (const auto& [label, column] : fColumns) {
    QAction* item = FieldsMenu->addAction(label);
    // The column pointer in the item data is the key by which ShowFieldItem and FieldItemSelect
    // match items to columns.
    item->setData(QVariant::fromValue(static_cast<void*>(column)));
  }
  LoadFilterNames();
  CreateEditors();
  ActionsUpdate();
}

// Fills fColumns with label and column pairs for everything the browser can filter, sorted by
// label. Without a table the list stays empty, and then no editors are made.
void TdlgFilterBuilder::BuildFilterColumns() {
  fColumns.clear();
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;
  if (!table) return;
  auto* window = dynamic_cast<TfrBaseChild*>(fBrowser);
  fMapping = ColumnTitles(table, context->GetCode(), window ? window->Market() : table::mktAnything,
                          context->GetMarket());
  auto title = [this](table::TVyxColumn* Column) {
    // A lookup key is titled after its target field when it has one, so the user sees the name of
    // the looked-up field and not that of the key.
    table::TVyxColumn* named = Column->IsLookupKey() && Column->TargetField() ? Column->TargetField() : Column;
    const QString text = TitleOf(fMapping, named->Name());
    return text.isEmpty() ? Column->DisplayLabel() : text;
  };
  table::TVyxColumnList* columns = table->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (!fBrowser->CanFilter(column)) continue;
    // Criteria for a reference column are entered on its source field. Two references to the same
    // source would give the same column twice, so only the first is listed, under the title of
    // that reference.
    table::TVyxColumn* entered = column->IsReference() && column->SourceField() ? column->SourceField() : column;
    const bool listed = std::any_of(fColumns.begin(), fColumns.end(),
                                    [entered](const auto& Entry) { return Entry.second == entered; });
    if (!listed) fColumns.emplace_back(title(column), entered);
  }
  // The sort ignores letter case, and being stable it keeps columns with equal labels in table
  // order.
  std::stable_sort(fColumns.begin(), fColumns.end(), [](const auto& A, const auto& B) {
    return A.first.compare(B.first, Qt::CaseInsensitive) < 0;
  });
}

// Makes editors for the enabled criteria already in the working copy. Used at set-up and after
// loading a named filter; in both cases the editor list must be empty beforehand.
void TdlgFilterBuilder::CreateEditors() {
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;
  if (!table) return;
  table::TVyxParams* params = fSubject->Params();
  for (int i = 0; i < params->Count(); ++i) {
    table::TVyxParam* param = params->GetItem(i);
    if (!param->Enabled()) continue;
    table::TVyxColumn* column = table->Columns()->Find(param->Name());
    // A criterion whose column is gone or cannot be filtered gets no editor, but it stays in the
    // working copy.
    if (!column || LabelOf(column).isNull()) continue;
    AddEditor(column);
  }
}

// A null string means that the column is not listed, and CreateEditors relies on that.
QString TdlgFilterBuilder::LabelOf(table::TVyxColumn* Column) const {
  for (const auto& [label, column] : fColumns)
    if (column == Column) return label;
  return QString();
}

void TdlgFilterBuilder::LoadFilterNames() {
  Filters.clear();
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser ? fBrowser->GetBrowseContext() : nullptr;
  if (foundation::TZarelFilters* storage = FiltersStorage(); storage && context) {
    foundation::StringList names;
    storage->Enum(context->GetCode(), names);
    for (int i = 0; i < names.Count(); ++i) Filters << names.Get(i);
  }
  // Load is governed here and not in ActionsUpdate, because it depends on the stored names and not
  // on the criteria being edited.
  Load->setEnabled(!Filters.isEmpty());
}

// ---- Editors ------------------------------------------------------------------------------

TfrmFilterEditor* TdlgFilterBuilder::AddEditor(table::TVyxColumn* Column) {
  // Created before the criterion: if no editor fits the column and this throws, the working copy,
  // the stack and the menu are still untouched.
  TfrmFilterEditor* editor = TfrmFilterEditor::CreateFor(this, fBrowser, Column, LabelOf(Column));
  bool created = false;
  editor->SetParam(FindOrAddCriterion(fSubject.get(), Column, created));
  {
    // While the lock is set, a criterion change still refreshes the commands but does not resize
    // or scroll to an editor. The guard releases it on an exception too.
    SizeLock = true;
    const rtl::ScopeGuard unlock([this] { SizeLock = false; });
    // The layout starts with the label and the stretch, a count of 2, so the first editor goes in
    // at position 1 and the second at 2.
    auto* layout = static_cast<QVBoxLayout*>(fBody->layout());
    // Before the stretch that keeps the stack at the top.
    layout->insertWidget(layout->count() - 1, editor);
    fEditors.push_back(editor);
    // Editors made during set-up, before the dialog is shown, do not take the focus. One added
    // later gives it to its first enabled child that accepts focus.
    if (isVisible()) {
      QWidget* first = nullptr;
      for (QWidget* child : editor->EditorPlace->findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled()) {
          first = child;
          break;
        }
      if (first) first->setFocus();
    }
    ScrollToEditor(editor);
  }
  // Hiding the item keeps a column from being given a second editor.
  ShowFieldItem(Column, false);
  UpdateAppend();
  ActionsUpdate();
  return editor;
}

void TdlgFilterBuilder::RemoveEditor(TfrmFilterEditor* Editor) {
  auto at = std::find(fEditors.begin(), fEditors.end(), Editor);
  // The pointer is only compared until it is found in the list, so a repeated removal request for
  // an editor already gone does nothing.
  if (at == fEditors.end()) return;
  // Both are read now because the editor is deleted before they are needed.
  table::TVyxParam* param = Editor->Param();
  table::TVyxColumn* column = Editor->Field();
  {
    SizeLock = true;
    const rtl::ScopeGuard unlock([this] { SizeLock = false; });
    fEditors.erase(at);
    // The editor goes before its criterion, which it still reads while being destroyed.
    delete Editor;
    delete param;  // leaves the working copy: a change
  }
  ShowFieldItem(column, true);
  UpdateAppend();
  ActionsUpdate();
}

void TdlgFilterBuilder::ShowFieldItem(table::TVyxColumn* Column, bool Visible) {
  for (QAction* item : FieldsMenu->actions())
    if (item->data().value<void*>() == Column) item->setVisible(Visible);
}

void TdlgFilterBuilder::UpdateAppend() {
  // Hidden items count as well, so the menu size is the number of filterable columns. With three
  // columns the button goes off when the third editor is added.
  Append->setEnabled(static_cast<int>(fEditors.size()) < FieldsMenu->actions().size());
}

void TdlgFilterBuilder::AppendClick() { FieldsMenu->popup(Append->mapToGlobal(QPoint(Append->width(), 0))); }

void TdlgFilterBuilder::FieldItemSelect(QAction* Item) {
  auto* column = static_cast<table::TVyxColumn*>(Item->data().value<void*>());
  if (!column) return;
  TfrmFilterEditor* editor = nullptr;
  try {
    editor = AddEditor(column);
  } catch (const std::exception& error) {
    // No editor fits the column: the user is told and the builder stays.
    forms::HandleException(error);
    return;
  }
  // A value-list editor opens its list at once.
  editor->Popup(editor->Modify->mapToGlobal(QPoint(0, 0)), editor->Modify->mapToGlobal(QPoint(0, 0)));
}

// Accepts the editor itself or a widget at any depth inside it. A null widget, as when the
// application loses the focus, belongs to no editor.
TfrmFilterEditor* TdlgFilterBuilder::EditorOf(QWidget* Widget) const {
  for (TfrmFilterEditor* editor : fEditors)
    if (Widget && (editor == Widget || editor->isAncestorOf(Widget))) return editor;
  return nullptr;
}

void TdlgFilterBuilder::ScrollToEditor(QWidget* Editor) {
  if (Editor) Contents->ensureWidgetVisible(Editor, 0, kEditorGap);
}

// ---- Commands -----------------------------------------------------------------------------

void TdlgFilterBuilder::ApplyExecute() {
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  if (!filter) return;
  {
    // Brackets the assignment as one group of changes. The guard makes sure that the matching
    // LeaveChanges runs even if something in between throws.
    filter->EnterChanges();
    const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
    // From the last: removing an editor never moves one not yet looked at.
    for (int i = static_cast<int>(fEditors.size()) - 1; i >= 0; --i)
      if (!fEditors[i]->Valid()) RemoveEditor(fEditors[i]);
    // A copy with nothing filled in is assigned as inactive, so applying an empty filter switches
    // filtering off.
    fSubject->SetActive(fSubject->Filled());
    filter->Assign(fSubject.get());
  }
  // Reset last, because removing editors and setting the active state may themselves raise the
  // change count of the working copy.
  fChanges = 0;
  ActionsUpdate();
}

void TdlgFilterBuilder::OKExecute() {
  // Applies without looking at fChanges, so OK works even while Apply is disabled.
  ApplyExecute();
  done(1);
}

// Empties the working copy only; the browser keeps its filter until Apply or OK. The editors go
// before the criteria they refer to, and taking the list out first means that fEditors is already
// empty while they are destroyed.
void TdlgFilterBuilder::ClearExecute() {
  for (TfrmFilterEditor* editor : std::exchange(fEditors, {})) delete editor;
  fSubject->Params()->Clear();
  for (QAction* item : FieldsMenu->actions()) item->setVisible(true);
  UpdateAppend();
  ActionsUpdate();
}

// One path for Save and Load: both open the same list of names, and SaveMode sets how it is shown.
// Saving writes the working copy, including edits not yet applied.
void TdlgFilterBuilder::SaveExecute(bool SaveMode) {
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  if (!context) return;
  const bool changed = ExecuteNamedFilters(
      context, SaveMode,
      [this](const rtl::XmlNode& Node) { table::XmlWriteFilter(Node, QString(), fSubject.get(), true); },
      [this](const rtl::XmlNode& Node) {
        // Reading a filter replaces the criteria, so the editors bound to the old ones must go
        // first. All menu items are shown again, and CreateEditors then hides those in use.
        for (TfrmFilterEditor* editor : std::exchange(fEditors, {})) delete editor;
        for (QAction* item : FieldsMenu->actions()) item->setVisible(true);
        table::XmlReadFilter(Node, QString(), fSubject.get(), false);
        CreateEditors();
        UpdateAppend();
        ActionsUpdate();
      });
  // fModified records that the named filters changed. Edits to the criteria are counted apart, in
  // fChanges.
  if (changed) {
    fModified = true;
    LoadFilterNames();
  }
}

// Called after each change of editors or criteria. Before Setup there is no working copy, which
// counts as having no criteria.
void TdlgFilterBuilder::ActionsUpdate() {
  const bool hasParams = fSubject && fSubject->Params()->Count() > 0;
  Apply->setEnabled(fChanges > 0);
  Clear->setEnabled(hasParams);
  Save->setEnabled(hasParams);
  EmptyFilter->setVisible(fEditors.empty());
}

// ---- Messages and keys ---------------------------------------------------------------------

bool TdlgFilterBuilder::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    const foundation::TMessage& m = static_cast<foundation::TMessageEvent*>(Event)->Message();
    if (m.Msg == kRemoveCriterionMessage) {
      RemoveEditor(reinterpret_cast<TfrmFilterEditor*>(m.LParam));
      return true;
    }
    if (m.Msg == kCriterionChangedMessage) {
      ActionsUpdate();
      auto* editor = reinterpret_cast<TfrmFilterEditor*>(m.LParam);
      // Scrolls only when the editor's height really changed, so that ordinary typing does not
      // move the view.
      if (!SizeLock && editor && editor->Reheight()) ScrollToEditor(editor);
      return true;
    }
  }
  return forms::TdlgBase::event(Event);
}

bool TdlgFilterBuilder::eventFilter(QObject* Watched, QEvent* Event) {
  // A click on the empty space collapses the editor being worked in.
  if (Watched == fBody && Event->type() == QEvent::MouseButtonPress)
    if (TfrmFilterEditor* editor = EditorOf(QApplication::focusWidget())) editor->Modify->setFocus();
  return forms::TdlgBase::eventFilter(Watched, Event);
}

void TdlgFilterBuilder::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  // The page keys scroll only when the body is taller than the visible area; otherwise they go on
  // to the base dialog.
  if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && fBody->height() > Contents->viewport()->height()) {
    QScrollBar* bar = Contents->verticalScrollBar();
    // The scroll bar limits the value to its own range, so a step past either end stops there.
    bar->setValue(bar->value() + (key == Qt::Key_PageUp ? -kPageStep : kPageStep));
    Event->accept();
    return;
  }
  forms::TdlgBase::keyPressEvent(Event);
}

}  // namespace windows
