/*
 * Keeps the value sets in a storage of their own and fills it from the profile when its file does
 * not exist yet. Load copies the sets, writes the new file, reads it back and only then removes
 * the original. The profile must be loaded earlier, since its document in memory is the source.
 */
#include "foundation/settings/value_sets.h"

#include <QFile>

#include "rtl/safe_file.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"

namespace foundation {

TZarelDatasets::TZarelDatasets(const QString& AFileName)
    : TSettingsStorage(AFileName, QStringLiteral("datasets"), true) {}

TZarelDatasets::~TZarelDatasets() { SetManager(nullptr); }

void TZarelDatasets::InitFileName(const QString& AFileName) {
  InitStorage(AFileName, QStringLiteral("datasets"), true);
}

void TZarelDatasets::Load() {
  const QString path = FilePath() + FileName();
  if (QFile::exists(path)) {
    TSettingsStorage::Load();
    return;
  }
  rtl::XmlDocument created(QStringLiteral("datasets"), QString::fromLatin1(rtl::kXmlUtf8Encoding));
  rtl::XmlNode valueSets;
  int moved = 0;
  if (auto* manager = dynamic_cast<TZarelSettingsManager*>(Manager())) {
    valueSets = manager->Profile()->Document().DocumentElement().FirstChild(QStringLiteral("ValueSets"));
    // All child nodes are copied, but only elements are counted, to match ElementCount below: a
    // comment and three sets give moved = 3.
    for (const rtl::XmlNode& child : valueSets.ChildNodes()) {
      created.DocumentElement().AppendCopy(child);
      if (child.IsElement()) ++moved;
    }
  }
  bool written = false;
  try {
    rtl::WriteFileSafely(path, created.SaveToBytes(true));
    written = true;
  } catch (const rtl::Exception&) {
  }
  // The profile keeps its copy until the new file has proved readable and
  // complete; otherwise the value sets stay in both, and nothing is lost.
  if (written && LoadFromFile(true) && Document().DocumentElement().ElementCount() == moved) {
    if (valueSets) valueSets.Parent().RemoveChild(valueSets);
    return;
  }
  // The copy in memory serves this run even though the file could not be confirmed.
  Document() = std::move(created);
}

void TZarelDatasets::Save() {
  if (!ReadOnly()) TSettingsStorage::Save();
}

}  // namespace foundation
