/*
 * Builds and runs the dialog in which the user picks, saves, renames or deletes named desktops, on
 * top of the generic presets dialog. The constructor sets up texts and the extra buttons, while
 * everything that depends on save or load mode waits until the dialog is shown. Filling the list
 * decides whether a session row stands at index 0. Sorting, the permission checks and selection
 * all rely on that one flag and on that row staying first. File commands only pass on to the
 * caller's handlers.
 */
#include "shell/desktop_name_dialog.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "forms/control_helpers.h"
#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/string_list.h"
#include "table_actions/context.h"

namespace shell {

TdlgDesktopName::TdlgDesktopName() {
  setObjectName(QStringLiteral("dlgDesktopName"));
  // Holds both captions, load first and save second; FormShow splits them at the bar and keeps
  // one.
  SetCaption(QStringLiteral("Load Desktop|Save Desktop"));
  SetNamePrompt(QStringLiteral("Desktop name:"));
  Prompt()->setText(QStringLiteral("Desktop name:"));
  Append()->setToolTip(QStringLiteral("Save current layout as a new desktop"));
  Rename()->setToolTip(QStringLiteral("Rename desktop layout"));
  Remove()->setToolTip(QStringLiteral("Remove saved desktop layout"));
  Select()->setToolTip(QStringLiteral("Load saved desktop layout"));
  // Must follow the action tooltips above, because the text is copied once; a button without an
  // action keeps its own.
  for (QPushButton* button : {BtAppend(), BtRename(), BtRemove(), BtSelect()})
    if (QAction* action = button->actions().isEmpty() ? nullptr : button->actions().first())
      button->setToolTip(action->toolTip());
  // Loading closes the dialog with OK.
  SetModalResult(BtSelect(), forms::mrOk);

  const int x = BtAppend()->x();
  Export = forms::MakeDialogButton(this, QStringLiteral("Export"), QStringLiteral("Save to File..."),
                                   QRect(x, 132, 80, 25));
  Export->setToolTip(QStringLiteral("Save desktop layout to file"));
  Import = forms::MakeDialogButton(this, QStringLiteral("Import"), QStringLiteral("Load from File..."),
                                   QRect(x, 163, 80, 25));
  Import->setToolTip(QStringLiteral("Load desktop layout from file"));
  Samples = forms::MakeDialogButton(this, QStringLiteral("Samples"), QStringLiteral("Samples..."),
                                    QRect(x, 194, 80, 25));
  Samples->setToolTip(QStringLiteral("Load sample desktop layout from file"));
  // "Load from File..." needs a wider column of commands than the base's.
  resize(width() + 10, height());
  // Brings the new buttons, made 80 wide, and the inherited ones to a common 90, which takes up
  // the 10 added to the dialog.
  for (QPushButton* button : {BtAppend(), BtRename(), BtRemove(), BtSelect(), CloseButton(), Export, Import, Samples})
    button->resize(90, button->height());
  connect(Export, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(Import, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(Samples, &QPushButton::clicked, this, [this] { SamplesClick(); });
  // Serves as the text of the session row, so a replacement has to be set before the list is
  // loaded.
  fLastKnown = QStringLiteral("<Previous session>");
}

TdlgDesktopName::~TdlgDesktopName() = default;

// Returns null when there is no settings manager, so each caller checks the result.
foundation::TZarelLayouts* TdlgDesktopName::Storage() {
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  return settings ? settings->Layouts() : nullptr;
}

void TdlgDesktopName::LoadPresets(foundation::StringList& List) {
  foundation::TZarelLayouts* storage = Storage();
  if (storage) storage->Enum(List);
  // Recomputed on every load, and false in save mode, where row 0 is then an ordinary desktop.
  fHasSession = !SaveMode() && storage && storage->Find(QString(), false);
  if (fHasSession) List.Insert(0, fLastKnown);
}

// Takes the session row out, lets the base sort the rest and puts it back, since a plain sort
// could move it away from index 0.
void TdlgDesktopName::SortPresets(foundation::StringList& List) {
  if (!fHasSession || List.Count() == 0) {
    TdlgBasePresets::SortPresets(List);
    return;
  }
  const QString first = List.Get(0);
  List.Delete(0);
  TdlgBasePresets::SortPresets(List);
  List.Insert(0, first);
}

bool TdlgDesktopName::CanRemove(int Index) {
  return !(fHasSession && Index == 0) && TdlgBasePresets::CanRemove(Index);
}

bool TdlgDesktopName::CanRename(int Index) { return !(fHasSession && Index == 0); }

bool TdlgDesktopName::CanAppend(int Index) {
  return !(fHasSession && Index == 0) && TdlgBasePresets::CanAppend(Index);
}

void TdlgDesktopName::DoRename(const QString& OldName, const QString& NewName) {
  TdlgBasePresets::DoRename(OldName, NewName);
  // Looks the node up by its old name after the base has handled the rename; if none is found
  // under that name, nothing is written.
  if (foundation::TZarelLayouts* storage = Storage())
    if (const rtl::XmlNode node = storage->Find(OldName, false)) node.SetAttribute(QStringLiteral("Name"), NewName);
}

void TdlgDesktopName::DoSelect(const QString& Name) {
  QString name = Name;
  const QList<QListWidgetItem*> selected = Presets()->selectedItems();
  // Recognises the session by its row and not by its text, so a user's desktop that happens to
  // bear the same name still loads under that name.
  if (fHasSession && !selected.isEmpty() && Presets()->row(selected.first()) == 0) name.clear();
  TdlgBasePresets::DoSelect(name);
}

void TdlgDesktopName::FormShow() {
  TdlgBasePresets::FormShow();
  const QStringList captions = QStringLiteral("Load Desktop|Save Desktop").split(u'|');
  SetCaption(SaveMode() ? captions.value(1) : captions.value(0));
  Export->setVisible(SaveMode() && fOnExport);
  // Import and Samples share one handler, so without it both stay hidden.
  Import->setVisible(!SaveMode() && fOnImport);
  Samples->setVisible(!SaveMode() && fOnImport);
  Rename()->setVisible(true);
  Remove()->setVisible(true);
  BtRename()->setVisible(true);
  BtRemove()->setVisible(true);
  // The visible commands stand one under the other from the top; in save
  // mode renaming and deleting take the rows the loading commands leave.
  const QList<QPushButton*> order =
      SaveMode() ? QList<QPushButton*>{BtAppend(), Export, BtRename(), BtRemove()}
                 : QList<QPushButton*>{BtSelect(), Import, Samples, BtRename(), BtRemove()};
  // Starts at the higher of the two buttons, as either may head the column. With a top of 10 and
  // buttons 25 high, the rows fall at 10, 41 and 72.
  int top = BtAppend()->y() < BtSelect()->y() ? BtAppend()->y() : BtSelect()->y();
  for (QPushButton* button : order) {
    // Tests isHidden because isVisible would also be false for every button while the dialog
    // itself is not yet on screen.
    if (button->isHidden()) continue;
    button->move(button->x(), top);
    top += button->height() + 6;
  }
  ActionsUpdate();
}

void TdlgDesktopName::ExportClick() {
  if (fOnExport) fOnExport(this);
}

void TdlgDesktopName::ImportClick() {
  if (fOnImport) fOnImport(this, QString());
}

// Differs from ImportClick only in the starting folder, "Layouts" under the program folder instead
// of an empty one.
void TdlgDesktopName::SamplesClick() {
  if (fOnImport) fOnImport(this, QDir(foundation::ProgramFolder()).filePath(QStringLiteral("Layouts")));
}

}  // namespace shell
