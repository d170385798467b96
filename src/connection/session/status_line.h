// Where a session reports its progress and its status text. The main
// window's status area (TStatusIndicator) implements it; the session core
// sees only this, so it needs none of the status area's widgets.
// User-interface thread only.
#pragma once

#include <QString>

#include "table/error.h"

namespace connection {

class IStatusLine : public table::IProgressIndicator {
public:
  virtual void SetStatusText(const QString& Value) = 0;
};

}  // namespace connection
