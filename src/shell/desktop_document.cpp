// The main window's half of the desktop document: its "Desktop" element
// (colour, tool bars, changed colour schemes), writing and reading a whole
// desktop with the desktop manager's section, the dialog placements and the
// security marks, and where desktops come from: the offline folder, the
// switch "layout", the profile's session and named entries, the "Layouts"
// folder beside the program, and desktop files imported and exported.
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "controls/edit/file_dialogs.h"
#include "forms/base_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/style/color_schemes.h"
#include "foundation/style/color_schemes_xml.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/reference/security_marks.h"
#include "rtl/command_line.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_document.h"
#include "shell/desktop_name_dialog.h"
#include "shell/main_window.h"
#include "shell/toolbar_registry.h"
#include "table/record.h"
#include "table/table.h"

namespace shell {

namespace {

const QString kLayoutRoot = QString::fromLatin1(kDesktopRootName);
const QString kDesktopElement = QStringLiteral("Desktop");
const QString kDesktopColor = QStringLiteral("DesktopColor");
const QString kLayoutFilterDefault = QStringLiteral("XML Files (*.xml)|*.xml|Any Files (*.*)|*");

// Colours at or below this carry no alpha worth keeping: old files wrote
// system colour constants there.
constexpr quint32 kLowestDesktopColor = 0xFF000003u;

QString LayoutFilesFilter(const char* Key) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key), kLayoutFilterDefault);
}

[[noreturn]] void RaiseInvalidDesktopFile() {
  throw rtl::Exception(foundation::ConstText(QStringLiteral("InvalidDesktopFile")));
}

// Case is folded by the default locale's rules, so whether "I" matches "i" depends on that
// locale's language.
bool SameNameInLocale(const QString& A, const QString& B) {
  const QLocale locale;
  return locale.toLower(A) == locale.toLower(B);
}

// Null when the current settings manager is of another type; callers then skip saving and find
// nothing to load.
foundation::TZarelLayouts* UserLayouts() {
  auto* settings = dynamic_cast<foundation::TZarelSettingsManager*>(foundation::SettingsManager());
  return settings ? settings->Layouts() : nullptr;
}

}  // namespace

// ---- The "Desktop" element -----------------------------------------------------------

int TfmBaseMain::ReadMainWindowLayout(const rtl::XmlNode& Element) {
  // 2 means there is no element and nothing was changed; 1 means it was read. LoadDesktop resets
  // the desktop for anything but 1.
  if (!Element) return 2;
  const rtl::XmlNode color = Element.FirstChild(kDesktopColor);
  if (color) {
    bool ok = false;
    // The value is decimal ARGB. Parsing into 64 bits lets a number above 32 bits be refused
    // instead of wrapping. 4294309365 (0xFFF5F5F5) is taken; 4278190080 (0xFF000000) is below the
    // limit and refused, as is a missing or unreadable value, and the present colour stays.
    const qulonglong value = color.Attribute(QStringLiteral("value")).trimmed().toULongLong(&ok);
    if (ok && value <= 0xFFFFFFFFull && value > kLowestDesktopColor) {
      const auto argb = static_cast<controls::TAlphaColor>(value);
      QPalette p = palette();
      p.setColor(QPalette::Window, QColor::fromRgba(argb));
      setPalette(p);
      if (DefaultSheet) DefaultSheet->setPalette(p);
      if (fMDIManager) fMDIManager->SetColor(argb);
    }
  }
  (void)Element.FirstChild(QStringLiteral("Bounds"));
  // The tool bars' section is kept in the document; nothing reads it back yet.
  (void)Element.FirstChild(QStringLiteral("Bars"));
  const QList<rtl::XmlNode> schemes = Element.Elements(QStringLiteral("Scheme"));
  // fSchemes holds the names and fSchemeObjects the schemes at the same index, so the shorter of
  // the two ends the loop; a null fSchemes skips it.
  for (int i = 0; fSchemes && i < fSchemes->size() && i < fSchemeObjects.size(); ++i) {
    const QString& name = fSchemes->at(i);
    for (const rtl::XmlNode& scheme : schemes) {
      // Matched by name, not position, so the order in the document does not matter. The first
      // element of a name wins, and a scheme without one keeps its present styles.
      if (scheme.Attribute(QStringLiteral("Name")) != name) continue;
      foundation::XmlReadStyles(scheme, fSchemeObjects[i]->Styles());
      // A scheme saved was a changed one, and stays so for the next save.
      fSchemeObjects[i]->SetModified(true);
      break;
    }
  }
  return 1;
}

void TfmBaseMain::WriteMainWindowLayout(const rtl::XmlNode& Element) {
  // Starts from an empty element, so a scheme no longer changed leaves no trace of an earlier
  // save.
  Element.RemoveChildren();
  Element.RemoveAttributes();
  const controls::TAlphaColor color = fMDIManager ? fMDIManager->Color() : 0xFFF5F5F5u;
  Element.EnsureElement(kDesktopColor).SetAttribute(QStringLiteral("value"), QString::number(quint32(color)));
  Element.EnsureElement(QStringLiteral("Bars"));
  for (int i = 0; fSchemes && i < fSchemes->size() && i < fSchemeObjects.size(); ++i) {
    if (!fSchemeObjects[i]->Modified()) continue;
    const rtl::XmlNode scheme = Element.AppendElement(QStringLiteral("Scheme"));
    foundation::XmlWriteStyles(scheme, fSchemeObjects[i]->Styles());
    scheme.SetAttribute(QStringLiteral("Name"), fSchemes->at(i));
  }
}

// ---- A whole desktop ------------------------------------------------------------------

void TfmBaseMain::SaveDesktop(rtl::XmlNode& Desktop) {
  // A null node is ignored. Clearing comes first because the sections below are added to the same
  // node; only the children go, so the node's own attributes stay.
  if (!Desktop) return;
  Desktop.RemoveChildren();
  WriteMainWindowLayout(Desktop.EnsureElement(kDesktopElement));
  if (fMDIManager) fMDIManager->Save(Desktop);
  forms::SaveDialogPlacements(Desktop);
  if (fSecurityConfig) SaveSecurityMarks(Desktop);
}

void TfmBaseMain::LoadDesktop(const rtl::XmlNode& Desktop) {
  // The present desktop is taken down before the new node is looked at, so a missing node ends in
  // ResetDesktop, not in the old desktop. A caller that wants to keep the old one on bad input
  // must check first, as LoadDesktopFile does.
  ClearSessionDesktop(false, false, false);
  ResetAppearance();
  if (!Desktop || ReadMainWindowLayout(Desktop.FirstChild(kDesktopElement)) != 1) {
    ResetDesktop();
    return;
  }
  UpdateMarketAndRole(false);
  LoadSecurityMarks(Desktop);
  if (fMDIManager) fMDIManager->Load(Desktop, mdiNormal);
  forms::SetDialogsNode(Desktop);
}

// ---- Desktop files ---------------------------------------------------------------------

rtl::XmlDocument TfmBaseMain::OpenDesktopDocument(const QString& FileName) {
  rtl::XmlDocument document;
  try {
    document.LoadFromFile(FileName);
  } catch (const std::exception&) {
    // An unreadable file is no document; the caller reports the format.
    document.Clear();
  }
  return document;
}

// Returns true or raises; there is no false result. Root is checked before LoadDesktop runs, so a
// null or wrongly named root leaves the present desktop in place. The root's name may differ in
// case.
bool TfmBaseMain::LoadDesktopFile(const rtl::XmlNode& Root) {
  {
    // The desktop written once before it goes: the windows' own save hooks
    // keep what they keep beyond the document.
    rtl::XmlDocument scratch(kLayoutRoot);
    rtl::XmlNode root = scratch.DocumentElement();
    SaveDesktop(root);
  }
  if (!Root || Root.Name().compare(kLayoutRoot, Qt::CaseInsensitive) != 0) RaiseInvalidDesktopFile();
  LoadDesktop(Root);
  ApplySecurityMarks();
  return true;
}

void TfmBaseMain::SaveDesktopFile(const QString& FileName) {
  rtl::XmlDocument document(kLayoutRoot);
  rtl::XmlNode root = document.DocumentElement();
  SaveDesktop(root);
  document.SaveToFile(FileName);
}

void TfmBaseMain::ApplySecurityMarks() {
  table::TVyxTable* secs = fMainStore ? fMainStore->Tables()->FindTable(ActionTable("Secs", "SECURITIES")) : nullptr;
  if (secs == nullptr || fSecCols.CheckMark == nullptr) return;
  secs->FreezeControls();
  // Pairs with FreezeControls: the guard unlocks the controls on leaving, also when renewing a
  // mark throws.
  const rtl::ScopeGuard unlock([secs] { secs->UnlockControls(); });
  table::TVyxTableRecordList* records = secs->Records();
  for (int i = 0; records && i < records->GetCount(); ++i)
    RenewSecurityMark(static_cast<table::TVyxRecord*>(records->Get(i)));
}

// ---- Where the session's desktop comes from --------------------------------------------

void TfmBaseMain::RestoreDesktop(bool Fallback) {
  // The sources are tried in a fixed order and the first that applies decides. A missing or bad
  // layout.xml in the offline folder raises an exception; the later sources are not tried in its
  // place.
  if (fWantOffline) {
    const rtl::XmlDocument document = OpenDesktopDocument(QDir(fOfflinePath).filePath(QStringLiteral("layout.xml")));
    LoadDesktopFile(document.DocumentElement());
    return;
  }
  if (!fLastUsedLayout) {
    ResetDesktop();
    return;
  }
  QString fileName;
  // A switch without a file name is passed over, but a named file that cannot be read raises
  // instead of falling through to the session.
  if (rtl::FindCmdLineSwitch(QStringLiteral("layout"), fileName) && !fileName.isEmpty()) {
    const rtl::XmlDocument document = OpenDesktopDocument(fileName);
    LoadDesktopFile(document.DocumentElement());
    return;
  }
  foundation::TZarelLayouts* layouts = UserLayouts();
  // The session is stored under the empty name. It goes straight to LoadDesktop, so unlike a file
  // it gets no check of the root name and no scratch save beforehand.
  if (const rtl::XmlNode session = layouts ? layouts->Find(QString(), false) : rtl::XmlNode()) {
    LoadDesktop(session);
    return;
  }
  if (!Fallback || !LoadLayoutsFolderDesktop()) ResetDesktop();
}

void TfmBaseMain::SaveSessionDesktop() {
  foundation::TZarelLayouts* layouts = UserLayouts();
  if (layouts == nullptr) return;
  rtl::XmlNode session = layouts->Find(QString(), true);
  SaveDesktop(session);
}

bool TfmBaseMain::LoadLayoutsFolderDesktop() {
  const QString folder = QDir(foundation::ProgramFolder()).filePath(QStringLiteral("Layouts"));
  const QDir dir(folder);
  QStringList files;
  for (const QFileInfo& info :
       dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
    files << info.absoluteFilePath();
  if (files.isEmpty()) return false;
  const QString chosen = ChooseRoleDesktop(files);
  if (!chosen.isEmpty()) {
    const rtl::XmlDocument document = OpenDesktopDocument(chosen);
    return LoadDesktopFile(document.DocumentElement());
  }
  // No file stands out for the role, so the user picks one. DesktopImport returns nothing, so
  // fImportAccepted tells whether a desktop was loaded.
  DesktopImport(nullptr, folder);
  return fImportAccepted;
}

// Picks a file by its name without the last extension: first one named as DisplayName, then one
// named as Role, and last the only file that belongs to no known role. An empty result means the
// user has to choose.
QString ChooseRoleDesktopFile(const QStringList& Files, const QStringList& KnownRoles, const QString& DisplayName,
                              const QString& Role) {
  const auto baseName = [](const QString& Path) { return QFileInfo(Path).completeBaseName(); };
  // A pass of its own over the files, so a display name match beats a role match that stands
  // earlier in the list.
  if (!DisplayName.isEmpty())
    for (const QString& file : Files)
      if (SameNameInLocale(baseName(file), DisplayName)) return file;
  QStringList setAside;
  for (const QString& file : Files) {
    const QString name = baseName(file);
    if (SameNameInLocale(name, Role)) return file;
    const bool known = std::any_of(KnownRoles.cbegin(), KnownRoles.cend(),
                                   [&name](const QString& Known) { return SameNameInLocale(name, Known); });
    // With the known roles Trader and Risk and the role Risk, the files Trader.xml and Default.xml
    // leave only Default.xml set aside, and it is chosen. A further Other.xml would make two, and
    // the result would be empty.
    if (!known) setAside << file;
  }
  return setAside.size() == 1 ? setAside.first() : QString();
}

QString TfmBaseMain::ChooseRoleDesktop(const QStringList& Files) {
  QStringList known;
  ListRoleNames(known);
  QString display;
  RoleDisplayName(display);
  return ChooseRoleDesktopFile(Files, known, display, foundation::AccessManager().UserRoleSafe());
}

// ---- Import, export and named desktops ----------------------------------------------------

bool TfmBaseMain::ExecuteDesktopFileDialog(controls::TZarelFileDialog& Dialog) { return Dialog.Execute(); }

void TfmBaseMain::DesktopImport(QWidget* Caller, const QString& Folder) {
  // Cleared first so that a cancelled dialog or an exception while loading leaves no acceptance
  // from an earlier import.
  fImportAccepted = false;
  controls::TZarelOpenDialog dialog;
  if (Caller == nullptr) dialog.Title = foundation::ConstText(QStringLiteral("LoadDefaultDesktop"));
  dialog.Filter = LayoutFilesFilter("ImportLayoutFiles");
  dialog.DefaultExt = QStringLiteral("*.xml");
  dialog.InitialDir = Folder;
  dialog.PopupParent = Caller;
  if (!ExecuteDesktopFileDialog(dialog)) return;
  const rtl::XmlDocument document = OpenDesktopDocument(dialog.FileName);
  if (!LoadDesktopFile(document.DocumentElement())) return;
  fImportAccepted = true;
  // The dialog that asked for the import is closed once the desktop is loaded; a null Caller, or
  // one that is no QDialog, is left alone.
  if (auto* form = qobject_cast<QDialog*>(Caller)) form->done(forms::mrCancel);
}

void TfmBaseMain::DesktopExport(QWidget* Caller) {
  controls::TZarelSaveDialog dialog;
  dialog.Filter = LayoutFilesFilter("ExportLayoutFiles");
  dialog.DefaultExt = QStringLiteral("*.xml");
  dialog.PopupParent = Caller;
  if (!ExecuteDesktopFileDialog(dialog)) return;
  SaveDesktopFile(dialog.FileName);
  if (auto* form = qobject_cast<QDialog*>(Caller)) form->done(forms::mrCancel);
}

void TfmBaseMain::SaveNamedDesktop(const QString& Name) {
  foundation::TZarelLayouts* layouts = UserLayouts();
  if (layouts == nullptr) return;
  rtl::XmlNode entry = layouts->Find(Name, true);
  SaveDesktop(entry);
}

void TfmBaseMain::DropNamedDesktop(const QString& Name) {
  if (foundation::TZarelLayouts* layouts = UserLayouts()) layouts->Drop(Name);
}

void TfmBaseMain::LoadNamedDesktop(QWidget*, const QString& Name) {
  foundation::TZarelLayouts* layouts = UserLayouts();
  // An empty name is the session desktop ("<Previous session>").
  const rtl::XmlNode entry = layouts ? layouts->Find(Name, false) : rtl::XmlNode();
  // Raised here so that an unknown name fails before LoadDesktopFile does its scratch save.
  if (!entry) RaiseInvalidDesktopFile();
  LoadDesktopFile(entry);
}

void TfmBaseMain::DesktopNameExecute(bool SaveMode) {
  const std::unique_ptr<TdlgDesktopName> dialog = forms::CreateForm<TdlgDesktopName>();
  dialog->SetSaveMode(SaveMode);
  dialog->SetOnAppend([this](QObject*, const QString& Name) { SaveNamedDesktop(Name); });
  dialog->SetOnDelete([this](QObject*, const QString& Name) { DropNamedDesktop(Name); });
  // This handler and the two below refer to the local variable dialog, so they may run only while
  // this function does. exec returns only after the dialog closes; a modeless show would leave the
  // references dangling.
  dialog->SetOnSelect([this, &dialog](QObject*, const QString& Name) { LoadNamedDesktop(dialog.get(), Name); });
  dialog->SetOnExport([this, &dialog](QObject*) { DesktopExport(dialog.get()); });
  dialog->SetOnImport([this, &dialog](QObject*, const QString& Folder) { DesktopImport(dialog.get(), Folder); });
  dialog->exec();
}

}  // namespace shell
