/*
 * Lets the user save, load, rename and delete named presets from a list, with one dialog for
 * window layout templates and one for filters. The base dialog owns the list, the buttons and
 * their enabling. Its Execute methods check the name, ask where needed, and pass the change to the
 * Do methods, which call the owner's handlers or, in the derived dialogs, work on a settings
 * storage. Mode, context and display must be set before the dialog is shown, because FormShow
 * fills the list and lays out the buttons from them. Fixed positions are used throughout, so a
 * hidden button leaves a gap that code must close.
 */
#include "windows/named_presets.h"

#include "controls/desktop/mdi_frame.h"
#include "forms/control_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/display_templates.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "rtl/xml_document.h"
#include "table_actions/context.h"
#include "windows/base_display.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <vector>

namespace windows {
namespace {

// The client size follows from the button column: 276 + 80 wide plus an 8 pixel margin gives 364,
// and the Close button at 263 + 25 high plus 8 gives 296. Moving or resizing the buttons means
// changing these too.
constexpr int kPresetsClientWidth = 364;
constexpr int kPresetsClientHeight = 296;
constexpr int kPresetItemMargin = 3;
constexpr int kPresetTextIndent = 2;

// Key is read as Latin-1 but Default as UTF-8, so only the default text may hold characters
// outside Latin-1.
QString PresetConstsText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

// Draws the names of the list: the whole row filled, the text a little in
// from the left and white on the selection colour.
class TPresetItemDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Paints the row completely and does not call the base, so no icon, check box or focus frame
  // appears in this list. The painter is shared between rows, hence the save and restore around
  // the pen and font changes.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    Painter->save();
    const bool selected = Option.state & QStyle::State_Selected;
    const QPalette& palette = Option.palette;
    Painter->fillRect(Option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    Painter->setPen(selected ? QColor(Qt::white) : palette.color(QPalette::Text));
    Painter->setFont(Option.font);
    const QRect text = Option.rect.adjusted(kPresetTextIndent, 0, 0, 0);
    Painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Index.data().toString());
    Painter->restore();
  }

  // The height depends on the font alone, for example 16 for a font 13 pixels high. Rows of one
  // font are therefore equally high, which setUniformItemSizes on the list relies on.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    size.setHeight(QFontMetrics(Option.font).height() + kPresetItemMargin);
    return size;
  }
};

}  // namespace

// ---- TdlgBasePresets -----------------------------------------------------------------

TdlgBasePresets::TdlgBasePresets()
    : fNamePrompt(tr("Name:")), fNameExists(tr("\"%s\" already exists")) {
  setObjectName(QStringLiteral("dlgBasePresets"));
  resize(kPresetsClientWidth, kPresetsClientHeight);

  fPresets = new QListWidget(this);  // owned by the dialog
  fPresets->setObjectName(QStringLiteral("Presets"));
  fPresets->setGeometry(8, 8, 260, 236);
  fPresets->setItemDelegate(new TPresetItemDelegate(fPresets));
  fPresets->setUniformItemSizes(true);
  // A placeholder text; the derived dialogs set their own prompt in their constructors.
  fPrompt = new QLabel(tr("Prompt:"), this);  // owned by the dialog
  fPrompt->setObjectName(QStringLiteral("Prompt"));
  fPrompt->setGeometry(8, 249, 260, 16);
  fPreset = new QLineEdit(this);  // owned by the dialog
  fPreset->setObjectName(QStringLiteral("Preset"));
  fPreset->setGeometry(8, 267, 260, 21);
  fPreset->setMaxLength(kMaxNameLength);
  fPrompt->setBuddy(fPreset);

  fBtAppend = forms::MakeDialogButton(this, QStringLiteral("btAppend"), tr("Save"), QRect(276, 8, 80, 25));
  fBtRename = forms::MakeDialogButton(this, QStringLiteral("btRename"), tr("Rename..."), QRect(276, 39, 80, 25));
  fBtRemove = forms::MakeDialogButton(this, QStringLiteral("btRemove"), tr("Delete..."), QRect(276, 70, 80, 25));
  fBtSelect = forms::MakeDialogButton(this, QStringLiteral("btSelect"), tr("Load"), QRect(276, 101, 80, 25));
  fClose = forms::MakeDialogButton(this, QStringLiteral("Close"), tr("Close"), QRect(276, 263, 80, 25));
  SetModalResult(fClose, forms::mrCancel);
  SetCancelButton(fClose);

  fAppend = forms::BindButtonAction(this, QStringLiteral("Append"), fBtAppend);
  fRename = forms::BindButtonAction(this, QStringLiteral("Rename"), fBtRename);
  fRemove = forms::BindButtonAction(this, QStringLiteral("Remove"), fBtRemove);
  fSelect = forms::BindButtonAction(this, QStringLiteral("Select"), fBtSelect);
  connect(fAppend, &QAction::triggered, this, [this] { AppendExecute(); });
  connect(fRename, &QAction::triggered, this, [this] { RenameExecute(); });
  connect(fRemove, &QAction::triggered, this, [this] { RemoveExecute(); });
  connect(fSelect, &QAction::triggered, this, [this] { SelectExecute(); });

  connect(fPresets, &QListWidget::itemClicked, this, [this] { PresetsClick(); });
  connect(fPresets, &QListWidget::itemDoubleClicked, this, [this] { PresetsDblClick(); });
  // Both signals lead to ActionsUpdate, since Save depends on the typed name while the other
  // commands depend on the selected row. The call is made through the dialog, so a derived
  // override runs as well.
  connect(fPresets, &QListWidget::currentRowChanged, this, [this] { ActionsUpdate(); });
  connect(fPreset, &QLineEdit::textChanged, this, [this] { ActionsUpdate(); });
}

TdlgBasePresets::~TdlgBasePresets() = default;

// With NeedHandlers set, a command without a handler stays disabled, as it would have no effect. A
// dialog that does the work in its own Do methods clears the flag. The index is ignored here.
bool TdlgBasePresets::CanRemove(int) { return !NeedHandlers || fOnDelete; }
bool TdlgBasePresets::CanSelect(int) { return !NeedHandlers || fOnSelect; }
bool TdlgBasePresets::CanAppend(int) { return !NeedHandlers || fOnAppend; }

// Used both for the first fill and by ResortPresets, so the order stays the same after a name is
// added or changed.
void TdlgBasePresets::SortPresets(foundation::StringList& List) { List.Sort(); }

// The base Do methods only pass the change on to the handler, and an unset handler is skipped. An
// override that does not call the base thereby keeps the handler from being told.
void TdlgBasePresets::DoAppend(const QString& Name) {
  if (fOnAppend) fOnAppend(this, Name);
}

void TdlgBasePresets::DoRename(const QString& OldName, const QString& NewName) {
  if (fOnRename) fOnRename(this, OldName, NewName);
}

void TdlgBasePresets::DoDelete(const QString& Name) {
  if (fOnDelete) fOnDelete(this, Name);
}

void TdlgBasePresets::DoSelect(const QString& Name) {
  if (fOnSelect) fOnSelect(this, Name);
}

// Prepares the dialog for one of its two modes: saving keeps the edit and Save, loading keeps the
// list with Rename, Delete and Load. Names are sorted before they are added, because the list
// widget shows them in the order of insertion.
void TdlgBasePresets::FormShow() {
  foundation::StringList names;
  LoadPresets(names);
  SortPresets(names);
  fPresets->clear();
  for (int i = 0; i < names.Count(); ++i) fPresets->addItem(names.Get(i));

  if (fSaveMode) {
    fRename->setVisible(false);
    fRemove->setVisible(false);
    fSelect->setVisible(false);
    fBtAppend->setDefault(true);
    // A name is proposed only when there are no presets yet, so accepting it at once cannot
    // overwrite one.
    if (fPresets->count() == 0) fPreset->setText(tr("Default"));
    fPreset->setFocus();
    fPreset->selectAll();
  } else {
    fPreset->hide();
    fPrompt->hide();
    QRect list = fPresets->geometry();
    // The list takes over the space of the hidden prompt and edit. The edit keeps its geometry
    // while hidden, so the list grows from a height of 236 to 280 and ends where the edit ended.
    list.setBottom(fPreset->geometry().bottom());
    fPresets->setGeometry(list);
    fAppend->setVisible(false);
    fBtSelect->setDefault(true);
  }
  // The commands left visible close up from the top.
  int top = fBtAppend->y();
  for (QPushButton* button : {fBtAppend, fBtRename, fBtRemove, fBtSelect}) {
    // isHidden tells whether the button itself was hidden, even if the dialog is not on screen
    // yet; isVisible would be false for all of them then. In load mode Rename, Delete and Load end
    // up at 8, 39 and 70.
    if (button->isHidden()) continue;
    button->move(button->x(), top);
    top += button->height() + 6;
  }
  ActionsUpdate();
}

// Goes by the selection and not by the current row, since a list can have a current row with
// nothing selected. Returns -1 without a selection, which the callers test before they touch an
// item.
int TdlgBasePresets::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = fPresets->selectedItems();
  return selected.isEmpty() ? -1 : fPresets->row(selected.first());
}

QString TdlgBasePresets::SelectedName() const {
  const int index = SelectedIndex();
  return index < 0 ? QString() : fPresets->item(index)->text();
}

// Ignores case, so "Default" and "default" count as the same preset. Returns the row or -1.
int TdlgBasePresets::FindPreset(const QString& Name) const {
  for (int i = 0; i < fPresets->count(); ++i)
    if (fPresets->item(i)->text().compare(Name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TdlgBasePresets::ActionsUpdate() {
  // Trimmed as in AppendExecute, so a name of blanks leaves Save disabled. CanAppend gets the row
  // that would be overwritten, or -1 for a new name.
  const QString name = fPreset->text().trimmed();
  fAppend->setEnabled(!name.isEmpty() && CanAppend(FindPreset(name)));
  const int index = SelectedIndex();
  fRename->setEnabled(index >= 0 && CanRename(index));
  fRemove->setEnabled(index >= 0 && CanRemove(index));
  fSelect->setEnabled(index >= 0 && CanSelect(index));
}

void TdlgBasePresets::PresetsClick() {
  if (!fSaveMode) return;
  const int index = SelectedIndex();
  if (index < 0) return;
  fPreset->setText(fPresets->item(index)->text());
  fPreset->setFocus();
  fPreset->selectAll();
}

// In save mode the first click of the pair has already copied the name into the edit through
// PresetsClick, so Save acts on the row under the mouse and asks before overwriting.
void TdlgBasePresets::PresetsDblClick() {
  if (SelectedIndex() < 0) return;
  forms::Click(fSaveMode ? fBtAppend : fBtSelect);
}

// Skip is the row being renamed, or -1 when saving. A match on that row itself is allowed, so
// "base" can be renamed to "Base". An empty name is refused without a message.
bool TdlgBasePresets::ValidName(const QString& Name, int Skip) {
  if (Name.isEmpty()) return false;
  const int index = FindPreset(Name);
  if (index >= 0 && index != Skip) {
    // Only a rename reports the clash here; for a save the caller asks whether to overwrite
    // instead.
    if (Skip >= 0)
      forms::TaskMessageDlg(rtl::Format(fNameExists, Name), forms::mtError, {forms::mrClose}, 0, forms::mrClose,
                            nullptr, QString());
    return false;
  }
  return true;
}

// Rebuilds the list in sorted order and selects Current again. The names are copied out first
// because clear() deletes the items.
void TdlgBasePresets::ResortPresets(const QString& Current) {
  foundation::StringList names;
  for (int i = 0; i < fPresets->count(); ++i) names.Add(fPresets->item(i)->text());
  SortPresets(names);
  fPresets->clear();
  int current = -1;
  for (int i = 0; i < names.Count(); ++i) {
    fPresets->addItem(names.Get(i));
    // Compares exactly, so Current must be spelled as it stands in the list. If it is not found
    // the row stays -1 and nothing becomes current.
    if (current < 0 && names.Get(i) == Current) current = i;
  }
  fPresets->setCurrentRow(current);
}

void TdlgBasePresets::AppendExecute() {
  QString name = fPreset->text().trimmed();
  // Tested before ValidName, which also returns false for an empty name and would bring up the
  // overwrite question. Answering No to that question leaves the dialog open with the typed name.
  if (name.isEmpty()) return;
  if (!ValidName(name, -1)) {
    const QString question = rtl::Format(PresetConstsText("OverwritePrompt", "Overwrite \"%s\"?"), name);
    if (forms::TaskMessageDlg(question, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                              QString()) != forms::mrYes)
      return;
  }
  const int existing = FindPreset(name);
  if (existing < 0) {
    fPresets->addItem(name);
    ResortPresets(name);
  } else {
    // Overwriting keeps the stored spelling: the storages find names exactly,
    // so "default" typed over "Default" would otherwise store a second preset.
    name = fPresets->item(existing)->text();
    fPresets->setCurrentRow(existing);
  }
  // The handler or storage gets its call while the dialog is still open; done() comes last and
  // ends it with mrOk.
  DoAppend(name);
  fModified = true;
  done(forms::mrOk);
}

// Changes the list first and then calls DoRename with both names. The old name is copied
// beforehand, because the item is overwritten and then deleted by ResortPresets.
void TdlgBasePresets::RenameExecute() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const QString oldName = fPresets->item(index)->text();
  QString answer = oldName;
  if (!forms::TaskInputQuery(Caption(), fNamePrompt, answer)) return;
  answer = answer.trimmed();
  if (!ValidName(answer, index) || answer == oldName) return;
  fPresets->item(index)->setText(answer);
  ResortPresets(answer);
  DoRename(oldName, answer);
  fModified = true;
}

void TdlgBasePresets::RemoveExecute() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const QString name = fPresets->item(index)->text();
  const QString question = rtl::Format(PresetConstsText("DeletePrompt", "Delete \"%s\"?"), name);
  if (forms::TaskMessageDlg(question, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                            QString()) != forms::mrYes)
    return;
  DoDelete(name);
  delete fPresets->takeItem(index);
  // The row that moved up takes the place of the deleted one, or the new last row if the last was
  // deleted. With three rows, deleting row 1 selects row 1 again, deleting row 2 selects row 1,
  // and deleting the only row gives -1.
  const int next = index < fPresets->count() ? index : index - 1;
  fPresets->setCurrentRow(next);
  if (next < 0) fPresets->clearSelection();
  fModified = true;
  // Called directly because the current row's number may be the same as before, in which case no
  // signal can be counted on to refresh the buttons.
  ActionsUpdate();
}

// Neither closes the dialog nor sets fModified, so several presets can be tried one after another.
void TdlgBasePresets::SelectExecute() {
  const int index = SelectedIndex();
  if (index < 0) return;
  DoSelect(fPresets->item(index)->text());
}

// ---- TdlgDisplayTemplates -------------------------------------------------------------

TdlgDisplayTemplates::TdlgDisplayTemplates() {
  setObjectName(QStringLiteral("dlgDisplayTemplates"));
  SetCaption(tr("Templates"));
  Prompt()->setText(tr("Template name:"));
  SetNamePrompt(tr("Template name:"));
  SetNameExists(tr("Template %s already exists"));
  // The overrides below work on the storage and the display directly, so the commands must be
  // available without any handlers.
  NeedHandlers = false;

  BtSelect()->setText(tr("Apply"));
  Select()->setText(tr("Apply"));
  BtSelect()->setToolTip(tr("Apply template settings to the current window"));
  QRect select = BtSelect()->geometry();
  // Makes room for the arrow button: Apply shrinks from 80 to 64 and ends at 339, the arrow starts
  // at 340 and is 16 wide, so the pair lines up with the right edge of the buttons above.
  select.setWidth(BtRename()->width() - 16);
  BtSelect()->setGeometry(select);

  fApplyCommands = new QToolButton(this);  // owned by the dialog
  fApplyCommands->setObjectName(QStringLiteral("ApplyCommands"));
  fApplyCommands->setArrowType(Qt::DownArrow);
  fApplyCommands->setGeometry(select.right() + 1, select.top(), 16, select.height());
  fApplyMenu = new QMenu(this);  // owned by the dialog
  fApplyMenu->setObjectName(QStringLiteral("ApplyMenu"));
  fApplyMenu->setToolTipsVisible(true);
  fLoadSheet = fApplyMenu->addAction(tr("To current sheet"));
  fLoadSheet->setObjectName(QStringLiteral("LoadSheet"));
  fLoadSheet->setToolTip(tr("Apply template settings to all similar windows on the current sheet"));
  fLoadAll = fApplyMenu->addAction(tr("To all sheets"));
  fLoadAll->setObjectName(QStringLiteral("LoadAll"));
  fLoadAll->setToolTip(tr("Apply template settings to all similar windows on all sheets"));
  connect(fApplyCommands, &QToolButton::clicked, this, [this] { ApplyCommandsClick(); });
  connect(fLoadSheet, &QAction::triggered, this, [this] { LoadSheetExecute(); });
  connect(fLoadAll, &QAction::triggered, this, [this] { LoadAllExecute(); });
}

TdlgDisplayTemplates::~TdlgDisplayTemplates() = default;

// Takes the context from the display, and clears it for a null one. Needed before the dialog is
// shown, as the caption and the list come from these two fields.
void TdlgDisplayTemplates::SetDisplay(TfrBaseDisplay* Value) {
  fContext = nullptr;
  fDisplay = Value;
  if (fDisplay) fContext = fDisplay->GetContext();
}

foundation::TZarelTemplates* TdlgDisplayTemplates::Storage() const {
  return fDisplay ? fDisplay->TemplatesStorage() : nullptr;
}

void TdlgDisplayTemplates::FormShow() {
  TdlgBasePresets::FormShow();
  if (fContext) SetCaption(rtl::Format("%s - %s", Caption(), fContext->GetCaption()));
  // Read after the base FormShow, which may have moved Apply up. The arrow is a separate widget
  // outside the base's button loop, so it has to follow here; without it Apply gets its full width
  // back.
  const QRect select = BtSelect()->geometry();
  if (SaveMode() || !Advanced) {
    fApplyCommands->hide();
    BtSelect()->resize(BtRename()->width(), select.height());
  } else {
    fApplyCommands->move(select.right() + 1, select.top());
  }
}

void TdlgDisplayTemplates::ActionsUpdate() {
  // The base has to run first, since the two menu commands copy the state it gives to Select.
  TdlgBasePresets::ActionsUpdate();
  fLoadSheet->setEnabled(Select()->isEnabled());
  fLoadAll->setEnabled(Select()->isEnabled());
}

void TdlgDisplayTemplates::LoadPresets(foundation::StringList& List) {
  foundation::TZarelTemplates* storage = Storage();
  int defaultIndex = -1;
  // Templates are kept by the layout name of the display's class together with its layout code.
  // Storage() is null without a display, so a storage found here means fDisplay is set.
  if (storage) storage->Enum(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(), List, defaultIndex);
}

// Writes the current layout into the template's node before the base tells the handler, which
// therefore finds the storage already updated.
void TdlgDisplayTemplates::DoAppend(const QString& Name) {
  if (foundation::TZarelTemplates* storage = Storage()) {
    const rtl::XmlNode node = storage->Find(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(), Name,
                                            false, true);
    fDisplay->SaveLayout(node, lmTemplate);
  }
  TdlgBasePresets::DoAppend(Name);
}

void TdlgDisplayTemplates::DoRename(const QString& OldName, const QString& NewName) {
  if (foundation::TZarelTemplates* storage = Storage()) {
    const rtl::XmlNode node = storage->Find(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(), OldName,
                                            false, false);
    // Renaming changes only the Name attribute, so the layout stored in the node stays as it was.
    if (node) node.SetAttribute(QStringLiteral("Name"), NewName);
  }
  TdlgBasePresets::DoRename(OldName, NewName);
}

void TdlgDisplayTemplates::DoDelete(const QString& Name) {
  // The handler is told before the template is dropped, in contrast to append and rename, so it
  // can still find the template in the storage.
  TdlgBasePresets::DoDelete(Name);
  if (foundation::TZarelTemplates* storage = Storage())
    storage->Drop(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(), Name);
}

// A name without a node in the storage, or a display without a storage, brings back the default
// layout instead of leaving the window unchanged.
void TdlgDisplayTemplates::DoSelect(const QString& Name) {
  if (fDisplay) {
    foundation::TZarelTemplates* storage = Storage();
    const rtl::XmlNode node = storage ? storage->Find(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(),
                                                      Name, false, false)
                                      : rtl::XmlNode();
    if (node)
      fDisplay->LoadLayout(node, lmTemplate);
    else
      fDisplay->SetDefaultLayout();
  }
  TdlgBasePresets::DoSelect(Name);
}

// Loads the chosen template into the windows listed for this display's layout code. It bypasses
// DoSelect, so the select handler is not called.
void TdlgDisplayTemplates::ApplyToSimilar(bool SameSheet) {
  const int index = Presets()->currentRow();
  foundation::TZarelTemplates* storage = Storage();
  if (index < 0 || !storage) return;
  const rtl::XmlNode node = storage->Find(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(),
                                          Presets()->item(index)->text(), false, false);
  if (!node) return;
  const controls::TMDILayer* sheet = fDisplay->Frame() ? fDisplay->Frame()->Layer() : nullptr;
  std::vector<TfrBaseDisplay*> windows;
  TfrBaseDisplay::EnumerateFrames(fDisplay->LayoutCode(), windows);
  for (TfrBaseDisplay* window : windows) {
    // A window without a frame counts as having a null sheet. If the dialog's own display has none
    // either, only windows that also lack a sheet are matched.
    if (SameSheet && (window->Frame() ? window->Frame()->Layer() : nullptr) != sheet) continue;
    window->LoadLayout(node, lmTemplate);
  }
}

void TdlgDisplayTemplates::LoadSheetExecute() { ApplyToSimilar(true); }
void TdlgDisplayTemplates::LoadAllExecute() { ApplyToSimilar(false); }

void TdlgDisplayTemplates::ApplyCommandsClick() {
  // Refreshes the menu commands just before they are seen. popup() returns at once, and the chosen
  // command arrives later through its triggered signal.
  ActionsUpdate();
  fApplyMenu->popup(fApplyCommands->mapToGlobal(QPoint(0, 0)));
}

// ---- TdlgBrowseFilters ----------------------------------------------------------------

TdlgBrowseFilters::TdlgBrowseFilters() {
  setObjectName(QStringLiteral("dlgBrowseFilters"));
  SetCaption(tr("Filter List"));
  Prompt()->setText(tr("Filter name:"));
  SetNamePrompt(tr("Filter name:"));
  SetNameExists(tr("Filter %s already exists"));
}

TdlgBrowseFilters::~TdlgBrowseFilters() = default;

foundation::TZarelFilters* TdlgBrowseFilters::Storage() {
  // Without the settings hook there is no storage, and the manager is not asked for at all.
  // Callers must allow for null.
  if (!foundation::OnGetSettings) return nullptr;
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  return manager ? manager->Filters() : nullptr;
}

void TdlgBrowseFilters::FormShow() {
  TdlgBasePresets::FormShow();
  if (fContext) SetCaption(rtl::Format("%s - %s", Caption(), fContext->GetCaption()));
}

// Filters are stored by the context's code. Without a context or storage the list stays empty.
void TdlgBrowseFilters::LoadPresets(foundation::StringList& List) {
  if (foundation::TZarelFilters* storage = Storage(); storage && fContext)
    storage->Enum(fContext->GetCode(), List);
}

// Renames the filter in the storage itself and does not call the base, so the rename handler is
// not told. Saving, deleting and loading are not overridden here and still go through the
// handlers.
void TdlgBrowseFilters::DoRename(const QString& OldName, const QString& NewName) {
  foundation::TZarelFilters* storage = Storage();
  if (!storage || !fContext) return;
  if (const rtl::XmlNode node = storage->Find(fContext->GetCode(), OldName, false))
    node.SetAttribute(QStringLiteral("Name"), NewName);
}

// ---- ShowTemplates ---------------------------------------------------------------------

bool ShowTemplates(TfrBaseDisplay* Display, bool SaveMode) {
  // Mode and display are set before exec(), because FormShow reads them.
  std::unique_ptr<TdlgDisplayTemplates> dialog = forms::CreateForm<TdlgDisplayTemplates>();
  dialog->Advanced = true;
  dialog->SetSaveMode(SaveMode);
  dialog->SetDisplay(Display);
  dialog->exec();
  // Returns whether anything was saved, renamed or deleted, and not the dialog's result: a rename
  // followed by Close still gives true, while only applying a template gives false.
  return dialog->Modified();
}

}  // namespace windows
