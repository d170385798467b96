// The value sets of a user, "datasets.xml": the market-data store writes and
// reads the children of its document element. Older releases kept them in the
// profile's "ValueSets" element; the first load moves them here.
#pragma once

#include "foundation/settings/settings_storage.h"

namespace foundation {

class TZarelDatasets : public TSettingsStorage {
public:
  explicit TZarelDatasets(const QString& AFileName);
  ~TZarelDatasets() override;

  // "datasets.xml"-style name with the root "datasets", per user.
  void InitFileName(const QString& AFileName);
  // Without a file, creates it from the profile's "ValueSets"; the profile
  // gives them up only once the new file was written and read back whole.
  void Load() override;
  void Save() override;
  // The value sets may not be written; never so in this system.
  bool ReadOnly() const { return false; }
};

}  // namespace foundation
