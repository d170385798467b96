/*
 * Holds one XML settings document in memory and ties its life to a manager, which supplies the
 * folder. SetManager drives the cycle: it saves and drops the document under the old manager, then
 * joins the new one and loads from there. A failed load leaves an empty document, and a failed
 * save goes to OnSettingsSaveError, which decides whether to try again. Paths are worked out at
 * each use, so the storage needs a manager before it can load or save.
 */
#include "foundation/settings/settings_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "rtl/safe_file.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/text/translator.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace foundation {
namespace {

bool gTerminating = false;

using rtl::SameAsciiText;

}  // namespace

TSettingsSaveErrorHandler OnSettingsSaveError;

bool ApplicationTerminating() { return gTerminating || QCoreApplication::closingDown(); }
void SetApplicationTerminating(bool Value) { gTerminating = Value; }

TSettingsStorage::TSettingsStorage(const QString& AFileName, const QString& ARootName, bool ARelative) {
  InitStorage(AFileName, ARootName, ARelative);
}

TSettingsStorage::~TSettingsStorage() {
  try {
    // When a derived destructor has already detached the storage, this returns at once and nothing
    // is saved twice.
    SetManager(nullptr);
  } catch (...) {
    // Saving never raises; a destructor must not either.
  }
}

void TSettingsStorage::InitStorage(const QString& AFileName, const QString& ARootName, bool ARelative) {
  // Only the part after the last "/" is kept: "a/b.xml" gives "b.xml". Without a slash lastIndexOf
  // gives -1, so mid(0) keeps the whole name.
  fFileName = AFileName.mid(AFileName.lastIndexOf(QLatin1Char('/')) + 1);
  fRootName = ARootName;
  fRelative = ARelative;
}

QString TSettingsStorage::GetFilePath() const {
  if (GetRelative()) return fManager->UserPath(fManager->BasePath(), fManager->UserID());
  return fManager->BasePath();
}

bool TSettingsStorage::GetRelative() const {
  VYX_ASSERT(fManager, "Manager must be initialized");
  return fRelative && fManager->RelativeAware();
}

bool TSettingsStorage::Exists(bool ARelativeOnly) const {
  if (ARelativeOnly && !GetRelative()) return false;
  return FolderAvailable();
}

bool TSettingsStorage::HasDocument(bool ARelativeOnly) {
  if (ARelativeOnly && !GetRelative()) return false;
  // The document is created if there is none, so a storage that has loaded nothing can still be
  // saved.
  Document();
  return FolderAvailable();
}

bool TSettingsStorage::FolderAvailable() const {
  if (!fManager) return false;
  // UserPath would turn an empty id into the folder "_", so a per-user storage counts as having no
  // folder until a user is logged on.
  if (GetRelative() && fManager->UserID().isEmpty()) return false;
  return QFileInfo(GetFilePath()).isDir();
}

rtl::XmlDocument TSettingsStorage::NewDocument() const {
  return rtl::XmlDocument(fRootName, QString::fromLatin1(rtl::kXmlUtf8Encoding));
}

rtl::XmlDocument& TSettingsStorage::Document() {
  if (!fDocument) fDocument = std::make_unique<rtl::XmlDocument>(NewDocument());
  return *fDocument;
}

void TSettingsStorage::Load() { LoadFromFile(true); }

bool TSettingsStorage::LoadFromFile(bool Silent) {
  const QString path = GetFilePath() + fFileName;
  try {
    auto doc = std::make_unique<rtl::XmlDocument>();
    doc->LoadFromFile(path);
    fDocument = std::move(doc);
    // A readable file with another root element is refused too: a silent load falls through to the
    // empty document below and returns false.
    if (SameAsciiText(fDocument->DocumentElement().Name(), fRootName)) return true;
    if (!Silent) throw rtl::EStreamError(QStringLiteral("Invalid stream format"));
  } catch (const rtl::Exception& e) {
    // Whatever went wrong, the storage goes on from an empty document, so that
    // every option reads its default.
    fDocument = std::make_unique<rtl::XmlDocument>(NewDocument());
    if (!Silent) {
      const QString pattern = Translator().Translate(
          QStringLiteral("Consts"), QStringLiteral("SettingsLoadError"),
          QStringLiteral("Error loading application settings from file \"%s\": %s"));
      throw rtl::Exception(rtl::Format(pattern, path, e.Message()));
    }
    return false;
  }
  fDocument = std::make_unique<rtl::XmlDocument>(NewDocument());
  return false;
}

void TSettingsStorage::Save() {
  const QString path = GetFilePath() + fFileName;
  rtl::XmlDocument& doc = Document();
  for (;;) {
    try {
      // Settings files are UTF-8 with a byte-order mark, whatever was read.
      doc.SetEncoding(QString::fromLatin1(rtl::kXmlUtf8Encoding));
      rtl::WriteFileSafely(path, doc.SaveToBytes(true));
      return;
    } catch (const rtl::Exception& e) {
      // During shutdown, or with no handler set, the error is dropped and the changes stay
      // unsaved. Otherwise the handler's true repeats the write and false gives up.
      if (ApplicationTerminating() || !OnSettingsSaveError) return;
      const QString message = Translator().Translate(QStringLiteral("Consts"), QStringLiteral("SettingsSaveError"),
                                                     QStringLiteral("Error saving application settings into file"));
      if (!OnSettingsSaveError(message, e.Message())) return;
    }
  }
}

void TSettingsStorage::SetManager(TSettingsManager* AManager) {
  if (AManager == fManager) return;
  // Saving comes before detaching because the path comes from the old manager. Without a manager
  // HasDocument gives false, so a first attach saves nothing.
  if (HasDocument(false)) Save();
  if (fManager) fManager->RemoveStore(this);
  // The old document must not be carried along, or it could be saved into the new manager's
  // folder.
  fDocument.reset();
  fManager = AManager;
  if (!fManager) return;
  // If the check or the load below throws, the guard takes the storage off the list again and
  // leaves it without a manager; Cancel comes last, once all has succeeded.
  rtl::ScopeGuard refused([this] {
    fManager->RemoveStore(this);
    fManager = nullptr;
  });
  fManager->AddStore(this);
  VYX_ASSERT(!(GetRelative() && fManager->UserID().isEmpty()),
             rtl::Format("User specific settings storage (%s) created without user logged on", ClassName()));
  if (Exists(false)) Load();
  refused.Cancel();
}

void TSettingsStorage::CopyFromFolder(const QString& AFolder, bool AKeepExisting) {
  try {
    QString source = AFolder;
    if (!source.isEmpty() && !source.endsWith(QLatin1Char('/'))) source += QLatin1Char('/');
    source += fFileName;
    const QString target = GetFilePath() + fFileName;
    if (!QFileInfo(source).isFile()) return;
    if (AKeepExisting && QFile::exists(target)) return;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return;
    // The bytes are copied unparsed and the document in memory stays as it was, so the copy takes
    // effect with the next Load, and a Save before that overwrites it.
    rtl::WriteFileSafely(target, file.readAll());
  } catch (const rtl::Exception&) {
  }
}

void TSettingsStorage::LoadComponent(IPublishedObject* Obj, const QString& Props, const QString& Path) {
  ReadPublishedProperties(Document().DocumentElement().FirstChild(Path), Obj, Props);
}

void TSettingsStorage::SaveComponent(IPublishedObject* Obj, const QString& Props, const QString& Path) {
  // This changes the document in memory; the file follows with the next Save.
  WritePublishedProperties(Document().DocumentElement().EnsureElement(Path), Obj, Props);
}

}  // namespace foundation
