/*
 * Keeps the list of connection profiles with one of them current, and reads and writes the options
 * of the global settings. The list refers to a settings storage for its file path.
 * StoreConnections pushes the list into that file, while MergeConnections pulls the file's
 * profiles into the list and then restores the current one. On the settings side, Load makes sure
 * a configuration file is there, parses it and hands the options element to ReadOptions. A storage
 * must be set before the list is stored or merged.
 */
#include "foundation/settings/global_settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include "rtl/safe_file.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace foundation {

bool ReloadingZarelConnections = false;
bool MultiConnectSupport = false;
bool TestVersionSystem = false;

// ---- TZarelConnection -----------------------------------------------------------

void TZarelConnection::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TZarelConnection*>(Dest)) {
    target->fName = fName;
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

void TZarelConnection::SetUser(const QString&) {}

// ---- TZarelConnections ----------------------------------------------------------

TZarelConnections::TZarelConnections(rtl::TPersistent* AOwner, ItemFactory AItemClass)
    : rtl::TOwnedCollection(AOwner, std::move(AItemClass)) {
  // Virtual calls in a constructor don't reach derived overrides, so this runs the AddDefault and
  // DefaultName of this class, whatever a derived list defines.
  AddDefault();
  fActive = 0;
}

void TZarelConnections::AddDefault() {
  Add()->SetName(DefaultName());
  if (Count() == 1) fActive = 0;
}

QString TZarelConnections::DefaultName() const { return QStringLiteral("Default"); }

void TZarelConnections::SetActive(int Index) {
  // Returning before the check means that setting the same index again neither asserts nor reports
  // a change.
  if (Index == fActive) return;
  VYX_ASSERT(Index >= 0 && Index < Count(), "Invalid active item");
  fActive = Index;
  Changed();
}

TZarelConnection* TZarelConnections::Find(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name() == Name) return GetItem(i);
  return nullptr;
}

void TZarelConnections::Remove(TZarelConnection* Connection) {
  if (!Connection || Connection->Collection() != this) return;
  Delete(Connection->Index());
}

void TZarelConnections::InitCurrent(TZarelConnection* Value) {
  VYX_ASSERT(Value && Value->Collection() == this, "Invalid current item");
  SetActive(Value->Index());
}

TZarelConnection* TZarelConnections::Current() const {
  VYX_ASSERT(fActive >= 0 && fActive < Count(), "Invalid current item");
  return GetItem(fActive);
}

// The copy holds what its constructor put there, not this list's profiles. It shares the storage
// pointer without owning it.
std::unique_ptr<TZarelConnections> TZarelConnections::EditingCopy() const {
  std::unique_ptr<TZarelConnections> copy = Create();
  copy->SetStorage(fStorage);
  return copy;
}

void TZarelConnections::Assign(const rtl::TPersistent* Source) {
  rtl::TOwnedCollection::Assign(Source);
  if (const auto* other = dynamic_cast<const TZarelConnections*>(Source)) SetActive(other->Active());
}

void TZarelConnections::Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) {
  rtl::TOwnedCollection::Notify(Item, Action);
  // Inside an update the owner of the bracket sets Active again afterwards.
  if (Action != rtl::cnDeleting || UpdateCount() > 0) return;
  const int index = Item->Index();
  VYX_ASSERT(index != fActive, "Should not delete active item");
  // With Active 3, deleting item 1 moves the current profile down to index 2, so Active must
  // follow.
  if (index < fActive) --fActive;
}

namespace {

QString StorageFile(const TSettingsStorage* Storage) {
  VYX_ASSERT(Storage, "Connection list without a settings storage");
  return Storage->FilePath() + Storage->FileName();
}

struct ReloadingScope {
  ReloadingScope() { ReloadingZarelConnections = true; }
  ~ReloadingScope() { ReloadingZarelConnections = false; }
};

}  // namespace

// Parses the file afresh instead of using the document in memory, so options changed but not yet
// saved stay out of the file. A file that can't be opened is not created.
void TZarelConnections::StoreConnections() {
  try {
    const QString path = StorageFile(fStorage);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    file.close();
    rtl::XmlDocument doc;
    doc.LoadFromBytes(bytes);
    Save(doc.DocumentElement());
    // The byte order mark is written only if the file had one.
    rtl::WriteFileSafely(path, doc.SaveToBytes(bytes.startsWith("\xEF\xBB\xBF")));
  } catch (const std::exception&) {
    // The setup dialog has the list in memory; the next save writes it.
  }
}

void TZarelConnections::MergeConnections() {
  try {
    rtl::XmlDocument doc;
    try {
      doc.LoadFromFile(StorageFile(fStorage));
    } catch (const std::exception&) {
      // Nothing has been changed yet, so an unreadable file leaves the list as it was.
      return;
    }
    const int rememberedIndex = fActive;
    const QString rememberedName = fActive >= 0 && fActive < Count() ? GetItem(fActive)->Name() : QString();
    // While the bracket is open, Notify skips its check and its index shift, so even the current
    // profile can be deleted below. That is why name and index are remembered first.
    const rtl::UpdateBracket update(*this);
    std::unique_ptr<TZarelConnections> fromFile = EditingCopy();
    fromFile->Load(doc.DocumentElement());
    // Runs backwards so that a deletion doesn't shift the items still to be visited.
    for (int i = Count() - 1; i >= 0; --i)
      if (!fromFile->Find(GetItem(i)->Name())) Delete(i);
    for (int i = 0; i < fromFile->Count(); ++i) {
      const TZarelConnection* source = fromFile->GetItem(i);
      TZarelConnection* target = Find(source->Name());
      if (!target) target = Add();
      // Raises the flag for this one Assign; the destructor lowers it even if the copy throws.
      ReloadingScope reloading;
      target->Assign(source);
    }
    if (Count() == 0) AddDefault();
    if (TZarelConnection* current = Find(rememberedName); current && !rememberedName.isNull()) {
      InitCurrent(current);
    } else if (rememberedIndex >= 0 && rememberedIndex < Count()) {
      // With A, B, C in memory, B current and A, C, D in the file, the list becomes A, C, D; B is
      // gone, so index 1 now selects C.
      SetActive(rememberedIndex);
    } else {
      // Neither survived: the first profile, so that Current stays valid.
      fActive = 0;
      Changed();
    }
  } catch (const std::exception&) {
  }
}

// ---- TZarelGlobals --------------------------------------------------------------

namespace {

QString InitialLanguage() {
  QString language = DefaultLanguage();
  StringList offered;
  Translator().Enumerate(offered);
  // The default language stays if it is offered or if nothing is offered at all; otherwise the
  // first one offered is taken.
  if (offered.Count() > 0 && offered.IndexOf(language) < 0) language = offered.Get(0);
  return language;
}

}  // namespace

QString NewGuidText() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

bool IsGuidText(const QString& Text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
  return pattern.match(Text).hasMatch();
}

TZarelGlobals::TZarelGlobals()
    : TSettingsStorage(QString(), QStringLiteral("config"), false),
      fLanguage(InitialLanguage()),
      fAnalyticsID(NewGuidText()) {}

// Derived parts are already destroyed here, so GlobalsWithConnections detaches earlier, in its own
// destructor.
TZarelGlobals::~TZarelGlobals() { SetManager(nullptr); }

void TZarelGlobals::InitFileName(const QString& AFileName) { InitStorage(AFileName, QStringLiteral("config"), false); }

bool TZarelGlobals::IsLatin() const { return fLanguage.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0; }

bool TZarelGlobals::AnalyticsEnabled() const { return fAnalyticsEnabled && IsTestVersion(); }

bool TZarelGlobals::KeepConfigOnReset() const { return false; }

void TZarelGlobals::Load() {
  if (rtl::FindCmdLineSwitch(QStringLiteral("resetconfig")) || !QFile::exists(FilePath() + FileName()))
    CopyFromFolder(ProgramFolder(), KeepConfigOnReset());
  // One retry only: the options are read next whatever the second attempt returns.
  if (!LoadFromFile(true)) {
    CopyFromFolder(ProgramFolder(), KeepConfigOnReset());
    LoadFromFile(true);
  }
  ReadOptions(Document().DocumentElement().EnsureElement(QStringLiteral("options")));
}

// Doesn't collect the options itself; GlobalsWithConnections::Save calls WriteOptions before
// coming here.
void TZarelGlobals::Save() { TSettingsStorage::Save(); }

void TZarelGlobals::ReadOptions(rtl::XmlNode Node) {
  fLastUser = ReadTextOption(Node, QStringLiteral("LastUser"), fLastUser);
  fLanguage = ReadTextOption(Node, QStringLiteral("Language"), fLanguage);
  fConfirmQuit = ReadBooleanOption(Node, QStringLiteral("ConfirmQuit"), fConfirmQuit);
  // Falls back to true, not to the present value as the options above do, so reading a file
  // without this entry turns it on again.
  fAutoLogon = ReadBooleanOption(Node, QStringLiteral("AutoLogon"), true);
  fAnalyticsID = ReadTextOption(Node, QStringLiteral("AnalyticsID"), fAnalyticsID);
  // A malformed identity is replaced in memory and reaches the file with the next save.
  if (!IsGuidText(fAnalyticsID)) fAnalyticsID = NewGuidText();
  fAnalyticsEnabled = ReadBooleanOption(Node, QStringLiteral("AnalyticsEnabled"), true);
}

void TZarelGlobals::WriteOptions(rtl::XmlNode Node) {
  WriteTextOption(Node, QStringLiteral("Language"), fLanguage);
  WriteTextOption(Node, QStringLiteral("LastUser"), fLastUser);
  WriteBooleanOption(Node, QStringLiteral("ConfirmQuit"), fConfirmQuit);
  WriteBooleanOption(Node, QStringLiteral("AutoLogon"), fAutoLogon);
  WriteTextOption(Node, QStringLiteral("AnalyticsID"), fAnalyticsID);
  // Writes the stored switch rather than AnalyticsEnabled(), so saving from a build that isn't a
  // test version doesn't turn it off.
  WriteBooleanOption(Node, QStringLiteral("AnalyticsEnabled"), fAnalyticsEnabled);
}

}  // namespace foundation
