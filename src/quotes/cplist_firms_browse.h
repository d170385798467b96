// The window of one counterparty list's firms (TfrQuoteCpListFirmsBrowse).
// Opened with no list current, it is given CPLISTID -1 and then shows its
// action's own caption rather than a meaningless list number.
// User-interface thread only.
#pragma once

#include "windows/base_browse.h"

namespace quotes {

class TfrQuoteCpListFirmsBrowse : public windows::TfrBaseBrowse {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrQuoteCpListFirmsBrowse)

public:
  using TfrBaseBrowse::TfrBaseBrowse;

  static windows::TChildBehaviour Behaviour() {
    windows::TChildBehaviour behaviour = TfrBaseBrowse::Behaviour();
    behaviour.Include(windows::cbNoInstanceIndex);
    return behaviour;
  }

  void RequestUpdate() override;
  QString BuildCaption(bool Full) override;
};

}  // namespace quotes
