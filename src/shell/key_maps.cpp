#include "shell/key_maps.h"

namespace shell {

void TKeyMapManager::ReserveHotKey(const QKeySequence& Key, const QString& Text) {
  for (TReserved& r : fReserved)
    if (r.Key == Key) {
      r.Text = Text;
      return;
    }
  fReserved.append({Key, Text});
}

bool TKeyMapManager::IsReserved(const QKeySequence& Key, QString* Text) const {
  for (const TReserved& r : fReserved)
    if (r.Key == Key) {
      if (Text) *Text = r.Text;
      return true;
    }
  return false;
}

}  // namespace shell
