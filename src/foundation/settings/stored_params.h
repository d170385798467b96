// The stored parameters of transactions, "params.xml", per user: one item per
// transaction name (letter case ignored) with its parameter set and options,
// written as "Transaction" elements in name order.
#pragma once

#include <memory>

#include "foundation/settings/settings_storage.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/text/string_list.h"

namespace foundation {

enum TZarelStorageOption { zsoAlternativeSecuritySelectionMode };
using TZarelStorageOptions = uint8_t;  // bit per TZarelStorageOption
inline constexpr TZarelStorageOptions StorageOption(TZarelStorageOption Option) { return TZarelStorageOptions(1u << Option); }

class TZarelStorageItem {
public:
  // Null until first set.
  const TSettingsParams* Params() const { return fParams.get(); }
  // Makes the owned set on first use and copies Value into it.
  void SetParams(const TSettingsParams& Value);
  TZarelStorageOptions Options = 0;
  // No parameters and no options: not written.
  bool IsEmpty() const { return !fParams && Options == 0; }

private:
  std::unique_ptr<TSettingsParams> fParams;
};

class TZarelStorage : public TSettingsStorage {
public:
  explicit TZarelStorage(const QString& AFileName);
  ~TZarelStorage() override;

  void Load() override;
  void Save() override;
  void Clear();

  // The item of that name, added empty when there is none.
  TZarelStorageItem* Find(const QString& Name);
  TZarelStorageItem* GetName(const QString& Name) { return Find(Name); }
  TZarelStorageItem* GetItem(int Index) const { return fItems.Object<TZarelStorageItem>(Index); }
  const QString& ItemName(int Index) const { return fItems.Get(Index); }
  int Count() const { return fItems.Count(); }

private:
  StringList fItems;
};

// "[AlternativeSecuritySelectionMode]"; empty for no options.
QString StorageOptionsText(TZarelStorageOptions Options);
// The options named between "[" and "]"; unknown names are ignored, and a text
// without the brackets names none.
TZarelStorageOptions StorageOptionsFromText(const QString& Text);

}  // namespace foundation
