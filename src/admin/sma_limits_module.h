// The SMA limits module (TmdlSMALimits): its one action, "SMA Limits...",
// opens the SMA limits editor for the user of the row it is invoked on. The
// action exists in a session whose interface offers the editor's general
// element and one other. User-interface thread only.
#pragma once

#include "windows/feature_modules.h"

namespace controls {
class TVyxContextAction;
}  // namespace controls
namespace table {
class IVyxContext;
}  // namespace table

namespace admin {

class TmdlSMALimits : public windows::TmdlHBBaseActions {
  Q_OBJECT

public:
  explicit TmdlSMALimits(QObject* Owner = nullptr);
  ~TmdlSMALimits() override;

  controls::TVyxContextAction* SMALimits() const;

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  void SMALimitsExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
};

}  // namespace admin
