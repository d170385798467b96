/*
 * Keeps a parameter set and options for each named transaction, in memory as a sorted list of
 * owned items and on disk as elements of one settings document. Load lets the base class read the
 * document and then rebuilds the list from it; Save rebuilds the document from the list and then
 * lets the base class write it. Transactions changed directly in the document are therefore lost
 * at the next Save.
 */
#include "foundation/settings/stored_params.h"

#include <QStringList>

namespace foundation {
namespace {

struct OptionName {
  TZarelStorageOption option;
  const char* name;  // without the prefix "zso"
};
// Both text conversions walk this table, so an option without an entry is neither written nor
// read. The set has eight bits: an option numbered 8 would shift to 256 and be cut to 0.
constexpr OptionName kOptionNames[] = {{zsoAlternativeSecuritySelectionMode, "AlternativeSecuritySelectionMode"}};

}  // namespace

QString StorageOptionsText(TZarelStorageOptions Options) {
  if (Options == 0) return QString();
  QStringList names;
  for (const OptionName& o : kOptionNames)
    if (Options & StorageOption(o.option)) names.append(QLatin1String(o.name));
  return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

TZarelStorageOptions StorageOptionsFromText(const QString& Text) {
  if (!Text.startsWith(QLatin1Char('[')) || !Text.endsWith(QLatin1Char(']')) || Text.size() < 2) return 0;
  TZarelStorageOptions options = 0;
  // "[]" gives one empty part, which matches no name and leaves the result 0.
  for (const QString& part : Text.mid(1, Text.size() - 2).split(QLatin1Char(','))) {
    // Option names are matched as enumeration names are: letter case ignored.
    for (const OptionName& o : kOptionNames)
      if ((QLatin1String("zso") + part).compare(QLatin1String("zso") + QLatin1String(o.name), Qt::CaseInsensitive) == 0)
        options |= StorageOption(o.option);
  }
  return options;
}

void TZarelStorageItem::SetParams(const TSettingsParams& Value) {
  if (!fParams) fParams = std::make_unique<TSettingsParams>();
  *fParams = Value;
}

TZarelStorage::TZarelStorage(const QString& AFileName) : TSettingsStorage(AFileName, QStringLiteral("storage"), true) {
  fItems.SetSorted(true);
  fItems.SetCaseSensitive(false);
  fItems.SetOwnsObjects(true);
}

TZarelStorage::~TZarelStorage() { SetManager(nullptr); }

void TZarelStorage::Clear() { fItems.Clear(); }

TZarelStorageItem* TZarelStorage::Find(const QString& Name) {
  int index = -1;
  if (fItems.Find(Name, index)) return GetItem(index);
  auto item = std::make_unique<TZarelStorageItem>();
  TZarelStorageItem* result = item.get();
  // The list owns the item from here on. The returned pointer is valid until Clear or Load empties
  // the list.
  fItems.AddObject(Name, item.release());
  return result;
}

void TZarelStorage::Load() {
  TSettingsStorage::Load();
  Clear();
  for (const rtl::XmlNode& t : Document().DocumentElement().Elements(QStringLiteral("Transaction"))) {
    if (!t.HasAttribute(QStringLiteral("Name"))) continue;
    // Names repeated in the file, in any letter case, share one item: later "Params" replace
    // earlier ones, while options add up.
    TZarelStorageItem* item = Find(t.Attribute(QStringLiteral("Name")));
    if (t.FirstChild(QStringLiteral("Params"))) {
      TSettingsParams params;
      params.Read(t, QStringLiteral("Params"));
      item->SetParams(params);
    }
    item->Options |= StorageOptionsFromText(t.Attribute(QStringLiteral("Options")));
  }
}

void TZarelStorage::Save() {
  rtl::XmlNode root = Document().DocumentElement();
  // Drops the elements of the previous load or save; without this the appends below would
  // duplicate them.
  root.Clear();
  for (int i = 0; i < Count(); ++i) {
    const TZarelStorageItem* item = GetItem(i);
    // Find adds an item even for a mere lookup, and this keeps such items out of the file.
    if (item->IsEmpty()) continue;
    rtl::XmlNode t = root.AppendElement(QStringLiteral("Transaction"));
    t.SetAttribute(QStringLiteral("Name"), ItemName(i));
    if (item->Params()) item->Params()->Write(t, QStringLiteral("Params"));
    if (item->Options != 0) t.SetAttribute(QStringLiteral("Options"), StorageOptionsText(item->Options));
  }
  TSettingsStorage::Save();
}

}  // namespace foundation
